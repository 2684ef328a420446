// The six-player compare-all bull-bull view driven with the server's records through whole
// hands: the start that clears the table before its size is checked and answers with the stake,
// five passes of the deal from the start chair, the own cards landing face up and opening as
// three and two, the others' opened marks, the result with every hand, plate and winner frame,
// the scene that only shows or hides the start button, auto mode, the clocks, the seat panels,
// the reconnect, and the chairs and card bytes from the wire that index nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "Ox6GameViewLayer.h"
#include "card_view_support.h"

using namespace cardviewtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

typedef Ox6GameViewLayer V;
typedef RecordingView<Ox6GameViewLayer> RecordingOx6View;

const DWORD kSelf = 1001;
// Own chair 4 sits at seat 3; chair c at seat (c + 5) % 6: 0 -> 5, 1 -> 0, 2 -> 1, 3 -> 2, 5 -> 4.
const WORD kSelfChair = 4;

Bytes Start(int64 lStake, WORD wStart) { return Rec(10).I64(0, lStake).U16(8, wStart); }
Bytes End(const int64 (&r)[6]) {
    Rec rec(200);
    for (int c = 0; c < 6; ++c) rec.I64(48 + 8 * c, r[c]);
    return rec;
}
Bytes Open(WORD wChair) { return Rec(3).U16(0, wChair); }

// Chair 0: bull-bull with both jokers; chairs 1 and 3: nobody; chair 2: no bull; own chair 4:
// bull 9; chair 5: bull 3.
const BYTE kCards[36] = {0x5A, 0x6A, 0x0B, 0x13, 0x27, 0,    0,    0,    0,    0,    0x11, 0x12,
                         0x14, 0x18, 0x36, 0,    0,    0,    0,    0,    0x0A, 0x1B, 0x2C, 0x04,
                         0x35, 0x3A, 0x3B, 0x3C, 0x21, 0x22, 1,    0,    1,    0,    1,    1};

class Ox6ViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        g_GlobalUnits.m_wChairCount = 6;
        g_GlobalUnits.m_wMeChairID = kSelfChair;
        AddRoomUser(2000, "甲", 0, 5000);
        AddRoomUser(2002, "丙", 2, 7000);
        AddRoomUser(2005, "己", 5, 9000);
        ClientSocketSink::GetInstance()->m_pSelfUserItem = AddRoomUser(kSelf, "我自己", kSelfChair, 100000);
        m_pView = RecordingOx6View::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }
    void Press(int nTag) { m_pView->OnButton(m_pView->Button(nTag)->getChildByTag(nTag)); }
    std::vector<std::pair<float, float>> Places(int nTag) {
        std::vector<std::pair<float, float>> out;
        for (CCNode* p : ChildrenWithTag(m_pView, nTag)) out.push_back(XY(p->getPosition()));
        return out;
    }
    // Deals kCards from chair 5 and lets the five passes run.
    void Deal() {
        ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_SEND_CARD, Rec(36).Raw(0, kCards, 36)));
        advance(1.3f);
    }
    CCScene* m_pScene = nullptr;
    RecordingOx6View* m_pView = nullptr;
};

