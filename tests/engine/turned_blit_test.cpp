// The turned-quad blitter writing frames of each 32-bit order it takes, from texels of either
// order: every pair gives the same colours as the ARGB8888 frame from ARGB8888 texels (which the
// backend tests hold against SDL's own filling), and other formats are refused.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <SDL.h>
#include <string>
#include <vector>
#include "../../engine/src/backend/TurnedBlit.h"

using namespace cocos2d;
using namespace cocos2d::backend;

namespace {

const int kFrame = 64, kTexW = 12, kTexH = 10;

// Texels with red, green and blue all different, alpha from transparent to opaque.
std::vector<Uint8> texelsRgba() {
    std::vector<Uint8> rgba;
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x) {
            Uint8 px[4] = {(Uint8)(20 * x), (Uint8)(250 - 20 * y), (Uint8)(90 + 7 * (x + y)),
                           (Uint8)(x + y < 3 ? 0 : y > 6 ? 120 : 255)};
            rgba.insert(rgba.end(), px, px + 4);
        }
    return rgba;
}

struct Drawn {
    std::vector<Uint32> argb;  // the frame as ARGB8888, alpha dropped
};

// Draws the triangles over a background into a frame of frameFormat from texels of texelFormat.
Drawn draw(Uint32 frameFormat, Uint32 texelFormat, const Uint8 colour[4]) {
    Drawn out;
    std::vector<Uint8> rgba = texelsRgba();
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kTexW, kTexH, 32, kTexW * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* texels = SDL_ConvertSurfaceFormat(source, texelFormat, 0);
    SDL_FreeSurface(source);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kFrame, kFrame, 32, frameFormat);
    EXPECT_TRUE(texels && frame);
    if (!texels || !frame) return out;
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < kFrame; ++x) {
            SDL_Rect r{x, y, 1, 1};
            SDL_FillRect(frame, &r, SDL_MapRGBA(frame->format, (Uint8)(4 * x), 60, (Uint8)(255 - 3 * y), 255));
        }
    BlitOrder order;
    EXPECT_TRUE(blitOrder(frameFormat, texelFormat, &order));
    BlitPixels bp{(Uint8*)frame->pixels, frame->pitch, (const Uint8*)texels->pixels, texels->pitch, kTexW, kTexH,
                  4, 2, kFrame - 3, kFrame - 5, order};
    // A quad turned by about 35 degrees and stretched past the clip box, and a small mirrored
    // triangle on its own.
    const BlitCorner a{10, 50, 0, kTexH - 1}, b{45, 70, kTexW - 1, kTexH - 1}, c{70, 20, kTexW - 1, 0},
        d{30, -5, 0, 0};
    blitTriangle(bp, a, b, c, colour);
    blitTriangle(bp, a, c, d, colour);
    blitTriangle(bp, BlitCorner{50, 50, kTexW - 1, 0}, BlitCorner{62, 58, 0, 0}, BlitCorner{55, 63, 0, kTexH - 1},
                 colour);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < kFrame; ++x)
            out.argb.push_back(((const Uint32*)((const Uint8*)argb->pixels + y * argb->pitch))[x] & 0xffffffu);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(texels);
    return out;
}

// w x h texels of random colours, mostly clear or opaque as sprites are, some of each alpha
// between.
std::vector<Uint32> randomTexels(int w, int h, Uint32 seed) {
    std::vector<Uint32> texels((size_t)w * h);
    for (Uint32& t : texels) {
        seed = seed * 1103515245u + 12345u;
        const Uint32 pick = seed >> 28;
        const Uint32 a = pick < 5 ? 0 : pick < 11 ? 255 : (seed >> 8) & 255;
        t = a << 24 | (seed >> 4 & 0xffffffu);
    }
    return texels;
}

}  // namespace

