// The hundred-player view driven with the server's records: size rules, bets and chips against
// what the server reported, the chip limits, touches on the areas, the banker seat and queue,
// a whole round with its dealing, the road and the scene restores.
#include <gtest/gtest.h>

#include <cmath>

#include "AlertMessageLayer.h"
#include "brnn_view_support.h"

using namespace brnntest;
using namespace cocos2d;
using testsupport::advance;
using testsupport::tap;
using testsupport::tick;

namespace {

typedef BRNNGameViewLayer V;

// The user ID marks which player is the own one, while the server's records name players by chair.
// Both must point at the same user.
const DWORD kSelf = 1001;
const WORD kSelfChair = 5;
const WORD kBankerChair = 9;
const WORD kOtherChair = 12;

// The hands of one round: banker bull 8, area 1 bull-bull, area 2 bull 7, area 3 a bomb,
// area 4 no bull.
const BYTE kCards[25] = {
    0x0A, 0x14, 0x16, 0x23, 0x25,  // banker: 10 4 6 | 3 5
    0x3D, 0x3C, 0x3B, 0x25, 0x35,  // K Q J | 5 5
    0x03, 0x17, 0x0D, 0x22, 0x25,  // 3 7 K | 2 5
    0x09, 0x19, 0x29, 0x39, 0x01,  // four nines
    0x11, 0x12, 0x24, 0x26, 0x39,  // no three make ten
};

class BRNNViewTest : public testsupport::EngineTest {
protected:
    // The order matters: the room and the sink's own user have to be in place before the view is
    // created, because creation already draws the own name and score from them.
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        m_pSelf = AddRoomUser(kSelf, "我自己", kSelfChair, 100000);
        ClientSocketSink::GetInstance()->m_pSelfUserItem = m_pSelf;
        AddRoomUser(2002, "庄家大人", kBankerChair, 50000000);
        AddRoomUser(2003, "路人甲", kOtherChair, 300000);
        m_pView = RecordingBRNNView::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        // Creation starts the music, so the sound records are emptied here and a test sees just
        // what it caused itself.
        testsupport::nullBackend()->clearRecords();
    }
    // The room outlives a single view, so its users are removed before the engine goes down and do
    // not leak into the next test.
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }

    // The betting phase with a banker at chair 9, after a free scene with the given limit.
    void Betting(int64 lUsable, int64 lBankerScore = 50000000, int64 lLimit = 100000000,
                 WORD wBanker = kBankerChair) {
        // The limit and the banker condition come with the scene alone, as the start record has no
        // field for them. That is why both messages are needed, scene first. A failed ASSERT here
        // leaves this helper, not the calling test.
        FreeScene scene;
        scene.lUsable = lUsable;
        scene.lLimit = lLimit;
        scene.lCondition = 1000000;
        scene.wBanker = wBanker;
        scene.lBankerScore = lBankerScore;
        ASSERT_TRUE(m_pView->Scene(0, scene.Data()));
        ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_START, GameStart(wBanker, lBankerScore, lUsable, 15)));
    }
    // Turns a chip's value into its button through its index in CHIP_VALUES, which is also the
    // offset from the first chip tag. A value that is no chip gives null.
    CCMenu* Chip(int nValue) {
        for (int i = 0; i < V::CHIP_COUNT; ++i)
            if (V::CHIP_VALUES[i] == nValue) return m_pView->ButtonByTag(V::BTN_CHIP_FIRST + i);
        return nullptr;
    }
    // One state per chip in the order of CHIP_VALUES, smallest first, so it can be compared with a
    // literal list.
    std::vector<MenuState> ChipStates() {
        std::vector<MenuState> out;
        for (int v : V::CHIP_VALUES) out.push_back(StateOf(Chip(v)));
        return out;
    }
    // Expects the button to exist; a wrong tag would be a null dereference, not a failed check.
    bool Shown(int nTag) { return m_pView->ButtonByTag(nTag)->isVisible(); }
    // Reads the queue data rather than the drawn rows, which may lag behind it.
    std::vector<std::string> QueueNames() {
        std::vector<std::string> out;
        for (const tagBankerQueueEntry& e : m_pView->m_vecBankerQueue) out.push_back(e.szName);
        return out;
    }
    // Adds up the cards lying in the banker's hand and the four areas' hands. A card still in
    // flight carries another tag and is not counted.
    int CardCount() {
        int n = 0;
        for (int h = 0; h < 5; ++h) n += static_cast<int>(ChildrenWithTag(m_pView, V::TAG_HAND_CARDS + h).size());
        return n;
    }

    CCScene* m_pScene = nullptr;
    // The same record the sink points to, so changing its score here changes what the view reads
    // at its next redraw or check.
    tagRoomUserData* m_pSelf = nullptr;
    RecordingBRNNView* m_pView = nullptr;
};

// Everything a message could change, to see that a refused one changed nothing.
struct Snapshot {
    // Drawings are represented by child counts for the view and its two panels; the rest is the
    // state that messages write.
    unsigned nChildren, nQueuePanel, nRoadPanel;
    // Areas use slots 1 to 4. Slot 0 is compared as well, so a bet wrongly booked on area 0 would
    // show up.
    int64 lTotals[5], lOwn[5];
    int nChip, nCountdown;
    WORD wBanker;
    size_t nQueue, nRecords;
    BYTE cbStatus;
    bool operator==(const Snapshot& o) const {
        for (int a = 0; a < 5; ++a)
            if (lTotals[a] != o.lTotals[a] || lOwn[a] != o.lOwn[a]) return false;
        return nChildren == o.nChildren && nQueuePanel == o.nQueuePanel && nRoadPanel == o.nRoadPanel &&
               nChip == o.nChip && nCountdown == o.nCountdown && wBanker == o.wBanker && nQueue == o.nQueue &&
               nRecords == o.nRecords && cbStatus == o.cbStatus;
    }
};
// Takes the plain view type, so it reads the state without touching the recorded requests; those
// are checked separately.
Snapshot Take(V* v) {
    Snapshot s;
    s.nChildren = v->getChildrenCount();
    s.nQueuePanel = v->m_pBankerListBack->getChildrenCount();
    s.nRoadPanel = v->m_pRoadBack->getChildrenCount();
    for (int a = 0; a < 5; ++a) s.lTotals[a] = v->m_lAreaTotal[a], s.lOwn[a] = v->m_lSelfBet[a];
    s.nChip = v->m_nSelectedChip;
    s.nCountdown = v->m_nCountdown;
    s.wBanker = v->m_wBankerChair;
    s.nQueue = v->m_vecBankerQueue.size();
    s.nRecords = v->m_vecGameRecords.size();
    s.cbStatus = v->GetGameStatus();
    return s;
}

