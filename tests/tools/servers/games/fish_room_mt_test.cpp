// A fish room spoken to over 127.0.0.1 by bare clients that play cheats: hit reports for bullets
// never fired, for another seat's bullet, twice for one bullet, for a fish that is dead or never
// swam, win nothing; and the ledger holds the start gold plus the wins less the shots that were
// judged, after leaving, after a dropped connection with shots in flight and a reconnect, and
// after a second logon that pushes the first out. The room's clock is moved by hand, and only by
// nothing: a tick of 0 ms judges the nets reported so far; only the bots' test runs the room's
// own clock, whose bots fire by themselves and name the person's chair to report their hits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "FishGame.h"
#include "LedgerAuditSupport.h"
#include "LkpyMessages.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001, kDemo02 = 10002;
const WORD kKind = 2011;
const int64 kStartGold = 100000;

template <class Record>
std::vector<BYTE> Bytes(const Record& r) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&r);
    return std::vector<BYTE>(p, p + sizeof(r));
}

template <class Record>
Record Read(const ClientPacket& packet) {
    Record r;
    std::memset(&r, 0, sizeof(r));
    EXPECT_TRUE(LkpyReadRecord(packet.data.data(), WORD(packet.data.size()), r));
    return r;
}

class FishRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        store.SetGameScore(kDemo01, kKind, kStartGold);
        store.SetGameScore(kDemo02, kKind, kStartGold);
        config.wKindID = kKind;
        config.wTableCount = 2;
        config.wChairCount = 8;
        config.gameOptions.nSeed = 5;
        config.gameOptions.bManualClock = true;
        config.gameOptions.nFishBots = 0;
        config.gameOptions.nFishIonPercent = 0;
        config.gameOptions.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
        config.gameOptions.nFishFireGapMs = 0;  // shots are the cases' round trips, on a clock that stands
        room.reset(new RoomServer(store, config));
        std::string error;
        ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    }

    // Logs on, sits at table 0 and waits for the scene (and with pFish, the first shoal).
    void Enter(RawTestClient& client, DWORD dwUserID, WORD wChair, std::vector<CMD_S_FishTrace>* pFish = nullptr) {
        ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "123456")));
        ASSERT_TRUE(client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
        ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, wChair)));
        ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
        ClientPacket scene;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, &scene, kWaitMs));
        ASSERT_EQ(sizeof(CMD_S_GameStatus), scene.data.size());
        if (pFish == nullptr) return;  // only the first at a table sees the shoal come
        ClientPacket traces;
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_FISH_TRACE, &traces, kWaitMs));
        ASSERT_TRUE(LkpyReadFishTraces(traces.data.data(), WORD(traces.data.size()), *pFish));
    }
    void Exchange(RawTestClient& client, int nTimes) {
        for (int i = 0; i < nTimes; ++i) {
            ASSERT_TRUE(client.Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{1}));
            ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, nullptr, kWaitMs));
        }
    }
    // Fires and waits for the own fire message: everything sent before it has been handled.
    CMD_S_UserFire Fire(RawTestClient& client, WORD wChair, int nMultiple) {
        CMD_C_UserFire request = {LkpyBulletClass(nMultiple), 3.0f, nMultiple, 0};
        EXPECT_TRUE(client.Send(MAINID_GF_GAME, LKPY_SUB_C_USER_FIRE, Bytes(request)));
        ClientPacket packet;
        CMD_S_UserFire fire;
        std::memset(&fire, 0, sizeof(fire));
        while (client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_USER_FIRE, &packet, kWaitMs)) {
            fire = Read<CMD_S_UserFire>(packet);
            if (fire.chair_id == wChair) break;
        }
        EXPECT_EQ(wChair, int(fire.chair_id));
        return fire;
    }
    static std::vector<BYTE> Catch(WORD wChair, int nFishId, const CMD_S_UserFire& bullet, int nBulletId = 0) {
        CMD_C_CatchFish r = {wChair, nFishId, bullet.bullet_kind, nBulletId != 0 ? nBulletId : int(bullet.bullet_id),
                             bullet.bullet_mulriple};
        return Bytes(r);
    }
    int64 FishScore(DWORD dwUserID) {
        int64 lScore = -1;
        room->WithGame([&](RoomGame* g) { lScore = static_cast<FishGame*>(g)->GetFishScore(dwUserID); });
        return lScore;
    }
    int64 Ledger(DWORD dwUserID) {
        int64 lScore = -1;
        EXPECT_TRUE(store.GetGameScore(dwUserID, kKind, &lScore));
        return lScore;
    }
    // Waits for the room's word that the user stood up.
    void WaitStoodUp(RawTestClient& client, DWORD dwUserID) {
        ClientPacket status;
        while (client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs))
            if (U32(status.data, 0) == dwUserID && U16(status.data, 4) == 0xFFFF) return;
        ADD_FAILURE() << "no stand-up status";
    }
    // Waits until the room no longer has the user (his connection was closed).
    bool WaitGone(DWORD dwUserID) {
        for (int i = 0; i < 500; ++i) {
            if (!room->GetUser(dwUserID, nullptr)) return true;
            room->WaitForConnectionCount(0, 10);
        }
        return false;
    }

    ledgertest::AuditedStore store;
    RoomConfig config;
    std::unique_ptr<RoomServer> room;
};

