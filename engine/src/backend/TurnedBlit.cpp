// The turned-quad blitter (see TurnedBlit.h). A centre on an edge belongs to one side of it:
// the edge's functions of two triangles sharing it are exact negatives.
#include "TurnedBlit.h"
#include <algorithm>
#include <climits>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

NS_CC_BEGIN
namespace backend {

bool blitOrder(Uint32 frameFormat, Uint32 texelFormat, BlitOrder* order) {
    bool frameBgr, texelBgr;
    switch (frameFormat) {
        case SDL_PIXELFORMAT_ARGB8888:
        case SDL_PIXELFORMAT_RGB888: frameBgr = false; break;
        case SDL_PIXELFORMAT_ABGR8888:
        case SDL_PIXELFORMAT_BGR888: frameBgr = true; break;
        default: return false;
    }
    switch (texelFormat) {
        case SDL_PIXELFORMAT_ARGB8888: texelBgr = false; break;
        case SDL_PIXELFORMAT_ABGR8888: texelBgr = true; break;
        default: return false;
    }
    order->frameBgr = frameBgr;
    order->swapped = frameBgr != texelBgr;
    return true;
}

std::vector<Uint8> clearCells(const Uint8* texels, int pitch, int width, int height) {
    const int cell = 1 << kClearCellShift;
    const int columns = (width + cell - 1) / cell, rows = (height + cell - 1) / cell;
    std::vector<Uint8> clear((size_t)columns * rows, 1);
    for (int y = 0; y < height; ++y) {
        const Uint32* row = (const Uint32*)(texels + (size_t)y * pitch);
        Uint8* cells = &clear[(size_t)(y >> kClearCellShift) * columns];
        for (int x = 0; x < width; ++x)
            if (row[x] >> 24) cells[x >> kClearCellShift] = 0;
    }
    return clear;
}

namespace {

bool g_wideRows = true;

// x / 255 rounded, for x up to 65535.
inline Uint32 div255(Uint32 x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// x / 255 rounded in both 16-bit halves at once (each up to 65535, see div255), the results in
// their low bytes.
inline Uint32 div255Pair(Uint32 x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

// floor(x) for |x| well inside the range of long long, without a library call.
inline long long floorOf(double x) {
    const long long t = (long long)x;
    return t - ((double)t > x);
}

// floor(n / d) for d above 0.
inline long long floorDiv(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// One row of a triangle: n pixels from out, the texel under the first at u, v (16.16), the next
// du, dv further on. Plain: no colour, full opacity. Clamped: u, v may stray off the texture
// (by rounding, at its edges). Swapped: see BlitOrder. The colour's channels are in the frame's
// order, top byte first but alpha last. A frame without alpha has a top byte nothing reads: its
// colours blend the same, as over full alpha.
// Red and blue are worked on together, each in its own half of a word.
template <bool kPlain, bool kClamped, bool kSwapped>
void blitRow(Uint32* out, int n, const BlitPixels& bp, long long u, long long v, long long du, long long dv,
             const Uint8 colour[4]) {
    // Copies the frame's writes cannot change, so they stay in registers.
    const Uint8* const texels = bp.texels;
    const size_t pitch = (size_t)bp.texelPitch;
    const long long lastU = bp.width - 1, lastV = bp.height - 1;
    const Uint32 cRb = (Uint32)colour[0] << 16 | colour[2], cg = colour[1], ca = colour[3];
    int i = 0;
#ifdef __SSE2__
    if (kPlain && !kClamped) {
        // Four pixels at a time, each blended whatever its alpha: over full alpha the blend gives
        // the texel and over none the frame, as the single pixels below do. The texel's own alpha
        // stands in as 255 so that its channel comes out as a + (frame alpha * keep) / 255.
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
        const __m128i alphaFull = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
        const int kRedBlue = _MM_SHUFFLE(3, 0, 1, 2), kAlpha = _MM_SHUFFLE(3, 3, 3, 3);
        auto blend = [&](__m128i src, __m128i dst) {  // two pixels, a channel in each 16-bit lane
            if (kSwapped) src = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, kRedBlue), kRedBlue);
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, kAlpha), kAlpha);
            __m128i x = _mm_add_epi16(_mm_mullo_epi16(_mm_or_si128(src, alphaFull), a),
                                      _mm_mullo_epi16(dst, _mm_sub_epi16(full, a)));
            x = _mm_add_epi16(x, half);
            return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);  // div255 in each lane
        };
        for (; i + 4 <= n; i += 4) {
            Uint32 t[4];
            for (int k = 0; k < 4; ++k, u += du, v += dv)
                t[k] = ((const Uint32*)(texels + (size_t)(v >> 16) * pitch))[u >> 16];
            if (((t[0] | t[1] | t[2] | t[3]) >> 24) == 0) continue;  // all clear
            const __m128i src = _mm_set_epi32((int)t[3], (int)t[2], (int)t[1], (int)t[0]);
            const __m128i dst = _mm_loadu_si128((const __m128i*)(out + i));
            const __m128i lo = blend(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
            const __m128i hi = blend(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
            _mm_storeu_si128((__m128i*)(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i, u += du, v += dv) {
        long long tu = u >> 16, tv = v >> 16;
        if (kClamped) {
            tu = std::min(std::max(tu, 0LL), lastU);
            tv = std::min(std::max(tv, 0LL), lastV);
        }
        Uint32 s = ((const Uint32*)(texels + (size_t)tv * pitch))[tu];
        if (kSwapped) s = (s & 0xff00ff00u) | (s >> 16 & 255) | (s & 255) << 16;
        Uint32 a = s >> 24, rb = s & 0x00ff00ffu, g = (s >> 8) & 255;
        if (kPlain) {
            if (a == 255) {
                out[i] = s;
                continue;
            }
        } else {
            a = div255(a * ca);
            // Each half's product is below 65536: it stays in its half.
            rb = div255Pair((rb & 0xffu) * (cRb & 0xffu) | ((rb >> 16) * (cRb >> 16)) << 16);
            g = div255(g * cg);
            if (a == 255) {
                out[i] = 0xff000000u | rb | g << 8;
                continue;
            }
        }
        if (a == 0) continue;
        const Uint32 d = out[i], keep = 255 - a;
        rb = div255Pair(rb * a + (d & 0x00ff00ffu) * keep);
        g = div255(g * a + ((d >> 8) & 255) * keep);
        out[i] = (a + div255((d >> 24) * keep)) << 24 | rb | g << 8;
    }
}

// A triangle set up for filling: edge k runs from corner k to k + 1; inside, every edge's
// function is positive. A centre on an edge belongs to one side of it: the edge's functions of
// two triangles sharing it are exact negatives, and ties says which side.
struct Triangle {
    BlitCorner c0;
    double A[3], B[3], C[3], inverseA[3];
    bool ties[3];
    // The left edges (A above 0, their functions growing to the right) and the right ones.
    int left[3], right[3], nLeft = 0, nRight = 0;
    // Texels along x and y.
    double dudx, dudy, dvdx, dvdy;
    double minX, maxX, minY, maxY;
    bool whole;  // every corner on a whole pixel, well within 2^22: see RowWalk

    // False when there is no surface (a zero scale, a quad seen edge on).
    bool setUp(BlitCorner a0, BlitCorner a1, BlitCorner a2) {
        double area = (a1.x - a0.x) * (a2.y - a0.y) - (a2.x - a0.x) * (a1.y - a0.y);
        if (area < 0) {
            std::swap(a1, a2);
            area = -area;
        }
        if (!(area > 1e-9)) return false;
        c0 = a0;
        const BlitCorner* c[3] = {&a0, &a1, &a2};
        whole = true;
        for (int k = 0; k < 3; ++k) {
            const BlitCorner& a = *c[k];
            const BlitCorner& b = *c[(k + 1) % 3];
            A[k] = a.y - b.y;
            B[k] = b.x - a.x;
            C[k] = a.x * b.y - b.x * a.y;
            ties[k] = A[k] > 0 || (A[k] == 0 && B[k] < 0);  // the opposite for the same edge reversed
            inverseA[k] = A[k] != 0 ? 1 / A[k] : 0;
            if (A[k] > 0) left[nLeft++] = k;
            else if (A[k] < 0) right[nRight++] = k;
            const double kWhole = 1 << 22;
            whole = whole && a.x == std::floor(a.x) && a.y == std::floor(a.y) && std::fabs(a.x) < kWhole &&
                    std::fabs(a.y) < kWhole;
        }
        dudx = ((a1.u - a0.u) * (a2.y - a0.y) - (a2.u - a0.u) * (a1.y - a0.y)) / area;
        dudy = ((a2.u - a0.u) * (a1.x - a0.x) - (a1.u - a0.u) * (a2.x - a0.x)) / area;
        dvdx = ((a1.v - a0.v) * (a2.y - a0.y) - (a2.v - a0.v) * (a1.y - a0.y)) / area;
        dvdy = ((a2.v - a0.v) * (a1.x - a0.x) - (a1.v - a0.v) * (a2.x - a0.x)) / area;
        minY = std::min({a0.y, a1.y, a2.y});
        maxY = std::max({a0.y, a1.y, a2.y});
        minX = std::min({a0.x, a1.x, a2.x});
        maxX = std::max({a0.x, a1.x, a2.x});
        return true;
    }
    // The texel coordinates under the point, 16.16.
    long long texelU(double px, double py) const {
        return floorOf((c0.u + dudx * (px - c0.x) + dudy * (py - c0.y)) * 65536 + 0.5);
    }
    long long texelV(double px, double py) const {
        return floorOf((c0.v + dvdx * (px - c0.x) + dvdy * (py - c0.y)) * 65536 + 0.5);
    }
    bool passes(const int* edges, int n, double px, double py) const {
        for (int i = 0; i < n; ++i) {
            const int k = edges[i];
            const double e = (A[k] * px + B[k] * py) + C[k];
            if (e < 0 || (e == 0 && !ties[k])) return false;
        }
        return true;
    }
    // The rows the triangle may touch within the clip box, and the columns.
    int top(const BlitPixels& bp) const { return (int)std::max<double>(bp.y0, std::floor(minY)); }
    int bottom(const BlitPixels& bp) const { return (int)std::min<double>(bp.y1, std::ceil(maxY) + 1); }
    double leftmost(const BlitPixels& bp) const { return std::max<double>(bp.x0, std::floor(minX)); }
    double rightmost(const BlitPixels& bp) const { return std::min<double>(bp.x1 - 1, std::ceil(maxX)); }
};

// The run of each row of a triangle with whole-pixel corners, found exactly in integers and
// stepped from row to row: the same pixels as the edge functions give, which are exact in
// doubles for such corners. Twice an edge's function at the centre of pixel (x, y) is
// 2A x + 2B y + A + B + 2C, all integers; a row's first pixel past a left edge and its last
// before a right one are floors of a quotient whose dividend grows by the same step each row.
// A triangle has one or two left edges, one or two right ones and at most one level one; an edge
// not there is a bound that never binds.
class RowWalk {
public:
    RowWalk() = default;
    RowWalk(const Triangle& t, int y) {
        int nLeft = 0, nRight = 0;
        for (int k = 0; k < 3; ++k) {
            const long long A = (long long)t.A[k], B = (long long)t.B[k], C = (long long)t.C[k];
            const long long F = 2 * B * y + A + B + 2 * C;  // twice the function at x = 0
            if (A == 0) {
                // Level: the row is in or out, the tie deciding at 0.
                m_level = F;
                m_levelStep = 2 * B;
                m_levelTie = t.ties[k] ? 1 : 0;
                continue;
            }
            // Left (A above 0, ties in): x >= ceil(-F / 2A). Right (A below 0, ties out):
            // x <= floor((F - 1) / -2A).
            Bound& b = A > 0 ? m_left[nLeft++] : m_right[nRight++];
            b.d = 2 * std::llabs(A);
            const long long n = A > 0 ? -F + b.d - 1 : F - 1, step = A > 0 ? -2 * B : 2 * B;
            b.q = floorDiv(n, b.d);
            b.r = n - b.q * b.d;
            b.stepQ = floorDiv(step, b.d);
            b.stepR = step - b.stepQ * b.d;
        }
        for (; nLeft < 2; ++nLeft) m_left[nLeft].q = LLONG_MIN / 4;
        for (; nRight < 2; ++nRight) m_right[nRight].q = LLONG_MAX / 4;
    }
    // The row's run within lo to hi; false when it is empty.
    __attribute__((always_inline)) bool run(long long lo, long long hi, int* xl, int* xr) const {
        lo = std::max(lo, std::max(m_left[0].q, m_left[1].q));
        hi = std::min(hi, std::min(m_right[0].q, m_right[1].q));
        *xl = (int)lo;
        *xr = (int)hi;
        return lo <= hi && m_level + m_levelTie > 0;
    }
    // On to the next row.
    __attribute__((always_inline)) void next() {
        m_left[0].next();
        m_left[1].next();
        m_right[0].next();
        m_right[1].next();
        m_level += m_levelStep;
    }

private:
    struct Bound {
        // The quotient, its remainder and divisor, and their steps; a bound not there stays put.
        long long q = 0, r = 0, d = 1, stepQ = 0, stepR = 0;
        __attribute__((always_inline)) void next() {
            // The carry without a branch: along a slanted edge it comes and goes unpredictably.
            r += stepR;
            const long long carry = -(long long)(r >= d);
            r -= d & carry;
            q += stepQ - carry;
        }
    };
    Bound m_left[2], m_right[2];
    // Twice the level edge's function, and its step; with the tie 1 when 0 counts as inside. No
    // level edge: always inside.
    long long m_level = 1, m_levelStep = 0, m_levelTie = 0;
};

#if defined(__x86_64__) || defined(__i386__)
// x / 255 rounded in each 16-bit lane, for x up to 255 * 255: as div255, whose
// (y + (y >> 8)) >> 8 for y = x + 128 is (y * 257) >> 16 (the two differ only where y's low byte
// and y >> 8 add up to 255 with something left over, which can't be).
__attribute__((target("avx2"))) inline __m256i div255Wide(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Eight texels blended over eight pixels of the frame as blitRow blends them; tinted: multiplied
// by the tint first (a colour for each channel's 16-bit lane, see wideSteps). Each channel is
// (t * a + f * (255 - a)) / 255 rounded, with the texel's alpha standing in as 255 so that the
// alpha comes out as a + (frame alpha * (255 - a)) / 255. The sum is taken in one multiply-add of
// byte pairs, which takes signed bytes on one side: with t and f less 128 it is the sum less
// 128 * 255, within 16 signed bits; adding 128 * 255 + 128 back (0x8000, wrapping) leaves the sum
// plus 128 for div255Wide's rounding, below 65536.
template <bool kTinted>
__attribute__((target("avx2"))) inline __m256i blendEight(__m256i src, __m256i dst, __m256i tint) {
    if (kTinted) {
        const __m256i zero = _mm256_setzero_si256();
        src = _mm256_packus_epi16(div255Wide(_mm256_mullo_epi16(_mm256_unpacklo_epi8(src, zero), tint)),
                                  div255Wide(_mm256_mullo_epi16(_mm256_unpackhi_epi8(src, zero), tint)));
    }
    // Each pixel's alpha in all four of its bytes, and 255 less it.
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                                            7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m256i a = _mm256_shuffle_epi8(src, spread), keep = _mm256_xor_si256(a, _mm256_set1_epi8(-1));
    const __m256i less128 = _mm256_set1_epi8((char)0x80);
    const __m256i t = _mm256_xor_si256(_mm256_or_si256(src, _mm256_set1_epi32((int)0xff000000u)), less128);
    const __m256i f = _mm256_xor_si256(dst, less128);
    const __m256i back = _mm256_set1_epi16((short)0x8000), by257 = _mm256_set1_epi16(257);
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, keep), _mm256_unpacklo_epi8(t, f));
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, keep), _mm256_unpackhi_epi8(t, f));
    return _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(lo, back), by257),
                               _mm256_mulhi_epu16(_mm256_add_epi16(hi, back), by257));
}

