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
#include "fish_room_support.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001, kDemo02 = 10002;
const WORD kKind = 2011;
const int64 kStartGold = 100000;

using fishroom::Bytes;
using fishroom::Catch;
using fishroom::Read;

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
        fishroom::Enter(client, room->GetPort(), dwUserID, 0, wChair, pFish);
    }
    void Exchange(RawTestClient& client, int nTimes) { fishroom::Exchange(client, nTimes); }
    CMD_S_UserFire Fire(RawTestClient& client, WORD wChair, int nMultiple) { return fishroom::Fire(client, wChair, nMultiple); }
    int64 FishScore(DWORD dwUserID) {
        int64 lScore = -1;
        room->WithGame([&](RoomGame* g) { lScore = static_cast<FishGame*>(g)->GetFishScore(dwUserID); });
        return lScore;
    }
    // A ledger account's balance (0 for one never made).
    int64 Balance(const LedgerAccount& account) {
        int64 lBalance = 0;
        store.GetLedger().GetBalance(account, &lBalance);
        return lBalance;
    }
    int64 Seat(DWORD dwUserID) { return Balance(LedgerAccount::Seat(dwUserID, kKind)); }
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

// The ledger holds what a seat exchanged: the exchange moves it from the score to the seat, the
// seat follows the shots and catches at every exchange, every catch and every few seconds of the
// room's clock, and every way of leaving gives it back to the score. The house is the other side of the play.
TEST_F(FishRoomTest, TheLedgersSeatHoldsTheExchangeFollowsThePlayAndGoesBackOnLeaving) {
    std::vector<CMD_S_FishTrace> sea;
    RawTestClient alice;
    Enter(alice, kDemo01, 1, &sea);
    Exchange(alice, 3);
    EXPECT_EQ(kStartGold - 3000, Ledger(kDemo01));
    EXPECT_EQ(3000, Seat(kDemo01));
    RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(kStartGold - 3000, self.lScore);

    // A catch is the ledger's before it is shown, with the shots before it.
    const CMD_S_UserFire hit = Fire(alice, 1, 100);
    ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(1, sea[0].fish_id, hit)));
    Fire(alice, 1, 50);
    room->AdvanceGameClock(0);
    const int64 lWon = 100LL * FishGame::KindValues(sea[0].fish_kind).nMultiple;
    const int64 lSeat = 3000 - 150 + lWon;
    EXPECT_EQ(lSeat, FishScore(kDemo01));
    EXPECT_EQ(lSeat, Seat(kDemo01));
    // Shots alone are the seat's in the room at once, and the ledger's at the next sync.
    Fire(alice, 1, 10);
    room->AdvanceGameClock(FishGame::kSeatSyncMs - 1);
    EXPECT_EQ(lSeat, Seat(kDemo01)) << "synced before its time";
    room->AdvanceGameClock(1);
    EXPECT_EQ(lSeat - 10, Seat(kDemo01));
    // An exchange is a durable point too.
    Exchange(alice, 1);
    EXPECT_EQ(lSeat - 10 + 1000, Seat(kDemo01));
    EXPECT_EQ(kStartGold - 4000, Ledger(kDemo01));

    // An exchange out gives the whole seat back.
    const int64 lOut = fishroom::AskExchange(alice, false).swap_fish_score;
    EXPECT_EQ(-(lSeat - 10 + 1000), lOut);
    EXPECT_EQ(0, Seat(kDemo01));
    EXPECT_EQ(kStartGold - 160 + lWon, Ledger(kDemo01));
    EXPECT_EQ(-(lWon - 160), Balance(LedgerAccount::House(kKind)));

    // Standing up, leaving and a dropped line each give back what the seat held, with the shots
    // that no net judged (the house held them meanwhile).
    const int64 lFinal = kStartGold - 100 + lWon;
    Exchange(alice, 2);
    Fire(alice, 1, 20);
    ASSERT_TRUE(alice.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
    WaitStoodUp(alice, kDemo01);
    EXPECT_EQ(lFinal, Ledger(kDemo01));
    EXPECT_EQ(0, Seat(kDemo01));
    alice.Close();
    ASSERT_TRUE(WaitGone(kDemo01));
    {
        RawTestClient again;
        Enter(again, kDemo01, 1);
        Exchange(again, 1);
        Fire(again, 1, 30);
        EXPECT_EQ(1000, Seat(kDemo01));
    }
    ASSERT_TRUE(WaitGone(kDemo01));
    EXPECT_EQ(lFinal, Ledger(kDemo01));
    EXPECT_EQ(kStartGold - lFinal, Balance(LedgerAccount::House(kKind)));
    EXPECT_EQ(0, Seat(kDemo01));
    EXPECT_TRUE(ledgertest::Sound(store, true));
}

