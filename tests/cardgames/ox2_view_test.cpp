// The two-player banker bull-bull view driven with the server's records: the size rules, a whole
// hand (the asked player calls, the other stakes, dealing with the banker first, opening with
// the bull flag, the end), the clock acting only while a choice is still shown, auto mode that
// calls, and the card pictures with this game's jokers.
#include <gtest/gtest.h>

#include "Ox2GameViewLayer.h"
#include "card_view_support.h"

using namespace cardviewtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

typedef Ox2GameViewLayer V;
// Feed and Scene hand records straight to the view, and its requests collect in sent. No test here
// empties sent, so each index counts from the start of the test and a stray request shifts all
// later checks.
typedef RecordingView<Ox2GameViewLayer> RecordingOx2View;

const DWORD kSelf = 1001;
const WORD kSelfChair = 0;  // view seat 1; chair 1 is seat 0

Bytes Call(WORD wAsked) { return Rec(2).U16(0, wAsked); }
// The fields lie without padding: eight bytes of stake limit and two of banker chair make 10.
// AddScore is packed too, so its 64-bit stake starts at offset 2, right after the chair.
Bytes Start(int64 lMax, WORD wBanker) { return Rec(10).I64(0, lMax).U16(8, wBanker); }
Bytes AddScore(WORD wChair, int64 lStake) { return Rec(10).U16(0, wChair).I64(2, lStake); }
Bytes OpenCard(WORD wChair) { return Rec(3).U16(0, wChair).U8(2, 1); }
Bytes End(int64 r0, int64 r1) { return Rec(67).I64(16, r0).I64(24, r1); }

// Own chair 0: bull 8 (10 J Q | 3 5); chair 1: bull-bull with both jokers.
const BYTE kCards[10] = {0x03, 0x1B, 0x15, 0x0A, 0x2C, 0x41, 0x42, 0x1A, 0x25, 0x35};

class Ox2ViewTest : public testsupport::EngineTest {
protected:
    // The room lives in globals and a singleton that outlast the fixture, so it is cleared here
    // and again in TearDown. Users and own chair are in place before the view is created, and the
    // backend's records are cleared last so that creation leaves no traces for the checks.
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        g_GlobalUnits.m_wChairCount = 2;
        g_GlobalUnits.m_wMeChairID = kSelfChair;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = AddRoomUser(kSelf, "我自己", kSelfChair, 100000);
        AddRoomUser(2001, "对手", 1, 5000);
        m_pView = RecordingOx2View::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }
    // Calls the handler directly with the menu item, so it doesn't test where the button is drawn
    // or whether a touch reaches it. A failed assertion ends only this helper, not the calling
    // test.
    void Press(int nTag) {
        CCMenu* pMenu = m_pView->Button(nTag);
        ASSERT_NE(nullptr, pMenu);
        m_pView->OnButton(pMenu->getChildByTag(nTag));
    }
    CCScene* m_pScene = nullptr;
    RecordingOx2View* m_pView = nullptr;
};

TEST_F(Ox2ViewTest, MessagesAndScenesOfTheWrongSizeAreRejected) {
    // Apart from the one-byte call, these are the exact sizes of the four-player game's records,
    // such as 16 for a start that takes 10 bytes here.
    const struct {
        WORD wSub;
        size_t nSize;
    } cases[] = {{OX2_SUB_S_CALL_BANKER, 1}, {OX2_SUB_S_GAME_START, 16}, {OX2_SUB_S_ADD_SCORE, 16},
                 {OX2_SUB_S_SEND_CARD, 20},  {OX2_SUB_S_GAME_END, 72},   {OX2_SUB_S_OPEN_CARD, 4}};
    const unsigned int nChildren = m_pView->getChildrenCount();
    for (const auto& c : cases) {
        EXPECT_FALSE(m_pView->Feed(c.wSub, Bytes(c.nSize, 0))) << c.wSub;
        EXPECT_EQ(V::PHASE_NONE, m_pView->m_nGamePhase);
    }
    EXPECT_EQ(nChildren, m_pView->getChildrenCount());
    // Subs 102 and 107 and scene status 7 are accepted at these sizes, and the last check shows
    // that nothing was sent in reply.
    EXPECT_TRUE(m_pView->Feed(102, Bytes(5, 0)));
    EXPECT_TRUE(m_pView->Feed(107, Bytes()));
    EXPECT_FALSE(m_pView->Scene(OX_STATUS_CALL, Bytes(3, 0)));
    EXPECT_FALSE(m_pView->Scene(OX_STATUS_SCORE, Bytes(25, 0)));
    EXPECT_FALSE(m_pView->Scene(OX_STATUS_PLAY, Bytes(71, 0)));
    EXPECT_TRUE(m_pView->Scene(7, Bytes(1, 0)));
    EXPECT_TRUE(m_pView->sent.empty());
}

