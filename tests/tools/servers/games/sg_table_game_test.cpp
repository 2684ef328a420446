// The room server's San Gong dealer on a fake room: the rules over a table of hands (points,
// the special hands, ties, multiples), a whole hand with fixed cards and every record the client
// reads in order, the settlement against the banker over a table of hands, who is dealt in,
// banks and how high he chips by his score, a player or the banker leaving during the hand
// settled all the same (his opening after the deal), bots acting and the clock acting for a
// silent person after the client's clocks, the scenes, the grabbing reasons, and the requests
// the dealer refuses or ignores.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "SGTableGame.h"
#include "../fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

const DWORD kAlice = 10001, kBob = 10002, kCarol = 10003, kDave = 10004;

typedef std::vector<BYTE> Hand3;

// Three cards a chair, chairs 0..3.
std::vector<BYTE> Cards(std::initializer_list<Hand3> hands) {
    std::vector<BYTE> cards;
    for (const Hand3& hand : hands) cards.insert(cards.end(), hand.begin(), hand.end());
    cards.resize(12, 0);
    return cards;
}

Bytes Grab(BYTE cbGrab) { return Bytes(1, cbGrab); }
Bytes Chip(DWORD dwChip) {
    Bytes b(4);
    std::memcpy(b.data(), &dwChip, 4);
    return b;
}

TEST(SGRulesTest, PointsAndHandTypes) {
    const struct {
        Hand3 cards;
        BYTE cbPoint, cbType;
        int nMultiple;
    } cases[] = {
        {{0x01, 0x02, 0x03}, 6, SG_TYPE_POINT, 1},          // ace counts 1
        {{0x0A, 0x1B, 0x2C}, 0, SG_TYPE_POINT, 1},          // a ten is no picture card
        {{0x09, 0x19, 0x01}, 9, SG_TYPE_POINT, 4},          // 19 modulo 10
        {{0x0D, 0x14, 0x35}, 9, SG_TYPE_POINT, 4},          // pictures count 0
        {{0x08, 0x1A, 0x2C}, 8, SG_TYPE_POINT, 3},
        {{0x07, 0x3B, 0x2D}, 7, SG_TYPE_POINT, 2},
        {{0x0B, 0x1C, 0x2D}, 0, SG_TYPE_SPECIAL, 5},        // three picture cards
        {{0x0B, 0x1B, 0x2D}, 0, SG_TYPE_SPECIAL, 5},
        {{0x0B, 0x1B, 0x2B}, 0, SG_TYPE_SPECIAL_HIGH, 6},   // three of a kind
        {{0x05, 0x15, 0x25}, 5, SG_TYPE_SPECIAL_HIGH, 6},
        {{0x0A, 0x1A, 0x3A}, 0, SG_TYPE_SPECIAL_HIGH, 6},
    };
    for (const auto& c : cases) {
        const SGHandValue value = SGEvaluateHand(c.cards.data());
        EXPECT_EQ(c.cbPoint, value.cbPoint) << int(c.cards[0]) << " " << int(c.cards[1]) << " " << int(c.cards[2]);
        EXPECT_EQ(c.cbType, value.cbType) << int(c.cards[0]) << " " << int(c.cards[1]) << " " << int(c.cards[2]);
        EXPECT_EQ(c.nMultiple, SGHandMultiple(value)) << int(c.cards[0]);
    }
    for (BYTE v = 1; v <= 13; ++v) EXPECT_EQ(v >= 10 ? 0 : v, SGCardPoint(static_cast<BYTE>(0x30 | v)));
}

TEST(SGRulesTest, CompareRanksTheHandsAndBreaksTies) {
    const struct {
        Hand3 first, next;
        int nExpected;
    } cases[] = {
        {{0x02, 0x12, 0x22}, {0x0B, 0x1C, 0x2D}, 1},   // three of a kind over three pictures
        {{0x0B, 0x1C, 0x2D}, {0x09, 0x1A, 0x2B}, 1},   // three pictures over point 9
        {{0x0D, 0x1D, 0x2D}, {0x01, 0x11, 0x21}, 1},   // three kings over three aces
        {{0x0B, 0x1B, 0x2B}, {0x0A, 0x1A, 0x2A}, 1},   // three jacks over three tens
        {{0x09, 0x1A, 0x2B}, {0x08, 0x1A, 0x2B}, 1},   // point 9 over point 8
        {{0x0D, 0x15, 0x2A}, {0x02, 0x13, 0x1A}, 1},   // point 5: one picture card over none
        {{0x01, 0x14, 0x3A}, {0x22, 0x13, 0x0A}, 1},   // point 5, no pictures: ten of spades over diamonds
        {{0x0B, 0x1C, 0x3D}, {0x1B, 0x2C, 0x2D}, 1},   // three pictures: king of spades over hearts
        {{0x0A, 0x1B, 0x2C}, {0x0B, 0x1C, 0x2D}, -1},  // point 0 under three pictures
        {{0x01, 0x02, 0x03}, {0x01, 0x02, 0x03}, 0},   // the same cards
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.nExpected, SGCompareHands(c.first.data(), c.next.data())) << int(c.first[0]) << " " << int(c.next[0]);
        EXPECT_EQ(-c.nExpected, SGCompareHands(c.next.data(), c.first.data())) << int(c.first[0]) << " " << int(c.next[0]);
    }
}

