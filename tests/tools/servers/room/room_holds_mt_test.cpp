// Stakes held in the ledger by our rooms' card tables and round games, against the real room and
// lobby servers over 127.0.0.1, on manual game clocks: what a hand, bet or round can cost is held
// when it is accepted, so the lobby's bank cannot move it and a room's stale copy of a score
// never decides; a hand or round is settled in one group, kept owed when the store fails and
// paid when it works again or after a restart; and a player who sits at another table mid-hand
// is dealt in there only once the old hand is settled. The ledger's audit holds after each.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BRNNMessages.h"
#include "BrnnGame.h"
#include "JSYSGameLogic.h"
#include "JSYSMessages.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "OxTableGames.h"
#include "RoomServer.h"
#include "TurntableGame.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;
const WORD kOxKind = 0;
const WORD kBrnnKind = 165;
const WORD kTurntableKind = 2003;

class RoomHoldsTest : public ScratchFileTest {
protected:
    RoomHoldsTest() : ScratchFileTest("_holds.db") {}

    void SetUp() override {
        ScratchFileTest::SetUp();
        OpenStore();
    }
    void TearDown() override {
        CloseAll();
        ScratchFileTest::TearDown();
    }

    void OpenStore() {
        store.reset(new AccountStore());
        std::string error;
        ASSERT_TRUE(store->Open(path, &error)) << error;
    }
    void CloseAll() {
        lobby.reset();
        rooms.clear();
        store.reset();
    }

    // A room of the kind: a hundred-player or turntable room, else four tables of wChairs.
    RoomServer& AddRoom(WORD wKind, const std::string& strOwner, WORD wChairs = 4, int nBots = 3) {
        const bool bRound = wKind == kBrnnKind || wKind == kTurntableKind;
        RoomConfig config;
        config.wKindID = wKind;
        config.wTableCount = bRound ? 1 : 4;
        config.wChairCount = bRound ? 100 : wChairs;
        config.strHoldOwner = strOwner;
        config.gameOptions.bManualClock = true;
        config.gameOptions.bDealTables = true;
        config.gameOptions.nSeed = 7;
        config.gameOptions.nBotCount = nBots;
        rooms.emplace_back(new RoomServer(*store, config));
        EXPECT_TRUE(rooms.back()->Start("127.0.0.1", 0));
        return *rooms.back();
    }

