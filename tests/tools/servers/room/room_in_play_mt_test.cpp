// Who a room keeps at its bound when newcomers come: a person with gold at stake in its ledger (the
// stake of a hand at a card table, a bet of the round in the hundred-player game and at the
// turntable, a fish seat he exchanged into) is never pushed out, seated or stood up after his
// stake, while persons of his machine merely seated go in his stead; his hand or round then
// settles as usual. Real room servers over 127.0.0.1, on manual game clocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "BRNNMessages.h"
#include "BrnnGame.h"
#include "ConnectionLimits.h"
#include "FishGame.h"
#include "JSYSMessages.h"
#include "LedgerAuditSupport.h"
#include "LkpyMessages.h"
#include "OxTableMessages.h"
#include "RoomServer.h"
#include "TableGame.h"
#include "TurntableGame.h"
#include "../games/fish_room_support.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;
const int64 kStartScore = 2000000;
const WORD kTable = 2, kChair = 1;  // the card table's player sits there

// The room as its admission sees it: whose connections are in play now.
class InPlayRoom : public RoomServer {
public:
    using RoomServer::RoomServer;
    ~InPlayRoom() override { Stop(); }  // no hook runs on a half-destroyed room
    bool IsInPlay(DWORD dwUserID) {
        const ConnId conn = FindUserConnection(dwUserID);
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::vector<ConnId> inPlay = GetConnectionsInPlayLocked();
        return conn != 0 && std::find(inPlay.begin(), inPlay.end(), conn) != inPlay.end();
    }
};

enum class Game { Table, Brnn, Turntable, Fish };

struct StakeCase {
    const char* pszName;
    Game eGame;
    WORD wKind;
    bool bStandUp;  // the player stands up once his stake is held
};

