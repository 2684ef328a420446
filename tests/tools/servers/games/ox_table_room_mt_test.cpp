// A four-player banker bull-bull room (kind 0) of our room server on a manual game clock, spoken
// to over 127.0.0.1 by a bare client: the dealer's bots come to the player's table, the ready
// starts a hand, the player passes, stakes and opens, the table is "playing" meanwhile, the
// settled score the room announces is the ledger's, and the bots leave with the player.
#include <gtest/gtest.h>

#include <memory>

#include "LedgerAuditSupport.h"
#include "OxTableGames.h"
#include "OxTableMessages.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;

TEST(OxTableRoomTest, APlayerPlaysAWholeHandAgainstTheBotsAndTheLedgerHasTheResult) {
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    store.SetGameScore(kDemo01, 0, 50000);
    RoomConfig config;
    config.wKindID = 0;
    config.wTableCount = 4;
    config.wChairCount = 4;
    config.gameOptions.bDealTables = true;
    config.gameOptions.nSeed = 9;
    config.gameOptions.bManualClock = true;
    std::unique_ptr<RoomServer> room(new RoomServer(store, config));
    std::string error;
    ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;

    RawTestClient client;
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

    // Ready; the bots get ready on the game clock, and the hand starts.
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
    ASSERT_TRUE(client.Send(MAINID_GF_GAME, OX4_SUB_C_CALL_BANKER, std::vector<BYTE>(1, OX4_ANSWER_PASS)));

    // The bots answer and stake in their time; the player stakes the largest stake unless he banks.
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
    const int64 lResult = I64(end.data, 32 + 8 * 1);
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
    do {
        ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
    } while (U32(status.data, 0) != kDemo01 || status.data[8] != US_FREE);
    nBots = 0;
    for (const RoomUser& u : room->GetUsers())
        if (u.bBot) ++nBots;
    EXPECT_EQ(0u, nBots);
}

}  // namespace