TEST(SGRoomTest, ARoomOfKindNineDealsItsTablesWithThisDealer) {
    FakeRoom room;
    const struct {
        WORD wChairs;
        bool bDeal;
        bool bDealer;
    } cases[] = {{4, true, true}, {4, false, false}, {6, true, false}};
    for (const auto& c : cases) {
        RoomGameOptions options;
        options.bDealTables = c.bDeal;
        const std::unique_ptr<RoomGame> game = CreateRoomGame(9, 4, c.wChairs, options, room);
        EXPECT_EQ(c.bDealer, dynamic_cast<SGTableGame*>(game.get()) != nullptr) << c.wChairs << c.bDeal;
    }
    // The room seats no bots of its own where the dealer seats them.
    EXPECT_TRUE(IsTableGameKind(9));
}

class SGTableGameTest : public TableDealerTest<SGTableGame> {
protected:
    void SetUp() override {
        options.nSeed = 5;
        options.bManualClock = true;
        options.nCallMs = 6000;
        options.nStakeMs = 6000;
        options.lTableStake = 100;
        options.nBotThinkMinMs = 300;
        options.nBotThinkMaxMs = 900;
        Start(3);
    }
    // Alice, Bob and Carol at chairs 0..2 with the scores (no bots), all ready: grabbing runs.
    void ThreeReady(int64 lAlice = 100000, int64 lBob = 100000, int64 lCarol = 100000) {
        // All three sit before the first gets the scene: no chair is left for a bot.
        room.AddPlayer(kAlice, 0, lAlice);
        room.AddPlayer(kBob, 1, lBob);
        room.AddPlayer(kCarol, 2, lCarol);
        for (DWORD dwUserID : {kAlice, kBob, kCarol}) game->SendScene(dwUserID);
        ASSERT_TRUE(game->GetTableBots(0).empty());
        for (DWORD dwUserID : {kAlice, kBob, kCarol}) Ready(dwUserID);
        ASSERT_EQ(SGTableGame::PHASE_GRAB, game->GetPhase(0));
    }
    // Grabbing with Alice the only one who grabs: she is the banker.
    void AliceBanks() {
        ASSERT_TRUE(Request(kAlice, SG_SUB_C_GRAB_BANKER, Grab(1)));
        ASSERT_TRUE(Request(kBob, SG_SUB_C_GRAB_BANKER, Grab(0)));
        ASSERT_TRUE(Request(kCarol, SG_SUB_C_GRAB_BANKER, Grab(0)));
        ASSERT_EQ(SGTableGame::PHASE_CHIP, game->GetPhase(0));
        ASSERT_EQ(0, game->GetBankerChair(0));
    }
    void AllOpen() {
        for (DWORD dwUserID : {kAlice, kBob, kCarol}) ASSERT_TRUE(Request(dwUserID, SG_SUB_C_OPEN_CARD));
    }
    static int64 Sum(const std::vector<int64>& v) {
        int64 s = 0;
        for (int64 x : v) s += x;
        return s;
    }
};

