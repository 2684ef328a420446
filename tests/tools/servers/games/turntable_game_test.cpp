// The room server's turntable game on a fake room: phases on the game clock and the length of
// the result phase by the result, the bets the server takes (the client's limit rule), taking
// bets back, the draw with its second run and prize, the settlement written to the ledger in
// one step (also for a player who left), the history, the scenes and the bots' bets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "JSYSMessages.h"
#include "ServerProtocol.h"
#include "TurntableGame.h"
#include "../fake_room_support.h"

using namespace hallserver;

namespace {

using fakeroom::Bytes;
using fakeroom::FakeRoom;
using fakeroom::Read;

const DWORD kAlice = 10001, kBob = 10002;

Bytes Bet(int nArea, int64 lAmount) {
    Bytes b(12);
    std::memcpy(&b[0], &nArea, 4);
    std::memcpy(&b[4], &lAmount, 8);
    return b;
}

class TurntableGameTest : public fakeroom::TableDealerTest<TurntableGame> {
protected:
    void SetUp() override {
        options.nSeed = 11;
        options.bManualClock = true;
        options.nBotCount = 0;
        options.nFreeMs = 3000;
        options.nBetMs = 10000;
        options.nOpenMs = 12000;
        options.lUserLimitScore = 0;
        options.lAreaLimitScore = 0;
    }
    void Make() {
        game.reset(new TurntableGame(100, options, room));
        game->Advance(0);
    }
    void ToBetting() {
        ASSERT_EQ(TurntableGame::PHASE_FREE, game->GetPhase());
        game->Advance(game->GetPhaseLeftMs());
        ASSERT_EQ(TurntableGame::PHASE_BET, game->GetPhase());
    }
    void ToResult() {
        ASSERT_EQ(TurntableGame::PHASE_BET, game->GetPhase());
        game->Advance(game->GetPhaseLeftMs());
        ASSERT_EQ(TurntableGame::PHASE_RESULT, game->GetPhase());
    }
    void ToFree() {
        ASSERT_EQ(TurntableGame::PHASE_RESULT, game->GetPhase());
        game->Advance(game->GetPhaseLeftMs());
        ASSERT_EQ(TurntableGame::PHASE_FREE, game->GetPhase());
    }
};

TEST_F(TurntableGameTest, RoundRunsFreeBettingResultWithTheResultPhaseAsLongAsTheShows) {
    Make();
    Join(kAlice, 5, 1000000);
    const struct {
        int slot;
        int resultMs;
        bool secondRun;
    } cases[] = {{5, 12000, false}, {0, 12000 + 20500, true}, {4, 12000 + 29500, true}, {19, 12000, false}};
    size_t nEnds = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(3000, game->GetPhaseLeftMs());
        ToBetting();
        EXPECT_EQ(10000, game->GetPhaseLeftMs());
        const Bytes start = room.To(kAlice, JSYS_SUB_S_GAME_START).back();
        ASSERT_EQ(sizeof(JSYS_CMD_S_GameStart), start.size());
        EXPECT_EQ(10, start[56]);
        for (int a = 0; a < JSYS_AREA_COUNT; ++a)
            EXPECT_EQ(game->GetAreaMultiple(a), Read<int32_t>(start, 4 * a)) << "area " << a;
        game->SetNextResult(c.slot, 12, 77);
        ToResult();
        EXPECT_EQ(c.resultMs, game->GetPhaseLeftMs()) << "slot " << c.slot;
        const std::vector<Bytes> ends = room.To(kAlice, JSYS_SUB_S_GAME_END);
        ASSERT_EQ(++nEnds, ends.size());
        const Bytes& end = ends.back();
        ASSERT_EQ(sizeof(JSYS_CMD_S_GameEnd), end.size());
        EXPECT_EQ(c.slot, end[21]);
        EXPECT_EQ(c.secondRun ? 1 : 0, Read<int32_t>(end, 17));
        EXPECT_EQ(c.secondRun ? 12 : 0, end[22]);
        EXPECT_EQ(c.slot == 4 ? 77 : 0, Read<int32_t>(end, 23));
        ToFree();
        EXPECT_EQ(3, room.To(kAlice, JSYS_SUB_S_GAME_FREE).back()[0]);
    }
    EXPECT_EQ(4, game->GetRoundCount());
}