TEST_F(BRNNViewTest, BuildsTheTableAndTheOwnPanel) {
    EXPECT_EQ(165, m_pView->m_wKindID);
    EXPECT_EQ(0, m_pView->GetGameStatus());
    EXPECT_EQ(3, m_pView->getZOrder());
    EXPECT_FALSE(m_pView->m_pTimeBack->isVisible());
    EXPECT_EQ(XY(1452, 434), XY(m_pView->m_pBankerListBack->getPosition()));
    EXPECT_EQ(XY(640, 242), XY(m_pView->m_pRoadBack->getPosition()));
    // Every button, on its parent; only the leave-the-seat button hidden.
    const int tags[] = {2, 3, 6, 7, 8, 9, 10, 11, 12, 20, 14, 15, 4, 5, 13, 16, 18, 19};
    for (int tag : tags) {
        CCMenu* pMenu = m_pView->ButtonByTag(tag);
        ASSERT_NE(nullptr, pMenu) << tag;
        // The queue panel carries 20, 14 and 15 and the road panel 18 and 19, so these buttons
        // move with their panel when it slides. The others stay fixed on the view.
        CCNode* pParent = tag == 20 || tag == 14 || tag == 15 ? m_pView->m_pBankerListBack
                          : tag == 18 || tag == 19            ? m_pView->m_pRoadBack
                                                              : static_cast<CCNode*>(m_pView);
        EXPECT_EQ(pParent, pMenu->getParent()) << tag;
        EXPECT_EQ(tag != 13, pMenu->isVisible()) << tag;
    }
    EXPECT_EQ(std::vector<std::string>{"我自己"}, Texts(m_pView, V::TAG_SELF_NAME));
    EXPECT_EQ("100,000", Text(m_pView, V::TAG_SELF_SCORE));
    EXPECT_EQ("0", Text(m_pView, V::TAG_SELF_RESULT));
    // This name is not in ViewFrameNames(), so it can come back only as a placeholder's name: the
    // hall's sheet is not loaded here.
    EXPECT_EQ(std::vector<std::string>{"Dating_head1.png"}, FrameNames(m_pView, V::TAG_SELF_HEAD));
    EXPECT_TRUE(testsupport::nullBackend()->sounds.empty());  // cleared after creation; music was before
}

TEST_F(BRNNViewTest, OwnPanelRedrawsOnStatusNotOnScore) {
    m_pSelf->lScore = 777;
    // The score event leaves the drawn text alone although the record already holds 777. The
    // status event below redraws the panel from that record.
    m_pView->OnUserScore(m_pSelf, kSelfChair, false);
    EXPECT_EQ("100,000", Text(m_pView, V::TAG_SELF_SCORE));
    m_pView->OnUserStatus(m_pSelf, kSelfChair, true);
    EXPECT_EQ("777", Text(m_pView, V::TAG_SELF_SCORE));
    EXPECT_EQ("0", Text(m_pView, V::TAG_SELF_RESULT));
}

TEST_F(BRNNViewTest, MessagesOfTheWrongSizeAreRefusedAndChangeNothing) {
    // Gives the table a banker, a countdown and a bet, so a refused message that cleared or
    // overwrote something would make the snapshots differ.
    Betting(100000);
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kOtherChair, 1, 1000)));
    const Snapshot before = Take(m_pView);
    struct Case {
        WORD sub;
        Bytes valid;
    } cases[] = {
        {BRNN_SUB_S_GAME_FREE, GameFree(5)},
        {BRNN_SUB_S_GAME_START, GameStart(kBankerChair, 1, 1, 5)},
        {BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kSelfChair, 2, 100)},
        {BRNN_SUB_S_GAME_END, GameEnd(5, kCards, 1)},
        {BRNN_SUB_S_APPLY_BANKER, Chair(kOtherChair)},
        {BRNN_SUB_S_CHANGE_BANKER, ChangeBanker(kOtherChair, 5)},
        {BRNN_SUB_S_CANCEL_BANKER, Chair(kOtherChair)},
        {BRNN_SUB_S_GRAB_BANKER, Chair(0)},
        {BRNN_SUB_S_COMPETE_BANKER, Chair(kOtherChair)},
        {BRNN_SUB_S_SEND_RECORD, Records({{1, 0, 1, 0}, {0, 1, 0, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        // One byte off in either direction, cut from a valid record, so nothing but the size can
        // be the reason for the refusal.
        Bytes shorter(c.valid.begin(), c.valid.end() - 1);
        Bytes longer(c.valid);
        longer.push_back(0);
        // An empty record is left out for the road because there it is valid and means no rounds.
        if (c.sub != BRNN_SUB_S_SEND_RECORD) {
            EXPECT_FALSE(m_pView->Feed(c.sub, Bytes()));
        }
        EXPECT_FALSE(m_pView->Feed(c.sub, shorter));
        // For the road the two valid rounds make 8 bytes; 7 and 9 are refused since neither is a
        // multiple of four.
        EXPECT_FALSE(m_pView->Feed(c.sub, longer));
        EXPECT_TRUE(Take(m_pView) == before);
    }
    // Scenes: 354 bytes for status 0, 200 for 100 and 101; any other status is not read.
    EXPECT_FALSE(m_pView->Scene(0, Bytes(353)));
    // The free scene is offered the play scene's 200 bytes, and further down the play scene gets
    // 354. The accepted size therefore depends on the status and is not simply one of two known
    // sizes.
    EXPECT_FALSE(m_pView->Scene(0, PlayScene().Data()));
    EXPECT_FALSE(m_pView->Scene(100, Bytes(201)));
    EXPECT_FALSE(m_pView->Scene(101, FreeScene().Data()));
    EXPECT_TRUE(Take(m_pView) == before);
    EXPECT_TRUE(m_pView->Scene(7, Bytes(3)));
    EXPECT_TRUE(m_pView->Scene(5, Bytes()));
    // Sub ids the game does not know: accepted, nothing done.
    for (WORD sub : {0, 1, 98, 105, 107, 111, 113, 0xFFFF}) EXPECT_TRUE(m_pView->Feed(sub, Bytes(9, 0xFF))) << sub;
    EXPECT_TRUE(Take(m_pView) == before);
    EXPECT_TRUE(m_pView->sent.empty());
}

TEST_F(BRNNViewTest, BetsShowThePilesTotalsAndOwnDigitsTheServerReported) {
    Betting(100000000);
    // The picture follows the single bet's amount, not the area's total: 99999 still gives pile 2,
    // 100000 gives pile 3. The sound changes at the large amounts, with 1000000 and 5000000 each
    // having a cheer of their own.
    struct Bet {
        WORD chair;
        BYTE area;
        int64 amount;
        const char* pile;
        const char* sound;
    } bets[] = {
        {kOtherChair, 1, 100, "TableGold0.png", "BRNN/sound/ADD_GOLD"},
        {kSelfChair, 1, 5, "TableGold0.png", "BRNN/sound/ADD_GOLD"},
        {kSelfChair, 2, 1000, "TableGold1.png", "BRNN/sound/ADD_GOLD"},
        {kOtherChair, 2, 99999, "TableGold2.png", "BRNN/sound/ADD_GOLD"},
        {kSelfChair, 2, 100000, "TableGold3.png", "BRNN/sound/ADD_GOLD"},
        {kOtherChair, 3, 1000000, "TableGold4.png", "BRNN/sound/CHEER2"},
        {kOtherChair, 3, 5000000, "TableGold5.png", "BRNN/sound/CHEER1"},
        {kOtherChair, 4, 10000000, "TableGold6.png", "BRNN/sound/ADD_GOLD_EX"},
        {kOtherChair, 4, 990000000, "TableGold6.png", "BRNN/sound/ADD_GOLD_EX"},
    };
    // Sums kept by the test itself, to be compared with the view's. Slot 0 stays unused, so an
    // area number serves directly as the index.
    int64 totals[5] = {}, own[5] = {};
    std::vector<std::string> piles[5];
    for (const Bet& b : bets) {
        // Without this, a sound from an earlier bet would satisfy the check for the current one.
        testsupport::nullBackend()->clearRecords();
        ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(b.chair, b.area, b.amount)));
        totals[b.area] += b.amount;
        if (b.chair == kSelfChair) own[b.area] += b.amount;
        piles[b.area].push_back(b.pile);
        EXPECT_TRUE(Played(b.sound)) << b.amount;
    }
    for (int a = 1; a <= 4; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(totals[a], m_pView->m_lAreaTotal[a]);
        EXPECT_EQ(own[a], m_pView->m_lSelfBet[a]);
        EXPECT_EQ(piles[a], FrameNames(m_pView, V::TAG_PILE + a - 1));
        // Rectangles, pile tags and digit tags count from 0, so area a is found at a - 1.
        const CCRect& rc = m_pView->m_rcAreas[a - 1];
        for (CCNode* pile : ChildrenWithTag(m_pView, V::TAG_PILE + a - 1)) {
            // Piles are scattered around the middle of their area, so the test checks the
            // distance, at most 71 points on each axis, and no exact place.
            EXPECT_LE(std::fabs(pile->getPositionX() - rc.getMidX()), 71);
            EXPECT_LE(std::fabs(pile->getPositionY() - rc.getMidY()), 71);
        }
    }
    // Totals as digit pictures centred on the area's point; the own totals 190 points lower.
    EXPECT_EQ((std::vector<std::string>{"bet_1.png", "bet_0.png", "bet_5.png"}), FrameNames(m_pView, V::TAG_AREA_TOTAL));
    EXPECT_EQ((std::vector<std::string>{"m5.png"}), FrameNames(m_pView, V::TAG_SELF_BET));
    // The own bets on area 2 are 1000 and 100000. The other player's 99999 belongs to the area's
    // total but not to this number, which reads 101000.
    EXPECT_EQ((std::vector<std::string>{"m1.png", "m0.png", "m1.png", "m0.png", "m0.png", "m0.png"}),
              FrameNames(m_pView, V::TAG_SELF_BET + 1));
    // An area without an own bet draws no digits at all, not a zero.
    EXPECT_TRUE(FrameNames(m_pView, V::TAG_SELF_BET + 2).empty());
    const std::vector<CCNode*> digits = ChildrenWithTag(m_pView, V::TAG_AREA_TOTAL);
    ASSERT_EQ(3u, digits.size());
    // Digits stand 20 points apart, and the row begins 12 points per digit left of the centre. For
    // the three digits of 105 that is 36, with the first digit 10 points further in: 241 - 36 + 10
    // = 215.
    EXPECT_EQ(XY(241 - 36 + 10, 569), XY(digits[0]->getPosition()));
    EXPECT_EQ(XY(241 - 36 + 50, 569), XY(digits[2]->getPosition()));
    // Six digits shift the start by 72, so the first digit of 101000 stands at 505 - 72 + 10 =
    // 443, and at 528 - 190 = 338 in height.
    EXPECT_EQ(XY(505 - 72 + 10, 528 - 190), XY(ChildrenWithTag(m_pView, V::TAG_SELF_BET + 1)[0]->getPosition()));
    EXPECT_EQ(1000, ChildrenWithTag(m_pView, V::TAG_SELF_BET + 1)[0]->getZOrder());
    EXPECT_EQ(10u, FrameNames(m_pView, V::TAG_AREA_TOTAL + 3).size());  // 1000000000

    // A bet of 0 and bets on areas that do not exist change nothing.
    const Snapshot before = Take(m_pView);
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kOtherChair, 2, 0)));
    // The area is a raw byte from the server and would be used as an index, so values on both
    // sides of 1 to 4 are tried, up to the largest.
    for (BYTE area : {0, 5, 255}) EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kSelfChair, area, 100)));
    EXPECT_TRUE(Take(m_pView) == before);
    // A total beyond ten digits is drawn in full.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kOtherChair, 4, 99000000000LL)));
    EXPECT_EQ(12u, FrameNames(m_pView, V::TAG_AREA_TOTAL + 3).size());  // 100000000000
    // Hostile amounts wrap instead of overflowing.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kOtherChair, 1, INT64_MAX)));
    // Area 1 held 105: adding INT64_MAX wraps to INT64_MIN + 104, and adding INT64_MIN brings it
    // to 104. The checks here ask for the messages to be accepted; the sums themselves are not
    // compared.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kSelfChair, 1, INT64_MIN)));

    // The free phase clears the table.
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(5)));
    // Data and drawings are checked together, since a leftover pile or digit would stay on the
    // table in the next round.
    for (int a = 1; a <= 4; ++a) {
        EXPECT_EQ(0, m_pView->m_lAreaTotal[a]);
        EXPECT_EQ(0, m_pView->m_lSelfBet[a]);
        EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_PILE + a - 1).empty());
        EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_AREA_TOTAL + a - 1).empty());
        EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SELF_BET + a - 1).empty());
    }
}

