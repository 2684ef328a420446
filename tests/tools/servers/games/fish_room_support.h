// A bare client of a fish room, as the client speaks to it: logon and seat, exchanges, shots and
// hit reports. For the fish room tests, in this process or in a child that a test kills.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LkpyMessages.h"
#include "RawTestClient.h"
#include "../server_test_util.h"

namespace fishroom {

template <class Record>
std::vector<BYTE> Bytes(const Record& r) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&r);
    return std::vector<BYTE>(p, p + sizeof(r));
}

template <class Record>
Record Read(const hallserver::ClientPacket& packet) {
    const auto r = ReadGameRecord<Record>(packet.data.data(), WORD(packet.data.size()));
    EXPECT_TRUE(r);
    return r.value_or(Record{});  // zeros when the packet holds no such record
}

// Logs on to the room at the port, sits at the table and chair and waits for the scene (and with
// pFish, the first shoal: only the first at a table sees it come).
inline void Enter(hallserver::RawTestClient& client, WORD wPort, DWORD dwUserID, WORD wTable, WORD wChair,
                  std::vector<CMD_S_FishTrace>* pFish = nullptr) {
    using namespace hallserver;
    using namespace servertest;
    ASSERT_TRUE(client.Connect("127.0.0.1", wPort));
    ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "123456")));
    ASSERT_TRUE(client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
    ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(wTable, wChair)));
    ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
    ClientPacket scene;
    ASSERT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, &scene, kWaitMs));
    ASSERT_EQ(sizeof(CMD_S_GameStatus), scene.data.size());
    if (pFish == nullptr) return;
    ClientPacket traces;
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_FISH_TRACE, &traces, kWaitMs));
    ASSERT_TRUE(LkpyReadFishTraces(traces.data.data(), WORD(traces.data.size()), *pFish));
}

// Asks for an exchange in (or, with bIn false, out) and returns the answer: the changed totals,
// or the unchanged ones of a refusal.
inline CMD_S_ExchangeFishScore AskExchange(hallserver::RawTestClient& client, bool bIn = true) {
    using namespace hallserver;
    CMD_S_ExchangeFishScore answer;
    std::memset(&answer, 0, sizeof(answer));
    EXPECT_TRUE(client.Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{BYTE(bIn ? 1 : 0)}));
    ClientPacket packet;
    if (client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, &packet, servertest::kWaitMs))
        answer = Read<CMD_S_ExchangeFishScore>(packet);
    else
        ADD_FAILURE() << "no answer to the exchange";
    return answer;
}

inline void Exchange(hallserver::RawTestClient& client, int nTimes) {
    for (int i = 0; i < nTimes; ++i) AskExchange(client);
}

// Fires and waits for the own fire message: everything sent before it has been handled.
inline CMD_S_UserFire Fire(hallserver::RawTestClient& client, WORD wChair, int nMultiple) {
    using namespace hallserver;
    CMD_C_UserFire request = {LkpyBulletClass(nMultiple), 3.0f, nMultiple, 0};
    EXPECT_TRUE(client.Send(MAINID_GF_GAME, LKPY_SUB_C_USER_FIRE, Bytes(request)));
    ClientPacket packet;
    CMD_S_UserFire fire;
    std::memset(&fire, 0, sizeof(fire));
    while (client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_USER_FIRE, &packet, servertest::kWaitMs)) {
        fire = Read<CMD_S_UserFire>(packet);
        if (fire.chair_id == wChair) break;
    }
    EXPECT_EQ(wChair, int(fire.chair_id));
    return fire;
}

inline std::vector<BYTE> Catch(WORD wChair, int nFishId, const CMD_S_UserFire& bullet, int nBulletId = 0) {
    CMD_C_CatchFish r = {wChair, nFishId, bullet.bullet_kind, nBulletId != 0 ? nBulletId : int(bullet.bullet_id),
                         bullet.bullet_mulriple};
    return Bytes(r);
}

}  // namespace fishroom
