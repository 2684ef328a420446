// Card rules of the compare-all bull-bull games (four and six players): card types and the
// shown layout of a hand. Jokers are 0x5A (small) and 0x6A (big), ten-valued cards only.
#pragma once

#include "OxCardRules.h"

class Ox4TbGameLogic {
public:
    Ox4TbGameLogic() {}
    virtual ~Ox4TbGameLogic() {}

    // High nibble.
    BYTE GetCardColor(BYTE cbCardData) const { return static_cast<BYTE>((cbCardData & 0xF0) >> 4); }
    // Low nibble (both jokers 10).
    BYTE GetCardValue(BYTE cbCardData) const { return static_cast<BYTE>(cbCardData & 0x0F); }
    // Jokers 10; any other colour-4 byte 11; otherwise the value, values above 9 counting 10.
    BYTE GetCardPoint(BYTE cbCardData) const;
    // 0x41: 15, 0x42: 18, otherwise GetCardValue capped at 10.
    BYTE GetOxLogicValue(BYTE cbCardData) const;
    // Jokers 10; colour 4: value + 13; otherwise the value.
    BYTE GetSortValue(BYTE cbCardData) const;

    // Sorts in place, descending by GetSortValue, equal keys putting the larger byte first.
    void SortHandCards(BYTE cbCardData[], BYTE cbCardCount) const;

    // Bull points of five cards (read only); OX_VALUE_NONE for any other count.
    BYTE GetCardType(const BYTE cbCardData[], BYTE cbCardCount) const;
    // Reorders five cards in place: three adding up to a multiple of ten, then the pair.
    // False (sorted, or untouched for any other count) when no three cards do.
    bool GetOxCardEx(BYTE cbCardData[], BYTE cbCardCount) const;
};