TEST_F(BRNNViewTest, ChipButtonsKeepTheChoiceWithinTheLimits) {
    // Usable 5000, no bets: at most 500 may go on the table.
    Betting(5000);
    // A tenth of the usable 5000 is 500. The 100 chip fits and the next larger one does not.
    const std::vector<MenuState> only100 = {kOn, kOff, kOff, kOff, kOff, kOff, kOff};
    EXPECT_EQ(only100, ChipStates());
    EXPECT_EQ(500, m_pView->GetMaxJetton());
    // A choice above the limit is brought down by the update that follows: 1000 exceeds 500, so
    // 100 remains.
    m_pView->SelectChip(1000);
    m_pView->UpdateChipButtons();
    EXPECT_EQ(100, m_pView->m_nSelectedChip);
    const std::vector<CCNode*> marker = ChildrenWithTag(m_pView, V::TAG_CHIP_MARKER);
    ASSERT_EQ(2u, marker.size());
    EXPECT_EQ(XY(402, 65), XY(marker[0]->getPosition()));
    EXPECT_EQ((std::vector<std::string>{"agoldselect.png", "agoldselect1.png"}),
              FrameNames(m_pView, V::TAG_CHIP_MARKER));

    // The maximum is the smallest of three amounts. The player's tenth less the own bets: 100000 /
    // 10 - 5000 = 5000. The banker's tenth less everything on the table: 1000000 / 10 - 50000 =
    // 50000. And the scene's limit, 20000 in the third case. The other two are made large in each
    // case, so that one amount decides.
    struct Case {
        const char* what;
        int64 usable, bankerScore, limit;
        std::vector<std::pair<BYTE, int64>> ownBets, otherBets;
        int64 maxJetton;
        int largestChip;  // 0: none enabled
    } cases[] = {
        {"rich player, rich banker", 1000000000, 1000000000, 100000000, {}, {}, 100000000, 10000000},
        {"banker covers ten times the table", 1000000000, 1000000, 100000000, {}, {{1, 50000}}, 50000, 10000},
        {"own limit", 1000000000, 1000000000, 20000, {}, {}, 20000, 10000},
        {"own bets count ten times", 100000, 1000000000, 100000000, {{2, 5000}}, {}, 5000, 1000},
        {"nothing left", 100000, 1000000000, 100000000, {{2, 10000}}, {}, 0, 0},
        {"the banker's own cover used up", 1000000000, 1000000, 100000000, {}, {{3, 100000}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The free phase takes the previous case's bets off the table; otherwise they would count
        // against this case's maximum.
        m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(3));
        Betting(c.usable, c.bankerScore, c.limit);
        // Starts from the largest chip, so every smaller result below must have come from the
        // update lowering the choice.
        m_pView->SelectChip(10000000);
        for (auto& b : c.ownBets) m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kSelfChair, b.first, b.second));
        for (auto& b : c.otherBets) m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kOtherChair, b.first, b.second));
        m_pView->UpdateChipButtons();
        EXPECT_EQ(c.maxJetton, m_pView->GetMaxJetton());
        // The choice falls to the largest chip that fits the maximum. With 5000 left that is 1000,
        // and with nothing left it is 0.
        EXPECT_EQ(c.largestChip, m_pView->m_nSelectedChip);
        for (int i = 0; i < V::CHIP_COUNT; ++i)
            EXPECT_EQ(V::CHIP_VALUES[i] <= c.largestChip ? kOn : kOff, StateOf(Chip(V::CHIP_VALUES[i])))
                << V::CHIP_VALUES[i];
    }

    // Closed betting: every chip off and no marker, the choice kept.
    const std::vector<MenuState> allOff(7, kOff);
    // Three separate reasons to close betting: nobody holds the bank, the player holds it himself,
    // or the round is already being opened. The amounts in the loop would allow large chips, so
    // money is not the reason.
    struct Closed {
        const char* what;
        WORD banker;
        BYTE status;
    } closed[] = {{"no banker", 0xFFFF, 100}, {"own banker", kSelfChair, 100}, {"opening", kBankerChair, 101}};
    for (const Closed& c : closed) {
        SCOPED_TRACE(c.what);
        m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(3));
        Betting(100000000, 50000000, 100000000, c.banker);
        m_pView->SelectChip(100);
        // Sets the phase directly. An end record would also start the deal, which has no part in
        // this check.
        m_pView->SetGameStatus(c.status);
        m_pView->UpdateChipButtons();
        EXPECT_EQ(allOff, ChipStates());
        EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_CHIP_MARKER).empty());
        // Differs from having no money left, where the choice drops to 0: a closed phase is
        // temporary, and the chip is still chosen when betting opens again.
        EXPECT_EQ(100, m_pView->m_nSelectedChip);
    }
}

