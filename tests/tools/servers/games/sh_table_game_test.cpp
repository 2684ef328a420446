// The room server's Show Hand dealer on a fake room: the ranking over a table of hands (every
// category, ties, kickers) and who opens a round, a whole hand with fixed cards and every record
// the client reads in order, the limits and the stakes the dealer answers with the turn again,
// give up on one's turn, show hand against a shorter score, a leaver paying what was matched, the
// clock giving up for a silent person, and a bot playing whole hands within the limits and the
// clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ShTableGame.h"
#include "../fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

const DWORD kAlice = 10001, kBob = 10002;

typedef std::vector<BYTE> Cards5;

std::vector<BYTE> Deck(const Cards5& alice, const Cards5& bob) {
    std::vector<BYTE> cards(alice);
    cards.insert(cards.end(), bob.begin(), bob.end());
    return cards;
}

Bytes Stake(int64 lStake) {
    Bytes b(8);
    std::memcpy(b.data(), &lStake, 8);
    return b;
}

// An action record's fields.
struct Action {
    WORD wBet, wNext;
    int64 lStake, lFollow;
    BYTE cbFlags;
    bool operator==(const Action& o) const {
        return wBet == o.wBet && wNext == o.wNext && lStake == o.lStake && lFollow == o.lFollow && cbFlags == o.cbFlags;
    }
};
std::ostream& operator<<(std::ostream& os, const Action& a) {
    return os << "{" << a.wBet << ", " << a.wNext << ", " << a.lStake << ", " << a.lFollow << ", " << int(a.cbFlags) << "}";
}
Action ReadAction(const Bytes& b) {
    EXPECT_EQ(22u, b.size());
    return {Read<WORD>(b, 0), Read<WORD>(b, 2), Read<int64>(b, 4), Read<int64>(b, 12), b.at(20)};
}

