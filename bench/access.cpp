// Password guessing against our lobby: how many wrong passwords one link and one address get
// checked a second (the logon's and the bank password's), and how long a player's logon takes
// while another program on his own address guesses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AccessGuard.h"
#include "AccountStore.h"
#include "LobbyServer.h"
#include "RawTestClient.h"
#include "ServerProtocol.h"

using namespace hallserver;

namespace {

typedef std::chrono::steady_clock Clock;
const int kWaitMs = 20000;
const DWORD kDemo01 = AccountStore::kFirstUserID;

double MsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::vector<BYTE> LogonRequest(const std::string& account, const std::string& password) {
    RecordWriter r(LOGON_REQUEST_SIZE);
    r.U32(2, LOGON_CLIENT_VERSION).U8(6, 64).Text(7, 33, PasswordDigest(password)).Text(40, 32, account);
    return r.Data();
}

std::vector<BYTE> BankPassCheck(DWORD dwUserID, const std::string& password) {
    RecordWriter r(BANK_PASS_REQUEST_SIZE);
    r.U32(0, dwUserID).Text(4, 33, PasswordDigest(password));
    return r.Data();
}

// One guess on the link: true when it was answered (right or wrong), false when the link is gone.
bool Guess(RawTestClient& link, bool bBank, unsigned nGuess) {
    const std::string password = "guess" + std::to_string(nGuess);
    if (!bBank) {
        if (!link.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", password))) return false;
        ClientPacket p;
        while (link.Receive(p, kWaitMs) == RecvResult::Packet)
            if (p.wMainCmdID == MAINID_MB_LOGON && (p.wSubCmdID == SUBID_GP_LOGON_ERROR || p.wSubCmdID == SUBID_GP_LOGON_FINISH))
                return true;
        return false;
    }
    if (!link.Send(MAINID_GP_USER_SERVICE, SUBID_GP_CHECK_BANK_PASS, BankPassCheck(kDemo01, password))) return false;
    ClientPacket p;
    while (link.Receive(p, kWaitMs) == RecvResult::Packet)
        if (p.wMainCmdID == MAINID_GP_USER_SERVICE &&
            (p.wSubCmdID == SUBID_GP_BANK_PASS_ERROR || p.wSubCmdID == SUBID_GP_BANK_PASS_OK))
            return true;
    return false;
}

// A link that may guess: the bank's guesses come on a fresh link of demo01's own address, which
// his live session lets act for him (his client's own road).
bool Open(RawTestClient& link, WORD wPort, const std::string& from) {
    return link.Connect("127.0.0.1", wPort, kWaitMs, from);
}

struct Lobby {
    AccountStore store;
    LobbyServer lobby{store};
    Lobby() {
        store.AddDemoAccounts();
        if (!lobby.Start("127.0.0.1", 0)) std::abort();
        // demo01 and demo02 logged on from 127.0.0.1 before (demo01's session there lets fresh
        // links act for him).
        for (const char* pszAccount : {"demo02", "demo01"}) {
            RawTestClient logon;
            if (!Open(logon, lobby.GetPort(), "") ||
                !logon.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(pszAccount, "123456")) ||
                !logon.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs))
                std::abort();
        }
    }
};

// One link guesses for two seconds, each guess after the answer to the one before; a link the
// lobby closes guesses no more. Counters: guesses checked in the two seconds, a second.
void BM_GuessesOnOneLink(benchmark::State& state) {
    const bool bBank = state.range(0) != 0;
    for (auto _ : state) {
        Lobby lobby;
        RawTestClient link;
        if (!Open(link, lobby.lobby.GetPort(), "")) std::abort();
        const Clock::time_point start = Clock::now();
        unsigned nChecked = 0;
        while (MsSince(start) < 2000 && Guess(link, bBank, nChecked)) ++nChecked;
        state.counters["checks_per_s"] = nChecked / 2.0;
        state.counters["link_closed"] = link.IsConnected() ? 0 : 1;
    }
}