TEST_F(BRNNViewTest, TapsOnAnAreaSendTheSelectedChip) {
    Betting(100000000);
    tap(528, 65);  // the 1000 chip
    ASSERT_EQ(1000, m_pView->m_nSelectedChip);
    EXPECT_TRUE(Played("buttonMusic"));
    // From here on the list holds nothing but what the area taps send.
    m_pView->sent.clear();

    tap(237, 466);  // area 1
    tap(125, 363);  // area 1's corner
    tap(1162, 570);  // area 4's corner
    tap(640, 300);  // no area
    // Four taps give three requests, because the last one lies outside the areas.
    ASSERT_EQ(3u, m_pView->sent.size());
    const BYTE areas[] = {1, 1, 4};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(BRNN_SUB_C_PLACE_JETTON, m_pView->sent[i].wSubCmdID);
        // The request is 9 packed bytes, the area at 0 and the chip's value as a 64-bit number
        // from 1. The chair is not in it.
        EXPECT_EQ(Rec(9).U8(0, areas[i]).I64(1, 1000).Data(), m_pView->sent[i].data);
    }
    // Nothing is drawn before the server's echo.
    EXPECT_EQ(0, m_pView->m_lAreaTotal[1]);

    // Each case breaks one condition and keeps the other two valid, so the silence can be put down
    // to that one.
    struct Case {
        const char* what;
        BYTE status;
        int chip;
        WORD banker;
    } silent[] = {{"opening", 101, 1000, kBankerChair}, {"no chip", 100, 0, kBankerChair}, {"own banker", 100, 1000, kSelfChair}};
    for (const Case& c : silent) {
        // All three values are written again for every case, so none is inherited from the case
        // before.
        m_pView->SetGameStatus(c.status);
        m_pView->m_nSelectedChip = c.chip;
        m_pView->m_wBankerChair = c.banker;
        m_pView->sent.clear();
        tap(237, 466);
        EXPECT_TRUE(m_pView->sent.empty()) << c.what;
    }
}

TEST_F(BRNNViewTest, TheQueueFollowsApplyCompeteCancelGrabAndBankerChanges) {
    // Users have to be in the room before they apply, since the apply record carries just a chair
    // and the name and score are looked up there.
    AddRoomUser(2004, "甲", 20, 2000000);
    AddRoomUser(2005, "乙", 21, 3000000);
    AddRoomUser(2006, "丙", 22, 4000000);
    AddRoomUser(2007, "甲", 23, 5000000);  // the same nickname as chair 20
    Betting(100000);

    for (WORD chair : {20, 21, 22, 23}) ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_APPLY_BANKER, Chair(chair)));
    EXPECT_EQ((std::vector<std::string>{"甲", "乙", "丙", "甲"}), QueueNames());
    // The score comes from the room's user, not from the message.
    EXPECT_EQ(2000000, m_pView->m_vecBankerQueue[0].lScore);
    // The banker's own apply and an empty chair add nobody.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_APPLY_BANKER, Chair(kBankerChair)));
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_APPLY_BANKER, Chair(77)));
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_CANCEL_BANKER, Chair(77)));
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_COMPETE_BANKER, Chair(77)));
    // The refused messages are counted together: neither an unknown chair nor the sitting banker
    // changed the length.
    EXPECT_EQ(4u, m_pView->m_vecBankerQueue.size());
    // Rows: the first four entries, names and scores.
    EXPECT_EQ(std::vector<std::string>{"甲"}, Texts(m_pView->m_pBankerListBack, 118));
    // Name rows are tagged from 118 and score rows from 123. The score is shown as plain digits
    // here, unlike the grouped digits of the banker's panel.
    EXPECT_EQ(std::vector<std::string>{"2000000"}, Texts(m_pView->m_pBankerListBack, 123));

    // Competing: behind entry 0 and behind earlier competitors.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_COMPETE_BANKER, Chair(22)));
    // 丙 moves from index 2 to index 1. Entry 0 keeps its place although it did not compete.
    EXPECT_EQ((std::vector<std::string>{"甲", "丙", "乙", "甲"}), QueueNames());
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_COMPETE_BANKER, Chair(20)));  // entry 0 competes
    // Entry 0 is taken out first, which moves 丙 to the front. As 丙 competed earlier, 甲 goes in
    // behind it, at index 1.
    EXPECT_EQ((std::vector<std::string>{"丙", "甲", "乙", "甲"}), QueueNames());
    EXPECT_TRUE(m_pView->m_vecBankerQueue[1].bPriority);
    // Two players of one name: a cancel removes the first of them.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_CANCEL_BANKER, Chair(23)));
    EXPECT_EQ((std::vector<std::string>{"丙", "乙", "甲"}), QueueNames());
    // A new banker leaves the queue.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_CHANGE_BANKER, ChangeBanker(21, 3000000)));
    // Chair 21 is 乙, who stood in the middle; the entries around it close up in their order.
    EXPECT_EQ((std::vector<std::string>{"丙", "甲"}), QueueNames());
    EXPECT_EQ("乙", Text(m_pView, V::TAG_BANKER_NAME));
    EXPECT_EQ("3,000,000", Text(m_pView, V::TAG_BANKER_SCORE));

    // Scrolling stops at the last entry and at the first.
    for (int i = 0; i < 5; ++i) m_pView->OnButton(m_pView->ButtonByTag(V::BTN_QUEUE_DOWN)->getChildren()->objectAtIndex(0));
    // Five presses move the list by one, since two entries are left and the last may become the
    // top row but not scroll away.
    EXPECT_EQ(1, m_pView->m_nQueueScroll);
    EXPECT_EQ(std::vector<std::string>{"甲"}, Texts(m_pView->m_pBankerListBack, 118));
    for (int i = 0; i < 5; ++i) m_pView->OnButton(m_pView->ButtonByTag(V::BTN_QUEUE_UP)->getChildren()->objectAtIndex(0));
    // The other end is held in the same way: five presses back stop at 0.
    EXPECT_EQ(0, m_pView->m_nQueueScroll);

    // A grab empties the queue; the rows stay until the next redraw.
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_GRAB_BANKER, Chair(0)));
    EXPECT_TRUE(m_pView->m_vecBankerQueue.empty());
    EXPECT_EQ(std::vector<std::string>{"丙"}, Texts(m_pView->m_pBankerListBack, 118));
    EXPECT_TRUE(m_pView->Feed(BRNN_SUB_S_APPLY_BANKER, Chair(20)));
    EXPECT_EQ(std::vector<std::string>{"甲"}, Texts(m_pView->m_pBankerListBack, 118));
    // The redraw caused by the new application also removed the second row, which the grab had
    // left standing.
    EXPECT_TRUE(Texts(m_pView->m_pBankerListBack, 119).empty());

    // The panel slides in and out.
    m_pView->OnButton(m_pView->ButtonByTag(V::BTN_QUEUE_SLIDE)->getChildren()->objectAtIndex(0));
    advance(0.3f);
    // The panel moves 392 points to the left, from 1452 to 1060; 0.3 seconds are enough for the
    // slide to finish.
    EXPECT_EQ(XY(1060, 434), XY(m_pView->m_pBankerListBack->getPosition()));
    m_pView->OnButton(m_pView->ButtonByTag(V::BTN_QUEUE_SLIDE)->getChildren()->objectAtIndex(0));
    advance(0.3f);
    EXPECT_EQ(XY(1452, 434), XY(m_pView->m_pBankerListBack->getPosition()));
}