TEST(ShRulesTest, RanksEveryCategoryWithTiesAndKickers) {
    const struct {
        Cards5 first, next;
        ShHandCategory first_category;
        int nExpected;
    } cases[] = {
        {{0x3A, 0x3B, 0x3C, 0x3D, 0x31}, {0x09, 0x19, 0x29, 0x39, 0x0D}, SH_STRAIGHT_FLUSH, 1},  // royal over four
        {{0x01, 0x02, 0x03, 0x04, 0x05}, {0x19, 0x1A, 0x1B, 0x1C, 0x1D}, SH_STRAIGHT_FLUSH, -1}, // five-high under king-high
        {{0x09, 0x19, 0x29, 0x39, 0x02}, {0x08, 0x18, 0x28, 0x39, 0x38}, SH_FOUR_OF_A_KIND, 1},  // four over full house
        {{0x02, 0x12, 0x22, 0x32, 0x0D}, {0x02, 0x12, 0x22, 0x32, 0x0C}, SH_FOUR_OF_A_KIND, 1},  // kicker (one deck aside)
        {{0x08, 0x18, 0x28, 0x39, 0x19}, {0x31, 0x33, 0x35, 0x37, 0x3D}, SH_FULL_HOUSE, 1},      // full house over flush
        {{0x03, 0x13, 0x23, 0x0D, 0x1D}, {0x02, 0x12, 0x22, 0x01, 0x11}, SH_FULL_HOUSE, 1},      // the three decide
        {{0x31, 0x33, 0x35, 0x37, 0x3D}, {0x0A, 0x1B, 0x2C, 0x3D, 0x01}, SH_FLUSH, 1},           // flush over straight
        {{0x21, 0x23, 0x25, 0x27, 0x29}, {0x31, 0x33, 0x35, 0x37, 0x28}, SH_FLUSH, 1},           // flush kickers: 9 over 8
        {{0x0A, 0x1B, 0x2C, 0x3D, 0x01}, {0x06, 0x17, 0x28, 0x39, 0x0A}, SH_STRAIGHT, 1},        // ace-high straight
        {{0x01, 0x12, 0x23, 0x34, 0x05}, {0x02, 0x13, 0x24, 0x35, 0x06}, SH_STRAIGHT, -1},       // the ace counts low
        {{0x01, 0x12, 0x23, 0x34, 0x05}, {0x01, 0x11, 0x0D, 0x1C, 0x2B}, SH_STRAIGHT, 1},        // a wheel over a pair of aces
        {{0x0B, 0x1C, 0x2D, 0x31, 0x02}, {0x0D, 0x1D, 0x01, 0x12, 0x23}, SH_HIGH_CARD, -1},      // no wrap-around straight
        {{0x07, 0x17, 0x27, 0x02, 0x13}, {0x06, 0x16, 0x0D, 0x1D, 0x01}, SH_THREE_OF_A_KIND, 1}, // three over two pairs
        {{0x0D, 0x1D, 0x02, 0x12, 0x03}, {0x0C, 0x1C, 0x0B, 0x1B, 0x01}, SH_TWO_PAIRS, 1},       // the high pair decides
        {{0x0D, 0x1D, 0x04, 0x14, 0x02}, {0x2D, 0x3D, 0x03, 0x13, 0x01}, SH_TWO_PAIRS, 1},       // then the low pair
        {{0x0D, 0x1D, 0x04, 0x14, 0x05}, {0x2D, 0x3D, 0x24, 0x34, 0x03}, SH_TWO_PAIRS, 1},       // then the kicker
        {{0x01, 0x11, 0x02, 0x03, 0x04}, {0x0D, 0x1D, 0x01, 0x0C, 0x0B}, SH_ONE_PAIR, 1},        // pair of aces over kings
        {{0x09, 0x19, 0x0D, 0x05, 0x03}, {0x29, 0x39, 0x1D, 0x15, 0x02}, SH_ONE_PAIR, 1},        // last kicker
        {{0x01, 0x1D, 0x0C, 0x0B, 0x09}, {0x11, 0x2D, 0x1C, 0x1B, 0x08}, SH_HIGH_CARD, 1},       // high cards down to the last
        {{0x01, 0x1D, 0x0C, 0x0B, 0x09}, {0x11, 0x2D, 0x1C, 0x1B, 0x39}, SH_HIGH_CARD, 0},       // colours never decide
        {{0x09, 0x19, 0x0D, 0x05, 0x03}, {0x29, 0x39, 0x1D, 0x15, 0x13}, SH_ONE_PAIR, 0},
    };
    for (const auto& c : cases) {
        const std::string strCase = ::testing::PrintToString(c.first) + " vs " + ::testing::PrintToString(c.next);
        EXPECT_EQ(c.first_category, ShCategoryOf(ShHandKey(c.first.data(), 5))) << strCase;
        EXPECT_EQ(c.nExpected, ShCompareHands(c.first.data(), c.next.data(), 5)) << strCase;
        EXPECT_EQ(-c.nExpected, ShCompareHands(c.next.data(), c.first.data(), 5)) << strCase;
    }
}

TEST(ShRulesTest, TheBestFaceUpCardsOpenTheRoundColoursBreakingTies) {
    const struct {
        std::vector<BYTE> up0, up1;
        WORD wOpener;
    } cases[] = {
        {{0x01}, {0x0D}, 0},                    // ace high
        {{0x02}, {0x12}, 1},                    // one value: clubs over diamonds
        {{0x32}, {0x22}, 0},                    // spades over hearts
        {{0x0D, 0x02}, {0x03, 0x13}, 1},        // a pair beats a king
        {{0x03, 0x13}, {0x22, 0x32}, 0},        // pair of threes over twos
        {{0x05, 0x15}, {0x25, 0x35}, 1},        // the same pair: the spade five
        {{0x02, 0x03, 0x04, 0x05}, {0x06, 0x07, 0x08, 0x0A}, 1},  // no straight in four cards
        {{0x21, 0x23, 0x25, 0x27}, {0x12, 0x13, 0x14, 0x06}, 0},  // no flush either: the ace
        {{0x07, 0x17, 0x27, 0x02}, {0x0D, 0x1D, 0x01, 0x11}, 0},  // three over two pairs
    };
    for (const auto& c : cases) {
        BYTE up[SH_CHAIR_COUNT][SH_HAND_CARDS - 1] = {};
        std::copy(c.up0.begin(), c.up0.end(), up[0]);
        std::copy(c.up1.begin(), c.up1.end(), up[1]);
        EXPECT_EQ(c.wOpener, ShOpeningChair(up, static_cast<int>(c.up0.size()))) << ::testing::PrintToString(c.up0);
    }
}