std::string CaseName(const ::testing::TestParamInfo<StakeCase>& info) { return info.param.pszName; }
void PrintTo(const StakeCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class InPlayTest : public ::testing::TestWithParam<StakeCase> {
protected:
    void SetUp() override {
        const StakeCase& c = GetParam();
        store.AddDemoAccounts();
        ASSERT_TRUE(store.SetGameScore(kDemo01, c.wKind, kStartScore));
        sessions.GetGuard().SetRules(NoWaits());
        const bool bRound = c.eGame == Game::Brnn || c.eGame == Game::Turntable;
        config.wKindID = c.wKind;
        config.wTableCount = bRound ? 1 : 4;
        config.wChairCount = bRound ? 100 : c.eGame == Game::Fish ? 8 : 4;
        config.strHoldOwner = "in play";
        config.gameOptions.bManualClock = true;
        config.gameOptions.bDealTables = true;
        config.gameOptions.nSeed = 11;
        config.gameOptions.nBotCount = 3;
        config.gameOptions.nFishBots = 0;
        room.reset(new InPlayRoom(store, config, &sessions));
        ConnectionLimits limits;
        limits.nMaxConnections = kBound;
        room->SetConnectionLimits(limits);
        std::string error;
        ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    }

    // A fresh account's user id.
    DWORD ThrowAway() {
        const std::string name = "throwaway" + std::to_string(nThrowAways++);
        Account account;
        EXPECT_EQ(RegisterCheck::Ok, store.Register(name, Digest("123456"), Digest("123456"), name, 0, 0, &account));
        return account.dwUserID;
    }
    // Sends a request and waits until the room has handled it.
    void SendHandled(RawTestClient& client, WORD wMain, WORD wSub, const std::vector<BYTE>& data = {}) {
        room->ClearReceived();
        ASSERT_TRUE(client.Send(wMain, wSub, data));
        ASSERT_TRUE(room->WaitForReceived(0, wMain, wSub, kWaitMs));
    }
    template <class G, class F>
    void With(F f) {
        room->WithGame([&](RoomGame* g) { f(*static_cast<G*>(g)); });
    }

    // The player sits down where his game is played, and stakes gold there: the card table's
    // hand starts with him ready, a bet of the round's betting phase, an exchange into the seat.
    void TakeAStake(RawTestClient& player) {
        const StakeCase& c = GetParam();
        const bool bCards = c.eGame == Game::Table;
        ASSERT_TRUE(SitInRoom(player, room->GetPort(), kDemo01, bCards ? kTable : 0, bCards ? kChair : 1));
        EXPECT_FALSE(room->IsInPlay(kDemo01)) << "seated, nothing at stake";
        switch (c.eGame) {
        case Game::Table: {
            SendHandled(player, MAINID_GF_FRAME, SUBID_GF_USER_READY);
            room->AdvanceGameClock(config.gameOptions.nBotThinkMaxMs);  // the bots get ready
            ASSERT_TRUE(player.WaitFor(MAINID_GF_GAME, OX4_SUB_S_CALL_BANKER, nullptr, kWaitMs));
            break;
        }
        case Game::Brnn: {
            room->AdvanceGameClock(config.gameOptions.nFreeMs);
            ASSERT_TRUE(player.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_START, nullptr, kWaitMs));
            SendHandled(player, MAINID_GF_GAME, BRNN_SUB_C_PLACE_JETTON, BrnnBet(1, 1000));
            int64 lBet = 0;
            With<BrnnGame>([&](BrnnGame& g) { lBet = g.GetUserBet(kDemo01, 1); });
            ASSERT_EQ(1000, lBet);
            break;
        }
        case Game::Turntable: {
            room->AdvanceGameClock(config.gameOptions.nFreeMs);
            ASSERT_TRUE(player.WaitFor(MAINID_GF_GAME, JSYS_SUB_S_GAME_START, nullptr, kWaitMs));
            SendHandled(player, MAINID_GF_GAME, JSYS_SUB_C_PLACE_BET, TurntableBet(3, 1000));
            int64 lBet = 0;
            With<TurntableGame>([&](TurntableGame& g) { lBet = g.GetUserBet(kDemo01, 3); });
            ASSERT_EQ(1000, lBet);
            break;
        }
        case Game::Fish:
            ASSERT_TRUE(player.Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{1}));
            ASSERT_TRUE(player.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, nullptr, kWaitMs));
            break;
        }
        ASSERT_GT(AtStake(), 0);
        EXPECT_TRUE(room->IsInPlay(kDemo01));
        if (!c.bStandUp) return;
        ASSERT_TRUE(player.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
        ClientPacket status;
        do {
            ASSERT_TRUE(player.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
        } while (U32(status.data, 0) != kDemo01 || U16(status.data, 4) != INVALID_TABLE);
        EXPECT_GT(AtStake(), 0) << "his hand or round plays on";
    }

    // The hand or round runs to its end as the game's clock moves (the player, seated or not, does
    // nothing more: the dealer acts for him); a fish seat is exchanged out. The player's result.
    int64 PlayItOut(RawTestClient& player) {
        const StakeCase& c = GetParam();
        int64 lResult = 0;
        switch (c.eGame) {
        case Game::Table: {
            int nPhase = -1;
            for (int i = 0; i < 120; ++i) {
                room->AdvanceGameClock(1000);
                With<TableGame>([&](TableGame& g) { nPhase = g.GetPhase(kTable); });
                if (nPhase == TableGame::PHASE_FREE) break;
            }
            EXPECT_EQ(TableGame::PHASE_FREE, nPhase) << "the hand did not end";
            With<TableGame>([&](TableGame& g) {
                EXPECT_EQ(1, g.GetHandCount(kTable));
                EXPECT_EQ(kDemo01, g.GetHandPlayer(kTable, kChair));
                lResult = g.GetLastResult(kTable).at(kChair);
            });
            if (!c.bStandUp) EXPECT_TRUE(player.WaitFor(MAINID_GF_GAME, OX4_SUB_S_GAME_END, nullptr, kWaitMs));
            break;
        }
        case Game::Brnn:
            room->AdvanceGameClock(config.gameOptions.nBetMs);
            With<BrnnGame>([&](BrnnGame& g) { lResult = g.GetLastResult().deltas.at(kDemo01); });
            if (!c.bStandUp) EXPECT_TRUE(player.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_END, nullptr, kWaitMs));
            break;
        case Game::Turntable:
            room->AdvanceGameClock(config.gameOptions.nBetMs);
            With<TurntableGame>([&](TurntableGame& g) { lResult = g.GetLastResult().deltas.at(kDemo01); });
            if (!c.bStandUp) EXPECT_TRUE(player.WaitFor(MAINID_GF_GAME, JSYS_SUB_S_GAME_END, nullptr, kWaitMs));
            break;
        case Game::Fish:
            EXPECT_TRUE(player.Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{0}));
            EXPECT_TRUE(player.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, nullptr, kWaitMs));
            break;
        }
        return lResult;
    }

    // The room's score message of the player with lScore came, since nFrom of his client's history
    // or within the wait.
    static bool ToldScore(RawTestClient& player, size_t nFrom, int64 lScore) {
        const auto told = [lScore](const ClientPacket& p) {
            return p.wMainCmdID == MAINID_GR_USER && p.wSubCmdID == SUBID_GR_USER_SCORE && U32(p.data, 0) == kDemo01 &&
                   I64(p.data, 4) == lScore;
        };
        const std::vector<ClientPacket> history = player.GetHistory();
        for (size_t i = nFrom; i < history.size(); ++i)
            if (told(history[i])) return true;
        ClientPacket packet;
        while (player.WaitFor(MAINID_GR_USER, SUBID_GR_USER_SCORE, &packet, kWaitMs))
            if (told(packet)) return true;
        return false;
    }

    // What the ledger holds of the player's in the room: his holds, and his fish seat.
    int64 AtStake() {
        int64 lHeld = 0;
        for (const OpenHold& hold : store.GetLedger().ListOpenHolds(config.strHoldOwner))
            if (hold.dwUserID == kDemo01) lHeld += hold.lAmount;
        int64 lSeat = 0;
        store.GetLedger().GetBalance(LedgerAccount::Seat(kDemo01, config.wKindID), &lSeat);
        return lHeld + lSeat;
    }

    static constexpr size_t kBound = 4;
    ledgertest::AuditedStore store;
    Sessions sessions;
    RoomConfig config;
    std::unique_ptr<InPlayRoom> room;
    int nThrowAways = 0;
};

