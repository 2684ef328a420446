// The opaque core of a sprite's texels (see OpaqueCore.h).
#include "OpaqueCore.h"
#include <algorithm>
#include <vector>

NS_CC_BEGIN
namespace backend {

namespace {

// The smallest square of opaque texels worth a core: thinner shapes hide too little to pay for
// their covering.
const int kLeastRadius = 3;

}  // namespace

TexelOctagon opaqueCore(const Uint8* texels, int pitch, int x0, int y0, int x1, int y1) {
    const TexelOctagon none;
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return none;
    auto opaque = [&](int x, int y) { return ((const Uint32*)(texels + (size_t)y * pitch))[x] >> 24 == 255; };
    // The distance of each texel to the nearest one that isn't opaque, or to the rectangle's
    // edge, counting a step across a corner as one: two passes, each from four neighbours.
    std::vector<int> dist((size_t)w * h);
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : dist[(size_t)y * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dist[(size_t)y * w + x] =
                opaque(x0 + x, y0 + y) ? 1 + std::min({at(x - 1, y), at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)})
                                       : 0;
    int best = 0, bestX = 0, bestY = 0;
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& d = dist[(size_t)y * w + x];
            if (d) d = std::min(d, 1 + std::min({at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), at(x - 1, y + 1)}));
            if (d > best) {
                best = d;
                bestX = x;
                bestY = y;
            }
        }
    if (best < kLeastRadius) return none;
    // The square of texels nearer than that to the widest one, its corners cut nowhere yet.
    TexelOctagon o;
    o.lo[0] = x0 + bestX - best + 1;
    o.hi[0] = x0 + bestX + best;
    o.lo[1] = y0 + bestY - best + 1;
    o.hi[1] = y0 + bestY + best;
    o.lo[2] = o.lo[0] + o.lo[1];
    o.hi[2] = o.hi[0] + o.hi[1];
    o.lo[3] = o.lo[0] - o.hi[1];
    o.hi[3] = o.hi[0] - o.lo[1];
    // A texel whose square could meet the octagon: each of the four measures over the square
    // overlaps its bounds. (Overlapping one by one is all it takes to be counted, which counts
    // some texels that don't meet it: never too few.)
    auto meets = [&o](int x, int y) {
        return x < o.hi[0] && x + 1 > o.lo[0] && y < o.hi[1] && y + 1 > o.lo[1] && x + y < o.hi[2] &&
               x + y + 2 > o.lo[2] && x - y - 1 < o.hi[3] && x - y + 1 > o.lo[3];
    };
    // Moves a side out by one (side: measure * 2, + 1 for the upper bound) when every texel it
    // takes in is in the rectangle and opaque, and it takes in some. The texels it may take in
    // lie on one line: a column, a row or a diagonal.
    auto grow = [&](int side) {
        const int k = side / 2;
        const bool upper = side % 2 != 0;
        const TexelOctagon before = o;
        if (upper) ++o.hi[k];
        else --o.lo[k];
        int taken = 0;
        bool fits = true;
        auto take = [&](int x, int y) {
            if (!meets(x, y)) return;
            ++taken;
            if (x < x0 || y < y0 || x >= x1 || y >= y1 || !opaque(x, y)) fits = false;
        };
        if (k == 1) {
            const int y = upper ? before.hi[1] : before.lo[1] - 1;
            for (int x = o.lo[0]; x < o.hi[0] && fits; ++x) take(x, y);
        } else {
            // The line's texel in each column the octagon spans.
            const int line = k == 0 ? (upper ? before.hi[0] : before.lo[0] - 1)
                             : k == 2 ? (upper ? before.hi[2] : before.lo[2] - 2)
                                      : (upper ? before.hi[3] + 1 : before.lo[3] - 1);
            if (k == 0) {
                for (int y = o.lo[1]; y < o.hi[1] && fits; ++y) take(line, y);
            } else {
                for (int x = o.lo[0]; x < o.hi[0] && fits; ++x) take(x, k == 2 ? line - x : x - line);
            }
        }
        if (fits && taken > 0) return true;
        o = before;
        return false;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (int side = 0; side < 8; ++side) grew = grow(side) || grew;
    }
    return o;
}

TexelOctagon texelHull(const Uint8* texels, int pitch, int x0, int y0, int x1, int y1) {
    TexelOctagon o;
    bool any = false;
    for (int y = y0; y < y1; ++y) {
        const Uint32* row = (const Uint32*)(texels + (size_t)y * pitch);
        int first = x0, last = x1 - 1;
        while (first <= last && !(row[first] >> 24)) ++first;
        while (last >= first && !(row[last] >> 24)) --last;
        if (first > last) continue;
        // Each measure is smallest at the row's first such texel and largest at its last: the
        // reach of their squares in u, v, u + v and u - v.
        const int lo[4] = {first, y, first + y, first - y - 1}, hi[4] = {last + 1, y + 1, last + y + 2, last - y + 1};
        for (int k = 0; k < 4; ++k) {
            o.lo[k] = any ? std::min(o.lo[k], lo[k]) : lo[k];
            o.hi[k] = any ? std::max(o.hi[k], hi[k]) : hi[k];
        }
        any = true;
    }
    return any ? o : TexelOctagon();
}

TexelRows texelRows(const Uint8* texels, int pitch, int x0, int y0, int x1, int y1) {
    TexelRows rows;
    rows.top = y0;
    rows.rows.reserve((size_t)std::max(0, y1 - y0));
    for (int y = y0; y < y1; ++y) {
        const Uint32* row = (const Uint32*)(texels + (size_t)y * pitch);
        int first = x0, end = x1;
        while (first < end && !(row[first] >> 24)) ++first;
        while (end > first && !(row[end - 1] >> 24)) --end;
        int opaqueFirst = first, opaqueEnd = first;
        for (int x = first; x < end;) {
            if (row[x] >> 24 != 255) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < end && row[x] >> 24 == 255) ++x;
            if (x - from > opaqueEnd - opaqueFirst) {
                opaqueFirst = from;
                opaqueEnd = x;
            }
        }
        rows.opaque = rows.opaque || opaqueEnd - opaqueFirst >= 8;
        rows.rows.push_back({(Uint16)first, (Uint16)end, (Uint16)opaqueFirst, (Uint16)opaqueEnd});
    }
    return rows;
}

TexelShape texelShape(const Uint8* texels, int pitch, int width, int height, int x0, int y0, int x1, int y1,
                      bool core) {
    x0 = std::max(0, x0 - 1);
    y0 = std::max(0, y0 - 1);
    x1 = std::min(width, x1 + 1);
    y1 = std::min(height, y1 + 1);
    TexelShape shape;
    shape.hull = texelHull(texels, pitch, x0, y0, x1, y1);
    const TexelOctagon& h = shape.hull;
    shape.trims = h.empty() || h.lo[0] > x0 || h.hi[0] < x1 || h.lo[1] > y0 || h.hi[1] < y1 || h.lo[2] > x0 + y0 ||
                  h.hi[2] < x1 + y1 || h.lo[3] > x0 - y1 || h.hi[3] < x1 - y0;
    shape.rows = texelRows(texels, pitch, x0, y0, x1, y1);
    if (core) shape.core = opaqueCore(texels, pitch, x0, y0, x1, y1);
    else shape.rows.opaque = false;
    return shape;
}

}  // namespace backend
NS_CC_END
