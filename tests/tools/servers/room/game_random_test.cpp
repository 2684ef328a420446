// The games' generators: the outcome stream is ChaCha20 (the published block test vector), keyed
// from the system so that two rooms never draw alike, repeatable only when a test seeds it; the
// unbiased draw below a bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "GameRandom.h"

using namespace hallserver;

namespace {

TEST(GameRandomTest, TheOutcomeStreamIsChaCha20) {
    // Key 00 01 .. 1f, block counter 1, nonce 00 00 00 09 00 00 00 4a 00 00 00 00.
    const std::uint32_t in[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, 0x03020100, 0x07060504,
                                  0x0b0a0908, 0x0f0e0d0c, 0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c,
                                  0x00000001, 0x09000000, 0x4a000000, 0x00000000};
    const std::uint32_t expected[16] = {0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3, 0xc7f4d1c7, 0x0368c033,
                                        0x9aaa2204, 0x4e6cd4c3, 0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9,
                                        0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
    std::uint32_t out[16];
    OutcomeRandom::Block(in, out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(expected[i], out[i]) << i;
}

std::vector<std::uint32_t> Draw(OutcomeRandom& random, size_t n) {
    std::vector<std::uint32_t> values(n);
    for (auto& v : values) v = random();
    return values;
}

TEST(GameRandomTest, OnlyASeedRepeatsTheDraws) {
    OutcomeRandom a(42), b(42), c(43);
    const std::vector<std::uint32_t> first = Draw(a, 100);  // more than one block
    EXPECT_EQ(first, Draw(b, 100));
    EXPECT_NE(first, Draw(c, 100));
    OutcomeRandom system1, system2;
    EXPECT_NE(Draw(system1, 16), Draw(system2, 16));
    // Consecutive blocks differ (the counter moves).
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + 16, first.begin() + 16));
}

TEST(GameRandomTest, BelowIsInRangeAndEven) {
    OutcomeRandom outcomes(7);
    BotRandom bots(7);
    for (int n : {0, -3}) {
        EXPECT_EQ(0, outcomes.Below(n));
        EXPECT_EQ(0, bots.Below(n));
    }
    // Three ways, 60,000 draws: each count within five standard deviations (about 577) of 20,000.
    for (int which = 0; which < 2; ++which) {
        int counts[3] = {};
        for (int i = 0; i < 60000; ++i) {
            const int v = which == 0 ? outcomes.Below(3) : bots.Below(3);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, 3);
            ++counts[v];
        }
        for (int c : counts) EXPECT_NEAR(20000, c, 577) << which;
    }
    // A shuffle takes the generator as any standard one.
    std::vector<int> deck(52);
    std::iota(deck.begin(), deck.end(), 0);
    std::shuffle(deck.begin(), deck.end(), outcomes);
    std::vector<int> sorted = deck;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 52; ++i) EXPECT_EQ(i, sorted[i]);
}

}  // namespace