TEST_F(BRNNViewTest, BankerButtonsFollowTheOwnSeat) {
    Betting(100000);
    // The steps form one sequence, each starting from the state the one before left behind, so
    // they cannot be reordered. One flag covers both the call and the grab button, as these appear
    // and vanish together.
    struct Step {
        const char* what;
        WORD sub;
        Bytes data;
        bool call, cancel, cancelEnabled, ownBanker;
    } steps[] = {
        {"own apply", BRNN_SUB_S_APPLY_BANKER, Chair(kSelfChair), false, true, true, false},
        {"own cancel", BRNN_SUB_S_CANCEL_BANKER, Chair(kSelfChair), true, false, true, false},
        {"own compete", BRNN_SUB_S_COMPETE_BANKER, Chair(kSelfChair), false, true, true, false},
        {"own player becomes banker", BRNN_SUB_S_CHANGE_BANKER, ChangeBanker(kSelfChair, 100000), false, true, false,
         true},
        {"free phase", BRNN_SUB_S_GAME_FREE, GameFree(5), false, true, true, true},
        {"betting", BRNN_SUB_S_GAME_START, GameStart(kSelfChair, 100000, 100000, 10), false, true, false, true},
        {"another banker", BRNN_SUB_S_CHANGE_BANKER, ChangeBanker(kOtherChair, 300000), true, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(m_pView->Feed(s.sub, s.data));
        EXPECT_EQ(s.call, Shown(V::BTN_CALL_BANKER));
        EXPECT_EQ(s.call, Shown(V::BTN_GRAB_BANKER));
        EXPECT_EQ(s.cancel, Shown(V::BTN_CANCEL_BANKER));
        // The enabled state is compared only while the button shows; for a hidden one the table's
        // value has no meaning. As banker the player sees the button throughout, but it works only
        // in the free phase.
        if (s.cancel) {
            EXPECT_EQ(s.cancelEnabled ? kOn : kOff, StateOf(m_pView->ButtonByTag(V::BTN_CANCEL_BANKER)));
        }
        EXPECT_EQ(s.ownBanker, m_pView->m_bSelfIsBanker);
    }
    // Nobody at the banker's chair: the panel says so, with zeros.
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_CHANGE_BANKER, ChangeBanker(88, 123)));
    // Chair 88 has no user, so the score of 123 in the message is dropped and the panel shows
    // zeros.
    EXPECT_TRUE(m_pView->m_bNoBanker);
    EXPECT_EQ("无人坐庄", Text(m_pView, V::TAG_BANKER_NAME));
    EXPECT_EQ("0", Text(m_pView, V::TAG_BANKER_SCORE));
    EXPECT_EQ("0", Text(m_pView, V::TAG_BANKER_ROUNDS));
}

TEST_F(BRNNViewTest, BankerRequestsAreRefusedLocallyOnlyForTooLowAScore) {
    // Applying takes the condition of 200000. Grabbing takes the extra on top: 200000 + 60000 =
    // 260000. The scores below lie just under or exactly on these limits.
    FreeScene scene;
    scene.lCondition = 200000;
    scene.lGrabExtra = 60000;
    scene.wBanker = kBankerChair;
    scene.lBankerScore = 50000000;
    ASSERT_TRUE(m_pView->Scene(0, scene.Data()));
    m_pSelf->lScore = 199999;
    m_pView->ApplyBanker(true);
    m_pView->GrabBanker();
    // With one less than the condition, neither the application nor the grab reaches the server.
    EXPECT_TRUE(m_pView->sent.empty());
    // Two refusals leave a single box on the scene. The search reads the first message of each box
    // and expects exactly this one.
    const std::vector<std::string> refusal = {"您的欢乐豆不足，无法上庄，上庄条件为：200000欢乐豆"};
    std::vector<std::string> texts;
    for (unsigned i = 0; i < m_pScene->getChildrenCount(); ++i)
        if (auto* box = dynamic_cast<AlertMessageLayer*>(m_pScene->getChildren()->objectAtIndex(i)))
            texts.push_back(box->m_vecMessages.at(0));
    EXPECT_EQ(refusal, texts);

    m_pSelf->lScore = 200000;
    m_pView->ApplyBanker(true);  // enough to apply, not to grab
    m_pView->GrabBanker();
    // Giving up the application needs no minimum score, so it goes out as it is.
    m_pView->ApplyBanker(false);
    m_pSelf->lScore = 260000;
    m_pView->GrabBanker();
    // The grab at 200000 is missing from the list; without the refusal there would be four
    // requests.
    ASSERT_EQ(3u, m_pView->sent.size());
    EXPECT_EQ(BRNN_SUB_C_APPLY_BANKER, m_pView->sent[0].wSubCmdID);
    EXPECT_EQ(BRNN_SUB_C_CANCEL_BANKER, m_pView->sent[1].wSubCmdID);
    EXPECT_EQ(BRNN_SUB_C_GRAB_BANKER, m_pView->sent[2].wSubCmdID);
    // The banker requests carry no data. The server has to know the player from the connection.
    for (const SentRequest& r : m_pView->sent) EXPECT_TRUE(r.data.empty());
    // The banker does not grab his own seat.
    m_pView->m_wBankerChair = kSelfChair;
    m_pView->GrabBanker();
    // The score of 260000 is still enough for a grab, so it is the seat that stops the request.
    EXPECT_EQ(3u, m_pView->sent.size());
}

