/*
 * Computes MD5 digests of byte streams and writes the digest of a text as hex. Update gathers
 * input in a 64-byte buffer and runs Transform on each full block, which folds it into the four
 * state words; Final adds the padding and the bit length through Update, writes the state out and
 * resets the object. Input may be split over several Update calls in any way with the same result,
 * because m_Count carries the position between them.
 */
#include "MD5.h"

#include <cstdio>
#include <cstring>

namespace {

// n must be 1 to 31, as a shift by 32 is undefined; the values in kShift run from 4 to 23.
inline unsigned int RotateLeft(unsigned int x, int n) { return (x << n) | (x >> (32 - n)); }

inline unsigned int F(unsigned int x, unsigned int y, unsigned int z) { return (x & y) | (~x & z); }
inline unsigned int G(unsigned int x, unsigned int y, unsigned int z) { return (x & z) | (y & ~z); }
inline unsigned int H(unsigned int x, unsigned int y, unsigned int z) { return x ^ y ^ z; }
inline unsigned int I(unsigned int x, unsigned int y, unsigned int z) { return y ^ (x | ~z); }

// Per-step shift amounts, four per round.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// floor(abs(sin(i + 1)) * 2^32) for i = 0..63.
const unsigned int kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// nBytes must be a multiple of 4. The low byte goes first whatever the host's order: 0x67452301
// gives 01 23 45 67.
void EncodeLE(unsigned char* out, const unsigned int* in, unsigned int nBytes) {
    for (unsigned int i = 0, j = 0; j < nBytes; ++i, j += 4) {
        out[j] = static_cast<unsigned char>(in[i]);
        out[j + 1] = static_cast<unsigned char>(in[i] >> 8);
        out[j + 2] = static_cast<unsigned char>(in[i] >> 16);
        out[j + 3] = static_cast<unsigned char>(in[i] >> 24);
    }
}

}  // namespace

CMD5::CMD5() { Init(); }

void CMD5::Init() {
    m_State[0] = 0x67452301;
    m_State[1] = 0xefcdab89;
    m_State[2] = 0x98badcfe;
    m_State[3] = 0x10325476;
    m_Count[0] = m_Count[1] = 0;
    std::memset(m_Padding, 0, sizeof(m_Padding));
    m_Padding[0] = 0x80;
}

void CMD5::Update(const unsigned char* pInput, unsigned int nLength) {
    if (nLength == 0) return;
    // Bytes already waiting in m_Buffer; must be read before m_Count is advanced below.
    unsigned int nIndex = (m_Count[0] >> 3) & 0x3F;

    // The shift drops the top three bits of nLength, which nLength >> 29 adds to the high word. A
    // sum below its addend means the low word wrapped.
    unsigned int nBitsLow = nLength << 3;
    m_Count[0] += nBitsLow;
    if (m_Count[0] < nBitsLow) ++m_Count[1];
    m_Count[1] += nLength >> 29;

    unsigned int nPartLen = 64 - nIndex;
    unsigned int i = 0;
    // With 60 bytes waiting, 10 new ones complete a block with 4 and leave 6 at the buffer's
    // start.
    if (nLength >= nPartLen) {
        std::memcpy(&m_Buffer[nIndex], pInput, nPartLen);
        Transform(m_Buffer);
        for (i = nPartLen; nLength - i >= 64; i += 64) Transform(&pInput[i]);
        nIndex = 0;
    }
    std::memcpy(&m_Buffer[nIndex], &pInput[i], nLength - i);
}

void CMD5::Final(unsigned char digest[16]) {
    unsigned char bits[8];
    // Saved before padding, because the Update calls below advance m_Count too.
    EncodeLE(bits, m_Count, 8);

    // Pad to 56 bytes mod 64, then append the 64-bit bit count.
    unsigned int nIndex = (m_Count[0] >> 3) & 0x3F;
    // Gives 1 to 64 bytes: 3 waiting bytes get 53 and 60 get 60, so the 8 length bytes end a block
    // exactly and its Transform runs before the state is read.
    unsigned int nPadLen = (nIndex < 56) ? (56 - nIndex) : (120 - nIndex);
    Update(m_Padding, nPadLen);
    Update(bits, 8);

    EncodeLE(digest, m_State, 16);

    // Wipe the state and start over so the object is ready for the next digest.
    std::memset(m_State, 0, sizeof(m_State));
    std::memset(m_Count, 0, sizeof(m_Count));
    std::memset(m_Buffer, 0, sizeof(m_Buffer));
    std::memset(m_Padding, 0, sizeof(m_Padding));
    // Also restores the 0x80 in m_Padding, which the next Final needs.
    Init();
}

void CMD5::Transform(const unsigned char block[64]) {
    unsigned int x[16];
    for (int i = 0; i < 16; ++i) {
        // Built byte by byte, so neither the host's byte order nor the block's alignment matters.
        x[i] = static_cast<unsigned int>(block[i * 4]) | (static_cast<unsigned int>(block[i * 4 + 1]) << 8) |
               (static_cast<unsigned int>(block[i * 4 + 2]) << 16) |
               (static_cast<unsigned int>(block[i * 4 + 3]) << 24);
    }

    unsigned int a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        unsigned int f;
        int g;
        switch (round) {
            case 0: f = F(b, c, d); g = i; break;
            // Each round reads the words in another order: steps 16, 17 and 18 take words 1, 6 and
            // 11.
            case 1: f = G(b, c, d); g = (5 * i + 1) % 16; break;
            case 2: f = H(b, c, d); g = (3 * i + 5) % 16; break;
            default: f = I(b, c, d); g = (7 * i) % 16; break;
        }
        // The words move one place: t keeps the old d for a, and b changes only after c has taken
        // its old value.
        const unsigned int t = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + x[g], kShift[round][i % 4]);
        a = t;
    }

    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}

void MD5String(const char* pszText, char* pszOut) {
    CMD5 md5;
    if (pszText != nullptr) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(pszText);
        size_t nLeft = std::strlen(pszText);
        while (nLeft > 0) {  // one Update takes at most 4 GiB - 1 bytes
            const unsigned int nChunk = nLeft > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(nLeft);
            md5.Update(p, nChunk);
            p += nChunk;
            nLeft -= nChunk;
        }
    }
    unsigned char digest[16];
    md5.Final(digest);

    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        pszOut[i * 2] = kHex[digest[i] >> 4];
        pszOut[i * 2 + 1] = kHex[digest[i] & 0x0F];
    }
    pszOut[32] = '\0';
}