TEST(ShRoomTest, ARoomOfKind160DealsItsTablesWithThisDealer) {
    FakeRoom room;
    const struct {
        WORD wChairs;
        bool bDeal;
        bool bDealer;
    } cases[] = {{2, true, true}, {2, false, false}, {4, true, false}};
    for (const auto& c : cases) {
        RoomGameOptions options;
        options.bDealTables = c.bDeal;
        const std::unique_ptr<RoomGame> game = CreateRoomGame(160, 4, c.wChairs, options, room);
        EXPECT_EQ(c.bDealer, dynamic_cast<ShTableGame*>(game.get()) != nullptr) << c.wChairs << c.bDeal;
    }
    EXPECT_TRUE(IsTableGameKind(160));
}

class ShTableGameTest : public TableDealerTest<ShTableGame> {
protected:
    void SetUp() override {
        options.nSeed = 7;
        options.bManualClock = true;
        options.lTableStake = 100;
        options.nBotThinkMinMs = 300;
        options.nBotThinkMaxMs = 2000;
        Start(2);
    }
    void Bet(DWORD dwUserID, int64 lStake) { ASSERT_TRUE(Request(dwUserID, SH_SUB_C_ADD_SCORE, Stake(lStake))); }
    // The stake Alice follows: the last action's, 0 in a new round.
    int64 Follow() const {
        for (auto it = room.sent.rbegin(); it != room.sent.rend(); ++it) {
            if (it->dwUserID != kAlice || it->wMain != MAINID_GF_GAME) continue;
            if (it->wSub == SH_SUB_S_ADD_SCORE) return Read<int64>(it->data, 12);
            if (it->wSub == SH_SUB_S_GAME_START || it->wSub == SH_SUB_S_SEND_CARD) return 0;
        }
        return 0;
    }
    std::vector<Action> Actions(DWORD dwUserID) const {
        std::vector<Action> actions;
        for (const Bytes& b : room.To(dwUserID, SH_SUB_S_ADD_SCORE)) actions.push_back(ReadAction(b));
        return actions;
    }
    // Alice at chair 0 and Bob at chair 1 (no bots), both ready, the hand dealt with the cards.
    void BothReady(const Cards5& alice, const Cards5& bob, int64 lAlice = 100000, int64 lBob = 100000) {
        room.AddPlayer(kAlice, 0, lAlice);
        room.AddPlayer(kBob, 1, lBob);
        for (DWORD dwUserID : {kAlice, kBob}) game->SendScene(dwUserID);
        ASSERT_TRUE(game->GetTableBots(0).empty());
        game->SetNextCards(0, Deck(alice, bob));
        for (DWORD dwUserID : {kAlice, kBob}) Ready(dwUserID);
        ASSERT_EQ(ShTableGame::PHASE_BET, game->GetPhase(0));
    }
};

// Alice: ace hole, kings up (a pair of kings at the end); Bob: queen hole, queens up (three).
const Cards5 kAliceKings = {0x01, 0x1D, 0x2D, 0x05, 0x16};
const Cards5 kBobQueens = {0x3C, 0x0C, 0x2C, 0x09, 0x1A};

