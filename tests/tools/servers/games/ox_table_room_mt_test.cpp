// A four-player banker bull-bull room (kind 0) of our room server on a manual game clock, spoken
// to over 127.0.0.1 by a bare client: the dealer's bots come to the player's table, the ready
// starts a hand, the player passes, stakes and opens, the table is "playing" meanwhile, the
// settled score the room announces is the ledger's, and the bots leave with the player; a player
// in a hand is not pushed out for a newcomer at the room's bound.
#include <gtest/gtest.h>

#include <memory>

#include "ConnectionLimits.h"
#include "LedgerAuditSupport.h"
#include "OxTableGames.h"
#include "OxTableMessages.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;

class OxTableRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        store.SetGameScore(kDemo01, 0, 50000);
        config.wKindID = 0;
        config.wTableCount = 4;
        config.wChairCount = 4;
        config.gameOptions.bDealTables = true;
        config.gameOptions.nSeed = 9;
        config.gameOptions.bManualClock = true;
    }
    void StartRoom(const ConnectionLimits& limits = ConnectionLimits()) {
        room.reset(new RoomServer(store, config));
        room->SetConnectionLimits(limits);
        std::string error;
        ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    }

    // demo01 logs on, sits at table 2, chair 1, where the dealer's bots come, and gets ready: the
    // bots get ready in their time and the hand starts, the table playing.
    void StartAHand(RawTestClient& client) {
        ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo01, "123456")));
        ASSERT_TRUE(client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
        ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(2, 1)));
        ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
        ClientPacket option;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_OPTION, &option, kWaitMs));
        EXPECT_EQ(OX_STATUS_FREE, option.data.at(0));
        ASSERT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, nullptr, kWaitMs));
        size_t nBots = 0;
        for (const RoomUser& u : room->GetUsers())
            if (u.bBot && u.wTableID == 2) ++nBots;
        EXPECT_EQ(2u, nBots);

        ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_USER_READY, std::vector<BYTE>()));
        ClientPacket status;
        do {
            ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
        } while (U32(status.data, 0) != kDemo01 || status.data[8] != US_READY);
        room->AdvanceGameClock(config.gameOptions.nBotThinkMaxMs);
        ClientPacket call;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, OX4_SUB_S_CALL_BANKER, &call, kWaitMs));
        EXPECT_EQ(OX4_CALL_START, U16(call.data, 0));
        EXPECT_EQ(1, room->GetTables()[2].cbPlayStatus);
    }

    // The player passes the banker's call, stakes the largest stake unless he banks and opens his
    // cards; the bots answer in their time and the hand ends. The player's result.
    void PlayTheHandOut(RawTestClient& client, int64* pResult) {
        ASSERT_TRUE(client.Send(MAINID_GF_GAME, OX4_SUB_C_CALL_BANKER, std::vector<BYTE>(1, OX4_ANSWER_PASS)));
        room->AdvanceGameClock(config.gameOptions.nBotThinkMaxMs);
        ClientPacket start;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, OX4_SUB_S_GAME_START, &start, kWaitMs));
        const int64 lMaxStake = I64(start.data, 0);
        EXPECT_EQ(config.gameOptions.lTableStake, lMaxStake);
        if (U16(start.data, 8) != 1) {
            std::vector<BYTE> stake(8, 0);
            std::memcpy(stake.data(), &lMaxStake, 8);
            ASSERT_TRUE(client.Send(MAINID_GF_GAME, OX4_SUB_C_ADD_SCORE, stake));
        }
        // The clock moves far less than a phase lasts: whenever the request comes, it is in time.
        room->AdvanceGameClock(config.gameOptions.nBotThinkMaxMs);
        ClientPacket cards;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, OX4_SUB_S_SEND_CARD, &cards, kWaitMs));
        ASSERT_EQ(20u, cards.data.size());
        EXPECT_NE(0, cards.data[5]);  // chair 1's first card
        ASSERT_TRUE(client.Send(MAINID_GF_GAME, OX4_SUB_C_OPEN_CARD, std::vector<BYTE>()));
        ClientPacket open;
        do {
            ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, OX4_SUB_S_OPEN_CARD, &open, kWaitMs));
        } while (U16(open.data, 0) != 1);
        room->AdvanceGameClock(config.gameOptions.nBotThinkMaxMs + Ox4TableGame::kDealMs);
        ClientPacket end;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, OX4_SUB_S_GAME_END, &end, kWaitMs));
        *pResult = I64(end.data, 32 + 8 * 1);
    }

    ledgertest::AuditedStore store;
    RoomConfig config;
    std::unique_ptr<RoomServer> room;
};

