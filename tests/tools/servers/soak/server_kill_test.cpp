// hallserverd killed (SIGKILL) at random moments while two persons play every game kind with the
// bots and move gold in the lobby's bank, and started again on the same database each time: after
// every kill `hallserverd --audit` finds the ledger sound, and nothing the servers acknowledged is
// lost (every bank move answered as done and every score a room showed is in the ledger's history,
// in order). Each time it runs, a second hallserverd started on the same database is refused
// (exit 3) and changes nothing. Where the test can have a small disk of its own (a tmpfs: root),
// the database lives there, and in some runs the disk fills up during play and is freed again:
// the rooms show no result that could be neither stored nor owed, and the ledger stays sound.
// HALL_KILL_SEED repeats a run, HALL_KILLS sets the number of kills (tools/soak/run runs a long
// one). HALL_KILL_SEATS=1 also lets some kills come after a calm moment and checks
// that each fish seat's score, as the room last showed it, is the seat's balance in the ledger.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LedgerAuditSupport.h"
#include "../disk_support.h"
#include "soak_clients.h"

using namespace hallserver;
using namespace soaktest;

namespace {

using servertest::RunAudit;
using servertest::ServerPath;

// hallserverd as a child process: its standard output read until "ready", its errors into a log.
class ServerProcess {
public:
    ~ServerProcess() { Kill(); }

