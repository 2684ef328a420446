// The four-player compare-all bull-bull view driven with the server's records: the game start
// that clears the table before its size is checked and answers with the table's stake, dealing
// from the first chair every 0.2 s, opening, the end, the scene that only shows or hides the start
// button, auto mode, and the card pictures with this game's jokers.
#include <gtest/gtest.h>

#include "Ox4TbGameViewLayer.h"
#include "card_view_support.h"

using namespace cardviewtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

typedef Ox4TbGameViewLayer V;
typedef RecordingView<Ox4TbGameViewLayer> RecordingOx4TbView;

const DWORD kSelf = 1001;
const WORD kSelfChair = 3;  // seat 2; chair 0 is seat 3, chair 1 seat 0, chair 2 seat 1

Bytes Start(int64 lBase, WORD wFirst) { return Rec(10).I64(0, lBase).U16(8, wFirst); }
// The record is 134 bytes long and holds the results by chair from offset 32, eight bytes each, so
// r3 fills bytes 56 to 63.
Bytes End(int64 r0, int64 r1, int64 r2, int64 r3) { return Rec(134).I64(32, r0).I64(40, r1).I64(48, r2).I64(56, r3); }

// Chair 0: bull-bull with both jokers; chair 1: nobody; chair 2: no bull; own chair 3: bull 9.
const BYTE kCards[24] = {0x5A, 0x6A, 0x0B, 0x13, 0x27, 0, 0, 0, 0, 0, 0x11, 0x12, 0x14, 0x18, 0x36,
                         0x0A, 0x1B, 0x2C, 0x04, 0x35, 0, 0, 0, 0};

// Seats the view at chair 3 of a four-chair room with two others and leaves chair 1 empty, so the
// hands played here have a gap in the table. Records are fed straight to the view, and its answers
// are read back from sent.
class Ox4TbViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        g_GlobalUnits.m_wChairCount = 4;
        g_GlobalUnits.m_wMeChairID = kSelfChair;
        AddRoomUser(2000, "甲", 0, 5000);
        AddRoomUser(2002, "丙", 2, 7000);
        ClientSocketSink::GetInstance()->m_pSelfUserItem = AddRoomUser(kSelf, "我自己", kSelfChair, 100000);
        // The users must be in the room before this call, because the fixture announces none of
        // them to the view afterwards.
        m_pView = RecordingOx4TbView::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }
    // The node returned by Button has a child with the same tag, and that child is handed to
    // OnButton; no touch position is involved.
    void Press(int nTag) { m_pView->OnButton(m_pView->Button(nTag)->getChildByTag(nTag)); }
    CCScene* m_pScene = nullptr;
    RecordingOx4TbView* m_pView = nullptr;
};