TEST_F(FishRoomTest, HitReportsForShotsNotOwnedOrFishNotAliveWinNothing) {
    RawTestClient alice, bob;
    std::vector<CMD_S_FishTrace> sea;
    Enter(alice, kDemo01, 1, &sea);
    Enter(bob, kDemo02, 6);
    ASSERT_GE(sea.size(), 2u);
    const int nFish = sea[0].fish_id, nOther = sea[1].fish_id;
    Exchange(alice, 2);
    Exchange(bob, 2);
    const CMD_S_UserFire shot = Fire(alice, 1, 100);

    // Bob claims Alice's bullet, under her chair and his own; then a round trip.
    ASSERT_TRUE(bob.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, nFish, shot)));
    ASSERT_TRUE(bob.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(6, nFish, shot)));
    Fire(bob, 6, 10);
    // Alice: a bullet never fired, a fish that never swam, the wrong multiple.
    CMD_S_UserFire wrong = shot;
    wrong.bullet_mulriple = 200;
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, nFish, shot, shot.bullet_id + 77)));
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, 987654, shot)));
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, nFish, wrong)));
    const CMD_S_UserFire trip = Fire(alice, 1, 10);
    room->AdvanceGameClock(0);
    EXPECT_EQ(2000 - 100 - 10, FishScore(kDemo01));
    EXPECT_EQ(2000 - 10, FishScore(kDemo02));

    // The honest report pays bullet x fish multiple, told to both.
    const int64 lPay = 100LL * FishGame::KindValues(sea[0].fish_kind).nMultiple;
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, nFish, shot)));
    Fire(alice, 1, 10);
    room->AdvanceGameClock(0);
    ClientPacket packet;
    ASSERT_TRUE(bob.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_CATCH_FISH, &packet, kWaitMs));
    const CMD_S_CatchFish caught = Read<CMD_S_CatchFish>(packet);
    EXPECT_EQ(1, int(caught.chair_id));
    EXPECT_EQ(nFish, int(caught.fish_id));
    EXPECT_EQ(lPay, int64(caught.fish_score));
    EXPECT_EQ(2000 - 120 + lPay, FishScore(kDemo01));

    // The same bullet again (on another fish), and another bullet on the dead fish: nothing.
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, nOther, shot)));
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, nFish, trip)));
    Fire(alice, 1, 10);
    room->AdvanceGameClock(0);
    EXPECT_EQ(2000 - 130 + lPay, FishScore(kDemo01));
    EXPECT_EQ(2000 - 10, FishScore(kDemo02));

    // Leaving: the ledger holds the start gold, the win, less the shots judged; the flying ones
    // came back.
    ASSERT_TRUE(alice.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
    WaitStoodUp(alice, kDemo01);
    EXPECT_EQ(kStartGold - 100 + lPay, Ledger(kDemo01));
    RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(Ledger(kDemo01), self.lScore);
}

// A second person who sits down while a formation swims sees the table's sea with his scene,
// before the room's clock has moved on at all: every fish in flight, from where it swims.
TEST_F(FishRoomTest, ASecondPersonSeesTheSeaWithHisScene) {
    RawTestClient alice, bob;
    std::vector<CMD_S_FishTrace> shoal;
    Enter(alice, kDemo01, 1, &shoal);
    room->AdvanceGameClock(4000);
    room->WithGame([](RoomGame* g) { static_cast<FishGame*>(g)->SwitchScene(0); });
    room->AdvanceGameClock(10000);
    std::set<int> inFlight;
    room->WithGame([&](RoomGame* g) {
        for (const FishGame::LiveFish& f : static_cast<FishGame*>(g)->FindTable(0)->fish) inFlight.insert(f.nId);
    });
    ASSERT_GT(inFlight.size(), 200u);
    Enter(bob, kDemo02, 6);
    std::set<int> seen;
    ClientPacket packet;
    while (seen.size() < inFlight.size() && bob.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_FISH_TRACE, &packet, kWaitMs)) {
        std::vector<CMD_S_FishTrace> traces;
        ASSERT_TRUE(LkpyReadFishTraces(packet.data.data(), WORD(packet.data.size()), traces));
        for (const CMD_S_FishTrace& t : traces) seen.insert(t.fish_id);
    }
    EXPECT_EQ(inFlight, seen);
}

