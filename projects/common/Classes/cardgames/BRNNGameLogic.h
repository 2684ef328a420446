// Card rules of the hundred-player banker bull-bull game: card types with wild jokers, the
// shown layout of a hand and the comparison of two hands with the winner's payout multiple.
// Pure functions of their arguments; no engine dependency, so the room server can share them.
#pragma once

#include "BaseTypes.h"

const BYTE BRNN_HAND_CARDS = 5;
const BYTE BRNN_SMALL_JOKER = 0x41;
const BYTE BRNN_BIG_JOKER = 0x42;

// Card types; a larger type beats a smaller one. Bull n (1..9) is type n + 2; 0 means the
// card count was not 5; type 2 is never produced.
const BYTE BRNN_VALUE_NONE = 1;
const BYTE BRNN_VALUE_OXOX = 12;
const BYTE BRNN_SMALL_JOKER_OXOX = 13;
const BYTE BRNN_BIG_JOKER_OXOX = 14;
const BYTE BRNN_FOUR_FLOWER = 15;
const BYTE BRNN_FIVE_FLOWER = 16;
const BYTE BRNN_BOMB = 17;

// Sort keys of SortHandCards; any other mode sorts by the point.
const BYTE BRNN_SORT_VALUE = 1;
const BYTE BRNN_SORT_RANK = 3;

class BRNNGameLogic {
public:
    BRNNGameLogic() {}
    virtual ~BRNNGameLogic() {}

    // High nibble (jokers 4).
    BYTE GetCardColor(BYTE cbCardData) const { return static_cast<BYTE>((cbCardData & 0xF0) >> 4); }
    // Low nibble (small joker 1, big joker 2).
    BYTE GetCardValue(BYTE cbCardData) const { return static_cast<BYTE>(cbCardData & 0x0F); }
    // The value; colour-4 cards value + 15 (small joker 16, big joker 17).
    BYTE GetCardRankValue(BYTE cbCardData) const;
    // Colour-4 cards 11; values above 10 count 10.
    BYTE GetCardPoint(BYTE cbCardData) const;

    // Sorts in place, descending by the key of cbSortType (BRNN_SORT_VALUE, BRNN_SORT_RANK,
    // any other the point); equal keys put the larger card byte first.
    void SortHandCards(BYTE cbCardData[], BYTE cbCardCount, BYTE cbSortType) const;

    // Type of a bull whose scoring pair adds up to nPointSum: BRNN_VALUE_OXOX for a multiple
    // of ten, else (nPointSum mod 10) + 2.
    BYTE PointToType(int nPointSum) const;

    // Type of the cards (read only); 0 and nothing written unless cbCardCount is 5. When
    // pArrangement is given it receives the five cards in display order: three whose points
    // make a multiple of ten (a joker completing them), then the scoring pair.
    BYTE GetCardType(const BYTE cbCardData[], BYTE cbCardCount, BYTE* pArrangement = nullptr) const;

    // 1 when the next hand beats the first, -1 when the first wins (also when both highest
    // cards are the same), 0 when a count is not 5. *pMultiple receives the winning type's
    // payout multiple (1..10); it is left unchanged when both hands have no bull or a count
    // is not 5.
    int CompareCard(const BYTE cbFirstData[], BYTE cbFirstCardCount, const BYTE cbNextData[],
                    BYTE cbNextCardCount, BYTE* pMultiple) const;
};
