#include "OxCardRules.h"

namespace {

// One layout rule: when the cards at a and b (and c, unless it is kNone) add up to ten (a
// pair) or to 10 or 20 (three cards), the hand is laid out in the given order of the sorted
// positions.
const BYTE kNone = 0xFF;

struct ArrangeRule {
    BYTE a, b, c;
    BYTE cbOrder[OX_HAND_CARDS];
};

const ArrangeRule kRules[] = {
    // 2 ten-valued cards
    {2, 3, kNone, {2, 3, 0, 1, 4}},
    {2, 4, kNone, {2, 4, 0, 3, 1}},
    {3, 4, kNone, {0, 3, 4, 1, 2}},
    {2, 3, 4, {3, 4, 2, 0, 1}},
    // 1 ten-valued card
    {1, 2, 3, {3, 1, 2, 0, 4}},
    {1, 2, 4, {4, 1, 2, 3, 0}},
    {1, 3, 4, {3, 1, 4, 0, 2}},
    {2, 3, 4, {3, 4, 2, 0, 1}},
    {1, 2, kNone, {0, 1, 2, 3, 4}},
    {1, 3, kNone, {0, 1, 3, 2, 4}},
    {1, 4, kNone, {0, 1, 4, 3, 2}},
    {2, 3, kNone, {0, 3, 2, 1, 4}},
    {2, 4, kNone, {0, 4, 2, 3, 1}},
    {3, 4, kNone, {0, 3, 4, 1, 2}},
    // 0 ten-valued cards
    {0, 1, 2, {0, 1, 2, 3, 4}},
    {0, 1, 3, {0, 1, 3, 2, 4}},
    {0, 1, 4, {0, 1, 4, 3, 2}},
    {0, 2, 3, {0, 3, 2, 1, 4}},
    {0, 2, 4, {0, 4, 2, 3, 1}},
    {0, 3, 4, {0, 3, 4, 1, 2}},
    {1, 2, 3, {3, 1, 2, 0, 4}},
    {1, 2, 4, {4, 1, 2, 3, 0}},
    {1, 3, 4, {3, 1, 4, 0, 2}},
    {2, 3, 4, {3, 4, 2, 0, 1}},
};

const int kGroupStart[] = {0, 4, 14, 24};  // rules for 2, 1 and 0 ten-valued cards
static_assert(sizeof(kRules) / sizeof(kRules[0]) == 24, "rule groups");

}  // namespace

BYTE OxBullPoints(const BYTE cbPoint[OX_HAND_CARDS]) {
    int nTotal = 0;
    for (int i = 0; i < OX_HAND_CARDS; ++i) nTotal += cbPoint[i];
    for (int i = 0; i < OX_HAND_CARDS; ++i) {
        for (int j = i + 1; j < OX_HAND_CARDS; ++j) {
            if ((nTotal - cbPoint[i] - cbPoint[j]) % 10 != 0) continue;
            const int nPair = cbPoint[i] + cbPoint[j];
            return static_cast<BYTE>(nPair <= 10 ? nPair : nPair - 10);
        }
    }
    return 0;
}

bool OxArrangeCards(BYTE cbCardData[OX_HAND_CARDS], const BYTE cbLogicValue[OX_HAND_CARDS],
                    const BYTE cbCardValue[OX_HAND_CARDS]) {
    struct Card {
        BYTE cbCard, cbKey, cbValue;
    };
    Card s[OX_HAND_CARDS];
    int nTenCount = 0;
    for (int i = 0; i < OX_HAND_CARDS; ++i) {
        s[i] = Card{cbCardData[i], cbLogicValue[i], cbCardValue[i]};
        if (s[i].cbCard == 0x41 || s[i].cbCard == 0x42 || s[i].cbValue > 9) ++nTenCount;
    }

    // Selection sort, descending by the logic value; a later card replaces the candidate
    // only when greater.
    for (int i = 0; i < OX_HAND_CARDS - 1; ++i) {
        int nMax = i;
        for (int j = i + 1; j < OX_HAND_CARDS; ++j) {
            if (s[j].cbKey > s[nMax].cbKey) nMax = j;
        }
        if (nMax == i) continue;
        const Card t = s[i];
        s[i] = s[nMax];
        s[nMax] = t;
    }

    const BYTE* pOrder = nullptr;
    static const BYTE kSorted[OX_HAND_CARDS] = {0, 1, 2, 3, 4};
    if (nTenCount >= 3) {
        pOrder = kSorted;
    } else {
        // The rules are grouped by the count of ten-valued cards, 2 first.
        const int nEnd = kGroupStart[3 - nTenCount];
        for (int i = kGroupStart[2 - nTenCount]; i < nEnd; ++i) {
            const ArrangeRule& rule = kRules[i];
            const int nSum = s[rule.a].cbValue + s[rule.b].cbValue + (rule.c == kNone ? 0 : s[rule.c].cbValue);
            if (rule.c == kNone ? nSum == 10 : (nSum == 10 || nSum == 20)) {
                pOrder = rule.cbOrder;
                break;
            }
        }
    }
    for (int i = 0; i < OX_HAND_CARDS; ++i) cbCardData[i] = s[pOrder ? pOrder[i] : i].cbCard;
    return pOrder != nullptr;
}
