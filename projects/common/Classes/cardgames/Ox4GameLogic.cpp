/*
 * Ranks five-card hands and lays them out for display. GetCardType tests the special types in a
 * fixed order and leaves the rest to OxBullPoints, while GetOxCardEx hands two parallel value
 * arrays to OxArrangeCards. No state is kept between calls.
 */
#include "Ox4GameLogic.h"

BYTE Ox4GameLogic::GetCardPoint(BYTE cbCardData) const {
    const BYTE cbValue = GetCardValue(cbCardData);
    return cbValue > 10 ? 10 : cbValue;
}

BYTE Ox4GameLogic::GetOxLogicValue(BYTE cbCardData) const {
    if (cbCardData == 0x41) return 15;
    if (cbCardData == 0x42) return 18;
    return GetCardPoint(cbCardData);
}

void Ox4GameLogic::SortHandCards(BYTE cbCardData[], BYTE cbCardCount) const {
    OxSortDescending(cbCardData, cbCardCount, [this](BYTE c) { return GetCardValue(c); });
}

BYTE Ox4GameLogic::GetCardType(const BYTE cbCardData[], BYTE cbCardCount) const {
    if (cbCardCount != OX_HAND_CARDS) return OX_VALUE_NONE;

    // Four cards of one value (exactly four: four aces and the small joker are five).
    int nSameValue[16] = {0};
    // The low nibble is 0 to 15, so it always fits the table.
    for (int i = 0; i < OX_HAND_CARDS; ++i) ++nSameValue[GetCardValue(cbCardData[i])];
    for (int v = 0; v < 16; ++v) {
        if (nSameValue[v] == 4) return OX_BOMB;
    }

    BYTE cbPoint[OX_HAND_CARDS];
    int nTotal = 0, nFace = 0, nTen = 0;
    for (int i = 0; i < OX_HAND_CARDS; ++i) {
        cbPoint[i] = GetCardPoint(cbCardData[i]);
        nTotal += cbPoint[i];
        const BYTE cbValue = GetCardValue(cbCardData[i]);
        if (cbValue > 10) ++nFace;
        else if (cbValue == 10) ++nTen;
    }
    // A ten-valued card plus four others of at least 1 exceeds 10, so this never competes with the
    // flower types. Four aces and a two total 6 but have already returned as OX_BOMB.
    if (nTotal >= 5 && nTotal <= 10) return OX_FIVE_SMALL;
    if (nFace == 5) return OX_FIVE_FLOWER;
    if (nFace == 4 && nTen == 1) return OX_FOUR_FLOWER;
    return OxBullPoints(cbPoint);
}

bool Ox4GameLogic::GetOxCardEx(BYTE cbCardData[], BYTE cbCardCount) const {
    if (cbCardCount != OX_HAND_CARDS) return false;
    // A king enters as 10 in cbLogic and 13 in cbValue.
    BYTE cbLogic[OX_HAND_CARDS], cbValue[OX_HAND_CARDS];
    for (int i = 0; i < OX_HAND_CARDS; ++i) {
        cbLogic[i] = GetOxLogicValue(cbCardData[i]);
        cbValue[i] = GetCardValue(cbCardData[i]);
    }
    return OxArrangeCards(cbCardData, cbLogic, cbValue);
}
