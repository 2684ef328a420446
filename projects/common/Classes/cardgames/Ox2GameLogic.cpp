/*
 * Rates five-card bull hands from raw card bytes. Each byte is reduced to a value, a capped point
 * or a logic value, and these feed the shared bull-point and arranging functions. Hands of any
 * other size are turned away first.
 */
#include "Ox2GameLogic.h"

BYTE Ox2GameLogic::GetCardValue(BYTE cbCardData) const {
    // Bit 0x40 lifts a card above the thirteen ordinary values: 0x41 becomes 14 and 0x42 becomes
    // 15.
    return static_cast<BYTE>((cbCardData & 0x0F) + ((cbCardData & 0x40) ? 13 : 0));
}

BYTE Ox2GameLogic::GetCardPoint(BYTE cbCardData) const {
    const BYTE cbValue = GetCardValue(cbCardData);
    return cbValue > 10 ? 10 : cbValue;
}

BYTE Ox2GameLogic::GetOxLogicValue(BYTE cbCardData) const {
    if (cbCardData == 0x41) return 15;
    if (cbCardData == 0x42) return 18;
    return GetCardPoint(cbCardData);
}

BYTE Ox2GameLogic::GetCardType(const BYTE cbCardData[], BYTE cbCardCount) const {
    if (cbCardCount != OX_HAND_CARDS) return OX_VALUE_NONE;
    int nFace = 0, nTen = 0;
    BYTE cbPoint[OX_HAND_CARDS];
    for (int i = 0; i < OX_HAND_CARDS; ++i) {
        const BYTE cbValue = GetCardValue(cbCardData[i]);
        if (cbValue > 10) ++nFace;
        else if (cbValue == 10) ++nTen;
        cbPoint[i] = GetCardPoint(cbCardData[i]);
    }
    // Checked before the points, which are capped at 10 and no longer tell a face card from a ten.
    if (nFace == 5) return OX_FIVE_FLOWER;
    if (nFace == 4 && nTen == 1) return OX_FOUR_FLOWER;
    return OxBullPoints(cbPoint);
}

bool Ox2GameLogic::GetOxCardEx(BYTE cbCardData[], BYTE cbCardCount) const {
    if (cbCardCount != OX_HAND_CARDS) return false;
    BYTE cbLogic[OX_HAND_CARDS], cbValue[OX_HAND_CARDS];
    for (int i = 0; i < OX_HAND_CARDS; ++i) {
        cbLogic[i] = GetOxLogicValue(cbCardData[i]);
        cbValue[i] = GetCardValue(cbCardData[i]);
    }
    return OxArrangeCards(cbCardData, cbLogic, cbValue);
}
