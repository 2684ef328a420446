// The hall's pictures are unseen while the login screen covers the hall: only what the login
// screen's first frame draws is decoded before it; the hall's three big sprite sheets and its
// screens' backgrounds are decoded after that frame (by a worker of the window's renderer), and
// the hall shows them exactly as if they had been loaded at once.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../net/net_sink_support.h"
#include "LobbyLayer.h"
#include "LoginLayer.h"
#include "ScreenshotSupport.h"
#include "screens_test_support.h"

using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

// One frame of each sheet.
const char* const kSheetFrames[] = {"AddRank_normal.png", "BRGame_Enter_normal.png", "BankEnterBack.png"};

bool SheetsReady(bool* pAnyReady = nullptr) {
    bool bAll = true, bAny = false;
    for (const char* pszFrame : kSheetFrames) {
        CCSpriteFrame* pFrame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszFrame);
        EXPECT_NE(pFrame, nullptr) << pszFrame;
        if (pFrame == nullptr) return false;
        bool bReady = backend::activeBackend()->pixelsReady(pFrame->getTexture()->getName());
        bAll = bAll && bReady;
        bAny = bAny || bReady;
    }
    if (pAnyReady) *pAnyReady = bAny;
    return bAll;
}

class HallSheetsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        nettest::ResetNetState();
        testsupport::installOffscreenBackend("sheets");
    }
    void TearDown() override {
        nettest::ResetNetState();
        EngineTest::TearDown();
        testsupport::restoreNullBackend();
    }

    // The hall after a logon, on a fresh window; the sheets loaded at once first when bPreload.
    // Returns the pixels of its screen.
    SDL_Surface* HallPicture(bool bPreload, const char* pszName) {
        nettest::ResetNetState();
        EngineTest::TearDown();
        testsupport::installOffscreenBackend("sheets");
        if (bPreload) screentest::LoadHallSheets();
        CCScene* pScene = nullptr;
        LobbyLayer* pHall = screentest::OpenHallAfterLogon(pScene, 510001);
        EXPECT_NE(pHall, nullptr);
        advance(1.0f);
        std::string strPath = std::string(std::getenv("HALL_WRITABLE_PATH")) + pszName;
        EXPECT_TRUE(backend::activeBackend()->saveScreenshot(strPath));
        return IMG_Load(strPath.c_str());
    }
};

TEST_F(HallSheetsTest, DecodedAfterTheFirstLoginFrameAndShownInTheHall) {
    CCScene* pScene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(pScene);
    LobbyLayer* pHall = LobbyLayer::create(pScene);
    ASSERT_NE(pHall, nullptr);
    bool bAny = true;
    EXPECT_FALSE(SheetsReady(&bAny));
    EXPECT_FALSE(bAny);
    // The first frame shows the login screen without them.
    tick(0);
    ASSERT_NE(g_pLoginLayer, nullptr);
    EXPECT_TRUE(backend::activeBackend()->saveScreenshot(std::string(std::getenv("HALL_WRITABLE_PATH")) + "l.png"));
    EXPECT_FALSE(SheetsReady(&bAny));
    EXPECT_FALSE(bAny);
    // Of the pictures loaded before it, the frame had only the login screen's decoded: the hall
    // and its screens lie under its opaque background.
    const struct {
        const char* pszFile;
        bool bDrawn;
    } pictures[] = {{"DaTing/bg_login_view.jpg", true}, {"Login_View_Frame.png", true},
                    {"DaTing/DaTingBack.jpg", false}, {"DaTing/DaTingTop.jpg", false}};
    for (const auto& p : pictures) {
        CCTexture2D* pTexture = CCTextureCache::sharedTextureCache()->textureForKey(p.pszFile);
        ASSERT_NE(pTexture, nullptr) << p.pszFile;
        EXPECT_EQ(backend::activeBackend()->pixelsReady(pTexture->getName()), p.bDrawn) << p.pszFile;
    }
    // Later files are decoded at once again.
    EXPECT_FALSE(CCTexture2D::decodeAfterFrame());

    // Opened, the hall draws them as it would have with the sheets loaded before it.
    SDL_Surface* pLater = HallPicture(false, "later.png");
    SDL_Surface* pAtOnce = HallPicture(true, "at_once.png");
    ASSERT_NE(pLater, nullptr);
    ASSERT_NE(pAtOnce, nullptr);
    ASSERT_EQ(pLater->h * pLater->pitch, pAtOnce->h * pAtOnce->pitch);
    EXPECT_EQ(std::memcmp(pLater->pixels, pAtOnce->pixels, (size_t)(pLater->h * pLater->pitch)), 0);
    SDL_FreeSurface(pLater);
    SDL_FreeSurface(pAtOnce);
}

}  // namespace
