// The four-player banker bull-bull view driven with the server's records: the size rules, a whole
// hand (calling, stakes by touch, dealing, opening, the hand end with plates and win frames), the
// clock acting only for what is still open, auto mode, the scene restores, and the card and
// card-type pictures.
#include <gtest/gtest.h>

#include "Ox4GameViewLayer.h"
#include "card_view_support.h"

using namespace cardviewtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

typedef Ox4GameViewLayer V;

const DWORD kSelf = 1001;
const WORD kSelfChair = 1;  // view seat 2; chair 2 is seat 3, chair 3 seat 0, chair 0 seat 1

typedef RecordingView<Ox4GameViewLayer> RecordingOx4View;

Bytes Call(WORD wCode) { return Rec(2).U16(0, wCode); }
Bytes Start(int64 lMax, WORD wBanker) { return Rec(16).I64(0, lMax).U16(8, wBanker); }
Bytes AddScore(WORD wChair, int64 lStake) { return Rec(16).U16(0, wChair).I64(8, lStake); }
Bytes OpenCard(WORD wChair) { return Rec(4).U16(0, wChair); }
Bytes Cards(const BYTE cards[4][5]) { return Rec(20).Raw(0, &cards[0][0], 20); }
Bytes End(int64 r0, int64 r1, int64 r2, int64 r3) { return Rec(72).I64(32, r0).I64(40, r1).I64(48, r2).I64(56, r3); }

// Chair 0: bull-bull; chair 1 (own): bull 8 laid out 10 J Q | 3 5; chair 2: no bull; chair 3 none.
const BYTE kHands[4][5] = {
    {0x0A, 0x1B, 0x2C, 0x3D, 0x2A},
    {0x03, 0x1B, 0x15, 0x0A, 0x2C},
    {0x11, 0x12, 0x14, 0x18, 0x36},
    {0, 0, 0, 0, 0},
};

class Ox4ViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        g_GlobalUnits.m_wChairCount = 4;
        g_GlobalUnits.m_wMeChairID = kSelfChair;
        AddRoomUser(2000, "甲", 0, 5000);
        m_pSelf = AddRoomUser(kSelf, "我自己", kSelfChair, 100000);
        ClientSocketSink::GetInstance()->m_pSelfUserItem = m_pSelf;
        AddRoomUser(2002, "乙", 2, 7000);
        m_pView = RecordingOx4View::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }
    bool Shown(int nTag) { return m_pView->IsButtonShown(nTag); }
    void Press(int nTag) {
        CCMenu* pMenu = m_pView->Button(nTag);
        ASSERT_NE(nullptr, pMenu);
        m_pView->OnButton(pMenu->getChildByTag(nTag));
    }
    // Calling started, the own player passed, chair 0 banks with M = 10.
    void ToBetting(WORD wBanker = 0) {
        ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_CALL_BANKER, Call(OX4_CALL_START)));
        Press(V::BTN_CALL_CANCEL);
        ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_GAME_START, Start(10, wBanker)));
    }
    void Deal() {
        ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_SEND_CARD, Cards(kHands)));
        advance(1.0f);  // five passes of 0.1 s, the last card's 0.2 s flight, the sixth tick
    }

    CCScene* m_pScene = nullptr;
    tagRoomUserData* m_pSelf = nullptr;
    RecordingOx4View* m_pView = nullptr;
};

TEST_F(Ox4ViewTest, MessagesOfTheWrongSizeAreRejectedBeforeAnythingChanges) {
    const struct {
        WORD wSub;
        size_t nSize;
    } cases[] = {
        {OX4_SUB_S_CALL_BANKER, 1}, {OX4_SUB_S_CALL_BANKER, 3}, {OX4_SUB_S_GAME_START, 15}, {OX4_SUB_S_GAME_START, 10},
        {OX4_SUB_S_ADD_SCORE, 10},  {OX4_SUB_S_SEND_CARD, 19},  {OX4_SUB_S_SEND_CARD, 21},  {OX4_SUB_S_GAME_END, 71},
        {OX4_SUB_S_GAME_END, 0},    {OX4_SUB_S_OPEN_CARD, 3},   {OX4_SUB_S_OPEN_CARD, 5},
    };
    const unsigned int nChildren = m_pView->getChildrenCount();
    for (const auto& c : cases) {
        EXPECT_FALSE(m_pView->Feed(c.wSub, Bytes(c.nSize, 0x01))) << c.wSub << " " << c.nSize;
        EXPECT_EQ(V::PHASE_NONE, m_pView->m_nGamePhase);
        EXPECT_EQ(nChildren, m_pView->getChildrenCount());
    }
    // Unknown subs, and 102, are accepted and ignored.
    for (WORD wSub : {WORD(102), WORD(107), WORD(1)}) EXPECT_TRUE(m_pView->Feed(wSub, Bytes(3, 0)));
    // Scenes of the wrong size too.
    EXPECT_FALSE(m_pView->Scene(OX_STATUS_CALL, Bytes(7, 0)));
    EXPECT_FALSE(m_pView->Scene(OX_STATUS_SCORE, Bytes(57, 0)));
    EXPECT_FALSE(m_pView->Scene(OX_STATUS_PLAY, Bytes(79, 0)));
    EXPECT_EQ(nChildren, m_pView->getChildrenCount());
    EXPECT_TRUE(m_pView->sent.empty());
}