TEST_F(BRNNViewTest, ARoundCountsDownDealsTheHandsAndAddsToTheRoad) {
    // First free phase after entering: no round has ended in view, so no settlement panel.
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(3)));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SETTLEMENT).empty());
    EXPECT_EQ((std::vector<std::string>{"free time.png"}), FrameNames(m_pView, V::TAG_COUNTDOWN_TITLE));
    CCNode* pPanel = nullptr;

    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_START, GameStart(kBankerChair, 50000000, 100000, 15)));
    EXPECT_EQ(100, m_pView->GetGameStatus());
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SETTLEMENT).empty());
    EXPECT_TRUE(Played("BRNN/sound/GAME_START"));
    // Reads the countdown's digit labels from left to right. The child array can be null before a
    // first digit exists, hence the check; the cast relies on the panel holding nothing but
    // labels.
    auto digits = [&] {
        std::vector<std::string> out;
        CCArray* children = m_pView->m_pTimeBack->getChildren();
        for (unsigned i = 0; children != nullptr && i < children->count(); ++i)
            out.push_back(static_cast<CCLabelTTF*>(children->objectAtIndex(i))->getString());
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"1", "5"}), digits());
    // Slightly more than a second in small steps, so exactly one tick has passed: 15 becomes 14.
    advance(1.05f, 0.05f);
    EXPECT_EQ((std::vector<std::string>{"1", "4"}), digits());

    // Drops the start sounds, so that the dealing and end sounds checked below belong to this
    // round's end.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_END, GameEnd(20, kCards, -3000, 11, 22, 33, 4444, 3)));
    EXPECT_EQ(101, m_pView->GetGameStatus());
    // The banker's total and rounds are stored when the record arrives, before a card is dealt.
    EXPECT_EQ(4444, m_pView->m_lBankerTotalScore);
    EXPECT_EQ(3, m_pView->m_nBankerRounds);
    EXPECT_EQ(0, CardCount());
    // The deal begins after a pause: at 1.1 seconds nothing flies, at 1.3 the first card does. The
    // small step keeps the view's timers close to these moments.
    advance(1.1f, 0.05f);
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_FLYING_CARD).empty());
    advance(0.2f, 0.05f);  // the first circuit has begun
    EXPECT_EQ(1u, ChildrenWithTag(m_pView, V::TAG_FLYING_CARD).size());
    EXPECT_TRUE(Played("BRNN/sound/DISPATCH_CARD"));
    advance(5.3f, 0.05f);  // 6.6 s: the fifth circuit is under way
    // The last cards are still missing, and so is the road entry checked below. An entry at this
    // point would give away the result before the hands are shown.
    EXPECT_GT(25, CardCount());
    EXPECT_TRUE(m_pView->m_vecGameRecords.empty());
    advance(0.8f, 0.05f);  // 7.4 s
    ASSERT_EQ(25, CardCount());
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_FLYING_CARD).empty());

    // Types: bull 8, bull-bull, bull 7, bomb, no bull.
    const std::vector<std::string> types = FrameNames(m_pView, V::TAG_CARD_TYPE);
    // The order is the banker's hand and then areas 1 to 4. The bomb has no picture of its own and
    // shares the one for bull-bull.
    EXPECT_EQ((std::vector<std::string>{"n8.png", "nn.png", "n7.png", "nn.png", "wuniu.png"}), types);
    // A bomb and a hand without a bull keep the dealt order and spacing; the others are arranged
    // in their three and two, set apart.
    for (int h = 0; h < 5; ++h) {
        SCOPED_TRACE(h);
        const std::vector<CCNode*> cards = ChildrenWithTag(m_pView, V::TAG_HAND_CARDS + h);
        ASSERT_EQ(5u, cards.size());
        // The places of the hands start at index 8, the banker's first, and each marks the hand's
        // first card.
        const CCPoint& p = m_pView->m_ptPoints[8 + h];
        for (int k = 0; k < 5; ++k) {
            // Cards lie 30 points apart, with 20 more between the three and the two. The banker's
            // hand moves the two: 0, 30, 60, 110, 140. Areas 1 and 2 spread both ways: -10, 20,
            // 50, 100, 130.
            float x = p.x + 30 * k;
            if (h == 0) x += k >= 3 ? 20 : 0;
            if (h == 1 || h == 2) x += k < 3 ? -10 : 10;
            EXPECT_FLOAT_EQ(x, cards[k]->getPositionX());
            EXPECT_FLOAT_EQ(p.y, cards[k]->getPositionY());
            EXPECT_FLOAT_EQ(0.75f, cards[k]->getScale());
            // The faces are compared only where the dealt order stays; an arranged hand may have
            // its cards in another order.
            if (h >= 3) {
                EXPECT_EQ(V::CardSpriteName(kCards[5 * h + k]), FrameName(cards[k]));
            }
        }
    }
    EXPECT_EQ((std::vector<std::string>{"fangkuai_09.png", "meihua_09.png", "hongtao_09.png", "heitao_09.png",
                                        "fangkuai_01.png"}),
              FrameNames(m_pView, V::TAG_HAND_CARDS + 3));
    // The road: areas 1 and 3 beat the banker.
    ASSERT_EQ(1u, m_pView->m_vecGameRecords.size());
    EXPECT_EQ((std::vector<std::string>{"gou.png"}), FrameNames(m_pView->m_pRoadBack, 1000));
    // Tags run from 1000 by area within a column. The banker has bull 8, so bull 7 on area 2
    // loses, while bull-bull and the bomb on either side win.
    EXPECT_EQ((std::vector<std::string>{"cha.png"}), FrameNames(m_pView->m_pRoadBack, 1001));
    EXPECT_EQ((std::vector<std::string>{"gou.png"}), FrameNames(m_pView->m_pRoadBack, 1002));
    EXPECT_EQ((std::vector<std::string>{"cha.png"}), FrameNames(m_pView->m_pRoadBack, 1003));
    // The sound follows the player's own result, -3000, and not what the areas won.
    EXPECT_TRUE(Played("BRNN/sound/END_LOST"));
    EXPECT_FALSE(Played("BRNN/sound/END_WIN"));

    // The next free phase: the settlement, the table cleared.
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(3)));
    EXPECT_EQ(0, CardCount());
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_CARD_TYPE).empty());
    pPanel = ChildrenWithTag(m_pView, V::TAG_SETTLEMENT).at(0);
    EXPECT_EQ("jiesuan.png", FrameName(pPanel));
    std::vector<std::string> values;
    // The panel's children are its value labels in the order they were added, which the comparison
    // below depends on.
    for (unsigned i = 0; i < pPanel->getChildrenCount(); ++i)
        values.push_back(static_cast<CCLabelTTF*>(pPanel->getChildren()->objectAtIndex(i))->getString());
    EXPECT_EQ((std::vector<std::string>{"-3000", "22", "11", "33"}), values);  // own, upper right, lower left, lower right
    // A countdown stops one tick after 0, its last digits "0" "0".
    advance(5.0f, 0.05f);
    EXPECT_EQ((std::vector<std::string>{"0", "0"}), digits());
    // The counter goes below 0 while the digits stay at zero, so a negative value marks a
    // countdown that has run out.
    EXPECT_LT(m_pView->m_nCountdown, 0);
}

