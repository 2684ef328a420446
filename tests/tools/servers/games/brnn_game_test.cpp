// The room server's hundred-player game on a fake room: phases on the game clock, the bets the
// server takes, the banker seat and queue, the settlement written to the ledger, the scenes,
// and the same seed giving the same game.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BrnnGame.h"
#include "ServerProtocol.h"
#include "../fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

Bytes Bet(BYTE cbArea, int64 lAmount) {
    Bytes b(9);
    b[0] = cbArea;
    std::memcpy(&b[1], &lAmount, 8);
    return b;
}

const DWORD kAlice = 10001, kBob = 10002, kCarol = 10003;

class BrnnGameTest : public TableDealerTest<BrnnGame> {
protected:
    void SetUp() override {
        options.nSeed = 7;
        options.bManualClock = true;
        options.nBotCount = 0;
        options.nFreeMs = 3000;
        options.nBetMs = 10000;
        options.nOpenMs = 12000;
        options.lApplyBankerCondition = 1000000;
        options.lGrabExtraScore = 500000;
        options.lUserLimitScore = 10000000;
        options.nBankerMaxRounds = 2;
    }
    void Make() {
        game.reset(new BrnnGame(100, options, room));
        game->Advance(0);
    }
    // Alice banker, Bob and Carol players, in the betting phase.
    void AliceBanks() {
        Make();
        Join(kAlice, 3, 50000000);
        Join(kBob, 4, 1000000);
        Join(kCarol, 5, 200000);
        ASSERT_TRUE(Request(kAlice, BRNN_SUB_C_APPLY_BANKER));
        game->Advance(options.nFreeMs);  // no banker yet: the next free phase seats her
        game->Advance(options.nBetMs + options.nOpenMs);
        ASSERT_EQ(kAlice, game->GetBankerUserID());
        game->Advance(options.nFreeMs);
        ASSERT_EQ(BrnnGame::PHASE_BET, game->GetPhase());
        room.sent.clear();
    }
};

TEST_F(BrnnGameTest, PhasesFollowTheClockAndReachOnlyUsersWithTheScene) {
    Make();
    EXPECT_EQ(BrnnGame::PHASE_FREE, game->GetPhase());
    room.AddPlayer(kBob, 4, 5000);  // seated, no scene yet
    Join(kAlice, 3, 100000);
    // The scene: option 0 and the free record, then the (empty) road.
    ASSERT_EQ(1u, room.To(kAlice, SUBID_GF_OPTION, MAINID_GF_FRAME).size());
    EXPECT_EQ(0, room.To(kAlice, SUBID_GF_OPTION, MAINID_GF_FRAME)[0][0]);
    const Bytes scene = room.To(kAlice, SUBID_GF_SCENE, MAINID_GF_FRAME).at(0);
    ASSERT_EQ(354u, scene.size());
    EXPECT_EQ(3, scene[0]);
    EXPECT_EQ(100000, Read<int64>(scene, 1));
    EXPECT_EQ(0u, room.To(kAlice, BRNN_SUB_S_GAME_FREE).size());
    EXPECT_EQ(0xFFFF, Read<WORD>(scene, 9));
    EXPECT_EQ(500000, Read<int64>(scene, 30));
    EXPECT_EQ(1000000, Read<int64>(scene, 38));
    EXPECT_EQ(10000000, Read<int64>(scene, 46));
    EXPECT_EQ(1u, room.To(kAlice, BRNN_SUB_S_SEND_RECORD).size());

    game->Advance(2999);
    EXPECT_EQ(BrnnGame::PHASE_FREE, game->GetPhase());
    game->Advance(1);
    EXPECT_EQ(BrnnGame::PHASE_BET, game->GetPhase());
    const std::vector<Bytes> starts = room.To(kAlice, BRNN_SUB_S_GAME_START);
    ASSERT_EQ(1u, starts.size());
    ASSERT_EQ(24u, starts[0].size());
    EXPECT_EQ(0xFFFF, Read<WORD>(starts[0], 0));
    EXPECT_EQ(100000, Read<int64>(starts[0], 10));
    EXPECT_EQ(10, starts[0][18]);
    EXPECT_EQ((std::vector<std::pair<DWORD, BYTE>>{{kAlice, US_PLAYING}}), room.statuses);

    game->Advance(10000);
    EXPECT_EQ(BrnnGame::PHASE_OPEN, game->GetPhase());
    const std::vector<Bytes> ends = room.To(kAlice, BRNN_SUB_S_GAME_END);
    ASSERT_EQ(1u, ends.size());
    ASSERT_EQ(72u, ends[0].size());
    EXPECT_EQ(12, ends[0][0]);
    EXPECT_EQ(0, std::memcmp(&ends[0][1], game->GetLastResult().cbTableCards, 25));
    game->Advance(12000);
    EXPECT_EQ(BrnnGame::PHASE_FREE, game->GetPhase());
    EXPECT_EQ(1u, room.To(kAlice, BRNN_SUB_S_GAME_FREE).size());  // the first came before her scene
    EXPECT_EQ(kAlice, room.statuses.back().first);
    EXPECT_EQ(US_SIT, room.statuses.back().second);
    EXPECT_EQ(1, game->GetRoundCount());
    // Several rounds in one step.
    game->Advance(3 * 25000);
    EXPECT_EQ(4, game->GetRoundCount());
    for (const Sent& s : room.sent) EXPECT_NE(kBob, s.dwUserID);
}

