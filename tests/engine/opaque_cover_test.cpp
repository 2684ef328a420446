// Opaque cores of sprites and the pixels they cover: every point inside a core lies in an opaque
// texel of its rectangle, a core fills most of a round opaque shape, and every group of pixels a
// quad marks as covered comes out the same whatever lay under it.
#include <gtest/gtest.h>
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "../../engine/src/backend/OpaqueCore.h"
#include "../../engine/src/backend/TurnedBlit.h"
#include "sprite_shapes.h"

using namespace cocos2d;
using namespace cocos2d::backend;

namespace {

// The points of a grid of quarter texels strictly inside the octagon.
template <class Visit>
void eachPointInside(const TexelOctagon& o, Visit visit) {
    for (double v = o.lo[1] + 0.125; v < o.hi[1]; v += 0.25)
        for (double u = o.lo[0] + 0.125; u < o.hi[0]; u += 0.25)
            if (u + v > o.lo[2] && u + v < o.hi[2] && u - v > o.lo[3] && u - v < o.hi[3]) visit(u, v);
}

}  // namespace

// Each row's texels that aren't clear, from the first to the last, and its longest opaque run,
// within the rectangle only.
TEST(OpaqueCoreTest, RowsHoldWhatIsntClearAndTheLongestOpaqueRun) {
    const char* const kRows[] = {
        // A rectangle from column 2 to 14 of a sheet opaque around it ('#': opaque, '+':
        // translucent, '.': clear).
        "##.....+++.....#",
        "##..#########..#",
        "##.+###.#####+.#",
        "##.###########.#",
        "##..........####",
        "##+..........+##",
    };
    const int kW = 16, kH = 6;
    const std::vector<Uint32> texels = shapedTexels(kW, kH, [&](int x, int y) {
        const char c = kRows[y][x];
        return c == '#' ? 255 : c == '+' ? 128 : 0;
    });
    const TexelRows rows = texelRows((const Uint8*)texels.data(), kW * 4, 2, 1, 14, kH);
    const struct {
        int first, end, opaqueFirst, opaqueEnd;
    } want[] = {
        {4, 13, 4, 13},  // opaque throughout
        {3, 14, 8, 13},  // the longer of two runs
        {3, 14, 3, 14},  // up to the rectangle's edge
        {12, 14, 12, 14},
        {2, 14, 2, 2},  // translucent at both ends, no opaque run
    };
    ASSERT_EQ(rows.top, 1);
    ASSERT_EQ(rows.rows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const TexelRow& r = rows.rows[(size_t)i];
        EXPECT_EQ(r.first, want[i].first);
        EXPECT_EQ(r.end, want[i].end);
        EXPECT_EQ(r.opaqueEnd - r.opaqueFirst, want[i].opaqueEnd - want[i].opaqueFirst);
        if (want[i].opaqueEnd > want[i].opaqueFirst) {
            EXPECT_EQ(r.opaqueFirst, want[i].opaqueFirst);
        }
    }
    EXPECT_TRUE(rows.opaque);
    EXPECT_FALSE(texelRows((const Uint8*)texels.data(), kW * 4, 2, 2, 14, 3).opaque);  // runs of three and five
    const TexelRows clear = texelRows((const Uint8*)texels.data(), kW * 4, 2, 0, 7, 1);
    EXPECT_EQ(clear.rows[0].first, clear.rows[0].end);
}