// A room's stop is a leave too.
TEST_F(FishRoomTest, AStoppingRoomGivesTheSeatsBack) {
    RawTestClient alice;
    Enter(alice, kDemo01, 4);
    Exchange(alice, 2);
    Fire(alice, 4, 40);
    room->AdvanceGameClock(FishGame::kSeatSyncMs);
    room.reset();
    EXPECT_EQ(kStartGold, Ledger(kDemo01));
    EXPECT_EQ(0, Seat(kDemo01));
    EXPECT_TRUE(ledgertest::Sound(store, true));
}

// The bank and the fish exchange move the same score: whichever comes second is refused when
// the first has taken it, and no score goes below zero.
TEST_F(FishRoomTest, AnExchangeAndABankDepositOfTheSameGoldAreNeverBothDone) {
    store.SetServedKinds({kKind});
    ASSERT_TRUE(store.SetGameScore(kDemo01, kKind, 10000));
    RawTestClient alice;
    Enter(alice, kDemo01, 0);
    Exchange(alice, 10);
    int64 lBank = 0;
    ASSERT_TRUE(store.GetLedger().GetBalance(LedgerAccount::Bank(kDemo01), &lBank));
    hallserver::Balance bank;
    EXPECT_EQ(LedgerResult::NotEnough, store.SaveToBank(kDemo01, kKind, 10000, &bank));
    EXPECT_EQ(0, Ledger(kDemo01));
    EXPECT_EQ(10000, Seat(kDemo01));
    // The other way round: the room still shows gold it no longer has.
    ASSERT_EQ(0, int64(fishroom::AskExchange(alice, false).exchange_fish_score));
    ASSERT_EQ(LedgerResult::Ok, store.SaveToBank(kDemo01, kKind, 10000, &bank));
    const CMD_S_ExchangeFishScore refused = fishroom::AskExchange(alice);
    EXPECT_EQ(0, int64(refused.swap_fish_score));
    EXPECT_EQ(0, int64(refused.exchange_fish_score));
    EXPECT_EQ(0, FishScore(kDemo01));
    EXPECT_EQ(0, Ledger(kDemo01));
    EXPECT_EQ(0, Seat(kDemo01));
    EXPECT_EQ(lBank + 10000, bank.lBankScore);
}

// A user has one seat: sitting at another table without standing up leaves the old seat first,
// and its fish score goes back.
TEST_F(FishRoomTest, SittingAtAnotherTableGivesTheOldSeatBackFirst) {
    RawTestClient alice;
    Enter(alice, kDemo01, 2);
    Exchange(alice, 3);
    Fire(alice, 2, 10);
    ASSERT_TRUE(alice.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(1, 5)));
    ASSERT_TRUE(alice.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
    ASSERT_TRUE(alice.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, nullptr, kWaitMs));
    RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(1, self.wTableID);
    EXPECT_EQ(kStartGold, Ledger(kDemo01));
    EXPECT_EQ(kStartGold, self.lScore);
    EXPECT_EQ(0, Seat(kDemo01));
    EXPECT_EQ(0, FishScore(kDemo01));
    room->WithGame([](RoomGame* g) { EXPECT_EQ(nullptr, static_cast<FishGame*>(g)->FindTable(0)); });
    EXPECT_TRUE(ledgertest::Sound(store, true));
}

// The game's bots play from the house: their exchanges, shots and catches make no gold, and the
// house's balance is what the person lost or won.
TEST_F(FishRoomTest, BotsAtThePersonsTablePlayFromTheHouse) {
    room.reset();
    config.gameOptions.nFishBots = 3;
    config.gameOptions.eFishCatch = RoomGameOptions::FISH_CATCH_BY_CHANCE;
    room.reset(new RoomServer(store, config));
    std::string error;
    ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    RawTestClient alice;
    std::vector<CMD_S_FishTrace> sea;
    Enter(alice, kDemo01, 0, &sea);
    Exchange(alice, 5);
    ClientPacket packet;
    for (int i = 0; i < 40; ++i) {
        const CMD_S_UserFire shot = Fire(alice, 0, 50);
        ASSERT_TRUE(alice.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, Catch(0, sea[size_t(i) % sea.size()].fish_id, shot)));
        room->AdvanceGameClock(500);  // the bots fire, and Alice's client reports their hits as hers
    }
    size_t nBots = 0;
    room->WithGame([&](RoomGame* g) { nBots = static_cast<FishGame*>(g)->FindTable(0)->bots.size(); });
    EXPECT_EQ(3u, nBots);
    EXPECT_TRUE(ledgertest::Sound(store));
    alice.Close();
    ASSERT_TRUE(WaitGone(kDemo01));
    EXPECT_EQ(kStartGold - Ledger(kDemo01), Balance(LedgerAccount::House(kKind)));
    EXPECT_TRUE(ledgertest::Sound(store, true));
}

}  // namespace
