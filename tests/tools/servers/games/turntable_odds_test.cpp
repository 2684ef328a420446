// The turntable's stated return: for every set of multiples a round may announce, the return of
// each area worked out in closed form from the draw's weights and the settlement, and a million
// drawn rounds that land within three standard deviations of it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "TurntableGame.h"
#include "TurntableOdds.h"

using namespace hallserver;

namespace {

typedef TurntableOdds::Multiples Multiples;

const double kStated = TurntableOdds::kReturnPercent / 100.0;

// What one unit bet on each area pays back (stake included) for a result.
std::array<double, JSYS_AREA_COUNT> Paid(const Multiples& m, int nFirstSlot, int nSecondSlot, bool bSecondRun,
                                         int nPrize) {
    std::array<double, JSYS_AREA_COUNT> paid = {};
    for (int a = 0; a < JSYS_AREA_COUNT; ++a)
        paid[a] = TurntableGame::AreaPayout(a, m, nFirstSlot, nSecondSlot, bSecondRun, nPrize);
    return paid;
}

struct Moments {
    std::array<double, JSYS_AREA_COUNT> mean = {};
    std::array<double, JSYS_AREA_COUNT> square = {};  // the mean of the squared payment
};

// Every result with its chance: the first run's kind by its weight and then one of its slots
// alike; after a shark the same for the second run, and after a gold shark every prize alike.
Moments ClosedForm(const Multiples& m) {
    JSYSGameLogic logic;
    const TurntableOdds::KindWeights first = TurntableOdds::FirstRunWeights(m), second = TurntableOdds::SecondRunWeights(m);
    double firstTotal = 0, secondTotal = 0;
    for (int k = 0; k < JSYS_KIND_COUNT; ++k) {
        firstTotal += double(first[k]);
        secondTotal += double(second[k]);
    }
    int nSlots[JSYS_KIND_COUNT] = {};
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) ++nSlots[logic.TurnTableAnimal(s)];
    const auto chance = [&](const TurntableOdds::KindWeights& w, double total, int nSlot) {
        const int k = logic.TurnTableAnimal(nSlot);
        return double(w[k]) / total / nSlots[k];
    };
    Moments out;
    const auto add = [&](double p, const std::array<double, JSYS_AREA_COUNT>& paid) {
        for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
            out.mean[a] += p * paid[a];
            out.square[a] += p * paid[a] * paid[a];
        }
    };
    for (int s1 = 0; s1 < JSYS_SLOT_COUNT; ++s1) {
        const double p1 = chance(first, firstTotal, s1);
        const int k1 = logic.TurnTableAnimal(s1);
        if (k1 != JSYS_AREA_SILVER_SHARK && k1 != JSYS_AREA_GOLD_SHARK) {
            add(p1, Paid(m, s1, 0, false, 0));
            continue;
        }
        for (int s2 = 0; s2 < JSYS_SLOT_COUNT; ++s2) {
            const double p2 = p1 * chance(second, secondTotal, s2);
            if (k1 == JSYS_AREA_SILVER_SHARK) {
                add(p2, Paid(m, s1, s2, true, 0));
                continue;
            }
            const int nPrizes = TurntableOdds::kMaxPrizeMultiple - TurntableOdds::kMinPrizeMultiple + 1;
            for (int prize = TurntableOdds::kMinPrizeMultiple; prize <= TurntableOdds::kMaxPrizeMultiple; ++prize)
                add(p2 / nPrizes, Paid(m, s1, s2, true, prize));
        }
    }
    return out;
}

TEST(TurntableOddsTest, MultiplesKeepToTheRulesTable) {
    JSYSGameLogic logic;
    int nSlots[JSYS_KIND_COUNT] = {};
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) ++nSlots[logic.TurnTableAnimal(s)];
    const std::vector<Multiples>& sets = TurntableOdds::MultipleSets();
    EXPECT_EQ(36u, sets.size());
    std::set<Multiples> distinct(sets.begin(), sets.end());
    EXPECT_EQ(sets.size(), distinct.size());
    for (const Multiples& m : sets) {
        EXPECT_EQ(24, m[JSYS_AREA_SILVER_SHARK]);
        EXPECT_EQ(48, m[JSYS_AREA_GOLD_SHARK]);
        EXPECT_EQ(2, m[JSYS_AREA_BIRD]);
        EXPECT_EQ(2, m[JSYS_AREA_BEAST]);
        for (int k = 0; k < 8; ++k) {
            if (nSlots[k] == 3) EXPECT_TRUE(m[k] == 6 || m[k] == 8) << k;
            else EXPECT_TRUE(m[k] == 8 || m[k] == 12) << k;
        }
    }
    OutcomeRandom random(3);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(1u, distinct.count(TurntableOdds::DrawMultiples(random)));
}

TEST(TurntableOddsTest, EveryAreaReturnsTheStatedShareWhateverTheMultiples) {
    EXPECT_LT(TurntableOdds::kReturnPercent, 100);
    for (const Multiples& m : TurntableOdds::MultipleSets()) {
        const Moments moments = ClosedForm(m);
        for (int a = 0; a < JSYS_AREA_COUNT; ++a) EXPECT_NEAR(kStated, moments.mean[a], 1e-12) << "area " << a;
    }
}

TEST(TurntableOddsTest, AMillionDrawnRoundsReturnTheStatedShare) {
    // Rounds draw their multiples alike among the sets: the variance of one round is the mean of
    // the sets' (every set has the stated mean).
    std::array<double, JSYS_AREA_COUNT> variance = {};
    const std::vector<Multiples>& sets = TurntableOdds::MultipleSets();
    for (const Multiples& m : sets) {
        const Moments moments = ClosedForm(m);
        for (int a = 0; a < JSYS_AREA_COUNT; ++a) variance[a] += (moments.square[a] - kStated * kStated) / sets.size();
    }
    const int nRounds = 1000000;
    OutcomeRandom random(20030098);
    std::array<double, JSYS_AREA_COUNT> paid = {};
    for (int i = 0; i < nRounds; ++i) {
        const Multiples m = TurntableOdds::DrawMultiples(random);
        const TurntableOdds::Result r = TurntableOdds::DrawResult(random, m);
        const std::array<double, JSYS_AREA_COUNT> round = Paid(m, r.nFirstSlot, r.nSecondSlot, r.bSecondRun, r.nGoldPrizeMultiple);
        for (int a = 0; a < JSYS_AREA_COUNT; ++a) paid[a] += round[a];
    }
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        const double sigma = std::sqrt(variance[a] / nRounds);
        EXPECT_NEAR(kStated, paid[a] / nRounds, 3 * sigma) << "area " << a << ", sigma " << sigma;
    }
}

}  // namespace
