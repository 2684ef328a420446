// Card rules of the two-player bull-bull game: card types and the shown layout of a hand.
// Jokers are 0x41 (small) and 0x42 (big) and count as face cards.
#pragma once

#include "OxCardRules.h"

class Ox2GameLogic {
public:
    Ox2GameLogic() {}
    virtual ~Ox2GameLogic() {}

    // High nibble.
    BYTE GetCardColor(BYTE cbCardData) const { return static_cast<BYTE>((cbCardData & 0xF0) >> 4); }
    // Low nibble, plus 13 for a byte with bit 0x40 (small joker 14, big joker 15).
    BYTE GetCardValue(BYTE cbCardData) const;
    // GetCardValue capped at 10.
    BYTE GetCardPoint(BYTE cbCardData) const;
    // 0x41: 15, 0x42: 18, otherwise GetCardValue capped at 10.
    BYTE GetOxLogicValue(BYTE cbCardData) const;

    // Type of five cards (read only): five face cards OX_FIVE_FLOWER, four face cards and a
    // ten OX_FOUR_FLOWER, otherwise the bull points. OX_VALUE_NONE for any other count.
    BYTE GetCardType(const BYTE cbCardData[], BYTE cbCardCount) const;
    // Reorders five cards in place: three adding up to a multiple of ten, then the pair.
    // False (sorted, or untouched for any other count) when no three cards do.
    bool GetOxCardEx(BYTE cbCardData[], BYTE cbCardCount) const;
};
