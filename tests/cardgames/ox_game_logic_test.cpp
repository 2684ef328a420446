// Card rules of the two-, four- and six-player bull-bull games: per-card values, card types
// and the shown layout of known hands.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "Ox2GameLogic.h"
#include "Ox4GameLogic.h"
#include "Ox4TbGameLogic.h"
#include "Ox6GameLogic.h"

namespace {

// Runs tables of known hands through the card rules of the games and compares each answer with a
// value written out by hand. A card is one byte, colour in the high four bits and value in the low
// four, and a hand is five of them. Two helpers pick the rules object from a game tag, so one
// table can mix games: one asks for the type of a hand, the other has the hand laid out in place.
// The remaining tests call the rules classes directly for single cards, wrong card counts and
// sorting.
typedef std::array<BYTE, 5> Hand;

// Two hex digits a card, so a failure shows the bytes as the tables write them; 0x0D and 0x41 give
// "0D 41 " with a trailing space.
std::string Hex(const Hand& h) {
    std::string s;
    char buf[8];
    for (BYTE c : h) {
        snprintf(buf, sizeof(buf), "%02X ", c);
        s += buf;
    }
    return s;
}

enum Game { kOx2, kOx4, kTb };

// Builds a fresh rules object for each call, so no state passes from one table row to the next.
// The compare-all tag goes to Ox6GameLogic here and to Ox4TbGameLogic in ArrangeOf; that tests one
// set of rules only while the two names are the same type, which the first test asserts at compile
// time.
BYTE TypeOf(Game g, const Hand& h) {
    switch (g) {
        case kOx2: return Ox2GameLogic().GetCardType(h.data(), 5);
        case kOx4: return Ox4GameLogic().GetCardType(h.data(), 5);
        default: return Ox6GameLogic().GetCardType(h.data(), 5);
    }
}

// Reorders the caller's hand itself and returns whether a bull was found, so a caller that needs
// the dealt order must pass a copy.
bool ArrangeOf(Game g, Hand& h) {
    switch (g) {
        case kOx2: return Ox2GameLogic().GetOxCardEx(h.data(), 5);
        case kOx4: return Ox4GameLogic().GetOxCardEx(h.data(), 5);
        default: return Ox4TbGameLogic().GetOxCardEx(h.data(), 5);
    }
}

TEST(OxGameLogicTest, SixPlayerRulesAreTheCompareAllRules) {
    static_assert(std::is_same<Ox6GameLogic, Ox4TbGameLogic>::value, "one set of compare-all rules");
    static_assert(std::has_virtual_destructor<Ox2GameLogic>::value && std::has_virtual_destructor<Ox4GameLogic>::value &&
                      std::has_virtual_destructor<Ox4TbGameLogic>::value,
                  "rules classes are held by value and destroyed through their own type");
}

TEST(OxGameLogicTest, PerCardValues) {
    // The same byte is worth different amounts by game. 0x41 has value 14 (1 + 13) and 10 points
    // in Ox2, value 1 and 1 point in Ox4, and value 1 but 11 points and sort value 14 in the
    // compare-all rules. The last column is the logic value that Ox4 and compare-all share.
    struct Case {
        BYTE card;
        BYTE ox2Value, ox2Point, ox4Value, ox4Point, tbValue, tbPoint, tbSort, logic;
    };
    const Case cases[] = {
        {0x01, 1, 1, 1, 1, 1, 1, 1, 1},       {0x39, 9, 9, 9, 9, 9, 9, 9, 9},
        {0x0A, 10, 10, 10, 10, 10, 10, 10, 10}, {0x2D, 13, 10, 13, 10, 13, 10, 13, 10},
        {0x41, 14, 10, 1, 1, 1, 11, 14, 15},  {0x42, 15, 10, 2, 2, 2, 11, 15, 18},
        {0x5A, 23, 10, 10, 10, 10, 10, 10, 10}, {0x6A, 23, 10, 10, 10, 10, 10, 10, 10},
        {0x4D, 26, 10, 13, 10, 13, 11, 26, 10},
    };
    Ox2GameLogic ox2;
    Ox4GameLogic ox4;
    Ox4TbGameLogic tb;
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a BYTE would be streamed as a character.
        SCOPED_TRACE(int(c.card));
        // The colour is the whole high nibble in all three rules classes, so 0x5A has colour 5
        // although the suits of the ordinary cards here are 0 to 3.
        EXPECT_EQ(c.card >> 4, ox2.GetCardColor(c.card));
        EXPECT_EQ(c.card >> 4, ox4.GetCardColor(c.card));
        EXPECT_EQ(c.card >> 4, tb.GetCardColor(c.card));
        EXPECT_EQ(c.ox2Value, ox2.GetCardValue(c.card));
        EXPECT_EQ(c.ox2Point, ox2.GetCardPoint(c.card));
        EXPECT_EQ(c.ox4Value, ox4.GetCardValue(c.card));
        EXPECT_EQ(c.ox4Point, ox4.GetCardPoint(c.card));
        EXPECT_EQ(c.tbValue, tb.GetCardValue(c.card));
        EXPECT_EQ(c.tbPoint, tb.GetCardPoint(c.card));
        EXPECT_EQ(c.tbSort, tb.GetSortValue(c.card));
        EXPECT_EQ(c.logic, ox4.GetOxLogicValue(c.card));
        EXPECT_EQ(c.logic, tb.GetOxLogicValue(c.card));
        // Ox2 caps its own value: bit 0x40 bytes other than the jokers count 10.
        EXPECT_EQ(c.card == 0x41 ? 15 : c.card == 0x42 ? 18 : c.ox2Point, ox2.GetOxLogicValue(c.card));
    }
}

