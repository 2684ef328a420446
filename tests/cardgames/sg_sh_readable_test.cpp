// San Gong and Show Hand as a player reads them, with our art: at their busiest and at the
// result the title, the clock and the seat panels keep apart and nothing lies over the title; and
// a finished hand's cards, hand names and results stay on the table until the next hand starts,
// whoever gets ready in between. With HALL_SCREENSHOT_DIR set both moments are also drawn
// off-screen into PNG files there.
#include <gtest/gtest.h>

#include <string>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "NetCommands.h"
#include "ScreenshotSupport.h"
#include "sg_view_support.h"
#include "sh_view_support.h"
#include "table_layout_check.h"

using namespace cocos2d;
using testsupport::advance;

namespace {

class CardTableReadableTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        EngineTest::SetUp();
        if (!m_dir.empty()) {
            testsupport::installOffscreenBackend("card tables");
            ASSERT_FALSE(HasFatalFailure());
        }
        m_pScene = runScene();
        viewtest::ClearRoom();
        m_wOldChairCount = g_GlobalUnits.m_wChairCount;
        m_wOldMeChair = g_GlobalUnits.m_wMeChairID;
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    }
    void TearDown() override {
        if (m_pScene != nullptr) {
            RemoveAlertMessageLayers(m_pScene);
            m_pScene->removeAllChildrenWithCleanup(true);
        }
        viewtest::ClearRoom();
        g_GlobalUnits.m_wChairCount = m_wOldChairCount;
        g_GlobalUnits.m_wMeChairID = m_wOldMeChair;
        if (!m_dir.empty()) testsupport::restoreNullBackend();
        EngineTest::TearDown();
    }
    // The seats of a view: each head with its name and score under the tags head + s and so on.
    static tablecheck::TablePieces Pieces(CCNode* pView, CCNode* pClock, int nSeats, int nHead, int nScore, int nName) {
        tablecheck::TablePieces pieces;
        pieces.title = tablecheck::TaggedBox(pView, CardGameView::TAG_LOGO);
        if (tablecheck::ShownOnScreen(pClock)) pieces.clock = tablecheck::BoxOf(pClock);
        for (int s = 0; s < nSeats; ++s) {
            const tablecheck::Box head = tablecheck::TaggedBox(pView, nHead + s);
            if (head.Empty()) continue;
            pieces.heads.push_back(head);
            pieces.seats.push_back(head.Union(tablecheck::TaggedBox(pView, {nScore + s, nName + s})));
        }
        return pieces;
    }
    static void ExpectReadable(CCNode* pView, CCNode* pBackground, const tablecheck::TablePieces& pieces,
                               const char* pszWhen) {
        std::set<CCNode*> under = {pBackground};
        for (CCNode* p : viewtest::ChildrenWithTag(pView, CardGameView::TAG_LOGO)) under.insert(p);
        const std::vector<std::string> faults = tablecheck::LayoutFaults(pView, pieces, under);
        EXPECT_TRUE(faults.empty()) << pszWhen << ":\n" << ::testing::PrintToString(faults);
    }
    void Shot(const std::string& name) {
        if (!m_dir.empty()) testsupport::saveScreenshot(m_dir + name, 0);
    }
    void Ready(WORD wChair) {
        tagRoomUserData* pUser = ClientSocketSink::GetInstance()->GetUserManager().FindUserByTableChair(0, wChair);
        ASSERT_NE(nullptr, pUser);
        pUser->cbUserStatus = US_READY;
        FrameGameView* pView = ClientSocketSink::GetInstance()->GetFrameGameView();
        if (pView == nullptr) pView = m_pView;
        pView->OnUserStatus(pUser, wChair, false);
    }

    std::string m_dir;
    CCScene* m_pScene = nullptr;
    FrameGameView* m_pView = nullptr;
    WORD m_wOldChairCount = 0, m_wOldMeChair = 0;
};

// ---- San Gong -----------------------------------------------------------------------------------------