TEST_F(BRNNViewTest, AnEndWhileDealingStartsTheDealAgain) {
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_END, GameEnd(20, kCards, 0)));
    advance(3.0f, 0.05f);
    // Makes sure the second record really meets a deal in progress, with cards already on the
    // table.
    ASSERT_GT(CardCount(), 0);
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_END, GameEnd(20, kCards, 0)));
    // The cards of the first deal go at once. Left there, they would add to the second deal's and
    // give more than 25.
    EXPECT_EQ(0, CardCount());
    advance(8.0f, 0.05f);
    EXPECT_EQ(25, CardCount());
    // The same round reported twice goes on the road once, because an entry is made when a deal is
    // completed or cut short by the free phase, not when the record arrives.
    EXPECT_EQ(1u, m_pView->m_vecGameRecords.size());
    EXPECT_TRUE(Played("BRNN/sound/END_DRAW"));
}

// A free phase that comes while the deal still runs (the window was minimised, the frames
// stopped) clears the table, yet the round goes on the road and its settlement is shown; the
// free phase after a round this view did not see end shows none.
TEST_F(BRNNViewTest, AFreePhaseThatCutsTheDealKeepsTheRoundOnTheRoad) {
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_END, GameEnd(20, kCards, -3000, 11, 22, 33, 4444, 3)));
    // Long enough for the deal to have begun, well short of the 7.4 seconds it needs.
    advance(2.0f, 0.05f);
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(3)));
    EXPECT_EQ(0, CardCount());
    ASSERT_EQ(1u, m_pView->m_vecGameRecords.size());
    // The winners are worked out from the cards in the end record, so they are right although most
    // of the cards were not shown.
    const std::vector<BYTE> wins(m_pView->m_vecGameRecords[0].cbAreaWin, m_pView->m_vecGameRecords[0].cbAreaWin + 4);
    EXPECT_EQ((std::vector<BYTE>{1, 0, 1, 0}), wins);  // areas 1 and 3 beat the banker, as when dealt out
    EXPECT_EQ((std::vector<std::string>{"gou.png"}), FrameNames(m_pView->m_pRoadBack, 1000));
    EXPECT_EQ(1u, ChildrenWithTag(m_pView, V::TAG_SETTLEMENT).size());
    advance(8.0f, 0.05f);  // no deal resumes and nothing is added twice
    EXPECT_EQ(0, CardCount());
    EXPECT_EQ(1u, m_pView->m_vecGameRecords.size());

    // The new round removes the panel. No end record follows it, so the next free phase has no
    // result to show and adds nothing to the road.
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_START, GameStart(kBankerChair, 50000000, 100000, 15)));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SETTLEMENT).empty());
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(3)));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SETTLEMENT).empty());
    EXPECT_EQ(1u, m_pView->m_vecGameRecords.size());
}

TEST_F(BRNNViewTest, CardAndTypePictures) {
    // The high half of the byte selects the colour, the low half the value: 0x1A is colour 1,
    // value 10. Only 0x41 and 0x42 are valid in the fifth colour. A value of 0, a value above 13
    // or any other colour gives the back, so a bad byte still has a picture.
    struct Card {
        BYTE card;
        const char* name;
    } cards[] = {{0x01, "fangkuai_01.png"}, {0x1A, "meihua_10.png"}, {0x2D, "hongtao_13.png"}, {0x39, "heitao_09.png"},
                 {0x41, "xiaowang.png"},    {0x42, "dawang.png"},    {0x00, "Ox2backCard.png"}, {0x0E, "Ox2backCard.png"},
                 {0x40, "Ox2backCard.png"}, {0x43, "Ox2backCard.png"}, {0x51, "Ox2backCard.png"}};
    for (const Card& c : cards) EXPECT_EQ(c.name, V::CardSpriteName(c.card)) << int(c.card);
    // The number in the picture is the type less 2: type 3 gives n1, type 11 gives n9. From 12
    // upwards, unknown types included, the bull-bull picture is used.
    struct Type {
        BYTE type;
        const char* name;
    } types[] = {{0, "wuniu.png"}, {1, "wuniu.png"}, {3, "n1.png"}, {11, "n9.png"}, {12, "nn.png"}, {16, "nn.png"},
                 {17, "nn.png"}, {200, "nn.png"}};
    for (const Type& t : types) EXPECT_EQ(t.name, V::CardTypeImage(t.type)) << int(t.type);
}

TEST_F(BRNNViewTest, TheRoadShowsElevenColumnsFromItsPosition) {
    // Looks at the first sign of each column, tagged 1000 + 4 * column. Every record draws its
    // four signs together, so one is enough to count the column.
    auto columns = [&] {
        int n = 0;
        for (int c = 0; c < 11; ++c) n += ChildrenWithTag(m_pView->m_pRoadBack, 1000 + 4 * c).empty() ? 0 : 1;
        return n;
    };
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_SEND_RECORD, Bytes()));
    EXPECT_EQ(0, m_pView->m_nRoadPosition);
    EXPECT_EQ(0, columns());

    std::vector<std::vector<BYTE>> rounds;
    // Two records stand out: number 16 wins on area 1, and number 11 has a 7 on area 4. Seeing one
    // of them in the first column shows which record the window begins with.
    for (int i = 0; i < 20; ++i) rounds.push_back({BYTE(i == 16), 0, 0, BYTE(i == 11 ? 7 : 0)});
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_SEND_RECORD, Records(rounds)));
    // The window opens on the last page of 16: 20 / 16 * 16 = 16, which leaves records 16 to 19 in
    // four columns.
    EXPECT_EQ(16, m_pView->m_nRoadPosition);
    EXPECT_EQ(4, columns());
    EXPECT_EQ((std::vector<std::string>{"gou.png"}), FrameNames(m_pView->m_pRoadBack, 1000));
    EXPECT_EQ(XY(184, 235), XY(ChildrenWithTag(m_pView->m_pRoadBack, 1000)[0]->getPosition()));
    // Columns are 74 points apart and areas 65 points down. Column 3, area 4 has the tag 1000 + 12
    // + 3 and stands at 406, 40.
    EXPECT_EQ(XY(184 + 74 * 3, 235 - 65 * 3), XY(ChildrenWithTag(m_pView->m_pRoadBack, 1000 + 12 + 3)[0]->getPosition()));

    // OnButton takes the item inside the menu, as a real press would deliver it, so the menu's
    // first child is fetched.
    CCObject* right = m_pView->ButtonByTag(V::BTN_ROAD_RIGHT)->getChildren()->objectAtIndex(0);
    CCObject* left = m_pView->ButtonByTag(V::BTN_ROAD_LEFT)->getChildren()->objectAtIndex(0);
    m_pView->OnButton(right);
    // From 16 the right button does not go further but is held at 11, where records 11 to 19 fill
    // nine columns.
    EXPECT_EQ(11, m_pView->m_nRoadPosition);
    EXPECT_EQ(9, columns());
    EXPECT_EQ((std::vector<std::string>{"gou.png"}), FrameNames(m_pView->m_pRoadBack, 1003));  // any nonzero byte
    m_pView->OnButton(left);
    EXPECT_EQ(10, m_pView->m_nRoadPosition);
    EXPECT_EQ(10, columns());
    // More presses than the ten steps left, to show that the position stops at 0. From there 20
    // records fill no more than the window's 11 columns.
    for (int i = 0; i < 12; ++i) m_pView->OnButton(left);
    EXPECT_EQ(0, m_pView->m_nRoadPosition);
    EXPECT_EQ(11, columns());
    m_pView->OnButton(right);
    EXPECT_EQ(1, m_pView->m_nRoadPosition);

    // The panel slides up and back.
    CCObject* slide = m_pView->ButtonByTag(V::BTN_ROAD_SLIDE)->getChildren()->objectAtIndex(0);
    m_pView->OnButton(slide);
    advance(0.4f);
    // The panel rises by 284 points; the second press brings it back to where it started.
    EXPECT_EQ(XY(640, 526), XY(m_pView->m_pRoadBack->getPosition()));
    m_pView->OnButton(slide);
    advance(0.4f);
    EXPECT_EQ(XY(640, 242), XY(m_pView->m_pRoadBack->getPosition()));
}

