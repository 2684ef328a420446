// The turntable's fixed tables and its round record: slot kinds and groups, names, sounds and
// flicker stems with their fall-backs, the ring's geometry, the areas a result wins, and the
// light presets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "JSYSGameLogic.h"

namespace {

TEST(JSYSGameLogicTest, RingCarriesEveryKindInTheRightNumber) {
    JSYSGameLogic logic;
    int nCount[JSYS_KIND_COUNT] = {};
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) {
        const int nKind = logic.TurnTableAnimal(s);
        // Checked before counting, and with ASSERT: a kind out of range would write past nCount,
        // so the test has to stop here.
        ASSERT_GE(nKind, 0);
        ASSERT_LT(nKind, JSYS_KIND_COUNT);
        ++nCount[nKind];
        EXPECT_EQ(logic.AnimalGroup(nKind), logic.TurnTableAnimalType(s)) << "slot " << s;
    }
    // lion, panda, monkey, rabbit, eagle, peacock, pigeon, swallow, silver and gold sharks
    const int kExpected[JSYS_KIND_COUNT] = {3, 2, 2, 3, 3, 2, 2, 3, 4, 4};
    // The expected numbers add up to 28, one kind for each slot of the ring.
    for (int k = 0; k < JSYS_KIND_COUNT; ++k) EXPECT_EQ(kExpected[k], nCount[k]) << "kind " << k;
}

TEST(JSYSGameLogicTest, SlotKindsAndGroups) {
    struct Case {
        int slot, kind, group;
    };
    // Group 1 holds kinds 0 to 3 and group 2 kinds 4 to 7. The sharks cross over: silver, kind 8,
    // is group 4 and gold, kind 9, is group 3. Slots outside 0 to 27 give kind -1 and group 0.
    const Case cases[] = {
        {0, 8, 4},  {8, 8, 4},  {14, 8, 4}, {22, 8, 4}, {4, 9, 3},  {11, 9, 3},  {18, 9, 3},   {25, 9, 3},
        {27, 5, 2}, {1, 4, 2},  {5, 0, 1},  {9, 1, 1},  {12, 2, 1}, {15, 3, 1},  {19, 7, 2},   {23, 6, 2},
        {-1, -1, 0}, {28, -1, 0}, {255, -1, 0}, {2147483647, -1, 0},
    };
    JSYSGameLogic logic;
    for (const Case& c : cases) {
        EXPECT_EQ(c.kind, logic.TurnTableAnimal(c.slot)) << "slot " << c.slot;
        EXPECT_EQ(c.group, logic.TurnTableAnimalType(c.slot)) << "slot " << c.slot;
    }
}

TEST(JSYSGameLogicTest, NamesSoundsAndFlickerStems) {
    struct Case {
        int kind, group;
        const char* name;
        const char* sound;
    };
    // An unknown kind gets the null name but still a sound, the rabbit's. Kind 1 << 30 tests the
    // range check itself: multiplied by 4 in 32 bits it wraps to 0, so a check made after such
    // scaling would take it for the lion.
    const Case cases[] = {
        {0, 1, "WIN_LION", "JSYS/sound/ANIMAL_LION"},
        {3, 1, "WIN_RABBIT", "JSYS/sound/ANIMAL_RABBIT"},
        {4, 2, "WIN_EAGLE", "JSYS/sound/ANIMAL_EAGLE"},
        {7, 2, "WIN_SWALLOW", "JSYS/sound/ANIMAL_SWALLOW"},
        {8, 4, "WIN_SLIVER_SHARK", "JSYS/sound/ANIMAL_SLIVER_SHARK"},
        {9, 3, "WIN_GOLD_SHARK", "JSYS/sound/ANIMAL_GOLD_SHARK"},
        {10, 0, "WIN_TYPE_NULL", "JSYS/sound/ANIMAL_RABBIT"},
        {-1, 0, "WIN_TYPE_NULL", "JSYS/sound/ANIMAL_RABBIT"},
        {1 << 30, 0, "WIN_TYPE_NULL", "JSYS/sound/ANIMAL_RABBIT"},
    };
    JSYSGameLogic logic;
    for (const Case& c : cases) {
        EXPECT_EQ(c.group, logic.AnimalGroup(c.kind)) << c.kind;
        EXPECT_STREQ(c.name, logic.AnimalName(c.kind)) << c.kind;
        EXPECT_STREQ(c.sound, logic.AnimalSound(c.kind)) << c.kind;
    }
    // Beasts and birds have a colour of their own; both shark groups share yellow with unknown
    // values.
    const struct {
        int group;
        const char* stem;
    } stems[] = {{1, "flicker_red"}, {2, "flicker_green"}, {0, "flicker_yellow"},
                 {3, "flicker_yellow"}, {4, "flicker_yellow"}, {-7, "flicker_yellow"}};
    for (const auto& s : stems) EXPECT_STREQ(s.stem, logic.FlickerName(s.group)) << s.group;
}