TEST_F(ShTableGameTest, AWholeHandSendsTheClientsRecordsInOrderAndSettlesIntoTheLedger) {
    BothReady(kAliceKings, kBobQueens);
    for (DWORD dwUserID : {kAlice, kBob}) {
        const Bytes start = room.To(dwUserID, SH_SUB_S_GAME_START).at(0);
        ASSERT_EQ(77u, start.size());
        EXPECT_EQ(dwUserID == kAlice ? 0x01 : 0x3C, start[40]);  // each sees his own face-down card only
        EXPECT_EQ(0, Read<WORD>(start, 41));                     // the king opens
        EXPECT_EQ(10000, Read<int64>(start, 43));
        EXPECT_EQ(1000, Read<int64>(start, 51));
        EXPECT_EQ(0, Read<int64>(start, 59));
        EXPECT_EQ(100, Read<int64>(start, 67));
        EXPECT_EQ(0x1D, start[75]);
        EXPECT_EQ(0x0C, start[76]);
        EXPECT_EQ(US_PLAYING, room.users[dwUserID].cbUserStatus);
    }
    EXPECT_EQ(ShTableGame::kActMs + ShTableGame::kLateMs, game->GetPhaseLeftMs(0));

    Bet(kAlice, 0);    // pass
    Bet(kBob, 100);    // add one base
    ASSERT_TRUE(Request(kBob, SH_SUB_C_OPEN_CARD));  // Bob looks at his face-down card
    Bet(kAlice, 100);  // follow: the round closes
    EXPECT_EQ(200, game->GetStake(0, 0));
    Bet(kAlice, 300);  // the pair of kings opens and adds three bases
    Bet(kBob, 300);
    Bet(kAlice, 9500);  // show hand: 10000 - 500
    Bet(kBob, 9500);
    ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));

    const std::vector<Action> expected = {
        {0, 1, 0, 0, 0},          {1, 0, 100, 100, 0},   {0, 0xFFFF, 100, 100, 0}, {0, 1, 300, 300, 0},
        {1, 0xFFFF, 300, 300, 0}, {0, 1, 9500, 9500, 1}, {1, 0xFFFF, 9500, 9500, 1},
    };
    // Three of a kind beats a pair of kings: Bob takes Alice's whole stake.
    const std::vector<int64> result = {-10000, 10000};
    EXPECT_EQ(result, game->GetLastResult(0));
    EXPECT_EQ(90000, room.ledger[kAlice]);
    EXPECT_EQ(110000, room.ledger[kBob]);
    for (DWORD dwUserID : {kAlice, kBob}) {
        EXPECT_EQ(expected, Actions(dwUserID));
        const std::vector<Bytes> deals = room.To(dwUserID, SH_SUB_S_SEND_CARD);
        ASSERT_EQ(3u, deals.size());
        const struct {
            int64 lRoundLimit;
            WORD wActing, wFirst;
            BYTE cbCount, cbAlice, cbBob;
        } dealt[] = {{2000, 0, 0, 1, 0x2D, 0x2C}, {5000, 0, 0, 1, 0x05, 0x09}, {10000, 0xFFFF, 0, 1, 0x16, 0x1A}};
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_EQ(26u, deals[i].size());
            EXPECT_EQ(dealt[i].lRoundLimit, Read<int64>(deals[i], 0)) << i;
            EXPECT_EQ(dealt[i].wActing, Read<WORD>(deals[i], 16)) << i;
            EXPECT_EQ(dealt[i].wFirst, Read<WORD>(deals[i], 18)) << i;
            EXPECT_EQ(dealt[i].cbCount, deals[i][20]) << i;
            EXPECT_EQ(dealt[i].cbAlice, deals[i][21]) << i;
            EXPECT_EQ(dealt[i].cbBob, deals[i][23]) << i;
        }
        const Bytes look = room.To(dwUserID, SH_SUB_S_SHOW_CARD).at(0);
        EXPECT_EQ((Bytes{1, 0}), look);
        const Bytes end = room.To(dwUserID, SH_SUB_S_GAME_END).at(0);
        ASSERT_EQ(77u, end.size());
        EXPECT_EQ(-10000, Read<int64>(end, 40));
        EXPECT_EQ(10000, Read<int64>(end, 48));
        EXPECT_EQ(0x01, end[72]);
        EXPECT_EQ(0x3C, end[73]);
        EXPECT_EQ((std::vector<WORD>{100, 101, 101, 107, 101, 103, 101, 101, 103, 101, 101, 103, 104}), Subs(dwUserID));
        EXPECT_EQ(US_SIT, room.users[dwUserID].cbUserStatus);
    }
    EXPECT_EQ((std::pair<WORD, BYTE>(0, 0)), room.tableStatuses.back());
}

