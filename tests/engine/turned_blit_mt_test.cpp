// Turned triangles and copies drawn in bands by several threads: the frame comes out exactly as
// drawn one by one on one thread, whatever the quads' turn, size, mirroring, clip, colour or
// overlap; and the SDL backend, which queues them, draws them in their place among everything
// else.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "../../engine/src/backend/BlitBands.h"
#include "../../engine/src/backend/TurnedBlit.h"
#include "../../engine/src/backend/TurnedPictures.h"
#include "CCRenderer.h"
#include "EngineBackend.h"
#include "sprite_shapes.h"

using namespace cocos2d;
using namespace cocos2d::backend;

namespace {

const int kTexW = 40, kTexH = 28;

// Every texel different; alpha clear in a corner, translucent in a band, opaque elsewhere.
std::vector<Uint32> makeTexels() {
    std::vector<Uint32> texels(kTexW * kTexH);
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x) {
            const Uint32 a = x + y < 9 ? 0 : y > 20 ? 110 : 255;
            texels[y * kTexW + x] =
                a << 24 | (Uint32)(6 * x) << 16 | (Uint32)(9 * y) << 8 | (Uint32)(255 - 3 * (x + y));
        }
    return texels;
}

// A noisy opaque background.
std::vector<Uint32> makeFrame(int w, int h) {
    std::vector<Uint32> frame((size_t)w * h);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xff000000u | (Uint32)(i * 2654435761u >> 8);
    return frame;
}

struct Quad {
    const char* name;
    double degrees, sx, sy, cx, cy;  // scale (negative: mirrored), turn, centre in the frame
    Uint8 rgba[4];
    int clip[4];  // x0, y0, x1, y1; x1 0 for the whole frame
    bool copy = false;  // upright, a texel a pixel, drawn as a copy (degrees and scale unused)
};

// A copy's corner at the top left.
int copyX(const Quad& q) { return (int)std::floor(q.cx - kTexW / 2.0); }
int copyY(const Quad& q) { return (int)std::floor(q.cy - kTexH / 2.0); }

// The quad's two triangles, as the backend hands them over: texels spread over one fewer.
void quadCorners(const Quad& q, BlitCorner out[4]) {
    const double rad = q.degrees * 3.14159265358979 / 180, cs = std::cos(rad), sn = std::sin(rad);
    const double hx[4] = {-kTexW / 2.0, kTexW / 2.0, kTexW / 2.0, -kTexW / 2.0};
    const double hy[4] = {-kTexH / 2.0, -kTexH / 2.0, kTexH / 2.0, kTexH / 2.0};
    const double u[4] = {0, kTexW - 1.0, kTexW - 1.0, 0}, v[4] = {0, 0, kTexH - 1.0, kTexH - 1.0};
    for (int k = 0; k < 4; ++k) {
        const double x = hx[k] * q.sx, y = hy[k] * q.sy;
        out[k] = BlitCorner{std::floor(q.cx + cs * x - sn * y), std::floor(q.cy + sn * x + cs * y), u[k], v[k]};
    }
}

}  // namespace

