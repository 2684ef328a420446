// The San Gong rules object of the client. The room server decides every point, hand type and
// result; the view only names a card's picture, for which it splits a card byte here.
#pragma once

#include "BaseTypes.h"

class SGGameLogic {
public:
    SGGameLogic() {}
    virtual ~SGGameLogic() {}

    // Low nibble: 1 (ace) to 13 (king).
    static BYTE GetCardValue(BYTE cbCardData) { return static_cast<BYTE>(cbCardData & 0x0F); }
    // High nibble: 0 diamonds, 1 clubs, 2 hearts, 3 spades.
    static BYTE GetCardColor(BYTE cbCardData) { return static_cast<BYTE>((cbCardData & 0xF0) >> 4); }
};