TEST(OxGameLogicTest, CardTypes) {
    struct Case {
        Game game;
        Hand hand;
        BYTE type;
    };
    // The type of an ordinary bull is what the two cards outside it count beyond a ten: 0x0D, 0x0C
    // and 0x0A make 30, 0x1A and 0x05 make 15, so the type is 5. The joker's points decide the row
    // 0x41, 3, 7, 4, 5: in Ox2 10 + 3 + 7 is a bull and leaves 9, in Ox4 1 + 4 + 5 and 3 + 7 both
    // come to 10. In the last row 2 + 3 + 5 is the bull and 11 + 10 leaves 21, of which just one
    // ten is taken off, hence 11.
    const Case cases[] = {
        // Two-player: jokers are face cards.
        {kOx2, {0x0D, 0x0C, 0x0B, 0x41, 0x42}, OX_FIVE_FLOWER},
        {kOx2, {0x0D, 0x0C, 0x0B, 0x1B, 0x0A}, OX_FOUR_FLOWER},
        {kOx2, {0x0D, 0x0C, 0x0A, 0x1A, 0x05}, 5},
        {kOx2, {0x41, 0x03, 0x07, 0x04, 0x05}, 9},
        {kOx2, {0x0D, 0x0C, 0x0B, 0x1B, 0x01}, 1},
        // Four-player banker.
        {kOx4, {0x07, 0x17, 0x27, 0x37, 0x0D}, OX_BOMB},
        {kOx4, {0x01, 0x11, 0x02, 0x12, 0x03}, OX_FIVE_SMALL},
        {kOx4, {0x01, 0x11, 0x21, 0x31, 0x41}, OX_FIVE_SMALL},  // five of value 1: no bomb
        {kOx4, {0x01, 0x11, 0x21, 0x41, 0x0D}, OX_BOMB},        // the small joker counts as an ace
        {kOx4, {0x01, 0x02, 0x03, 0x04, 0x0D}, OX_VALUE_NONE},
        {kOx4, {0x0D, 0x0C, 0x0B, 0x1B, 0x0A}, OX_FOUR_FLOWER},
        {kOx4, {0x0D, 0x0C, 0x0B, 0x1B, 0x1C}, OX_FIVE_FLOWER},
        {kOx4, {0x0D, 0x1D, 0x2D, 0x0C, 0x1C}, OX_FIVE_FLOWER},
        {kOx4, {0x0D, 0x0C, 0x0A, 0x1A, 0x0B}, OX_VALUE_OXOX},
        {kOx4, {0x41, 0x03, 0x07, 0x04, 0x05}, OX_VALUE_OXOX},  // jokers are 1 and 2 points here
        // The game's own jokers (values 14 and 15): face cards worth ten.
        {kOx4, {0x4E, 0x03, 0x07, 0x04, 0x05}, 9},
        {kOx4, {0x4E, 0x4F, 0x0D, 0x0C, 0x1B}, OX_FIVE_FLOWER},
        {kOx4, {0x4F, 0x0D, 0x0C, 0x1B, 0x0A}, OX_FOUR_FLOWER},
        // Compare-all: bull points only.
        {kTb, {0x5A, 0x0D, 0x05, 0x15, 0x03}, 3},
        {kTb, {0x6A, 0x5A, 0x03, 0x04, 0x09}, OX_VALUE_NONE},
        {kTb, {0x0D, 0x0C, 0x03, 0x13, 0x04}, OX_VALUE_OXOX},
        {kTb, {0x02, 0x03, 0x04, 0x08, 0x09}, 6},
        {kTb, {0x0D, 0x0C, 0x0B, 0x1B, 0x1C}, OX_VALUE_OXOX},
        {kTb, {0x41, 0x0D, 0x02, 0x03, 0x05}, 11},  // a colour-4 byte counts 11 points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.hand) + " game " + std::to_string(c.game));
        EXPECT_EQ(c.type, TypeOf(c.game, c.hand));
    }
}

