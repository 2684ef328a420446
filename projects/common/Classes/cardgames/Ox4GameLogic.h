// Card rules of the four-player banker bull-bull game: card types and the shown layout of a
// hand. Jokers are 0x41 (small) and 0x42 (big); they count 1 and 2 points in the card type
// and as ten-valued cards in the layout.
#pragma once

#include "OxCardRules.h"

class Ox4GameLogic {
public:
    Ox4GameLogic() {}
    virtual ~Ox4GameLogic() {}

    // High nibble.
    BYTE GetCardColor(BYTE cbCardData) const { return static_cast<BYTE>((cbCardData & 0xF0) >> 4); }
    // Low nibble (small joker 1, big joker 2).
    BYTE GetCardValue(BYTE cbCardData) const { return static_cast<BYTE>(cbCardData & 0x0F); }
    // Low nibble capped at 10.
    BYTE GetCardPoint(BYTE cbCardData) const;
    // 0x41: 15, 0x42: 18, otherwise GetCardValue capped at 10.
    BYTE GetOxLogicValue(BYTE cbCardData) const;

    // Sorts in place, descending by GetCardValue, equal values putting the larger byte first.
    void SortHandCards(BYTE cbCardData[], BYTE cbCardCount) const;

    // Type of five cards (read only), the first rule that applies: four of one value
    // OX_BOMB; points adding up to 5..10 OX_FIVE_SMALL; five face cards OX_FIVE_FLOWER; four
    // face cards and a ten OX_FOUR_FLOWER; otherwise the bull points. OX_VALUE_NONE for any
    // other count.
    BYTE GetCardType(const BYTE cbCardData[], BYTE cbCardCount) const;
    // Reorders five cards in place: three adding up to a multiple of ten, then the pair.
    // False (sorted, or untouched for any other count) when no three cards do.
    bool GetOxCardEx(BYTE cbCardData[], BYTE cbCardCount) const;
};
