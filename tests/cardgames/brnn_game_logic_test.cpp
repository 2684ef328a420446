// Card rules of the hundred-player bull-bull game: per-card values, sorting, card types with
// their display order, and the comparison of two hands.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "BRNNGameLogic.h"

namespace {

// Drives BRNNGameLogic with tables of cards and expected answers, going from single card bytes
// through sorting and hand types to the comparison of two hands. A card is one byte, with the
// colour in the high four bits and the value in the low four, and a hand is five such bytes. Hands
// are compared as hex text, so a mismatch prints readable cards. Outputs that a call must leave
// alone are filled with 0xEE beforehand, a byte that none of the listed cards uses.
typedef std::array<BYTE, 5> Hand;

// Each card becomes two hex digits and a space, so 0x0D gives "0D "; with the NUL that is four
// bytes, well within buf.
std::string Hex(const Hand& h) {
    std::string s;
    char buf[8];
    for (BYTE c : h) {
        snprintf(buf, sizeof(buf), "%02X ", c);
        s += buf;
    }
    return s;
}

TEST(BRNNGameLogicTest, PerCardValues) {
    struct Case {
        BYTE card, color, value, rank, point;
    };
    // Ordinary cards rank by their value and count at most 10 points: the king 0x3D has rank 13
    // but 10 points. The jokers 0x41 and 0x42 have the low values 1 and 2, yet rank 16 and 17,
    // above a king, and count 11.
    const Case cases[] = {
        {0x01, 0, 1, 1, 1},  {0x19, 1, 9, 9, 9},    {0x2A, 2, 10, 10, 10},
        {0x3D, 3, 13, 13, 10}, {0x41, 4, 1, 16, 11}, {0x42, 4, 2, 17, 11},
    };
    BRNNGameLogic logic;
    for (const Case& c : cases) {
        // The cast makes a failure show a number; a BYTE would be printed as a character.
        SCOPED_TRACE(int(c.card));
        EXPECT_EQ(c.color, logic.GetCardColor(c.card));
        EXPECT_EQ(c.value, logic.GetCardValue(c.card));
        EXPECT_EQ(c.rank, logic.GetCardRankValue(c.card));
        EXPECT_EQ(c.point, logic.GetCardPoint(c.card));
    }
}

TEST(BRNNGameLogicTest, SortModes) {
    struct Case {
        BYTE mode;
        Hand sorted;
    };
    // Value order puts the joker 0x41 last because its value is 1, while rank order puts it first.
    // In both, equal values fall back to the higher colour, so 0x2A precedes 0x1A. Modes 0 and 2
    // sort by the plain byte, descending, which places 0x1A before 0x0D although the king has the
    // higher value.
    const Case cases[] = {
        {BRNN_SORT_VALUE, {0x0D, 0x2A, 0x1A, 0x05, 0x41}},
        {BRNN_SORT_RANK, {0x41, 0x0D, 0x2A, 0x1A, 0x05}},
        {0, {0x41, 0x2A, 0x1A, 0x0D, 0x05}},
        {2, {0x41, 0x2A, 0x1A, 0x0D, 0x05}},
    };
    BRNNGameLogic logic;
    for (const Case& c : cases) {
        Hand h = {0x05, 0x1A, 0x41, 0x0D, 0x2A};
        logic.SortHandCards(h.data(), 5, c.mode);
        EXPECT_EQ(Hex(c.sorted), Hex(h)) << "mode " << int(c.mode);
    }
    // A count of 0 must leave the buffer exactly as it was.
    Hand h = {0x05, 0x1A, 0x41, 0x0D, 0x2A};
    logic.SortHandCards(h.data(), 0, BRNN_SORT_RANK);
    EXPECT_EQ(Hex({0x05, 0x1A, 0x41, 0x0D, 0x2A}), Hex(h));
}

// Only the last digit of the points matters. A multiple of ten is bull-bull; otherwise the type is
// that digit plus 2, so 13 points give 3 + 2 = 5 and 19 points give 9 + 2 = 11.
TEST(BRNNGameLogicTest, PointToType) {
    BRNNGameLogic logic;
    EXPECT_EQ(BRNN_VALUE_OXOX, logic.PointToType(10));
    EXPECT_EQ(BRNN_VALUE_OXOX, logic.PointToType(20));
    EXPECT_EQ(5, logic.PointToType(13));
    EXPECT_EQ(3, logic.PointToType(1));
    EXPECT_EQ(11, logic.PointToType(19));
}

TEST(BRNNGameLogicTest, CardTypeAndLayout) {
    struct Case {
        const char* what;
        Hand hand;
        BYTE type;
        // The display order: for a bull, the three cards that make it come first and the two that
        // score come last. A bomb shows its four cards first and the odd card last.
        Hand laid;
    };
    // Numeric types follow the points of the last two cards: 3, K, Q, J, 5 leaves 5 + 3 = 8
    // points, hence type 10. Where several splits reach the same type, the layout pins which one
    // is taken: 2, 3, 5, 8 with a joker could pair 8 and 2, but the triple 5 + 3 + 2 = 10 goes
    // first and the joker joins the 8.
    const Case cases[] = {
        {"four kings", {0x3D, 0x2D, 0x1D, 0x0D, 0x05}, BRNN_BOMB, {0x3D, 0x2D, 0x1D, 0x0D, 0x05}},
        {"joker and three queens", {0x05, 0x0C, 0x41, 0x2C, 0x1C}, BRNN_BOMB, {0x2C, 0x1C, 0x0C, 0x41, 0x05}},
        {"two jokers and two sevens", {0x02, 0x17, 0x41, 0x07, 0x42}, BRNN_BOMB, {0x17, 0x07, 0x42, 0x41, 0x02}},
        {"two jokers, pair lowest", {0x02, 0x12, 0x41, 0x07, 0x42}, BRNN_BOMB, {0x42, 0x41, 0x12, 0x02, 0x07}},
        {"joker, three of the lowest", {0x02, 0x12, 0x41, 0x22, 0x0D}, BRNN_BOMB, {0x22, 0x12, 0x02, 0x41, 0x0D}},
        {"five flowers with joker", {0x0B, 0x0D, 0x1B, 0x41, 0x0C}, BRNN_FIVE_FLOWER, {0x41, 0x0D, 0x0C, 0x1B, 0x0B}},
        {"four flowers with joker", {0x0A, 0x0B, 0x0C, 0x0D, 0x41}, BRNN_FOUR_FLOWER, {0x41, 0x0D, 0x0C, 0x0B, 0x0A}},
        {"two tens are no flowers", {0x0A, 0x1A, 0x0D, 0x0C, 0x0B}, BRNN_VALUE_OXOX, {0x0D, 0x0C, 0x0B, 0x1A, 0x0A}},
        {"three ten-valued", {0x03, 0x0D, 0x0C, 0x0B, 0x05}, 10, {0x0D, 0x0C, 0x0B, 0x05, 0x03}},
        {"three ten-valued, one joker", {0x03, 0x0D, 0x0C, 0x42, 0x05}, BRNN_BIG_JOKER_OXOX, {0x42, 0x05, 0x03, 0x0D, 0x0C}},
        {"three ten-valued, both jokers", {0x03, 0x0D, 0x41, 0x42, 0x05}, BRNN_BIG_JOKER_OXOX, {0x42, 0x05, 0x03, 0x41, 0x0D}},
        {"small joker pairs 6 and 4", {0x02, 0x03, 0x04, 0x06, 0x41}, BRNN_SMALL_JOKER_OXOX, {0x41, 0x03, 0x02, 0x06, 0x04}},
        {"big joker pairs 6 and 4", {0x02, 0x03, 0x04, 0x06, 0x42}, BRNN_BIG_JOKER_OXOX, {0x42, 0x03, 0x02, 0x06, 0x04}},
        {"both jokers", {0x02, 0x03, 0x09, 0x41, 0x42}, BRNN_BIG_JOKER_OXOX, {0x42, 0x03, 0x02, 0x41, 0x09}},
        {"joker after a triple", {0x05, 0x06, 0x08, 0x09, 0x41}, BRNN_SMALL_JOKER_OXOX, {0x09, 0x06, 0x05, 0x41, 0x08}},
        {"triple before pair", {0x02, 0x03, 0x05, 0x08, 0x41}, BRNN_SMALL_JOKER_OXOX, {0x05, 0x03, 0x02, 0x41, 0x08}},
        {"joker pair rule", {0x03, 0x05, 0x15, 0x07, 0x41}, BRNN_SMALL_JOKER_OXOX, {0x41, 0x15, 0x05, 0x07, 0x03}},
        {"joker best pair", {0x02, 0x06, 0x07, 0x09, 0x41}, 11, {0x41, 0x09, 0x06, 0x07, 0x02}},
        {"joker and a ten, best pair", {0x06, 0x07, 0x09, 0x0D, 0x41}, 11, {0x41, 0x07, 0x06, 0x0D, 0x09}},
        {"two tens and a triple", {0x05, 0x07, 0x08, 0x0C, 0x0D}, BRNN_VALUE_OXOX, {0x08, 0x07, 0x05, 0x0D, 0x0C}},
        {"two tens, last pair wins", {0x03, 0x05, 0x07, 0x0C, 0x0D}, 7, {0x0D, 0x03, 0x07, 0x0C, 0x05}},
        {"two tens, no bull", {0x07, 0x08, 0x09, 0x0C, 0x0D}, BRNN_VALUE_NONE, {0x0D, 0x0C, 0x09, 0x08, 0x07}},
        {"one ten, bull-bull", {0x15, 0x05, 0x07, 0x03, 0x0D}, BRNN_VALUE_OXOX, {0x0D, 0x03, 0x07, 0x15, 0x05}},
        {"one ten, last pair wins", {0x03, 0x05, 0x06, 0x07, 0x0D}, 3, {0x0D, 0x07, 0x03, 0x06, 0x05}},
        {"no ten, last triple wins", {0x01, 0x02, 0x03, 0x04, 0x06}, 8, {0x01, 0x03, 0x06, 0x04, 0x02}},
        {"no ten, first bull-bull triple", {0x01, 0x02, 0x07, 0x04, 0x06}, BRNN_VALUE_OXOX, {0x07, 0x02, 0x01, 0x06, 0x04}},
        {"no bull", {0x02, 0x03, 0x04, 0x08, 0x12}, BRNN_VALUE_NONE, {0x08, 0x04, 0x03, 0x12, 0x02}},
    };
    BRNNGameLogic logic;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hand laid = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        const Hand before = c.hand;
        EXPECT_EQ(c.type, logic.GetCardType(c.hand.data(), 5, laid.data()));
        EXPECT_EQ(Hex(c.laid), Hex(laid));
        EXPECT_EQ(Hex(before), Hex(c.hand));
        // The layout buffer is optional, and leaving it out must not change the type.
        EXPECT_EQ(c.type, logic.GetCardType(c.hand.data(), 5));
    }
}