TEST(TurnedBlitTest, EveryFrameAndTexelOrderGivesTheSameColours) {
    const Uint32 frames[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888,
                             SDL_PIXELFORMAT_BGR888};
    const Uint32 texelFormats[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888};
    const struct {
        const char* name;
        Uint8 colour[4];
    } colours[] = {
        {"plain", {255, 255, 255, 255}},
        {"tinted", {255, 120, 10, 255}},
        {"tinted, translucent", {40, 200, 255, 150}},
    };
    const Uint8 unseen[4] = {0, 0, 0, 0};
    const Drawn background = draw(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, unseen);
    for (const auto& c : colours) {
        SCOPED_TRACE(c.name);
        const Drawn want = draw(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, c.colour);
        int changed = 0;
        for (size_t i = 0; i < want.argb.size(); ++i) changed += want.argb[i] != background.argb[i];
        ASSERT_GT(changed, 500);  // the triangles drew something
        for (Uint32 frame : frames)
            for (Uint32 texel : texelFormats) {
                SCOPED_TRACE(std::string(SDL_GetPixelFormatName(frame)) + " from " + SDL_GetPixelFormatName(texel));
                const Drawn got = draw(frame, texel, c.colour);
                ASSERT_EQ(got.argb.size(), want.argb.size());
                int wrong = 0;
                size_t first = 0;
                for (size_t i = 0; i < want.argb.size(); ++i)
                    if (got.argb[i] != want.argb[i] && wrong++ == 0) first = i;
                EXPECT_EQ(wrong, 0) << "first at " << first % kFrame << "," << first / kFrame << ": " << std::hex
                                    << got.argb[first] << " want " << want.argb[first];
            }
    }
}

TEST(TurnedBlitTest, OtherPixelFormatsAreRefused) {
    const struct {
        Uint32 frame, texel;
    } refused[] = {
        {SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_ARGB8888}, {SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_ARGB8888},    {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_ARGB2101010, SDL_PIXELFORMAT_ARGB8888}, {SDL_PIXELFORMAT_UNKNOWN, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888},   {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGBA8888},
        {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888},
    };
    for (const auto& r : refused) {
        BlitOrder order;
        EXPECT_FALSE(blitOrder(r.frame, r.texel, &order))
            << SDL_GetPixelFormatName(r.frame) << " from " << SDL_GetPixelFormatName(r.texel);
    }
}