// A table of quads, each drawn over all before it: in bands by three helpers and the caller, by
// the caller alone, and one at a time with blitTriangle (blitRect for a copy), all three frames
// equal.
TEST(BlitBandsTest, BandsDrawTheSamePixelsAsOneThread) {
    const int kW = 300, kH = 420;
    const Quad quads[] = {
        {"upright, huge", 0, 7, 14, 150, 210, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"30", 30, 2, 2, 100, 100, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"90", 90, 3, 3, 150, 200, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"137 small", 137, 0.6, 0.6, 40, 380, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"200 stretched", 200, 5, 1.5, 160, 250, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"-75 mirrored in x", -75, -3, 3, 200, 120, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"300 mirrored in y", 300, 2.5, -4, 90, 300, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"180 mirrored both ways", 180, -2, -2, 240, 330, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"20 half opacity", 20, 4, 4, 150, 150, {255, 255, 255, 128}, {0, 0, 0, 0}},
        {"70 tinted", 70, 4, 5, 120, 260, {255, 128, 0, 255}, {0, 0, 0, 0}},
        {"110 tinted, faint", 110, 6, 6, 170, 220, {100, 200, 255, 60}, {0, 0, 0, 0}},
        {"33 clipped", 33, 6, 6, 150, 210, {255, 255, 255, 255}, {60, 90, 230, 170}},
        {"250 clipped across bands", 250, 5, 9, 150, 210, {255, 255, 255, 200}, {0, 33, 300, 97}},
        {"15 over the left edge", 15, 4, 4, 5, 200, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"160 over the bottom corner", 160, 5, 5, 290, 410, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"45 over the top", 45, 5, 5, 100, -20, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"60 wholly below", 60, 2, 2, 150, 700, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"zero scale", 30, 0, 0, 150, 150, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"a speck", 30, 0.02, 0.02, 150.5, 150.5, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"a copy", 0, 1, 1, 120, 150, {255, 255, 255, 255}, {0, 0, 0, 0}, true},
        {"a tinted copy across bands, clipped", 0, 1, 1, 60, 64, {255, 128, 0, 200}, {50, 40, 300, 80}, true},
        {"a copy over the right edge", 0, 1, 1, 295, 30, {255, 255, 255, 255}, {0, 0, 0, 0}, true},
    };
    const std::vector<Uint32> texels = makeTexels();
    const std::vector<Uint8> clear = clearCells((const Uint8*)texels.data(), kTexW * 4, kTexW, kTexH);
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    auto pixelsFor = [&](std::vector<Uint32>& frame, const Quad& q) {
        BlitPixels bp{(Uint8*)frame.data(), kW * 4, (const Uint8*)texels.data(), kTexW * 4, kTexW, kTexH,
                      0, 0, kW, kH, order};
        if (q.clip[2] > 0) {
            bp.x0 = q.clip[0];
            bp.y0 = q.clip[1];
            bp.x1 = q.clip[2];
            bp.y1 = q.clip[3];
        }
        bp.clear = clear.data();
        bp.clearPitch = (kTexW + (1 << kClearCellShift) - 1) >> kClearCellShift;
        return bp;
    };
    auto drawNow = [&](const BlitPixels& bp, const Quad& q, const BlitCorner c[4]) {
        if (q.copy) {
            blitRect(bp, copyX(q), copyY(q), copyX(q) + kTexW, copyY(q) + kTexH, 0, 0, q.rgba);
        } else {
            blitTriangle(bp, c[0], c[1], c[2], q.rgba);
            blitTriangle(bp, c[0], c[2], c[3], q.rgba);
        }
    };
    auto queue = [&](BlitBands& bands, const BlitPixels& bp, const Quad& q, const BlitCorner c[4]) {
        if (q.copy) {
            bands.addRect(bp, copyX(q), copyY(q), copyX(q) + kTexW, copyY(q) + kTexH, 0, 0, q.rgba);
        } else {
            bands.add(bp, c[0], c[1], c[2], q.rgba);
            bands.add(bp, c[0], c[2], c[3], q.rgba);
        }
    };
    // Each quad alone, then all of them stacked in one draw, then in several draws in a row.
    std::vector<std::vector<const Quad*>> draws;
    for (const Quad& q : quads) draws.push_back({&q});
    draws.emplace_back();
    for (const Quad& q : quads) draws.back().push_back(&q);
    BlitBands banded(3), alone(0);
    for (size_t d = 0; d < draws.size(); ++d) {
        SCOPED_TRACE(draws[d].size() == 1 ? draws[d][0]->name : "all stacked");
        std::vector<Uint32> want = makeFrame(kW, kH), inBands = want, byCaller = want, split = want;
        for (const Quad* q : draws[d]) {
            BlitCorner c[4];
            quadCorners(*q, c);
            drawNow(pixelsFor(want, *q), *q, c);
            for (auto* target : {&inBands, &byCaller})
                queue(target == &inBands ? banded : alone, pixelsFor(*target, *q), *q, c);
            // The same quads over several draws, each waiting for the one before.
            banded.draw();  // the in-bands frame's quads so far
            queue(banded, pixelsFor(split, *q), *q, c);
            banded.draw();
        }
        EXPECT_TRUE(banded.empty());
        alone.draw();
        banded.draw();  // nothing queued
        EXPECT_TRUE(alone.empty());
        const std::vector<Uint32> untouched = makeFrame(kW, kH);
        int changed = 0, wrongBands = 0, wrongAlone = 0, wrongSplit = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            changed += want[i] != untouched[i];
            wrongBands += inBands[i] != want[i];
            wrongAlone += byCaller[i] != want[i];
            wrongSplit += split[i] != want[i];
        }
        const std::string name = draws[d].size() == 1 ? draws[d][0]->name : "";
        if (name != "zero scale" && name != "60 wholly below" && name != "a speck") {
            EXPECT_GT(changed, 0);
        }
        EXPECT_EQ(wrongBands, 0);
        EXPECT_EQ(wrongAlone, 0);
        EXPECT_EQ(wrongSplit, 0);
    }
}

