// Pictures of each fish theme's sea drawn off-screen by the window's renderer with our
// generated art: fish of every kind swimming, and a formation coming in behind the waves on the
// next background; and the busiest table of each theme. Only when HALL_SCREENSHOT_DIR names a
// folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScreenshotSupport.h"
#include "CCResourceAudit.h"
#include "CommonFunction.h"
#include "fish_busy_table.h"
#include "fish_view_support.h"

using namespace fishtest;
using namespace cocos2d;
using testsupport::tick;

namespace {

class FishScreenshotTest : public testsupport::SourceArtScreenshotTest {
protected:
    FishScreenshotTest() : SourceArtScreenshotTest("fish") {}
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

// Each theme's sea on its three backgrounds, seen from a top seat: the own score reads upright,
// the other seats' face their players.
TEST_F(FishScreenshotTest, EachThemesBackgroundsFromATopSeat) {
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        // The hall's sheet holds the own plate's head, as when the hall opened the view.
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
        clearMissingResourceNames();
        g_GlobalUnits.m_UserData.dwUserID = 1;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = viewtest::AddRoomUser(1, "me", 1, 100000);
        CLobbyViewManager::getInstance()->SetKindID(kind);
        lkpy_GameManager* view = lkpy_GameManager::create(m_pScene);
        ASSERT_NE(view, nullptr);
        Bytes config = kind == 2010 ? ConfigOf<CMD_S_GameConfig_Lkpy>(40, 3) : ConfigOf<CMD_S_GameConfig>(41, 3);
        ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_GAME_CONFIG, config.data(), WORD(config.size())));
        CMD_S_GameStatus status;
        std::memset(&status, 0, sizeof(status));
        for (int c = 0; c < 8; ++c) status.fish_score[c] = 1000 * (c + 1) + 234;
        status.user_score = 100000;
        Bytes scene = Raw(status);
        ASSERT_TRUE(view->OnGameSceneMessage(100, scene.data(), WORD(scene.size())));
        view->RemoveStartTip();
        const std::string theme = std::to_string(kind);
        for (int background = 1; background <= 3; ++background) {
            // A dozen fish of the theme coming in from the left.
            std::vector<CMD_S_FishTrace> traces;
            for (int k = 0; k < 12; ++k) {
                const int fish = (k * 7 + background) % view->GetFishKindCount();
                traces.push_back(Trace(fish, 100 * background + k, {{-150.0f + 40 * k, 150.0f + 40 * k},
                                                                     {1600, 600.0f - 30 * k}}));
            }
            Bytes fish = Traces(traces);
            ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_FISH_TRACE, fish.data(), WORD(fish.size())));
            view->GetTraceWorker().WaitIdle();
            tick(1.0f / 33, 120);
            Shot("fish_" + theme + "_top_seat_back" + std::to_string(background) + ".png");
            Bytes next = SwitchScene(3, 64, 2, 1000 * background);
            ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_SWITCH_SCENE, next.data(), WORD(next.size())));
            for (int i = 0; i < 200 && lkpy_SceneManager::getInstance()->IsSwitching(); ++i) tick(1.0f / 33);
        }
        EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
        view->removeFromParentAndCleanup(true);
        tick(0);
        viewtest::ClearRoom();
    }
}

// Every seat taken (the own one at the bottom right), the largest formation swimming, eight
// locks, a volley from every seat, coins flying to the catchers and a big-catch plate. One test
// a theme: the formation takes some hundred frames to come in.
class FishBusyTableScreenshotTest : public FishScreenshotTest {
protected:
    void ShootBusyTable(int kind) {
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
        clearMissingResourceNames();
        g_GlobalUnits.m_UserData.dwUserID = 1;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = viewtest::AddRoomUser(1, "me", 4, 100000);
        for (WORD c = 0; c < 8; ++c)
            if (c != 4) viewtest::AddRoomUser(100 + c, "bot", c, 100000);
        CLobbyViewManager::getInstance()->SetKindID(kind);
        lkpy_GameManager* view = lkpy_GameManager::create(m_pScene);
        ASSERT_NE(view, nullptr);
        fishbusy::BusyTable table(view);
        ASSERT_TRUE(table.Open());
        view->GetTraceWorker().WaitIdle();
        tick(1.0f / 33, 30);
        ASSERT_TRUE(table.SwitchToLargestFormation());
        for (int i = 0; i < 400 && lkpy_SceneManager::getInstance()->IsSwitching(); ++i) tick(1.0f / 33);
        tick(1.0f / 33, fishbusy::kFormationInFrames);
        table.CatchForCoins(10);
        EXPECT_TRUE(table.BigCatch(4, 1234567));
        EXPECT_EQ(8, table.LockEverySeat());
        table.Fire(120);
        tick(1.0f / 33, 6);
        table.Fire(80);
        tick(1.0f / 33, 2);
        Shot("fish_" + std::to_string(kind) + "_busy.png");
        EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
        view->removeFromParentAndCleanup(true);
        tick(0);
        viewtest::ClearRoom();
    }
};

TEST_F(FishBusyTableScreenshotTest, Theme2010) { ShootBusyTable(2010); }
TEST_F(FishBusyTableScreenshotTest, Theme2011) { ShootBusyTable(2011); }
TEST_F(FishBusyTableScreenshotTest, Theme2012) { ShootBusyTable(2012); }

}  // namespace
