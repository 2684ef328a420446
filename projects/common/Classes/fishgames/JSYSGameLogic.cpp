/*
 * Answers the questions that the view and the server ask about a result by indexing constant
 * tables and comparing ranges. A slot leads to a kind, the kind to a group, and the group to a
 * flicker picture or a shared betting area. Numbers out of range end in fixed fallbacks instead of
 * reaching a table. The turn state methods only prepare and count a light run: the view loads a
 * preset, sets the target, then asks for the steps.
 */
#include "JSYSGameLogic.h"

namespace {

// Indexed by slot, seven to a row. With the points of SlotPosition, kind 8 falls on the four
// corners (0, 8, 14, 22) and kind 9 on the middle of each side (4, 11, 18, 25).
const int kSlotKinds[JSYS_SLOT_COUNT] = {
    8, 4, 4, 4, 9, 0, 0,   //
    0, 8, 1, 1, 9, 2, 2,   //
    8, 3, 3, 3, 9, 7, 7,   //
    7, 8, 6, 6, 9, 5, 5,   //
};

const char* const kAnimalNames[JSYS_KIND_COUNT] = {
    "WIN_LION",  "WIN_PANDA",  "WIN_MONKEY",  "WIN_RABBIT",       "WIN_EAGLE",
    "WIN_PEACOCK", "WIN_PIGEON", "WIN_SWALLOW", "WIN_SLIVER_SHARK", "WIN_GOLD_SHARK",
};

const char* const kAnimalSounds[JSYS_KIND_COUNT] = {
    "JSYS/sound/ANIMAL_LION",    "JSYS/sound/ANIMAL_PANDA",        "JSYS/sound/ANIMAL_MONKEY",
    "JSYS/sound/ANIMAL_RABBIT",  "JSYS/sound/ANIMAL_EAGLE",        "JSYS/sound/ANIMAL_PEACOCK",
    "JSYS/sound/ANIMAL_PIGEON",  "JSYS/sound/ANIMAL_SWALLOW",      "JSYS/sound/ANIMAL_SLIVER_SHARK",
    "JSYS/sound/ANIMAL_GOLD_SHARK",
};

// The steps must add up to the far edges: 62 + 8 * 94.5 = 818 and 717 - 6 * 81 = 231.
const float kLeft = 62.0f;
const float kTop = 717.0f;
const float kBottom = 231.0f;
const float kRight = 818.0f;
const float kStepX = 94.5f;
const float kStepY = 81.0f;

}  // namespace

const int JSYS_CHIP_VALUES[JSYS_CHIP_COUNT] = {1000, 10000, 100000, 1000000};

bool JSYSGameLogic::IsChip(int64 lValue) {
    for (int nChip : JSYS_CHIP_VALUES)
        if (lValue == nChip) return true;
    return false;
}

// Reaching a limit exactly is allowed. With score 5000 and 4500 already bet, 500 passes and 1000
// fails.
bool JSYSGameLogic::BetWithinLimits(int64 lAmount, int64 lScore, int64 lOwnBetTotal, int64 lOwnAreaBet,
                                    int64 lAreaTotal, int64 lAreaLimit, int64 lOwnAreaLimit) {
    typedef __int128 Wide;  // sums of values from the wire must not overflow
    if (lAmount <= 0) return false;
    if (lAreaLimit != 0 && Wide(lAreaTotal) + lAmount > lAreaLimit) return false;
    if (lOwnAreaLimit != 0 && Wide(lOwnAreaBet) + lAmount > lOwnAreaLimit) return false;
    return Wide(lOwnBetTotal) + lAmount <= lScore;
}

int JSYSGameLogic::TurnTableAnimal(int nSlot) const {
    return IsSlot(nSlot) ? kSlotKinds[nSlot] : -1;
}

int JSYSGameLogic::TurnTableAnimalType(int nSlot) const {
    return AnimalGroup(TurnTableAnimal(nSlot));
}