// What drawing eight pixels at a time needs of a triangle's or copy's steps, set up once.
struct WideSteps {
    __m256i laneU, laneV;  // each lane's way from the first: lane * du, lane * dv
    __m256i eightU, eightV;
    __m256i pitch;  // in texels
    __m256i tint;   // see blendEight
    int pitchTexels;
    long long du, dv;
    bool straight;  // along the texture's rows, a texel a pixel
};

__attribute__((target("avx2"))) inline WideSteps wideSteps(long long du, long long dv, int pitchTexels,
                                                           const Uint8 colour[4]) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    WideSteps s;
    s.laneU = _mm256_mullo_epi32(lane, _mm256_set1_epi32((int)du));
    s.laneV = _mm256_mullo_epi32(lane, _mm256_set1_epi32((int)dv));
    s.eightU = _mm256_set1_epi32((int)(du * 8));
    s.eightV = _mm256_set1_epi32((int)(dv * 8));
    s.pitch = _mm256_set1_epi32(pitchTexels);
    s.pitchTexels = pitchTexels;
    s.du = du;
    s.dv = dv;
    // The colour for each channel's lane: the low byte, the next, the one after, then alpha.
    s.tint = _mm256_setr_epi16(colour[2], colour[1], colour[0], colour[3], colour[2], colour[1], colour[0], colour[3],
                               colour[2], colour[1], colour[0], colour[3], colour[2], colour[1], colour[0], colour[3]);
    s.straight = du == 65536 && dv == 0;
    return s;
}

