// The turned-quad blitter (see TurnedBlit.h). A centre on an edge belongs to one side of it:
// the edge's functions of two triangles sharing it are exact negatives.
#include "TurnedBlit.h"
#include <algorithm>
#include <cmath>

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

namespace {

// x / 255 rounded, for x up to 65535.
inline Uint32 div255(Uint32 x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// One row of a triangle: n pixels from out, the texel under the first at u, v (16.16), the next
// du, dv further on. Plain: no colour, full opacity. Clamped: u, v may stray off the texture
// (by rounding, at its edges). Swapped: see BlitOrder. The colour's channels are in the frame's
// order, top byte first but alpha last. A frame without alpha has a top byte nothing reads: its
// colours blend the same, as over full alpha.
template <bool kPlain, bool kClamped, bool kSwapped>
void blitRow(Uint32* out, int n, const BlitPixels& bp, long long u, long long v, long long du, long long dv,
             const Uint8 colour[4]) {
    const long long lastU = bp.width - 1, lastV = bp.height - 1;
    const Uint32 cr = colour[0], cg = colour[1], cb = colour[2], ca = colour[3];
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        long long tu = u >> 16, tv = v >> 16;
        if (kClamped) {
            tu = std::min(std::max(tu, 0LL), lastU);
            tv = std::min(std::max(tv, 0LL), lastV);
        }
        Uint32 s = ((const Uint32*)(bp.texels + (size_t)tv * bp.texelPitch))[tu];
        if (kSwapped) s = (s & 0xff00ff00u) | (s >> 16 & 255) | (s & 255) << 16;
        Uint32 a = s >> 24, r = (s >> 16) & 255, g = (s >> 8) & 255, b = s & 255;
        if (kPlain) {
            if (a == 255) {
                out[i] = s;
                continue;
            }
        } else {
            a = div255(a * ca);
            r = div255(r * cr);
            g = div255(g * cg);
            b = div255(b * cb);
            if (a == 255) {
                out[i] = 0xff000000u | r << 16 | g << 8 | b;
                continue;
            }
        }
        if (a == 0) continue;
        const Uint32 d = out[i], keep = 255 - a;
        r = div255(r * a + ((d >> 16) & 255) * keep);
        g = div255(g * a + ((d >> 8) & 255) * keep);
        b = div255(b * a + (d & 255) * keep);
        out[i] = (a + div255((d >> 24) * keep)) << 24 | r << 16 | g << 8 | b;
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
    auto inside = [&](double px, double py) {
        for (int k = 0; k < 3; ++k) {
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
        while (xl <= xr && !inside(xl + 0.5, py)) ++xl;
        while (xr >= xl && !inside(xr + 0.5, py)) --xr;
        if (xl > xr) continue;
        const double px = xl + 0.5;
        long long u = floorOf((c0.u + dudx * (px - c0.x) + dudy * (py - c0.y)) * 65536 + 0.5);
        long long v = floorOf((c0.v + dvdx * (px - c0.x) + dvdy * (py - c0.y)) * 65536 + 0.5);
        Uint32* out = (Uint32*)(bp.frame + (size_t)y * bp.framePitch) + xl;
        const int n = xr - xl + 1;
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