// The player stakes gold, then throw-away accounts from his machine sit down beside him (at other
// tables of a card room) without a stake, filling the room's bound. Newcomers from other machines
// each take the place of one of them, the oldest first, though the player's is the oldest link of
// the machine holding the most; once his machine holds no more than theirs, the next newcomer is
// refused. The player is kept throughout, still served, and his hand or round settles into the
// ledger as it would have; then he is in play no longer.
TEST_P(InPlayTest, APlayerWithGoldAtStakeIsNeverPushedOutAndTheSeatedWithoutGoInstead) {
    const StakeCase& c = GetParam();
    RawTestClient player;
    TakeAStake(player);

    std::vector<std::unique_ptr<RawTestClient>> seated;
    std::vector<DWORD> seatedIDs;
    for (size_t i = 0; i + 1 < kBound; ++i) {
        WORD wTable = 0xFFFF, wChair = 0xFFFF;  // a round's table: any chair
        if (c.eGame == Game::Table) wTable = static_cast<WORD>(i < kTable ? i : i + 1), wChair = 0;
        if (c.eGame == Game::Fish) wTable = 0, wChair = static_cast<WORD>(2 + i);
        seatedIDs.push_back(ThrowAway());
        seated.emplace_back(new RawTestClient());
        ASSERT_TRUE(SitInRoom(*seated.back(), room->GetPort(), seatedIDs.back(), wTable, wChair)) << i;
        RoomUser user;
        ASSERT_TRUE(room->GetUser(seatedIDs.back(), &user));
        EXPECT_NE(INVALID_TABLE, user.wTableID);
        EXPECT_FALSE(room->IsInPlay(seatedIDs.back())) << i;
    }
    ASSERT_EQ(kBound, room->GetConnectionCount());

    std::vector<std::unique_ptr<RawTestClient>> newcomers;
    for (size_t i = 0; i < kBound; ++i) {
        SCOPED_TRACE("newcomer " + std::to_string(i));
        newcomers.emplace_back(new RawTestClient());
        RawTestClient& newcomer = *newcomers.back();
        ClientPacket answer;
        ASSERT_TRUE(newcomer.Connect("127.0.0.1", room->GetPort(), kWaitMs, "127.0.9." + std::to_string(1 + i)));
        ASSERT_TRUE(
            newcomer.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(ThrowAway(), "123456")));
        ASSERT_EQ(RecvResult::Packet, newcomer.Receive(answer, kWaitMs));
        if (i < seated.size()) {
            EXPECT_EQ(SUBID_GR_LOGON_SUCCESS, answer.wSubCmdID);
            EXPECT_EQ(RecvResult::Closed, seated[i]->WaitForClose(kWaitMs));
        } else {
            EXPECT_EQ(SUBID_GR_LOGON_ERROR, answer.wSubCmdID);
            EXPECT_EQ(kTextServerFull, Text(answer.data, 2, answer.data.size()));
        }
        ASSERT_TRUE(room->GetUser(kDemo01, nullptr)) << "the player with gold at stake was pushed out";
        EXPECT_TRUE(room->IsInPlay(kDemo01));
    }
    EXPECT_EQ(kBound, room->GetConnectionCount());

    const size_t nSeen = player.GetHistory().size();
    RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    const int64 lShown = self.lScore;
    const int64 lResult = PlayItOut(player);
    int64 lLedger = 0;
    ASSERT_TRUE(store.GetGameScore(kDemo01, c.wKind, &lLedger));
    EXPECT_EQ(kStartScore + lResult, lLedger);
    EXPECT_EQ(0, AtStake());
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(lLedger, self.lScore);
    EXPECT_EQ(c.bStandUp ? INVALID_TABLE : WORD(c.eGame == Game::Table ? kTable : 0), self.wTableID);
    EXPECT_FALSE(room->IsInPlay(kDemo01)) << "nothing at stake any more";
    // Still served: the room's word of his new score reaches him.
    if (lLedger != lShown) EXPECT_TRUE(ToldScore(player, nSeen, lLedger));
    EXPECT_TRUE(ledgertest::Sound(store, true));
}