// The eight texels at the offsets at (all on the texture). Eight loads rather than a gather
// instruction, which is slower on many processors (microcoded on some, slowed by a security fix on
// others); the offsets go two at a time into general registers (through memory, the wide store
// would have to reach eight narrow loads).
__attribute__((target("avx2"), always_inline)) inline __m256i texelsOf(const int* texels, __m256i at) {
    const __m128i lo = _mm256_castsi256_si128(at), hi = _mm256_extracti128_si256(at, 1);
    const long long at01 = _mm_cvtsi128_si64(lo), at23 = _mm_extract_epi64(lo, 1), at45 = _mm_cvtsi128_si64(hi),
                    at67 = _mm_extract_epi64(hi, 1);
    return _mm256_setr_epi32(texels[(Uint32)at01], texels[at01 >> 32], texels[(Uint32)at23], texels[at23 >> 32],
                             texels[(Uint32)at45], texels[at45 >> 32], texels[(Uint32)at67], texels[at67 >> 32]);
}

// The offsets of the texels under us, vs.
__attribute__((target("avx2"), always_inline)) inline __m256i offsetsOf(__m256i us, __m256i vs, const WideSteps& s) {
    return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vs, 16), s.pitch), _mm256_srai_epi32(us, 16));
}

// The eight texels under us, vs (16.16, all on the texture).
__attribute__((target("avx2"), always_inline)) inline __m256i texelsAt(const int* texels, __m256i us, __m256i vs,
                                                                       const WideSteps& s) {
    return texelsOf(texels, offsetsOf(us, vs, s));
}

