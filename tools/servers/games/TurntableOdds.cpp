#include "TurntableOdds.h"

namespace hallserver {

namespace {

// The weights of the header's fractions over common denominators: the first run's over
// 1,411,200 (24 x 58,800), the second run's over 53,112 (24 x 2,213). An animal's weight is the
// animals' share over its multiple, whole for multiples 6, 8 and 12.
const int64 kFirstSilver = 43512;      // 37/1200
const int64 kFirstGold = 9600;         // 1/147
const int64 kFirstAnimals = 1358088;   // the rest
const int64 kSecondShark = 14112;      // 588/2213, each shark
const int64 kSecondAnimals = 24888;    // the rest

bool IsShark(int nKind) { return nKind == JSYS_AREA_SILVER_SHARK || nKind == JSYS_AREA_GOLD_SHARK; }

// The slots of each kind on the ring.
const std::vector<int>& SlotsOf(int nKind) {
    static const std::vector<std::vector<int>> kSlots = [] {
        JSYSGameLogic logic;
        std::vector<std::vector<int>> slots(JSYS_KIND_COUNT);
        for (int s = 0; s < JSYS_SLOT_COUNT; ++s) slots[static_cast<size_t>(logic.TurnTableAnimal(s))].push_back(s);
        return slots;
    }();
    return kSlots[static_cast<size_t>(nKind)];
}

TurntableOdds::KindWeights Weights(const TurntableOdds::Multiples& m, int64 lSilver, int64 lGold, int64 lAnimals) {
    TurntableOdds::KindWeights w = {};
    for (int k = 0; k < JSYS_KIND_COUNT; ++k) {
        if (k == JSYS_AREA_SILVER_SHARK) w[k] = lSilver;
        else if (k == JSYS_AREA_GOLD_SHARK) w[k] = lGold;
        else w[k] = m[k] > 0 ? lAnimals / m[k] : 0;
    }
    return w;
}

int DrawKind(OutcomeRandom& random, const TurntableOdds::KindWeights& w) {
    int64 lTotal = 0;
    for (int64 l : w) lTotal += l;
    int64 lPick = random.Below(static_cast<int>(lTotal));  // the totals are far below 2^31
    for (int k = 0; k < JSYS_KIND_COUNT; ++k) {
        if (lPick < w[k]) return k;
        lPick -= w[k];
    }
    return JSYS_KIND_COUNT - 1;
}

int DrawSlotOfKind(OutcomeRandom& random, int nKind) {
    const std::vector<int>& slots = SlotsOf(nKind);
    return slots[static_cast<size_t>(random.Below(static_cast<int>(slots.size())))];
}

}  // namespace

namespace {

std::vector<TurntableOdds::Multiples> MakeMultipleSets() {
    // For each group, its two kinds on three slots and its two on two slots.
    const int kGroups[2][2][2] = {{{JSYS_AREA_LION, JSYS_AREA_RABBIT}, {JSYS_AREA_PANDA, JSYS_AREA_MONKEY}},
                                  {{JSYS_AREA_EAGLE, JSYS_AREA_SWALLOW}, {JSYS_AREA_PEACOCK, JSYS_AREA_PIGEON}}};
    // The group's choices: bit i of the first mask makes three-slot kind i pay 6 (else 8), bit i of
    // the second makes two-slot kind i pay 12 (else 8); as many of each.
    std::vector<std::pair<int, int>> choices;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            if (__builtin_popcount(a) == __builtin_popcount(b)) choices.push_back({a, b});
    std::vector<TurntableOdds::Multiples> sets;
    for (const auto& beasts : choices) {
        for (const auto& birds : choices) {
            TurntableOdds::Multiples m = {};
            m[JSYS_AREA_SILVER_SHARK] = 24;
            m[JSYS_AREA_GOLD_SHARK] = 48;
            m[JSYS_AREA_BIRD] = 2;
            m[JSYS_AREA_BEAST] = 2;
            const std::pair<int, int> chosen[2] = {beasts, birds};
            for (int g = 0; g < 2; ++g) {
                for (int i = 0; i < 2; ++i) {
                    m[kGroups[g][0][i]] = (chosen[g].first >> i & 1) ? 6 : 8;
                    m[kGroups[g][1][i]] = (chosen[g].second >> i & 1) ? 12 : 8;
                }
            }
            sets.push_back(m);
        }
    }
    return sets;
}

}  // namespace

const std::vector<TurntableOdds::Multiples>& TurntableOdds::MultipleSets() {
    static const std::vector<Multiples> kSets = MakeMultipleSets();
    return kSets;
}

TurntableOdds::Multiples TurntableOdds::DrawMultiples(OutcomeRandom& random) {
    const std::vector<Multiples>& sets = MultipleSets();
    return sets[static_cast<size_t>(random.Below(static_cast<int>(sets.size())))];
}

TurntableOdds::KindWeights TurntableOdds::FirstRunWeights(const Multiples& multiples) {
    return Weights(multiples, kFirstSilver, kFirstGold, kFirstAnimals);
}

TurntableOdds::KindWeights TurntableOdds::SecondRunWeights(const Multiples& multiples) {
    return Weights(multiples, kSecondShark, kSecondShark, kSecondAnimals);
}

TurntableOdds::Result TurntableOdds::DrawResult(OutcomeRandom& random, const Multiples& multiples) {
    Result result;
    const int nFirst = DrawKind(random, FirstRunWeights(multiples));
    result.nFirstSlot = DrawSlotOfKind(random, nFirst);
    if (!IsShark(nFirst)) return result;
    result.bSecondRun = true;
    result.nSecondSlot = DrawSlotOfKind(random, DrawKind(random, SecondRunWeights(multiples)));
    if (nFirst == JSYS_AREA_GOLD_SHARK)
        result.nGoldPrizeMultiple = kMinPrizeMultiple + random.Below(kMaxPrizeMultiple - kMinPrizeMultiple + 1);
    return result;
}

}  // namespace hallserver
