#include "GameRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace hallserver {

namespace {

inline std::uint32_t Rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

inline void QuarterRound(std::uint32_t* x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = Rotl(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = Rotl(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = Rotl(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = Rotl(x[b] ^ x[c], 7);
}

// Fills the buffer from the operating system; std::random_device when getrandom fails.
void SystemBytes(void* pOut, size_t nSize) {
    size_t nDone = 0;
    unsigned char* p = static_cast<unsigned char*>(pOut);
    while (nDone < nSize) {
        const ssize_t n = getrandom(p + nDone, nSize - nDone, 0);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (nDone == nSize) return;
    std::random_device device;
    for (; nDone < nSize; ++nDone) p[nDone] = static_cast<unsigned char>(device());
}

int UniformBelow(std::uint32_t (*next)(void*), void* pGen, int n) {
    if (n <= 0) return 0;
    const std::uint32_t range = static_cast<std::uint32_t>(n);
    // Values at or above the largest multiple of n would favour the low results: draw again.
    const std::uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % range + 1) % range;
    for (;;) {
        const std::uint32_t v = next(pGen);
        if (v <= limit) return static_cast<int>(v % range);
    }
}

}  // namespace

OutcomeRandom::OutcomeRandom() {
    std::uint32_t key[8];
    SystemBytes(key, sizeof(key));
    Key(key);
}

OutcomeRandom::OutcomeRandom(std::uint64_t lSeed) {
    const std::uint32_t key[8] = {static_cast<std::uint32_t>(lSeed), static_cast<std::uint32_t>(lSeed >> 32),
                                  0x74736574u, 0x65657320u, 0, 0, 0, 0};
    Key(key);
}

void OutcomeRandom::Key(const std::uint32_t key[8]) {
    static const std::uint32_t kSigma[4] = {0x61707865u, 0x3320646eu, 0x79622d32u, 0x6b206574u};  // "expand 32-byte k"
    std::memcpy(m_State, kSigma, sizeof(kSigma));
    std::memcpy(m_State + 4, key, 8 * sizeof(std::uint32_t));
    // Words 12 and 13 count the blocks (a 64-bit counter), 14 and 15 stay 0.
    std::memset(m_State + 12, 0, 4 * sizeof(std::uint32_t));
    m_nUsed = 16;
}

void OutcomeRandom::Block(const std::uint32_t in[16], std::uint32_t out[16]) {
    std::uint32_t x[16];
    std::memcpy(x, in, sizeof(x));
    for (int i = 0; i < 10; ++i) {
        QuarterRound(x, 0, 4, 8, 12);
        QuarterRound(x, 1, 5, 9, 13);
        QuarterRound(x, 2, 6, 10, 14);
        QuarterRound(x, 3, 7, 11, 15);
        QuarterRound(x, 0, 5, 10, 15);
        QuarterRound(x, 1, 6, 11, 12);
        QuarterRound(x, 2, 7, 8, 13);
        QuarterRound(x, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) out[i] = x[i] + in[i];
}

OutcomeRandom::result_type OutcomeRandom::operator()() {
    if (m_nUsed == 16) {
        Block(m_State, m_Block);
        if (++m_State[12] == 0) ++m_State[13];
        m_nUsed = 0;
    }
    return m_Block[m_nUsed++];
}

int OutcomeRandom::Below(int n) {
    return UniformBelow([](void* p) { return (*static_cast<OutcomeRandom*>(p))(); }, this, n);
}

BotRandom::BotRandom(std::uint32_t nSeed) : std::mt19937(nSeed != 0 ? nSeed : std::random_device()()) {}

int BotRandom::Below(int n) {
    return UniformBelow([](void* p) { return static_cast<std::uint32_t>((*static_cast<BotRandom*>(p))()); }, this, n);
}

}  // namespace hallserver