TEST(BRNNGameLogicTest, CountOtherThanFiveWritesNothing) {
    BRNNGameLogic logic;
    // Six cards are present so that the largest count tried below stays inside the array.
    const BYTE cards[6] = {0x3D, 0x2D, 0x1D, 0x0D, 0x05, 0x06};
    for (BYTE n : {0, 4, 6}) {
        Hand laid = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(0, logic.GetCardType(cards, n, laid.data()));
        EXPECT_EQ(Hex({0xEE, 0xEE, 0xEE, 0xEE, 0xEE}), Hex(laid));
        // A refused comparison returns 0, which is neither of the two winning results, and does
        // not touch the multiple, whichever of the two counts is wrong.
        BYTE multiple = 0xEE;
        EXPECT_EQ(0, logic.CompareCard(cards, n, cards, 5, &multiple));
        EXPECT_EQ(0, logic.CompareCard(cards, 5, cards, n, &multiple));
        EXPECT_EQ(0xEE, multiple);
    }
}

TEST(BRNNGameLogicTest, CompareCard) {
    const Hand kNoBullHearts = {0x2D, 0x09, 0x08, 0x07, 0x06};
    const Hand kNoBullSpades = {0x3D, 0x19, 0x18, 0x17, 0x16};
    const Hand kBull1 = {0x1D, 0x1C, 0x1B, 0x29, 0x22};
    const Hand kBullBull = {0x0D, 0x0C, 0x0B, 0x39, 0x01};
    const Hand kBomb = {0x03, 0x13, 0x23, 0x33, 0x05};
    const Hand kBull3Diamonds = {0x0D, 0x0C, 0x0B, 0x01, 0x02};
    const Hand kBull3Clubs = {0x1D, 0x1C, 0x1B, 0x11, 0x12};
    const Hand kJokerBomb = {0x41, 0x02, 0x12, 0x22, 0x04};
    const Hand kKingBomb = {0x0D, 0x1D, 0x2D, 0x3D, 0x0C};
    struct Case {
        const char* what;
        Hand first, next;
        int result;
        BYTE multiple;  // 0xEE: left unchanged
    };
    // The result is 1 when the next hand wins and -1 when the first does; identical hands go to
    // the first. The multiple comes from the winning hand: 1 for bull 1, 3 for bull 3, 10 for a
    // bomb. Equal types are settled by the highest card, by rank and then colour, so three twos
    // with a joker beat four kings, as rank 16 tops 13.
    const Case cases[] = {
        {"no bull, spades next", kNoBullHearts, kNoBullSpades, 1, 0xEE},
        {"no bull, spades first", kNoBullSpades, kNoBullHearts, -1, 0xEE},
        {"bull 1 beats no bull", kNoBullHearts, kBull1, 1, 1},
        {"bull 1 first beats no bull", kBull1, kNoBullHearts, -1, 1},
        {"bomb beats bull-bull", kBullBull, kBomb, 1, 10},
        {"bull 3 by the highest card", kBull3Diamonds, kBull3Clubs, 1, 3},
        {"bull 3, first highest", kBull3Clubs, kBull3Diamonds, -1, 3},
        {"same highest card", kBull3Clubs, kBull3Clubs, -1, 3},
        {"bombs by the highest card", kKingBomb, kJokerBomb, 1, 10},
    };
    BRNNGameLogic logic;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, because two hands without a bull leave the multiple unwritten and a
        // value from the previous case would hide that.
        BYTE multiple = 0xEE;
        EXPECT_EQ(c.result, logic.CompareCard(c.first.data(), 5, c.next.data(), 5, &multiple));
        EXPECT_EQ(c.multiple, multiple);
    }
}

}  // namespace