// A player's bets and his applications for the banker seat in a round are capped; what goes
// beyond is dropped and nobody else hears of it; a cancel always goes.
TEST_F(BrnnGameTest, APlayersBetsAndBankerRequestsOfARoundAreCapped) {
    AliceBanks();
    for (int i = 0; i < BrnnGame::kMaxBetsPerRound + 20; ++i) ASSERT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(1, 100)));
    EXPECT_EQ(BrnnGame::kMaxBetsPerRound * 100, game->GetAreaTotal(1));
    EXPECT_EQ(size_t(BrnnGame::kMaxBetsPerRound), room.To(kCarol, BRNN_SUB_S_PLACE_JETTON).size());
    ASSERT_TRUE(Request(kCarol, BRNN_SUB_C_PLACE_JETTON, Bet(2, 100)));  // Carol's own count
    EXPECT_EQ(100, game->GetAreaTotal(2));

    // Applications and cancels in turn: the applications stop at the cap, the last cancel still goes.
    for (int i = 0; i < BrnnGame::kMaxBankerRequestsPerRound + 5; ++i) {
        ASSERT_TRUE(Request(kBob, BRNN_SUB_C_APPLY_BANKER));
        ASSERT_TRUE(Request(kBob, BRNN_SUB_C_CANCEL_BANKER));
    }
    EXPECT_EQ(size_t(BrnnGame::kMaxBankerRequestsPerRound), room.To(kCarol, BRNN_SUB_S_APPLY_BANKER).size());
    EXPECT_EQ(size_t(BrnnGame::kMaxBankerRequestsPerRound), room.To(kCarol, BRNN_SUB_S_CANCEL_BANKER).size());
    EXPECT_TRUE(game->GetBankerQueue().empty());
    // The next round starts afresh.
    game->Advance(options.nBetMs + options.nOpenMs + options.nFreeMs);
    ASSERT_EQ(BrnnGame::PHASE_BET, game->GetPhase());
    room.users[kBob].lScore = room.ledger[kBob] = 2000000;  // whatever the round took, he still qualifies
    ASSERT_TRUE(Request(kBob, BRNN_SUB_C_APPLY_BANKER));
    ASSERT_EQ(1u, game->GetBankerQueue().size());
    ASSERT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(3, 100)));
    EXPECT_EQ(100, game->GetAreaTotal(3));
}