class SGReadableTest : public CardTableReadableTest {
protected:
    typedef SGGameViewLayer V;
    // Four players, the own one at chair 2 (the bottom seat); chair 0 banks, the others put chips
    // in, the cards are dealt and every hand is opened.
    void ToTheOpenedHands() {
        using namespace sgtest;
        g_GlobalUnits.m_wChairCount = 4;
        g_GlobalUnits.m_wMeChairID = 2;
        g_GlobalUnits.m_UserData.dwUserID = 1;
        g_GlobalUnits.m_UserData.lScore = 1234567;
        tagRoomUserData* pSelf = AddRoomUser(1, "演示玩家一", 2, 1234567);
        ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
        AddRoomUser(2, "牛魔王10", 0, 203456)->wFaceID = 1;
        AddRoomUser(3, "招财猫11", 1, 206912)->wFaceID = 3;
        AddRoomUser(4, "好手气13", 3, 210368);
        m_pSG = RecordingSGView::create(m_pScene);
        ASSERT_NE(nullptr, m_pSG);
        m_pView = m_pSG;
        ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_GAME_BANKER, GameBanker(10, {1, 1, 1, 1}, 0)));
        for (WORD c : {0, 1, 3}) ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_CHANGE_INFO, ChangeInfo(c, c == 0)));
        ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_BANKER_USER, BankerUser(0)));
        ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_SCORE_INFO, ScoreInfo(50000, 100)));
        for (WORD c : {1, 3}) ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_USER_CHIPIN, UserChipin(c, 50000)));
        advance(0.5f);
        Expect("San Gong at the chips");
        const BYTE hands[4][3] = {{0x3B, 0x2C, 0x1D}, {0x01, 0x12, 0x24}, {0x34, 0x25, 0x0A}, {0x3A, 0x0B, 0x16}};
        ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_USER_CHIPIN, UserChipin(2, 25000)));
        ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_SEND_CARD, SendCard(hands)));
        advance(0.8f);
        const BYTE cbPoints[4] = {0, 7, 9, 6};
        for (WORD c = 0; c < 4; ++c) ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_OPEN_CARD, OpenCard(c, cbPoints[c], c == 0 ? 3 : 1)));
        advance(0.3f);
    }
    void Expect(const char* pszWhen) {
        ExpectReadable(m_pSG, m_pSG->m_pBackground,
                       Pieces(m_pSG, m_pSG->m_pClock, 4, V::TAG_HEAD, V::TAG_SCORE, V::TAG_NAME), pszWhen);
    }
    sgtest::EndRecord End() {
        sgtest::EndRecord end;
        end.lScore[0] = 100000, end.lScore[1] = -50000, end.lScore[2] = -75000, end.lScore[3] = 25000;
        end.cbType[0] = 3, end.cbPoint[1] = 7, end.cbPoint[2] = 9, end.cbPoint[3] = 6;
        return end;
    }
    sgtest::RecordingSGView* m_pSG = nullptr;
};

TEST_F(SGReadableTest, TheBusiestTableAndTheResultCanBeRead) {
    ToTheOpenedHands();
    if (HasFatalFailure()) return;
    Expect("San Gong with every hand open");
    Shot("sangong_busiest.png");
    ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_GAME_END, End().Data()));
    advance(2.0f);
    Expect("San Gong at the result");
    Shot("sangong_result.png");
}

TEST_F(SGReadableTest, AFinishedHandStaysUntilTheNextStarts) {
    ToTheOpenedHands();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_GAME_END, End().Data()));
    advance(2.0f);
    const auto shown = [this] {
        std::vector<size_t> counts;
        for (int s = 0; s < 4; ++s)
            for (int nTag : {V::TAG_CARD_FACE, V::TAG_HAND_MARK, V::TAG_SEAT_RESULT})
                counts.push_back(viewtest::ChildrenWithTag(m_pSG, nTag + s).size());
        counts.push_back(viewtest::ChildrenWithTag(m_pSG, V::TAG_RESULT_PANEL).size());
        return counts;
    };
    const std::vector<size_t> atTheEnd = shown();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(3u, viewtest::ChildrenWithTag(m_pSG, V::TAG_CARD_FACE + s).size()) << s;
    for (WORD c : {0, 1, 3}) Ready(c);
    advance(5);
    m_pSG->Press(m_pSG->m_pBtnContinue);
    advance(3);
    EXPECT_EQ(atTheEnd, shown());
    ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_GAME_BANKER, sgtest::GameBanker(10, {1, 1, 1, 1}, 0)));
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(viewtest::ChildrenWithTag(m_pSG, V::TAG_CARD_FACE + s).empty()) << s;
        EXPECT_TRUE(viewtest::ChildrenWithTag(m_pSG, V::TAG_SEAT_RESULT + s).empty()) << s;
    }
}

