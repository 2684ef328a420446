// The card-byte operations of Show Hand's pictures. The game's rules (ranks, winners, scores)
// are the server's: this class holds none and keeps no state.
#pragma once

#include "BaseTypes.h"

class ShGameLogic {
public:
    virtual ~ShGameLogic() {}

    // Value in the low nibble (1-13; 14 and 15 the small and the big joker; 0 a card not known).
    BYTE GetCardValue(BYTE cbCard) const { return static_cast<BYTE>(cbCard & 0x0F); }
    // Colour in the high nibble (0 diamonds, 1 clubs, 2 hearts, 3 spades).
    BYTE GetCardColor(BYTE cbCard) const { return static_cast<BYTE>((cbCard & 0xF0) >> 4); }
};