// Every look at the own face-down card is told to the table: a player's looks of a hand are
// capped, so a client cannot flood the other with them; the next hand counts afresh.
TEST_F(ShTableGameTest, APlayersLooksOfAHandAreCapped) {
    for (int nHand = 0; nHand < 2; ++nHand) {
        BothReady(kAliceKings, kBobQueens);
        const size_t nBefore = room.To(kAlice, SH_SUB_S_SHOW_CARD).size();
        for (int i = 0; i < ShTableGame::kMaxLooksPerHand + 40; ++i) ASSERT_TRUE(Request(kBob, SH_SUB_C_OPEN_CARD));
        ASSERT_TRUE(Request(kAlice, SH_SUB_C_OPEN_CARD));  // Alice's own count
        EXPECT_EQ(nBefore + ShTableGame::kMaxLooksPerHand + 1, room.To(kAlice, SH_SUB_S_SHOW_CARD).size());
        ASSERT_TRUE(Request(kAlice, SH_SUB_C_GIVE_UP));
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    }
}

TEST_F(ShTableGameTest, AStakeOutsideTheRulesIsAnsweredWithTheTurnAgain) {
    BothReady(kAliceKings, kBobQueens, 100000, 1000);
    // Alice opens with 100 staked; the round's limit is 1000 in all. A stake the dealer refuses
    // from the player to act is answered with his turn again (his panel comes back), his clock
    // anew; one out of turn is dropped.
    const Action kAliceAgain = {0, 0, 0, 0, 0};
    const struct {
        DWORD dwUser;
        int64 lStake;
        bool bAnswered;
    } refused[] = {
        {kBob, 0, false},      // not his turn
        {kAlice, 50, true},    // no multiple of the base
        {kAlice, 400, true},   // four bases
        {kAlice, -100, true},
        {kAlice, 9900, true},  // show hand with two cards
        {kAlice, 100000, true},
    };
    for (const auto& c : refused) {
        game->Advance(5000);
        const size_t nBefore = Actions(kBob).size();
        Bet(c.dwUser, c.lStake);
        ASSERT_EQ(nBefore + (c.bAnswered ? 1 : 0), Actions(kBob).size()) << c.lStake;
        if (c.bAnswered) {
            EXPECT_EQ(kAliceAgain, Actions(kBob).back()) << c.lStake;
        }
        EXPECT_EQ(c.bAnswered ? ShTableGame::kActMs + ShTableGame::kLateMs : ShTableGame::kActMs + ShTableGame::kLateMs - 5000,
                  game->GetPhaseLeftMs(0)) << c.lStake;
        EXPECT_EQ(0, game->GetActingChair(0));
        EXPECT_EQ(100, game->GetStake(0, 0));
    }
    // Sizes and sub ids the dealer does not take drop the connection.
    EXPECT_FALSE(Request(kAlice, SH_SUB_C_ADD_SCORE, Bytes(4)));
    EXPECT_FALSE(Request(kAlice, SH_SUB_C_GIVE_UP, Bytes(1)));
    EXPECT_FALSE(Request(kAlice, 5));

    // Adds up to the round's limit: 100 + 900 = 1000 is the most. Bob's limit is his score.
    room.sent.clear();
    Bet(kAlice, 300);
    Bet(kBob, 600);
    Bet(kAlice, 900);
    Bet(kBob, 1000);  // would make 1100
    EXPECT_EQ((Action{1, 1, 600, 900, 0}), Actions(kAlice).back());
    Bet(kBob, 900);   // follow: all he has, 1000
    EXPECT_EQ(1000, game->GetStake(0, 0));
    EXPECT_EQ(1000, game->GetStake(0, 1));
    ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));  // no more betting: the showdown
}

