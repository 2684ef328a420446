// A room's copy of a player's score follows the ledger: it changes, and the room is told, only
// after the ledger has committed the change. With a store that fails its commits, a game's
// charge is refused and nothing is shown as done, and what the game owes a leaving player is
// paid once the store works again. A real room (fish kind) over 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>

#include "FishGame.h"
#include "LedgerAuditSupport.h"
#include "LkpyMessages.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;
const WORD kKind = 2011;
const int64 kStartGold = 100000;

class RoomLedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        ASSERT_TRUE(store.SetGameScore(kDemo01, kKind, kStartGold));
        RoomConfig config;
        config.wKindID = kKind;
        config.wTableCount = 1;
        config.wChairCount = 8;
        config.gameOptions.nSeed = 5;
        config.gameOptions.bManualClock = true;
        config.gameOptions.nFishBots = 0;
        room.reset(new RoomServer(store, config));
        ASSERT_TRUE(room->Start("127.0.0.1", 0));
        ASSERT_TRUE(SitInRoom(client, room->GetPort(), kDemo01, 0, 0));
    }

    // One exchange asked for: the change of the seat's fish score that the answer carries, and
    // the score broadcasts the room sent before the answer.
    int64 Exchange(std::vector<int64>* pScores) {
        const size_t nSeen = client.GetHistory().size();
        EXPECT_TRUE(client.Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{1}));
        ClientPacket answer;
        EXPECT_TRUE(client.WaitFor(MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, &answer, kWaitMs));
        const std::vector<ClientPacket>& history = client.GetHistory();
        for (size_t i = nSeen; i < history.size(); ++i)
            if (history[i].wMainCmdID == MAINID_GR_USER && history[i].wSubCmdID == SUBID_GR_USER_SCORE)
                pScores->push_back(I64(history[i].data, 4));
        return I64(answer.data, 2);
    }
    int64 RoomCopy() {
        RoomUser user;
        EXPECT_TRUE(room->GetUser(kDemo01, &user));
        return user.lScore;
    }
    int64 Ledger() {
        int64 lScore = -1;
        EXPECT_TRUE(store.GetGameScore(kDemo01, kKind, &lScore));
        return lScore;
    }
    // What the player is still owed: the seat returns the ledger keeps in its journal, and what
    // the game holds back when not even that could be kept.
    int64 Owed() {
        int64 lOwed = 0;
        for (const OwedGroup& op : store.GetLedger().ListOwed())
            if (op.strOp == "seat return" && op.dwUserID == kDemo01) lOwed += op.lAmount;
        room->WithGame([&](RoomGame* pGame) { lOwed += static_cast<FishGame*>(pGame)->GetOwedScore(kDemo01); });
        return lOwed;
    }

    ledgertest::AuditedStore store;
    std::unique_ptr<RoomServer> room;
    RawTestClient client;
};

TEST_F(RoomLedgerTest, AChargeTheStoreCannotKeepIsRefusedAndShownNowhere) {
    store.SetCommitFault([] { return true; });
    std::vector<int64> scores;
    EXPECT_EQ(0, Exchange(&scores)) << "the exchange is refused";
    EXPECT_TRUE(scores.empty()) << "no score was broadcast";
    EXPECT_EQ(kStartGold, RoomCopy());
    EXPECT_EQ(kStartGold, Ledger());

    // The store works again: the same exchange goes through, and the room shows what the
    // ledger committed.
    store.SetCommitFault(nullptr);
    EXPECT_EQ(FishGame::kExchangeCount, Exchange(&scores));
    ASSERT_EQ(1u, scores.size());
    EXPECT_EQ(kStartGold - FishGame::kExchangeCount, scores[0]);
    EXPECT_EQ(kStartGold - FishGame::kExchangeCount, RoomCopy());
    EXPECT_EQ(kStartGold - FishGame::kExchangeCount, Ledger());
    EXPECT_TRUE(ledgertest::Sound(store));
}

TEST_F(RoomLedgerTest, WhatALeavingPlayerCannotBeGivenIsOwedUntilTheStoreWorks) {
    std::vector<int64> scores;
    ASSERT_EQ(FishGame::kExchangeCount, Exchange(&scores));
    store.SetCommitFault([] { return true; });
    ASSERT_TRUE(client.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
    ASSERT_TRUE(room->WaitForReceived(0, MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME, kWaitMs));
    EXPECT_EQ(FishGame::kExchangeCount, Owed());
    EXPECT_EQ(1u, store.GetLedger().ListOwed().size()) << "kept in the ledger's journal, not in the room's memory";
    EXPECT_EQ(kStartGold - FishGame::kExchangeCount, RoomCopy()) << "nothing given back is shown";
    EXPECT_EQ(kStartGold - FishGame::kExchangeCount, Ledger());

    room->AdvanceGameClock(100);  // still failing: still owed
    EXPECT_EQ(FishGame::kExchangeCount, Owed());
    store.SetCommitFault(nullptr);
    room->AdvanceGameClock(100);
    EXPECT_EQ(0, Owed());
    EXPECT_EQ(kStartGold, Ledger());
    EXPECT_EQ(kStartGold, RoomCopy());
    EXPECT_TRUE(ledgertest::Sound(store, true));
}

}  // namespace