TEST_F(BrnnGameTest, TheServerTakesOnlyBetsWithinTheLimits) {
    AliceBanks();
    EXPECT_EQ(100000, game->GetMaxBet(kBob));    // 1,000,000 covers ten times 100,000
    EXPECT_EQ(0, game->GetMaxBet(kAlice));       // the banker
    struct Case {
        const char* what;
        DWORD user;
        Bytes bet;
        bool taken;
    } cases[] = {
        {"no area 0", kBob, Bet(0, 1000), false},
        {"no area 5", kBob, Bet(5, 1000), false},
        {"not a chip", kBob, Bet(1, 1234), false},
        {"negative", kBob, Bet(1, -1000), false},
        {"the banker", kAlice, Bet(1, 1000), false},
        {"more than ten times covered", kBob, Bet(1, 1000000), false},
        {"a chip", kBob, Bet(1, 100000), true},
        {"own cover used up", kBob, Bet(2, 100), false},
        {"Carol: 200,000 covers 20,000", kCarol, Bet(3, 10000), true},
        {"Carol again", kCarol, Bet(4, 10000), true},
        {"Carol beyond", kCarol, Bet(4, 1000), false},
    };
    int64 totals[5] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room.sent.clear();
        EXPECT_TRUE(Request(c.user, BRNN_SUB_C_PLACE_JETTON, c.bet));
        const std::vector<Bytes> echoes = room.To(kAlice, BRNN_SUB_S_PLACE_JETTON);
        ASSERT_EQ(c.taken ? 1u : 0u, echoes.size());
        if (c.taken) {
            const BYTE area = c.bet[0];
            totals[area] += Read<int64>(c.bet, 1);
            EXPECT_EQ(room.users[c.user].wChairID, Read<WORD>(echoes[0], 0));
            EXPECT_EQ(area, echoes[0][2]);
            EXPECT_EQ(Read<int64>(c.bet, 1), Read<int64>(echoes[0], 3));
            EXPECT_EQ(3u, room.To(kBob, BRNN_SUB_S_PLACE_JETTON).size() + room.To(kCarol, BRNN_SUB_S_PLACE_JETTON).size() +
                              room.To(kAlice, BRNN_SUB_S_PLACE_JETTON).size());
        }
    }
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(totals[a], game->GetAreaTotal(a)) << a;
    // A request of the wrong size drops the connection; an unknown one too.
    EXPECT_FALSE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bytes(8)));
    EXPECT_FALSE(Request(kBob, BRNN_SUB_C_APPLY_BANKER, Bytes(1)));
    EXPECT_FALSE(Request(kBob, 77));
    // Outside the betting phase nothing is taken.
    game->Advance(options.nBetMs);
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(1, 100)));
    EXPECT_EQ(100000, game->GetUserBet(kBob, 1));
}

TEST_F(BrnnGameTest, TheBankersCoverLimitsTheTable) {
    options.lApplyBankerCondition = 100000;
    Make();
    Join(kAlice, 3, 150000);  // a poor banker covers 15,000
    Join(kBob, 4, 100000000);
    ASSERT_TRUE(Request(kAlice, BRNN_SUB_C_APPLY_BANKER));
    game->Advance(options.nFreeMs + options.nBetMs + options.nOpenMs + options.nFreeMs);
    ASSERT_EQ(kAlice, game->GetBankerUserID());
    EXPECT_EQ(15000, game->GetMaxBet(kBob));
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(1, 10000)));
    EXPECT_EQ(5000, game->GetMaxBet(kBob));
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(2, 10000)));
    EXPECT_EQ(0, game->GetUserBet(kBob, 2));
}

TEST_F(BrnnGameTest, SettlementPaysTheMultiplesAndWritesTheLedger) {
    AliceBanks();
    // Banker bull 8; area 1 bull-bull (x10), area 2 bull 7, area 3 four nines (x10), area 4 no bull.
    const BYTE cards[5][5] = {{0x0A, 0x14, 0x16, 0x23, 0x25},
                              {0x3D, 0x3C, 0x3B, 0x25, 0x35},
                              {0x03, 0x17, 0x0D, 0x22, 0x25},
                              {0x09, 0x19, 0x29, 0x39, 0x01},
                              {0x11, 0x12, 0x24, 0x26, 0x39}};
    game->SetNextCards(cards);
    ASSERT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(1, 10000)));
    ASSERT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(2, 10000)));
    ASSERT_TRUE(Request(kCarol, BRNN_SUB_C_PLACE_JETTON, Bet(4, 10000)));
    ASSERT_TRUE(Request(kCarol, BRNN_SUB_C_PLACE_JETTON, Bet(3, 1000)));
    game->Advance(options.nBetMs);

    const BrnnGame::RoundResult& r = game->GetLastResult();
    EXPECT_TRUE(r.bAreaWin[1]);
    EXPECT_FALSE(r.bAreaWin[2]);
    EXPECT_TRUE(r.bAreaWin[3]);
    EXPECT_FALSE(r.bAreaWin[4]);
    EXPECT_EQ(10, r.cbMultiple[1]);
    EXPECT_EQ(8, r.cbMultiple[2]);  // the banker's bull 8 wins
    EXPECT_EQ(10, r.cbMultiple[3]);
    EXPECT_EQ(8, r.cbMultiple[4]);
    const int64 bob = 10000 * 10 - 10000 * 8, carol = -10000 * 8 + 1000 * 10;
    EXPECT_EQ(bob, r.deltas.at(kBob));
    EXPECT_EQ(carol, r.deltas.at(kCarol));
    EXPECT_EQ(-(bob + carol), r.lBankerDelta);
    EXPECT_EQ(1000000 + bob, room.ledger[kBob]);
    EXPECT_EQ(200000 + carol, room.ledger[kCarol]);
    EXPECT_EQ(50000000 - bob - carol, room.ledger[kAlice]);
    EXPECT_EQ(room.ledger[kBob], room.users[kBob].lScore);

    // Each player's game end: own result, own bet, the banker's result, the score after.
    const Bytes end = room.To(kCarol, BRNN_SUB_S_GAME_END).at(0);
    EXPECT_EQ(carol, Read<int64>(end, 48));
    EXPECT_EQ(11000, Read<int64>(end, 28));
    EXPECT_EQ(-(bob + carol), Read<int64>(end, 56));
    EXPECT_EQ(200000 + carol, Read<int64>(end, 64));
    EXPECT_EQ(1, Read<std::int32_t>(end, 44));  // the banker's first round
    EXPECT_EQ(-(bob + carol), Read<int64>(end, 36));
    EXPECT_EQ(-(bob + carol), Read<int64>(room.To(kAlice, BRNN_SUB_S_GAME_END).at(0), 48));
    // The road has the round.
    ASSERT_FALSE(game->GetRecords().empty());
    const tagServerGameRecord last = game->GetRecords().back();
    EXPECT_EQ((std::vector<BYTE>{1, 0, 1, 0}), std::vector<BYTE>(last.cbAreaWin, last.cbAreaWin + 4));
}