// Every texel alpha over frames of every alpha, in runs long and short (rows of 1 to 9 pixels, so
// both the wide and the single-pixel filling meet each case), drawn 1:1 without colour: each pixel
// is the texel blended over the frame, rounded to nearest.
TEST(TurnedBlitTest, EveryAlphaBlendsRoundedOverEveryFrameAlpha) {
    const int kW = 256, kH = 9;
    std::vector<Uint32> texels(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            texels[y * kW + x] = (Uint32)((x + 37 * y) & 255) << 24 | (Uint32)(x * 7 % 256) << 16 |
                                 (Uint32)(255 - x) << 8 | (Uint32)((x * 13 + y) & 255);
    auto frameAt = [](int x, int y) {
        return (Uint32)((x * 5 + 101 * y) & 255) << 24 | (Uint32)(y * 29 % 256) << 16 | (Uint32)(x * 3 % 256) << 8 |
               (Uint32)((x + y) * 11 % 256);
    };
    const struct {
        const char* name;
        Uint32 texelFormat;
    } orders[] = {{"same order", SDL_PIXELFORMAT_ARGB8888}, {"swapped", SDL_PIXELFORMAT_ABGR8888}};
    const Uint8 plain[4] = {255, 255, 255, 255};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.name);
        std::vector<Uint32> texelsIn(texels);
        if (o.texelFormat == SDL_PIXELFORMAT_ABGR8888)
            for (Uint32& t : texelsIn) t = (t & 0xff00ff00u) | (t >> 16 & 255) | (t & 255) << 16;
        std::vector<Uint32> frame(kW * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) frame[y * kW + x] = frameAt(x, y);
        BlitOrder order;
        ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, o.texelFormat, &order));
        BlitPixels bp{(Uint8*)frame.data(), kW * 4, (const Uint8*)texelsIn.data(), kW * 4, kW, kH, 0, 0, kW, kH,
                      order};
        // Row y holds runs y + 1 pixels long, each a quad of its own; texel (x, y) lands on pixel (x, y).
        for (int y = 0; y < kH; ++y)
            for (int x0 = 0; x0 < kW; x0 += y + 1) {
                const double x1 = std::min(kW, x0 + y + 1);
                const BlitCorner a{(double)x0, (double)y, (double)x0, (double)y}, b{x1, (double)y, x1, (double)y},
                    c{x1, y + 1.0, x1, y + 1.0}, d{(double)x0, y + 1.0, (double)x0, y + 1.0};
                blitTriangle(bp, a, b, c, plain);
                blitTriangle(bp, a, c, d, plain);
            }
        auto round255 = [](Uint32 x) { return (2 * x + 255) / 510; };
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Uint32 s = texels[y * kW + x], f = frameAt(x, y), a = s >> 24, keep = 255 - a;
                Uint32 want = (a + round255((f >> 24) * keep)) << 24;
                for (int shift : {16, 8, 0})
                    want |= round255((s >> shift & 255) * a + (f >> shift & 255) * keep) << shift;
                if (frame[y * kW + x] != want && wrong++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << frame[y * kW + x] << " want "
                                  << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Every texel channel and alpha over every frame channel, plain and tinted, drawn eight pixels at
// a time: each channel is the texel's (times the tint's, rounded) blended over the frame's,
// rounded to nearest.
TEST(TurnedBlitTest, EveryChannelBlendsRoundedOverEveryFrameChannel) {
    const int kSide = 256, kPasses = 86;
    // Texel (x, y): alpha x, each channel y. In pass p the frame's red is p, its green p + 86 and
    // its blue p + 172 (so the passes meet every texel channel over every frame channel), and its
    // alpha 3p and the row's remainder by 3 (every texel alpha over every frame alpha).
    std::vector<Uint32> texels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) texels[y * kSide + x] = (Uint32)x << 24 | (Uint32)y * 0x010101u;
    auto frameOf = [](Uint32 p, int y) {
        return std::min<Uint32>(255, 3 * p + y % 3) << 24 | p << 16 | (p + 86) << 8 | std::min<Uint32>(255, p + 172);
    };
    auto round255 = [](Uint32 x) { return (2 * x + 255) / 510; };
    const Uint8 plain[4] = {255, 255, 255, 255}, tint[4] = {200, 77, 255, 140};
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    std::vector<Uint32> frame(kSide * kSide);
    for (const Uint8* colour : {plain, tint}) {
        SCOPED_TRACE(colour == plain ? "plain" : "tinted");
        int wrong = 0;
        for (Uint32 p = 0; p < kPasses; ++p) {
            for (int i = 0; i < kSide * kSide; ++i) frame[i] = frameOf(p, i / kSide);
            BlitPixels bp{(Uint8*)frame.data(), kSide * 4, (const Uint8*)texels.data(), kSide * 4, kSide, kSide,
                          0, 0, kSide, kSide, order};
            blitRect(bp, 0, 0, kSide, kSide, 0, 0, colour);
            for (int i = 0; i < kSide * kSide; ++i) {
                const Uint32 s = texels[i], d = frameOf(p, i / kSide);
                const Uint32 a = round255((s >> 24) * colour[3]), keep = 255 - a;
                Uint32 want = (a + round255((d >> 24) * keep)) << 24;
                for (int k = 0; k < 3; ++k) {
                    const int shift = 16 - 8 * k;
                    const Uint32 t = round255((s >> shift & 255) * colour[k]);
                    want |= round255(t * a + (d >> shift & 255) * keep) << shift;
                }
                if (frame[i] != want && wrong++ < 5)
                    ADD_FAILURE() << "texel " << std::hex << s << " over " << d << ": " << frame[i] << " want "
                                  << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Rows whose ends lie over clear cells are trimmed: quads turned every way, stretched past the
// texture's edges (whose texels are held at the edge) and the clip box, mirrored, tinted and
// translucent, and upright a texel a pixel, draw the same pixels with the cells as without,
// whether plain rows are drawn eight pixels at a time (which leaves their ends untrimmed) or not.
// Pixels left out unread as their texels are clear: those over clear cells at the ends of rows,
// those outside the hull of the texels that aren't (the rows trimmed to it, the texels of what is
// left stepped on exactly as along the whole row), and, in copies, those outside each texel
// row's span of texels that aren't clear (copies on the texture, past its edges, between texels).
TEST(TurnedBlitTest, LeavingOutClearCellsOrWhatLiesOutsideTheHullChangesNoPixel) {
    const int kW = 45, kH = 38, kSize = 120;
    // Clear but for: two cells filled whole, scattered texels (one to a cell in places), a
    // translucent blob with a clear hole, and stripes along the right and bottom edges.
    std::vector<Uint32> texels(kW * kH, 0x00ffffffu);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dx = x - 34, dy = y - 16, r2 = dx * dx + dy * dy;
            Uint32 a = 0;
            if (r2 < 60 && r2 > 6) a = r2 < 30 ? 255 : 140;
            if ((x * 7 + y * 3) % 23 == 0 && x < 20 && y > 26) a = 255;
            if (x >= 8 && x < 16 && y < 16) a = 180;
            if ((x == kW - 1 && y > 20 && y < 30) || (y == kH - 1 && x > 5 && x < 17)) a = 200;
            if (a) texels[y * kW + x] = a << 24 | (Uint32)(x * 5) << 16 | (Uint32)(y * 6) << 8 | 77u;
        }
    const std::vector<Uint8> clear = clearCells((const Uint8*)texels.data(), kW * 4, kW, kH);
    ASSERT_EQ(clear.size(), 6u * 5u);
    int clearCount = 0;
    for (Uint8 c : clear) clearCount += c;
    EXPECT_GT(clearCount, 5);
    EXPECT_EQ(clear[4 * 6 + 5], 1);  // the bottom-right corner
    EXPECT_EQ(clear[3 * 6 + 5], 0);  // the right stripe
    EXPECT_EQ(clear[1 * 6 + 3], 0);  // the blob
    EXPECT_EQ(clear[1 * 6 + 1], 0);  // filled
    EXPECT_EQ(clear[1 * 6 + 2], 1);  // beside it
    const TexelShape shape = texelShape((const Uint8*)texels.data(), kW * 4, kW, kH, 0, 0, kW, kH, false);
    ASSERT_TRUE(shape.trims);
    const TexelShape clearShape = texelShape((const Uint8*)texels.data(), kW * 4, kW, kH, 18, 20, 25, 25, false);
    ASSERT_TRUE(clearShape.hull.empty());

    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    const Uint8 colours[][4] = {{255, 255, 255, 255}, {200, 90, 255, 255}, {255, 255, 255, 120}};
    for (bool wide : {false, true})
        for (int turn = 0; turn < 36; ++turn)
            for (int form = 0; form < 5; ++form) {
                if (form >= 3 && turn != 0) continue;
                SCOPED_TRACE("turned " + std::to_string(turn * 10) + " degrees, form " + std::to_string(form) +
                             (wide ? ", wide rows" : ", narrow rows"));
                const bool wasWide = useWideRows(wide);
                const double angle = turn * 3.14159265358979 / 18, cs = std::cos(angle), sn = std::sin(angle);
                const double scale = form == 0 ? 2.3 : form == 1 ? 0.9 : form == 2 ? 1.6 : 1, mirror = form == 2 ? -1 : 1;
                // The texture and, at every other turn, two texels past each edge (just the texture
                // for the copy), centred in the frame. A hull holds only on the texture.
                const double past = form == 3 || turn % 2 ? 0 : 2;
                auto corner = [&](double u, double v) {
                    const double x = (u - kW / 2.0) * scale * mirror, y = (v - kH / 2.0) * scale;
                    return BlitCorner{kSize / 2.0 + x * cs - y * sn, kSize / 2.0 + x * sn + y * cs, u, v};
                };
                const BlitCorner a = corner(-past, -past), b = corner(kW + past, -past),
                                 c = corner(kW + past, kH + past), d = corner(-past, kH + past);
                // Drawn whole, then leaving out clear cells, then trimmed to the hull, then (the
                // copies) to the rows.
                std::vector<Uint32> frames[4];
                for (int way = 0; way < 4; ++way) {
                    std::vector<Uint32>& frame = frames[way];
                    for (int i = 0; i < kSize * kSize; ++i)
                        frame.push_back(0xff000000u | (Uint32)(i * 2654435761u >> 8));
                    BlitPixels bp{(Uint8*)frame.data(), kSize * 4, (const Uint8*)texels.data(), kW * 4, kW, kH, 3, 1,
                                  kSize - 2, kSize - 4, order};
                    if (way == 1) {
                        bp.clear = clear.data();
                        bp.clearPitch = 6;
                    }
                    const TexelOctagon* hull = way == 2 && past == 0 ? &shape.hull : nullptr;
                    if (form == 4) {
                        // Copies: the whole texture, a part of it that is all clear, the texture
                        // and texels past its edges, and the texture between texels, partly out
                        // of the clip box.
                        const TexelRows* rows = way == 3 ? &shape.rows : nullptr;
                        blitRect(bp, 31, 40, 31 + kW, 40 + kH, 0, 0, colours[0], hull, rows);
                        blitRect(bp, 5, 7, 12, 12, 18, 20, colours[0], way == 2 ? &clearShape.hull : nullptr,
                                 way == 3 ? &clearShape.rows : nullptr);
                        blitRect(bp, 2, 60, 2 + kW + 9, 60 + kH + 7, -4.5, -3.25, colours[1], nullptr, rows);
                        blitRect(bp, kSize - kW + 6, -5, kSize + 6, kH - 5, 0.7, 0.45, colours[2], nullptr, rows);
                        continue;
                    }
                    if (way == 3) continue;
                    blitTriangle(bp, a, b, c, colours[form % 3], hull);
                    blitTriangle(bp, a, c, d, colours[form % 3], hull);
                }
                useWideRows(wasWide);
                int changed = 0, wrong = 0;
                for (int i = 0; i < kSize * kSize; ++i) {
                    changed += frames[0][i] != (0xff000000u | (Uint32)(i * 2654435761u >> 8));
                    wrong += frames[1][i] != frames[0][i] || frames[2][i] != frames[0][i] ||
                             (form == 4 && frames[3][i] != frames[0][i]);
                }
                EXPECT_GT(changed, 150);
                EXPECT_EQ(wrong, 0);
            }
}

// Rows drawn eight pixels at a time (where the processor can) against four at a time and
// single pixels: the same frame for quads turned every way, scaled down and up, a texel a pixel,
// mirrored, partly off the frame, over texels of every alpha, from texels in either order, plain
// and tinted.
TEST(TurnedBlitTest, WideRowsDrawTheSamePixels) {
    const int kW = 70, kH = 50, kSize = 220;
    const std::vector<Uint32> texels = randomTexels(kW, kH, 12345);
    const struct {
        const char* name;
        double scale, mirror, cx, cy;
        Uint8 colour[4];
    } forms[] = {
        {"plain", 1.7, 1, kSize / 2.0, kSize / 2.0, {255, 255, 255, 255}},
        {"a texel a pixel", 1, 1, kSize / 2.0, kSize / 2.0, {255, 255, 255, 255}},
        {"scaled down", 0.45, 1, kSize / 2.0, kSize / 2.0, {255, 255, 255, 255}},
        {"scaled up, mirrored", 2.9, -1, kSize / 2.0, kSize / 2.0, {255, 255, 255, 255}},
        {"over the left and top edges", 2.2, 1, 20, 15, {255, 255, 255, 255}},
        {"over the right and bottom edges", 2.2, -1, kSize - 10, kSize - 25, {255, 255, 255, 255}},
        {"tinted", 1.3, 1, kSize / 2.0, kSize / 2.0, {200, 90, 255, 255}},
        {"translucent", 1.3, 1, kSize / 2.0, kSize / 2.0, {255, 255, 255, 120}},
    };
    const Uint32 texelFormats[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888};
    for (Uint32 texelFormat : texelFormats)
        for (const auto& f : forms)
            for (int turn = 0; turn < 360; turn += 25) {
                SCOPED_TRACE(std::string(f.name) + ", turned " + std::to_string(turn) + " from " +
                             SDL_GetPixelFormatName(texelFormat));
                BlitOrder order;
                ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, texelFormat, &order));
                const double angle = turn * 3.14159265358979 / 180, cs = std::cos(angle), sn = std::sin(angle);
                auto corner = [&](double u, double v) {
                    const double x = (u - kW / 2.0) * f.scale * f.mirror, y = (v - kH / 2.0) * f.scale;
                    return BlitCorner{std::floor(f.cx + x * cs - y * sn), std::floor(f.cy + x * sn + y * cs), u, v};
                };
                const BlitCorner a = corner(0, 0), b = corner(kW - 1, 0), c = corner(kW - 1, kH - 1),
                                 d = corner(0, kH - 1);
                std::vector<Uint32> frames[2];
                for (int wide = 0; wide < 2; ++wide) {
                    std::vector<Uint32>& frame = frames[wide];
                    for (int i = 0; i < kSize * kSize; ++i)
                        frame.push_back((Uint32)(i * 2654435761u) | (i % 3 ? 0xff000000u : 0u));
                    const bool was = useWideRows(wide == 1);
                    BlitPixels bp{(Uint8*)frame.data(), kSize * 4, (const Uint8*)texels.data(), kW * 4, kW, kH, 2, 3,
                                  kSize - 1, kSize - 2, order};
                    blitTriangle(bp, a, b, c, f.colour);
                    blitTriangle(bp, a, c, d, f.colour);
                    useWideRows(was);
                }
                int changed = 0, wrong = 0;
                for (int i = 0; i < kSize * kSize; ++i) {
                    changed += frames[0][i] != ((Uint32)(i * 2654435761u) | (i % 3 ? 0xff000000u : 0u));
                    if (frames[1][i] != frames[0][i] && wrong++ < 3)
                        ADD_FAILURE() << "at " << i % kSize << "," << i / kSize << ": " << std::hex << frames[1][i]
                                      << " want " << frames[0][i];
                }
                EXPECT_GT(changed, 300);
                EXPECT_EQ(wrong, 0);
            }
}

// A copy a texel a pixel against the two triangles of the same rectangle: the same frame inside
// the texture, over its edges (texels held at the edge), cut by the clip box, tinted and
// translucent, from texels in either order, drawn eight pixels at a time or not.
TEST(TurnedBlitTest, CopiesDrawWhatTheirTwoTrianglesDraw) {
    const int kW = 37, kH = 29, kSize = 90;
    const std::vector<Uint32> texels = randomTexels(kW, kH, 777);
    const std::vector<Uint8> clear = clearCells((const Uint8*)texels.data(), kW * 4, kW, kH);
    const struct {
        const char* name;
        int x0, y0, x1, y1;
        double u0, v0;
        Uint8 colour[4];
    } cases[] = {
        {"the whole texture", 10, 12, 10 + kW, 12 + kH, 0, 0, {255, 255, 255, 255}},
        {"a frame of it", 30, 20, 47, 31, 9, 6, {255, 255, 255, 255}},
        {"a sliver", 5, 70, 6, 85, 20, 3, {255, 255, 255, 255}},
        {"over the texture's edges", 20, 20, 70, 65, -4, -3, {255, 255, 255, 255}},
        {"cut by the clip box", -6, -5, 31, 24, 0, 0, {255, 255, 255, 255}},
        {"past the clip box's far side", 70, 75, 70 + kW, 75 + kH, 0, 0, {255, 255, 255, 255}},
        {"tinted", 12, 40, 12 + kW, 40 + kH, 0, 0, {200, 90, 255, 255}},
        {"translucent", 40, 8, 40 + kW, 8 + kH, 0, 0, {255, 255, 255, 120}},
        {"empty", 40, 40, 40, 60, 0, 0, {255, 255, 255, 255}},
    };
    const Uint32 texelFormats[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888};
    for (Uint32 texelFormat : texelFormats)
        for (bool wide : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " from " + SDL_GetPixelFormatName(texelFormat) +
                             (wide ? ", wide rows" : ", narrow rows"));
                BlitOrder order;
                ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, texelFormat, &order));
                const bool was = useWideRows(wide);
                std::vector<Uint32> frames[2];
                for (int copy = 0; copy < 2; ++copy) {
                    std::vector<Uint32>& frame = frames[copy];
                    for (int i = 0; i < kSize * kSize; ++i) frame.push_back(0xff000000u | (Uint32)(i * 2654435761u >> 8));
                    BlitPixels bp{(Uint8*)frame.data(), kSize * 4, (const Uint8*)texels.data(), kW * 4, kW, kH, 1, 2,
                                  kSize - 3, kSize - 1, order};
                    bp.clear = clear.data();
                    bp.clearPitch = (kW + 7) / 8;
                    if (copy) {
                        blitRect(bp, c.x0, c.y0, c.x1, c.y1, c.u0, c.v0, c.colour);
                    } else {
                        const double w = c.x1 - c.x0, h = c.y1 - c.y0;
                        const BlitCorner a{(double)c.x0, (double)c.y0, c.u0, c.v0},
                            b{(double)c.x1, (double)c.y0, c.u0 + w, c.v0}, d{(double)c.x1, (double)c.y1, c.u0 + w, c.v0 + h},
                            e{(double)c.x0, (double)c.y1, c.u0, c.v0 + h};
                        blitTriangle(bp, a, b, d, c.colour);
                        blitTriangle(bp, a, d, e, c.colour);
                    }
                }
                useWideRows(was);
                int wrong = 0;
                for (int i = 0; i < kSize * kSize; ++i)
                    if (frames[1][i] != frames[0][i] && wrong++ < 3)
                        ADD_FAILURE() << "at " << i % kSize << "," << i / kSize << ": " << std::hex << frames[1][i]
                                      << " want " << frames[0][i];
                EXPECT_EQ(wrong, 0);
            }
}

