// A hundred-player room on its own clock (a thread of the room server, very short phases), spoken
// to over 127.0.0.1 by a bare client: the game's bots in the room, the scene after the client
// information, whole rounds coming by themselves, a bet taken and settled into the ledger, and a
// client that leaves in the middle of a round.
#include <gtest/gtest.h>

#include <memory>

#include "BRNNMessages.h"
#include "BrnnGame.h"
#include "LedgerAuditSupport.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;

class BrnnRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        store.SetGameScore(kDemo01, 165, 2000000);
        config.wKindID = 165;
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.gameOptions.nSeed = 3;
        config.gameOptions.nBotCount = 3;
        config.gameOptions.nFreeMs = 60;
        // Long enough for a bet sent on the start message to arrive in time on a loaded machine.
        config.gameOptions.nBetMs = 1000;
        config.gameOptions.nOpenMs = 60;
        room.reset(new RoomServer(store, config));
        std::string error;
        ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    }

    // Logs on, sits down anywhere and sends the client information.
    void Enter(RawTestClient& client) {
        ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo01, "123456")));
        ASSERT_TRUE(client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
        ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0xFFFF, 0xFFFF)));
        ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
        ClientPacket scene;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, &scene, kWaitMs));
        EXPECT_TRUE(scene.data.size() == 354 || scene.data.size() == 200) << scene.data.size();
    }

    ledgertest::AuditedStore store;
    RoomConfig config;
    std::unique_ptr<RoomServer> room;
};

TEST_F(BrnnRoomTest, RoundsRunOnTheRoomsClockAndSettleIntoTheLedger) {
    RawTestClient client;
    Enter(client);
    // The game's bots sit at the top chairs of table 0.
    size_t nBots = 0;
    for (const RoomUser& u : room->GetUsers())
        if (u.bBot) {
            ++nBots;
            EXPECT_EQ(0, u.wTableID);
            EXPECT_GE(u.wChairID, 97);
        }
    EXPECT_EQ(3u, nBots);

    // The next betting phase: a bet of 1000 on area 2 comes back to the table.
    ClientPacket start;
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_START, &start, kWaitMs));
    EXPECT_EQ(2000000, I64(start.data, 10));
    std::vector<BYTE> bet(9, 0);
    bet[0] = 2;
    bet[1] = 0xE8, bet[2] = 0x03;  // 1000
    ASSERT_TRUE(client.Send(MAINID_GF_GAME, BRNN_SUB_C_PLACE_JETTON, bet));
    bool bEchoed = false;
    ClientPacket p;
    while (!bEchoed && client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_PLACE_JETTON, &p, kWaitMs)) {
        RoomUser self;
        ASSERT_TRUE(room->GetUser(kDemo01, &self));
        bEchoed = U16(p.data, 0) == self.wChairID && p.data[2] == 2 && I64(p.data, 3) == 1000;
    }
    ASSERT_TRUE(bEchoed);

    // The opening settles the bet: the room tells the new score, which is the ledger's, and then
    // the game end brings the player's result.
    ClientPacket score;
    for (int i = 0; i < 100 && U32(score.data, 0) != kDemo01; ++i)
        ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_SCORE, &score, kWaitMs));
    ASSERT_EQ(kDemo01, U32(score.data, 0));
    int64 lLedger = 0;
    ASSERT_TRUE(store.GetGameScore(kDemo01, 165, &lLedger));
    EXPECT_EQ(lLedger, I64(score.data, 4));
    ClientPacket end;
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_END, &end, kWaitMs));
    const int64 lResult = I64(end.data, 48);
    EXPECT_NE(0, lResult);
    EXPECT_EQ(2000000 + lResult, lLedger);
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_FREE, nullptr, kWaitMs));

    // Rounds go on by themselves.
    int nRounds = 0;
    room->WithGame([&](RoomGame* g) { nRounds = static_cast<BrnnGame*>(g)->GetRoundCount(); });
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_END, nullptr, kWaitMs));
    int nLater = 0;
    room->WithGame([&](RoomGame* g) { nLater = static_cast<BrnnGame*>(g)->GetRoundCount(); });
    EXPECT_GT(nLater, nRounds);
}

TEST_F(BrnnRoomTest, APlayerWhoLeavesMidRoundIsStillSettled) {
    // A slower betting phase, so that the bet surely comes in time.
    room.reset();
    config.gameOptions.nBetMs = 2000;
    room.reset(new RoomServer(store, config));
    std::string error;
    ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    {
        RawTestClient client;
        Enter(client);
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_START, nullptr, kWaitMs));
        std::vector<BYTE> bet(9, 0);
        bet[0] = 4;
        bet[1] = 0x10, bet[2] = 0x27;  // 10000
        ASSERT_TRUE(client.Send(MAINID_GF_GAME, BRNN_SUB_C_PLACE_JETTON, bet));
        // The bots bet too: only the echo of the player's own bet says it was taken.
        RoomUser self;
        ASSERT_TRUE(room->GetUser(kDemo01, &self));
        bool bEchoed = false;
        ClientPacket p;
        while (!bEchoed && client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_PLACE_JETTON, &p, kWaitMs))
            bEchoed = U16(p.data, 0) == self.wChairID && p.data[2] == 4 && I64(p.data, 3) == 10000;
        ASSERT_TRUE(bEchoed);
        int64 lBet = 0;
        room->WithGame([&](RoomGame* g) { lBet = static_cast<BrnnGame*>(g)->GetUserBet(kDemo01, 4); });
        ASSERT_EQ(10000, lBet);
    }
    // Gone before the opening; the opening settles the bet into the ledger all the same.
    ASSERT_TRUE(room->WaitForConnectionCount(0, kWaitMs));
    EXPECT_FALSE(room->GetUser(kDemo01, nullptr));
    int64 lDelta = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    bool bSettled = false;
    while (!bSettled && std::chrono::steady_clock::now() < deadline) {
        room->WithGame([&](RoomGame* g) {
            const BrnnGame::RoundResult& r = static_cast<BrnnGame*>(g)->GetLastResult();
            auto it = r.deltas.find(kDemo01);
            if (it != r.deltas.end()) bSettled = true, lDelta = it->second;
        });
        std::this_thread::yield();
    }
    ASSERT_TRUE(bSettled);
    int64 lLedger = 0;
    ASSERT_TRUE(store.GetGameScore(kDemo01, 165, &lLedger));
    EXPECT_EQ(2000000 + lDelta, lLedger);
}

}  // namespace