TEST_F(SGTableGameTest, AWholeHandSendsTheClientsRecordsInOrderAndSettlesIntoTheLedger) {
    ThreeReady();
    const Bytes start = room.To(kCarol, SG_SUB_S_GAME_BANKER).at(0);
    ASSERT_EQ(sizeof(SG_CMD_S_GameBanker), start.size());
    EXPECT_EQ(6, start[0]);  // the clock's seconds
    EXPECT_EQ((Bytes{1, 1, 1, 0}), Bytes(start.begin() + 1, start.begin() + 5));
    EXPECT_EQ(SG_REASON_NONE, start[5]);
    AliceBanks();
    const std::vector<Bytes> grabs = room.To(kCarol, SG_SUB_S_CHANGE_INFO);
    ASSERT_EQ(3u, grabs.size());
    for (WORD c = 0; c < 3; ++c) {
        EXPECT_EQ(c == 0 ? 1 : 0, grabs[c][0]);
        EXPECT_EQ(c, Read<WORD>(grabs[c], 2));
    }
    EXPECT_EQ(0, Read<WORD>(room.To(kBob, SG_SUB_S_BANKER_USER).at(0), 12));
    const Bytes score = room.To(kBob, SG_SUB_S_SCORE_INFO).at(0);
    EXPECT_EQ(100, Read<std::int32_t>(score, 0));
    EXPECT_EQ(1, Read<std::int32_t>(score, 4));
    for (DWORD dwUserID : {kAlice, kBob, kCarol}) EXPECT_EQ(US_PLAYING, room.users[dwUserID].cbUserStatus);

    // Alice (banker): point 7; Bob: three kings; Carol: point 6.
    const Hand3 alice = {0x0B, 0x1C, 0x27}, bob = {0x0D, 0x1D, 0x2D}, carol = {0x01, 0x02, 0x13};
    game->SetNextCards(0, Cards({alice, bob, carol}));
    EXPECT_TRUE(Request(kAlice, SG_SUB_C_CHIPIN, Chip(100)));  // the banker puts in nothing
    EXPECT_EQ(0, game->GetChip(0, 0));
    EXPECT_TRUE(Request(kBob, SG_SUB_C_CHIPIN, Chip(100)));
    EXPECT_EQ(SGTableGame::PHASE_CHIP, game->GetPhase(0));
    EXPECT_TRUE(Request(kCarol, SG_SUB_C_CHIPIN, Chip(25)));
    ASSERT_EQ(SGTableGame::PHASE_OPEN, game->GetPhase(0));
    const std::vector<Bytes> chips = room.To(kAlice, SG_SUB_S_USER_CHIPIN);
    ASSERT_EQ(2u, chips.size());
    EXPECT_EQ(1, Read<WORD>(chips[0], 0));
    EXPECT_EQ(100u, Read<DWORD>(chips[0], 4));
    EXPECT_EQ(2, Read<WORD>(chips[1], 0));
    EXPECT_EQ(25u, Read<DWORD>(chips[1], 4));
    EXPECT_EQ(Cards({alice, bob, carol}), room.To(kAlice, SG_SUB_S_SEND_CARD).at(0));

    AllOpen();
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    const std::vector<Bytes> opens = room.To(kBob, SG_SUB_S_OPEN_CARD);
    ASSERT_EQ(3u, opens.size());
    const BYTE points[] = {7, 0, 6}, types[] = {SG_TYPE_POINT, SG_TYPE_SPECIAL_HIGH, SG_TYPE_POINT};
    for (WORD c = 0; c < 3; ++c) {
        EXPECT_EQ(c, Read<WORD>(opens[c], 0));
        EXPECT_EQ(points[c], opens[c][2]);
        EXPECT_EQ(types[c], opens[c][3]);
    }

    // Bob beats the banker with three of a kind: 100 x 6; Carol loses 25 x 2 (the banker's 7).
    const std::vector<int64> expected = {-600 + 50, 600, -50, 0};
    EXPECT_EQ(expected, game->GetLastResult(0));
    EXPECT_EQ(100000 - 550, room.ledger[kAlice]);
    EXPECT_EQ(100600, room.ledger[kBob]);
    EXPECT_EQ(99950, room.ledger[kCarol]);
    for (DWORD dwUserID : {kAlice, kBob, kCarol}) {
        const Bytes end = room.To(dwUserID, SG_SUB_S_GAME_END).at(0);
        ASSERT_EQ(sizeof(SG_CMD_S_GameEnd), end.size());
        for (int c = 0; c < 4; ++c) EXPECT_EQ(expected[c], Read<std::int32_t>(end, 16 + 4 * c));
        EXPECT_EQ((Bytes{7, 0, 6, 0}), Bytes(end.begin() + 32, end.begin() + 36));
        EXPECT_EQ((Bytes{SG_TYPE_POINT, SG_TYPE_SPECIAL_HIGH, SG_TYPE_POINT, 0}), Bytes(end.begin() + 36, end.begin() + 40));
        EXPECT_EQ(SG_END_NORMAL, end[40]);
        EXPECT_EQ(US_SIT, room.users[dwUserID].cbUserStatus);
        // The records come in the order the client plays them.
        EXPECT_EQ((std::vector<WORD>{104, 103, 103, 103, 102, 101, 201, 201, 202, 204, 204, 204, 203}), Subs(dwUserID));
    }
    EXPECT_EQ((std::pair<WORD, BYTE>(0, 0)), room.tableStatuses.back());
    // The next hand waits for everybody to be ready again.
    game->Advance(60000);
    EXPECT_EQ(1, game->GetHandCount(0));
}