TEST_F(Ox6ViewTest, EveryMessageOfAWrongSizeIsRefusedUnknownOnesIgnored) {
    m_pView->Scene(0, Bytes());
    struct Case {
        WORD wSub;
        size_t nSize;
        bool bTaken;
    } cases[] = {
        {OX6_SUB_S_SEND_CARD, 35, false}, {OX6_SUB_S_SEND_CARD, 37, false}, {OX6_SUB_S_SEND_CARD, 0, false},
        {OX6_SUB_S_GAME_END, 199, false}, {OX6_SUB_S_GAME_END, 201, false}, {OX6_SUB_S_GAME_END, 134, false},
        {OX6_SUB_S_OPEN_CARD, 2, false},  {OX6_SUB_S_OPEN_CARD, 4, false},  {101, 7, true},
        {102, 0, true},                   {106, 300, true},                 {99, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bTaken, m_pView->Feed(c.wSub, Bytes(c.nSize, 0x41))) << c.wSub << "/" << c.nSize;
        EXPECT_EQ(V::PHASE_NONE, m_pView->m_nGamePhase) << c.wSub;
        EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_START)) << c.wSub;
    }
    EXPECT_TRUE(m_pView->sent.empty());
    // A start of a wrong size clears the table first, then refuses, and answers nothing.
    for (size_t n : {size_t(9), size_t(11), size_t(0)}) {
        EXPECT_FALSE(m_pView->Feed(OX6_SUB_S_GAME_START, Bytes(n, 0)));
        EXPECT_EQ(V::PHASE_DEAL, m_pView->m_nGamePhase);
        EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_START));
    }
    EXPECT_TRUE(m_pView->sent.empty());
    EXPECT_EQ(nullptr, m_pView->getChildByTag(153));
    // Chairs out of the table: an open mark of no seat; a start chair above 5 deals from chair 0.
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_START, Start(10, 0xFFFF)));
    EXPECT_EQ(0, m_pView->m_wStartChair);
    for (WORD w : {6, 255, 0xFFFF}) EXPECT_TRUE(m_pView->Feed(OX6_SUB_S_OPEN_CARD, Open(w))) << w;
    for (int s = 0; s < 6; ++s) EXPECT_EQ(nullptr, m_pView->getChildByTag(180 + s));
}

