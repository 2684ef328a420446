// Floods over 127.0.0.1: one bare client sends its game requests as fast as its socket takes them
// (twenty thousand, far more than 10,000 a second) while a second player at the same table keeps
// its link: it hears at most the capped part of the flood, and the round's messages (or its own
// shots) keep coming on the room's own clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "BRNNMessages.h"
#include "FishGame.h"
#include "JSYSMessages.h"
#include "LedgerAuditSupport.h"
#include "LkpyMessages.h"
#include "RoomServer.h"
#include "TurntableGame.h"
#include "BrnnGame.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kFlooder = 10001, kWatcher = 10002;
const int kFloodRequests = 20000;

struct Request {
    WORD wSub;
    std::vector<BYTE> data;
};

// A kind of room, the requests its flood cycles through, and what the watcher may hear of them.
struct FloodCase {
    const char* what;
    WORD wKind;
    WORD wStart, wEnd, wFree;          // the round's messages
    std::vector<Request> requests;
    std::vector<WORD> heard;           // the broadcasts the requests may cause
    size_t nMostHeard;                 // the caps of the flooder's requests, and the bots' few bets
};

// A room of the case's kind on its own clock, with short phases.
class FloodRoom {
public:
    explicit FloodRoom(const FloodCase& c) {
        store.AddDemoAccounts();
        for (DWORD dwUser : {kFlooder, kWatcher}) store.SetGameScore(dwUser, c.wKind, 2000000000);
        RoomConfig config;
        config.wKindID = c.wKind;
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.gameOptions.nSeed = 13;
        config.gameOptions.nBotCount = c.wKind == 165 ? 3 : 0;  // the hundred-player bots keep a banker
        config.gameOptions.lApplyBankerCondition = 1000000;
        config.gameOptions.nFreeMs = 200;
        config.gameOptions.nBetMs = 2500;  // the flood (a fraction of a second) fits into it on a loaded machine
        config.gameOptions.nOpenMs = 200;
        room.reset(new RoomServer(store, config));
    }
    bool Start() { return room->Start("127.0.0.1", 0); }
    void Enter(RawTestClient& client, DWORD dwUserID, WORD wChair) {
        ASSERT_TRUE(SitInRoom(client, room->GetPort(), dwUserID, 0, wChair));
    }

    ledgertest::AuditedStore store;
    std::unique_ptr<RoomServer> room;
};

TEST(HouseFloodTest, AFloodOfBetsLeavesTheOtherPlayersLinkAndRoundAlone) {
    const FloodCase cases[] = {
        {"turntable: bets and clears", 2003, JSYS_SUB_S_GAME_START, JSYS_SUB_S_GAME_END, JSYS_SUB_S_GAME_FREE,
         {{JSYS_SUB_C_PLACE_BET, TurntableBet(3, 1000)}, {JSYS_SUB_C_PLACE_BET, TurntableBet(5, 1)},
          {JSYS_SUB_C_CLEAR_BET, {}}},
         {JSYS_SUB_S_PLAY_BET, JSYS_SUB_S_BET_CLEAR},
         size_t(TurntableGame::kMaxBetsPerRound + TurntableGame::kMaxClearsPerRound)},
        {"hundred-player: bets and the banker queue", 165, BRNN_SUB_S_GAME_START, BRNN_SUB_S_GAME_END,
         BRNN_SUB_S_GAME_FREE,
         {{BRNN_SUB_C_PLACE_JETTON, BrnnBet(1, 100)}, {BRNN_SUB_C_APPLY_BANKER, {}}, {BRNN_SUB_C_CANCEL_BANKER, {}},
          {BRNN_SUB_C_GRAB_BANKER, {}}},
         {BRNN_SUB_S_PLACE_JETTON, BRNN_SUB_S_APPLY_BANKER, BRNN_SUB_S_CANCEL_BANKER, BRNN_SUB_S_COMPETE_BANKER},
         // the flood may reach into the next free phase, whose banker requests count afresh
         size_t(BrnnGame::kMaxBetsPerRound + 4 * BrnnGame::kMaxBankerRequestsPerRound + 3 * 3 + 6)},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.what);
        FloodRoom fixture(c);
        ASSERT_TRUE(fixture.Start());
        RoomServer* room = fixture.room.get();
        RawTestClient flooder, watcher;
        fixture.Enter(flooder, kFlooder, 1);
        fixture.Enter(watcher, kWatcher, 2);
        ASSERT_TRUE(watcher.WaitFor(MAINID_GF_GAME, c.wStart, nullptr, kWaitMs));
        if (c.wKind == 2003) room->WithGame([](RoomGame* g) { static_cast<TurntableGame*>(g)->SetNextResult(5, 0); });

        const size_t nBefore = watcher.GetHistory().size();
        bool bSent = true;
        double fSeconds = 0;
        std::thread flood([&] {
            const auto started = std::chrono::steady_clock::now();
            for (int i = 0; i < kFloodRequests && bSent; ++i) {
                const Request& r = c.requests[static_cast<size_t>(i) % c.requests.size()];
                bSent = flooder.Send(MAINID_GF_GAME, r.wSub, r.data);
            }
            fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        });
        // The round goes on by the room's clock while the flood comes in, and the watcher hears it.
        ClientPacket end;
        const bool bEnd = watcher.WaitFor(MAINID_GF_GAME, c.wEnd, &end, kWaitMs);
        flood.join();
        ASSERT_TRUE(bSent);
        ASSERT_TRUE(bEnd);
        ASSERT_TRUE(watcher.WaitFor(MAINID_GF_GAME, c.wFree, nullptr, kWaitMs));
        ASSERT_TRUE(watcher.WaitFor(MAINID_GF_GAME, c.wStart, nullptr, kWaitMs));
        // Everything the flood sent has been handled: a last request comes after it.
        ASSERT_TRUE(flooder.Send(MAINID_GF_GAME, c.requests[0].wSub, c.requests[0].data));
        size_t nHeard = 0;
        const std::vector<ClientPacket>& history = watcher.GetHistory();
        for (size_t i = nBefore; i < history.size(); ++i)
            for (WORD wSub : c.heard)
                if (history[i].wMainCmdID == MAINID_GF_GAME && history[i].wSubCmdID == wSub) ++nHeard;
        EXPECT_LE(nHeard, c.nMostHeard);
        EXPECT_GT(nHeard, 0u);
        EXPECT_EQ(2u, room->GetConnectionCount());
        EXPECT_TRUE(watcher.IsConnected());
        std::printf("%s: %d requests sent in %.2f s; the watcher heard %zu of them\n", c.what, kFloodRequests, fSeconds,
                    nHeard);
    }
}