TEST_F(Ox4ViewTest, AWholeHandFromCallingToTheResults) {
    // Calling: a 5 s clock, the call buttons, the status text; answers marked at the seats.
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_CALL_BANKER, Call(OX4_CALL_START)));
    EXPECT_EQ(V::PHASE_CALL, m_pView->m_nGamePhase);
    EXPECT_EQ("05", ClockDigits(m_pView->m_pClockSprite));
    EXPECT_TRUE(Shown(V::BTN_CALL_OK) && Shown(V::BTN_CALL_CANCEL));
    EXPECT_EQ((std::vector<std::string>{"等待玩家叫庄"}),
              Texts(m_pView->getChildByTag(m_pView->TagStatus()), -1));
    EXPECT_TRUE(Played("GAME_START"));
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_CALL_BANKER, Call(200 + 0)));  // chair 0 calls: seat 1
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_CALL_BANKER, Call(300 + 2)));  // chair 2 passes: seat 3
    EXPECT_EQ("CallBankYes.png", FrameOf(m_pView->getChildByTag(191), {"CallBankYes.png", "CallBankNo.png"}));
    EXPECT_EQ("CallBankNo.png", FrameOf(m_pView->getChildByTag(193), {"CallBankYes.png", "CallBankNo.png"}));
    Press(V::BTN_CALL_OK);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(OX4_SUB_C_CALL_BANKER, m_pView->sent[0].wSubCmdID);
    EXPECT_EQ(Bytes(1, OX4_ANSWER_CALL), m_pView->sent[0].data);
    EXPECT_FALSE(Shown(V::BTN_CALL_OK));

    // Betting: chair 0 banks; the chips of M = 10 read 10, 8, 5, 2; a touch on the second stakes 8.
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_GAME_START, Start(10, 0)));
    EXPECT_EQ(V::PHASE_STAKE, m_pView->m_nGamePhase);
    EXPECT_EQ("bank.png", FrameOf(m_pView->getChildByTag(99), {"bank.png"}));
    EXPECT_EQ(CCPoint(90, 500).x, m_pView->getChildByTag(99)->getPositionX());
    std::vector<std::string> chips;
    for (int k = 0; k < 4; ++k) chips.push_back(Text(m_pView->getChildByTag(200 + k), -1));
    EXPECT_EQ((std::vector<std::string>{"10 ", "8 ", "5 ", "2 "}), chips);
    m_pView->sent.clear();
    testsupport::tap(320 + 220 * 1, 250);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(OX4_SUB_C_ADD_SCORE, m_pView->sent[0].wSubCmdID);
    EXPECT_EQ(Rec(8).I64(0, 8).Data(), m_pView->sent[0].data);
    EXPECT_FALSE(m_pView->getChildByTag(200)->isVisible());
    testsupport::tap(320, 250);  // the chips are gone
    EXPECT_EQ(1u, m_pView->sent.size());
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_ADD_SCORE, AddScore(kSelfChair, 8)));
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_ADD_SCORE, AddScore(2, 5000)));
    EXPECT_EQ("8", Text(m_pView->getChildByTag(150 + 2), -1));
    EXPECT_EQ("5,000", Text(m_pView->getChildByTag(150 + 3), -1));

    // Dealing: the banker's chair first; the own cards face up; chair 3 (no cards) gets none.
    Deal();
    EXPECT_EQ(V::PHASE_DEAL, m_pView->m_nGamePhase);
    EXPECT_EQ(5, m_pView->m_nDealtCount[2]);
    EXPECT_EQ(5, m_pView->m_nDealtCount[1]);
    EXPECT_EQ(5, m_pView->m_nDealtCount[3]);
    EXPECT_EQ(0, m_pView->m_nDealtCount[0]);
    EXPECT_EQ(5u, ChildrenWithTag(m_pView, 99).size() - 1);  // and the banker mark
    EXPECT_TRUE(Shown(V::BTN_OPEN));
    EXPECT_EQ("10", ClockDigits(m_pView->m_pClockSprite));

    // Opening: the request, the hand laid out three and two, its type at (600, 150).
    m_pView->sent.clear();
    Press(V::BTN_OPEN);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(OX4_SUB_C_OPEN_CARD, m_pView->sent[0].wSubCmdID);
    EXPECT_TRUE(m_pView->sent[0].data.empty());
    const std::vector<CCNode*> laid = ChildrenWithTag(m_pView, 172);
    ASSERT_EQ(5u, laid.size());
    std::vector<float> xs;
    for (CCNode* p : laid) xs.push_back(p->getPositionX());
    EXPECT_EQ((std::vector<float>{540, 575, 610, 675, 710}), xs);
    EXPECT_EQ("niu_8.png", FrameOf(m_pView->getChildByTag(142), {"niu_8.png"}));
    EXPECT_TRUE(ChildrenWithTag(m_pView, 99).empty());  // the banker mark went with the face-up cards
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_OPEN_CARD, OpenCard(2)));
    EXPECT_EQ(V::PHASE_OPEN, m_pView->m_nGamePhase);
    EXPECT_NE(nullptr, m_pView->getChildByTag(183));
    EXPECT_TRUE(m_pView->Feed(OX4_SUB_S_OPEN_CARD, OpenCard(9)));  // no such chair: nothing

    // The end: other hands shown, plates, win frames on the winners, the big-hand sound.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_GAME_END, End(300, -100, -200, 0)));
    EXPECT_EQ(V::PHASE_END, m_pView->m_nGamePhase);
    EXPECT_EQ("niuniu.png", FrameOf(m_pView->getChildByTag(141), {"niuniu.png"}));
    EXPECT_EQ("wuniu.png", FrameOf(m_pView->getChildByTag(143), {"wuniu.png"}));
    EXPECT_EQ(CCPoint(1020, 365).x, m_pView->getChildByTag(143)->getPositionX());
    EXPECT_EQ(5u, ChildrenWithTag(m_pView, 171).size());
    EXPECT_EQ("+300", Text(m_pView->getChildByTag(151), -1));
    EXPECT_EQ("-100", Text(m_pView->getChildByTag(152), -1));
    EXPECT_EQ("-200", Text(m_pView->getChildByTag(153), -1));
    EXPECT_EQ(nullptr, m_pView->getChildByTag(150));  // nobody at chair 3
    EXPECT_EQ(1u, ChildrenWithTag(m_pView, 189).size());
    EXPECT_TRUE(Played("GAME_OXOX"));
    EXPECT_TRUE(Shown(V::BTN_START));
    EXPECT_EQ("15", ClockDigits(m_pView->m_pClockSprite));
    EXPECT_EQ(0, FrameGameView::s_cbGameStatus);
}