TEST_F(Ox6ViewTest, AWholeHandStakeDealOpenAndTheResult) {
    EXPECT_EQ("30", ClockDigits(m_pView->m_pClockSprite));
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_START, Start(250, 5)));
    EXPECT_TRUE(Played("GAME_START"));
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(OX6_SUB_C_ADD_SCORE, m_pView->sent[0].wSubCmdID);
    EXPECT_EQ(Rec(8).I64(0, 250).Data(), m_pView->sent[0].data);
    // Plates on the four seated players' seats only.
    for (int s : {1, 3, 4, 5}) EXPECT_EQ("250 ", Text(m_pView->getChildByTag(150 + s), -1)) << s;
    for (int s : {0, 2}) EXPECT_EQ(nullptr, m_pView->getChildByTag(150 + s)) << s;

    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_SEND_CARD, Rec(36).Raw(0, kCards, 36)));
    advance(0.25f);  // the first pass, from chair 5: seats 4, 5, 1 and the own 3
    const int firstPass[6] = {0, 1, 0, 1, 1, 1};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(firstPass[s], m_pView->m_nDealtCount[s]) << s;
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_OPEN));
    advance(1.05f);
    const int dealt[6] = {0, 5, 0, 5, 5, 5};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(dealt[s], m_pView->m_nDealtCount[s]) << s;
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_OPEN));
    EXPECT_EQ("15", ClockDigits(m_pView->m_pClockSprite));
    advance(0.3f);  // the last own card lands
    // The own cards face up in dealing order; the others face down, seat 4 leftwards.
    EXPECT_EQ((std::vector<std::pair<float, float>>{XY(540, 150), XY(575, 150), XY(610, 150), XY(645, 150),
                                                    XY(680, 150)}),
              Places(99));
    EXPECT_EQ((std::vector<std::pair<float, float>>{XY(1080, 320), XY(1055, 320), XY(1030, 320), XY(1005, 320),
                                                    XY(980, 320)}),
              Places(164));

    // Another player opens: a mark on his seat; the own chair gets none.
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_OPEN_CARD, Open(2)));
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_OPEN_CARD, Open(kSelfChair)));
    EXPECT_EQ(V::PHASE_OPEN, m_pView->m_nGamePhase);
    EXPECT_EQ(XY(236, 534), XY(m_pView->getChildByTag(181)->getPosition()));
    EXPECT_EQ(nullptr, m_pView->getChildByTag(183));

    Press(V::BTN_OPEN);
    ASSERT_EQ(2u, m_pView->sent.size());
    EXPECT_EQ((SentRequest{OX6_SUB_C_OPEN_CARD, Bytes(1, 0)}), m_pView->sent[1]);
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_OPEN));
    EXPECT_EQ((std::vector<std::pair<float, float>>{XY(540, 150), XY(575, 150), XY(610, 150), XY(675, 150),
                                                    XY(710, 150)}),
              Places(173));
    EXPECT_EQ("niu_9.png", FrameOf(m_pView->getChildByTag(143), {"niu_9.png"}));
    advance(15.5f);  // the clock does not open it a second time
    EXPECT_EQ(2u, m_pView->sent.size());

    const int64 results[6] = {1200, 0, -500, 0, 0, -700};
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_END, End(results)));
    EXPECT_EQ(V::PHASE_END, m_pView->m_nGamePhase);
    EXPECT_EQ(nullptr, m_pView->getChildByTag(181));
    // Chair 0 (seat 5): bull-bull, pair above, the three after it; chair 2 (seat 1): no bull in a
    // row; chair 5 (seat 4): bull 3.
    EXPECT_EQ("niuniu.png", FrameOf(m_pView->getChildByTag(145), {"niuniu.png"}));
    EXPECT_EQ(XY(1050, 505), XY(m_pView->getChildByTag(145)->getPosition()));
    EXPECT_EQ("wuniu.png", FrameOf(m_pView->getChildByTag(141), {"wuniu.png"}));
    EXPECT_EQ(XY(268, 513), XY(m_pView->getChildByTag(141)->getPosition()));
    EXPECT_EQ("niu_3.png", FrameOf(m_pView->getChildByTag(144), {"niu_3.png"}));
    const std::vector<std::pair<float, float>> bullRows = Places(175);
    ASSERT_EQ(5u, bullRows.size());
    EXPECT_EQ(XY(1034, 570), bullRows[0]);
    EXPECT_EQ(XY(1062, 570), bullRows[1]);
    EXPECT_EQ(XY(1020, 520), bullRows[2]);
    EXPECT_EQ(XY(1076, 520), bullRows[4]);
    std::vector<std::string> faces;
    for (CCNode* p : ChildrenWithTag(m_pView, 175)) faces.push_back(FrameOf(p, {"xiaowang.png", "dawang.png"}));
    EXPECT_EQ(1, std::count(faces.begin(), faces.end(), std::string("xiaowang.png")));
    EXPECT_EQ(1, std::count(faces.begin(), faces.end(), std::string("dawang.png")));
    EXPECT_EQ((std::vector<std::pair<float, float>>{XY(205, 530), XY(233, 530), XY(261, 530), XY(289, 530),
                                                    XY(317, 530)}),
              Places(171));
    for (int s : {1, 4, 5}) EXPECT_TRUE(ChildrenWithTag(m_pView, 160 + s).empty()) << s;
    // Plates: a win with a plus sign, 0 and losses without.
    const struct {
        int nSeat;
        const char* pszText;
    } plates[] = {{5, "+1200"}, {1, "-500"}, {3, "0"}, {4, "-700"}};
    for (const auto& p : plates) EXPECT_EQ(p.pszText, Text(m_pView->getChildByTag(150 + p.nSeat), -1)) << p.nSeat;
    EXPECT_EQ(nullptr, m_pView->getChildByTag(150));
    const std::vector<CCNode*> frames = ChildrenWithTag(m_pView, 189);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(XY(1193, 544), XY(frames[0]->getPosition()));
    EXPECT_TRUE(Played("GAME_OXOX"));
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_START));
    EXPECT_EQ("15", ClockDigits(m_pView->m_pClockSprite));

    // The start button sends ready and stops the clock; the next start clears the table.
    Press(V::BTN_START);
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_START));
    EXPECT_FALSE(m_pView->m_pClockSprite->isVisible());
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_START, Start(250, 0)));
    for (int nTag : {141, 144, 145, 171, 175, 189, 143}) EXPECT_TRUE(ChildrenWithTag(m_pView, nTag).empty()) << nTag;
}

