// Seats at a dealt table of our room server (kind 0, manual game clock) over 127.0.0.1, by bare
// clients: when the last of two persons leaves, the dealer's bots go and the room's list keeps
// everybody else where they are; one who sits at another table leaves the first table's game; a
// person idle too long is taken off the table and told why.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LedgerAuditSupport.h"
#include "OxTableGames.h"
#include "RoomServer.h"
#include "TableGame.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001, kDemo02 = 10002;
// A person who sits down and does nothing is taken off a second after his view's clock.
const int kSeatIdleMs = Ox4TableGame::kSeatClockMs + TableGame::kLateMs;

class TableSeatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        for (DWORD dwUserID : {kDemo01, kDemo02}) store.SetGameScore(dwUserID, 0, 50000);
        config.wKindID = 0;
        config.wTableCount = 2;
        config.wChairCount = 4;
        config.gameOptions.bDealTables = true;
        config.gameOptions.nSeed = 4;
        config.gameOptions.bManualClock = true;
        room.reset(new RoomServer(store, config));
        std::string error;
        ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    }
    // Logs in and sits at table 0, chair; the scene is there.
    void SitDown(RawTestClient& client, DWORD dwUserID, WORD wChair) {
        ASSERT_TRUE(SitInRoom(client, room->GetPort(), dwUserID, 0, wChair));
    }
    // Waits for the user's status of the given value.
    void WaitForStatus(RawTestClient& client, DWORD dwUserID, BYTE cbStatus) {
        ClientPacket status;
        do {
            ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
        } while (U32(status.data, 0) != dwUserID || status.data[8] != cbStatus);
    }
    size_t Bots() const {
        size_t n = 0;
        for (const RoomUser& user : room->GetUsers()) n += user.bBot ? 1 : 0;
        return n;
    }

    ledgertest::AuditedStore store;
    RoomConfig config;
    std::unique_ptr<RoomServer> room;
};

TEST_F(TableSeatsTest, TheLastPersonLeavingTakesTheBotsAndEverybodyElseStaysWhereHeIs) {
    // The first person brings the bots (they come after him in the room's list), the second
    // comes after them; the first leaves, then the second: the room must stand up the right user.
    for (bool bDisconnect : {false, true}) {
        SCOPED_TRACE(bDisconnect);
        SetUp();
        RawTestClient first, second;
        SitDown(first, kDemo01, 0);
        ASSERT_EQ(2u, Bots());
        SitDown(second, kDemo02, 3);
        ASSERT_TRUE(first.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME, std::vector<BYTE>()));
        WaitForStatus(first, kDemo01, US_FREE);
        EXPECT_EQ(2u, Bots());
        if (bDisconnect) {
            second.Close();
            WaitForStatus(first, kDemo02, US_NULL);
            EXPECT_FALSE(room->GetUser(kDemo02, nullptr));
        } else {
            ASSERT_TRUE(second.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME, std::vector<BYTE>()));
            WaitForStatus(second, kDemo02, US_FREE);
            RoomUser user;
            ASSERT_TRUE(room->GetUser(kDemo02, &user));
            EXPECT_EQ(INVALID_TABLE, user.wTableID);
            EXPECT_EQ(US_FREE, user.cbUserStatus);
        }
        EXPECT_EQ(0u, Bots());
        RoomUser user;
        ASSERT_TRUE(room->GetUser(kDemo01, &user));
        EXPECT_EQ(INVALID_TABLE, user.wTableID);
        EXPECT_EQ(US_FREE, user.cbUserStatus);
        EXPECT_EQ(bDisconnect ? 1u : 2u, room->GetUserCount());
    }
}

TEST_F(TableSeatsTest, APersonWhoSitsAtAnotherTableLeavesTheGameOfHisFirst) {
    RawTestClient client;
    SitDown(client, kDemo01, 0);
    ASSERT_EQ(2u, Bots());
    // No stand-up in between: the sit-down at table 1 is his leaving table 0.
    ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(1, 2)));
    ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
    ASSERT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, nullptr, kWaitMs));
    size_t nAtFirst = 0, nAtSecond = 0;
    for (const RoomUser& user : room->GetUsers()) {
        if (!user.bBot) continue;
        nAtFirst += user.wTableID == 0 ? 1 : 0;
        nAtSecond += user.wTableID == 1 ? 1 : 0;
    }
    EXPECT_EQ(0u, nAtFirst);  // the first table's bots went with him
    EXPECT_EQ(2u, nAtSecond);
    // Idle at the second table only: the first one's game forgot him.
    room->AdvanceGameClock(kSeatIdleMs);
    WaitForStatus(client, kDemo01, US_FREE);
    EXPECT_EQ(0u, Bots());
}

TEST_F(TableSeatsTest, APersonIdleTooLongIsTakenOffTheTableAndToldWhy) {
    RawTestClient client;
    SitDown(client, kDemo01, 1);
    room->AdvanceGameClock(kSeatIdleMs - 1);
    room->AdvanceGameClock(1);
    // First the seat goes, then the room's text, then the frame's box.
    WaitForStatus(client, kDemo01, US_FREE);
    ClientPacket text;
    ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_REQUEST_FAILED, &text, kWaitMs));
    EXPECT_EQ(kTextIdleLeft, std::string(text.data.begin() + 4, text.data.end() - 1));
    ClientPacket box;
    ASSERT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_SYSTEM_MESSAGE, &box, kWaitMs));
    EXPECT_EQ(FRAME_FLAG_CLOSE_GAME, U16(box.data, 0));
    EXPECT_EQ(kTextIdleLeft, std::string(box.data.begin() + 4, box.data.end() - 1));
    RoomUser user;
    ASSERT_TRUE(room->GetUser(kDemo01, &user));
    EXPECT_EQ(INVALID_TABLE, user.wTableID);
    EXPECT_EQ(0u, Bots());
    // Confirming the box sends the leave request: nothing more happens.
    ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME, std::vector<BYTE>()));
    ASSERT_TRUE(room->GetUser(kDemo01, &user));
    EXPECT_EQ(US_FREE, user.cbUserStatus);
}

}  // namespace