TEST_F(OxTableRoomTest, APlayerPlaysAWholeHandAgainstTheBotsAndTheLedgerHasTheResult) {
    StartRoom();
    RawTestClient client;
    StartAHand(client);
    int64 lResult = 0;
    PlayTheHandOut(client, &lResult);
    int64 lLedger = 0;
    ASSERT_TRUE(store.GetGameScore(kDemo01, 0, &lLedger));
    EXPECT_EQ(50000 + lResult, lLedger);
    RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(lLedger, self.lScore);
    EXPECT_EQ(US_SIT, self.cbUserStatus);
    EXPECT_EQ(0, room->GetTables()[2].cbPlayStatus);

    // The player stands up: the bots leave the room.
    ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME, std::vector<BYTE>()));
    ClientPacket status;
    do {
        ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
    } while (U32(status.data, 0) != kDemo01 || status.data[8] != US_FREE);
    size_t nBots = 0;
    for (const RoomUser& u : room->GetUsers())
        if (u.bBot) ++nBots;
    EXPECT_EQ(0u, nBots);
}

// Throw-away accounts logged on from the player's own address fill the room to its bound while he
// plays a hand. One more is refused, told that the room is full; the player is not pushed out and
// plays his hand to its end, the ledger holding its result.
TEST_F(OxTableRoomTest, APlayerInAHandIsNotPushedOutAtTheRoomsBound) {
    ConnectionLimits limits;
    limits.nMaxConnections = 6;
    StartRoom(limits);
    RawTestClient client;
    StartAHand(client);
    std::vector<std::unique_ptr<RawTestClient>> others;
    for (size_t i = 0; i < limits.nMaxConnections; ++i) {
        const std::string name = "throwaway" + std::to_string(i);
        Account account;
        ASSERT_EQ(RegisterCheck::Ok, store.Register(name, Digest("123456"), Digest("123456"), name, 0, 0, &account));
        others.emplace_back(new RawTestClient());
        RawTestClient& other = *others.back();
        ASSERT_TRUE(other.Connect("127.0.0.1", room->GetPort()));
        ASSERT_TRUE(other.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(account.dwUserID, "123456")));
        ClientPacket answer;
        ASSERT_EQ(RecvResult::Packet, other.Receive(answer, kWaitMs)) << i;
        if (i + 1 < limits.nMaxConnections) {
            EXPECT_EQ(SUBID_GR_LOGON_SUCCESS, answer.wSubCmdID) << i;
            continue;
        }
        EXPECT_EQ(SUBID_GR_LOGON_ERROR, answer.wSubCmdID);
        EXPECT_EQ(ROOM_ERROR_TRY_LATER, U16(answer.data, 0));
        EXPECT_EQ(kTextServerFull, Text(answer.data, 2, answer.data.size()));
        EXPECT_EQ(RecvResult::Closed, other.WaitForClose(kWaitMs));
    }
    RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self)) << "the player was pushed out";
    EXPECT_EQ(2, self.wTableID);
    int64 lResult = 0;
    PlayTheHandOut(client, &lResult);
    int64 lLedger = 0;
    ASSERT_TRUE(store.GetGameScore(kDemo01, 0, &lLedger));
    EXPECT_EQ(50000 + lResult, lLedger);
    EXPECT_EQ(limits.nMaxConnections, room->GetConnectionCount());
}

}  // namespace
