// The turned-quad blitter (see TurnedBlit.h). A centre on an edge belongs to one side of it:
// the edge's functions of two triangles sharing it are exact negatives.
#include "TurnedBlit.h"
#include <algorithm>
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

#if defined(__x86_64__) || defined(__i386__)
// Four pixels, a channel in each 16-bit lane, blended as blitRow blends them.
__attribute__((target("avx2"))) inline __m256i blendWide(__m256i src, __m256i dst) {
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128);
    const __m256i alphaFull = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const int kAlpha = _MM_SHUFFLE(3, 3, 3, 3);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, kAlpha), kAlpha);
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_or_si256(src, alphaFull), a),
                                 _mm256_mullo_epi16(dst, _mm256_sub_epi16(full, a)));
    x = _mm256_add_epi16(x, half);
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// Eight pixels at a time with AVX2, where the processor has it: the plain rows within the
// texture, which are nearly all of them. The same sums as the four-at-a-time filling below, so
// the same pixels. The last few pixels of a row go as eight with the lanes past its end masked
// off (nothing read or written for them). The texture's sizes and u, v fit in 32 bits (see
// wideRowsFit).
template <bool kSwapped>
__attribute__((target("avx2"))) void blitRowWide(Uint32* out, int n, const Uint8* texels, int pitchTexels,
                                                long long u, long long v, long long du, long long dv) {
    // Every lane's u, v lies on the texture, below 2^31: exact in 32 bits, however they wrap on
    // the way.
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32((int)u), _mm256_mullo_epi32(lane, _mm256_set1_epi32((int)du)));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32((int)v), _mm256_mullo_epi32(lane, _mm256_set1_epi32((int)dv)));
    const __m256i stepU = _mm256_set1_epi32((int)(du * 8)), stepV = _mm256_set1_epi32((int)(dv * 8));
    const __m256i pitch = _mm256_set1_epi32(pitchTexels);
    const __m256i alphaMask = _mm256_set1_epi32((int)0xff000000u), zero = _mm256_setzero_si256();
    const __m256i redBlue = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5,
                                             4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const bool straight = du == 65536 && dv == 0;
    const Uint32* const straightRow = (const Uint32*)texels + (size_t)(v >> 16) * pitchTexels;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i src;
        if (straight) {
            // A row along the texture's own rows, a texel a pixel: eight side by side.
            src = _mm256_loadu_si256((const __m256i*)(straightRow + (u >> 16) + i));
        } else {
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vs, 16), pitch),
                                                _mm256_srai_epi32(us, 16));
            // Eight loads rather than a gather instruction, which is slower on many processors
            // (microcoded on some, slowed by a security fix on others).
            alignas(32) int at8[8];
            _mm256_store_si256((__m256i*)at8, at);
            const int* t = (const int*)texels;
            src = _mm256_setr_epi32(t[at8[0]], t[at8[1]], t[at8[2]], t[at8[3]], t[at8[4]], t[at8[5]], t[at8[6]],
                                    t[at8[7]]);
        }
        us = _mm256_add_epi32(us, stepU);
        vs = _mm256_add_epi32(vs, stepV);
        const __m256i alpha = _mm256_and_si256(src, alphaMask);
        if (_mm256_testz_si256(alpha, alpha)) continue;  // all clear
        if (kSwapped) src = _mm256_shuffle_epi8(src, redBlue);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
            _mm256_storeu_si256((__m256i*)(out + i), src);  // all opaque: the blend gives the texels
            continue;
        }
        const __m256i dst = _mm256_loadu_si256((const __m256i*)(out + i));
        const __m256i lo = blendWide(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero));
        const __m256i hi = blendWide(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero));
        _mm256_storeu_si256((__m256i*)(out + i), _mm256_packus_epi16(lo, hi));
    }
    if (i == n) return;
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
    const __m256i at =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vs, 16), pitch), _mm256_srai_epi32(us, 16));
    __m256i src = _mm256_mask_i32gather_epi32(zero, (const int*)texels, at, live, 4);
    const __m256i alpha = _mm256_and_si256(src, alphaMask);
    if (_mm256_testz_si256(alpha, alpha)) return;  // all clear
    if (kSwapped) src = _mm256_shuffle_epi8(src, redBlue);
    const __m256i dst = _mm256_maskload_epi32((const int*)(out + i), live);
    const __m256i lo = blendWide(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero));
    const __m256i hi = blendWide(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero));
    _mm256_maskstore_epi32((int*)(out + i), live, _mm256_packus_epi16(lo, hi));
}

// Can blitRowWide draw from these texels: 16.16 coordinates and texel offsets in 32 bits?
inline bool wideRowsFit(const BlitPixels& bp) {
    return bp.texelPitch % 4 == 0 && bp.width < 32768 && bp.height < 32768 &&
           (long long)bp.texelPitch / 4 * bp.height < (1LL << 31);
}

bool haveWideRows() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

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
#if defined(__x86_64__) || defined(__i386__)
    if (kPlain && !kClamped && g_wideRows && haveWideRows() && wideRowsFit(bp)) {
        blitRowWide<kSwapped>(out, n, texels, bp.texelPitch / 4, u, v, du, dv);
        return;
    }