TEST(OxGameLogicTest, CardTypeOfOtherCountsIsNone) {
    // The first five cards alone are a five-flower hand in Ox4, so rules that ignored the count
    // would return something other than none. The sixth card keeps a count of 6 inside the array.
    const BYTE cards[6] = {0x0D, 0x0C, 0x0B, 0x1B, 0x1C, 0x2C};
    for (BYTE n : {0, 4, 6}) {
        EXPECT_EQ(OX_VALUE_NONE, Ox2GameLogic().GetCardType(cards, n));
        EXPECT_EQ(OX_VALUE_NONE, Ox4GameLogic().GetCardType(cards, n));
        EXPECT_EQ(OX_VALUE_NONE, Ox6GameLogic().GetCardType(cards, n));
        // GetOxCardEx writes to its cards, so it gets a copy; the comparison after the three calls
        // shows that a refused count moves no card.
        BYTE copy[6];
        std::copy(cards, cards + 6, copy);
        EXPECT_FALSE(Ox2GameLogic().GetOxCardEx(copy, n));
        EXPECT_FALSE(Ox4GameLogic().GetOxCardEx(copy, n));
        EXPECT_FALSE(Ox6GameLogic().GetOxCardEx(copy, n));
        EXPECT_TRUE(std::equal(cards, cards + 6, copy));
    }
}