    // Starts it with the arguments; false (and the reason) when it does not get ready in time.
    bool Start(const std::vector<std::string>& args, const std::string& logPath, std::string* pError) {
        int fds[2];
        if (pipe(fds) != 0) return *pError = "pipe", false;
        m_Pid = fork();
        if (m_Pid < 0) return *pError = "fork", false;
        if (m_Pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test killed midway leaves no server behind
            dup2(fds[1], 1);
            const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0) dup2(log, 2);
            close(fds[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(ServerPath()));
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_nOut = fds[0];
        std::string text;
        for (;;) {
            pollfd p = {m_nOut, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) return *pError = "no ready within a minute: " + text, false;
            char buffer[4096];
            const ssize_t n = read(m_nOut, buffer, sizeof(buffer));
            if (n <= 0) return *pError = "stopped before ready: " + text, false;
            text.append(buffer, static_cast<size_t>(n));
            if (text.find("\nready\n") != std::string::npos) break;
        }
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            unsigned kind = 0, port = 0;
            if (std::sscanf(line.c_str(), "lobby 127.0.0.1:%u", &port) == 1) m_wLobbyPort = static_cast<WORD>(port);
            else if (std::sscanf(line.c_str(), "room %u 127.0.0.1:%u", &kind, &port) == 2 && !m_RoomPorts.count(WORD(kind)))
                m_RoomPorts[static_cast<WORD>(kind)] = static_cast<WORD>(port);
        }
        return true;
    }
    void Kill() {
        if (m_Pid <= 0) return;
        kill(m_Pid, SIGKILL);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        close(m_nOut);
        m_RoomPorts.clear();
    }
    bool IsRunning() {
        int status = 0;
        return m_Pid > 0 && waitpid(m_Pid, &status, WNOHANG) == 0;
    }
    WORD LobbyPort() const { return m_wLobbyPort; }
    WORD RoomPort(WORD wKind) const {
        auto it = m_RoomPorts.find(wKind);
        return it == m_RoomPorts.end() ? 0 : it->second;
    }

private:
    pid_t m_Pid = -1;
    int m_nOut = -1;
    WORD m_wLobbyPort = 0;
    std::map<WORD, WORD> m_RoomPorts;
};

struct Person {
    const char* pszAccount;
    DWORD dwUserID;
};
const Person kPersons[] = {{"demo01", 10001}, {"demo02", 10002}};

class ServerKillTest : public servertest::ScratchFileTest {
protected:
    ServerKillTest() : ScratchFileTest("_kill.db") {}
    void TearDown() override {
        std::remove((path + ".log").c_str());
        if (!disk.empty()) servertest::UnmountSmallDisk(disk);
        ScratchFileTest::TearDown();
    }
    std::string disk;  // the small disk of the test's own, when it has one
};

TEST_F(ServerKillTest, EveryKillLeavesTheLedgerSoundAndEveryAcknowledgementKept) {
    ASSERT_TRUE(ServerPath() && *ServerPath()) << "set HALLSERVERD to the server's path";
    const std::uint32_t nSeed = SeedFrom("HALL_KILL_SEED");
    const long nKills = CountFrom("HALL_KILLS", 4);
    const bool bSeats = CountFrom("HALL_KILL_SEATS", 0) != 0;
    std::mt19937 random(nSeed);
    const auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const bool bDisk = servertest::MountSmallDisk("64m", &disk);
    if (!bDisk) std::printf("no disk of the test's own here: the database stays on the disk, which never fills\n");
    const std::string db = bDisk ? disk + "/kill.db" : path;
    const std::vector<std::string> args = {"--host", "127.0.0.1", "--lobby-port", "0", "--state", db,
                                           "--bots", "1", "--keepalive", "2", "--clock-rate", "20"};

    int nStream = 0;
    std::vector<std::unique_ptr<BankPlayer>> banks;
    std::vector<std::unique_ptr<RoomPlayer>> players(2);
    for (size_t i = 0; i < 2; ++i)
        banks.emplace_back(new BankPlayer(kPersons[i].pszAccount, kPersons[i].dwUserID, kPersons[1 - i].dwUserID,
                                          nSeed + 100 + static_cast<std::uint32_t>(i), false, ++nStream));
    std::vector<Ack> acks;
    Counters counters;
    size_t nSteps = 0, nRestarts = 0, nSeatsChecked = 0, nLeftChecked = 0, nSecondsRefused = 0, nFullRuns = 0;
    size_t nFullSteps = 0;
    LedgerAudit before;                       // the audit after the kill before
    std::set<std::pair<DWORD, WORD>> fished;  // the fish kinds each person played since that kill
    const auto collect = [&](std::vector<Ack>& from) {
        acks.insert(acks.end(), from.begin(), from.end());
        from.clear();
    };
    const auto retire = [&](std::unique_ptr<RoomPlayer>& player) {
        if (!player) return;
        player->Leave();
        collect(player->Acks());
        counters.Add(player->GetCounters());
        player.reset();
    };

    for (long nKill = 0; nKill < nKills; ++nKill) {
        SCOPED_TRACE("kill " + std::to_string(nKill) + ", seed " + std::to_string(nSeed));
        ServerProcess server;
        std::string error;
        ASSERT_TRUE(server.Start(args, path + ".log", &error)) << error;
        if (nKill > 0) ++nRestarts;
        for (auto& bank : banks) {
            bank->SetPort(server.LobbyPort());
            bank->NewStream(++nStream);
        }
        // A second server on the same database is refused before it reads anything.
        std::string second;
        const int nSecond = servertest::RunSecondServer(db, &second);
        EXPECT_EQ(3, nSecond) << second;
        EXPECT_NE(std::string::npos, second.find("already served by another process")) << second;
        nSecondsRefused += nSecond == 3;
        // Each person plays a kind for a while, then goes to another; a kill ends every game. In
        // some runs the disk is full for the middle third.
        const size_t nRun = 50 + below(250);
        const bool bFull = bDisk && below(3) == 0;
        nFullRuns += bFull;
        for (size_t nStep = 0; nStep < nRun; ++nStep, ++nSteps) {
            if (bFull && nStep == nRun / 3) servertest::FillDisk(disk);
            if (bFull && nStep == 2 * nRun / 3) servertest::FreeDisk(disk);
            if (bFull && nStep >= nRun / 3 && nStep < 2 * nRun / 3) ++nFullSteps;
            for (size_t i = 0; i < players.size(); ++i) {
                if (players[i] && below(60) == 0) retire(players[i]);
                if (!players[i]) {
                    const SoakKind& kind = Kinds()[below(Kinds().size())];
                    if (kind.eClass == KindClass::Fish) fished.insert({kPersons[i].dwUserID, kind.wKindID});
                    players[i].reset(new RoomPlayer(kPersons[i].dwUserID, kPersons[1 - i].dwUserID, kind,
                                                    nSeed + static_cast<std::uint32_t>(nSteps * 2 + i), false,
                                                    ++nStream));
                }
                players[i]->SetPort(server.RoomPort(players[i]->Kind().wKindID));
                players[i]->Step();
                players[i]->Drain(2);
            }
            for (auto& bank : banks) {
                if (below(4) == 0) bank->Step();
                bank->Drain(2);
            }
        }
        // Now and then the persons stop asking before the kill, long enough for every fish seat to
        // reach a durable point and every bullet in flight to come back: the ledger then holds
        // what each seat showed.
        struct SeatShown {
            DWORD dwUserID;
            WORD wKind;
            int64 lFishScore;
        };
        std::vector<SeatShown> seats;
        if (below(3) == 0 && bSeats) {
            for (int i = 0; i < 60; ++i)
                for (auto& player : players) player->Drain(25);
            for (auto& player : players)
                if (player->Kind().eClass == KindClass::Fish && player->IsSeated())
                    seats.push_back({player->UserID(), player->Kind().wKindID, player->FishScore()});
        }
        ASSERT_TRUE(server.IsRunning()) << "the server stopped by itself; see " << path << ".log";
        server.Kill();
        for (auto& player : players) retire(player);
        for (auto& bank : banks) {
            bank->Drain(0);
            bank->Leave();
            collect(bank->Acks());
        }

        std::string output;
        ASSERT_EQ(0, RunAudit(db, &output)) << output;
        AccountStore reader;  // its ledger knows the records' tables; opened to look only
        Ledger& ledger = reader.GetLedger();
        ASSERT_TRUE(ledger.OpenForAudit(db, &error)) << error;
        // What the run before left held, seated or owed, its restart gave back or paid.
        const LedgerAudit audit = ledger.Audit();
        for (const OpenHold& hold : before.openHolds)
            for (const OpenHold& now : audit.openHolds)
                EXPECT_FALSE(hold.place.strOwner == now.place.strOwner && hold.place.strSlot == now.place.strSlot &&
                             hold.dwUserID == now.dwUserID)
                    << "the hold of " << hold.dwUserID << " at " << hold.place.strOwner << " " << hold.place.strSlot
                    << " outlived a restart";
        for (const OpenSeat& seat : before.openSeats)
            for (const OpenSeat& now : audit.openSeats)
                EXPECT_FALSE(seat.dwUserID == now.dwUserID && seat.wKindID == now.wKindID &&
                             !fished.count({seat.dwUserID, seat.wKindID}))
                    << "the fish seat of " << seat.dwUserID << " in kind " << seat.wKindID << " outlived a restart";
        for (const OwedGroup& owed : before.owed)
            for (const OwedGroup& now : audit.owed)
                EXPECT_NE(owed.strUid, now.strUid) << owed.strOp << " still owed after a restart";
        nLeftChecked += before.openHolds.size() + before.openSeats.size() + before.owed.size();
        before = audit;
        fished.clear();
        ASSERT_TRUE(CheckAcknowledged(ledger, acks));
        for (const SeatShown& seat : seats) {
            int64 lSeat = 0;
            ledger.GetBalance(LedgerAccount::Seat(seat.dwUserID, seat.wKind), &lSeat);
            EXPECT_EQ(seat.lFishScore, lSeat) << "the fish seat of " << seat.dwUserID << " in kind " << seat.wKind;
            ++nSeatsChecked;
        }
        if (nKill == nKills - 1) std::printf("%s", output.c_str());
    }
    for (auto& bank : banks) counters.Add(bank->GetCounters());
    std::printf("kill test, seed %u: %ld kills, %zu restarts, %zu steps; requests %zu valid, %zu hostile; %zu logons, "
                "%zu bank moves done, %zu fish exchanges, %zu catches, %zu scores shown; %zu acknowledgements, %zu "
                "fish seats and %zu holds, seats and owed groups left by a kill checked; %zu second servers refused; "
                "%zu runs with a full disk (%zu steps)\n",
                nSeed, nKills, nRestarts, nSteps, counters.nValid, counters.nHostile, counters.nLogons,
                counters.nBankDone, counters.nExchanges, counters.nCatches, counters.nScoresShown, acks.size(),
                nSeatsChecked, nLeftChecked, nSecondsRefused, nFullRuns, nFullSteps);
    EXPECT_GT(counters.nBankDone, 0u);
    EXPECT_GT(counters.nScoresShown, 0u);
}

}  // namespace