TEST_F(SGTableGameTest, SettlementPaysTheChipsTimesTheWinnersMultiple) {
    const Hand3 carol = {0x31, 0x32, 0x33};  // point 6; Carol puts in 1
    const struct {
        Hand3 banker, bob;
        DWORD dwChip;
        int64 lBobScore;
        int64 lBobResult;
    } cases[] = {
        {{0x09, 0x1A, 0x2B}, {0x08, 0x1B, 0x2C}, 100, 100000, -400},  // banker 9 over 8: x4
        {{0x09, 0x1A, 0x2B}, {0x0B, 0x1C, 0x2D}, 100, 100000, 500},   // three pictures over 9: x5
        {{0x05, 0x15, 0x25}, {0x1B, 0x2C, 0x3D}, 50, 100000, -300},   // three of a kind: x6
        {{0x0B, 0x14, 0x05}, {0x04, 0x15, 0x1A}, 10, 100000, -40},    // point 9 each: the banker's picture
        {{0x0A, 0x01, 0x09}, {0x3A, 0x02, 0x08}, 30, 100000, 30},     // point 0 each: Bob's ten of spades, x1
        {{0x07, 0x1B, 0x2C}, {0x06, 0x1B, 0x2C}, 100, 100000, -200},  // 7 over 6: x2
        {{0x05, 0x15, 0x25}, {0x1B, 0x2C, 0x3D}, 100, 300, -6 * 42},  // his chip is a seventh of 300
        {{0x1B, 0x2C, 0x3D}, {0x05, 0x15, 0x25}, 100, 300, 6 * 42},   // and so is what he can win
    };
    for (const auto& c : cases) {
        Restart();
        ThreeReady(100000, c.lBobScore);
        AliceBanks();
        game->SetNextCards(0, Cards({c.banker, c.bob, carol}));
        ASSERT_TRUE(Request(kBob, SG_SUB_C_CHIPIN, Chip(c.dwChip)));
        ASSERT_TRUE(Request(kCarol, SG_SUB_C_CHIPIN, Chip(1)));
        AllOpen();
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
        const std::vector<int64> result = game->GetLastResult(0);
        EXPECT_EQ(c.lBobResult, result[1]) << int(c.banker[0]) << " " << int(c.bob[0]);
        EXPECT_EQ(0, Sum(result));
        EXPECT_EQ(c.lBobScore + c.lBobResult, room.ledger[kBob]);
        EXPECT_EQ(100000 + result[0], room.ledger[kAlice]);
        EXPECT_EQ(c.lBobResult, Read<std::int32_t>(room.To(kBob, SG_SUB_S_GAME_END).at(0), 20));
    }
}