    // The lobby of the rooms, with demo01 logged on to it at the bank's link.
    void OpenLobby() {
        lobby.reset(new LobbyServer(*store));
        for (size_t i = 0; i < rooms.size(); ++i) lobby->AddRoom(*rooms[i], static_cast<WORD>(i + 1));
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0));
        ASSERT_TRUE(bank.Connect("127.0.0.1", lobby->GetPort()));
        ASSERT_TRUE(bank.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
        ASSERT_TRUE(bank.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    }

    // A deposit of the kind's score into the bank through the lobby: true when it was made.
    bool Deposit(WORD wKind, int64 lAmount) {
        RecordWriter save(SAVE_SCORE_REQUEST_SIZE);
        save.U32(0, kDemo01).U16(4, wKind).I64(6, lAmount);
        EXPECT_TRUE(bank.Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save.Data()));
        for (;;) {
            ClientPacket packet;
            if (bank.Receive(packet, kWaitMs) != RecvResult::Packet) {
                ADD_FAILURE() << "the bank did not answer";
                return false;
            }
            if (packet.wMainCmdID != MAINID_GP_USER_SERVICE) continue;
            if (packet.wSubCmdID == SUBID_GP_TRANSFER_SUCCESS) return true;
            if (packet.wSubCmdID == SUBID_GP_TRANSFER_FAILURE) return false;
        }
    }

    // demo01 logs on to the room, sits down (0xFFFF: anywhere) and has the scene.
    void Enter(RawTestClient& client, RoomServer& room, WORD wTable = 0xFFFF, WORD wChair = 0xFFFF) {
        ASSERT_TRUE(SitInRoom(client, room.GetPort(), kDemo01, wTable, wChair));
    }
    // Sends a request and waits until the room has handled it.
    void SendHandled(RawTestClient& client, RoomServer& room, WORD wMain, WORD wSub,
                     const std::vector<BYTE>& data = std::vector<BYTE>()) {
        room.ClearReceived();
        ASSERT_TRUE(client.Send(wMain, wSub, data));
        ASSERT_TRUE(room.WaitForReceived(0, wMain, wSub, kWaitMs));
    }

    int64 Score(WORD wKind) {
        int64 lScore = -1;
        EXPECT_TRUE(store->GetGameScore(kDemo01, wKind, &lScore));
        return lScore;
    }
    int64 Bank() {
        Account account;
        EXPECT_TRUE(store->FindUser(kDemo01, &account));
        return account.lBankScore;
    }
    int64 Held(const std::string& strOwner) {
        int64 lHeld = 0;
        for (const OpenHold& hold : store->GetLedger().ListOpenHolds(strOwner))
            if (hold.dwUserID == kDemo01) lHeld += hold.lAmount;
        return lHeld;
    }
    int64 RoomCopy(RoomServer& room) {
        RoomUser user;
        EXPECT_TRUE(room.GetUser(kDemo01, &user));
        return user.lScore;
    }
    // The score broadcasts of demo01 that the client received since nFrom.
    static std::vector<int64> ScoreMessages(const RawTestClient& client, size_t nFrom) {
        std::vector<int64> scores;
        const std::vector<ClientPacket>& history = client.GetHistory();
        for (size_t i = nFrom; i < history.size(); ++i)
            if (history[i].wMainCmdID == MAINID_GR_USER && history[i].wSubCmdID == SUBID_GR_USER_SCORE &&
                U32(history[i].data, 0) == kDemo01)
                scores.push_back(I64(history[i].data, 4));
        return scores;
    }

    std::unique_ptr<AccountStore> store;
    std::vector<std::unique_ptr<RoomServer>> rooms;
    std::unique_ptr<LobbyServer> lobby;
    RawTestClient bank;
};

// ---- the turntable ----------------------------------------------------------------------------

// A first slot that is no shark and whose kind does not win the area (or, bWin, one that does).
int SlotFor(int nArea, bool bWin) {
    JSYSGameLogic logic;
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) {
        const int nKind = logic.TurnTableAnimal(s);
        if (nKind == JSYS_AREA_SILVER_SHARK || nKind == JSYS_AREA_GOLD_SHARK) continue;
        if (logic.AreaWins(nKind, nArea) == bWin) return s;
    }
    return -1;
}

class TurntableHoldsTest : public RoomHoldsTest {
protected:
    void SetUp() override {
        RoomHoldsTest::SetUp();
        ASSERT_TRUE(store->SetGameScore(kDemo01, kTurntableKind, 10000));
        ASSERT_TRUE(store->SetBankScore(kDemo01, 0));
        room = &AddRoom(kTurntableKind, "turntable");
        OpenLobby();
        Enter(client, *room);
        // Into the betting phase.
        room->AdvanceGameClock(room->GetConfig().gameOptions.nFreeMs);
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, JSYS_SUB_S_GAME_START, nullptr, kWaitMs));
    }
    // A bet of demo01; true when the room took it.
    bool Bet(int nArea, int64 lAmount) {
        SendHandled(client, *room, MAINID_GF_GAME, JSYS_SUB_C_PLACE_BET, TurntableBet(nArea, lAmount));
        int64 lOn = 0;
        room->WithGame([&](RoomGame* g) { lOn = static_cast<TurntableGame*>(g)->GetUserBet(kDemo01, nArea); });
        const bool bTaken = lOn > lOnBefore[nArea];
        lOnBefore[nArea] = lOn;
        return bTaken;
    }
    // The round ends with the first slot given; the clock reaches the result.
    void EndRound(int nFirstSlot) {
        room->WithGame([&](RoomGame* g) { static_cast<TurntableGame*>(g)->SetNextResult(nFirstSlot, 0); });
        room->AdvanceGameClock(room->GetConfig().gameOptions.nBetMs);
        ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, JSYS_SUB_S_GAME_END, nullptr, kWaitMs));
    }

    RoomServer* room = nullptr;
    RawTestClient client;
    int64 lOnBefore[JSYS_AREA_COUNT] = {};
};