TEST_F(Ox6ViewTest, TheResultSoundAnswersTheOthersHandsAndTheOwnResult) {
    // Own chair 4 and chair 2 only: a bull-bull of the own hand alone plays no bull-bull sound.
    const struct {
        BYTE cbOther[5];
        int64 lOwn;
        const char* pszSound;
    } cases[] = {
        {{0x11, 0x12, 0x14, 0x18, 0x36}, 300, "GAME_WIN"},
        {{0x11, 0x12, 0x14, 0x18, 0x36}, 0, "GAME_LOST"},
        {{0x0A, 0x1B, 0x2C, 0x3D, 0x2A}, 300, "GAME_OXOX"},
    };
    for (const auto& c : cases) {
        Rec deal(36);
        deal.Raw(10, c.cbOther, 5);
        const BYTE own[5] = {0x0A, 0x1B, 0x2C, 0x1D, 0x3A};  // bull-bull
        deal.Raw(20, own, 5);
        ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_START, Start(10, 0)));
        ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_SEND_CARD, deal));
        advance(1.6f);
        testsupport::nullBackend()->clearRecords();
        const int64 results[6] = {0, 0, -c.lOwn, 0, c.lOwn, 0};
        ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_END, End(results)));
        EXPECT_TRUE(Played(c.pszSound)) << c.pszSound;
        EXPECT_EQ(c.lOwn > 0 ? 1u : 0u, ChildrenWithTag(m_pView, 189).size());
    }
}

TEST_F(Ox6ViewTest, ScenesOnlyShowOrHideTheStartButton) {
    const struct {
        int nStatus;
        bool bShown;
    } cases[] = {{0, true}, {100, false}, {5, false}, {0, true}, {7, true}, {101, false}, {0, true}, {102, false}};
    for (const auto& c : cases) {
        EXPECT_TRUE(m_pView->Scene(static_cast<BYTE>(c.nStatus), Bytes(static_cast<size_t>(c.nStatus % 9), 0)));
        EXPECT_EQ(c.bShown, m_pView->IsButtonShown(V::BTN_START)) << c.nStatus;
    }
}

TEST_F(Ox6ViewTest, AutoModeOpensBySelfAndGetsReadyAndSurvivesTheHand) {
    Press(V::BTN_AUTO_ON);
    EXPECT_TRUE(m_pView->m_bAutoMode);
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_AUTO_ON));
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_AUTO_OFF));
    for (int nHand = 0; nHand < 2; ++nHand) {
        m_pView->sent.clear();
        ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_START, Start(10, 5)));
        ASSERT_EQ(1u, m_pView->sent.size());  // the stake goes in auto mode too
        Deal();
        EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_OPEN));
        advance(0.3f);  // the fifth own card lands
        EXPECT_EQ(1u, m_pView->sent.size());
        advance(1.1f);  // one second later the hand opens by itself
        ASSERT_EQ(2u, m_pView->sent.size());
        EXPECT_EQ(OX6_SUB_C_OPEN_CARD, m_pView->sent[1].wSubCmdID);
        const int64 results[6] = {0, 0, 0, 0, 10, -10};
        ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_END, End(results)));
        EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_START));
        EXPECT_FALSE(m_pView->m_pClockSprite->isVisible());
        advance(2.1f);  // the ready goes out by itself; the view stays
        EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_START));
        EXPECT_EQ(m_pScene, m_pView->getParent());
    }
    Press(V::BTN_AUTO_OFF);
    EXPECT_FALSE(m_pView->m_bAutoMode);
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_AUTO_ON));
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_AUTO_OFF));
}