TEST_F(BrnnGameTest, TheBankerQueueAppliesCancelsGrabsAndRotates) {
    Make();
    Join(kAlice, 3, 50000000);
    Join(kBob, 4, 2000000);
    Join(kCarol, 5, 1200000);
    EXPECT_TRUE(Request(kAlice, BRNN_SUB_C_APPLY_BANKER));
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_APPLY_BANKER));
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_APPLY_BANKER));  // once only
    EXPECT_TRUE(Request(kCarol, BRNN_SUB_C_GRAB_BANKER));  // 1,200,000 < 1,500,000: refused
    ASSERT_EQ(2u, game->GetBankerQueue().size());
    room.ledger[kCarol] = room.users[kCarol].lScore = 1500000;
    EXPECT_TRUE(Request(kCarol, BRNN_SUB_C_GRAB_BANKER));  // behind entry 0
    std::vector<DWORD> queue;
    for (auto& e : game->GetBankerQueue()) queue.push_back(e.dwUserID);
    EXPECT_EQ((std::vector<DWORD>{kAlice, kCarol, kBob}), queue);
    auto chairs = [&](WORD wSub) {
        std::vector<WORD> out;
        for (const Bytes& b : room.To(kBob, wSub)) out.push_back(Read<WORD>(b, 0));
        return out;
    };
    EXPECT_EQ((std::vector<WORD>{3, 4}), chairs(BRNN_SUB_S_APPLY_BANKER));
    EXPECT_EQ((std::vector<WORD>{5}), chairs(BRNN_SUB_S_COMPETE_BANKER));

    // A newcomer is told the queue after his scene.
    room.sent.clear();
    Join(10004, 6, 1000);
    EXPECT_EQ(2u, room.To(10004, BRNN_SUB_S_APPLY_BANKER).size());
    EXPECT_EQ(1u, room.To(10004, BRNN_SUB_S_COMPETE_BANKER).size());

    // The next free phase seats the first of the queue.
    game->Advance(options.nFreeMs + options.nBetMs + options.nOpenMs);
    EXPECT_EQ(kAlice, game->GetBankerUserID());
    const Bytes change = room.To(kBob, BRNN_SUB_S_CHANGE_BANKER).at(0);
    EXPECT_EQ(3, Read<WORD>(change, 0));
    EXPECT_EQ(50000000, Read<int64>(change, 2));

    // Cancel: out of the queue at once; the banker only in the free phase.
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_CANCEL_BANKER));
    EXPECT_EQ((std::vector<WORD>{4}), chairs(BRNN_SUB_S_CANCEL_BANKER));
    game->Advance(options.nFreeMs);  // betting
    EXPECT_TRUE(Request(kAlice, BRNN_SUB_C_CANCEL_BANKER));
    EXPECT_EQ(kAlice, game->GetBankerUserID());
    game->Advance(options.nBetMs + options.nOpenMs);  // the next free phase
    EXPECT_EQ(kCarol, game->GetBankerUserID());
    EXPECT_EQ(5, Read<WORD>(room.To(kBob, BRNN_SUB_S_CHANGE_BANKER).back(), 0));

    // A banker who leaves in the free phase hands the seat on at once, before he is gone; with
    // nobody waiting the seat is empty.
    room.sent.clear();
    game->OnUserLeaving(kCarol);
    room.users.erase(kCarol);
    EXPECT_EQ(0u, game->GetBankerUserID());
    EXPECT_EQ(0xFFFF, Read<WORD>(room.To(kBob, BRNN_SUB_S_CHANGE_BANKER).at(0), 0));

    // Rounds are limited: after two rounds the next in the queue takes over.
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_APPLY_BANKER));
    EXPECT_TRUE(Request(kAlice, BRNN_SUB_C_APPLY_BANKER));
    game->Advance(options.nFreeMs + options.nBetMs + options.nOpenMs);
    EXPECT_EQ(kBob, game->GetBankerUserID());
    for (int i = 0; i < 2; ++i) game->Advance(options.nFreeMs + options.nBetMs + options.nOpenMs);
    EXPECT_EQ(kAlice, game->GetBankerUserID());
    // A player who leaves the queue is named while he still sits.
    room.sent.clear();
    EXPECT_TRUE(Request(kBob, BRNN_SUB_C_APPLY_BANKER));
    game->OnUserLeaving(kBob);
    EXPECT_EQ((std::vector<WORD>{4}), chairs(BRNN_SUB_S_CANCEL_BANKER));
    EXPECT_TRUE(game->GetBankerQueue().empty());
}