// A shoal of fish stacked many deep, each with the opaque core of its texels: turned, scaled,
// mirrored, copies a texel a pixel, tinted, translucent (whose cores don't count), cut by clip
// boxes, with corners between whole pixels (which cover nothing), over several draws. What the
// bands leave out under later fish changes no pixel against drawing every fish whole, one by one,
// whether three helpers draw or the caller alone. Past the most jobs a cover numbers, a draw
// goes on without covering.
TEST(BlitBandsTest, LeavingOutWhatLaterQuadsCoverChangesNoPixel) {
    const int kW = 300, kH = 260, kFishW = 60, kFishH = 36;
    const std::vector<Uint32> texels =
        shapedTexels(kFishW, kFishH, [](int x, int y) { return fishAlpha(x, y, kFishW, kFishH); });
    const TexelShape shape =
        texelShape((const Uint8*)texels.data(), kFishW * 4, kFishW, kFishH, 0, 0, kFishW, kFishH, true);
    ASSERT_FALSE(shape.core.empty());
    ASSERT_TRUE(shape.trims);
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    struct Fish {
        BlitCorner c[4];
        bool copy;
        int x0, y0;
        Uint8 rgba[4];
        int clip[4];
    };
    std::vector<Fish> shoal;
    Uint32 seed = 4242;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (Uint32)n);
    };
    for (int i = 0; i < 400; ++i) {
        Fish f{};
        const int form = next(10);
        f.copy = form == 0;
        const double cx = next(kW + 40) - 20, cy = next(kH + 40) - 20;
        const double angle = next(360) * 3.14159265358979 / 180, cs = std::cos(angle), sn = std::sin(angle);
        const double scale = (form == 1 ? -1 : 1) * (0.6 + next(20) / 10.0);
        for (int k = 0; k < 4; ++k) {
            const double u = k == 1 || k == 2 ? kFishW : 0, v = k >= 2 ? kFishH : 0;
            const double x = (u - kFishW / 2.0) * scale, y = (v - kFishH / 2.0) * std::fabs(scale);
            double px = cx + x * cs - y * sn, py = cy + x * sn + y * cs;
            if (form != 2) {
                px = std::floor(px);
                py = std::floor(py);
            }
            f.c[k] = BlitCorner{px, py, u * (kFishW - 1) / kFishW, v * (kFishH - 1) / kFishH};
        }
        f.x0 = (int)cx;
        f.y0 = (int)cy;
        const Uint8 alpha = form == 3 ? 200 : 255, green = form == 4 ? 90 : 255;
        f.rgba[0] = 255;
        f.rgba[1] = green;
        f.rgba[2] = 255;
        f.rgba[3] = alpha;
        if (form == 5) {
            f.clip[0] = next(kW / 2);
            f.clip[1] = next(kH / 2);
            f.clip[2] = f.clip[0] + 20 + next(kW / 2);
            f.clip[3] = f.clip[1] + 20 + next(kH / 2);
        } else {
            f.clip[2] = kW;
            f.clip[3] = kH;
        }
        shoal.push_back(f);
    }
    auto pixelsFor = [&](std::vector<Uint32>& frame, const Fish& f) {
        return BlitPixels{(Uint8*)frame.data(), kW * 4, (const Uint8*)texels.data(), kFishW * 4, kFishW, kFishH,
                          f.clip[0], f.clip[1], f.clip[2], f.clip[3], order};
    };
    std::vector<Uint32> want = makeFrame(kW, kH);
    for (const Fish& f : shoal) {
        const BlitPixels bp = pixelsFor(want, f);
        if (f.copy) {
            blitRect(bp, f.x0, f.y0, f.x0 + kFishW, f.y0 + kFishH, 0, 0, f.rgba);
        } else {
            blitTriangle(bp, f.c[0], f.c[1], f.c[2], f.rgba);
            blitTriangle(bp, f.c[0], f.c[2], f.c[3], f.rgba);
        }
    }
    BlitBands banded(3), alone(0);
    for (BlitBands* bands : {&banded, &alone})
        for (size_t perDraw : {shoal.size(), (size_t)37}) {
            SCOPED_TRACE(std::string(bands == &banded ? "in bands" : "by the caller") + ", " +
                         std::to_string(perDraw) + " fish a draw");
            std::vector<Uint32> got = makeFrame(kW, kH);
            for (size_t i = 0; i < shoal.size(); ++i) {
                const Fish& f = shoal[i];
                const BlitPixels bp = pixelsFor(got, f);
                if (f.copy) {
                    bands->addRect(bp, f.x0, f.y0, f.x0 + kFishW, f.y0 + kFishH, 0, 0, f.rgba, &shape);
                } else {
                    bands->add(bp, f.c[0], f.c[1], f.c[2], f.rgba, &shape);
                    bands->add(bp, f.c[0], f.c[2], f.c[3], f.rgba, &shape);
                }
                if ((i + 1) % perDraw == 0) bands->draw();
            }
            bands->draw();
            int wrong = 0;
            for (size_t p = 0; p < want.size(); ++p)
                if (got[p] != want[p] && wrong++ < 3)
                    ADD_FAILURE() << "at " << p % kW << "," << p / kW << ": " << std::hex << got[p] << " want "
                                  << want[p];
            EXPECT_EQ(wrong, 0);
        }
    // More jobs than a cover numbers: tiny copies, then one fish over them all.
    std::vector<Uint32> many = makeFrame(kW, kH), manyWant = many;
    const Uint8 plain[4] = {255, 255, 255, 255};
    for (int i = 0; i <= kMostCoverIds; ++i) {
        const int x = i % kW, y = (i / kW) % kH;
        const BlitPixels bp = pixelsFor(many, shoal[1]), bpWant = pixelsFor(manyWant, shoal[1]);
        banded.addRect(bp, x, y, x + 2, y + 2, i % kFishW, 10, plain, &shape);
        blitRect(bpWant, x, y, x + 2, y + 2, i % kFishW, 10, plain);
    }
    banded.add(pixelsFor(many, shoal[1]), shoal[1].c[0], shoal[1].c[1], shoal[1].c[2], plain, &shape);
    blitTriangle(pixelsFor(manyWant, shoal[1]), shoal[1].c[0], shoal[1].c[1], shoal[1].c[2], plain);
    banded.draw();
    EXPECT_TRUE(many == manyWant);
}