TEST_F(Ox4ViewTest, TheClockActsOnlyForWhatIsStillOpen) {
    struct Case {
        const char* pszName;
        bool bAnswerFirst;
        WORD wBanker;
        std::vector<WORD> sentSubs;  // after the call and stake clocks run out
        int64 lStake;
    } cases[] = {
        {"silent player", false, 0, {OX4_SUB_C_CALL_BANKER, OX4_SUB_C_ADD_SCORE}, 2},
        {"answered in time", true, 0, {OX4_SUB_C_CALL_BANKER, OX4_SUB_C_ADD_SCORE}, 2},
        {"own banker", false, kSelfChair, {OX4_SUB_C_CALL_BANKER}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pView->sent.clear();
        ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_CALL_BANKER, Call(OX4_CALL_START)));
        if (c.bAnswerFirst) Press(V::BTN_CALL_OK);
        advance(5.5f);
        ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_GAME_START, Start(10, c.wBanker)));
        advance(5.5f);
        std::vector<WORD> subs;
        for (const SentRequest& r : m_pView->sent) subs.push_back(r.wSubCmdID);
        EXPECT_EQ(c.sentSubs, subs);
        EXPECT_EQ(c.bAnswerFirst ? OX4_ANSWER_CALL : OX4_ANSWER_PASS, m_pView->sent[0].data.at(0));
        if (c.lStake != 0) {
            EXPECT_EQ(Rec(8).I64(0, c.lStake).Data(), m_pView->sent[1].data);
        }
    }
    // Opening: the clock opens a hand not yet opened, once.
    Deal();
    m_pView->sent.clear();
    advance(10.5f);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(OX4_SUB_C_OPEN_CARD, m_pView->sent[0].wSubCmdID);
}