TEST_F(SGTableGameTest, APlayerIsDealtInBanksAndChipsOnlyAsFarAsHisScoreCoversTheLoss) {
    // Alice, Bob and Carol sit with these scores and get ready; those who grab, grab.
    const struct {
        int64 lAlice, lBob, lCarol;
        bool bAliceGrabs;
        Bytes playing;      // who is dealt in, by chair
        bool bAliceBanks;   // (else the bank is drawn among the others)
        DWORD dwBobChip;    // what Bob's client puts in
        int64 lBobChip;     // what the dealer takes
    } cases[] = {
        {100000, 100000, 100000, true, {1, 1, 1, 0}, true, 100, 100},
        {100000, 6, 100000, true, {1, 0, 1, 0}, true, 0, 0},      // Bob cannot put in a chip of 1
        {100000, 7, 100000, true, {1, 1, 1, 0}, true, 100, 1},    // a seventh of 7
        {100000, 300, 100000, true, {1, 1, 1, 0}, true, 100, 42},
        {100000, 300, 100000, true, {1, 1, 1, 0}, true, 0, 1},    // the view's quarter of a small chip
        {100000, 100000, 100000, true, {1, 1, 1, 0}, true, 0xFFFFFFFF, 100},
        {1199, 100000, 100000, true, {1, 1, 1, 0}, false, 100, 100},  // the bank of two needs 1200
        {1200, 100000, 100000, true, {1, 1, 1, 0}, true, 100, 100},
        {1200, 6, 100000, true, {1, 0, 1, 0}, true, 0, 0},           // for one other player 600 does
    };
    for (const auto& c : cases) {
        Restart();
        const std::string strCase = std::to_string(c.lAlice) + " " + std::to_string(c.lBob) + " " + std::to_string(c.dwBobChip);
        room.AddPlayer(kAlice, 0, c.lAlice);
        room.AddPlayer(kBob, 1, c.lBob);
        room.AddPlayer(kCarol, 2, c.lCarol);
        for (DWORD dwUserID : {kAlice, kBob, kCarol}) game->SendScene(dwUserID);
        for (DWORD dwUserID : {kAlice, kBob, kCarol}) Ready(dwUserID);
        ASSERT_EQ(SGTableGame::PHASE_GRAB, game->GetPhase(0)) << strCase;
        const Bytes start = room.To(kAlice, SG_SUB_S_GAME_BANKER).at(0);
        EXPECT_EQ(c.playing, Bytes(start.begin() + 1, start.begin() + 5)) << strCase;
        // One who cannot play is told so; his box takes him off the table.
        const std::vector<Bytes> shortMessages = room.To(kBob, SUBID_GF_MESSAGE, MAINID_GF_FRAME);
        EXPECT_EQ(c.playing[1] ? 0u : 1u, shortMessages.size()) << strCase;
        if (!shortMessages.empty()) {
            EXPECT_EQ((Bytes{0x00, 0x02}), shortMessages[0]);
        }
        for (DWORD dwUserID : {kAlice, kBob, kCarol})
            ASSERT_TRUE(Request(dwUserID, SG_SUB_C_GRAB_BANKER, Grab(dwUserID == kAlice && c.bAliceGrabs)));
        ASSERT_EQ(SGTableGame::PHASE_CHIP, game->GetPhase(0)) << strCase;
        EXPECT_EQ(c.bAliceBanks, game->GetBankerChair(0) == 0) << strCase;
        if (!c.bAliceBanks) continue;
        ASSERT_TRUE(Request(kBob, SG_SUB_C_CHIPIN, Chip(c.dwBobChip)));
        EXPECT_EQ(c.lBobChip, game->GetChip(0, 1)) << strCase;
        if (c.lBobChip != 0) {
            EXPECT_EQ(static_cast<DWORD>(c.lBobChip), Read<DWORD>(room.To(kAlice, SG_SUB_S_USER_CHIPIN).at(0), 4));
        }
    }
}