TEST_F(BrnnGameTest, BotsFillTheSeatAndBetTheSameWayForTheSameSeed) {
    options.nBotCount = 6;
    options.lBotScore = 50000000;
    auto play = [&](std::uint32_t seed) {
        options.nSeed = seed;
        room = FakeRoom();
        Make();
        Join(kAlice, 3, 1000000);
        for (int i = 0; i < 3; ++i) game->Advance(options.nFreeMs + options.nBetMs + options.nOpenMs);
        std::vector<Sent> sent = room.sent;
        return sent;
    };
    const std::vector<Sent> a = play(11);
    EXPECT_EQ(6u, game->GetBots().size());
    EXPECT_NE(0u, game->GetBankerUserID());  // a bot holds the seat
    EXPECT_FALSE(game->GetBankerQueue().empty());
    size_t nBets = 0;
    for (const Sent& s : a) nBets += s.wSub == BRNN_SUB_S_PLACE_JETTON && s.wMain == MAINID_GF_GAME;
    EXPECT_GT(nBets, 0u);
    // Bots sit at the highest chairs.
    for (DWORD bot : game->GetBots()) EXPECT_GE(room.users[bot].wChairID, 94);

    const std::vector<Sent> b = play(11);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].wSub == b[i].wSub && a[i].data == b[i].data) << i;
    const std::vector<Sent> c = play(12);
    bool bDiffer = a.size() != c.size();
    for (size_t i = 0; !bDiffer && i < a.size(); ++i) bDiffer = a[i].data != c[i].data;
    EXPECT_TRUE(bDiffer);
}

TEST_F(BrnnGameTest, ScenesInTheBettingAndOpeningPhases) {
    AliceBanks();
    ASSERT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(2, 100000)));
    game->Advance(4000);
    room.sent.clear();
    Join(10004, 6, 300000);
    EXPECT_EQ(100, room.To(10004, SUBID_GF_OPTION, MAINID_GF_FRAME).at(0)[0]);
    Bytes scene = room.To(10004, SUBID_GF_SCENE, MAINID_GF_FRAME).at(0);
    ASSERT_EQ(200u, scene.size());
    EXPECT_EQ(100000, Read<int64>(scene, 16));   // area 2
    EXPECT_EQ(300000, Read<int64>(scene, 80));   // usable
    EXPECT_EQ(3, Read<WORD>(scene, 129));        // banker chair
    EXPECT_EQ(50000000, Read<int64>(scene, 141));
    EXPECT_EQ(6, scene[198]);                    // 6 s of betting left
    EXPECT_EQ(100, scene[199]);
    for (int i = 104; i < 129; ++i) EXPECT_EQ(0, scene[i]);  // no cards while betting
    // The newcomer may bet his share at once.
    EXPECT_EQ(30000, game->GetMaxBet(10004));

    game->Advance(options.nBetMs);
    room.sent.clear();
    Join(10005, 7, 300000);
    scene = room.To(10005, SUBID_GF_SCENE, MAINID_GF_FRAME).at(0);
    EXPECT_EQ(101, scene[199]);
    EXPECT_EQ(0, std::memcmp(&scene[104], game->GetLastResult().cbTableCards, 25));
    const Bytes road = room.To(10005, BRNN_SUB_S_SEND_RECORD).at(0);
    EXPECT_EQ(4 * game->GetRecords().size(), road.size());
}