TEST_F(Ox6ViewTest, TheClockOpensTheHandInPlayAndTheReconnectTakesTheOpenButton) {
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_START, Start(10, 5)));
    Deal();
    EXPECT_TRUE(m_pView->IsButtonShown(V::BTN_OPEN));
    m_pView->OnNetworkReconnect();
    EXPECT_FALSE(m_pView->IsButtonShown(V::BTN_OPEN));
    advance(14.5f);
    EXPECT_EQ(1u, m_pView->sent.size());
    advance(1.0f);  // 15 s after the deal ended
    ASSERT_EQ(2u, m_pView->sent.size());
    EXPECT_EQ(OX6_SUB_C_OPEN_CARD, m_pView->sent[1].wSubCmdID);
    EXPECT_EQ("niu_9.png", FrameOf(m_pView->getChildByTag(143), {"niu_9.png"}));
}

TEST_F(Ox6ViewTest, SeatPanelsFollowTheUsers) {
    // Own seat 3: larger labels, white nickname; others by chair.
    EXPECT_EQ("我自己", Text(m_pView, 133));
    EXPECT_EQ("甲", Text(m_pView, 135));
    EXPECT_EQ(XY(1193, 544), XY(m_pView->getChildByTag(115)->getPosition()));
    EXPECT_EQ(nullptr, m_pView->getChildByTag(110));
    // A user who becomes ready shows the mark and loses his last hand from the table; the own
    // hand stays, also when the user ready is the one left of the own seat.
    tagRoomUserData* pLeft = AddRoomUser(2003, "丁", 3, 100);
    m_pView->OnUserEnter(pLeft, 3, false);
    EXPECT_EQ("丁", Text(m_pView, 132));
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_START, Start(10, 5)));
    Deal();
    advance(0.3f);
    Press(V::BTN_OPEN);
    ASSERT_EQ(5u, ChildrenWithTag(m_pView, 173).size());
    pLeft->cbUserStatus = 3;
    m_pView->OnUserStatus(pLeft, 3, false);
    EXPECT_EQ(5u, ChildrenWithTag(m_pView, 173).size());
    const int64 results[6] = {5, 0, -5, 0, 0, 0};
    ASSERT_TRUE(m_pView->Feed(OX6_SUB_S_GAME_END, End(results)));
    EXPECT_FALSE(ChildrenWithTag(m_pView, 171).empty());
    tagRoomUserData* pUser =
        ClientSocketSink::GetInstance()->GetUserManager().FindUserByTableChair(0, 2);
    ASSERT_NE(nullptr, pUser);
    pUser->cbUserStatus = 3;  // ready
    m_pView->OnUserStatus(pUser, 2, false);
    EXPECT_TRUE(m_pView->getChildByTag(101)->isVisible());
    EXPECT_TRUE(ChildrenWithTag(m_pView, 171).empty());
    EXPECT_TRUE(ChildrenWithTag(m_pView, 141).empty());
    // A user who leaves takes his head, labels and cards with him.
    ClientSocketSink::GetInstance()->GetUserManager().DeleteUserItemByUserID(2005);
    m_pView->OnUserLeave(nullptr, 5, false);
    for (int nTag : {114, 124, 134, 104, 174, 144}) EXPECT_TRUE(ChildrenWithTag(m_pView, nTag).empty()) << nTag;
}

TEST_F(Ox6ViewTest, CardBytesNameTheirPicturesAnyOtherByteIsTheBack) {
    const struct {
        BYTE cbCard;
        const char* pszFrame;
    } cards[] = {{0x5A, "xiaowang.png"},   {0x6A, "dawang.png"},      {0x41, "Ox6backCard.png"},
                 {0x4E, "Ox6backCard.png"}, {0x00, "Ox6backCard.png"}, {0x0A, "fangkuai_10.png"},
                 {0x31, "heitao_01.png"},  {0xFF, "Ox6backCard.png"}, {0x1D, "meihua_13.png"}};
    for (const auto& c : cards) EXPECT_EQ(c.pszFrame, m_pView->SetCardSprite(c.cbCard)) << int(c.cbCard);
}

}  // namespace