TEST_F(SGTableGameTest, APlayerOrTheBankerWhoLeavesDuringTheHandIsSettledAllTheSame) {
    const struct {
        DWORD dwLeaver;
        int nLeaveIn;
        BYTE cbReason;
    } cases[] = {
        {kBob, SGTableGame::PHASE_GRAB, SG_END_USER_FLED},
        {kBob, SGTableGame::PHASE_CHIP, SG_END_USER_FLED},
        {kAlice, SGTableGame::PHASE_OPEN, SG_END_BANKER_LEFT},
    };
    for (const auto& c : cases) {
        Restart();
        ThreeReady();
        // Alice (banker): point 9; Bob: point 1; Carol: point 8.
        game->SetNextCards(0, Cards({{0x09, 0x1A, 0x2B}, {0x01, 0x1A, 0x2B}, {0x08, 0x1A, 0x3B}}));
        auto leaveIfNow = [&](int nPhase) {
            if (c.nLeaveIn != nPhase) return;
            game->OnUserLeaving(c.dwLeaver);
            room.users.erase(c.dwLeaver);
        };
        leaveIfNow(SGTableGame::PHASE_GRAB);
        for (DWORD dwUserID : {kAlice, kBob, kCarol})
            if (room.users.count(dwUserID)) {
                ASSERT_TRUE(Request(dwUserID, SG_SUB_C_GRAB_BANKER, Grab(dwUserID == kAlice)));
            }
        ASSERT_EQ(SGTableGame::PHASE_CHIP, game->GetPhase(0));
        ASSERT_EQ(0, game->GetBankerChair(0));
        leaveIfNow(SGTableGame::PHASE_CHIP);
        for (DWORD dwUserID : {kBob, kCarol})
            if (room.users.count(dwUserID)) {
                ASSERT_TRUE(Request(dwUserID, SG_SUB_C_CHIPIN, Chip(100)));
            }
        ASSERT_EQ(SGTableGame::PHASE_OPEN, game->GetPhase(0));
        // A gone player's chips are the smallest his client offers: a quarter of 100.
        EXPECT_EQ(c.dwLeaver == kBob ? 25 : 100, game->GetChip(0, 1));
        leaveIfNow(SGTableGame::PHASE_OPEN);
        for (DWORD dwUserID : {kAlice, kBob, kCarol})
            if (room.users.count(dwUserID)) {
                ASSERT_TRUE(Request(dwUserID, SG_SUB_C_OPEN_CARD));
            }
        // The leaver opens once the clients have dealt, as his own opening would come: before,
        // his seat would show the last hand's cards.
        const WORD wLeaver = c.dwLeaver == kAlice ? 0 : 1;
        auto leaverOpened = [&] {
            size_t n = 0;
            for (const Bytes& open : room.To(kCarol, SG_SUB_S_OPEN_CARD)) n += Read<WORD>(open, 0) == wLeaver ? 1 : 0;
            return n;
        };
        game->Advance(SGTableGame::kDealMs - 1);
        EXPECT_EQ(0u, leaverOpened());
        EXPECT_EQ(SGTableGame::PHASE_OPEN, game->GetPhase(0));
        game->Advance(1);
        EXPECT_EQ(1u, leaverOpened());
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));

        const int64 lBobChip = c.dwLeaver == kBob ? 25 : 100;
        const std::vector<int64> expected = {lBobChip * 4 + 100 * 4, -lBobChip * 4, -400, 0};
        EXPECT_EQ(expected, game->GetLastResult(0));
        EXPECT_EQ(100000 + expected[0], room.ledger[kAlice]);
        EXPECT_EQ(100000 + expected[1], room.ledger[kBob]);
        const DWORD dwStayer = kCarol;
        EXPECT_EQ(c.cbReason, room.To(dwStayer, SG_SUB_S_GAME_END).at(0)[40]);
        // The leaver gets nothing after he left.
        const std::vector<WORD> subs = Subs(c.dwLeaver);
        EXPECT_TRUE(std::find(subs.begin(), subs.end(), SG_SUB_S_GAME_END) == subs.end());
    }
}

TEST_F(SGTableGameTest, BotsPlayAndTheClockActsForASilentPersonOnTheClientsClocks) {
    Join(kAlice, 2, 5000);
    // Three of four chairs taken: one stays free for another person.
    const std::vector<DWORD> bots = game->GetTableBots(0);
    ASSERT_EQ(2u, bots.size());
    game->Advance(2000);  // the bots get ready
    for (DWORD dwBot : bots) EXPECT_EQ(US_READY, room.users[dwBot].cbUserStatus);
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    Ready(kAlice);
    ASSERT_EQ(SGTableGame::PHASE_GRAB, game->GetPhase(0));
    EXPECT_EQ(options.nCallMs / 1000, room.To(kAlice, SG_SUB_S_GAME_BANKER).at(0)[0]);

    // Alice does nothing: the bots answer within the clock, the dealer passes for her after it.
    game->Advance(options.nCallMs + TableGame::kLateMs - 1);
    ASSERT_EQ(SGTableGame::PHASE_GRAB, game->GetPhase(0));
    EXPECT_EQ(2u, room.To(kAlice, SG_SUB_S_CHANGE_INFO).size());
    game->Advance(1);
    ASSERT_EQ(SGTableGame::PHASE_CHIP, game->GetPhase(0));
    const Bytes pass = room.To(kAlice, SG_SUB_S_CHANGE_INFO).back();
    EXPECT_EQ(0, pass[0]);
    EXPECT_EQ(2, Read<WORD>(pass, 2));
    const WORD wBanker = game->GetBankerChair(0);

    if (wBanker == 2) {
        // Alice banks: the chips are the bots' alone.
        game->Advance(options.nStakeMs - 1);
        ASSERT_EQ(SGTableGame::PHASE_OPEN, game->GetPhase(0));
        EXPECT_EQ(0, game->GetChip(0, 2));
    } else {
        game->Advance(options.nStakeMs - 1);
        ASSERT_EQ(SGTableGame::PHASE_CHIP, game->GetPhase(0));
        game->Advance(1);
        ASSERT_EQ(SGTableGame::PHASE_OPEN, game->GetPhase(0));
        EXPECT_EQ(25, game->GetChip(0, 2));  // min(100, 5000 / 7) / 4
        // The client deals for 0.4 s, then its opening clock shows 10 s.
        EXPECT_EQ(SGTableGame::kDealMs + SGTableGame::kOpenClockMs + TableGame::kLateMs, game->GetPhaseLeftMs(0));
    }
    // The bots put in one of the chips their clients would offer: 100, 50 or 25.
    for (WORD c : {0, 1})
        if (c != wBanker) {
            EXPECT_TRUE(game->GetChip(0, c) == 100 || game->GetChip(0, c) == 50 || game->GetChip(0, c) == 25);
        }

    game->Advance(game->GetPhaseLeftMs(0) - 1);
    ASSERT_EQ(SGTableGame::PHASE_OPEN, game->GetPhase(0));
    EXPECT_EQ(2u, room.To(kAlice, SG_SUB_S_OPEN_CARD).size());
    game->Advance(1);
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    EXPECT_EQ(3u, room.To(kAlice, SG_SUB_S_OPEN_CARD).size());
    const std::vector<int64> result = game->GetLastResult(0);
    EXPECT_EQ(0, Sum(result));
    EXPECT_EQ(5000 + result[2], room.ledger[kAlice]);
    EXPECT_EQ(result[2], Read<std::int32_t>(room.To(kAlice, SG_SUB_S_GAME_END).at(0), 16 + 4 * 2));

    // The bots get ready again, once the result has been on the table a while; the last person
    // leaving takes them away.
    game->Advance(TableGame::kResultMs + options.nBotThinkMaxMs);
    for (DWORD dwBot : bots) EXPECT_EQ(US_READY, room.users[dwBot].cbUserStatus);
    game->OnUserLeaving(kAlice);
    room.users.erase(kAlice);
    EXPECT_EQ(bots, room.removedBots);
}