TEST_F(TurntableHoldsTest, ABetIsHeldSoTheBankCannotTakeItAndALossIsPaid) {
    ASSERT_TRUE(Bet(JSYS_AREA_LION, 10000));
    EXPECT_EQ(10000, Held("turntable"));
    EXPECT_FALSE(Deposit(kTurntableKind, 10000)) << "the bet's gold is held";
    EXPECT_FALSE(Deposit(kTurntableKind, 1));
    EndRound(SlotFor(JSYS_AREA_LION, false));
    EXPECT_EQ(0, Score(kTurntableKind));
    EXPECT_EQ(0, Bank());
    EXPECT_EQ(0, RoomCopy(*room));
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

TEST_F(TurntableHoldsTest, ADepositDuringBettingLeavesTheRoomsCopyStaleButTheLedgerRefusesTheBet) {
    ASSERT_TRUE(Deposit(kTurntableKind, 10000));
    EXPECT_EQ(10000, RoomCopy(*room)) << "the room has not heard of the deposit";
    EXPECT_FALSE(Bet(JSYS_AREA_LION, 10000)) << "the ledger's score does not cover the bet";
    EXPECT_EQ(0, RoomCopy(*room)) << "the room shows the ledger's score after the refusal";
    EndRound(SlotFor(JSYS_AREA_LION, false));
    EXPECT_EQ(0, Score(kTurntableKind));
    EXPECT_EQ(10000, Bank());
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

TEST_F(TurntableHoldsTest, ASettlementTheStoreCannotKeepIsOwedShownNowhereAndPaidWhenItWorks) {
    ASSERT_TRUE(Bet(JSYS_AREA_LION, 1000));
    store->SetCommitFault([] { return true; });
    const size_t nSeen = client.GetHistory().size();
    EndRound(SlotFor(JSYS_AREA_LION, true));
    int nMultiple = 0;
    room->WithGame([&](RoomGame* g) { nMultiple = static_cast<TurntableGame*>(g)->GetAreaMultiple(JSYS_AREA_LION); });
    ASSERT_GT(nMultiple, 1);
    EXPECT_TRUE(ScoreMessages(client, nSeen).empty()) << "nothing is shown as done";
    EXPECT_EQ(10000, RoomCopy(*room));
    EXPECT_EQ(9000, Score(kTurntableKind)) << "the bet is still held";
    EXPECT_EQ(1u, store->GetLedger().ListOwed().size());

    room->AdvanceGameClock(100);  // still failing: still owed
    EXPECT_EQ(1u, store->GetLedger().ListOwed().size());
    store->SetCommitFault(nullptr);
    room->AdvanceGameClock(100);
    const int64 lPaid = 10000 + 1000 * (nMultiple - 1);
    EXPECT_TRUE(store->GetLedger().ListOwed().empty());
    EXPECT_EQ(lPaid, Score(kTurntableKind));
    EXPECT_EQ(lPaid, RoomCopy(*room));
    ClientPacket shown;
    do {
        ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_SCORE, &shown, kWaitMs));
    } while (U32(shown.data, 0) != kDemo01);
    EXPECT_EQ(lPaid, I64(shown.data, 4)) << "the room shows what the ledger paid";
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

TEST_F(TurntableHoldsTest, AnOwedSettlementIsPaidAfterARestartAndNothingStaysHeld) {
    ASSERT_TRUE(Bet(JSYS_AREA_LION, 1000));
    store->SetCommitFault([] { return true; });
    EndRound(SlotFor(JSYS_AREA_LION, true));
    int nMultiple = 0;
    room->WithGame([&](RoomGame* g) { nMultiple = static_cast<TurntableGame*>(g)->GetAreaMultiple(JSYS_AREA_LION); });
    ASSERT_EQ(1u, store->GetLedger().ListOwed().size());

    // The process ends with the store still failing, and starts again on the same file.
    client.Close();
    bank.Close();
    CloseAll();
    OpenStore();
    EXPECT_TRUE(store->GetLedger().ListOwed().empty());
    EXPECT_EQ(10000 + 1000 * (nMultiple - 1), Score(kTurntableKind));
    AddRoom(kTurntableKind, "turntable");
    EXPECT_EQ(0, Held("turntable"));
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

// ---- a card table --------------------------------------------------------------------------------

class TableHoldsTest : public RoomHoldsTest {
protected:
    void Open(WORD wKind, WORD wChairs) {
        ASSERT_TRUE(store->SetGameScore(kDemo01, wKind, 50000));
        ASSERT_TRUE(store->SetBankScore(kDemo01, 0));
        room = &AddRoom(wKind, "ox", wChairs);
        OpenLobby();
    }
    template <class F>
    void WithOx(F f) {
        room->WithGame([&](RoomGame* g) { f(*static_cast<TableGame*>(g)); });
    }
    int Phase(WORD wTable) {
        int nPhase = -1;
        WithOx([&](TableGame& g) { nPhase = g.GetPhase(wTable); });
        return nPhase;
    }
    int Hands(WORD wTable) {
        int n = -1;
        WithOx([&](TableGame& g) { n = g.GetHandCount(wTable); });
        return n;
    }
    void Ready() {
        SendHandled(client, *room, MAINID_GF_FRAME, SUBID_GF_USER_READY);
    }
    // Ready at the table, with bots that get ready in their time: a hand starts; what the
    // ledger holds of demo01's score then.
    void DealIn(WORD wTable, int64* pHeld) {
        Ready();
        room->AdvanceGameClock(room->GetConfig().gameOptions.nBotThinkMaxMs);
        ASSERT_NE(TableGame::PHASE_FREE, Phase(wTable));
        *pHeld = Held("ox");
        ASSERT_GT(*pHeld, 0);
    }
    // The clock runs until the table's hand is over (the dealer acts for whoever does not).
    void PlayOut(WORD wTable) {
        for (int i = 0; i < 120 && Phase(wTable) != TableGame::PHASE_FREE; ++i) room->AdvanceGameClock(1000);
        ASSERT_EQ(TableGame::PHASE_FREE, Phase(wTable));
    }

    RoomServer* room = nullptr;
    RawTestClient client;
};

class OxHoldsTest : public TableHoldsTest {
protected:
    void SetUp() override {
        TableHoldsTest::SetUp();
        Open(kOxKind, 4);
    }
};

TEST_F(OxHoldsTest, APlayerWhoseScoreWentToTheBankIsNotDealtInOnTheRoomsStaleCopy) {
    Enter(client, *room, 1, 1);
    ASSERT_TRUE(Deposit(kOxKind, 50000));
    EXPECT_EQ(50000, RoomCopy(*room)) << "the room has not heard of the deposit";
    Ready();
    room->AdvanceGameClock(room->GetConfig().gameOptions.nBotThinkMaxMs);
    EXPECT_EQ(TableGame::PHASE_FREE, Phase(1)) << "no hand with a player who covers none";
    EXPECT_EQ(0, Hands(1));
    EXPECT_EQ(0, RoomCopy(*room));
    EXPECT_TRUE(client.WaitFor(MAINID_GF_FRAME, SUBID_GF_MESSAGE, nullptr, kWaitMs)) << "told: not enough score";
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

TEST_F(OxHoldsTest, SittingAtAnotherTableMidHandDealsHimInThereOnlyOnceTheOldHandIsSettled) {
    Enter(client, *room, 1, 1);
    int64 lHeld = 0;
    DealIn(1, &lHeld);

    ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(2, 0)));
    SendHandled(client, *room, MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo());
    Ready();
    EXPECT_EQ(lHeld, Held("ox")) << "the old hand still holds its stake";
    // The bots at the new table are ready in their time; the old hand is still running.
    room->AdvanceGameClock(room->GetConfig().gameOptions.nBotThinkMaxMs);
    ASSERT_NE(TableGame::PHASE_FREE, Phase(1));
    EXPECT_EQ(TableGame::PHASE_FREE, Phase(2)) << "one hand at a time";
    EXPECT_EQ(0, Hands(2));
    PlayOut(1);
    std::vector<int64> result;
    WithOx([&](TableGame& g) { result = g.GetLastResult(1); });
    // Settled, the old hand lets the new table deal him in.
    EXPECT_EQ(1, Hands(2));
    DWORD dwPlayer = 0;
    WithOx([&](TableGame& g) { dwPlayer = g.GetHandPlayer(2, 0); });
    EXPECT_EQ(kDemo01, dwPlayer);
    EXPECT_EQ(Held("ox") + Score(kOxKind), 50000 + result.at(1)) << "the new hand holds from the settled score";
    PlayOut(2);
    EXPECT_EQ(0, Held("ox"));
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

// Every card dealer: a hand holds what it can cost and settles into the ledger; a room that stops
// mid-hand gives the hold back.
struct TableKind {
    WORD wKind;
    WORD wChairs;
};

class EveryTableHoldsTest : public TableHoldsTest, public ::testing::WithParamInterface<TableKind> {};

TEST_P(EveryTableHoldsTest, AHandHoldsWhatItCanCostAndARoomStoppingMidHandGivesItBack) {
    const WORD wKind = GetParam().wKind;
    Open(wKind, GetParam().wChairs);
    Enter(client, *room, 1, 0);
    int64 lHeld = 0;
    DealIn(1, &lHeld);
    EXPECT_FALSE(Deposit(wKind, 50000)) << "the hand's hold cannot go to the bank";
    EXPECT_TRUE(Deposit(wKind, 50000 - lHeld)) << "the rest is free";
    EXPECT_EQ(0, Score(wKind));
    PlayOut(1);
    std::vector<int64> result;
    WithOx([&](TableGame& g) { result = g.GetLastResult(1); });
    EXPECT_EQ(0, Held("ox"));
    const int64 lAfter = lHeld + result.at(0);
    EXPECT_EQ(lAfter, Score(wKind)) << "the hold came back with the result";
    EXPECT_EQ(lAfter, RoomCopy(*room));
    EXPECT_TRUE(ledgertest::Sound(*store, true));

    // The next hand is stopped by the room's end, the player still at the table (his leaving
    // would be a move of the game): nothing of it is paid or lost.
    Ready();
    room->AdvanceGameClock(room->GetConfig().gameOptions.nBotThinkMaxMs);
    if (Phase(1) != TableGame::PHASE_FREE) {
        EXPECT_GT(Held("ox"), 0);
    }
    lobby.reset();
    rooms.clear();
    EXPECT_EQ(0, Held("ox"));
    EXPECT_EQ(lAfter, Score(wKind));
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

INSTANTIATE_TEST_SUITE_P(Dealers, EveryTableHoldsTest,
                         ::testing::Values(TableKind{0, 4}, TableKind{159, 2}, TableKind{163, 4}, TableKind{9, 4},
                                           TableKind{160, 2}, TableKind{166, 6}));

// ---- the hundred-player game, two rooms of one kind -----------------------------------------------

TEST_F(RoomHoldsTest, TwoHundredPlayerRoomsOfOneKindCannotBothTakeABetOfTheWholeScore) {
    ASSERT_TRUE(store->SetGameScore(kDemo01, kBrnnKind, 10000));
    ASSERT_TRUE(store->SetBankScore(kDemo01, 0));
    RoomServer& first = AddRoom(kBrnnKind, "brnn/1");
    RoomServer& second = AddRoom(kBrnnKind, "brnn/2");
    OpenLobby();
    RawTestClient one, two;
    Enter(one, first);
    Enter(two, second);
    for (RoomServer* pRoom : {&first, &second}) pRoom->AdvanceGameClock(pRoom->GetConfig().gameOptions.nFreeMs);
    ASSERT_TRUE(one.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_START, nullptr, kWaitMs));
    ASSERT_TRUE(two.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_START, nullptr, kWaitMs));

    // A bet of 1000 can cost ten times itself: the whole score.
    SendHandled(one, first, MAINID_GF_GAME, BRNN_SUB_C_PLACE_JETTON, BrnnBet(1, 1000));
    SendHandled(two, second, MAINID_GF_GAME, BRNN_SUB_C_PLACE_JETTON, BrnnBet(1, 1000));
    int64 lFirst = 0, lSecond = 0;
    first.WithGame([&](RoomGame* g) { lFirst = static_cast<BrnnGame*>(g)->GetUserBet(kDemo01, 1); });
    second.WithGame([&](RoomGame* g) { lSecond = static_cast<BrnnGame*>(g)->GetUserBet(kDemo01, 1); });
    EXPECT_EQ(1000, lFirst);
    EXPECT_EQ(0, lSecond) << "the score is held by the first room's bet";
    EXPECT_EQ(10000, Held("brnn/1"));
    EXPECT_FALSE(Deposit(kBrnnKind, 1));

    for (RoomServer* pRoom : {&first, &second}) pRoom->AdvanceGameClock(pRoom->GetConfig().gameOptions.nBetMs);
    ASSERT_TRUE(one.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_END, nullptr, kWaitMs));
    EXPECT_EQ(0, Held("brnn/1"));
    EXPECT_GE(Score(kBrnnKind), 0);
    EXPECT_LE(Score(kBrnnKind), 20000);
    EXPECT_EQ(Score(kBrnnKind), RoomCopy(first));
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

TEST_F(RoomHoldsTest, APersonBankersWholeScoreIsHeldWhileHisRoundRuns) {
    const int64 lScore = 2000000;
    ASSERT_TRUE(store->SetGameScore(kDemo01, kBrnnKind, lScore));
    RoomServer& room = AddRoom(kBrnnKind, "brnn/1", 100, 0);
    OpenLobby();
    RawTestClient client;
    Enter(client, room);
    SendHandled(client, room, MAINID_GF_GAME, BRNN_SUB_C_APPLY_BANKER);
    // A round without a banker; at the next free phase the seat is his.
    const RoomGameOptions& options = room.GetConfig().gameOptions;
    for (int nMs : {options.nFreeMs, options.nBetMs, options.nOpenMs}) room.AdvanceGameClock(nMs);
    ClientPacket change;
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_CHANGE_BANKER, &change, kWaitMs));
    room.AdvanceGameClock(options.nFreeMs);
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_START, nullptr, kWaitMs));
    EXPECT_EQ(lScore, Held("brnn/1")) << "the table bets against what is held";
    EXPECT_FALSE(Deposit(kBrnnKind, 1));
    room.AdvanceGameClock(options.nBetMs);
    ASSERT_TRUE(client.WaitFor(MAINID_GF_GAME, BRNN_SUB_S_GAME_END, nullptr, kWaitMs));
    EXPECT_EQ(0, Held("brnn/1"));
    EXPECT_EQ(lScore, Score(kBrnnKind)) << "nobody bet against him";
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