TEST(JSYSGameLogicTest, SlotPositionsFormARing) {
    struct Case {
        int slot;
        float x, y;
    };
    // The ring runs clockwise from the top left, with corners at slots 0, 8, 14 and 22. A step is
    // 94.5 along a row and 81 along a column: slot 4 has x 62 + 4 * 94.5 = 440, slot 11 has y 717
    // - 3 * 81 = 474. Slots off the ring give the origin.
    const Case cases[] = {{0, 62, 717},  {4, 440, 717},  {8, 818, 717},  {11, 818, 474},
                          {13, 818, 312}, {14, 818, 231}, {22, 62, 231},  {25, 62, 474},
                          {27, 62, 636}, {18, 440, 231}, {-1, 0, 0},     {28, 0, 0}};
    JSYSGameLogic logic;
    for (const Case& c : cases) {
        const cocos2d::CCPoint p = logic.SlotPosition(c.slot);
        EXPECT_FLOAT_EQ(c.x, p.x) << "slot " << c.slot;
        EXPECT_FLOAT_EQ(c.y, p.y) << "slot " << c.slot;
    }
    // Top and bottom rows stand above each other, the two columns side by side; neighbours on
    // the ring are one step apart.
    for (int s = 0; s <= 8; ++s) EXPECT_FLOAT_EQ(logic.SlotPosition(s).x, logic.SlotPosition(22 - s).x);
    // Slot 8 + k on the right faces 28 - k on the left: 9 and 27 both have y 636. The corners
    // belong to the rows checked above.
    for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(logic.SlotPosition(8 + k).y, logic.SlotPosition(28 - k).y);
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) {
        const cocos2d::CCPoint a = logic.SlotPosition(s), b = logic.SlotPosition((s + 1) % JSYS_SLOT_COUNT);
        const float d = std::abs(a.x - b.x) + std::abs(a.y - b.y);
        // Neighbours differ in one coordinate only, so the sum is the step itself. Comparing
        // floats with == works because the coordinates and steps are multiples of one half, which
        // float holds exactly.
        EXPECT_TRUE(d == 94.5f || d == 81.0f) << "slots " << s << " and " << s + 1;
    }
}

TEST(JSYSGameLogicTest, PlatePositions) {
    struct Case {
        int index;
        bool label;
        float x, y;
    };
    // Indexes 0 to 3 go bottom, left, top, right, and others take the right one. A label lies 42.5
    // farther out than its plate: on the left, 204.5 - 42.5 = 162.
    const Case cases[] = {{0, false, 439, 364.5f}, {0, true, 430, 322},     {1, false, 204.5f, 473},
                          {1, true, 162, 482},     {2, false, 439, 583.5f}, {2, true, 430, 626},
                          {3, false, 673.5f, 473}, {3, true, 716, 482},     {7, false, 673.5f, 473},
                          {-2, true, 716, 482}};
    JSYSGameLogic logic;
    for (const Case& c : cases) {
        const cocos2d::CCPoint p = logic.AreaPosition(c.index, c.label);
        EXPECT_FLOAT_EQ(c.x, p.x) << c.index << "/" << c.label;
        EXPECT_FLOAT_EQ(c.y, p.y) << c.index << "/" << c.label;
    }
}

TEST(JSYSGameLogicTest, AreasAResultWins) {
    JSYSGameLogic logic;
    // Both loops go one past each end, where nothing may win. The string lists the winning areas
    // in ascending order, so an extra area fails as well as a missing one: kind 2 gives 2 and 11,
    // kind 5 gives 5 and 10.
    for (int k = -1; k <= JSYS_KIND_COUNT; ++k) {
        std::string won;
        for (int a = -1; a <= JSYS_AREA_COUNT; ++a)
            if (logic.AreaWins(k, a)) won += std::to_string(a) + " ";
        std::string expected;
        if (k >= 0 && k <= 3) expected = std::to_string(k) + " 11 ";
        else if (k >= 4 && k <= 7) expected = std::to_string(k) + " 10 ";
        else if (k == 8 || k == 9) expected = std::to_string(k) + " ";
        EXPECT_EQ(expected, won) << "kind " << k;
    }
}

