/*
 * Scores five-card hands by bull points alone, with no special types, and sorts and lays out
 * cards. Type, layout and sorting each use their own value for a card, so a change to one does not
 * reach the others.
 */
#include "Ox4TbGameLogic.h"

namespace {

bool IsTbJoker(BYTE cbCardData) { return cbCardData == 0x5A || cbCardData == 0x6A; }

}  // namespace

// Colour 4 is tested before the low nibble, otherwise 0x41 would count 1 instead of 11.
BYTE Ox4TbGameLogic::GetCardPoint(BYTE cbCardData) const {
    if (IsTbJoker(cbCardData)) return 10;
    if (GetCardColor(cbCardData) == 4) return 11;
    const BYTE cbValue = GetCardValue(cbCardData);
    return cbValue > 9 ? 10 : cbValue;
}

BYTE Ox4TbGameLogic::GetOxLogicValue(BYTE cbCardData) const {
    if (cbCardData == 0x41) return 15;
    if (cbCardData == 0x42) return 18;
    const BYTE cbValue = GetCardValue(cbCardData);
    return cbValue > 10 ? 10 : cbValue;
}

BYTE Ox4TbGameLogic::GetSortValue(BYTE cbCardData) const {
    if (IsTbJoker(cbCardData)) return 10;
    // Puts colour 4 above the kings: 0x41 becomes 14 and 0x42 becomes 15, against 13.
    if (GetCardColor(cbCardData) == 4) return static_cast<BYTE>(GetCardValue(cbCardData) + 13);
    return GetCardValue(cbCardData);
}

void Ox4TbGameLogic::SortHandCards(BYTE cbCardData[], BYTE cbCardCount) const {
    OxSortDescending(cbCardData, cbCardCount, [this](BYTE c) { return GetSortValue(c); });
}

BYTE Ox4TbGameLogic::GetCardType(const BYTE cbCardData[], BYTE cbCardCount) const {
    if (cbCardCount != OX_HAND_CARDS) return OX_VALUE_NONE;
    BYTE cbPoint[OX_HAND_CARDS];
    for (int i = 0; i < OX_HAND_CARDS; ++i) cbPoint[i] = GetCardPoint(cbCardData[i]);
    return OxBullPoints(cbPoint);
}

bool Ox4TbGameLogic::GetOxCardEx(BYTE cbCardData[], BYTE cbCardCount) const {
    // Jokers weigh 10 here as in GetCardType, but 0x41 weighs 15 here and 11 there.
    if (cbCardCount != OX_HAND_CARDS) return false;
    BYTE cbLogic[OX_HAND_CARDS], cbValue[OX_HAND_CARDS];
    for (int i = 0; i < OX_HAND_CARDS; ++i) {
        cbLogic[i] = GetOxLogicValue(cbCardData[i]);
        cbValue[i] = GetCardValue(cbCardData[i]);
    }
    return OxArrangeCards(cbCardData, cbLogic, cbValue);
}