// Sixty-four links of one address (127.0.0.1, or 127.0.0.2) guess demo01's password for ten
// seconds, each opening a new link when the lobby closes its own. Counters: guesses checked a
// second; with a player logging on from 127.0.0.1 every 200 ms: his logons' latency (from the
// connect to the hall's list, ms; 1e9: not logged on within 20 s), another player (demo02) or the
// one whose password is guessed (demo01).
void BM_GuessesFromOneAddress(benchmark::State& state) {
    const bool bBank = state.range(0) != 0;
    const int nPlayer = static_cast<int>(state.range(1));  // 0 none, 2 demo02, 1 demo01
    const std::string from = state.range(2) ? "127.0.0.2" : "";
    const int kLinks = 64;
    const double kRunMs = 10000;
    for (auto _ : state) {
        Lobby lobby;
        const WORD wPort = lobby.lobby.GetPort();
        std::atomic<unsigned> nChecked{0};
        std::atomic<bool> bStop{false};
        std::vector<std::thread> guessers;
        for (int i = 0; i < kLinks; ++i) {
            guessers.emplace_back([&, i] {
                unsigned nGuess = static_cast<unsigned>(i) << 20;
                RawTestClient link;
                while (!bStop) {
                    if (!link.IsConnected() && !Open(link, wPort, from)) continue;
                    if (Guess(link, bBank, nGuess++))
                        ++nChecked;
                    else
                        link.Close();
                }
            });
        }
        const Clock::time_point start = Clock::now();
        std::vector<double> logons;
        while (MsSince(start) < kRunMs) {
            if (nPlayer == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            RawTestClient player;
            const Clock::time_point t0 = Clock::now();
            const std::string account = nPlayer == 1 ? "demo01" : "demo02";
            if (Open(player, wPort, "") &&
                player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "123456")) &&
                player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs))
                logons.push_back(MsSince(t0));
            else
                logons.push_back(1e9);  // not logged on at all
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const double seconds = MsSince(start) / 1000;
        state.counters["checks_per_s"] = nChecked / seconds;
        bStop = true;
        lobby.lobby.Stop();  // ends every wait of the guessers
        for (std::thread& t : guessers) t.join();
        if (!logons.empty()) {
            std::sort(logons.begin(), logons.end());
            state.counters["logon_median_ms"] = logons[logons.size() / 2];
            state.counters["logon_max_ms"] = logons.back();
            state.counters["logons"] = static_cast<double>(logons.size());
        }
    }
}

// A crowd of n machines, each with one request for demo01's password waiting while his account
// is not due (it failed lately): the guard's work for one due time, when every waiting request
// asks again once, as the servers do at the time each was told (all under the guard's lock, which
// the lobby and every room share). Counter: microseconds of the lock per request asking.
void BM_GuardAsksOfACrowd(benchmark::State& state) {
    const size_t nMachines = static_cast<size_t>(state.range(0));
    AccessGuard guard;
    const AccessGuard::Clock::time_point now = AccessGuard::Clock::now();
    for (int i = 0; i < 8; ++i) guard.Failed(kDemo01, 0x0A000001, now);
    const int server = 0;
    AccessGuard::Clock::time_point due;
    const auto machine = [](size_t i) { return 0x7F010000 + static_cast<uint32_t>(i); };
    for (size_t i = 0; i < nMachines; ++i)
        guard.AskCheck(kDemo01, machine(i), CheckAsker{&server, static_cast<unsigned>(i + 1)}, now, &due);
    for (auto _ : state) {
        for (size_t i = 0; i < nMachines; ++i)
            guard.AskCheck(kDemo01, machine(i), CheckAsker{&server, static_cast<unsigned>(i + 1)}, now, &due);
    }
    state.counters["us_per_ask"] = benchmark::Counter(
        static_cast<double>(state.iterations() * nMachines) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Argument: the machines waiting.
BENCHMARK(BM_GuardAsksOfACrowd)->Arg(1000)->Arg(12000)->Unit(benchmark::kMillisecond);
// Argument: 0 the logon's password, 1 the bank password.
BENCHMARK(BM_GuessesOnOneLink)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: the password as above; the player who logs on meanwhile (0 none, 1 demo01, 2 demo02);
// the guesses' address (0 the player's, 1 another).
BENCHMARK(BM_GuessesFromOneAddress)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, 2, 0})
    ->Args({0, 1, 1})
    ->Args({0, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