TEST_F(ShTableGameTest, NobodyPassesOnceAStakeIsDownAndARaisePastTheOwnLimitIsAnswered) {
    BothReady(kAliceKings, kBobQueens, 100000, 700);
    Bet(kAlice, 300);
    Bet(kBob, 300);
    ASSERT_EQ(3, game->GetDealtCount(0));
    // A new round: following a stake of 0 is a pass; nobody may pass once a stake is down.
    Bet(kAlice, 0);
    Bet(kBob, 200);
    room.sent.clear();
    Bet(kAlice, 0);
    EXPECT_EQ((std::vector<Action>{{0, 0, 0, 200, 0}}), Actions(kBob));
    Bet(kAlice, 400);  // raise two bases
    // Bob has 700, 400 staked: 200 more is a follow, a raise of one base makes 800.
    room.sent.clear();
    Bet(kBob, 500);
    EXPECT_EQ((std::vector<Action>{{1, 1, 200, 400, 0}}), Actions(kAlice));
    Bet(kBob, 300);  // all he has, short of the follow
    EXPECT_EQ(700, game->GetStake(0, 1));
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
}

TEST_F(ShTableGameTest, AShowHandAgainstAShorterScoreIsSettledAtTheShorterStake) {
    const struct {
        Cards5 alice, bob;
        int64 lAliceResult;
    } cases[] = {
        {kAliceKings, kBobQueens, -250},  // Bob wins all he could stake
        {kBobQueens, kAliceKings, 250},   // Alice wins Bob's 250 only, not her 300
    };
    for (const auto& c : cases) {
        Restart();
        // Bob has 250: he cannot follow 200 on his 100 base, so he stakes all he has.
        BothReady(c.alice, c.bob, 100000, 250);
        const WORD wOpener = game->GetActingChair(0);
        const DWORD dwOpener = wOpener == 0 ? kAlice : kBob;
        if (dwOpener == kBob) Bet(kBob, 0);
        Bet(kAlice, 200);
        Bet(kBob, 200);  // more than he has
        EXPECT_EQ(1, game->GetActingChair(0));
        Bet(kBob, 150);
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
        const Action last = Actions(kAlice).back();
        EXPECT_EQ((Action{1, 0xFFFF, 150, 200, 1}), last);
        // The rest of the cards in two deals without betting.
        const std::vector<Bytes> deals = room.To(kAlice, SH_SUB_S_SEND_CARD);
        ASSERT_EQ(2u, deals.size());
        EXPECT_EQ(2, deals[0][20]);
        EXPECT_EQ(1, deals[1][20]);
        for (const Bytes& deal : deals) EXPECT_EQ(0xFFFF, Read<WORD>(deal, 16));
        EXPECT_EQ((std::vector<int64>{c.lAliceResult, -c.lAliceResult}), game->GetLastResult(0));
        EXPECT_EQ(100000 + c.lAliceResult, room.ledger[kAlice]);
        EXPECT_EQ(250 - c.lAliceResult, room.ledger[kBob]);
    }
}

TEST_F(ShTableGameTest, AShowHandIsAnsweredOnlyByShowHandOrGivingUp) {
    const struct {
        bool bAnswer;
        int64 lAliceResult;
    } cases[] = {{true, -10000}, {false, 400}};
    for (const auto& c : cases) {
        Restart();
        BothReady(kAliceKings, kBobQueens);
        Bet(kAlice, 300);
        Bet(kBob, 300);
        ASSERT_EQ(3, game->GetDealtCount(0));
        // Alice shows hand with three cards: Bob may not pass, follow or add, only show hand or give up.
        Bet(kAlice, 9600);
        for (int64 lStake : {0, 9600 - 1, 9700, 9600 + 100}) {
            Bet(kBob, lStake);
            // The answer restates Alice's show hand, Bob to act.
            EXPECT_EQ((Action{0, 1, 9600, 9600, 1}), Actions(kBob).back()) << lStake;
        }
        ASSERT_EQ(3u + 4u, Actions(kBob).size());
        if (c.bAnswer) {
            Bet(kBob, 9600);
            EXPECT_EQ((Action{1, 0xFFFF, 9600, 9600, 1}), Actions(kBob).back());
        } else {
            ASSERT_TRUE(Request(kBob, SH_SUB_C_GIVE_UP));
            EXPECT_EQ((Bytes{1, 0}), room.To(kAlice, SH_SUB_S_GIVE_UP).at(0));
            const Bytes end = room.To(kAlice, SH_SUB_S_GAME_END).at(0);
            EXPECT_EQ(0, end[72]);  // nobody sees the face-down cards after a give-up
            EXPECT_EQ(0, end[73]);
        }
        EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
        EXPECT_EQ(100000 + c.lAliceResult, room.ledger[kAlice]);
        EXPECT_EQ(100000 - c.lAliceResult, room.ledger[kBob]);
    }
}