TEST_F(Ox2ViewTest, AWholeHand) {
    // The other chair is asked: no buttons here.
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_CALL_BANKER, Call(1)));
    EXPECT_EQ(V::PHASE_CALL, m_pView->m_nGamePhase);
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_CALL_OK));
    // Asked: call.
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_CALL_BANKER, Call(kSelfChair)));
    ASSERT_TRUE(m_pView->IsButtonShown(V::BTN_CALL_OK));
    Press(V::BTN_CALL_CANCEL);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(Bytes(1, OX2_ANSWER_PASS), m_pView->sent[0].data);
    // Chair 1 banks; the chips of M = 3 read 3, 2, 1, 1; a touch on the third stakes 1.
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_GAME_START, Start(3, 1)));
    // The banker mark shares tag 1099 with the player's own cards, so this lookup finds the mark
    // only because no cards are dealt yet.
    EXPECT_EQ(CCPoint(320, 682).y, m_pView->getChildByTag(1099)->getPositionY());
    std::vector<std::string> chips;
    for (int k = 0; k < 4; ++k) chips.push_back(Text(m_pView->getChildByTag(1095 + k), -1));
    EXPECT_EQ((std::vector<std::string>{"3 ", "2 ", "1 ", "1 "}), chips);
    // Chips start at x = 320 and stand 220 apart, largest first, so index 2 is at 760 and carries
    // the stake 1.
    testsupport::tap(320 + 220 * 2, 250);
    ASSERT_EQ(2u, m_pView->sent.size());
    EXPECT_EQ(Rec(8).I64(0, 1).Data(), m_pView->sent[1].data);
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_ADD_SCORE, AddScore(kSelfChair, 1)));
    EXPECT_EQ("1", Text(m_pView->getChildByTag(1051), -1));

    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_SEND_CARD, Rec(10).Raw(0, kCards, 10)));
    // The cards arrive over time, so the counts and the open button are checked only after a
    // second has run.
    advance(1.0f);
    EXPECT_EQ(5, m_pView->m_nDealtCount[0]);
    EXPECT_EQ(5, m_pView->m_nOwnShownCount);
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_OPEN));
    Press(V::BTN_OPEN);
    ASSERT_EQ(3u, m_pView->sent.size());
    EXPECT_EQ(OX2_SUB_C_OPEN_CARD, m_pView->sent[2].wSubCmdID);
    EXPECT_EQ(Bytes(1, 1), m_pView->sent[2].data);  // a bull
    // Three cards stand 35 apart from 590 to 660, then a gap of 55 sets off the pair at 715 and
    // 750: 10 J Q make thirty, and 3 + 5 leave bull 8. A banker mark still under this tag would
    // add a sixth position.
    std::vector<float> xs;
    for (CCNode* p : ChildrenWithTag(m_pView, 1099)) xs.push_back(p->getPositionX());
    EXPECT_EQ((std::vector<float>{590, 625, 660, 715, 750}), xs);  // the banker mark went with them
    EXPECT_EQ("niu_8.png", FrameOf(m_pView->getChildByTag(1041), {"niu_8.png"}));
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_OPEN_CARD, OpenCard(1)));
    EXPECT_NE(nullptr, m_pView->getChildByTag(1080));
    EXPECT_TRUE(m_pView->Feed(OX2_SUB_S_OPEN_CARD, OpenCard(2)));  // no such chair

    // Cleared so that the bull-bull sound found below can only come from the hand's end.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_GAME_END, End(-3, 3)));
    EXPECT_EQ(V::PHASE_END, m_pView->m_nGamePhase);
    EXPECT_EQ("niuniu.png", FrameOf(m_pView->getChildByTag(1040), {"niuniu.png"}));
    std::vector<std::string> faces;
    for (CCNode* p : ChildrenWithTag(m_pView, 1070)) faces.push_back(FrameOf(p, {"xiaowang.png", "dawang.png"}));
    EXPECT_EQ(2, std::count(faces.begin(), faces.end(), std::string("xiaowang.png")) +
                     std::count(faces.begin(), faces.end(), std::string("dawang.png")));
    // Tags end in the view seat, not the chair: own chair 0 is seat 1 and reads -3 at 1051, where
    // the stake stood before; chair 1 is seat 0 and reads +3 at 1050.
    EXPECT_EQ("-3", Text(m_pView->getChildByTag(1051), -1));
    EXPECT_EQ("+3", Text(m_pView->getChildByTag(1050), -1));
    EXPECT_TRUE(Played("GAME_OXOX"));
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_START));
    EXPECT_EQ("15", ClockDigits(m_pView->m_pClockSprite));
}