TEST_F(FishRoomTest, ADropWithShotsInFlightAndAReconnectNeitherLoseNorPayTwice) {
    std::vector<CMD_S_FishTrace> sea;
    int64 lPay = 0;
    {
        RawTestClient alice;
        Enter(alice, kDemo01, 3, &sea);
        Exchange(alice, 5);
        const CMD_S_UserFire reported = Fire(alice, 3, 500);
        Fire(alice, 3, 300);  // still flying when the line drops
        ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(3, sea[0].fish_id, reported)));
        Fire(alice, 3, 20);
        lPay = 500LL * FishGame::KindValues(sea[0].fish_kind).nMultiple;
    }  // the connection drops before the net was judged
    ASSERT_TRUE(WaitGone(kDemo01));
    EXPECT_EQ(kStartGold - 500 + lPay, Ledger(kDemo01));

    // Back: an empty seat, the ledger's gold; leaving again pays nothing more.
    {
        RawTestClient alice;
        Enter(alice, kDemo01, 3);
        RoomUser self;
        ASSERT_TRUE(room->GetUser(kDemo01, &self));
        EXPECT_EQ(kStartGold - 500 + lPay, self.lScore);
        EXPECT_EQ(0, FishScore(kDemo01));
        ASSERT_TRUE(alice.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
        WaitStoodUp(alice, kDemo01);
    }
    ASSERT_TRUE(WaitGone(kDemo01));
    EXPECT_EQ(kStartGold - 500 + lPay, Ledger(kDemo01));

    // A second logon while the first connection still stands pushes it out: the fish score goes
    // back, and the new connection sees the gold with it.
    RawTestClient first, second;
    Enter(first, kDemo01, 3);
    Exchange(first, 4);
    Fire(first, 3, 1000);
    ASSERT_TRUE(second.Connect("127.0.0.1", room->GetPort()));
    ASSERT_TRUE(second.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo01, "123456")));
    ASSERT_TRUE(second.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
    EXPECT_EQ(kStartGold - 500 + lPay, Ledger(kDemo01));
    RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(Ledger(kDemo01), self.lScore);
}

TEST_F(FishRoomTest, BotsOnTheRoomsOwnClockFireAndTheirReportedHitsAreJudged) {
    room.reset();
    config.gameOptions.bManualClock = false;
    config.gameOptions.nFishBots = 2;
    room.reset(new RoomServer(store, config));
    std::string error;
    ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    RawTestClient alice;
    std::vector<CMD_S_FishTrace> sea;
    Enter(alice, kDemo01, 2, &sea);
    // A bot's shot comes by itself, naming Alice's chair to report its hits.
    ClientPacket packet;
    CMD_S_UserFire shot;
    std::memset(&shot, 0, sizeof(shot));
    while (shot.bullet_id == 0 && alice.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_USER_FIRE, &packet, kWaitMs))
        shot = Read<CMD_S_UserFire>(packet);
    ASSERT_NE(0, int(shot.bullet_id));
    EXPECT_NE(2, int(shot.chair_id));
    EXPECT_EQ(2, int(shot.android_chairid));
    // Whoever enters the room finds the shooting bot a room user at its chair of the table: the
    // table list draws it there.
    RawTestClient bob;
    ASSERT_TRUE(bob.Connect("127.0.0.1", room->GetPort()));
    ASSERT_TRUE(bob.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo02, "123456")));
    ASSERT_TRUE(bob.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
    size_t nListed = 0;
    for (const ClientPacket& p : bob.GetHistory())
        if (p.wMainCmdID == MAINID_GR_USER && p.wSubCmdID == SUBID_GR_USER_COME && U16(p.data, 16) == 0 &&
            U16(p.data, 18) == shot.chair_id)
            ++nListed;
    EXPECT_EQ(1u, nListed);
    // Alice reports its hit as her client does: the bot catches, and only the bot.
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(shot.chair_id, sea[0].fish_id, shot)));
    CMD_S_CatchFish caught;
    std::memset(&caught, 0, sizeof(caught));
    while (caught.fish_id != sea[0].fish_id && alice.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_CATCH_FISH, &packet, kWaitMs))
        caught = Read<CMD_S_CatchFish>(packet);
    ASSERT_EQ(sea[0].fish_id, int(caught.fish_id));
    EXPECT_EQ(int(shot.chair_id), int(caught.chair_id));
    EXPECT_EQ(int64(shot.bullet_mulriple) * FishGame::KindValues(sea[0].fish_kind).nMultiple, int64(caught.fish_score));
    EXPECT_EQ(0, FishScore(kDemo01));
    EXPECT_EQ(kStartGold, Ledger(kDemo01));
}

}  // namespace
