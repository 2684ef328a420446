// The odds of our turntable: the multiples a round may announce and the weights of the draw, so
// that a bet on any of the twelve areas wins back kReturnPercent (98) percent of its stake on
// average, whatever multiples the round announced.
//
// The rules (TurntableGame settles by them): the first run of the light lands on a slot; a
// shark is followed by a second run to another slot, which may be a shark too. Each run wins its
// kind's area at the area's multiple, and a bird or a beast also wins all birds or all beasts
// (multiple 2); a shark wins only its own area. A gold shark on the first run pays its bets the
// round's prize multiple (48 to 99, each alike) instead of the area's 48.
//
// The draw: a run first draws a kind by the weights below, then one of that kind's slots alike.
// - The multiples: the silver shark 24, the gold shark 48, all birds and all beasts 2; a kind on
//   three slots of the ring 6 or 8, a kind on two slots 8 or 12, chosen so that within the birds
//   and within the beasts as many three-slot kinds pay 6 as two-slot kinds pay 12 (then the
//   reciprocals of the four multiples of each group add up to exactly 1/2).
// - First run: the silver shark 37/1200, the gold shark 1/147; an animal kind of multiple m
//   (1 - 37/1200 - 1/147) / m.
// - Second run: each shark 588/2213 (so that one round in a hundred ends both runs on a shark);
//   an animal kind of multiple m (1 - 2 x 588/2213) / m.
// So an animal kind wins a round with chance 0.98 / m, all birds and all beasts each with 0.49,
// the silver shark 0.98 / 24 in all, and the gold shark's prize and its second-run 48 add up to
// 0.98. Birds and beasts pay 2 and one of them wins whenever a run ends on an animal: their
// return is 100 % less the share of rounds whose both runs end on a shark, and the sharks' high
// multiples keep them too rare for much less than 98 %.
#pragma once

#include <array>
#include <vector>

#include "BaseTypes.h"
#include "GameRandom.h"
#include "JSYSGameLogic.h"

namespace hallserver {

class TurntableOdds {
public:
    static constexpr int kReturnPercent = 98;
    static constexpr int kMinPrizeMultiple = 48;
    static constexpr int kMaxPrizeMultiple = 99;
    typedef std::array<int, JSYS_AREA_COUNT> Multiples;
    // Integer weights of the ten kinds; a kind's chance is its weight over the sum.
    typedef std::array<int64, JSYS_KIND_COUNT> KindWeights;

    // Every set of multiples a round may announce (a round draws one of them alike).
    static const std::vector<Multiples>& MultipleSets();
    static Multiples DrawMultiples(OutcomeRandom& random);
    // The weights of the first and of the second run for a round's multiples (one of MultipleSets).
    static KindWeights FirstRunWeights(const Multiples& multiples);
    static KindWeights SecondRunWeights(const Multiples& multiples);

    struct Result {
        int nFirstSlot = 0;
        int nSecondSlot = 0;     // 0 without a second run
        bool bSecondRun = false;
        int nGoldPrizeMultiple = 0;  // 0 unless the first run is the gold shark
    };
    static Result DrawResult(OutcomeRandom& random, const Multiples& multiples);
};

}  // namespace hallserver