// Helpers that never draw anything start and stop cleanly, however many there are.
TEST(BlitBandsTest, HelpersThatNeverDrawStopCleanly) {
    for (int helpers : {0, 1, 3, 8}) {
        BlitBands bands(helpers);
        bands.draw();
        EXPECT_TRUE(bands.empty());
    }
    EXPECT_GE(BlitBands::helpersForThisMachine(), 0);
    EXPECT_LE(BlitBands::helpersForThisMachine(), 3);
}

// Tasks posted to the bands run on a helper between draws, or at once without helpers; every task
// posted runs before the helpers stop, draws in between or not.
TEST(BlitBandsTest, PostedTasksRunOnHelpersAndAllRunBeforeTheyStop) {
    for (int helpers : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        std::atomic<int> ran{0}, elsewhere{0};
        const std::thread::id self = std::this_thread::get_id();
        std::vector<Uint32> frame(64 * 64, 0xff000000u), texels(16 * 16, 0xffffffffu);
        BlitOrder order;
        ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
        const BlitPixels bp{(Uint8*)frame.data(), 64 * 4, (const Uint8*)texels.data(), 16 * 4, 16, 16,
                            0,                    0,      64,                          64,    order};
        const Uint8 plain[4] = {255, 255, 255, 255};
        {
            BlitBands bands(helpers);
            for (int i = 0; i < 200; ++i) {
                bands.post([&] {
                    if (std::this_thread::get_id() != self) ++elsewhere;
                    ++ran;
                });
                if (helpers == 0) {
                    EXPECT_EQ(ran.load(), i + 1);
                }
                if (i % 50 == 0) {
                    bands.addRect(bp, i % 48, 3, i % 48 + 16, 19, 0, 0, plain);
                    bands.draw();
                }
            }
        }
        EXPECT_EQ(ran.load(), 200);
        EXPECT_EQ(elsewhere.load(), helpers ? 200 : 0);
    }
}

namespace {

class SdlQueuedBlitTest : public ::testing::Test {
protected:
    void TearDown() override { setActiveBackend(std::unique_ptr<Backend>(new NullBackend())); }
};

// One colour, w x h.
TextureId solidTexture(Backend* b, int w, int h, Uint8 r, Uint8 g, Uint8 bl) {
    Image image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h; ++i) image.rgba.insert(image.rgba.end(), {r, g, bl, 255});
    return b->createTexture(image);
}