// The texels under the n pixels from out, as wideRun reads them (the same steps), unblended.
__attribute__((target("avx2"))) void storeWideRun(Uint32* out, int n, const int* texels, long long u, long long v,
                                                  const WideSteps& s) {
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32((int)u), s.laneU);
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32((int)v), s.laneV);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256((__m256i*)(out + i), texelsAt(texels, us, vs, s));
        us = _mm256_add_epi32(us, s.eightU);
        vs = _mm256_add_epi32(vs, s.eightV);
    }
    for (u += s.du * i, v += s.dv * i; i < n; ++i, u += s.du, v += s.dv)
        out[i] = (Uint32)texels[(size_t)(v >> 16) * (size_t)s.pitchTexels + (size_t)(u >> 16)];
}

// Eight pixels at a time with AVX2, where the processor has it: the rows within the texture,
// which are nearly all of them. The same sums as the four-at-a-time and the single-pixel filling
// of blitRow, so the same pixels. The last few pixels of a row go as eight with the lanes past its
// end cleared (they read the first lane's texel, on the texture), and their pixels are written
// back as they were where the row has room for the eight (room: the pixels from out to the clip
// box's right edge), else not touched. The texture's sizes and u, v fit in 32 bits (see wideRowsFit). Tinted: the texels
// are multiplied by the colour (in the frame's order, see blitRow) first. Hidden: when not null,
// the cover's row (see BlitPixels::cover) and x the frame's column of out: eights of pixels that
// a job numbered above id hides are left out.
template <bool kSwapped, bool kTinted>
__attribute__((target("avx2"), always_inline)) inline void wideRun(Uint32* out, int n, const int* texels,
                                                                   long long u, long long v, const WideSteps& s,
                                                                   const Uint16* hidden, int x, int id, int room) {
    // Every lane's u, v lies on the texture, below 2^31: exact in 32 bits, however they wrap on
    // the way.
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32((int)u), s.laneU);
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32((int)v), s.laneV);
    const __m256i alphaMask = _mm256_set1_epi32((int)0xff000000u), zero = _mm256_setzero_si256();
    const __m256i redBlue = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5,
                                             4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const int* const straightRow = texels + (size_t)(v >> 16) * (size_t)s.pitchTexels + (u >> 16);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if (hidden && hidden[(x + i) >> 3] > id && hidden[(x + i + 7) >> 3] > id) {
            us = _mm256_add_epi32(us, s.eightU);
            vs = _mm256_add_epi32(vs, s.eightV);
            continue;
        }
        __m256i src;
        if (s.straight) {
            // A row along the texture's own rows, a texel a pixel: eight side by side.
            src = _mm256_loadu_si256((const __m256i*)(straightRow + i));
        } else {
            src = texelsAt(texels, us, vs, s);
        }
        us = _mm256_add_epi32(us, s.eightU);
        vs = _mm256_add_epi32(vs, s.eightV);
        // Eights all clear or all opaque are passed over or copied, which the blend would give
        // too, where the texels lie along a row: there such eights come in long runs. Turned, they
        // change from eight to eight at a sprite's edges, and a mispredicted branch costs more than
        // the blend it saves.
        if (s.straight) {
            const __m256i alpha = _mm256_and_si256(src, alphaMask);
            if (_mm256_testz_si256(alpha, alpha)) continue;  // all clear, tinted or not
            if (!kTinted && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
                if (kSwapped) src = _mm256_shuffle_epi8(src, redBlue);
                _mm256_storeu_si256((__m256i*)(out + i), src);  // all opaque: the blend gives the texels
                continue;
            }
        }
        if (kSwapped) src = _mm256_shuffle_epi8(src, redBlue);
        _mm256_storeu_si256((__m256i*)(out + i),
                            blendEight<kTinted>(src, _mm256_loadu_si256((const __m256i*)(out + i)), s.tint));
    }
    if (i == n) return;
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // The lanes past the end read the first lane's texel, then are cleared: texels of alpha 0.
    const __m256i at = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(offsetsOf(us, vs, s), zero),
                                          offsetsOf(us, vs, s), live);
    __m256i src = _mm256_and_si256(texelsOf(texels, at), live);
    const __m256i alpha = _mm256_and_si256(src, alphaMask);
    if (_mm256_testz_si256(alpha, alpha)) return;  // all clear
    if (kSwapped) src = _mm256_shuffle_epi8(src, redBlue);
    if (i + 8 <= room) {
        // The lanes past the end read texels of alpha 0, which leave their pixels as they were:
        // the eight can be written whole, faster than masked.
        _mm256_storeu_si256((__m256i*)(out + i),
                            blendEight<kTinted>(src, _mm256_loadu_si256((const __m256i*)(out + i)), s.tint));
        return;
    }
    const __m256i dst = _mm256_maskload_epi32((const int*)(out + i), live);
    _mm256_maskstore_epi32((int*)(out + i), live, blendEight<kTinted>(src, dst, s.tint));
}

// Can the rows be drawn eight pixels at a time from these texels: 16.16 coordinates and texel
// offsets in 32 bits?
inline bool wideRowsFit(const BlitPixels& bp) {
    return bp.texelPitch % 4 == 0 && bp.width < 32768 && bp.height < 32768 &&
           (long long)bp.texelPitch / 4 * bp.height < (1LL << 31);
}

bool haveWideRows() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// How the rows of one triangle or copy are drawn, set up once for it.
struct RowPaint {
    const BlitPixels* bp;
    Uint8 colour[4];  // in the frame's order (see blitRow)
    bool plain;
    bool wide;  // rows within the texture drawn eight pixels at a time
    long long du, dv;

    RowPaint(const BlitPixels& pixels, const Uint8 rgba[4], long long stepU, long long stepV)
        : bp(&pixels),
          colour{pixels.order.frameBgr ? rgba[2] : rgba[0], rgba[1], pixels.order.frameBgr ? rgba[0] : rgba[2],
                 rgba[3]},
          plain(rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 255 && rgba[3] == 255),
          wide(false),
          du(stepU),
          dv(stepV) {
#if defined(__x86_64__) || defined(__i386__)
        wide = g_wideRows && haveWideRows() && wideRowsFit(pixels);
#endif
    }

    // Draws n pixels from out, the texel under the first at u, v; within: all of them lie on the
    // texture. One by one or four at a time: the rows that can't go eight at a time.
    void run(Uint32* out, int n, long long u, long long v, bool within) const {
        if (bp->order.swapped) runOf<true>(out, n, u, v, within);
        else runOf<false>(out, n, u, v, within);
    }

private:
    template <bool kSwapped>
    void runOf(Uint32* out, int n, long long u, long long v, bool within) const {
        if (plain && within) blitRow<true, false, kSwapped>(out, n, *bp, u, v, du, dv, colour);
        else if (plain) blitRow<true, true, kSwapped>(out, n, *bp, u, v, du, dv, colour);
        else if (within) blitRow<false, false, kSwapped>(out, n, *bp, u, v, du, dv, colour);
        else blitRow<false, true, kSwapped>(out, n, *bp, u, v, du, dv, colour);
    }
};