// Each triangle fills exactly the pixels whose centres lie inside it, a centre on an edge going
// to one side only, so two triangles that share an edge never both draw a pixel: random triangles
// with corners on whole pixels and between them, level and upright edges, slivers, and triangles
// past the clip box, each also drawn as two halves cut from a corner to a point of the edge
// across.
TEST(TurnedBlitTest, RowsFillExactlyThePixelsWhoseCentresLieInside) {
    const int kSize = 64;
    const std::vector<Uint32> white(4, 0xffffffffu);
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    // Inside by the edge functions, as the blitter defines it.
    auto inside = [](BlitCorner c0, BlitCorner c1, BlitCorner c2, double px, double py) {
        double area = (c1.x - c0.x) * (c2.y - c0.y) - (c2.x - c0.x) * (c1.y - c0.y);
        if (area < 0) {
            std::swap(c1, c2);
            area = -area;
        }
        if (!(area > 1e-9)) return false;
        const BlitCorner* c[3] = {&c0, &c1, &c2};
        for (int k = 0; k < 3; ++k) {
            const BlitCorner& a = *c[k];
            const BlitCorner& b = *c[(k + 1) % 3];
            const double A = a.y - b.y, B = b.x - a.x, C = a.x * b.y - b.x * a.y;
            const double e = (A * px + B * py) + C;
            if (e < 0 || (e == 0 && !(A > 0 || (A == 0 && B < 0)))) return false;
        }
        return true;
    };
    Uint32 seed = 99;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const Uint8 plain[4] = {255, 255, 255, 255}, faint[4] = {255, 255, 255, 8};
    int filled = 0;
    for (int n = 0; n < 3000; ++n) {
        SCOPED_TRACE("triangle " + std::to_string(n));
        const int form = n % 5;
        BlitCorner c[3];
        for (int k = 0; k < 3; ++k) {
            double x = (double)(next() % 90) - 13, y = (double)(next() % 90) - 13;
            if (form >= 2) {
                x += (double)(next() % 8) / 8;
                y += (double)(next() % 8) / 8;
            }
            c[k] = BlitCorner{x, y, 0.5, 0.5};
        }
        if (form == 3) c[2].y = c[1].y;  // a level edge
        if (form == 4) c[2].x = c[0].x;  // an upright edge
        std::vector<Uint32> frame(kSize * kSize, 0u), halves(kSize * kSize, 0u);
        BlitPixels bp{(Uint8*)frame.data(), kSize * 4, (const Uint8*)white.data(), 8, 2, 2, 1, 2, kSize - 3, kSize - 1,
                      order};
        blitTriangle(bp, c[0], c[1], c[2], plain);
        // Two halves, cut from the first corner to a point of the edge across, faint enough that
        // a pixel drawn twice shows.
        const double t = (double)(next() % 7 + 1) / 8;
        const BlitCorner m{c[1].x + (c[2].x - c[1].x) * t, c[1].y + (c[2].y - c[1].y) * t, 0.5, 0.5};
        BlitPixels hp = bp;
        hp.frame = (Uint8*)halves.data();
        blitTriangle(hp, c[0], c[1], m, faint);
        blitTriangle(hp, c[0], m, c[2], faint);
        int wrong = 0, twice = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool in = x >= 1 && x < kSize - 3 && y >= 2 && y < kSize - 1 &&
                                inside(c[0], c[1], c[2], x + 0.5, y + 0.5);
                const Uint32 p = frame[y * kSize + x];
                filled += p != 0;
                if ((p != 0) != in && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << (in ? " left empty" : " filled outside");
                // Once is the faint white over nothing; twice would be brighter.
                const Uint32 h = halves[y * kSize + x];
                twice += h != 0 && h != 0x08080808u;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(twice, 0);
    }
    EXPECT_GT(filled, 100000);
}
