// One link that sends thousands of requests at once does not hold another player's logon behind
// them: the lobby serves its links in turn.
#include <gtest/gtest.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;
const WORD kKind = 163;

TEST(LobbyFairness, ALogonIsServedBetweenAnotherLinksDeposits) {
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    ASSERT_TRUE(store.SetGameScore(kDemo01, kKind, 100000));
    LobbyServer lobby(store);
    RoomListing room;
    room.wKindID = kKind;
    room.strAddress = "127.0.0.1";
    room.wPort = 1;
    ASSERT_TRUE(lobby.AddRoom(room));
    ASSERT_TRUE(lobby.Start("127.0.0.1", 0));

    // Both links' requests wait in their sockets until the lobby runs again; the deposits fill the
    // depositor's receive buffer more than twice.
    const int kDeposits = 1500;  // more than a connection's receive buffer holds
    RawTestClient depositor, player;
    ASSERT_TRUE(depositor.Connect("127.0.0.1", lobby.GetPort()));
    ASSERT_TRUE(depositor.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
    ASSERT_TRUE(depositor.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    lobby.SetStalled(true);
    RecordWriter save(SAVE_SCORE_REQUEST_SIZE);
    save.U32(0, kDemo01).U16(4, kKind).I64(6, 1);
    for (int i = 0; i < kDeposits; ++i)
        ASSERT_TRUE(depositor.Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save.Data()));
    ASSERT_TRUE(player.Connect("127.0.0.1", lobby.GetPort()));
    ASSERT_TRUE(player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo02", "123456")));
    ASSERT_TRUE(lobby.WaitForConnectionCount(2, kWaitMs));
    lobby.SetStalled(false);

    ASSERT_TRUE(player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    for (int i = 0; i < kDeposits; ++i)
        ASSERT_TRUE(depositor.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_SUCCESS, nullptr, kWaitMs)) << i;
    Account account;
    ASSERT_TRUE(store.FindUser(kDemo01, &account));
    EXPECT_EQ(100000 + kDeposits, account.lBankScore);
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
    // Served in turn, the logon comes after a pass's few deposits (a few passes' more if its bytes
    // came a moment later), not after all of them.
    EXPECT_LT(nBefore, size_t(kDeposits / 10));
}

}  // namespace
