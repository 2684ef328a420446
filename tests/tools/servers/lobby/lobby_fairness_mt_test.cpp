// One link that sends thousands of requests at once does not hold another player's logon behind
// them: the lobby serves its links in turn; nor does a room whose loop is busy.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;
const WORD kKind = 163;

// One link's deposits, all waiting in its socket with another player's logon when the lobby
// runs again; all served. Returns how many deposits the lobby served before the logon.
size_t DepositsBeforeLogon(AccountStore& store, int nDeposits) {
    store.AddDemoAccounts();
    EXPECT_TRUE(store.SetGameScore(kDemo01, kKind, 100000));
    LobbyServer lobby(store);
    RoomListing room;
    room.wKindID = kKind;
    room.strAddress = "127.0.0.1";
    room.wPort = 1;
    EXPECT_TRUE(lobby.AddRoom(room));
    EXPECT_TRUE(lobby.Start("127.0.0.1", 0));

    RawTestClient depositor, player;
    EXPECT_TRUE(depositor.Connect("127.0.0.1", lobby.GetPort()));
    EXPECT_TRUE(depositor.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
    EXPECT_TRUE(depositor.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    lobby.SetStalled(true);
    RecordWriter save(SAVE_SCORE_REQUEST_SIZE);
    save.U32(0, kDemo01).U16(4, kKind).I64(6, 1);
    for (int i = 0; i < nDeposits; ++i)
        EXPECT_TRUE(depositor.Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save.Data()));
    EXPECT_TRUE(player.Connect("127.0.0.1", lobby.GetPort()));
    EXPECT_TRUE(player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo02", "123456")));
    EXPECT_TRUE(lobby.WaitForConnectionCount(2, kWaitMs));
    lobby.SetStalled(false);

    EXPECT_TRUE(player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    for (int i = 0; i < nDeposits; ++i) {
        if (!depositor.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_SUCCESS, nullptr, kWaitMs)) {
            ADD_FAILURE() << "deposit " << i << " not answered";
            break;
        }
    }
    Account account;
    EXPECT_TRUE(store.FindUser(kDemo01, &account));
    EXPECT_EQ(100000 + nDeposits, account.lBankScore);
    EXPECT_TRUE(ledgertest::Sound(store, true));
    size_t nBefore = 0;
    bool bDepositorOn = false;  // the depositor's own logon comes first
    for (const ReceivedMessage& message : lobby.GetReceived()) {
        if (message.wMainCmdID == MAINID_MB_LOGON && !bDepositorOn) {
            bDepositorOn = true;
            continue;
        }
        if (message.wMainCmdID == MAINID_MB_LOGON) break;
        if (message.wSubCmdID == SUBID_GP_SCORE_TO_BANK) ++nBefore;
    }
    return nBefore;
}

// Served in turn, the logon comes after a pass's few deposits (a few passes' more if its bytes
// came a moment later), not after all of them; the deposits fill the depositor's receive buffer
// more than twice.
TEST(LobbyFairness, ALogonIsServedBetweenAnotherLinksDeposits) {
    ledgertest::AuditedStore store;
    const int kDeposits = 1500;  // more than a connection's receive buffer holds
    EXPECT_LT(DepositsBeforeLogon(store, kDeposits), size_t(kDeposits / 10));
}

// Each deposit a slow durable commit (a slow disk): a pass serves the depositor no more than its
// budget, so the logon waits for one deposit or two, not for a pass's full share.
TEST(LobbyFairness, ALogonWaitsForFewSlowCommits) {
    ledgertest::AuditedStore store;
    store.SetCommitFault([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the disk, not the test, waits
        return false;
    });
    EXPECT_LE(DepositsBeforeLogon(store, 60), 3u);
}

// A logon lists the rooms with their players: the lobby reads a room's count without waiting for
// the room's lock, which a busy room's loop holds pass after pass (here the test holds it).
TEST(LobbyFairness, ALogonIsAnsweredWhileARoomIsBusy) {
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    RoomConfig config;
    config.wKindID = 163;
    RoomServer room(store, config);
    ASSERT_TRUE(room.Start("127.0.0.1", 0));
    LobbyServer lobby(store);
    ASSERT_TRUE(lobby.AddRoom(room, 1));
    ASSERT_TRUE(lobby.Start("127.0.0.1", 0));
    bool bAnswered = false;
    room.WithGame([&](RoomGame*) {
        RawTestClient player;
        bAnswered = player.Connect("127.0.0.1", lobby.GetPort()) &&
                    player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo02", "123456")) &&
                    player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs);
    });
    EXPECT_TRUE(bAnswered);
    lobby.ClearServerList();
}

}  // namespace