TEST_F(ShTableGameTest, GivingUpOrLeavingLosesWhatTheOtherMatchedAndNothingMore) {
    // Alice passes (100 staked), Bob adds three bases (400 staked); Alice may show hand after.
    const struct {
        bool bShowHand;  // Alice shows hand over Bob's add: 10000 staked, Bob to act
        DWORD dwQuitter;
        bool bLeave;     // leaves the table, or asks to give up
        int64 lLoss;     // the quitter's; 0: the give-up is dropped, the hand goes on
    } cases[] = {
        {false, kAlice, false, 100},  // on her turn
        {false, kAlice, true, 100},
        {false, kBob, false, 0},      // not his turn: his view's clock counting Alice's
        {false, kBob, true, 100},     // leaving: he loses what Alice matched of his 400
        {true, kBob, false, 400},     // on his turn: Alice's unmatched 9600 goes back
        {true, kAlice, true, 400},    // her own show hand: only the 400 Bob matched
        {true, kAlice, false, 0},
    };
    for (const auto& c : cases) {
        Restart();
        BothReady(kAliceKings, kBobQueens);
        Bet(kAlice, 0);
        Bet(kBob, 300);
        if (c.bShowHand) {
            Bet(kAlice, 300);  // follow: the third card
            Bet(kAlice, 9600);
            ASSERT_EQ(1, game->GetActingChair(0));
        }
        const std::string strCase = std::to_string(c.bShowHand) + " " + std::to_string(c.dwQuitter) + " " +
                                    std::to_string(c.bLeave);
        if (c.bLeave) {
            game->OnUserLeaving(c.dwQuitter);
            room.users.erase(c.dwQuitter);
        } else {
            ASSERT_TRUE(Request(c.dwQuitter, SH_SUB_C_GIVE_UP));
        }
        const DWORD dwStayer = c.dwQuitter == kAlice ? kBob : kAlice;
        if (c.lLoss == 0) {
            EXPECT_EQ(ShTableGame::PHASE_BET, game->GetPhase(0)) << strCase;
            EXPECT_TRUE(room.To(dwStayer, SH_SUB_S_GIVE_UP).empty()) << strCase;
            continue;
        }
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0)) << strCase;
        EXPECT_EQ(100000 - c.lLoss, room.ledger[c.dwQuitter]) << strCase;
        EXPECT_EQ(100000 + c.lLoss, room.ledger[dwStayer]) << strCase;
        EXPECT_EQ(c.dwQuitter == kAlice ? 0 : 1, Read<WORD>(room.To(dwStayer, SH_SUB_S_GIVE_UP).at(0), 0));
        const std::vector<WORD> subs = Subs(c.dwQuitter);
        EXPECT_EQ(!c.bLeave, std::find(subs.begin(), subs.end(), SH_SUB_S_GAME_END) != subs.end());
        // Nothing acts on after the hand.
        game->Advance(60000);
        EXPECT_EQ(1, game->GetHandCount(0));
    }
}