#endif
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

template <bool kSwapped>
void blitRowOf(bool plain, bool within, Uint32* out, int n, const BlitPixels& bp, long long u, long long v,
               long long du, long long dv, const Uint8 colour[4]) {
    if (plain && within) blitRow<true, false, kSwapped>(out, n, bp, u, v, du, dv, colour);
    else if (plain) blitRow<true, true, kSwapped>(out, n, bp, u, v, du, dv, colour);
    else if (within) blitRow<false, false, kSwapped>(out, n, bp, u, v, du, dv, colour);
    else blitRow<false, true, kSwapped>(out, n, bp, u, v, du, dv, colour);
}

// floor(x) for |x| well inside the range of long long, without a library call.
inline long long floorOf(double x) {
    const long long t = (long long)x;
    return t - ((double)t > x);
}

}  // namespace

bool useWideRows(bool use) {
    const bool was = g_wideRows;
    g_wideRows = use;
    return was;
}

void blitRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const Uint8 rgba[4]) {
    const Uint8 colour[4] = {bp.order.frameBgr ? rgba[2] : rgba[0], rgba[1], bp.order.frameBgr ? rgba[0] : rgba[2],
                             rgba[3]};
    const int left = std::max(x0, bp.x0), right = std::min(x1, bp.x1);
    const int top = std::max(y0, bp.y0), bottom = std::min(y1, bp.y1);
    if (left >= right || top >= bottom) return;
    const bool plain = colour[0] == 255 && colour[1] == 255 && colour[2] == 255 && colour[3] == 255;
    const int n = right - left;
    const long long u = floorOf((u0 + (left - x0) + 0.5) * 65536 + 0.5);
    const long long uLast = u + 65536LL * (n - 1);
    const bool acrossWithin = u >> 16 >= 0 && uLast >> 16 <= bp.width - 1;
    for (int y = top; y < bottom; ++y) {
        const long long v = floorOf((v0 + (y - y0) + 0.5) * 65536 + 0.5);
        const bool within = acrossWithin && v >> 16 >= 0 && v >> 16 <= bp.height - 1;
        Uint32* out = (Uint32*)(bp.frame + (size_t)y * bp.framePitch) + left;
        if (bp.order.swapped) blitRowOf<true>(plain, within, out, n, bp, u, v, 65536, 0, colour);
        else blitRowOf<false>(plain, within, out, n, bp, u, v, 65536, 0, colour);
    }
}

void blitTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2, const Uint8 rgba[4]) {
    // The colour in the frame's order (see blitRow).
    const Uint8 colour[4] = {bp.order.frameBgr ? rgba[2] : rgba[0], rgba[1], bp.order.frameBgr ? rgba[0] : rgba[2],
                             rgba[3]};
    double area = (c1.x - c0.x) * (c2.y - c0.y) - (c2.x - c0.x) * (c1.y - c0.y);
    if (area < 0) {
        std::swap(c1, c2);
        area = -area;
    }
    if (!(area > 1e-9)) return;  // no surface (a zero scale, a quad seen edge on)
    const BlitCorner* c[3] = {&c0, &c1, &c2};
    // Edge k runs from corner k to k+1; inside, every edge's function is positive.
    double A[3], B[3], C[3], inverseA[3];
    bool ties[3];
    for (int k = 0; k < 3; ++k) {
        const BlitCorner& a = *c[k];
        const BlitCorner& b = *c[(k + 1) % 3];
        A[k] = a.y - b.y;
        B[k] = b.x - a.x;
        C[k] = a.x * b.y - b.x * a.y;
        ties[k] = A[k] > 0 || (A[k] == 0 && B[k] < 0);  // the opposite for the same edge reversed
        inverseA[k] = A[k] != 0 ? 1 / A[k] : 0;
    }
    // A row of a triangle is one run of pixels: the pixels past its left edges (those with A
    // above 0, whose functions grow to the right) from the first one on, and before its right
    // edges up to the last one. Level edges hold for a whole row or none (see below).
    int left[3], right[3], nLeft = 0, nRight = 0;
    for (int k = 0; k < 3; ++k) {
        if (A[k] > 0) left[nLeft++] = k;
        else if (A[k] < 0) right[nRight++] = k;
    }
    auto passes = [&](const int* edges, int n, double px, double py) {
        for (int i = 0; i < n; ++i) {
            const int k = edges[i];
            double e = (A[k] * px + B[k] * py) + C[k];
            if (e < 0 || (e == 0 && !ties[k])) return false;
        }
        return true;
    };
    // Texels along x and y, in 16.16 fixed point per pixel step.
    const double dudx = ((c1.u - c0.u) * (c2.y - c0.y) - (c2.u - c0.u) * (c1.y - c0.y)) / area;
    const double dudy = ((c2.u - c0.u) * (c1.x - c0.x) - (c1.u - c0.u) * (c2.x - c0.x)) / area;
    const double dvdx = ((c1.v - c0.v) * (c2.y - c0.y) - (c2.v - c0.v) * (c1.y - c0.y)) / area;
    const double dvdy = ((c2.v - c0.v) * (c1.x - c0.x) - (c1.v - c0.v) * (c2.x - c0.x)) / area;
    const long long stepU = floorOf(dudx * 65536 + 0.5), stepV = floorOf(dvdx * 65536 + 0.5);

    const double minY = std::min({c0.y, c1.y, c2.y}), maxY = std::max({c0.y, c1.y, c2.y});
    const double minX = std::min({c0.x, c1.x, c2.x}), maxX = std::max({c0.x, c1.x, c2.x});
    const int yFirst = (int)std::max<double>(bp.y0, std::floor(minY));
    const int yLast = (int)std::min<double>(bp.y1 - 1, std::ceil(maxY));
    const double xMin = std::max<double>(bp.x0, std::floor(minX)), xMax = std::min<double>(bp.x1 - 1, std::ceil(maxX));
    const bool plain = colour[0] == 255 && colour[1] == 255 && colour[2] == 255 && colour[3] == 255;
    const long long lastU = bp.width - 1, lastV = bp.height - 1;
    // Plain rows eight pixels at a time pass over clear texels faster than a look at the clear
    // cells under each pixel would: their ends are left as they are.
    bool trimEnds = bp.clear != nullptr;
#if defined(__x86_64__) || defined(__i386__)
    if (plain && g_wideRows && haveWideRows() && wideRowsFit(bp)) trimEnds = false;
#endif
    for (int y = yFirst; y <= yLast; ++y) {
        const double py = y + 0.5;
        // The span from each edge's crossing, a pixel wider, then trimmed exactly at both ends
        // (a row of a triangle is one run of pixels).
        double lo = xMin, hi = xMax;
        bool empty = false;
        for (int k = 0; k < 3 && !empty; ++k) {
            const double rest = B[k] * py + C[k];
            // Held within the clip box before rounding (a nearly level edge crosses far away).
            const double cross = std::min(std::max(-rest * inverseA[k] - 0.5, xMin - 2), xMax + 2);
            if (A[k] > 0) lo = std::max(lo, (double)(-floorOf(-cross) - 1));
            else if (A[k] < 0) hi = std::min(hi, (double)(floorOf(cross) + 1));
            else empty = rest < 0 || (rest == 0 && !ties[k]);
        }
        if (empty || !(lo <= hi)) continue;
        int xl = (int)lo, xr = (int)hi;
        while (xl <= xr && !passes(left, nLeft, xl + 0.5, py)) ++xl;
        while (xr >= xl && !passes(right, nRight, xr + 0.5, py)) --xr;
        if (xl > xr) continue;
        const double px = xl + 0.5;
        long long u = floorOf((c0.u + dudx * (px - c0.x) + dudy * (py - c0.y)) * 65536 + 0.5);
        long long v = floorOf((c0.v + dvdx * (px - c0.x) + dvdy * (py - c0.y)) * 65536 + 0.5);
        int n = xr - xl + 1;
        if (trimEnds) {
            // A texel with alpha 0 changes no pixel, coloured or not: the row's ends over clear
            // cells are left out. The texel looked at is the one the row would draw (held on
            // the texture as blitRow holds it).
            auto clearAt = [&](long long tu, long long tv) {
                tu = std::min(std::max(tu >> 16, 0LL), lastU);
                tv = std::min(std::max(tv >> 16, 0LL), lastV);
                return bp.clear[(size_t)(tv >> kClearCellShift) * bp.clearPitch + (size_t)(tu >> kClearCellShift)] != 0;
            };
            while (n > 0 && clearAt(u, v)) {
                ++xl;
                --n;
                u += stepU;
                v += stepV;
            }
            while (n > 0 && clearAt(u + stepU * (n - 1), v + stepV * (n - 1))) --n;
            if (n == 0) continue;
        }
        Uint32* out = (Uint32*)(bp.frame + (size_t)y * bp.framePitch) + xl;
        if (y + 2 < bp.y1) {
            // The frame is far bigger than the caches: the rows below are fetched while this one
            // is drawn, or blending stalls on every row's first pixel.
            const Uint8* ahead = (const Uint8*)out + 2 * (size_t)bp.framePitch;
            for (int b = 0; b < n * 4 + 64; b += 64) __builtin_prefetch(ahead + b - 32);
        }
        // Within the texture at both ends, so all along.
        const long long lastTu = (u + stepU * (n - 1)) >> 16, lastTv = (v + stepV * (n - 1)) >> 16;
        const bool within = std::min(u >> 16, lastTu) >= 0 && std::max(u >> 16, lastTu) <= lastU &&
                            std::min(v >> 16, lastTv) >= 0 && std::max(v >> 16, lastTv) <= lastV;
        if (bp.order.swapped) blitRowOf<true>(plain, within, out, n, bp, u, v, stepU, stepV, colour);
        else blitRowOf<false>(plain, within, out, n, bp, u, v, stepU, stepV, colour);
    }
}

}  // namespace backend
NS_CC_END