TEST_F(TurntableGameTest, MultiplesFollowTheRing) {
    Make();
    Join(kAlice, 5, 1000000);
    std::set<int> seen[JSYS_AREA_COUNT];
    for (int round = 0; round < 20; ++round) {
        ToBetting();
        for (int a = 0; a < JSYS_AREA_COUNT; ++a) seen[a].insert(game->GetAreaMultiple(a));
        ToResult();
        ToFree();
    }
    const std::set<int> three = {6, 8}, two = {8, 12};
    for (int a : {0, 3, 4, 7}) EXPECT_EQ(three, seen[a]) << "area " << a;
    for (int a : {1, 2, 5, 6}) EXPECT_EQ(two, seen[a]) << "area " << a;
    EXPECT_EQ(std::set<int>{24}, seen[8]);
    EXPECT_EQ(std::set<int>{48}, seen[9]);
    EXPECT_EQ(std::set<int>{2}, seen[10]);
    EXPECT_EQ(std::set<int>{2}, seen[11]);
}

TEST_F(TurntableGameTest, BetsAreTakenWithinTheClientsLimits) {
    options.lAreaLimitScore = 50000;
    options.lUserLimitScore = 20000;
    Make();
    Join(kAlice, 5, 60000);
    Join(kBob, 6, 1000000);
    EXPECT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(0, 1000)));  // free phase: dropped
    EXPECT_EQ(0, game->GetAreaTotal(0));
    ToBetting();
    const struct {
        DWORD user;
        int area;
        int64 amount;
        bool taken;
    } cases[] = {
        {kAlice, 0, 10000, true},
        {kAlice, 0, 10000, true},      // own bet on the area reaches its limit of 20000
        {kAlice, 0, 1000, false},
        {kAlice, 1, 20000, true},
        {kAlice, 2, 10000, true},      // 50000 of her 60000
        {kAlice, 3, 20000, false},     // more than her score
        {kAlice, 3, 10000, true},
        {kAlice, 4, 1000, false},      // nothing left
        {kBob, 0, 20000, true},        // area 0 now holds 40000 of 50000
        {kBob, 0, 10000, false},       // own limit (20000) before the area's
        {kBob, 5, 0, false},           // the renewal's empty areas
        {kBob, 5, -1000, false},
        {kBob, 12, 1000, false},
        {kBob, -1, 1000, false},
        {kBob, 11, 999, false},        // below the smallest chip
        {kBob, 11, 3000, true},        // any amount from the smallest chip, not only chips
    };
    for (const auto& c : cases) {
        const int64 lBefore = game->GetUserBet(c.user, c.area);
        EXPECT_TRUE(Request(c.user, JSYS_SUB_C_PLACE_BET, Bet(c.area, c.amount)));
        EXPECT_EQ(c.taken ? lBefore + c.amount : lBefore, game->GetUserBet(c.user, c.area))
            << c.user << " area " << c.area << " amount " << c.amount;
    }
    EXPECT_EQ(40000, game->GetAreaTotal(0));
    // Every taken bet was told to both players, with the bettor's chair.
    const std::vector<Bytes> bets = room.To(kBob, JSYS_SUB_S_PLAY_BET);
    ASSERT_EQ(7u, bets.size());
    EXPECT_EQ(5, Read<WORD>(bets[0], 0));
    EXPECT_EQ(6, Read<WORD>(bets.back(), 0));
    EXPECT_EQ(11, Read<int32_t>(bets.back(), 2));
    EXPECT_EQ(3000, Read<int64>(bets.back(), 6));
    EXPECT_EQ(bets.size(), room.To(kAlice, JSYS_SUB_S_PLAY_BET).size());
}