// The cover's row y, or null where no later job than the drawing one hides anything in it.
inline const Uint16* hiddenRow(const BlitPixels& bp, int y) {
    const BlitCover* cover = bp.cover;
    if (!cover || cover->rowLast[y - cover->top] <= bp.coverId) return nullptr;
    return cover->ids + (size_t)(y - cover->top) * cover->pitch;
}

// Draws n pixels of row y from x on as paint.run does, leaving out the groups of eight that a
// later job hides (see BlitPixels::cover).
void drawRow(const RowPaint& paint, int y, int x, int n, long long u, long long v, bool within) {
    const BlitPixels& bp = *paint.bp;
    Uint32* const out = (Uint32*)(bp.frame + (size_t)y * bp.framePitch) + x;
    const Uint16* ids = hiddenRow(bp, y);
    if (!ids) {
        paint.run(out, n, u, v, within);
        return;
    }
    auto draw = [&](int from, int to) {  // pixels from x + from to x + to, half-open
        if (from < to) paint.run(out + from, to - from, u + paint.du * from, v + paint.dv * from, within);
    };
    int from = 0;  // the first pixel not yet drawn or left out
    for (int g = x >> 3, last = (x + n - 1) >> 3; g <= last; ++g) {
        if (ids[g] <= bp.coverId) continue;
        const int groupFrom = std::max(0, g * 8 - x), groupTo = std::min(n, g * 8 + 8 - x);
        draw(from, groupFrom);
        from = groupTo;
    }
    draw(from, n);
}

// A bound on pixel centres along a row: its crossing is at + per * py, and the centres past it
// (right of it for a left bound) hold.
struct Crossing {
    double at, per;
    bool left;
};

// Texel coordinates as a function of a pixel centre: u = uc + ux * px + uy * py, and so for v.
struct TexelMap {
    double uc, ux, uy, vc, vx, vy;
};

// How far a blitter's texel coordinates, stepped in 16.16 along a row of the clip box, may stray
// from the exact ones: half a step's rounding for the row's first and for each step.
double strayOf(const BlitPixels& bp) { return (bp.x1 - bp.x0 + 2) / 131072.0 + 1e-6; }