// ---- the room's start -----------------------------------------------------------------------------

TEST_F(RoomHoldsTest, AStartingRoomGivesBackWhatItsEarlierRunLeftHeldAndNoOtherRoomsHolds) {
    ASSERT_TRUE(store->SetGameScore(kDemo01, kOxKind, 50000));
    Ledger& ledger = store->GetLedger();
    ASSERT_EQ(LedgerResult::Ok, ledger.Reserve({kOxKind, "ox", "table 1 hand 3 @old"}, kDemo01, 3000, "stake"));
    ASSERT_EQ(LedgerResult::Ok, ledger.Reserve({kOxKind, "ox 2", "table 1 hand 3 @old"}, kDemo01, 2000, "stake"));
    AddRoom(kOxKind, "ox");
    EXPECT_EQ(0, Held("ox"));
    EXPECT_EQ(2000, Held("ox 2")) << "another room's stake stays held";
    EXPECT_EQ(48000, Score(kOxKind));
    EXPECT_TRUE(ledgertest::Sound(*store));
}

TEST_F(RoomHoldsTest, ASecondLiveRoomAskingForTheSameNameLeavesTheFirstOnesStakesHeld) {
    ASSERT_TRUE(store->SetGameScore(kDemo01, kOxKind, 50000));
    AddRoom(kOxKind, "ox");
    ASSERT_EQ(LedgerResult::Ok,
              store->GetLedger().Reserve({kOxKind, "ox", "table 1 hand 1 @live"}, kDemo01, 3000, "stake"));
    AddRoom(kOxKind, "ox");
    EXPECT_EQ(3000, Held("ox"));
    rooms.clear();
    EXPECT_EQ(0, Held("ox")) << "the first room gave it back when it stopped";
    EXPECT_TRUE(ledgertest::Sound(*store, true));
}

}  // namespace