// Shapes as sprites have them, each in a rectangle of a larger sheet whose other texels are
// opaque: the core never reaches past a clear or translucent texel or out of the rectangle, and
// fills most of what is opaque where the shape is round.
TEST(OpaqueCoreTest, EveryPointInsideLiesInAnOpaqueTexelOfTheRectangle) {
    const int kSheetW = 150, kSheetH = 110;
    const struct {
        const char* name;
        int x0, y0, w, h;  // the rectangle in the sheet
        int alpha;         // 0: the fish; 1: all opaque; 2: all clear; 3: a ring; 4: a thin cross;
                           // 5: opaque to the rectangle's edges but for a clear texel in each corner
        double leastShare;  // of the rectangle's opaque texels inside the core
    } cases[] = {
        {"a fish", 10, 7, 120, 70, 0, 0.6},
        {"a small fish", 3, 80, 40, 24, 0, 0.6},
        {"opaque throughout", 20, 20, 33, 17, 1, 1.0},
        {"clear throughout", 20, 20, 33, 17, 2, 0},
        {"a ring round a clear middle", 40, 10, 60, 60, 3, 0.1},
        {"a cross too thin to count", 40, 10, 60, 60, 4, 0},
        {"to the edges, corners cut", 5, 5, 50, 40, 5, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Uint32> texels = shapedTexels(kSheetW, kSheetH, [&](int x, int y) {
            const int lx = x - c.x0, ly = y - c.y0;
            if (lx < 0 || ly < 0 || lx >= c.w || ly >= c.h) return 255;  // the sheet around
            switch (c.alpha) {
                case 0: return fishAlpha(lx, ly, c.w, c.h);
                case 1: return 255;
                case 2: return 0;
                case 3: {
                    const double r = std::hypot(lx + 0.5 - c.w / 2.0, ly + 0.5 - c.h / 2.0);
                    return r > c.w * 0.25 && r < c.w * 0.48 ? 255 : 0;
                }
                case 4: return std::abs(lx - c.w / 2) < 2 || std::abs(ly - c.h / 2) < 2 ? 255 : 0;
                default: return (lx == 0 || lx == c.w - 1) && (ly == 0 || ly == c.h - 1) ? 0 : 255;
            }
        });
        const TexelOctagon core =
            opaqueCore((const Uint8*)texels.data(), kSheetW * 4, c.x0, c.y0, c.x0 + c.w, c.y0 + c.h);
        if (c.leastShare == 0) {
            EXPECT_TRUE(core.empty());
            continue;
        }
        ASSERT_FALSE(core.empty());
        std::vector<bool> inside((size_t)kSheetW * kSheetH, false);
        int wrong = 0;
        eachPointInside(core, [&](double u, double v) {
            const int x = (int)std::floor(u), y = (int)std::floor(v);
            const bool ok = x >= c.x0 && y >= c.y0 && x < c.x0 + c.w && y < c.y0 + c.h &&
                            texels[(size_t)y * kSheetW + x] >> 24 == 255;
            if (!ok && wrong++ < 3) ADD_FAILURE() << "point " << u << "," << v << " lies in texel " << x << "," << y;
            if (ok) inside[(size_t)y * kSheetW + x] = true;
        });
        EXPECT_EQ(wrong, 0);
        int opaque = 0, covered = 0;
        for (int y = c.y0; y < c.y0 + c.h; ++y)
            for (int x = c.x0; x < c.x0 + c.w; ++x) {
                opaque += texels[(size_t)y * kSheetW + x] >> 24 == 255;
                covered += inside[(size_t)y * kSheetW + x];
            }
        EXPECT_GE(covered, c.leastShare * opaque) << covered << " of " << opaque;
    }
}

// Quads and copies of a fish turned every way, scaled, mirrored, a texel a pixel, over the
// texture's edges and cut by the clip box mark groups of pixels as covered; each marked group
// comes out the same over two different backgrounds, so it is opaque whatever lay under it. A
// translucent sprite's rim and its clear eye never count. Corners between whole pixels mark
// nothing.
TEST(OpaqueCoreTest, MarkedGroupsComeOutTheSameWhateverLayUnder) {
    const int kW = 64, kH = 40, kSize = 200;
    const std::vector<Uint32> texels = shapedTexels(kW, kH, [](int x, int y) { return fishAlpha(x, y, kW, kH); });
    const TexelOctagon core = opaqueCore((const Uint8*)texels.data(), kW * 4, 0, 0, kW, kH);
    ASSERT_FALSE(core.empty());
    const TexelRows rows = texelRows((const Uint8*)texels.data(), kW * 4, 0, 0, kW, kH);
    ASSERT_TRUE(rows.opaque);
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    const int kClip[4] = {3, 5, kSize - 2, kSize - 7};
    const int kGroups = (kClip[2] + 7) / 8;
    long markedGroups = 0;
    for (int n = 0; n < 160; ++n) {
        const int form = n % 8;  // 6: a copy; 7: a copy past the texture's edges (and between texels)
        const double angle = n * 0.41, cs = std::cos(angle), sn = std::sin(angle);
        const double scale = form == 1 ? 0.7 : form == 2 ? 3.1 : form == 3 ? -1.6 : 1 + (n % 5) * 0.3;
        const double cx = 40 + (n * 37) % 120, cy = 30 + (n * 53) % 140;
        const bool fractional = form == 5;
        SCOPED_TRACE("quad " + std::to_string(n));
        std::vector<Uint16> ids((size_t)(kClip[3] - kClip[1]) * kGroups, 0), rowLast(kClip[3] - kClip[1], 0);
        const BlitCover cover{ids.data(), rowLast.data(), kGroups, kClip[1]};
        std::vector<Uint32> frames[2];
        for (int back = 0; back < 2; ++back) {
            std::vector<Uint32>& frame = frames[back];
            for (int i = 0; i < kSize * kSize; ++i)
                frame.push_back(back ? 0xff000000u | (Uint32)(i * 2654435761u >> 8) : 0x00123456u);
            BlitPixels bp{(Uint8*)frame.data(), kSize * 4, (const Uint8*)texels.data(), kW * 4, kW, kH,
                          kClip[0], kClip[1], kClip[2], kClip[3], order};
            const Uint8 plain[4] = {255, 255, 255, 255}, tinted[4] = {255, 90, 30, 255};
            const Uint8* colour = n % 3 ? plain : tinted;
            if (form >= 6) {
                const int x0 = (int)cx - kW / 2, y0 = (int)cy - kH / 2;
                // Past the texture's edges, or between texels and past them.
                const double u0 = form == 6 ? 0 : n % 16 == 7 ? -5 : 2.6, v0 = form == 6 ? 0 : n % 16 == 7 ? 3 : -1.7;
                if (back == 0) coverRect(bp, x0, y0, x0 + kW + 8, y0 + kH, u0, v0, rows, cover, n + 1);
                blitRect(bp, x0, y0, x0 + kW + 8, y0 + kH, u0, v0, colour);
                continue;
            }
            auto corner = [&](double u, double v) {
                const double x = (u - kW / 2.0) * scale, y = (v - kH / 2.0) * std::fabs(scale);
                double px = cx + x * cs - y * sn, py = cy + x * sn + y * cs;
                if (!fractional) {
                    px = std::floor(px);
                    py = std::floor(py);
                }
                return BlitCorner{px, py, u * (kW - 1) / kW, v * (kH - 1) / kH};
            };
            const BlitCorner a = corner(0, 0), b = corner(kW, 0), c = corner(kW, kH), d = corner(0, kH);
            if (back == 0) {
                coverTriangle(bp, a, b, c, core, cover, n + 1);
                coverTriangle(bp, a, c, d, core, cover, n + 1);
            }
            blitTriangle(bp, a, b, c, colour);
            blitTriangle(bp, a, c, d, colour);
        }
        int marked = 0, wrong = 0;
        for (int y = kClip[1]; y < kClip[3]; ++y)
            for (int g = 0; g < kGroups; ++g) {
                if (ids[(size_t)(y - kClip[1]) * kGroups + g] == 0) continue;
                ++marked;
                EXPECT_EQ(rowLast[y - kClip[1]], n + 1);
                for (int x = g * 8; x < g * 8 + 8; ++x) {
                    const bool same =
                        x >= kClip[0] && x < kClip[2] && frames[0][y * kSize + x] == frames[1][y * kSize + x];
                    if (!same && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " marked but not opaque";
                }
            }
        EXPECT_EQ(wrong, 0);
        if (fractional) EXPECT_EQ(marked, 0);
        else EXPECT_GT(marked, 0);
        markedGroups += marked;
    }
    EXPECT_GT(markedGroups, 5000);
}