// A player's bets and clears of a round are capped; what goes beyond is dropped and nobody else
// hears of it, and the next round starts afresh.
TEST_F(TurntableGameTest, APlayersBetsAndClearsOfARoundAreCapped) {
    Make();
    Join(kAlice, 5, 1000000000);
    Join(kBob, 6, 1000000);
    for (int round = 0; round < 2; ++round) {
        ToBetting();
        const size_t nHeard = room.To(kBob, JSYS_SUB_S_PLAY_BET).size();
        for (int i = 0; i < TurntableGame::kMaxBetsPerRound + 50; ++i)
            ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(i % 10, 1000)));
        EXPECT_EQ(TurntableGame::kMaxBetsPerRound * 1000, game->GetAreaTotal(0) * 10);
        EXPECT_EQ(nHeard + TurntableGame::kMaxBetsPerRound, room.To(kBob, JSYS_SUB_S_PLAY_BET).size());
        // Bob's bets are his own to count.
        ASSERT_TRUE(Request(kBob, JSYS_SUB_C_PLACE_BET, Bet(0, 1000)));
        EXPECT_EQ(nHeard + TurntableGame::kMaxBetsPerRound + 1, room.To(kBob, JSYS_SUB_S_PLAY_BET).size());
        ASSERT_TRUE(Request(kBob, JSYS_SUB_C_CLEAR_BET));
        ToResult();
        ToFree();
    }
    // Clears: each takes bets back until the cap; then the bets stay.
    ToBetting();
    const size_t nCleared = room.To(kBob, JSYS_SUB_S_BET_CLEAR).size();
    for (int i = 0; i < TurntableGame::kMaxClearsPerRound + 5; ++i) {
        ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(3, 1000)));
        ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_CLEAR_BET));
    }
    EXPECT_EQ(nCleared + TurntableGame::kMaxClearsPerRound, room.To(kBob, JSYS_SUB_S_BET_CLEAR).size());
    EXPECT_EQ(5000, game->GetUserBet(kAlice, 3));
}

TEST_F(TurntableGameTest, MalformedRequestsDropTheConnection) {
    Make();
    Join(kAlice, 5, 60000);
    ToBetting();
    const struct {
        WORD sub;
        size_t size;
        bool ok;
    } cases[] = {{JSYS_SUB_C_PLACE_BET, 12, true}, {JSYS_SUB_C_PLACE_BET, 11, false}, {JSYS_SUB_C_PLACE_BET, 13, false},
                 {JSYS_SUB_C_CLEAR_BET, 0, true},  {JSYS_SUB_C_CLEAR_BET, 1, false},  {101, 0, false},
                 {1, 9, false}};
    for (const auto& c : cases) EXPECT_EQ(c.ok, Request(kAlice, c.sub, Bytes(c.size, 0))) << c.sub << "/" << c.size;
}

TEST_F(TurntableGameTest, ClearTakesTheOwnBetsBackWhileBettingLasts) {
    Make();
    Join(kAlice, 5, 1000000);
    Join(kBob, 6, 1000000);
    ToBetting();
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(3, 10000)));
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(10, 1000)));
    ASSERT_TRUE(Request(kBob, JSYS_SUB_C_PLACE_BET, Bet(3, 100000)));
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_CLEAR_BET));
    EXPECT_EQ(100000, game->GetAreaTotal(3));
    EXPECT_EQ(0, game->GetAreaTotal(10));
    EXPECT_EQ(0, game->GetUserBet(kAlice, 3));
    const std::vector<Bytes> clears = room.To(kBob, JSYS_SUB_S_BET_CLEAR);
    ASSERT_EQ(1u, clears.size());
    ASSERT_EQ(sizeof(JSYS_CMD_S_BetClear), clears[0].size());
    EXPECT_EQ(5, Read<WORD>(clears[0], 0));
    for (int a = 0; a < JSYS_AREA_COUNT; ++a)
        EXPECT_EQ(a == 3 ? 10000 : a == 10 ? 1000 : 0, Read<int64>(clears[0], 2 + 8 * a)) << "area " << a;
    // Nothing to take back: no message. Bets placed again count; a clear after betting is ignored.
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_CLEAR_BET));
    EXPECT_EQ(1u, room.To(kBob, JSYS_SUB_S_BET_CLEAR).size());
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(3, 1000)));
    game->SetNextResult(16, 0);  // rabbit
    ToResult();
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_CLEAR_BET));
    EXPECT_EQ(1u, room.To(kBob, JSYS_SUB_S_BET_CLEAR).size());
    const int64 lExpected = 1000000 - 1000 + 1000 * game->GetLastResult().nMultiple[3];
    EXPECT_EQ(lExpected, room.ledger[kAlice]);
}