// A quad centred at (cx, cy) (design, y up), w x h, turned by degrees.
void quadAt(Vertex out[6], float cx, float cy, float w, float h, float degrees, Uint8 alpha = 255) {
    const float rad = degrees * 3.14159265f / 180, cs = std::cos(rad), sn = std::sin(rad);
    const float hx[4] = {-w / 2, w / 2, w / 2, -w / 2}, hy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
    Vertex c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = Vertex{cx + cs * hx[k] - sn * hy[k], cy + sn * hx[k] + cs * hy[k], u[k], v[k], 255, 255, 255, alpha};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) out[k] = c[order[k]];
}

Uint32 pixelAt(SDL_Surface* s, int x, int y) {
    return ((const Uint32*)((const Uint8*)s->pixels + y * s->pitch))[x] & 0xffffffu;
}

}  // namespace

// Turned quads and copies wait to be drawn by the bands; whatever the renderer draws itself
// between them (scaled upright quads, plain colours), a clip changed between them, and a texture
// dropped while one of its quads waits, leave every quad in its place in the order drawn.
TEST_F(SdlQueuedBlitTest, QueuedTurnedQuadsKeepTheirPlaceAmongEverythingElse) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    backend::Backend* sdl = testsupport::activateOffscreenBackend(400, 400);
    ASSERT_NE(sdl, nullptr);
    const TextureId red = solidTexture(sdl, 32, 32, 255, 0, 0), green = solidTexture(sdl, 32, 32, 0, 255, 0);
    const TextureId blue = solidTexture(sdl, 32, 32, 0, 0, 255), dropped = solidTexture(sdl, 32, 32, 255, 255, 0);
    ASSERT_TRUE(red && green && blue && dropped);
    // Frames enough for the quads drawn the same way again to be drawn from pictures, which the
    // helpers make while frames are put together.
    const int kFrames = 6;
    const unsigned long long copiesBefore = TurnedPictures::copies();
    for (int frame = 0; frame < kFrames; ++frame) {
        sdl->beginFrame();
        Vertex q[6];
        quadAt(q, 200, 200, 360, 360, 30);  // red, turned, big enough for the bands
        sdl->drawTriangles(red, q, 6);
        quadAt(q, 200, 200, 100, 100, 0);  // green, upright over its middle
        sdl->drawTriangles(green, q, 6);
        quadAt(q, 200, 200, 40, 40, 45);  // blue, turned over the green
        sdl->drawTriangles(blue, q, 6);
        CCRect left(0, 0, 100, 400);
        sdl->setClipRect(&left);
        quadAt(q, 100, 300, 300, 60, 10);  // yellow, only left of x = 100
        sdl->drawTriangles(dropped, q, 6);
        sdl->setClipRect(nullptr);
        if (frame == kFrames - 1) sdl->destroyTexture(dropped);  // while its quad waits
        quadAt(q, 300, 100, 60, 60, 0);  // a plain colour, upright, half covering the red
        for (Vertex& v : q) v.r = v.g = v.b = 255;
        sdl->drawTriangles(0, q, 6);
        quadAt(q, 320, 100, 32, 32, 0);  // green, upright, a texel a pixel: a queued copy over the white
        sdl->drawTriangles(green, q, 6);
        quadAt(q, 335, 100, 10, 10, 0);  // black, a plain colour over the copy's right edge
        for (Vertex& v : q) v.r = v.g = v.b = 0;
        sdl->drawTriangles(0, q, 6);
        sdl->endFrame();
        const std::string shot = std::string(std::getenv("HALL_WRITABLE_PATH") ? std::getenv("HALL_WRITABLE_PATH")
                                                                               : "/tmp/") +
                                 "queued_blit.png";
        ASSERT_TRUE(sdl->saveScreenshot(shot));
        SDL_Surface* loaded = IMG_Load(shot.c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        const struct {
            const char* what;
            int x, y;  // pixels, y down
            Uint32 rgb;
        } probes[] = {
            {"red, turned", 120, 200, 0xff0000u},       {"green over the red", 170, 170, 0x00ff00u},
            {"blue over the green", 200, 200, 0x0000ffu}, {"yellow left of the clip", 60, 100, 0xffff00u},
            {"red right of the clip", 140, 100, 0xff0000u}, {"white over the red", 300, 300, 0xffffffu},
            {"black outside", 2, 2, 0x000000u},         {"the green copy over the white", 315, 290, 0x00ff00u},
            {"black over the copy", 333, 300, 0x000000u},
        };
        for (const auto& p : probes)
            EXPECT_EQ(pixelAt(img, p.x, p.y), p.rgb) << p.what << " in frame " << frame;
        SDL_FreeSurface(img);
    }
    EXPECT_GT(TurnedPictures::copies(), copiesBefore);
}
