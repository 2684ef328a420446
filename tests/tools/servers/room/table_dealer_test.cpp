// The rules every table dealer shares (TableGame), on the four-player compare-all dealer and the
// Show Hand dealer over a fake room: the settlement nets each player's payments before it caps a
// loss, a hand's result stays on the table a while unless every person is ready, a person idle
// too long is taken off and told why (also when his own view takes him off), a player who left
// before the end is told his result, and the bots leave when a leaver's give-up ends the hand.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "Ox6TableGame.h"
#include "OxTableGames.h"
#include "SGTableGame.h"
#include "ShTableGame.h"
#include "../fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

const DWORD kAlice = 10001, kBob = 10002;

TEST(TableSettlementTest, EachPlayersPaymentsAreNettedBeforeALossIsCapped) {
    const struct {
        const char* pszCase;
        std::vector<int64> startScores;
        std::vector<TablePayment> payments;
        std::vector<int64> expected;
    } cases[] = {
        // The banker (chair 0) starts with 100, wins 200 and owes 300: he pays 100 net and the
        // winners get all they won.
        {"net banker", {100, 1000, 1000, 1000}, {{1, 0, 200}, {0, 2, 150}, {0, 3, 150}}, {-100, -200, 150, 150}},
        // The order of the payments does not matter.
        {"net banker, pays first", {100, 1000, 1000, 1000}, {{0, 2, 150}, {0, 3, 150}, {1, 0, 200}}, {-100, -200, 150, 150}},
        {"both ways", {50, 50}, {{0, 1, 100}, {1, 0, 60}}, {-40, 40}},
        // Bob (chair 1) owes 300 and 200 but has 120: the winners share it as 3 to 2.
        {"capped loser", {10000, 120, 10000}, {{1, 0, 300}, {1, 2, 200}}, {72, -120, 48}},
        // A cap shrinks every win alike, the remainder a unit each in chair order.
        {"rounding", {1000, 1000, 1000, 100}, {{3, 0, 100}, {3, 1, 100}, {3, 2, 100}}, {34, 33, 33, -100}},
        {"nothing to pay", {1000, 0}, {{1, 0, 500}}, {0, 0}},
        {"two capped", {50, 30, 1000}, {{0, 2, 100}, {1, 2, 100}}, {-50, -30, 80}},
        {"foreign chairs and amounts", {100, 100}, {{0, 5, 10}, {7, 1, 10}, {0, 1, 0}, {0, 1, -50}}, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, NetResults(c.startScores, c.payments)) << c.pszCase;
}

// One table of the game on a manual clock, the stake 100, bots thinking 0.3 to 0.9 s.
template <class Game>
class OneTableTest : public TableDealerTest<Game> {
protected:
    void SetUp() override {
        this->options.nSeed = 3;
        this->options.bManualClock = true;
        this->options.lTableStake = 100;
        this->options.nBotThinkMinMs = 300;
        this->options.nBotThinkMaxMs = 900;
        this->Start(1);
    }
};

// Alice at chair 0 of a compare-all table with two of the dealer's bots.
class TablePaceTest : public OneTableTest<Ox4TbTableGame> {
protected:
    // Alice sits, the bots get ready, she is ready: the hand runs on the clock to its end.
    void AlicePlaysAHand() {
        if (room.users.count(kAlice) == 0) Join(kAlice, 0, 100000);
        game->Advance(options.nBotThinkMaxMs);
        Ready(kAlice);
        ASSERT_EQ(Ox4TbTableGame::PHASE_STAKE, game->GetPhase(0));
        EndTheHand();
    }
    void EndTheHand() {
        for (int nMs = 0; nMs < 60000 && game->GetPhase(0) != TableGame::PHASE_FREE; nMs += 100) game->Advance(100);
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    }
    bool BotsReady() const {
        for (DWORD dwBot : game->GetTableBots(0))
            if (room.users.at(dwBot).cbUserStatus != US_READY) return false;
        return true;
    }
    std::vector<std::string> Texts(DWORD dwUserID) const { return room.Texts(dwUserID); }
};

TEST_F(TablePaceTest, AHandsResultStaysOnTheTableUntilEveryPersonIsReadyOrAWhile) {
    // When Alice presses ready after the hand's end (-1: never): the bots get ready within their
    // thinking time after her, else not before kResultMs.
    for (int nReadyAtMs : {-1, 0, 1000, TableGame::kResultMs - 1000, TableGame::kResultMs + 500}) {
        Restart();
        AlicePlaysAHand();
        int nElapsed = 0;
        for (; nElapsed < TableGame::kResultMs + 2 * options.nBotThinkMaxMs; nElapsed += 100) {
            if (nElapsed == nReadyAtMs) Ready(kAlice);
            const bool bAliceReady = nReadyAtMs >= 0 && nElapsed >= nReadyAtMs;
            if (nElapsed < TableGame::kResultMs && !bAliceReady) {
                // The bots' seats keep their cards: none of them gets ready.
                EXPECT_FALSE(BotsReady()) << nReadyAtMs << " at " << nElapsed;
            }
            if (bAliceReady && nElapsed >= nReadyAtMs + options.nBotThinkMaxMs) {
                EXPECT_EQ(2, game->GetHandCount(0)) << nReadyAtMs << " at " << nElapsed;
            } else if (!bAliceReady) {
                EXPECT_EQ(1, game->GetHandCount(0)) << nReadyAtMs << " at " << nElapsed;
            }
            game->Advance(100);
        }
        if (nReadyAtMs < 0) {
            EXPECT_TRUE(BotsReady());
        }
    }
}

TEST_F(TablePaceTest, APersonNotReadyForAWhileIsTakenOffTheTableAndToldWhy) {
    const std::string strIdle = kTextIdleLeft;
    // After a hand, or from the scene of a free table.
    for (bool bAfterHand : {true, false}) {
        Restart();
        if (bAfterHand) {
            AlicePlaysAHand();
        } else {
            Join(kAlice, 0, 100000);
        }
        const std::vector<DWORD> bots = game->GetTableBots(0);
        // From the scene, a second after the 30 s his view counts then.
        const int nIdleMs = bAfterHand ? TableGame::kIdleMs : Ox4TbTableGame::kSeatClockMs + TableGame::kLateMs;
        game->Advance(nIdleMs - 1);
        EXPECT_TRUE(room.stoodUp.empty());
        EXPECT_TRUE(Texts(kAlice).empty());
        game->Advance(1);
        EXPECT_EQ(std::vector<DWORD>{kAlice}, room.stoodUp) << bAfterHand;
        // The room's text for a view that closes with the seat, the frame's box for one that stays.
        EXPECT_EQ(std::vector<std::string>{strIdle}, Texts(kAlice));
        const std::vector<Bytes> boxes = room.To(kAlice, SUBID_GF_SYSTEM_MESSAGE, MAINID_GF_FRAME);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(FRAME_FLAG_CLOSE_GAME, Read<WORD>(boxes[0], 0));
        EXPECT_EQ(strIdle, std::string(boxes[0].begin() + 4, boxes[0].end() - 1));
        // He was the last person: the bots go with him.
        EXPECT_EQ(bots, room.removedBots);
    }

    // Ready in time: not idle.
    Restart();
    AlicePlaysAHand();
    game->Advance(TableGame::kIdleMs - 1);
    Ready(kAlice);
    game->Advance(TableGame::kIdleMs);
    EXPECT_TRUE(room.stoodUp.empty());

    // Ready, but with a score that covers no hand here: Bob watches, and is idle all the same.
    Restart();
    Join(kAlice, 0, 100000);
    Join(kBob, 3, 0);
    Ready(kBob);
    AlicePlaysAHand();
    EXPECT_EQ(0u, game->GetHandPlayer(0, 3));
    EXPECT_EQ(1u, room.To(kBob, SUBID_GF_MESSAGE, MAINID_GF_FRAME).size());
    game->Advance(TableGame::kIdleMs);
    EXPECT_EQ((std::vector<DWORD>{kAlice, kBob}), room.stoodUp);
}

// The clock each dealer's view counts from a person's sitting down at a free table: the views
// of kinds 0, 163 and 166 count 30 s, those of kinds 159 and 160 15 s, and each of them leaves the
// table when its clock runs out; San Gong's view counts 15 s and leaves it to the dealer.
template <class Game>
struct ViewSeatClock;
template <> struct ViewSeatClock<Ox4TableGame> { static const int kSeconds = 30; };
template <> struct ViewSeatClock<Ox2TableGame> { static const int kSeconds = 15; };
template <> struct ViewSeatClock<Ox4TbTableGame> { static const int kSeconds = 30; };
template <> struct ViewSeatClock<Ox6TableGame> { static const int kSeconds = 30; };
template <> struct ViewSeatClock<SGTableGame> { static const int kSeconds = 15; };
template <> struct ViewSeatClock<ShTableGame> { static const int kSeconds = 15; };

template <class Game>
class SeatClockTest : public OneTableTest<Game> {};
typedef ::testing::Types<Ox4TableGame, Ox2TableGame, Ox4TbTableGame, Ox6TableGame, SGTableGame, ShTableGame> TableDealers;
TYPED_TEST_SUITE(SeatClockTest, TableDealers);

// A person who sits down and is not ready is taken off the table a second after his view's
// clock runs out: not while it still shows time left (his own view leaves first), and not long
// after it shows "01".
TYPED_TEST(SeatClockTest, APersonWhoSitsDownIsTakenOffASecondAfterHisViewsClock) {
    this->Join(kAlice, 0, 100000);
    const int nIdleMs = ViewSeatClock<TypeParam>::kSeconds * 1000 + TableGame::kLateMs;
    this->game->Advance(nIdleMs - 1);
    EXPECT_TRUE(this->room.stoodUp.empty());
    this->game->Advance(1);
    EXPECT_EQ(std::vector<DWORD>{kAlice}, this->room.stoodUp);
}

TEST_F(TablePaceTest, APersonWhoseOwnViewTakesHimOffIdleIsToldWhy) {
    const struct {
        int nIdleMs;
        bool bReady;
        bool bDuringHand;
        bool bTold;
    } cases[] = {
        {TableGame::kIdleNoticeMs, false, false, true},
        {TableGame::kIdleNoticeMs - 1, false, false, false},  // he left by himself
        {TableGame::kIdleNoticeMs, true, false, false},
        {TableGame::kIdleNoticeMs, false, true, false},       // a player leaving the hand
    };
    for (const auto& c : cases) {
        Restart();
        AlicePlaysAHand();
        game->Advance(c.nIdleMs);
        if (c.bReady) Ready(kAlice);
        if (c.bDuringHand) {
            Ready(kAlice);
            ASSERT_NE(TableGame::PHASE_FREE, game->GetPhase(0));
        }
        game->OnUserLeaving(kAlice);
        EXPECT_EQ(c.bTold ? std::vector<std::string>{kTextIdleLeft} : std::vector<std::string>(), Texts(kAlice))
            << c.nIdleMs << c.bReady << c.bDuringHand;
    }
}

TEST_F(TablePaceTest, APlayerWhoLeftBeforeTheEndIsToldTheResult) {
    for (bool bStaysInRoom : {true, false}) {
        Restart();
        Join(kAlice, 0, 100000);
        game->Advance(options.nBotThinkMaxMs);
        Ready(kAlice);
        ASSERT_EQ(Ox4TbTableGame::PHASE_STAKE, game->GetPhase(0));
        if (bStaysInRoom) {
            ASSERT_TRUE(room.StandUpGameUser(kAlice));
        } else {
            game->OnUserLeaving(kAlice);
            room.users.erase(kAlice);
        }
        EndTheHand();
        const int64 lResult = game->GetLastResult(0)[0];
        EXPECT_EQ(100000 + lResult, room.ledger[kAlice]);
        if (!bStaysInRoom) {
            // Told when he next sits down in the room, once.
            EXPECT_TRUE(Texts(kAlice).empty());
            Join(kAlice, 0, room.ledger[kAlice]);
            EXPECT_EQ(std::vector<std::string>{GoneResultText(lResult)}, Texts(kAlice));
            game->OnUserLeaving(kAlice);
            game->SendScene(kAlice);
        }
        EXPECT_EQ(std::vector<std::string>{GoneResultText(lResult)}, Texts(kAlice)) << bStaysInRoom;
    }
    EXPECT_EQ("您中途离开的一局已经结束，您赢了300。", GoneResultText(300));
    EXPECT_EQ("您中途离开的一局已经结束，您输了1500。", GoneResultText(-1500));
    EXPECT_EQ("您中途离开的一局已经结束，不输不赢。", GoneResultText(0));
}

typedef OneTableTest<ShTableGame> ShLeaverTest;

TEST_F(ShLeaverTest, TheBotLeavesWithThePersonWhoseLeavingEndsTheHand) {
    Join(kAlice, 0, 100000);
    const std::vector<DWORD> bots = game->GetTableBots(0);
    ASSERT_EQ(1u, bots.size());
    game->Advance(options.nBotThinkMaxMs);
    Ready(kAlice);
    ASSERT_EQ(ShTableGame::PHASE_BET, game->GetPhase(0));
    // Leaving gives up at once, which ends the hand while he still sits.
    game->OnUserLeaving(kAlice);
    room.users.erase(kAlice);
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    EXPECT_EQ(bots, room.removedBots);
    EXPECT_TRUE(game->GetTableBots(0).empty());
}

// A hand's result that the store can neither keep nor owe (a full disk) is not shown: the table
// stands still, its person is told why, nobody's request moves it and no new hand is dealt; once
// the store takes the result it is shown and paid as it was dealt, and the table goes on.
TEST_F(TablePaceTest, AResultTheStoreCannotTakeIsShownOnlyOnceStored) {
    Join(kAlice, 0, 100000);
    game->Advance(options.nBotThinkMaxMs);
    Ready(kAlice);
    ASSERT_EQ(Ox4TbTableGame::PHASE_STAKE, game->GetPhase(0));
    room.bStoreFails = true;
    for (int nMs = 0; nMs < 120000; nMs += 100) {
        game->Advance(100);
        Request(kAlice, OX4TB_SUB_C_OPEN_CARD);
    }
    EXPECT_TRUE(room.To(kAlice, OX4TB_SUB_S_GAME_END).empty()) << "a result the store did not take was shown";
    EXPECT_EQ(std::vector<std::string>{kTextResultWaiting}, Texts(kAlice));
    EXPECT_EQ(1, game->GetHandCount(0));
    EXPECT_NE(TableGame::PHASE_FREE, game->GetPhase(0));
    EXPECT_EQ(100000, room.ledger[kAlice]);

    room.bStoreFails = false;
    game->Advance(kStoreRetryMs);
    const std::vector<Bytes> ends = room.To(kAlice, OX4TB_SUB_S_GAME_END);
    ASSERT_EQ(1u, ends.size());
    const int64 lResult = Read<int64>(ends[0], offsetof(OX4TB_CMD_S_GameEnd, lResult));
    EXPECT_EQ(lResult, game->GetLastResult(0).at(0));
    EXPECT_EQ(100000 + lResult, room.ledger[kAlice]);
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    Ready(kAlice);
    game->Advance(TableGame::kResultMs + options.nBotThinkMaxMs);
    EXPECT_EQ(2, game->GetHandCount(0));
    EndTheHand();
    EXPECT_EQ(2u, room.To(kAlice, OX4TB_SUB_S_GAME_END).size());
}

// A hand that its clock ends (Alice neither stakes nor opens) inside one long clock step, while the store
// cannot take the result: the step returns, the table waits, and the result comes once stored.
TEST_F(TablePaceTest, AHandItsClockEndsWhileTheStoreFailsStopsTheStep) {
    Join(kAlice, 0, 100000);
    game->Advance(options.nBotThinkMaxMs);
    Ready(kAlice);
    ASSERT_EQ(Ox4TbTableGame::PHASE_STAKE, game->GetPhase(0));
    room.bStoreFails = true;
    game->Advance(options.nStakeMs + options.nOpenCardMs + Ox4TbTableGame::kOpenExtraMs + 1000);
    EXPECT_EQ(Ox4TbTableGame::PHASE_OPEN, game->GetPhase(0));
    EXPECT_TRUE(room.To(kAlice, OX4TB_SUB_S_GAME_END).empty());
    EXPECT_EQ(std::vector<std::string>{kTextResultWaiting}, Texts(kAlice));
    game->Advance(60000);
    EXPECT_TRUE(room.To(kAlice, OX4TB_SUB_S_GAME_END).empty());

    room.bStoreFails = false;
    game->Advance(kStoreRetryMs);
    ASSERT_EQ(1u, room.To(kAlice, OX4TB_SUB_S_GAME_END).size());
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    EXPECT_EQ(100000 + game->GetLastResult(0).at(0), room.ledger[kAlice]);
}

}  // namespace