TEST_F(TurntableGameTest, SettlementPaysTheWonAreasByTheirMultiples) {
    std::array<int, JSYS_AREA_COUNT> m = {8, 12, 12, 6, 6, 12, 8, 8, 24, 48, 2, 2};
    typedef TurntableGame::Bets Bets;
    const struct {
        const char* what;
        Bets bets;
        int first, second;
        bool secondRun;
        int prize;
        int64 delta;
    } cases[] = {
        {"lion and beasts win", {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000}, 5, 0, false, 0, -2000 + 8000 + 2000},
        {"a bird loses the beasts", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000}, 27, 0, false, 0, -1000},
        {"birds win on a swallow", {0, 0, 0, 0, 0, 0, 0, 1000, 0, 0, 1000, 0}, 19, 0, false, 0, -2000 + 8000 + 2000},
        {"silver shark, then a lion", {1000, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 0, 0}, 22, 6, true, 0,
         -2000 + 24000 + 8000},
        {"gold shark pays its prize", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 0}, 18, 1, true, 77, -1000 + 77000},
        {"a shark wins no group", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 1000}, 0, 1, true, 0, -2000 + 2000},
        {"nor do two sharks", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 1000}, 0, 4, true, 0, -2000},
        {"silver twice pays twice", {0, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 0, 0}, 0, 8, true, 0, -1000 + 48000},
        {"gold twice: the prize, then the area's multiple", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 0}, 4, 11, true,
         77, -1000 + 77000 + 48000},
        {"gold on the second run only: the area's multiple", {0, 0, 0, 0, 0, 0, 0, 0, 1000, 1000, 0, 0}, 14, 25, true,
         0, -2000 + 24000 + 48000},
        {"the second slot only with a second run", {0, 0, 0, 0, 1000, 0, 0, 0, 0, 0, 0, 0}, 5, 1, false, 0, -1000},
        {"no bets", {}, 4, 1, true, 99, 0},
        {"huge bets do not wrap", {INT64_MAX / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 0, false, 0, INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.delta, TurntableGame::Settle(c.bets, m, c.first, c.second, c.secondRun, c.prize)) << c.what;
}

// The jackpot label shows the most one bet can win in a round, the same every round whatever is
// bet: the top prize multiple times the per-player limit of an area.
TEST_F(TurntableGameTest, TheJackpotFigureIsTheTopPrizeOnTheAreaLimit) {
    for (int64 lLimit : {int64(0), int64(20000), int64(10000000)}) {
        options.lUserLimitScore = lLimit;
        room = FakeRoom();
        Make();
        Join(kAlice, 5, 1000000);
        for (int round = 0; round < 3; ++round) {
            ToBetting();
            if (round == 1) {
                ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(3, 10000)));
            }
            ToResult();
            EXPECT_EQ(99 * lLimit, Read<int64>(room.To(kAlice, JSYS_SUB_S_GAME_END).back(), 8)) << lLimit;
            ToFree();
        }
    }
}

TEST_F(TurntableGameTest, LedgerGetsEachResultOnceAlsoForALeaver) {
    Make();
    Join(kAlice, 5, 1000000);
    Join(kBob, 6, 1000000);
    ToBetting();
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(0, 10000)));
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(11, 10000)));
    ASSERT_TRUE(Request(kBob, JSYS_SUB_C_PLACE_BET, Bet(10, 100000)));
    // Bob drops out mid-round: the room tells the game, then forgets him.
    game->OnUserLeaving(kBob);
    room.users.erase(kBob);
    game->SetNextResult(6, 0);  // lion
    ToResult();
    const int nLion = game->GetLastResult().nMultiple[0];
    EXPECT_EQ(1000000 - 20000 + 10000 * nLion + 20000, room.ledger[kAlice]);
    EXPECT_EQ(1000000 - 100000, room.ledger[kBob]);
    EXPECT_EQ(-20000 + 10000 * nLion + 20000, Read<int64>(room.To(kAlice, JSYS_SUB_S_GAME_END).back(), 0));
    EXPECT_TRUE(room.To(kBob, JSYS_SUB_S_GAME_END).empty());
    // The next round starts with the gold the ledger holds; nothing is paid twice.
    ToFree();
    ToBetting();
    EXPECT_EQ(room.ledger[kAlice], Read<int64>(room.To(kAlice, JSYS_SUB_S_GAME_START).back(), 48));
    ToResult();
    EXPECT_EQ(1000000 - 100000, room.ledger[kBob]);
}