int JSYSGameLogic::AnimalGroup(int nKind) const {
    if (nKind >= 0 && nKind <= 3) return JSYS_GROUP_BEAST;
    if (nKind >= 4 && nKind <= 7) return JSYS_GROUP_BIRD;
    if (nKind == 8) return JSYS_GROUP_SILVER_SHARK;
    if (nKind == 9) return JSYS_GROUP_GOLD_SHARK;
    return JSYS_GROUP_NONE;
}

const char* JSYSGameLogic::AnimalName(int nKind) const {
    return nKind >= 0 && nKind < JSYS_KIND_COUNT ? kAnimalNames[nKind] : "WIN_TYPE_NULL";
}

const char* JSYSGameLogic::AnimalSound(int nKind) const {
    return nKind >= 0 && nKind < JSYS_KIND_COUNT ? kAnimalSounds[nKind] : "JSYS/sound/ANIMAL_RABBIT";
}

const char* JSYSGameLogic::FlickerName(int nGroup) const {
    if (nGroup == JSYS_GROUP_BEAST) return "flicker_red";
    if (nGroup == JSYS_GROUP_BIRD) return "flicker_green";
    return "flicker_yellow";
}

// The ring runs clockwise from the top left corner. Slot 10 gives (818, 555), slot 16 gives (629,
// 231) and slot 27 gives (62, 636), one step below slot 0.
cocos2d::CCPoint JSYSGameLogic::SlotPosition(int nSlot) const {
    if (!IsSlot(nSlot)) return cocos2d::CCPoint(0, 0);
    if (nSlot <= 8) return cocos2d::CCPoint(kLeft + kStepX * nSlot, kTop);
    if (nSlot <= 13) return cocos2d::CCPoint(kRight, kTop - kStepY * (nSlot - 8));
    if (nSlot <= 22) return cocos2d::CCPoint(kLeft + kStepX * (22 - nSlot), kBottom);
    return cocos2d::CCPoint(kLeft, kTop - kStepY * (28 - nSlot));
}

cocos2d::CCPoint JSYSGameLogic::AreaPosition(int nIndex, bool bLabel) const {
    switch (nIndex) {
        case 0: return bLabel ? cocos2d::CCPoint(430, 322) : cocos2d::CCPoint(439, 364.5f);
        case 1: return bLabel ? cocos2d::CCPoint(162, 482) : cocos2d::CCPoint(204.5f, 473);
        case 2: return bLabel ? cocos2d::CCPoint(430, 626) : cocos2d::CCPoint(439, 583.5f);
        default: return bLabel ? cocos2d::CCPoint(716, 482) : cocos2d::CCPoint(673.5f, 473);
    }
}

bool JSYSGameLogic::AreaWins(int nKind, int nArea) const {
    if (nKind < 0 || nKind >= JSYS_KIND_COUNT) return false;
    if (nArea == nKind) return true;
    const int nGroup = AnimalGroup(nKind);
    return (nArea == JSYS_AREA_BEAST && nGroup == JSYS_GROUP_BEAST) ||
           (nArea == JSYS_AREA_BIRD && nGroup == JSYS_GROUP_BIRD);
}

void tagJSYSTurnState::SetTurnMode(bool bSecond) {
    fRunTime = bSecond ? 4.0f : 7.5f;
    fLaps = bSecond ? 2.0f : 6.0f;
    fStepTime = 0.05f;
    fProgress = 0.0f;
    fLongestTail = bSecond ? 1.0f : 8.0f;
}

void tagJSYSTurnState::SetResult(int nSlot) {
    // The old target must be saved before it is overwritten, because the next run starts where the
    // last one ended.
    nStartSlot = nTargetSlot;
    nTargetSlot = nSlot;
    nTailLength = 1;
    nLastHead = nSlot;
}

int tagJSYSTurnState::StepCount() const {
    if (!(fStepTime > 0.0f)) return 0;
    // In float, 7.5 / 0.05 rounds to exactly 150 and 4.0 / 0.05 to 80. Dividing in double would
    // give a little under 150 and truncate to 149.
    const float fSteps = fRunTime / fStepTime;
    return fSteps > 0.0f ? static_cast<int>(fSteps) : 0;
}