TEST_F(ShTableGameTest, TheClockGivesUpForASilentPersonFifteenSecondsAfterTheLastAction) {
    const struct {
        int nActionsFirst;  // actions before the silence
        DWORD dwSilent;
        int64 lLoss;
    } cases[] = {{0, kAlice, 100}, {1, kBob, 100}, {3, kAlice, 200}};  // the third: a deal restarts nothing
    for (const auto& c : cases) {
        Restart();
        BothReady(kAliceKings, kBobQueens);
        const std::vector<std::pair<DWORD, int64>> actions = {{kAlice, 0}, {kBob, 100}, {kAlice, 100}};
        for (int i = 0; i < c.nActionsFirst; ++i) {
            game->Advance(9000);
            Bet(actions[static_cast<size_t>(i)].first, actions[static_cast<size_t>(i)].second);
        }
        game->Advance(ShTableGame::kActMs + ShTableGame::kLateMs - 1);
        ASSERT_EQ(ShTableGame::PHASE_BET, game->GetPhase(0));
        game->Advance(1);
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
        EXPECT_EQ(c.dwSilent == kAlice ? 0 : 1, Read<WORD>(room.To(kAlice, SH_SUB_S_GIVE_UP).at(0), 0));
        EXPECT_EQ(100000 - c.lLoss, room.ledger[c.dwSilent]);
    }
}

TEST_F(ShTableGameTest, TheBotPlaysWholeHandsWithinTheLimitsAndWellInsideTheClock) {
    room.AddPlayer(kAlice, 0, 1000000);  // enough for 40 hands lost at the limit
    game->SendScene(kAlice);
    const std::vector<DWORD> bots = game->GetTableBots(0);
    ASSERT_EQ(1u, bots.size());
    const DWORD dwBot = bots[0];
    for (int nHand = 1; nHand <= 40; ++nHand) {
        Ready(kAlice);
        game->Advance(options.nBotThinkMaxMs);  // the bot gets ready after her
        ASSERT_EQ(ShTableGame::PHASE_BET, game->GetPhase(0)) << nHand;
        const int64 lBotBefore = room.users[dwBot].lScore, lAliceBefore = room.ledger[kAlice];
        while (game->GetPhase(0) == ShTableGame::PHASE_BET) {
            const size_t nSeen = room.sent.size();
            if (game->GetActingChair(0) == 0) {
                // Alice adds a base where she may, else takes the smallest stake the dealer accepts:
                // a follow, or all she has. A refused stake is answered with her turn again.
                const int64 lFollow = Follow();
                const size_t nBefore = Actions(kAlice).size();
                auto taken = [&] {  // an action of hers names the other to act, or the hand is over
                    const std::vector<Action> actions = Actions(kAlice);
                    for (size_t i = nBefore; i < actions.size(); ++i)
                        if (actions[i].wNext != 0) return true;
                    return game->GetPhase(0) != ShTableGame::PHASE_BET;
                };
                Bet(kAlice, lFollow + 100);
                for (int64 lStake = 0; lStake <= 10000 && !taken(); lStake += 100) Bet(kAlice, lStake);
                ASSERT_TRUE(taken()) << nHand;
            } else {
                // The bot acts within its thinking time plus the deal's moment.
                game->Advance(options.nBotThinkMaxMs + 300);
            }
            ASSERT_LT(nSeen, room.sent.size()) << nHand;
        }
        const std::vector<int64> result = game->GetLastResult(0);
        EXPECT_EQ(0, result[0] + result[1]);
        EXPECT_LE(-10000, result[1]);
        EXPECT_EQ(lAliceBefore + result[0], room.ledger[kAlice]);
        EXPECT_EQ(lBotBefore + result[1], room.users[dwBot].lScore);
    }
    for (const Action& action : Actions(kAlice)) {
        EXPECT_LE(action.lStake, 10000);
        EXPECT_EQ(0, action.lStake % 100);
    }
    // Alice never gives up: every give-up is the bot's, every other hand a showdown.
    const size_t nBotGaveUp = room.To(kAlice, SH_SUB_S_GIVE_UP).size();
    for (const Bytes& giveUp : room.To(kAlice, SH_SUB_S_GIVE_UP)) EXPECT_EQ(1, Read<WORD>(giveUp, 0));
    const size_t nShowdowns = 40 - nBotGaveUp;
    // Sensible play: it neither always gives up nor always goes to the showdown.
    EXPECT_GT(nShowdowns, 0u);
    EXPECT_GT(nBotGaveUp, 0u);
}

}  // namespace
