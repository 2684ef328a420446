// A fish room's process killed (SIGKILL) while a person plays: after a restart on the same
// database the person gets back what his seat held at its last durable point (an exchange, or a
// sync of the room's clock), and the ledger's audit holds. The room runs in a child process that
// plays against itself over 127.0.0.1, tells the parent what the ledger holds, plays on and is
// killed.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "AccountStore.h"
#include "FishGame.h"
#include "LedgerAuditSupport.h"
#include "RoomServer.h"
#include "../server_test_util.h"
#include "fish_room_support.h"

using namespace hallserver;

namespace {

const DWORD kDemo01 = 10001;
const WORD kKind = 2010;
const int64 kStartGold = 100000;

class FishSeatKillTest : public servertest::ScratchFileTest {
protected:
    FishSeatKillTest() : ScratchFileTest(".db") {}
    // The person's gold in the store, which the child then serves alone.
    void SetUp() override {
        ScratchFileTest::SetUp();
        AccountStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(store.SetGameScore(kDemo01, kKind, kStartGold));
    }

    static RoomConfig Config() {
        RoomConfig config;
        config.wKindID = kKind;
        config.wTableCount = 2;
        config.wChairCount = 4;
        config.strName = "fish";
        config.gameOptions.nSeed = 7;
        config.gameOptions.bManualClock = true;
        config.gameOptions.nFishBots = 0;
        config.gameOptions.nFishIonPercent = 0;
        config.gameOptions.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
        config.gameOptions.nFishFireGapMs = 0;
        return config;
    }
    int64 Balance(const AccountStore& store, const LedgerAccount& account) {
        int64 lBalance = 0;
        store.GetLedger().GetBalance(account, &lBalance);
        return lBalance;
    }

    // The child: exchanges, shoots and catches, reaches a durable point by the room's clock, says
    // what the ledger's seat holds then, plays on without reaching another, says so, and waits.
    static void PlayAndReport(const std::string& path, int fd) {
        AccountStore store;
        if (!store.Open(path)) _exit(2);
        RoomServer room(store, Config());
        if (!room.Start("127.0.0.1", 0, nullptr)) _exit(2);
        RawTestClient client;
        std::vector<CMD_S_FishTrace> sea;
        fishroom::Enter(client, room.GetPort(), kDemo01, 1, 2, &sea);
        fishroom::Exchange(client, 5);
        const CMD_S_UserFire hit = fishroom::Fire(client, 2, 100);
        client.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, fishroom::Catch(2, sea[0].fish_id, hit));
        fishroom::Fire(client, 2, 50);
        room.AdvanceGameClock(FishGame::kSeatSyncMs);
        int64 lSeat = -1;
        store.GetLedger().GetBalance(LedgerAccount::Seat(kDemo01, kKind), &lSeat);
        if (::testing::Test::HasFailure() || write(fd, &lSeat, sizeof(lSeat)) != sizeof(lSeat)) _exit(3);
        // Shots after the durable point: the crash loses them, the house keeps what they cost.
        for (int i = 0; i < 5; ++i) fishroom::Fire(client, 2, 200);
        const char done = '+';
        if (::testing::Test::HasFailure() || write(fd, &done, 1) != 1) _exit(3);
        for (;;) pause();
    }

    // The child: exchanges, shoots and catches; once the catch is shown (the room's catch message
    // has come) it says what the seat was shown to hold then, no game time having passed since
    // the exchange, and waits.
    static void CatchAndReport(const std::string& path, int fd) {
        AccountStore store;
        if (!store.Open(path)) _exit(2);
        RoomServer room(store, Config());
        if (!room.Start("127.0.0.1", 0, nullptr)) _exit(2);
        RawTestClient client;
        std::vector<CMD_S_FishTrace> sea;
        fishroom::Enter(client, room.GetPort(), kDemo01, 1, 2, &sea);
        fishroom::Exchange(client, 5);
        fishroom::Fire(client, 2, 50);
        const CMD_S_UserFire hit = fishroom::Fire(client, 2, 100);
        client.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, fishroom::Catch(2, sea[0].fish_id, hit));
        fishroom::Fire(client, 2, 10);  // the report has been taken
        room.AdvanceGameClock(0);       // the net is judged at the clock's next step, no time passing
        ClientPacket caught;
        if (!client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_CATCH_FISH, &caught, servertest::kWaitMs)) _exit(3);
        int64 lShown = -1;
        room.WithGame([&](RoomGame* pGame) { lShown = static_cast<FishGame*>(pGame)->GetFishScore(kDemo01); });
        if (::testing::Test::HasFailure() || write(fd, &lShown, sizeof(lShown)) != sizeof(lShown)) _exit(3);
        for (;;) pause();
    }
    // Runs play in a child, reads what it reports, kills it; false when it stopped by itself.
    ::testing::AssertionResult RunAndKill(void (*play)(const std::string&, int), int64* pReported, bool bDone) {
        int fds[2];
        if (pipe(fds) != 0) return ::testing::AssertionFailure() << "pipe";
        const pid_t child = fork();
        if (child == -1) return ::testing::AssertionFailure() << "fork";
        if (child == 0) {
            close(fds[0]);
            play(path, fds[1]);
        }
        close(fds[1]);
        char done = 0;
        const bool bReported = read(fds[0], pReported, sizeof(*pReported)) == sizeof(*pReported) &&
                               (!bDone || read(fds[0], &done, 1) == 1);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(fds[0]);
        if (!bReported || !WIFSIGNALED(status))
            return ::testing::AssertionFailure() << "the child stopped with " << WEXITSTATUS(status);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(FishSeatKillTest, AfterAKillTheRestartedRoomGivesTheSeatBackAsLastStored) {
    int64 lDurable = -1;
    ASSERT_TRUE(RunAndKill(&PlayAndReport, &lDurable, true));
    EXPECT_GT(lDurable, 5000 - 150) << "the catch is in the durable seat";

    ledgertest::AuditedStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(kStartGold - 5000, Balance(store, LedgerAccount::Score(kDemo01, kKind)));
    EXPECT_EQ(lDurable, Balance(store, LedgerAccount::Seat(kDemo01, kKind)));
    EXPECT_TRUE(ledgertest::Sound(store));

    // The restarted room gives every open seat of its kind back before anyone comes in.
    RoomServer room(store, Config());
    EXPECT_EQ(kStartGold - 5000 + lDurable, Balance(store, LedgerAccount::Score(kDemo01, kKind)));
    EXPECT_EQ(0, Balance(store, LedgerAccount::Seat(kDemo01, kKind)));
    EXPECT_EQ(5000 - lDurable, Balance(store, LedgerAccount::House(kKind)));
    EXPECT_TRUE(ledgertest::Sound(store, true));
}

// Killed the moment a catch was shown, long before the seat's next timed sync: the restarted room
// gives back the seat as it was shown, catch and all.
TEST_F(FishSeatKillTest, AKillRightAfterACatchIsShownKeepsTheCatch) {
    int64 lShown = -1;
    ASSERT_TRUE(RunAndKill(&CatchAndReport, &lShown, false));
    EXPECT_GT(lShown, 5000 - 150) << "no catch was shown";

    ledgertest::AuditedStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(lShown, Balance(store, LedgerAccount::Seat(kDemo01, kKind))) << "a catch shown was lost in the crash";
    RoomServer room(store, Config());
    EXPECT_EQ(kStartGold - 5000 + lShown, Balance(store, LedgerAccount::Score(kDemo01, kKind)));
}

}  // namespace
