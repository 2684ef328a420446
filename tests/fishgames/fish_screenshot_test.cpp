// Pictures of each fish theme's sea drawn off-screen by the window's renderer with our
// generated art: fish of every kind swimming, and a formation coming in behind the waves on the
// next background. Only when HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CCResourceAudit.h"
#include "fish_view_support.h"

using namespace fishtest;
using namespace cocos2d;
using testsupport::tick;

namespace {

std::string Resources() {
    std::string path = __FILE__;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.rfind('/'));
    return path + "/Resources/";
}

class FishScreenshotTest : public testsupport::EngineTest {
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
        ASSERT_TRUE(sdl->openWindow("fish", 1280, 768));
        sdl->setDesignSize(CCSize(1280, 768));
        backend::setActiveBackend(std::move(sdl));
        m_pScene = runScene();
    }
    void TearDown() override {
        if (m_dir.empty()) return;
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

TEST_F(FishScreenshotTest, EachThemesSea) {
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        clearMissingResourceNames();
        CLobbyViewManager::getInstance()->SetKindID(kind);
        lkpy_GameManager* view = lkpy_GameManager::create(m_pScene);
        ASSERT_NE(view, nullptr);
        const bool b2010 = kind == 2010;
        Bytes config = b2010 ? ConfigOf<CMD_S_GameConfig_Lkpy>(40, 3) : ConfigOf<CMD_S_GameConfig>(41, 3);
        ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_GAME_CONFIG, config.data(), WORD(config.size())));
        std::vector<CMD_S_FishTrace> traces;
        for (int k = 0; k < view->GetFishKindCount(); ++k) {
            const float y = 40.0f + 17.0f * k;
            const float x = 40.0f + 33.0f * k;
            traces.push_back(Trace(k, 100 + k, {{x - 420, y}, {x + 1200, 768 - y}}));
        }
        Bytes fish = Traces(traces);
        ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_FISH_TRACE, fish.data(), WORD(fish.size())));
        view->GetTraceWorker().WaitIdle();
        tick(1.0f / 33, 140);
        const std::string theme = std::to_string(kind);
        Shot(("fish_" + theme + "_sea.png").c_str());
        Bytes scene = SwitchScene(2, 242, 3);
        ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_SWITCH_SCENE, scene.data(), WORD(scene.size())));
        tick(1.0f / 33, 90);
        Shot(("fish_" + theme + "_switch.png").c_str());
        tick(1.0f / 33, 150);
        Shot(("fish_" + theme + "_formation.png").c_str());
        EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
        view->removeFromParentAndCleanup(true);
        tick(0);
    }
}

}  // namespace
