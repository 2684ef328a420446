// Pictures of San Gong drawn off-screen by the window's renderer with our generated art: the
// chips put in, the deal half-way, the hands opened, and the result with its rolling digits.
// Only when HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include "CCResourceAudit.h"
#include "CommonFunction.h"
#include "ScreenshotSupport.h"
#include "sg_view_support.h"

using namespace sgtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

// Holds back the whole engine set-up unless a folder is given. gtest still runs TearDown after a
// skip in SetUp, so an empty m_dir is the sign in both methods that nothing was set up and nothing
// has to be undone.
class SGScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        EngineTest::SetUp();
        testsupport::installOffscreenBackend("sangong");
        // A fatal assertion inside the helper returns only from the helper, so SetUp has to look
        // for it before it builds a scene on the backend.
        if (HasFatalFailure()) return;
        m_pScene = runScene();
        ClearRoom();
        m_wOldChairCount = g_GlobalUnits.m_wChairCount;
        m_wOldMeChair = g_GlobalUnits.m_wMeChairID;
        // Cleared last, so the check at the end of the test counts only names missed from here on.
        clearMissingResourceNames();
    }
    void TearDown() override {
        if (m_dir.empty()) return;
        ClearRoom();
        g_GlobalUnits.m_wChairCount = m_wOldChairCount;
        g_GlobalUnits.m_wMeChairID = m_wOldMeChair;
        EngineTest::TearDown();
        testsupport::restoreNullBackend();
    }
    // The folder and the file name are joined as they are, so m_dir must already end in a
    // separator.
    void Shot(const char* pszName, int nFrames = 3) { testsupport::saveScreenshot(m_dir + pszName, nFrames); }

    std::string m_dir;
    CCScene* m_pScene = nullptr;
    WORD m_wOldChairCount = 0, m_wOldMeChair = 0;
};

TEST_F(SGScreenshotTest, DealingAndTheResult) {
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wMeChairID = 2;
    g_GlobalUnits.m_UserData.dwUserID = 1;
    g_GlobalUnits.m_UserData.lScore = 49860;
    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("DaTing/datingui2.plist", kCCTexture2DPixelFormat_RGBA8888);
    tagRoomUserData* pSelf = AddRoomUser(1, "演示玩家一", 2, 49860);
    pSelf->wFaceID = 2;
    ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
    AddRoomUser(2, "牛气冲天", 0, 487500)->wFaceID = 1;
    AddRoomUser(3, "好运来", 1, 52000)->wFaceID = 3;
    AddRoomUser(4, "财神到", 3, 130000);
    RecordingSGView* pView = RecordingSGView::create(m_pScene);
    ASSERT_NE(pView, nullptr);

    ASSERT_TRUE(pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(10, {1, 1, 1, 1}, 0)));
    // Chair 0 grabs, chairs 1 and 3 pass, and the own chair 2 has not answered when the picture is
    // taken.
    ASSERT_TRUE(pView->Feed(SG_SUB_S_CHANGE_INFO, ChangeInfo(0, 1)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_CHANGE_INFO, ChangeInfo(1, 0)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_CHANGE_INFO, ChangeInfo(3, 0)));
    advance(0.5f);
    Shot("sangong_grabbing.png");
    ASSERT_TRUE(pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(0)));
    // By the rule the chip test shows, a seventh of 49860 is 7122, over the limit, so the chips
    // offered are 5000, 2500 and 1250.
    ASSERT_TRUE(pView->Feed(SG_SUB_S_SCORE_INFO, ScoreInfo(5000, 100)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_USER_CHIPIN, UserChipin(1, 2000)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_USER_CHIPIN, UserChipin(3, 5000)));
    advance(0.5f);
    Shot("sangong_chips.png");

    // One row a chair. Tens and picture cards count nothing: chair 1 has 1 + 2 + 4 = 7, chair 2
    // has 4 + 5 = 9, chair 3 has 6, and chair 0 holds three picture cards. The records below must
    // agree with this.
    const BYTE hands[4][3] = {{0x3B, 0x2C, 0x1D}, {0x01, 0x12, 0x24}, {0x34, 0x25, 0x0A}, {0x3A, 0x0B, 0x16}};
    ASSERT_TRUE(pView->Feed(SG_SUB_S_USER_CHIPIN, UserChipin(2, 1000)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_SEND_CARD, SendCard(hands)));
    // A round is dealt every 0.1 s, so at 0.25 s two of the three rounds are out.
    advance(0.25f, 0.01f);
    Shot("sangong_dealing.png", 0);
    advance(0.6f);
    ASSERT_TRUE(pView->Feed(SG_SUB_S_OPEN_CARD, OpenCard(0, 0, 3)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_OPEN_CARD, OpenCard(1, 7, 1)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_OPEN_CARD, OpenCard(3, 6, 1)));
    ASSERT_TRUE(pView->Feed(SG_SUB_S_OPEN_CARD, OpenCard(2, 9, 1)));
    advance(0.3f);
    Shot("sangong_opened.png");

    EndRecord end;
    end.lScore[0] = 4000;
    end.lScore[1] = -12000;
    end.lScore[2] = -4000;
    end.lScore[3] = 12000;
    end.cbType[0] = 3;
    end.cbPoint[1] = 7;
    end.cbPoint[2] = 9;
    end.cbPoint[3] = 6;
    ASSERT_TRUE(pView->Feed(SG_SUB_S_GAME_END, end.Data()));
    // Long enough for the travelling amounts to arrive, too short for the digits to finish
    // rolling.
    advance(0.6f, 0.02f);
    Shot("sangong_result_rolling.png");
    advance(1.5f);
    Shot("sangong_result.png");
    EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
}

}  // namespace