// The crossings of the bounds on pixel centres whose texels lie in the octagon by more than stray
// (outside: whose texels lie no further than stray outside it).
struct CoreCrossings {
    Crossing c[8];
    int n = 0;
    // Bounds that don't change along a row: a * py + b above 0.
    double levelA[8] = {}, levelB[8] = {};
    int nLevel = 0;
};
CoreCrossings coreCrossings(const TexelOctagon& core, const TexelMap& m, double stray, bool outside = false) {
    const double weights[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    CoreCrossings out;
    for (int k = 0; k < 4; ++k) {
        const double wu = weights[k][0], wv = weights[k][1];
        // The measure at a centre: a * px + b * py + c.
        const double a = wu * m.ux + wv * m.vx, b = wu * m.uy + wv * m.vy, c = wu * m.uc + wv * m.vc;
        const double margin = stray * (std::fabs(wu) + std::fabs(wv)) * (outside ? -1 : 1);
        const double lo = core.lo[k] + margin, hi = core.hi[k] - margin;
        if (a == 0) {
            // lo < b * py + c < hi
            out.levelA[out.nLevel] = b;
            out.levelB[out.nLevel++] = c - lo;
            out.levelA[out.nLevel] = -b;
            out.levelB[out.nLevel++] = hi - c;
            continue;
        }
        // a * px > lo - b * py - c, and a * px < hi - b * py - c.
        out.c[out.n++] = Crossing{(lo - c) / a, -b / a, a > 0};
        out.c[out.n++] = Crossing{(hi - c) / a, -b / a, a < 0};
    }
    return out;
}

// Narrows lo to hi (pixels) to those whose centres on row py lie inside by the crossings; false
// when none do.
bool insideCrossings(const CoreCrossings& cc, double py, int* lo, int* hi) {
    for (int i = 0; i < cc.nLevel; ++i)
        if (!(cc.levelA[i] * py + cc.levelB[i] > 0)) return false;
    // Centres past left and before right: x + 0.5 > left + 0.5, x + 0.5 < right + 0.5.
    double left = *lo - 0.5, right = *hi + 0.5;
    for (int i = 0; i < cc.n; ++i) {
        // The centre x + 0.5 strictly past the crossing.
        const double x = cc.c[i].at + cc.c[i].per * py - 0.5;
        if (cc.c[i].left) left = std::max(left, x);
        else right = std::min(right, x);
    }
    if (!(left < right)) return false;
    const long long l = floorOf(left) + 1, r = -floorOf(-right) - 1;  // strictly between
    *lo = (int)std::max<long long>(*lo, l);
    *hi = (int)std::min<long long>(*hi, r);
    return *lo <= *hi;
}

// Rows trimmed to the pixels whose texels may lie in a hull of the texels that aren't clear (see
// texelHull): a pixel whose exact texel coordinates lie outside it by more than the stray of the
// blitter's steps reads a clear texel, which changes nothing. A pixel past the crossings by more
// than a hair is left out. The crossings are kept as four on the left and four on the right
// (those not there far away), so that a row's trim is a few sums without branches.
class HullTrim {
public:
    HullTrim(const TexelOctagon* hull, const TexelMap& m, double stray)
        : m_on(hull != nullptr), m_none(hull && hull->empty()) {
        for (int i = 0; i < 4; ++i) {
            m_left[i] = Crossing{-kFar, 0, true};
            m_right[i] = Crossing{kFar, 0, false};
        }
        if (!m_on || m_none) return;
        m_cc = coreCrossings(*hull, m, stray, true);
        int nLeft = 0, nRight = 0;
        for (int i = 0; i < m_cc.n; ++i) {
            // The centre x + 0.5 on the crossing.
            const Crossing c{m_cc.c[i].at - 0.5, m_cc.c[i].per, m_cc.c[i].left};
            if (c.left) m_left[nLeft++] = c;
            else m_right[nRight++] = c;
        }
    }
    // Narrows xl to xr on row py; false when nothing is left.
    __attribute__((always_inline)) bool trim(double py, int* xl, int* xr) const {
        if (!m_on) return true;
        if (m_none) return false;
        for (int i = 0; i < m_cc.nLevel; ++i)
            if (m_cc.levelA[i] * py + m_cc.levelB[i] < -1e-9) return false;
        auto at = [py](const Crossing& c) { return c.at + c.per * py; };
        const double left = std::max({at(m_left[0]), at(m_left[1]), at(m_left[2]), at(m_left[3]), (double)*xl});
        const double right = std::min({at(m_right[0]), at(m_right[1]), at(m_right[2]), at(m_right[3]), (double)*xr});
        if (!(left <= right + 1)) return false;
        *xl = (int)std::max<long long>(*xl, floorOf(left));
        *xr = (int)std::min<long long>(*xr, -floorOf(-right));
        return *xl <= *xr;
    }

private:
    static constexpr double kFar = 1e18;
    bool m_on, m_none;
    CoreCrossings m_cc;  // for its level bounds
    Crossing m_left[4], m_right[4];
};

// The texel coordinates of a triangle's pixel centres.
inline TexelMap mapOf(const Triangle& t) {
    return TexelMap{t.c0.u - t.dudx * t.c0.x - t.dudy * t.c0.y, t.dudx, t.dudy,
                    t.c0.v - t.dvdx * t.c0.x - t.dvdy * t.c0.y, t.dvdx, t.dvdy};
}

// Narrows the pixels xl to xr of row y by the groups of eight at either end that a later job
// hides (see BlitPixels::cover); false when it hides them all. A run trimmed so draws what the
// whole run would have drawn, and costs nothing where it is hidden whole.
__attribute__((always_inline)) inline bool trimHidden(const BlitPixels& bp, int y, int* xl, int* xr) {
    const Uint16* ids = hiddenRow(bp, y);
    if (!ids) return true;
    int first = *xl >> 3, last = *xr >> 3;
    while (first <= last && ids[first] > bp.coverId) ++first;
    if (first > last) return false;
    while (ids[last] > bp.coverId) --last;  // stops at first, which is not hidden
    *xl = std::max(*xl, first << 3);
    *xr = std::min(*xr, (last << 3) + 7);
    return true;
}

// The rows of a triangle with whole-pixel corners or of a copy, one after another, as the
// blitter draws them: the run of pixels, the texel under its first, and whether all of it lies
// on the texture.
struct Run {
    int y, x, n;
    long long u, v;
    bool within;
};

// The run of row y from xl to xr (inclusive) of a row that starts at from, its first texel u, v: the
// texels stepped on from there, so that a trimmed run draws the very texels the whole row would.
inline void startRun(Run* r, int y, int from, int xl, int xr, long long u, long long v, long long du, long long dv) {
    r->y = y;
    r->x = xl;
    r->n = xr - xl + 1;
    r->u = u + du * (xl - from);
    r->v = v + dv * (xl - from);
}

// Does all of the run lie on the texture? Within at both ends, so all along.
inline bool withinTexture(const BlitPixels& bp, const Run& r, long long du, long long dv) {
    const long long lastTu = (r.u + du * (r.n - 1)) >> 16, lastTv = (r.v + dv * (r.n - 1)) >> 16;
    return std::min(r.u >> 16, lastTu) >= 0 && std::max(r.u >> 16, lastTu) <= bp.width - 1 &&
           std::min(r.v >> 16, lastTv) >= 0 && std::max(r.v >> 16, lastTv) <= bp.height - 1;
}

// What the rows of a triangle share: from a row's run of pixels, the run to draw.
class TriangleRows {
protected:
    TriangleRows(const BlitPixels& bp, const Triangle& t, long long du, long long dv, const TexelOctagon* hull)
        : m_bp(bp), m_t(t), m_du(du), m_dv(dv), m_hull(hull, mapOf(t), strayOf(bp)) {}
    // The pixels xl to xr of row y trimmed to the hull; false when none are left.
    __attribute__((always_inline)) bool take(Run* r, int y, int xl, int xr) const {
        const int from = xl;
        const double px = from + 0.5, py = y + 0.5;
        if (!m_hull.trim(py, &xl, &xr) || !trimHidden(m_bp, y, &xl, &xr)) return false;
        startRun(r, y, from, xl, xr, m_t.texelU(px, py), m_t.texelV(px, py), m_du, m_dv);
        r->within = withinTexture(m_bp, *r, m_du, m_dv);
        return true;
    }

    const BlitPixels& m_bp;
    const Triangle& m_t;
    long long m_du, m_dv;
    HullTrim m_hull;
};

// The rows of a triangle with whole-pixel corners (see RowWalk).
class TriangleRuns : TriangleRows {
public:
    TriangleRuns(const BlitPixels& bp, const Triangle& t, long long du, long long dv, const TexelOctagon* hull)
        : TriangleRows(bp, t, du, dv, hull), m_y(t.top(bp)), m_end(t.bottom(bp)),
          m_left((long long)t.leftmost(bp)), m_right((long long)t.rightmost(bp)), m_walk(t, m_y) {}
    __attribute__((always_inline)) bool next(Run* r) {
        for (; m_y < m_end;) {
            const int y = m_y++;
            int xl, xr;
            const bool some = m_walk.run(m_left, m_right, &xl, &xr);
            m_walk.next();
            if (some && take(r, y, xl, xr)) return true;
        }
        return false;
    }

private:
    int m_y, m_end;
    long long m_left, m_right;
    RowWalk m_walk;
};

// How a copy's pixels step on its texels: a texel a pixel from the first pixel of a row within
// the clip box (left), whose texel is at uLeft, and row y's at v(y) (16.16), held on the texture
// where they stray off it.
struct CopySteps {
    CopySteps(const BlitPixels& bp, int x0, int y0, double u0, double v0)
        : left(std::max(x0, bp.x0)),
          uLeft(floorOf((u0 + (left - x0) + 0.5) * 65536 + 0.5)),
          m_y0(y0),
          m_v0(v0),
          m_whole(v0 == std::floor(v0) && std::fabs(v0) < 1e9) {}
    long long v(int y) const {
        // From a whole texel row the rows are a texel row apart, the sums below exact: worked out
        // without them.
        if (m_whole) return ((long long)m_v0 + (y - m_y0)) * 65536 + 32768;
        return floorOf((m_v0 + (y - m_y0) + 0.5) * 65536 + 0.5);
    }
    const int left;
    const long long uLeft;

private:
    int m_y0;
    double m_v0;
    bool m_whole;
};

// The row of rows under texel row tv (held on the texture), or null where rows has none.
inline const TexelRow* rowAt(const TexelRows& rows, const BlitPixels& bp, long long tv) {
    tv = std::min(std::max(tv, 0LL), (long long)bp.height - 1) - rows.top;
    return tv >= 0 && tv < (long long)rows.rows.size() ? &rows.rows[(size_t)tv] : nullptr;
}

class RectRuns {
public:
    RectRuns(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const TexelOctagon* hull,
             const TexelRows* rows)
        : m_bp(bp), m_steps(bp, x0, y0, u0, v0), m_rows(rows), m_y(std::max(y0, bp.y0)), m_end(std::min(y1, bp.y1)),
          m_right(std::min(x1, bp.x1) - 1), m_hull(hull, TexelMap{u0 - x0, 1, 0, v0 - y0, 0, 1}, strayOf(bp)) {}
    __attribute__((always_inline)) bool next(Run* r) {
        const int left = m_steps.left;
        while (left <= m_right && m_y < m_end) {
            const int y = m_y++;
            int xl = left, xr = m_right;
            const long long v = m_steps.v(y);
            const TexelRow* row = m_rows ? rowAt(*m_rows, m_bp, v >> 16) : nullptr;
            if (row) {
                // The texels held on the texture are those of its edges: a bound there holds none off.
                const long long uLeft = m_steps.uLeft >> 16;
                if (row->first > 0) xl = (int)std::max<long long>(xl, left + row->first - uLeft);
                if (row->end < m_bp.width) xr = (int)std::min<long long>(xr, left + row->end - 1 - uLeft);
                if (xl > xr) continue;
            } else if (!m_hull.trim(y + 0.5, &xl, &xr)) {
                continue;
            }
            if (!trimHidden(m_bp, y, &xl, &xr)) continue;
            startRun(r, y, left, xl, xr, m_steps.uLeft, v, 65536, 0);
            r->within = withinTexture(m_bp, *r, 65536, 0);
            return true;
        }
        return false;
    }

private:
    const BlitPixels& m_bp;
    CopySteps m_steps;
    const TexelRows* m_rows;
    int m_y, m_end, m_right;
    HullTrim m_hull;
};

// The rows of a triangle with corners anywhere, each found from the edges' crossings, a pixel
// wider, then trimmed exactly at both ends.
class CrossingRuns : TriangleRows {
public:
    CrossingRuns(const BlitPixels& bp, const Triangle& t, long long du, long long dv, const TexelOctagon* hull)
        : TriangleRows(bp, t, du, dv, hull), m_y(t.top(bp)), m_end(t.bottom(bp)), m_xMin(t.leftmost(bp)),
          m_xMax(t.rightmost(bp)) {}
    __attribute__((always_inline)) bool next(Run* r) {
        const Triangle& t = m_t;
        for (; m_y < m_end;) {
            const int y = m_y++;
            const double py = y + 0.5;
            double lo = m_xMin, hi = m_xMax;
            bool empty = false;
            for (int k = 0; k < 3 && !empty; ++k) {
                const double rest = t.B[k] * py + t.C[k];
                // Held within the clip box before rounding (a nearly level edge crosses far away).
                const double cross = std::min(std::max(-rest * t.inverseA[k] - 0.5, m_xMin - 2), m_xMax + 2);
                if (t.A[k] > 0) lo = std::max(lo, (double)(-floorOf(-cross) - 1));
                else if (t.A[k] < 0) hi = std::min(hi, (double)(floorOf(cross) + 1));
                else empty = rest < 0 || (rest == 0 && !t.ties[k]);
            }
            if (empty || !(lo <= hi)) continue;
            int xl = (int)lo, xr = (int)hi;
            while (xl <= xr && !t.passes(t.left, t.nLeft, xl + 0.5, py)) ++xl;
            while (xr >= xl && !t.passes(t.right, t.nRight, xr + 0.5, py)) --xr;
            if (xl <= xr && take(r, y, xl, xr)) return true;
        }
        return false;
    }

private:
    int m_y, m_end;
    double m_xMin, m_xMax;
};

// Draws every run of runs: those within the texture eight pixels at a time, any other as
// paint.run does.
template <class Runs>
void paintRuns(const RowPaint& paint, Runs& runs) {
    const BlitPixels& bp = *paint.bp;
    const long long lastU = bp.width - 1, lastV = bp.height - 1;
    // A texel with alpha 0 changes no pixel, coloured or not: a run's ends over clear cells are
    // left out. The texel looked at is the one the run would draw (held on the texture as blitRow
    // holds it). (Runs eight pixels at a time pass over clear texels faster than such a look.)
    auto clearAt = [&](long long tu, long long tv) {
        tu = std::min(std::max(tu >> 16, 0LL), lastU);
        tv = std::min(std::max(tv >> 16, 0LL), lastV);
        return bp.clear[(size_t)(tv >> kClearCellShift) * bp.clearPitch + (size_t)(tu >> kClearCellShift)] != 0;
    };
    Run r;
    while (runs.next(&r)) {
        if (bp.clear) {
            while (r.n > 0 && clearAt(r.u, r.v)) {
                ++r.x;
                --r.n;
                r.u += paint.du;
                r.v += paint.dv;
            }
            while (r.n > 0 && clearAt(r.u + paint.du * (r.n - 1), r.v + paint.dv * (r.n - 1))) --r.n;
            if (r.n == 0) continue;
        }
        drawRow(paint, r.y, r.x, r.n, r.u, r.v, r.within);
    }
}

#if defined(__x86_64__) || defined(__i386__)
template <bool kSwapped, bool kTinted, class Runs>
__attribute__((target("avx2"))) void paintRunsWide(const RowPaint& paint, Runs& runs) {
    const BlitPixels& bp = *paint.bp;
    const int pitch = bp.texelPitch / 4;
    const WideSteps steps = wideSteps(paint.du, paint.dv, pitch, paint.colour);
    const int* const texels = (const int*)bp.texels;
    Run r;
    while (runs.next(&r)) {
        if (!r.within) {
            drawRow(paint, r.y, r.x, r.n, r.u, r.v, false);
            continue;
        }
        Uint32* const out = (Uint32*)(bp.frame + (size_t)r.y * bp.framePitch) + r.x;
        if (steps.straight && (r.v >> 16) + 1 < bp.height && r.y + 1 < bp.y1) {
            // The next row's texels and pixels fetched while this one is drawn: a copy's rows are
            // short runs far apart, each a stream too short for the processor to see coming.
            const char* next = (const char*)(texels + (size_t)((r.v >> 16) + 1) * pitch + (r.u >> 16));
            const char* nextOut = (const char*)out + bp.framePitch;
            for (int k = 0; k < r.n * 4; k += 64) {
                _mm_prefetch(next + k, _MM_HINT_T0);
                _mm_prefetch(nextOut + k, _MM_HINT_T0);
            }
        }
        wideRun<kSwapped, kTinted>(out, r.n, texels, r.u, r.v, steps, hiddenRow(bp, r.y), r.x, bp.coverId,
                                   bp.x1 - r.x);
    }
}
#endif

// Draws every run, eight pixels at a time where it can.
template <class Runs>
void paint(const RowPaint& paint, Runs& runs) {
#if defined(__x86_64__) || defined(__i386__)
    if (paint.wide) {
        const bool swapped = paint.bp->order.swapped;
        if (paint.plain && swapped) paintRunsWide<true, false>(paint, runs);
        else if (paint.plain) paintRunsWide<false, false>(paint, runs);
        else if (swapped) paintRunsWide<true, true>(paint, runs);
        else paintRunsWide<false, true>(paint, runs);
        return;
    }
#endif
    paintRuns(paint, runs);
}

// Writes the texels under the run's pixels as blitRow reads them (held on the texture as it
// holds them), unblended.
inline void storeRun(const BlitPixels& bp, const Run& r, long long du, long long dv) {
    Uint32* const out = (Uint32*)(bp.frame + (size_t)r.y * bp.framePitch) + r.x;
    const long long lastU = bp.width - 1, lastV = bp.height - 1;
    long long u = r.u, v = r.v;
    for (int i = 0; i < r.n; ++i, u += du, v += dv) {
        const long long tu = std::min(std::max(u >> 16, 0LL), lastU), tv = std::min(std::max(v >> 16, 0LL), lastV);
        out[i] = ((const Uint32*)(bp.texels + (size_t)tv * bp.texelPitch))[tu];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// storeRun for every run, those within the texture eight pixels at a time.
template <class Runs>
__attribute__((target("avx2"))) void storeRunsWide(const BlitPixels& bp, Runs& runs, long long du, long long dv) {
    const Uint8 white[4] = {255, 255, 255, 255};
    const WideSteps steps = wideSteps(du, dv, bp.texelPitch / 4, white);
    Run r;
    while (runs.next(&r)) {
        if (r.within)
            storeWideRun((Uint32*)(bp.frame + (size_t)r.y * bp.framePitch) + r.x, r.n, (const int*)bp.texels, r.u, r.v,
                         steps);
        else
            storeRun(bp, r, du, dv);
    }
}
#endif

// Marks with id the whole groups of eight within pixels xl to xr of row y.
inline void markGroups(const BlitCover& cover, int y, int xl, int xr, int id) {
    const int first = (xl + 7) >> 3, last = ((xr + 1) >> 3) - 1;
    if (first > last) return;
    Uint16* ids = cover.ids + (size_t)(y - cover.top) * cover.pitch;
    for (int g = first; g <= last; ++g) ids[g] = (Uint16)id;
    cover.rowLast[y - cover.top] = (Uint16)id;
}

}  // namespace

bool useWideRows(bool use) {
    const bool was = g_wideRows;
    g_wideRows = use;
    return was;
}

bool storeTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2) {
    Triangle t;
    if (!t.setUp(c0, c1, c2)) return true;  // no surface: no pixel
    if (!t.whole) return false;
    const long long stepU = floorOf(t.dudx * 65536 + 0.5), stepV = floorOf(t.dvdx * 65536 + 0.5);
    TriangleRuns runs(bp, t, stepU, stepV, nullptr);
#if defined(__x86_64__) || defined(__i386__)
    if (g_wideRows && haveWideRows() && wideRowsFit(bp)) {
        storeRunsWide(bp, runs, stepU, stepV);
        return true;
    }
#endif
    Run r;
    while (runs.next(&r)) storeRun(bp, r, stepU, stepV);
    return true;
}

void blitRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const Uint8 rgba[4],
              const TexelOctagon* hull, const TexelRows* rows) {
    RowPaint paintRows(bp, rgba, 65536, 0);
    RectRuns runs(bp, x0, y0, x1, y1, u0, v0, hull, rows);
    paint(paintRows, runs);
}

void coverRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const TexelRows& rows,
               const BlitCover& cover, int id) {
    const CopySteps steps(bp, x0, y0, u0, v0);
    const int right = std::min(x1, bp.x1) - 1;
    if (!rows.opaque || steps.left > right) return;
    const long long uLeft = steps.uLeft >> 16;
    for (int y = std::max(y0, bp.y0), bottom = std::min(y1, bp.y1); y < bottom; ++y) {
        // The opaque run lies on the texture: its texels are read unheld along the row.
        const TexelRow* row = rowAt(rows, bp, steps.v(y) >> 16);
        if (!row) continue;
        const long long xl = std::max<long long>(steps.left, steps.left + row->opaqueFirst - uLeft),
                        xr = std::min<long long>(right, steps.left + row->opaqueEnd - 1 - uLeft);
        if (xl <= xr) markGroups(cover, y, (int)xl, (int)xr, id);
    }
}

void coverTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2, const TexelOctagon& core,
                   const BlitCover& cover, int id) {
    Triangle t;
    if (core.empty() || !t.setUp(c0, c1, c2) || !t.whole) return;
    const CoreCrossings cc = coreCrossings(core, mapOf(t), strayOf(bp));
    const int top = t.top(bp), bottom = t.bottom(bp);
    RowWalk walk(t, top);
    for (int y = top; y < bottom; ++y, walk.next()) {
        int xl, xr;
        if (walk.run(bp.x0, bp.x1 - 1, &xl, &xr) && insideCrossings(cc, y + 0.5, &xl, &xr))
            markGroups(cover, y, xl, xr, id);
    }
}

void blitTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2, const Uint8 rgba[4],
                  const TexelOctagon* hull) {
    Triangle t;
    if (!t.setUp(c0, c1, c2)) return;
    const long long stepU = floorOf(t.dudx * 65536 + 0.5), stepV = floorOf(t.dvdx * 65536 + 0.5);
    RowPaint rows(bp, rgba, stepU, stepV);
    // A row of a triangle is one run of pixels: the pixels past its left edges from the first one
    // on, and before its right edges up to the last one. Level edges hold for a whole row or none.
    // With corners on whole pixels the runs are stepped exactly from row to row; otherwise each is
    // found from the edges' crossings, a pixel wider, then trimmed exactly at both ends.
    if (t.whole) {
        TriangleRuns runs(bp, t, stepU, stepV, hull);
        paint(rows, runs);
        return;
    }
    CrossingRuns runs(bp, t, stepU, stepV, hull);
    paint(rows, runs);
}

}  // namespace backend
NS_CC_END