// A result the store can neither keep nor owe (a full disk) is not shown, neither in the end
// message nor in the road or a newcomer's scene: the round stands still at its opening, the
// players are told why, once, and no new round starts; once the store takes it the result is
// shown as it was dealt and paid.
TEST_F(BrnnGameTest, AResultTheStoreCannotTakeIsShownOnlyOnceStored) {
    AliceBanks();
    ASSERT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(1, 10000)));
    const size_t nRecords = game->GetRecords().size();
    room.bStoreFails = true;
    game->Advance(options.nBetMs);
    ASSERT_EQ(BrnnGame::PHASE_OPEN, game->GetPhase());
    for (int i = 0; i < 120; ++i) game->Advance(1000);
    for (DWORD dwUserID : {kAlice, kBob}) {
        EXPECT_TRUE(room.To(dwUserID, BRNN_SUB_S_GAME_END).empty()) << "a result the store did not take was shown";
        EXPECT_EQ(std::vector<std::string>{kTextResultWaiting}, room.Texts(dwUserID));
    }
    EXPECT_EQ(nRecords, game->GetRecords().size());
    EXPECT_EQ(BrnnGame::PHASE_OPEN, game->GetPhase());
    EXPECT_EQ(2, game->GetRoundCount());
    EXPECT_EQ(1000000, room.ledger[kBob]);
    room.sent.clear();
    Join(kCarol, 5, 200000);  // the scene of a newcomer shows no cards yet
    const Bytes scene = room.To(kCarol, SUBID_GF_SCENE, MAINID_GF_FRAME).at(0);
    ASSERT_EQ(sizeof(BRNN_CMD_S_StatusPlay), scene.size());
    const size_t nCards = offsetof(BRNN_CMD_S_StatusPlay, cbTableCards);
    EXPECT_EQ(Bytes(25, 0), Bytes(scene.begin() + nCards, scene.begin() + nCards + 25));

    room.bStoreFails = false;
    game->Advance(kStoreRetryMs);
    ASSERT_EQ(1u, room.To(kBob, BRNN_SUB_S_GAME_END).size());
    EXPECT_EQ(nRecords + 1, game->GetRecords().size());
    EXPECT_EQ(1000000 + game->GetLastResult().deltas.at(kBob), room.ledger[kBob]);
}

// A clock step that ends the betting and would run past the opening and the next free phase
// stops where the result waits for the store: no new round starts under it.
TEST_F(BrnnGameTest, ARoundWaitingForTheStoreStopsALongClockStep) {
    AliceBanks();
    ASSERT_TRUE(Request(kBob, BRNN_SUB_C_PLACE_JETTON, Bet(1, 10000)));
    const int nRounds = game->GetRoundCount();
    room.bStoreFails = true;
    room.sent.clear();
    game->Advance(options.nBetMs + options.nOpenMs + options.nFreeMs + options.nBetMs);
    EXPECT_EQ(BrnnGame::PHASE_OPEN, game->GetPhase());
    EXPECT_EQ(nRounds + 1, game->GetRoundCount());
    EXPECT_TRUE(room.To(kBob, BRNN_SUB_S_GAME_FREE).empty()) << "a new round began under a waiting result";
    EXPECT_EQ(10000, game->GetUserBet(kBob, 1));

    room.bStoreFails = false;
    game->Advance(kStoreRetryMs);
    ASSERT_EQ(1u, room.To(kBob, BRNN_SUB_S_GAME_END).size());
    EXPECT_EQ(1000000 + game->GetLastResult().deltas.at(kBob), room.ledger[kBob]);
    EXPECT_EQ(BrnnGame::PHASE_OPEN, game->GetPhase());
}

}  // namespace