// A server that keeps sending records cannot grow the road without bound: the oldest
// pages of 16 go, the newest records stay in order.
TEST_F(BRNNViewTest, TheRoadKeepsOnlyTheNewestRecords) {
    // A page of 4000 records is 16000 bytes and fits the 16-bit message size. The first byte
    // alternates, so the newest record, number 3999, can be told by its 1.
    std::vector<std::vector<BYTE>> page;
    for (int i = 0; i < 4000; ++i) page.push_back({BYTE(i % 2), 0, 0, 0});
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_SEND_RECORD, Records(page)));
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_SEND_RECORD, Records(page)));
    EXPECT_LE(m_pView->m_vecGameRecords.size(), V::kMaxGameRecords);
    // Both messages bring a multiple of 16, and whole pages of 16 are dropped, so the remainder
    // stays 0.
    EXPECT_EQ(0u, m_pView->m_vecGameRecords.size() % 16);
    EXPECT_EQ(1, m_pView->m_vecGameRecords.back().cbAreaWin[0]);
    // The position is the size rounded down to a page. As the size is a multiple of 16 here, the
    // two are equal.
    EXPECT_EQ(static_cast<int>(m_pView->m_vecGameRecords.size() / 16 * 16), m_pView->m_nRoadPosition);
}

TEST_F(BRNNViewTest, ScenesRestoreTheTable) {
    // Free: banker drawn at once; the stored result and rounds only at the next redraw.
    FreeScene free;
    // Every field gets a different value, so two offsets read the wrong way round would show in
    // the checks below.
    free.cbTime = 7;
    free.lUsable = 90000;
    free.wBanker = kBankerChair;
    free.wRounds = 4;
    free.lBankerTotal = 123456;
    free.lBankerScore = 50000000;
    free.lCondition = 1000000;
    free.lLimit = 5000000;
    free.lGrabExtra = 77;
    ASSERT_TRUE(m_pView->Scene(0, free.Data()));
    EXPECT_EQ("庄家大人", Text(m_pView, V::TAG_BANKER_NAME));
    EXPECT_EQ("50,000,000", Text(m_pView, V::TAG_BANKER_SCORE));
    // The stored total is already 123456 while the panel still shows 0: the scene draws the banker
    // before it stores the result and the rounds.
    EXPECT_EQ("0", Text(m_pView, V::TAG_BANKER_RESULT));
    EXPECT_EQ(123456, m_pView->m_lBankerTotalScore);
    EXPECT_EQ(4, m_pView->m_nBankerRounds);
    EXPECT_EQ(90000, m_pView->m_lSelfUsableScore);
    EXPECT_EQ(1000000, m_pView->m_lApplyBankerCondition);
    EXPECT_EQ(5000000, m_pView->m_lSelfLimitScore);
    EXPECT_EQ(77, m_pView->m_lGrabExtraScore);
    EXPECT_EQ(0, m_pView->GetGameStatus());

    // Betting: one pile per area for its total, no cards.
    PlayScene bet;
    // Index 0 is area 1 and index 2 is area 3. The scene has just the totals, so 1500 is drawn as
    // one pile with the picture for that amount.
    bet.lTotals[0] = 1500;
    bet.lTotals[2] = 20;
    bet.wBanker = kBankerChair;
    bet.lBankerScore = 50000000;
    bet.lUsable = 80000;
    bet.lLimit = 5000000;
    bet.cbStatus = 100;
    std::memcpy(bet.cards, kCards, 25);  // not shown while betting
    ASSERT_TRUE(m_pView->Scene(100, bet.Data()));
    EXPECT_EQ(100, m_pView->GetGameStatus());
    EXPECT_EQ((std::vector<std::string>{"TableGold1.png"}), FrameNames(m_pView, V::TAG_PILE));
    EXPECT_TRUE(FrameNames(m_pView, V::TAG_PILE + 1).empty());
    EXPECT_EQ((std::vector<std::string>{"bet_2.png", "bet_0.png"}), FrameNames(m_pView, V::TAG_AREA_TOTAL + 2));
    EXPECT_EQ(0, CardCount());
    EXPECT_EQ((std::vector<std::string>{"bet time.png"}), FrameNames(m_pView, V::TAG_COUNTDOWN_TITLE));
    // The status is set last, so the chips open with the next update (here a bet).
    EXPECT_EQ(kOff, StateOf(Chip(1000)));
    // A bet of 0 changes no total but still refreshes the chips. A tenth of the usable 80000 is
    // 8000, so 1000 opens and 10000 stays off.
    ASSERT_TRUE(m_pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(kOtherChair, 2, 0)));
    EXPECT_EQ(kOn, StateOf(Chip(1000)));
    EXPECT_EQ(kOff, StateOf(Chip(10000)));

    // Opening: the hands at once, in the dealt order, without types, road or end sound.
    testsupport::nullBackend()->clearRecords();
    // Clears the piles and totals of the betting scene first, so the opening scene is restored
    // onto an empty table.
    m_pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(1));
    bet.cbStatus = 101;
    ASSERT_TRUE(m_pView->Scene(101, bet.Data()));
    EXPECT_EQ(101, m_pView->GetGameStatus());
    // Checked without advancing the time: the cards are laid down by the scene itself and not
    // dealt.
    EXPECT_EQ(25, CardCount());
    for (int h = 0; h < 5; ++h)
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(m_pView->m_ptPoints[8 + h].x + 30 * k,
                            ChildrenWithTag(m_pView, V::TAG_HAND_CARDS + h)[k]->getPositionX());
    // Longer than a complete deal, so a deal started by mistake would have shown its types, added
    // to the road and played its end sound by now.
    advance(10.0f, 0.1f);
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_CARD_TYPE).empty());
    EXPECT_TRUE(m_pView->m_vecGameRecords.empty());
    EXPECT_FALSE(Played("BRNN/sound/END_DRAW"));
    EXPECT_EQ((std::vector<std::string>{"opening time.png"}), FrameNames(m_pView, V::TAG_COUNTDOWN_TITLE));
}

}  // namespace