// A flood of shots at a fish table: the flooder's seat fires no faster than a client's cool-down
// allows, its refusals reach only the flooder (and at most once a client frame), and the other
// person at the table exchanges and fires as usual meanwhile.
TEST(HouseFloodTest, AFloodOfShotsLeavesTheOtherPlayersLinkAndShotsAlone) {
    const WORD wKind = 2011;
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    for (DWORD dwUser : {kFlooder, kWatcher}) store.SetGameScore(dwUser, wKind, 100000000);
    RoomConfig config;
    config.wKindID = wKind;
    config.wTableCount = 1;
    config.wChairCount = 8;
    config.gameOptions.nSeed = 17;
    config.gameOptions.nFishBots = 0;
    RoomServer room(store, config);
    ASSERT_TRUE(room.Start("127.0.0.1", 0));
    const auto enter = [&](RawTestClient& client, DWORD dwUserID, WORD wChair) {
        ASSERT_TRUE(SitInRoom(client, room.GetPort(), dwUserID, 0, wChair));
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(client.Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{1}));
            ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, nullptr, kWaitMs));
        }
    };
    RawTestClient flooder, watcher;
    enter(flooder, kFlooder, 1);
    enter(watcher, kWatcher, 5);
    const size_t nBefore = watcher.GetHistory().size();
    CMD_C_UserFire fire = {LkpyBulletClass(10), 3.0f, 10, 0};
    const BYTE* pFire = reinterpret_cast<const BYTE*>(&fire);
    const std::vector<BYTE> request(pFire, pFire + sizeof(fire));

    bool bSent = true;
    double fSeconds = 0;
    const auto started = std::chrono::steady_clock::now();
    std::thread flood([&] {
        for (int i = 0; i < kFloodRequests && bSent; ++i) bSent = flooder.Send(MAINID_GF_GAME, LKPY_SUB_C_USER_FIRE, request);
        fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    });
    // Meanwhile the watcher fires a burst of its own; each shot comes back.
    for (int i = 0; i < FishGame::kFireBurst; ++i) {
        ASSERT_TRUE(watcher.Send(MAINID_GF_GAME, LKPY_SUB_C_USER_FIRE, request));
        ClientPacket packet;
        bool bOwn = false;
        while (!bOwn && watcher.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_USER_FIRE, &packet, kWaitMs)) bOwn = U16(packet.data, 8) == 5;
        ASSERT_TRUE(bOwn) << i;
    }
    flood.join();
    ASSERT_TRUE(bSent);
    // Everything the flood sent has been handled: an exchange after it comes back.
    ASSERT_TRUE(flooder.Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{1}));
    ClientPacket exchanged;
    bool bExchanged = false;
    while (!bExchanged && watcher.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, &exchanged, kWaitMs))
        bExchanged = U16(exchanged.data, 0) == 1;
    ASSERT_TRUE(bExchanged);
    const double fElapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    size_t nShotsHeard = 0, nOtherHeard = 0;
    const std::vector<ClientPacket>& history = watcher.GetHistory();
    for (size_t i = nBefore; i < history.size(); ++i) {
        if (history[i].wMainCmdID != MAINID_GF_GAME) continue;
        if (history[i].wSubCmdID == LKPY_SUB_S_USER_FIRE && U16(history[i].data, 8) == 1) ++nShotsHeard;
        else if (history[i].wSubCmdID == LKPY_SUB_S_EXCHANGE_FISHSCORE && U16(history[i].data, 0) == 1 && I64(history[i].data, 2) == 0)
            ++nOtherHeard;  // a refusal's answer would be the flooder's alone
    }
    // The room's clock ran no longer than the wall clock: its rule allows the burst and a shot per
    // gap since.
    EXPECT_GE(nShotsHeard, size_t(FishGame::kFireBurst));
    EXPECT_LE(nShotsHeard, size_t(FishGame::kFireBurst + fElapsedMs / RoomGameOptions().nFishFireGapMs + 1));
    EXPECT_EQ(0u, nOtherHeard);
    EXPECT_EQ(2u, room.GetConnectionCount());
    EXPECT_TRUE(watcher.IsConnected());
    std::printf("fish: %d shots sent in %.2f s; the watcher heard %zu of them\n", kFloodRequests, fSeconds, nShotsHeard);
}

}  // namespace
