// The random generators of our games. Every outcome the room decides (cards, banker draws,
// turntable results and multiples, catch rolls, the fish of the sea) comes from an
// OutcomeRandom: the ChaCha20 stream keyed from the operating system, whose values a player
// cannot foretell from the ones he sees. The bots' choices come from a BotRandom of their own,
// so what the bots do tells nothing about the outcomes either.
#pragma once

#include <cstdint>
#include <random>

namespace hallserver {

class OutcomeRandom {
public:
    typedef std::uint32_t result_type;

    // Keyed from the operating system (getrandom).
    OutcomeRandom();
    // Keyed from the seed: the same seed gives the same values (tests only).
    explicit OutcomeRandom(std::uint64_t lSeed);

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    result_type operator()();

    // A value in [0, n) without bias; 0 when n <= 0.
    int Below(int n);

    // The ChaCha20 block function (20 rounds) of a 16-word input state.
    static void Block(const std::uint32_t in[16], std::uint32_t out[16]);

private:
    void Key(const std::uint32_t key[8]);

    std::uint32_t m_State[16];
    std::uint32_t m_Block[16];
    unsigned m_nUsed = 16;
};

// The bots' generator: a plain Mersenne twister, seeded from the operating system or, in tests,
// from the given seed.
class BotRandom : public std::mt19937 {
public:
    explicit BotRandom(std::uint32_t nSeed = 0);
    // A value in [0, n) without bias; 0 when n <= 0.
    int Below(int n);
};

}  // namespace hallserver