TEST_F(Ox4TbViewTest, AWholeHandAndTheSizeRules) {
    EXPECT_EQ("30", ClockDigits(m_pView->m_pClockSprite));
    // Each size misses its record: the deal takes 24 bytes and the end 134, as fed further down.
    for (const auto& c : {std::make_pair(OX4TB_SUB_S_SEND_CARD, 20), std::make_pair(OX4TB_SUB_S_GAME_END, 72),
                          std::make_pair(OX4TB_SUB_S_OPEN_CARD, 2)})
        EXPECT_FALSE(m_pView->Feed(c.first, Bytes(c.second, 0))) << c.first;
    EXPECT_TRUE(m_pView->Feed(101, Bytes(1, 0)));
    // A bad game start clears the table and sends nothing.
    EXPECT_FALSE(m_pView->Feed(OX4TB_SUB_S_GAME_START, Bytes(9, 0)));
    EXPECT_EQ(V::PHASE_DEAL, m_pView->m_nGamePhase);
    EXPECT_TRUE(m_pView->sent.empty());

    ASSERT_TRUE(m_pView->Feed(OX4TB_SUB_S_GAME_START, Start(250, 3)));
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(OX4TB_SUB_C_ADD_SCORE, m_pView->sent[0].wSubCmdID);
    EXPECT_EQ(Rec(8).I64(0, 250).Data(), m_pView->sent[0].data);
    // A plate's tag is 150 plus the seat: 152 is the own one, 153 that of chair 0.
    EXPECT_EQ("250 ", Text(m_pView->getChildByTag(152), -1));
    EXPECT_EQ("250 ", Text(m_pView->getChildByTag(153), -1));
    EXPECT_EQ(nullptr, m_pView->getChildByTag(150));  // nobody at chair 1

    ASSERT_TRUE(m_pView->Feed(OX4TB_SUB_S_SEND_CARD, Rec(24).Raw(0, kCards, 24)));
    advance(0.25f);  // the first round: chair 3 (own) first
    // The counts are indexed by seat, not by chair: 2 is the own seat, 3 is chair 0, and 0 is the
    // empty chair 1, which gets no card.
    EXPECT_EQ(1, m_pView->m_nDealtCount[2]);
    EXPECT_EQ(1, m_pView->m_nDealtCount[3]);
    EXPECT_EQ(0, m_pView->m_nDealtCount[0]);
    advance(1.1f);
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_OPEN));
    EXPECT_EQ("15", ClockDigits(m_pView->m_pClockSprite));
    Press(V::BTN_OPEN);
    ASSERT_EQ(2u, m_pView->sent.size());
    EXPECT_EQ(Bytes(1, 0), m_pView->sent[1].data);
    std::vector<float> xs;
    for (CCNode* p : ChildrenWithTag(m_pView, 172)) xs.push_back(p->getPositionX());
    // Neighbours stand 35 apart, but 65 separates the three from the two.
    EXPECT_EQ((std::vector<float>{540, 575, 610, 675, 710}), xs);
    // The own cards are 0x0A, 0x1B, 0x2C, 0x04 and 0x35: ten, jack and queen count ten each and
    // make 30, and 4 + 5 leaves 9.
    EXPECT_EQ("niu_9.png", FrameOf(m_pView->getChildByTag(142), {"niu_9.png"}));
    // The clock does not open it a second time.
    advance(15.5f);
    EXPECT_EQ(2u, m_pView->sent.size());

    ASSERT_TRUE(m_pView->Feed(OX4TB_SUB_S_GAME_END, End(600, 0, -300, -300)));
    EXPECT_EQ("niuniu.png", FrameOf(m_pView->getChildByTag(143), {"niuniu.png"}));
    // Chair 2 holds 1, 2, 4, 8 and 6, and no three of them add up to a multiple of ten.
    EXPECT_EQ("wuniu.png", FrameOf(m_pView->getChildByTag(141), {"wuniu.png"}));
    std::vector<std::string> faces;
    for (CCNode* p : ChildrenWithTag(m_pView, 173)) faces.push_back(FrameOf(p, {"xiaowang.png", "dawang.png"}));
    EXPECT_EQ(1, std::count(faces.begin(), faces.end(), std::string("xiaowang.png")));
    EXPECT_EQ(1, std::count(faces.begin(), faces.end(), std::string("dawang.png")));
    // The result stands under the tag that held the stake. getChildByTag returns the first match,
    // so a stake plate left behind would be found here instead.
    EXPECT_EQ("+600", Text(m_pView->getChildByTag(153), -1));
    EXPECT_EQ("-300", Text(m_pView->getChildByTag(152), -1));
    EXPECT_TRUE(Played("GAME_OXOX"));
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_START));
}

TEST_F(Ox4TbViewTest, ScenesOnlyShowOrHideTheStartButtonAndAutoModeOpensAndGetsReady) {
    // The order matters: each 0 brings the button back, so that the 100 or 102 after it has
    // something to hide. Status 5 comes while the button is hidden and must not show it.
    for (const auto& c : {std::make_pair(0, true), std::make_pair(100, false), std::make_pair(5, false),
                          std::make_pair(0, true), std::make_pair(102, false)}) {
        EXPECT_TRUE(m_pView->Scene(static_cast<BYTE>(c.first), Bytes(3, 0)));
        EXPECT_EQ(c.second, m_pView->IsButtonShown(V::BTN_START)) << c.first;
    }
    Press(V::BTN_AUTO_ON);
    EXPECT_TRUE(m_pView->m_bAutoMode);
    ASSERT_TRUE(m_pView->Feed(OX4TB_SUB_S_GAME_START, Start(10, 0)));
    ASSERT_TRUE(m_pView->Feed(OX4TB_SUB_S_SEND_CARD, Rec(24).Raw(0, kCards, 24)));
    advance(1.3f);
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_OPEN));
    // 2.4 s after the deal record the hand has opened without a press; sent[0] is the stake,
    // sent[1] the opening.
    advance(1.1f);
    ASSERT_EQ(2u, m_pView->sent.size());
    EXPECT_EQ(OX4TB_SUB_C_OPEN_CARD, m_pView->sent[1].wSubCmdID);
    ASSERT_TRUE(m_pView->Feed(OX4TB_SUB_S_GAME_END, End(0, 0, 0, 0)));
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_START));
    EXPECT_FALSE(m_pView->m_pClockSprite->isVisible());
    advance(2.1f);  // the ready goes out by itself
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_START));
    // Still only the stake and the opening: the wait after the end adds nothing to sent.
    EXPECT_EQ(2u, m_pView->sent.size());
}

TEST_F(Ox4TbViewTest, CardBytesNameTheirPictures) {
    const struct {
        BYTE cbCard;
        const char* pszFrame;
    } cards[] = {{0x5A, "xiaowang.png"}, {0x6A, "dawang.png"}, {0x41, "Ox4TbbackCard.png"}, {0x4E, "Ox4TbbackCard.png"},
                 {0x00, "Ox4TbbackCard.png"}, {0x0A, "fangkuai_10.png"}};
    // The cast to int makes a failure print the byte as a number instead of a character.
    for (const auto& c : cards) EXPECT_EQ(c.pszFrame, m_pView->SetCardSprite(c.cbCard)) << int(c.cbCard);
}

}  // namespace