INSTANTIATE_TEST_SUITE_P(Stakes, InPlayTest,
                         ::testing::Values(StakeCase{"AHandAtACardTable", Game::Table, 0, false},
                                           StakeCase{"AHandAtACardTableStoodUp", Game::Table, 0, true},
                                           StakeCase{"ABetOfAHundredPlayerRound", Game::Brnn, 165, false},
                                           StakeCase{"ABetOfAHundredPlayerRoundStoodUp", Game::Brnn, 165, true},
                                           StakeCase{"ABetOfATurntableRound", Game::Turntable, 2003, false},
                                           StakeCase{"ABetOfATurntableRoundStoodUp", Game::Turntable, 2003, true},
                                           StakeCase{"AFishSeat", Game::Fish, 2011, false}),
                         CaseName);

// A fish seat that the player's shots have emptied holds nothing at stake, and the game gives no
// empty seat back: once the seat's sync reaches the ledger he is in play no longer, seated or
// stood up; an exchange makes him so again.
TEST(FishSeatInPlayTest, ASeatItsShotsEmptiedKeepsNoPlace) {
    const WORD kKind = 2011;
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    ASSERT_TRUE(store.SetGameScore(kDemo01, kKind, kStartScore));
    RoomConfig config;
    config.wKindID = kKind;
    config.wTableCount = 1;
    config.wChairCount = 8;
    config.gameOptions.nSeed = 5;
    config.gameOptions.bManualClock = true;
    config.gameOptions.nFishBots = 0;
    config.gameOptions.nFishIonPercent = 0;
    config.gameOptions.eFishCatch = RoomGameOptions::FISH_CATCH_NEVER;
    config.gameOptions.nFishFireGapMs = 0;
    InPlayRoom room(store, config);
    ASSERT_TRUE(room.Start("127.0.0.1", 0));
    RawTestClient player;
    std::vector<CMD_S_FishTrace> sea;
    fishroom::Enter(player, room.GetPort(), kDemo01, 0, 1, &sea);
    ASSERT_FALSE(sea.empty());
    fishroom::Exchange(player, 1);
    EXPECT_TRUE(room.IsInPlay(kDemo01));

    // The whole seat in one shot, whose net misses: the seat is empty, and once synced the
    // ledger's is too.
    const CMD_S_UserFire shot = fishroom::Fire(player, 1, FishGame::kExchangeCount);
    room.ClearReceived();
    ASSERT_TRUE(player.Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, fishroom::Catch(1, sea[0].fish_id, shot)));
    ASSERT_TRUE(room.WaitForReceived(0, MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, kWaitMs));
    room.AdvanceGameClock(0);
    EXPECT_TRUE(room.IsInPlay(kDemo01)) << "the ledger's seat holds the shot until the sync";
    room.AdvanceGameClock(FishGame::kSeatSyncMs);
    int64 lSeat = -1;
    store.GetLedger().GetBalance(LedgerAccount::Seat(kDemo01, kKind), &lSeat);
    ASSERT_EQ(0, lSeat);
    EXPECT_FALSE(room.IsInPlay(kDemo01));

    ASSERT_TRUE(player.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
    ClientPacket status;
    do {
        ASSERT_TRUE(player.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
    } while (U32(status.data, 0) != kDemo01 || U16(status.data, 4) != INVALID_TABLE);
    EXPECT_FALSE(room.IsInPlay(kDemo01));

    ASSERT_TRUE(player.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 1)));
    ASSERT_TRUE(player.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
    ASSERT_TRUE(player.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, nullptr, kWaitMs));
    EXPECT_FALSE(room.IsInPlay(kDemo01));
    fishroom::Exchange(player, 1);
    EXPECT_TRUE(room.IsInPlay(kDemo01));
    int64 lScore = 0;
    ASSERT_TRUE(store.GetGameScore(kDemo01, kKind, &lScore));
    EXPECT_EQ(kStartScore - 2 * FishGame::kExchangeCount, lScore);
}

}  // namespace
