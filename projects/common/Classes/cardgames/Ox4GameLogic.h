// Card rules of the four-player banker bull-bull game: card types and the shown layout of a
// hand. The game's deck holds the jokers 0x4E (small) and 0x4F (big), values 14 and 15, the
// bytes the table view draws as jokers (OX4_SMALL_JOKER, OX4_BIG_JOKER): to these rules a joker
// is a face card worth 10 points, in the card type and in the layout alike. The bytes 0x41 and
// 0x42 keep their own values below (1 and 2 points in the type, ten-valued in the layout), but
// no deck of this game holds them.
#pragma once

#include "OxCardRules.h"

class Ox4GameLogic {
public:
    Ox4GameLogic() {}
    virtual ~Ox4GameLogic() {}

    // High nibble.
    BYTE GetCardColor(BYTE cbCardData) const { return static_cast<BYTE>((cbCardData & 0xF0) >> 4); }
    // Low nibble (the jokers 14 and 15).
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
