// Pictures of the four bull-bull table views drawn off-screen by the window's renderer with the
// generated art: each view half-way through the deal and at the result of the hand, every seat
// full. Only when HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <string>

#include "Ox2GameViewLayer.h"
#include "Ox4GameViewLayer.h"
#include "Ox4TbGameViewLayer.h"
#include "Ox6GameViewLayer.h"
#include "ScreenshotSupport.h"
#include "card_view_support.h"
#include "cocos2d.h"

using namespace cardviewtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

// Each test fills the table through Seat, creates one view and feeds it byte records by hand, so
// no server takes part and the timing depends only on advance(). The first picture is taken after
// a part of the deal's time; a further second passes before the own hand is opened, and the second
// picture follows the result record. The test bodies assert that the view exists and accepts every
// record, while how the pictures look is left to the person who opens them.
class OxTableScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        // GTEST_SKIP returns from here, so without a folder neither the engine nor the off-screen
        // renderer is started.
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        EngineTest::SetUp();
        testsupport::installOffscreenBackend("bull-bull tables");
        // A fatal failure inside a helper ends only that helper, so it has to be asked for here to
        // stop the set-up as well.
        ASSERT_FALSE(HasFatalFailure());
        m_pScene = runScene();
        ClearRoom();
        // The heads come from the hall's sheet, which the hall has loaded when a game opens.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("DaTing/datingui.plist");
    }
    void TearDown() override {
        // gtest runs TearDown after a skipped SetUp too; with no folder there is nothing to undo.
        if (m_dir.empty()) return;
        ClearRoom();
        // Undone in the reverse order of SetUp: the renderer goes back before the engine fixture
        // is torn down.
        testsupport::restoreNullBackend();
        EngineTest::TearDown();
    }
    // The own user at chair 1 and others at the other chairs.
    void Seat(WORD wChairs) {
        // wChairs may be 2 to 6: names has six entries, and the self item is set only when the
        // loop reaches chair 1.
        g_GlobalUnits.m_UserData.dwUserID = 1;
        g_GlobalUnits.m_wChairCount = wChairs;
        g_GlobalUnits.m_wMeChairID = 1;
        const char* const names[6] = {"牛魔王00", "演示玩家一", "招财猫02", "好手气03", "金元宝04", "大赢家05"};
        for (WORD c = 0; c < wChairs; ++c) {
            // Gold and face differ by chair, so that seats can be told apart in a picture: chair 3
            // gets 20000 + 3 * 3456 = 30368 and face 9.
            tagRoomUserData* pUser = AddRoomUser(c + 1, names[c], c, 20000 + 3456 * c);
            pUser->wFaceID = c * 3;
            if (c == 1) ClientSocketSink::GetInstance()->m_pSelfUserItem = pUser;
        }
    }
    std::string m_dir;
    CCScene* m_pScene = nullptr;
};

// Twenty bytes make five cards for each of four chairs; the compare-all test copies them and
// changes the first two.
const BYTE kFour[20] = {0x0A, 0x1B, 0x2C, 0x3D, 0x2A, 0x03, 0x1B, 0x15, 0x0A, 0x2C,
                        0x11, 0x12, 0x14, 0x18, 0x36, 0x07, 0x17, 0x26, 0x39, 0x08};

TEST_F(OxTableScreenshotTest, FourPlayerBankerDealingAndResult) {
    Seat(4);
    auto* pView = RecordingView<Ox4GameViewLayer>::create(m_pScene);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(pView->Feed(OX4_SUB_S_CALL_BANKER, Rec(2).U16(0, OX4_CALL_START)));
    ASSERT_TRUE(pView->Feed(OX4_SUB_S_CALL_BANKER, Rec(2).U16(0, 200)));
    ASSERT_TRUE(pView->Feed(OX4_SUB_S_GAME_START, Rec(16).I64(0, 100).U16(8, 0)));
    ASSERT_TRUE(pView->Feed(OX4_SUB_S_ADD_SCORE, Rec(16).U16(0, 2).I64(8, 50)));
    ASSERT_TRUE(pView->Feed(OX4_SUB_S_ADD_SCORE, Rec(16).U16(0, 3).I64(8, 20)));
    ASSERT_TRUE(pView->Feed(OX4_SUB_S_SEND_CARD, Rec(20).Raw(0, kFour, 20)));
    advance(0.35f);
    testsupport::saveScreenshot(m_dir + "ox4_dealing.png");
    advance(1.0f);
    pView->SendOpenCard();
    // The results start at chairs * 8, here 4 * 8 = 32, with eight bytes each, and add up to zero:
    // 300 - 3 * 100.
    ASSERT_TRUE(pView->Feed(OX4_SUB_S_GAME_END, Rec(72).I64(32, 300).I64(40, -100).I64(48, -100).I64(56, -100)));
    testsupport::saveScreenshot(m_dir + "ox4_result.png");
}