TEST_F(SGTableGameTest, ScenesAndTheRequestsTheDealerRefusesOrIgnores) {
    Join(kAlice, 0, 100000);
    const std::vector<Bytes> option = room.To(kAlice, SUBID_GF_OPTION, MAINID_GF_FRAME);
    ASSERT_EQ(1u, option.size());
    EXPECT_EQ(SG_GS_FREE, option[0][0]);
    EXPECT_TRUE(room.To(kAlice, SUBID_GF_SCENE, MAINID_GF_FRAME).at(0).empty());
    game->Advance(2000);
    Ready(kAlice);
    ASSERT_EQ(SGTableGame::PHASE_GRAB, game->GetPhase(0));

    // A person who sits during the hand gets the playing scene and waits for the next hand.
    ASSERT_EQ(0u, room.users.count(kDave));
    Join(kDave, 3, 100000);
    EXPECT_EQ(SG_GS_PLAYING, room.To(kDave, SUBID_GF_OPTION, MAINID_GF_FRAME).at(0)[0]);
    const Bytes scene = room.To(kDave, SUBID_GF_SCENE, MAINID_GF_FRAME).at(0);
    ASSERT_EQ(SG_STATUS_PLAY_SIZE, scene.size());
    EXPECT_EQ(SGTableGame::PHASE_GRAB, scene[0]);
    EXPECT_EQ((Bytes{1, 1, 1, 0}), Bytes(scene.begin() + 3, scene.begin() + 7));
    EXPECT_TRUE(Request(kDave, SG_SUB_C_GRAB_BANKER, Grab(1)));
    EXPECT_EQ(0u, room.To(kAlice, SG_SUB_S_CHANGE_INFO).size());

    // Wrong sizes and unknown requests drop the connection; nothing changes.
    const struct {
        WORD wSub;
        Bytes data;
    } refused[] = {{SG_SUB_C_GRAB_BANKER, Bytes()}, {SG_SUB_C_GRAB_BANKER, Bytes(2, 1)}, {SG_SUB_C_CHIPIN, Bytes(3, 1)},
                   {SG_SUB_C_CHIPIN, Bytes(8, 1)},  {SG_SUB_C_OPEN_CARD, Bytes(1, 0)},  {9, Bytes()}};
    for (const auto& r : refused) EXPECT_FALSE(Request(kAlice, r.wSub, r.data)) << r.wSub;
    EXPECT_FALSE(game->HasActed(0, 0));
    // Out of its phase a request is ignored.
    EXPECT_TRUE(Request(kAlice, SG_SUB_C_OPEN_CARD));
    EXPECT_TRUE(Request(kAlice, SG_SUB_C_CHIPIN, Chip(50)));
    EXPECT_EQ(0u, room.To(kAlice, SG_SUB_S_OPEN_CARD).size() + room.To(kAlice, SG_SUB_S_USER_CHIPIN).size());
    // A second answer does not count twice.
    ASSERT_TRUE(Request(kAlice, SG_SUB_C_GRAB_BANKER, Grab(2)));  // anything but 1 passes
    EXPECT_TRUE(Request(kAlice, SG_SUB_C_GRAB_BANKER, Grab(1)));
    std::vector<Bytes> grabs = room.To(kAlice, SG_SUB_S_CHANGE_INFO);
    ASSERT_EQ(1u, grabs.size());
    EXPECT_EQ(0, grabs[0][0]);

    game->Advance(options.nCallMs + TableGame::kLateMs);
    ASSERT_EQ(SGTableGame::PHASE_CHIP, game->GetPhase(0));
    const WORD wBanker = game->GetBankerChair(0);
    if (wBanker != 0) {
        EXPECT_TRUE(Request(kAlice, SG_SUB_C_CHIPIN, Chip(100)));
        EXPECT_TRUE(Request(kAlice, SG_SUB_C_CHIPIN, Chip(50)));  // a second chip does not count
        EXPECT_EQ(100, game->GetChip(0, 0));
    } else {
        EXPECT_TRUE(Request(kAlice, SG_SUB_C_CHIPIN, Chip(100)));  // the banker puts in nothing
        EXPECT_EQ(0, game->GetChip(0, 0));
    }
}

