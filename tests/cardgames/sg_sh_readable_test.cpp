// San Gong and Show Hand as a player reads them, with our art: at their busiest and at the
// result the title, the clock and the seat panels keep apart and nothing lies over the title; and
// a finished hand's cards, hand names and results stay on the table until the next hand starts
// (Show Hand takes the other player's cards when he gets ready, as he starts over). With
// HALL_SCREENSHOT_DIR set both moments are also drawn off-screen into PNG files there.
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
    // The game played to its busiest moment, then to its result; the table checked at each.
    virtual void ToTheBusiest() = 0;
    virtual void ToTheResult() = 0;
    virtual void Expect(const char* pszWhen) = 0;
    void CheckBusiestAndResult(const std::string& stem) {
        ToTheBusiest();
        if (HasFatalFailure()) return;
        Expect((stem + " at its busiest").c_str());
        Shot(stem + "_busiest.png");
        ToTheResult();
        if (HasFatalFailure()) return;
        Expect((stem + " at the result").c_str());
        Shot(stem + "_result.png");
    }
    void Ready(WORD wChair) {
        tagRoomUserData* pUser = ClientSocketSink::GetInstance()->GetUserManager().FindUserByTableChair(0, wChair);
        ASSERT_NE(nullptr, pUser);
        pUser->cbUserStatus = US_READY;
        FrameGameView* pView = ClientSocketSink::GetInstance()->GetFrameGameView();
        if (pView == nullptr) pView = m_pView;
        pView->OnUserStatus(pUser, wChair, false);
    }
    // The others get ready at once; the own player reads for five seconds, then presses start.
    void OthersReadyThenStart(std::initializer_list<WORD> others, CCMenu* pStart) {
        for (WORD c : others) Ready(c);
        advance(5);
        ASSERT_NE(nullptr, pStart);
        static_cast<CardGameView*>(m_pView)->OnButton(pStart->getChildren()->objectAtIndex(0));
        advance(3);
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
    void ToTheBusiest() override {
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
    void Expect(const char* pszWhen) override {
        ExpectReadable(m_pSG, m_pSG->m_pBackground,
                       Pieces(m_pSG, m_pSG->m_pClock, 4, V::TAG_HEAD, V::TAG_SCORE, V::TAG_NAME), pszWhen);
    }
    void ToTheResult() override {
        sgtest::EndRecord end;
        end.lScore[0] = 100000, end.lScore[1] = -50000, end.lScore[2] = -75000, end.lScore[3] = 25000;
        end.cbType[0] = 3, end.cbPoint[1] = 7, end.cbPoint[2] = 9, end.cbPoint[3] = 6;
        ASSERT_TRUE(m_pSG->Feed(SG_SUB_S_GAME_END, end.Data()));
        advance(2.0f);
    }
    sgtest::RecordingSGView* m_pSG = nullptr;
};

TEST_F(SGReadableTest, TheBusiestTableAndTheResultCanBeRead) { CheckBusiestAndResult("sangong"); }

TEST_F(SGReadableTest, AFinishedHandStaysUntilTheNextStarts) {
    ToTheBusiest();
    if (HasFatalFailure()) return;
    ToTheResult();
    if (HasFatalFailure()) return;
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
    OthersReadyThenStart({0, 1, 3}, m_pSG->m_pBtnContinue);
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
    void ToTheBusiest() override {
        g_GlobalUnits.m_UserData.dwUserID = 1001;
        tagRoomUserData* pSelf = viewtest::AddRoomUser(1001, "演示玩家一", 0, 1234567);
        pSelf->wFaceID = 2;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
        viewtest::AddRoomUser(2002, "牛魔王10", 1, 880000)->wFaceID = 1;
        m_pSh = shtest::RecordingShView::create(m_pScene);
        ASSERT_NE(nullptr, m_pSh);
        m_pView = m_pSh;
        shtest::PlayToTheThirdRound(m_pSh);
    }
    void Expect(const char* pszWhen) override {
        ExpectReadable(m_pSh, m_pSh->m_pBackground,
                       Pieces(m_pSh, m_pSh->m_pClock, 2, V::TAG_HEAD, V::TAG_SCORE, V::TAG_NICKNAME), pszWhen);
    }
    void ToTheResult() override {
        shtest::PlayToTheResult(m_pSh);
        advance(1.0f);
    }
    shtest::RecordingShView* m_pSh = nullptr;
};

TEST_F(ShReadableTest, TheBusiestTableAndTheResultCanBeRead) { CheckBusiestAndResult("showhand"); }

TEST_F(ShReadableTest, AFinishedHandStaysUntilTheNextStarts) {
    ToTheBusiest();
    if (HasFatalFailure()) return;
    ToTheResult();
    if (HasFatalFailure()) return;
    const std::vector<std::string> other = shtest::SeatCards(m_pSh, 0), own = shtest::SeatCards(m_pSh, 1);
    ASSERT_EQ(5u, other.size());
    EXPECT_EQ("fangkuai_07.png", other[0]);  // the face-down card turned up
    const std::string strPot = viewtest::Text(m_pSh, V::TAG_POT);
    OthersReadyThenStart({}, m_pSh->m_pBtnStart);
    EXPECT_EQ(other, shtest::SeatCards(m_pSh, 0));
    EXPECT_EQ(own, shtest::SeatCards(m_pSh, 1));
    EXPECT_EQ(strPot, viewtest::Text(m_pSh, V::TAG_POT));
    // The other player gets ready: his last hand goes from his seat, the own hand and the pot stay.
    Ready(1);
    EXPECT_TRUE(shtest::SeatCards(m_pSh, 0).empty());
    EXPECT_EQ(own, shtest::SeatCards(m_pSh, 1));
    EXPECT_EQ(strPot, viewtest::Text(m_pSh, V::TAG_POT));
    ASSERT_TRUE(m_pSh->Feed(SH_SUB_S_GAME_START, shtest::GameStart(0x3D, 1, 50000, 2000, 0, 500, 0x21, 0x0A)));
    EXPECT_TRUE(shtest::SeatCards(m_pSh, 0).size() <= 2u);
}

}  // namespace
