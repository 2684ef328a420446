// The servers' ledger with durable commits, in a folder on the disk: one-gold deposits, a
// six-player settlement (one group over the six players' holds; and a whole hand, the six stakes
// with it), a fish exchange, a fish catch's seat sync; and the logins of other players while one
// link sends 10,000 one-gold deposits (their latency: the figure that matters to the players).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AccountStore.h"
#include "LobbyServer.h"
#include "PacketCodec.h"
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
    std::vector<std::string> names;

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
            names.push_back(name);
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

// A fish catch made durable before it is shown: the seat synced to its new balance (the shots
// since the last sync and the catch, one transfer against the house). A room does one per catch.
void BM_FishCatchSync(benchmark::State& state) {
    DiskStore disk;
    Ledger& ledger = disk.store.GetLedger();
    if (ledger.SeatExchange(disk.players[0], kFishKind, 1000000, "exchange") != LedgerResult::Ok)
        state.SkipWithError("refused");
    int64 lSeat = 1000000;
    int64 nCatch = 0;
    for (auto _ : state) {
        lSeat += ++nCatch % 2 == 0 ? 900 : -850;  // a catch after a few shots, or shots only since
        if (ledger.SeatSync(disk.players[0], kFishKind, lSeat, "fish play") != LedgerResult::Ok)
            state.SkipWithError("refused");
    }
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

// A link that logs on and writes all its deposits at once, from a thread of its own (the lobby
// reads them as it serves them); the answers are left unread.
class Depositor {
public:
    Depositor(WORD wPort, const std::string& account, DWORD dwUserID, int nDeposits) {
        m_nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(wPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_nSocket < 0 || connect(m_nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) std::abort();
        CClientPacketCodec codec;
        std::vector<BYTE> wire(TCP_WORK_BUFFER);
        const std::vector<BYTE> logon = LogonRequest(account);
        const size_t nLogon = codec.EncodePacket(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, logon.data(), logon.size(),
                                                 wire.data(), wire.size());
        m_Bytes.assign(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(nLogon));
        const std::vector<BYTE> save = SaveRequest(dwUserID, kKind, 1);
        for (int i = 0; i < nDeposits; ++i) {
            const size_t n = codec.EncodePacket(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save.data(), save.size(),
                                                wire.data(), wire.size());
            m_Bytes.insert(m_Bytes.end(), wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(n));
        }
        m_Thread = std::thread([this] {
            for (size_t done = 0; done < m_Bytes.size();) {
                const ssize_t n = send(m_nSocket, m_Bytes.data() + done, m_Bytes.size() - done, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) std::abort();
                done += static_cast<size_t>(n);
            }
        });
    }
    ~Depositor() {
        m_Thread.join();
        close(m_nSocket);
    }

private:
    int m_nSocket = -1;
    std::vector<BYTE> m_Bytes;
    std::thread m_Thread;
};

// One link sends 10,000 one-gold deposits at once; meanwhile other players log on, one after
// the other, each on a fresh link. Counters: the logins' latency from the connect (worst, 99th
// percentile, median, how many over 100 ms; ms), the worst from the logon request to its answer
// (ms), how many logins were done while the deposits ran, and how long the deposits took (s).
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
        const auto bank = [&] {
            Account account;
            disk.store.FindUser(disk.players[0], &account);
            return account.lBankScore;
        };
        const int64 lDone = bank() + kDeposits;
        const auto start = std::chrono::steady_clock::now();
        Depositor depositor(lobby.GetPort(), disk.names[0], disk.players[0], kDeposits);
        // Logins one after the other for as long as the deposits run (at least one).
        std::vector<double> latencies, answers, connects;  // from the connect, and from the logon request
        const auto ms = [](std::chrono::steady_clock::time_point since) {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
        };
        do {
            RawTestClient player;
            const auto t0 = std::chrono::steady_clock::now();
            if (!player.Connect("127.0.0.1", lobby.GetPort())) std::abort();
            const auto t1 = std::chrono::steady_clock::now();
            if (!player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo02")) ||
                !player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, 120000))
                std::abort();
            answers.push_back(ms(t1));
            latencies.push_back(ms(t0));
            connects.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        } while (bank() < lDone);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::sort(latencies.begin(), latencies.end());
        std::sort(answers.begin(), answers.end());
        state.counters["login_max_ms"] = latencies.back();
        state.counters["login_p99_ms"] = latencies[latencies.size() * 99 / 100];
        state.counters["login_median_ms"] = latencies[latencies.size() / 2];
        state.counters["logins_over_100ms"] =
            static_cast<double>(latencies.end() - std::upper_bound(latencies.begin(), latencies.end(), 100.0));
        state.counters["answer_max_ms"] = answers.back();
        std::sort(connects.begin(), connects.end());
        state.counters["connect_max_ms"] = connects.back();
        state.counters["connect_p99_ms"] = connects[connects.size() * 99 / 100];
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
BENCHMARK(BM_FishCatchSync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoginsBesideDeposits)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