TEST_F(Ox2ViewTest, TheClockCallsAndStakesOnlyWhileTheChoiceIsShown) {
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_CALL_BANKER, Call(kSelfChair)));
    // Running out the clock calls here, while the four-player view passes in the same case.
    advance(5.5f);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(Bytes(1, OX2_ANSWER_CALL), m_pView->sent[0].data);  // called, not passed
    // As banker nothing is staked.
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_GAME_START, Start(10, kSelfChair)));
    EXPECT_EQ(nullptr, m_pView->getChildByTag(1095));
    advance(5.5f);
    EXPECT_EQ(1u, m_pView->sent.size());
    // Not banker: the smallest stake.
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_GAME_START, Start(10, 1)));
    advance(5.5f);
    ASSERT_EQ(2u, m_pView->sent.size());
    EXPECT_EQ(Rec(8).I64(0, 2).Data(), m_pView->sent[1].data);
}

TEST_F(Ox2ViewTest, AutoModeCallsForTheBanker) {
    Press(V::BTN_AUTO_ON);
    Press(V::BTN_TG_RAND);
    EXPECT_TRUE(m_pView->m_bAutoMode && m_pView->m_bAutoRandom);
    ASSERT_TRUE(m_pView->Feed(OX2_SUB_S_CALL_BANKER, Call(kSelfChair)));
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_CALL_OK));
    // An expired clock would also call, so only the timing tells the two apart: 1.1 s is past auto
    // mode's one-second delay and well short of the 5.5 s used for the clock.
    advance(1.1f);
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(Bytes(1, OX2_ANSWER_CALL), m_pView->sent[0].data);
}

TEST_F(Ox2ViewTest, CardBytesNameTheirPictures) {
    // The high half of the byte picks the suit and the low half the rank, so 0x3D is heitao 13.
    // The jokers are 0x41 and 0x42; 0x4E, a joker in the four-player view, shows the card back
    // here.
    const struct {
        BYTE cbCard;
        const char* pszFrame;
    } cards[] = {{0x00, "Ox2backCard.png"}, {0x41, "xiaowang.png"}, {0x42, "dawang.png"}, {0x4E, "Ox2backCard.png"},
                 {0x5A, "Ox2backCard.png"}, {0x21, "hongtao_01.png"}, {0x3D, "heitao_13.png"}};
    for (const auto& c : cards) EXPECT_EQ(c.pszFrame, m_pView->SetCardSprite(c.cbCard)) << int(c.cbCard);
}

}  // namespace
