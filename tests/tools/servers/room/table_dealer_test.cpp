// The rules every table dealer shares (TableGame), on the Show Hand dealer over a fake room: the
// settlement nets each player's payments before it caps a loss, and the bots leave when a
// leaver's give-up ends the hand.
#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
