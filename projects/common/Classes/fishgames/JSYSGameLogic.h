// Fixed knowledge of the turntable betting game: the ring of 28 slots and the animal kind of
// each, the kinds' names, groups, sounds and flicker pictures, the screen points of the slots and
// of the four result plates, which betting areas a result wins, and the record in which the view
// keeps a round and its running light. Pure lookups; the room server shares them.
#pragma once

#include "BaseTypes.h"
#include "CCGeometry.h"

const int JSYS_SLOT_COUNT = 28;
const int JSYS_KIND_COUNT = 10;
const int JSYS_AREA_COUNT = 12;
const int JSYS_HISTORY_COUNT = 11;
const int JSYS_CHIP_COUNT = 4;
const int JSYS_NO_SLOT = 2147483647;   // an empty history entry, no pending history slot

// Betting areas: 0..9 are the animal kinds, 10 all birds, 11 all beasts.
enum {
    JSYS_AREA_LION = 0,
    JSYS_AREA_PANDA,
    JSYS_AREA_MONKEY,
    JSYS_AREA_RABBIT,
    JSYS_AREA_EAGLE,
    JSYS_AREA_PEACOCK,
    JSYS_AREA_PIGEON,
    JSYS_AREA_SWALLOW,
    JSYS_AREA_SILVER_SHARK,
    JSYS_AREA_GOLD_SHARK,
    JSYS_AREA_BIRD,
    JSYS_AREA_BEAST,
};

// Kind groups.
const int JSYS_GROUP_NONE = 0;
const int JSYS_GROUP_BEAST = 1;
const int JSYS_GROUP_BIRD = 2;
const int JSYS_GROUP_GOLD_SHARK = 3;
const int JSYS_GROUP_SILVER_SHARK = 4;

// The phases of a round as the view keeps them.
const BYTE JSYS_PHASE_FREE = 0;
const BYTE JSYS_PHASE_BET = 100;
const BYTE JSYS_PHASE_RESULT = 101;
const BYTE JSYS_PHASE_NONE = 255;

// The chip values a bet is made of.
extern const int JSYS_CHIP_VALUES[JSYS_CHIP_COUNT];

class JSYSGameLogic {
public:
    virtual ~JSYSGameLogic() {}

    static bool IsSlot(int nSlot) { return nSlot >= 0 && nSlot < JSYS_SLOT_COUNT; }
    static bool IsChip(int64 lValue);

    // Kind of a slot; -1 for a slot outside 0..27.
    int TurnTableAnimal(int nSlot) const;
    // Group of a slot's kind; JSYS_GROUP_NONE for a slot outside 0..27.
    int TurnTableAnimalType(int nSlot) const;
    int AnimalGroup(int nKind) const;
    const char* AnimalName(int nKind) const;
    const char* AnimalSound(int nKind) const;
    const char* FlickerName(int nGroup) const;
    // The point of a slot; (0, 0) for a slot outside 0..27.
    cocos2d::CCPoint SlotPosition(int nSlot) const;
    // The point of result plate nIndex (any index past 2 is the right plate): its pictures, or
    // with bLabel its multiple label.
    cocos2d::CCPoint AreaPosition(int nIndex, bool bLabel) const;
    // The limit rule that the view checks before it sends a bet and the server before it takes
    // one: a positive amount that keeps the player's bets of the round within his score and,
    // where a limit is set (not 0), the area's total within the area limit and the player's bet
    // on the area within the own area limit.
    static bool BetWithinLimits(int64 lAmount, int64 lScore, int64 lOwnBetTotal, int64 lOwnAreaBet, int64 lAreaTotal,
                                int64 lAreaLimit, int64 lOwnAreaLimit);
    // Whether a result of the kind wins the area: the kind's own area, and all birds or all
    // beasts for a bird or a beast.
    bool AreaWins(int nKind, int nArea) const;
};

// The view's state of a round and of its running light.
struct tagJSYSTurnState {
    int64 lSceneScore = 0;
    int64 lOwnGold = 0;
    int64 lOwnBetTotal = 0;
    int nPendingHistorySlot = JSYS_NO_SLOT;
    int nSelectedChip = 0;
    int nAreaMultiple[JSYS_AREA_COUNT] = {};
    bool bSecondRun = false;
    BYTE cbResultSlot[2] = {};
    int nGoldPrizeMultiple = 0;
    float fRunTime = 0;
    float fLaps = 0;
    float fStepTime = 0;
    float fProgress = 0;
    float fLongestTail = 0;
    int nStartSlot = 0;
    int nTargetSlot = 0;
    int nTailLength = 0;
    int nLastHead = 0;
    int nRunNumber = 0;
    int64 lOwnBet[JSYS_AREA_COUNT] = {};
    int64 lAreaTotal[JSYS_AREA_COUNT] = {};
    int64 lLastRoundBet[JSYS_AREA_COUNT] = {};
    int64 lShownWin = 0;
    int64 lRoundWin = 0;
    int64 lAreaLimit = 0;
    int64 lOwnAreaLimit = 0;
    int64 lRollingFigure = 0;
    BYTE cbPhase = JSYS_PHASE_NONE;

    tagJSYSTurnState() { SetTurnMode(false); }
    // Loads the light preset of a first run or of a second run (after a shark).
    void SetTurnMode(bool bSecondRun);
    // The light runs from the previous target to nSlot.
    void SetResult(int nSlot);
    // Steps of one run: run time over step time, in single precision, truncated.
    int StepCount() const;
};
