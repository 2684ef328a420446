// A San Gong room (kind 9) of our room server, spoken to over 127.0.0.1 by two bare clients at
// one table: a scene asked for again and again tells the asker his score, and nobody else.
#include <gtest/gtest.h>

#include <memory>

#include "RoomServer.h"
#include "SGTableGame.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001, kDemo02 = 10002;
const WORD kKind = 9;

// Reads until the game's scene; counts the room's score messages about the user on the way.
size_t ScoresUntilScene(RawTestClient& client, DWORD dwAbout, int64* pLastScore = nullptr) {
    size_t nScores = 0;
    for (ClientPacket packet; client.Receive(packet, kWaitMs) == RecvResult::Packet;) {
        if (packet.wMainCmdID == MAINID_GF_FRAME && packet.wSubCmdID == SUBID_GF_SCENE) return nScores;
        if (packet.wMainCmdID != MAINID_GR_USER || packet.wSubCmdID != SUBID_GR_USER_SCORE ||
            U32(packet.data, 0) != dwAbout)
            continue;
        ++nScores;
        if (pLastScore) *pLastScore = I64(packet.data, 4);
    }
    ADD_FAILURE() << "no scene";
    return nScores;
}

TEST(SGTableRoomTest, AScenesScoreGoesToTheAskerAlone) {
    AccountStore store;
    store.AddDemoAccounts();
    store.SetServedKinds({kKind});
    store.SetGameScore(kDemo01, kKind, 50000);
    store.SetGameScore(kDemo02, kKind, 70000);
    RoomConfig config;
    config.wKindID = kKind;
    config.wTableCount = 2;
    config.wChairCount = 4;
    config.gameOptions.bDealTables = true;
    config.gameOptions.bManualClock = true;
    RoomServer room(store, config);
    std::string error;
    ASSERT_TRUE(room.Start("127.0.0.1", 0, &error)) << error;

    RawTestClient asker, other;
    for (const auto& player : {std::make_pair(&asker, kDemo01), std::make_pair(&other, kDemo02)}) {
        RawTestClient& client = *player.first;
        ASSERT_TRUE(client.Connect("127.0.0.1", room.GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(player.second, "123456")));
        ASSERT_TRUE(client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
        ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(1, WORD(player.second - kDemo01))));
        ClientPacket status;
        do {
            ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
        } while (U32(status.data, 0) != player.second || status.data[8] != US_SIT);
    }
    // Both seated before either has the scene: the dealer's bots take the other chairs.
    for (const auto& player : {std::make_pair(&asker, kDemo01), std::make_pair(&other, kDemo02)}) {
        RawTestClient& client = *player.first;
        ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
        int64 lScore = -1;
        EXPECT_EQ(1u, ScoresUntilScene(client, player.second, &lScore));
        EXPECT_EQ(player.second == kDemo01 ? 50000 : 70000, lScore);
    }

    const size_t kAsks = 30;
    for (size_t i = 0; i < kAsks; ++i) ASSERT_TRUE(asker.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
    for (size_t i = 0; i < kAsks; ++i) {
        int64 lScore = -1;
        ASSERT_EQ(1u, ScoresUntilScene(asker, kDemo01, &lScore)) << i;
        EXPECT_EQ(50000, lScore);
    }
    // The other's own scene comes after whatever the room sent him meanwhile.
    ASSERT_TRUE(other.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
    EXPECT_EQ(0u, ScoresUntilScene(other, kDemo01));
}

}  // namespace