// ---- Show Hand ----------------------------------------------------------------------------------------

class ShReadableTest : public CardTableReadableTest {
protected:
    typedef ShGameViewLayer V;
    // The own player at chair 0 against chair 1, three rounds bet, the own player to act.
    void ToTheThirdRound() {
        using namespace shtest;
        g_GlobalUnits.m_UserData.dwUserID = 1001;
        tagRoomUserData* pSelf = AddRoomUser(1001, "演示玩家一", 0, 1234567);
        pSelf->wFaceID = 2;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
        AddRoomUser(2002, "牛魔王10", 1, 880000)->wFaceID = 1;
        m_pSh = RecordingShView::create(m_pScene);
        ASSERT_NE(nullptr, m_pSh);
        m_pView = m_pSh;
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, 1, 50000, 2000, 0, 500, 0x21, 0x0A)));
        advance(1.0f);
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 500, 500)));
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, SH_NO_CHAIR, 500, 500)));
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_SEND_CARD, SendCard(6000, 1, 1, 1, 0x05, 0x3C)));
        advance(1.0f);
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 1000, 1000)));
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, 1, 2000, 2000)));
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, SH_NO_CHAIR, 2000, 2000)));
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_SEND_CARD, SendCard(20000, 1, 1, 1, 0x19, 0x4F)));
        advance(1.0f);
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 1500, 1500)));
        advance(0.5f);
    }
    void Expect(const char* pszWhen) {
        ExpectReadable(m_pSh, m_pSh->m_pBackground,
                       Pieces(m_pSh, m_pSh->m_pClock, 2, V::TAG_HEAD, V::TAG_SCORE, V::TAG_NICKNAME), pszWhen);
    }
    void ToTheResult() {
        using namespace shtest;
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, SH_NO_CHAIR, 1500, 1500)));
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_SEND_CARD, SendCard(20000, SH_NO_CHAIR, 1, 1, 0x2B, 0x33)));
        advance(1.0f);
        ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_GAME_END, GameEnd(5500, -5500, 0x3D, 0x07)));
        advance(1.0f);
    }
    shtest::RecordingShView* m_pSh = nullptr;
};

TEST_F(ShReadableTest, TheBusiestTableAndTheResultCanBeRead) {
    ToTheThirdRound();
    if (HasFatalFailure()) return;
    Expect("Show Hand in its third round");
    Shot("showhand_busiest.png");
    ToTheResult();
    if (HasFatalFailure()) return;
    Expect("Show Hand at the result");
    Shot("showhand_result.png");
}

TEST_F(ShReadableTest, AFinishedHandStaysUntilTheNextStarts) {
    ToTheThirdRound();
    if (HasFatalFailure()) return;
    ToTheResult();
    if (HasFatalFailure()) return;
    const std::vector<std::string> other = shtest::SeatCards(m_pSh, 0), own = shtest::SeatCards(m_pSh, 1);
    ASSERT_EQ(5u, other.size());
    EXPECT_EQ("fangkuai_07.png", other[0]);  // the face-down card turned up
    const std::string strPot = viewtest::Text(m_pSh, V::TAG_POT);
    Ready(1);
    advance(5);
    m_pSh->Press(m_pSh->m_pBtnStart);
    advance(3);
    EXPECT_EQ(other, shtest::SeatCards(m_pSh, 0));
    EXPECT_EQ(own, shtest::SeatCards(m_pSh, 1));
    EXPECT_EQ(strPot, viewtest::Text(m_pSh, V::TAG_POT));
    ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_GAME_START, shtest::GameStart(0x3D, 1, 50000, 2000, 0, 500, 0x21, 0x0A)));
    EXPECT_TRUE(shtest::SeatCards(m_pSh, 0).size() <= 2u);
}

}  // namespace