TEST_F(TurntableGameTest, HistoryAndScenes) {
    Make();
    Join(kAlice, 5, 1000000);
    // A free scene before any round: no history.
    Bytes scene = room.To(kAlice, SUBID_GF_SCENE, MAINID_GF_FRAME).back();
    ASSERT_EQ(sizeof(JSYS_CMD_S_StatusFree), scene.size());
    for (int i = 0; i < JSYS_HISTORY_COUNT; ++i) EXPECT_EQ(JSYS_NO_SLOT, Read<int32_t>(scene, 24 + 4 * i));
    EXPECT_EQ(1000000, Read<int64>(scene, 0));
    EXPECT_EQ(3, scene[68]);

    for (int round = 0; round < 13; ++round) {
        ToBetting();
        game->SetNextResult(round + 1, 0);
        ToResult();
        ToFree();
    }
    ASSERT_EQ(11u, game->GetHistory().size());
    EXPECT_EQ(3, game->GetHistory().front());
    EXPECT_EQ(13, game->GetHistory().back());

    ToBetting();
    ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(7, 1000)));
    Join(kBob, 6, 500000);
    scene = room.To(kBob, SUBID_GF_SCENE, MAINID_GF_FRAME).back();
    ASSERT_EQ(sizeof(JSYS_CMD_S_StatusPlay), scene.size());
    EXPECT_EQ(JSYS_STATUS_PLAY, room.To(kBob, SUBID_GF_OPTION, MAINID_GF_FRAME).back()[0]);
    EXPECT_EQ(500000, Read<int64>(scene, 8));
    EXPECT_EQ(1000, Read<int64>(scene, 80 + 8 * 7));
    EXPECT_EQ(0, Read<int64>(scene, 176 + 8 * 7));
    EXPECT_EQ(game->GetAreaMultiple(7), Read<int32_t>(scene, 32 + 4 * 7));
    for (int i = 0; i < JSYS_HISTORY_COUNT; ++i) EXPECT_EQ(3 + i, Read<int32_t>(scene, 272 + 4 * i));
    // Alice comes back mid-round: her bets and what is left of her gold.
    game->SendScene(kAlice);
    scene = room.To(kAlice, SUBID_GF_SCENE, MAINID_GF_FRAME).back();
    EXPECT_EQ(1000000 - 1000, Read<int64>(scene, 8));
    EXPECT_EQ(1000, Read<int64>(scene, 176 + 8 * 7));
    ToResult();
    game->SendScene(kBob);
    EXPECT_EQ(JSYS_STATUS_END, room.To(kBob, SUBID_GF_OPTION, MAINID_GF_FRAME).back()[0]);
}

TEST_F(TurntableGameTest, BotsBetEveryRound) {
    options.nBotCount = 4;
    Make();
    Join(kAlice, 5, 1000000);
    ASSERT_EQ(4u, game->GetBots().size());
    for (int round = 0; round < 5; ++round) {
        const size_t nBefore = room.To(kAlice, JSYS_SUB_S_PLAY_BET).size();
        ToBetting();
        ToResult();
        const std::vector<Bytes> bets = room.To(kAlice, JSYS_SUB_S_PLAY_BET);
        std::set<WORD> chairs;
        for (size_t i = nBefore; i < bets.size(); ++i) chairs.insert(Read<WORD>(bets[i], 0));
        EXPECT_EQ((std::set<WORD>{96, 97, 98, 99}), chairs) << "round " << round;
        ToFree();
    }
}

// A result the store can neither keep nor owe (a full disk) is not shown: the round stands still
// at its draw, the player is told why, once, and no new round starts; once the store takes it the
// result is shown as it was drawn and paid, and the rounds go on.
TEST_F(TurntableGameTest, AResultTheStoreCannotTakeIsShownOnlyOnceStored) {
    Make();
    Join(kAlice, 5, 1000000);
    ToBetting();
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) ASSERT_TRUE(Request(kAlice, JSYS_SUB_C_PLACE_BET, Bet(a, 1000)));
    room.bStoreFails = true;
    ToResult();
    for (int i = 0; i < 120; ++i) game->Advance(1000);
    EXPECT_TRUE(room.To(kAlice, JSYS_SUB_S_GAME_END).empty()) << "a result the store did not take was shown";
    EXPECT_EQ(std::vector<std::string>{kTextResultWaiting}, room.Texts(kAlice));
    EXPECT_EQ(TurntableGame::PHASE_RESULT, game->GetPhase());
    EXPECT_EQ(1, game->GetRoundCount());
    EXPECT_EQ(1000000, room.ledger[kAlice]);

    room.bStoreFails = false;
    game->Advance(kStoreRetryMs);
    const std::vector<Bytes> ends = room.To(kAlice, JSYS_SUB_S_GAME_END);
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ(1000000 + Read<int64>(ends[0], 0), room.ledger[kAlice]);
    ToFree();
    ToBetting();
    ToResult();
    EXPECT_EQ(2, game->GetRoundCount());
    EXPECT_EQ(2u, room.To(kAlice, JSYS_SUB_S_GAME_END).size());
}

}  // namespace