TEST_F(OxTableScreenshotTest, TwoPlayerBankerDealingAndResult) {
    Seat(2);
    auto* pView = RecordingView<Ox2GameViewLayer>::create(m_pScene);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(pView->Feed(OX2_SUB_S_CALL_BANKER, Rec(2).U16(0, 1)));
    ASSERT_TRUE(pView->Feed(OX2_SUB_S_GAME_START, Rec(10).I64(0, 100).U16(8, 0)));
    // This record is packed, with the 64-bit value straight after the 16-bit one (2 + 8 = 10
    // bytes); the four-player banker table has it at offset 8 of 16.
    ASSERT_TRUE(pView->Feed(OX2_SUB_S_ADD_SCORE, Rec(10).U16(0, 1).I64(2, 80)));
    const BYTE cards[10] = {0x41, 0x42, 0x1A, 0x25, 0x35, 0x03, 0x1B, 0x15, 0x0A, 0x2C};
    ASSERT_TRUE(pView->Feed(OX2_SUB_S_SEND_CARD, Rec(10).Raw(0, cards, 10)));
    advance(0.35f);
    testsupport::saveScreenshot(m_dir + "ox2_dealing.png");
    advance(1.0f);
    pView->SendOpenCard();
    ASSERT_TRUE(pView->Feed(OX2_SUB_S_GAME_END, Rec(67).I64(16, 240).I64(24, -240)));
    testsupport::saveScreenshot(m_dir + "ox2_result.png");
}

TEST_F(OxTableScreenshotTest, CompareAllDealingAndResult) {
    Seat(4);
    auto* pView = RecordingView<Ox4TbGameViewLayer>::create(m_pScene);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(pView->Feed(OX4TB_SUB_S_GAME_START, Rec(10).I64(0, 100).U16(8, 2)));
    // The record is four bytes longer than the twenty card bytes; those last four stay zero.
    BYTE cards[24] = {};
    std::memcpy(cards, kFour, 20);
    cards[0] = 0x5A, cards[1] = 0x6A;
    ASSERT_TRUE(pView->Feed(OX4TB_SUB_S_SEND_CARD, Rec(24).Raw(0, cards, 24)));
    advance(0.65f);
    testsupport::saveScreenshot(m_dir + "ox4tb_dealing.png");
    advance(1.0f);
    pView->SendOpenCard();
    ASSERT_TRUE(pView->Feed(OX4TB_SUB_S_GAME_END, Rec(134).I64(32, 600).I64(40, -100).I64(48, -300).I64(56, -200)));
    testsupport::saveScreenshot(m_dir + "ox4tb_result.png");
}

TEST_F(OxTableScreenshotTest, SixPlayersDealingAndResult) {
    Seat(6);
    auto* pView = RecordingView<Ox6GameViewLayer>::create(m_pScene);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(pView->Feed(OX6_SUB_S_GAME_START, Rec(10).I64(0, 100).U16(8, 4)));
    // Thirty card bytes for six hands of five, then six more bytes, all 1, which fill the record
    // to 36.
    const BYTE cards[36] = {0x5A, 0x6A, 0x0B, 0x13, 0x27, 0x03, 0x1B, 0x15, 0x0A, 0x2C, 0x11, 0x12,
                            0x14, 0x18, 0x36, 0x07, 0x17, 0x26, 0x39, 0x08, 0x3A, 0x3B, 0x3C, 0x21,
                            0x22, 0x0D, 0x1D, 0x2D, 0x04, 0x35, 1,    1,    1,    1,    1,    1};
    ASSERT_TRUE(pView->Feed(OX6_SUB_S_SEND_CARD, Rec(36).Raw(0, cards, 36)));
    advance(0.65f);
    testsupport::saveScreenshot(m_dir + "ox6_dealing.png");
    advance(1.0f);
    pView->SendOpenCard();
    // Another player's open record arrives before the end, a step that the other three tests leave
    // out.
    ASSERT_TRUE(pView->Feed(OX6_SUB_S_OPEN_CARD, Rec(3).U16(0, 2)));
    ASSERT_TRUE(pView->Feed(OX6_SUB_S_GAME_END,
                            Rec(200).I64(48, 1500).I64(56, -300).I64(64, -500).I64(72, 200).I64(80, -600).I64(88, -300)));
    testsupport::saveScreenshot(m_dir + "ox6_result.png");
}

}  // namespace