TEST(OxGameLogicTest, Arrangement) {
    // A row lists the games that must give the same layout. The flag speaks of a bull only, not of
    // special types: four sevens and a king are OX_BOMB to GetCardType in Ox4, yet their flag here
    // is false and they are simply sorted.
    struct Case {
        std::vector<Game> games;
        Hand hand;
        bool bull;
        Hand laid;
    };
    const std::vector<Game> all = {kOx2, kOx4, kTb};
    // In the rows of the layout table at the end, the first three cards laid are the bull and the
    // last two give the points: 0x06, 0x04 and 0x0D make 20, then 0x1D and 0x01 leave 1. The order
    // within each group is fixed too, so a layout with the right bull but swapped cards fails.
    const Case cases[] = {
        {{kOx2}, {0x41, 0x03, 0x07, 0x04, 0x05}, true, {0x41, 0x07, 0x03, 0x04, 0x05}},
        {{kOx4}, {0x41, 0x03, 0x07, 0x04, 0x05}, true, {0x41, 0x07, 0x03, 0x04, 0x05}},
        {{kOx4}, {0x4E, 0x03, 0x07, 0x04, 0x05}, true, {0x4E, 0x07, 0x03, 0x04, 0x05}},
        {{kOx4}, {0x07, 0x17, 0x27, 0x37, 0x0D}, false, {0x0D, 0x17, 0x27, 0x37, 0x07}},
        {{kTb}, {0x5A, 0x0D, 0x05, 0x15, 0x03}, true, {0x05, 0x15, 0x5A, 0x0D, 0x03}},
        {{kTb}, {0x6A, 0x5A, 0x03, 0x04, 0x09}, false, {0x6A, 0x5A, 0x09, 0x04, 0x03}},
        {{kTb}, {0x0D, 0x0C, 0x03, 0x13, 0x04}, true, {0x13, 0x03, 0x04, 0x0D, 0x0C}},
        {all, {0x02, 0x03, 0x04, 0x08, 0x09}, true, {0x09, 0x08, 0x03, 0x04, 0x02}},
        // Three or more ten-valued cards: sorted order, whatever the other two are.
        {all, {0x03, 0x0A, 0x04, 0x1B, 0x2C}, true, {0x0A, 0x1B, 0x2C, 0x04, 0x03}},
        {{kOx2, kOx4}, {0x01, 0x41, 0x0D, 0x02, 0x42}, true, {0x42, 0x41, 0x0D, 0x02, 0x01}},
        // No bull: the selection sort swaps the 9 with the first 5.
        {all, {0x05, 0x15, 0x09, 0x01, 0x02}, false, {0x09, 0x15, 0x05, 0x02, 0x01}},
        {all, {0x0D, 0x1D, 0x03, 0x02, 0x01}, false, {0x0D, 0x1D, 0x03, 0x02, 0x01}},
        // One row of each group of the layout table.
        {all, {0x0D, 0x1D, 0x06, 0x04, 0x01}, true, {0x06, 0x04, 0x0D, 0x1D, 0x01}},
        {all, {0x0D, 0x1D, 0x07, 0x05, 0x03}, true, {0x07, 0x03, 0x0D, 0x05, 0x1D}},
        {all, {0x0D, 0x1D, 0x08, 0x04, 0x06}, true, {0x0D, 0x06, 0x04, 0x1D, 0x08}},
        {all, {0x0D, 0x1D, 0x05, 0x03, 0x02}, true, {0x03, 0x02, 0x05, 0x0D, 0x1D}},
        {all, {0x0D, 0x08, 0x07, 0x05, 0x01}, true, {0x05, 0x08, 0x07, 0x0D, 0x01}},
        {all, {0x0D, 0x09, 0x07, 0x05, 0x01}, true, {0x0D, 0x09, 0x01, 0x05, 0x07}},
        {all, {0x0D, 0x08, 0x07, 0x06, 0x05}, true, {0x05, 0x08, 0x07, 0x06, 0x0D}},
        {all, {0x09, 0x08, 0x07, 0x06, 0x04}, true, {0x09, 0x04, 0x07, 0x06, 0x08}},
        {all, {0x08, 0x18, 0x06, 0x03, 0x01}, true, {0x03, 0x01, 0x06, 0x08, 0x18}},
    };
    for (const Case& c : cases) {
        for (Game g : c.games) {
            SCOPED_TRACE(Hex(c.hand) + " game " + std::to_string(g));
            // A new copy for every game, since the arrangement would otherwise hand the next game
            // an already laid out hand.
            Hand h = c.hand;
            EXPECT_EQ(c.bull, ArrangeOf(g, h));
            EXPECT_EQ(Hex(c.laid), Hex(h));
        }
    }
}

TEST(OxGameLogicTest, SortHandCards) {
    // Ox4 sorts by card value downwards and puts the higher colour first among equals, so 0x1D
    // precedes 0x0D. The jokers have values 2 and 1 here and end up last.
    Hand h = {0x03, 0x41, 0x1D, 0x0D, 0x42};
    Ox4GameLogic().SortHandCards(h.data(), 5);
    EXPECT_EQ(Hex({0x1D, 0x0D, 0x03, 0x42, 0x41}), Hex(h));

    // The compare-all order follows the sort value instead: 0x41 counts 14 and goes ahead of the
    // king, while 0x5A keeps 10 and precedes 0x1A by colour alone.
    Hand t = {0x03, 0x5A, 0x1A, 0x41, 0x0D};
    Ox4TbGameLogic().SortHandCards(t.data(), 5);
    EXPECT_EQ(Hex({0x41, 0x0D, 0x5A, 0x1A, 0x03}), Hex(t));

    Hand untouched = t;
    Ox4TbGameLogic().SortHandCards(untouched.data(), 0);
    // The hand is in compare-all order, with 0x41 in front. Ox4 would move that card to the end if
    // it sorted anything, so a count of 0 must leave the cards alone.
    Ox4GameLogic().SortHandCards(untouched.data(), 0);
    EXPECT_EQ(Hex(t), Hex(untouched));
}

}  // namespace