TEST_F(SGTableGameTest, GrabbingTellsWhyItStartsAgain) {
    ThreeReady();
    EXPECT_EQ(SG_REASON_NONE, room.To(kAlice, SG_SUB_S_GAME_BANKER).back()[5]);
    // The banker's hand is worth 0 points.
    auto playHand = [&](const std::vector<BYTE>& cards) {
        ASSERT_EQ(SGTableGame::PHASE_GRAB, game->GetPhase(0));
        game->SetNextCards(0, cards);
        game->Advance(options.nCallMs + options.nStakeMs + SGTableGame::kDealMs + SGTableGame::kOpenClockMs +
                      2 * TableGame::kLateMs);
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    };
    const std::vector<BYTE> allZero = Cards({{0x0A, 0x1B, 0x2C}, {0x1A, 0x2B, 0x3C}, {0x2A, 0x3B, 0x0C}});
    const std::vector<BYTE> noneZero = Cards({{0x01, 0x1B, 0x2C}, {0x11, 0x2B, 0x3C}, {0x21, 0x3B, 0x0C}});
    playHand(allZero);
    for (DWORD dwUserID : {kAlice, kBob, kCarol}) Ready(dwUserID);
    EXPECT_EQ(SG_REASON_ZERO_BANKER, room.To(kAlice, SG_SUB_S_GAME_BANKER).back()[5]);
    playHand(noneZero);
    for (DWORD dwUserID : {kAlice, kBob, kCarol}) Ready(dwUserID);
    EXPECT_EQ(SG_REASON_NONE, room.To(kAlice, SG_SUB_S_GAME_BANKER).back()[5]);
    playHand(noneZero);
    // Dave joins.
    Join(kDave, 3, 100000);
    for (DWORD dwUserID : {kAlice, kBob, kCarol, kDave}) Ready(dwUserID);
    EXPECT_EQ(SG_REASON_JOINED, room.To(kAlice, SG_SUB_S_GAME_BANKER).back()[5]);
    // Dave is the one who joined: nothing has changed for him.
    const Bytes start = room.To(kDave, SG_SUB_S_GAME_BANKER).back();
    EXPECT_EQ((Bytes{1, 1, 1, 1}), Bytes(start.begin() + 1, start.begin() + 5));
    EXPECT_EQ(SG_REASON_NONE, start[5]);
    playHand(Cards({{0x01, 0x1B, 0x2C}, {0x11, 0x2B, 0x3C}, {0x21, 0x3B, 0x0C}, {0x31, 0x0B, 0x1C}}));
    // Carol leaves.
    game->OnUserLeaving(kCarol);
    room.users.erase(kCarol);
    for (DWORD dwUserID : {kAlice, kBob, kDave}) Ready(dwUserID);
    EXPECT_EQ(SG_REASON_LEFT, room.To(kAlice, SG_SUB_S_GAME_BANKER).back()[5]);
    EXPECT_EQ(SG_REASON_LEFT, room.To(kDave, SG_SUB_S_GAME_BANKER).back()[5]);
}

}  // namespace