TEST(JSYSGameLogicTest, ChipValues) {
    // 1000 + 2^32 has 1000 in its low 32 bits, so the value has to be compared at its full width.
    const struct {
        int64 value;
        bool chip;
    } cases[] = {{1000, true}, {10000, true}, {100000, true}, {1000000, true}, {0, false},
                 {-1000, false}, {5000, false}, {1000 + (int64(1) << 32), false}, {999, false}};
    for (const auto& c : cases) EXPECT_EQ(c.chip, JSYSGameLogic::IsChip(c.value)) << c.value;
}

TEST(JSYSGameLogicTest, BetLimits) {
    const int64 kMax = INT64_MAX;
    // A limit of 0 means no limit, and reaching a limit exactly is allowed. The round's bets count
    // against the score, so the score is the one before they are taken off: 5000 with 4001 already
    // bet leaves 999, too little for 1000. In the last three rows a plain sum would overflow, so
    // the amount has to be held against what is left, 10 or 0.
    const struct {
        int64 amount, score, ownTotal, ownArea, areaTotal, areaLimit, ownAreaLimit;
        bool ok;
    } cases[] = {
        {1000, 1000, 0, 0, 0, 0, 0, true},               // no limits: only the score counts
        {1000, 999, 0, 0, 0, 0, 0, false},
        {1000, 5000, 4000, 0, 0, 0, 0, true},            // the round's bets up to the score
        {1000, 5000, 4001, 0, 0, 0, 0, false},
        {1000, 1000000000, 0, 0, 9000, 10000, 0, true},         // the area's total up to its limit
        {1000, 1000000000, 0, 0, 9001, 10000, 0, false},
        {1000, 1000000000, 0, 4000, 0, 0, 5000, true},          // the own bet on the area up to its limit
        {1000, 1000000000, 0, 4001, 0, 0, 5000, false},
        {0, 1000000000, 0, 0, 0, 0, 0, false},                  // nothing or less is no bet
        {-1000, 1000000000, 0, 0, 0, 0, 0, false},
        {1000, kMax, kMax - 10, 0, 0, 0, 0, false},      // no wrap-around
        {1000, kMax, 0, 0, kMax - 10, kMax, 0, false},
        {kMax, kMax, 0, kMax, 0, 0, kMax, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, JSYSGameLogic::BetWithinLimits(c.amount, c.score, c.ownTotal, c.ownArea, c.areaTotal,
                                                       c.areaLimit, c.ownAreaLimit))
            << c.amount << " " << c.score << " " << c.ownTotal << " " << c.ownArea << " " << c.areaTotal;
}

TEST(JSYSGameLogicTest, TurnStatePresetsAndResult) {
    tagJSYSTurnState state;
    EXPECT_EQ(JSYS_NO_SLOT, state.nPendingHistorySlot);
    EXPECT_EQ(JSYS_PHASE_NONE, state.cbPhase);
    EXPECT_EQ(0, state.nTargetSlot);
    EXPECT_FLOAT_EQ(7.5f, state.fRunTime);
    EXPECT_FLOAT_EQ(8.0f, state.fLongestTail);
    EXPECT_EQ(150, state.StepCount());

    // The old target becomes the start before the new one is stored, so a run begins where the
    // last one landed: 0 to 5 here, then 5 to 22 below, as the mode change keeps the target.
    state.SetResult(5);
    EXPECT_EQ(0, state.nStartSlot);
    EXPECT_EQ(5, state.nTargetSlot);
    EXPECT_EQ(1, state.nTailLength);
    EXPECT_EQ(5, state.nLastHead);

    // A value other than 0, so that the reset by SetTurnMode shows.
    state.fProgress = 0.7f;
    state.SetTurnMode(true);
    EXPECT_FLOAT_EQ(4.0f, state.fRunTime);
    EXPECT_FLOAT_EQ(2.0f, state.fLaps);
    EXPECT_FLOAT_EQ(0.05f, state.fStepTime);
    EXPECT_FLOAT_EQ(0.0f, state.fProgress);
    EXPECT_FLOAT_EQ(1.0f, state.fLongestTail);
    // The run time divided by the step time: 4.0 / 0.05 = 80.
    EXPECT_EQ(80, state.StepCount());
    state.SetResult(22);
    EXPECT_EQ(5, state.nStartSlot);
    EXPECT_EQ(22, state.nTargetSlot);

    state.SetTurnMode(false);
    EXPECT_FLOAT_EQ(6.0f, state.fLaps);
    EXPECT_EQ(150, state.StepCount());
}

}  // namespace
