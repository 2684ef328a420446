// Card types of the table bull-bull games and the steps their rules classes share.
// Pure functions of their arguments; no engine dependency.
#pragma once

#include "BaseTypes.h"

const BYTE OX_HAND_CARDS = 5;

// Card types; a larger type beats a smaller one. 1..9 are bull 1..9.
const BYTE OX_VALUE_NONE = 0;
const BYTE OX_VALUE_OXOX = 10;
const BYTE OX_FOUR_FLOWER = 12;
const BYTE OX_FIVE_FLOWER = 13;
const BYTE OX_FIVE_SMALL = 14;
const BYTE OX_BOMB = 15;

// Bull points of five card points taken in the given order: at the first pair (i < j) whose
// removal leaves a multiple of ten, pi + pj (less 10 when above 10); 0 when no pair does.
BYTE OxBullPoints(const BYTE cbPoint[OX_HAND_CARDS]);

// Lays out a hand so that its first three cards add up to a multiple of ten. cbLogicValue and
// cbCardValue are the rules class's GetOxLogicValue and GetCardValue of each card; the cards
// are sorted by the logic value (descending, selection sort) and then reordered by the first
// rule that fits. Returns false, leaving the sorted order, when no three cards fit.
bool OxArrangeCards(BYTE cbCardData[OX_HAND_CARDS], const BYTE cbLogicValue[OX_HAND_CARDS],
                    const BYTE cbCardValue[OX_HAND_CARDS]);

// Sorts in place, descending by key(card); equal keys put the larger card byte first.
template <class KeyFn>
void OxSortDescending(BYTE cbCardData[], BYTE cbCardCount, KeyFn key) {
    for (int i = 1; i < cbCardCount; ++i) {
        const BYTE cbCard = cbCardData[i];
        const BYTE cbKey = key(cbCard);
        int j = i;
        for (; j > 0; --j) {
            const BYTE cbPrevKey = key(cbCardData[j - 1]);
            if (cbPrevKey > cbKey || (cbPrevKey == cbKey && cbCardData[j - 1] >= cbCard)) break;
            cbCardData[j] = cbCardData[j - 1];
        }
        cbCardData[j] = cbCard;
    }
}
