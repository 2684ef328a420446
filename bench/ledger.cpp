// The servers' ledger with durable commits, in a folder on the disk: one-gold deposits, a
// six-player settlement (one group over the six players' holds; and a whole hand, the six stakes
// with it), a fish exchange; and the logins of other players while one link sends 10,000
// one-gold deposits (their latency: the figure that matters to the players).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AccountStore.h"
#include "LobbyServer.h"
#include "RawTestClient.h"
#include "ServerProtocol.h"

using namespace hallserver;

namespace {

const WORD kKind = 163;
const WORD kFishKind = 2010;
const int kPlayers = 6;

// A store in a fresh folder on the disk (not /dev/shm: the writes are synced).
struct DiskStore {
    std::string dir;
    std::string path;
    AccountStore store;
    std::vector<DWORD> players;

    DiskStore() {
        char tmpl[] = "/tmp/bench-ledger-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        path = dir + "/servers.db";
        if (!store.Open(path)) std::abort();
        store.SetServedKinds({kKind});
        for (int i = 0; i < kPlayers; ++i) {
            const std::string name = "player" + std::to_string(10 + i);
            const std::string digest = PasswordDigest("123456");
            Account created;
            if (store.Register(name, digest, digest, "", 0, 0, &created) != RegisterCheck::Ok) std::abort();
            players.push_back(created.dwUserID);
            store.SetGameScore(created.dwUserID, kKind, 1000000000);
            store.SetGameScore(created.dwUserID, kFishKind, 1000000000);
        }
    }
    ~DiskStore() {
        std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "left %s\n", dir.c_str());
    }
};

void BM_Deposit(benchmark::State& state) {
    DiskStore disk;
    for (auto _ : state)
        if (disk.store.SaveToBank(disk.players[0], kKind, 1, nullptr) != LedgerResult::Ok) state.SkipWithError("refused");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Each player's stake of a hand held.
bool Stake(Ledger& ledger, const HoldPlace& table, const std::vector<DWORD>& players) {
    for (DWORD dwUserID : players)
        if (ledger.Reserve(table, dwUserID, 100, "hand") != LedgerResult::Ok) return false;
    return true;
}

std::vector<SettleEntry> HandResults(const std::vector<DWORD>& players) {
    const int64 results[kPlayers] = {500, -100, -100, -100, -100, -100};
    std::vector<SettleEntry> entries;
    for (int i = 0; i < kPlayers; ++i) entries.push_back({players[i], results[i]});
    return entries;
}

// Six players' results of one hand: one group over their holds (the stakes, reserved before,
// are not timed).
void BM_SixPlayerSettlement(benchmark::State& state) {
    DiskStore disk;
    Ledger& ledger = disk.store.GetLedger();
    const HoldPlace table{kKind, "bench", "table 1"};
    const std::vector<SettleEntry> entries = HandResults(disk.players);
    for (auto _ : state) {
        state.PauseTiming();
        if (!Stake(ledger, table, disk.players)) state.SkipWithError("refused");
        state.ResumeTiming();
        if (ledger.Settle(table, entries, "hand") != LedgerResult::Ok) state.SkipWithError("refused");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// A whole hand of six: each stake held when it is made, then the settlement.
void BM_SixPlayerHand(benchmark::State& state) {
    DiskStore disk;
    Ledger& ledger = disk.store.GetLedger();
    const HoldPlace table{kKind, "bench", "table 1"};
    const std::vector<SettleEntry> entries = HandResults(disk.players);
    for (auto _ : state)
        if (!Stake(ledger, table, disk.players) || ledger.Settle(table, entries, "hand") != LedgerResult::Ok)
            state.SkipWithError("refused");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The gold of one fish exchange goes from the kind's score into the seat.
void BM_FishExchange(benchmark::State& state) {
    DiskStore disk;
    for (auto _ : state)
        if (disk.store.GetLedger().SeatExchange(disk.players[0], kFishKind, 100, "exchange") != LedgerResult::Ok)
            state.SkipWithError("refused");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

std::vector<BYTE> SaveRequest(DWORD dwUserID, WORD wKind, int64 lAmount) {
    RecordWriter r(SAVE_SCORE_REQUEST_SIZE);
    r.U32(0, dwUserID).U16(4, wKind).I64(6, lAmount);
    return r.Data();
}

std::vector<BYTE> LogonRequest(const std::string& account) {
    RecordWriter r(LOGON_REQUEST_SIZE);
    r.U32(2, LOGON_CLIENT_VERSION).U8(6, 64).Text(7, 33, PasswordDigest("123456")).Text(40, 32, account);
    return r.Data();
}

// One link sends 10,000 one-gold deposits at once; meanwhile other players log on, one after
// the other, each on a fresh link. Counters: the logins' worst and median latency (ms), how many
// logins were done while the deposits ran, and how long the deposits took in all (s).
void BM_LoginsBesideDeposits(benchmark::State& state) {
    const int kDeposits = 10000;
    for (auto _ : state) {
        DiskStore disk;
        LobbyServer lobby(disk.store);
        RoomListing room;
        room.wKindID = kKind;
        room.strAddress = "127.0.0.1";
        room.wPort = 1;
        lobby.AddRoom(room);
        if (!lobby.Start("127.0.0.1", 0)) std::abort();
        RawTestClient depositor;
        if (!depositor.Connect("127.0.0.1", lobby.GetPort())) std::abort();
        const std::vector<BYTE> save = SaveRequest(disk.players[0], kKind, 1);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kDeposits; ++i)
            if (!depositor.Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save)) std::abort();
        std::atomic<bool> bDone(false);
        std::thread answers([&] {
            for (int n = 0; n < kDeposits;)
                if (depositor.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_SUCCESS, nullptr, 120000)) ++n;
                else std::abort();
            bDone = true;
        });
        // Logins one after the other for as long as the deposits run (at least one).
        std::vector<double> latencies;
        do {
            RawTestClient player;
            const auto t0 = std::chrono::steady_clock::now();
            if (!player.Connect("127.0.0.1", lobby.GetPort()) ||
                !player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo02")) ||
                !player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, 120000))
                std::abort();
            latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        } while (!bDone);
        answers.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::sort(latencies.begin(), latencies.end());
        state.counters["login_max_ms"] = latencies.back();
        state.counters["login_median_ms"] = latencies[latencies.size() / 2];
        state.counters["deposits_s"] = seconds;
        state.counters["logins"] = static_cast<double>(latencies.size());
        lobby.Stop();
    }
}

}  // namespace

BENCHMARK(BM_Deposit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SixPlayerSettlement)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SixPlayerHand)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FishExchange)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoginsBesideDeposits)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