TEST_F(Ox4ViewTest, AutoModeCallsStakesOpensAndGetsReadyByItself) {
    Press(V::BTN_AUTO_ON);
    EXPECT_TRUE(m_pView->m_bAutoPanel);
    Press(V::BTN_START);  // ignored while the panel is open
    EXPECT_TRUE(m_pView->m_pClockSprite->isVisible());
    Press(V::BTN_TG_MAX);
    EXPECT_TRUE(m_pView->m_bAutoMode);
    EXPECT_FALSE(Shown(V::BTN_AUTO_ON));
    EXPECT_TRUE(Shown(V::BTN_AUTO_OFF));
    EXPECT_FALSE(Shown(V::BTN_TG_MAX));

    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_CALL_BANKER, Call(OX4_CALL_START)));
    EXPECT_FALSE(Shown(V::BTN_CALL_OK));
    advance(1.1f);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(Bytes(1, OX4_ANSWER_PASS), m_pView->sent[0].data);
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_GAME_START, Start(10, 0)));
    EXPECT_EQ(nullptr, m_pView->getChildByTag(200));  // no chips in auto mode
    advance(1.1f);
    ASSERT_EQ(2u, m_pView->sent.size());
    EXPECT_EQ(Rec(8).I64(0, 10).Data(), m_pView->sent[1].data);
    Deal();
    EXPECT_FALSE(Shown(V::BTN_OPEN));
    advance(1.1f);
    ASSERT_EQ(3u, m_pView->sent.size());
    EXPECT_EQ(OX4_SUB_C_OPEN_CARD, m_pView->sent[2].wSubCmdID);
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_GAME_END, End(10, -10, 0, 0)));
    EXPECT_FALSE(Shown(V::BTN_START));
    EXPECT_FALSE(m_pView->m_pClockSprite->isVisible());
    // The ready goes out 2 s later and stops the clock; the hand stays on the table.
    advance(2.1f);
    EXPECT_EQ(5u, ChildrenWithTag(m_pView, 172).size());
    EXPECT_EQ(3u, m_pView->sent.size());
}

TEST_F(Ox4ViewTest, ScenesRestorePlayFlagsStakesAndTheStartButton) {
    ASSERT_TRUE(m_pView->Scene(OX_STATUS_FREE, Bytes()));
    EXPECT_TRUE(Shown(V::BTN_START));
    Bytes score = Rec(56).U8(0, 1).U8(1, 1).U8(2, 1).U8(4, 1).I64(8, 100).I64(16 + 8 * 0, 500).U16(48, 2);
    ASSERT_TRUE(m_pView->Scene(OX_STATUS_SCORE, score));
    EXPECT_TRUE(m_pView->m_bWatching);
    EXPECT_EQ(100, m_pView->m_lMaxStake);
    EXPECT_EQ(2, m_pView->m_wBankerChair);
    EXPECT_EQ("500", Text(m_pView->getChildByTag(150 + 1), -1));  // chair 0 is seat 1
    EXPECT_EQ(OX_STATUS_SCORE, FrameGameView::s_cbGameStatus);
    ASSERT_TRUE(m_pView->Scene(OX_STATUS_PLAY, Bytes(80, 0)));
    EXPECT_FALSE(Shown(V::BTN_START));
    // A watcher takes part in the next hand.
    ASSERT_TRUE(m_pView->Feed(OX4_SUB_S_CALL_BANKER, Call(OX4_CALL_START)));
    EXPECT_FALSE(m_pView->m_bWatching);
}

TEST_F(Ox4ViewTest, CardBytesAndTypesNameTheirPictures) {
    const struct {
        BYTE cbCard;
        const char* pszFrame;
    } cards[] = {
        {0x01, "fangkuai_01.png"}, {0x1A, "meihua_10.png"}, {0x2C, "hongtao_12.png"}, {0x3D, "heitao_13.png"},
        {0x4E, "xiaowang.png"},    {0x4F, "dawang.png"},    {0x00, "Ox4backCard.png"}, {0x0E, "xiaowang.png"},
        {0x41, "Ox4backCard.png"}, {0x5A, "Ox4backCard.png"}, {0xFF, "dawang.png"},
    };
    for (const auto& c : cards) EXPECT_EQ(c.pszFrame, m_pView->SetCardSprite(c.cbCard)) << int(c.cbCard);
    const struct {
        BYTE cbType;
        const char* pszImage;
    } types[] = {{0, "wuniu.png"}, {1, "niu_1.png"}, {9, "niu_9.png"}, {10, "niuniu.png"}, {12, "niu_j.png"},
                 {13, "niu_j.png"}, {14, "niu_5x.png"}, {15, "niu_zd.png"}};
    for (const auto& t : types) EXPECT_STREQ(t.pszImage, OxTableViewLayer::CardTypeImage(t.cbType));
}

}  // namespace
