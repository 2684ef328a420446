// Pictures of the turntable game drawn off-screen by the window's renderer with our generated
// art: the betting phase with the tank swimming, the light running, the result and a shark show.
// Only when HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "jsys_view_support.h"

using namespace jsystest;
using viewtest::AddRoomUser;
using viewtest::ClearRoom;
using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

std::string Resources() {
    std::string path = __FILE__;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.rfind('/'));
    return path + "/Resources/";
}

class JSYSScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        const char* dir = std::getenv("HALL_SCREENSHOT_DIR");
        if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        m_dir = dir;
        if (m_dir.back() != '/') m_dir += '/';
        const char* old = std::getenv("HALL_RESOURCES");
        m_hadResources = old != nullptr;
        if (old) m_oldResources = old;
        setenv("HALL_RESOURCES", Resources().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CCFileUtils::purgeFileUtils();
        testsupport::EngineTest::SetUp();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
        ASSERT_NE(sdl, nullptr);
        ASSERT_TRUE(sdl->openWindow("jsys", 1280, 768));
        sdl->setDesignSize(CCSize(1280, 768));
        backend::setActiveBackend(std::move(sdl));
        m_pScene = runScene();
        ClearRoom();
    }
    void TearDown() override {
        if (m_dir.empty()) return;
        ClearRoom();
        testsupport::EngineTest::TearDown();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
        if (m_hadResources)
            setenv("HALL_RESOURCES", m_oldResources.c_str(), 1);
        else
            unsetenv("HALL_RESOURCES");
        CCFileUtils::purgeFileUtils();
    }
    void Shot(const char* name) {
        const std::string path = m_dir + name;
        EXPECT_TRUE(backend::activeBackend()->saveScreenshot(path)) << path;
        SDL_Surface* pShot = IMG_Load(path.c_str());
        ASSERT_NE(pShot, nullptr) << path;
        EXPECT_EQ(pShot->w, 1280);
        EXPECT_EQ(pShot->h, 768);
        SDL_FreeSurface(pShot);
    }

    std::string m_dir;
    CCScene* m_pScene = nullptr;

private:
    bool m_hadResources = false;
    std::string m_oldResources;
};

TEST_F(JSYSScreenshotTest, BettingTheLightAndASharkShow) {
    g_GlobalUnits.m_UserData.dwUserID = 1;
    tagRoomUserData* pSelf = AddRoomUser(1, "演示玩家一", 5, 4986000);
    ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
    AddRoomUser(2, "牛气冲天", 99, 48750000);
    std::srand(7);
    RecordingJSYSView* pView = RecordingJSYSView::create(m_pScene);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(pView->Scene(0, FreeScene(4986000, {5, 12, 0, 19, 27, 4, 9, 16, 23}, 5)));
    advance(5.0f);
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_START, GameStart(4986000, 20)));
    const int64 amounts[] = {1000, 10000, 100000, 1000};
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(99, i % 12, amounts[i % 4])));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(5, 3, 10000)));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(5, 11, 1000)));
    pView->SelectChip(10000);
    advance(12.0f);  // fish swim in
    Shot("jsys_betting.png");

    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(16, 0, 12000, false, 0, 4321000)));
    advance(3.5f, 0.05f);
    Shot("jsys_light_running.png");
    advance(4.5f, 0.05f);
    Shot("jsys_result.png");

    advance(10.0f, 0.05f);
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_FREE, GameFree(5)));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_START, GameStart(4998000, 20)));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(4, 19, 60000, true, 77)));
    advance(5.0f, 0.05f);
    Shot("jsys_shark_show.png");
    advance(7.0f + 7.6f + 4.5f, 0.05f);
    Shot("jsys_gold_prize.png");
}

}  // namespace
