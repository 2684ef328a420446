// Pictures of turned quads: copied upright they draw exactly what the quad's two triangles draw,
// wherever the quad is moved by whole pixels and in any colour; and which quads get pictures,
// which are turned away, and when pictures are let go.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "../../engine/src/backend/BlitBands.h"
#include "../../engine/src/backend/TurnedPictures.h"

using namespace cocos2d;
using namespace cocos2d::backend;

namespace {

const int kTexW = 41, kTexH = 33, kFrame = 160;

// A sprite: an opaque oval body, a translucent rim of every alpha, clear around, colours random.
std::vector<Uint32> spriteTexels(Uint32 seed) {
    std::vector<Uint32> texels((size_t)kTexW * kTexH);
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x) {
            seed = seed * 1103515245u + 12345u;
            const double dx = (x + 0.5 - kTexW / 2.0) / (kTexW * 0.45), dy = (y + 0.5 - kTexH / 2.0) / (kTexH * 0.45);
            const double r = dx * dx + dy * dy;
            const Uint32 a = r < 0.6 ? 255 : r < 1 ? (seed >> 8) & 255 : 0;
            texels[(size_t)y * kTexW + x] = a << 24 | (seed >> 4 & 0xffffffu);
        }
    return texels;
}

std::vector<Uint32> background() {
    std::vector<Uint32> frame((size_t)kFrame * kFrame);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = (Uint32)(i * 2654435761u >> 4) | 0x40000000u;
    return frame;
}

// The quad's corners: the sprite turned by degrees, scaled by sx, sy (mirrored below 0) about
// (cx, cy), each corner floored to a whole pixel as the backend places them.
void turnedQuad(double degrees, double sx, double sy, double cx, double cy, BlitCorner c[4]) {
    const double rad = degrees * 3.14159265358979 / 180, cs = std::cos(rad), sn = std::sin(rad);
    const double hx[4] = {-0.5, 0.5, 0.5, -0.5}, hy[4] = {0.5, 0.5, -0.5, -0.5};
    const double u[4] = {0, kTexW - 1.0, kTexW - 1.0, 0}, v[4] = {kTexH - 1.0, kTexH - 1.0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const double x = hx[k] * kTexW * sx, y = hy[k] * kTexH * sy;
        c[k] = BlitCorner{std::floor(cx + cs * x - sn * y), std::floor(cy + sn * x + cs * y), u[k], v[k]};
    }
}

BlitCorner moved(BlitCorner c, int dx, int dy) { return BlitCorner{c.x + dx, c.y + dy, c.u, c.v}; }

// A picture's copy for the quad c, queued and drawn as the backend does.
void copyPicture(const BlitPixels& bp, const Picture& p, const BlitCorner c[4], const Uint8 rgba[4]) {
    BlitBands bands(0);
    bands.addPicture(bp, p, (int)c[0].x + p.left, (int)c[0].y + p.top, rgba);
    bands.draw();
}

int differing(const std::vector<Uint32>& got, const std::vector<Uint32>& want) {
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && wrong++ < 3)
            ADD_FAILURE() << "at " << i % kFrame << "," << i / kFrame << ": " << std::hex << got[i] << " want "
                          << want[i];
    return wrong;
}

}  // namespace

TEST(TurnedPicturesTest, CopiesDrawWhatTheTurnedQuadDrawsWhereverItIsMovedAndInAnyColour) {
    const std::vector<Uint32> texels = spriteTexels(99);
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, &order));
    const struct {
        const char* name;
        double degrees, sx, sy;
    } quads[] = {
        {"turned 30", 30, 1, 1},          {"turned 45, twice as big", 45, 2, 2}, {"turned 137, half", 137, 0.5, 0.5},
        {"stretched", 200, 2.5, 0.8},     {"mirrored", -75, -1.5, 1.5},          {"nearly upright", 1, 1.2, 1.2},
        {"turned 90", 90, 1, 1},          {"flipped over", 180, 1, -1},
    };
    const struct {
        const char* name;
        Uint8 rgba[4];
    } colours[] = {{"plain", {255, 255, 255, 255}}, {"tinted", {255, 128, 0, 255}}, {"faint", {90, 200, 255, 70}}};
    // Clip boxes that cut the quad on every side but the left, where a cut row would read other
    // texels (the backend draws such quads turned).
    const struct {
        const char* name;
        int x0, y0, x1, y1;
    } boxes[] = {{"whole frame", 0, 0, kFrame, kFrame}, {"cut above and right", 0, 70, 75, kFrame},
                 {"cut below", 0, 0, kFrame, 66}};
    const int moves[][2] = {{0, 0}, {3, -7}, {-20, 11}};
    for (bool wide : {true, false})
        for (const auto& q : quads)
            for (const auto& colour : colours)
                for (const auto& box : boxes) {
                    SCOPED_TRACE(std::string(q.name) + ", " + colour.name + ", " + box.name +
                                 (wide ? ", wide rows" : ", narrow rows"));
                    const bool was = useWideRows(wide);
                    TurnedPictures pictures(1 << 20);
                    const Picture* first = nullptr;
                    for (int frame = 0; frame < 2; ++frame) {
                        // Drawn turned in two frames first, pictured in the third.
                        BlitCorner c[4];
                        turnedQuad(q.degrees, q.sx, q.sy, 70, 70, c);
                        const BlitPixels bp{nullptr, 0, (const Uint8*)texels.data(), kTexW * 4, kTexW, kTexH,
                                            0, 0, kFrame, kFrame, order};
                        EXPECT_EQ(pictures.picture(7, bp, c), nullptr);
                        pictures.endFrame();
                    }
                    for (const auto& move : moves) {
                        BlitCorner c[4];
                        turnedQuad(q.degrees, q.sx, q.sy, 70, 70, c);
                        for (BlitCorner& corner : c) corner = moved(corner, move[0], move[1]);
                        std::vector<Uint32> turned = background(), copied = background();
                        BlitPixels bp{(Uint8*)turned.data(), kFrame * 4, (const Uint8*)texels.data(), kTexW * 4,
                                      kTexW,           kTexH,      box.x0,     box.y0,
                                      box.x1,          box.y1,     order};
                        blitTriangle(bp, c[0], c[1], c[2], colour.rgba);
                        blitTriangle(bp, c[0], c[2], c[3], colour.rgba);
                        const Picture* p = pictures.picture(7, bp, c);
                        ASSERT_NE(p, nullptr);
                        if (!first) first = p;
                        EXPECT_EQ(p, first);  // one picture for every place
                        bp.frame = (Uint8*)copied.data();
                        copyPicture(bp, *p, c, colour.rgba);
                        EXPECT_EQ(differing(copied, turned), 0) << "moved " << move[0] << "," << move[1];
                    }
                    useWideRows(was);
                }
}

TEST(TurnedPicturesTest, WhichQuadsArePicturedAndWhenPicturesAreLetGo) {
    const std::vector<Uint32> texels = spriteTexels(5);
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    std::vector<Uint32> frame = background();
    const BlitPixels bp{(Uint8*)frame.data(), kFrame * 4, (const Uint8*)texels.data(), kTexW * 4, kTexW, kTexH,
                        0, 0, kFrame, kFrame, order};
    BlitCorner quad[4];
    turnedQuad(30, 1, 1, 70, 70, quad);
    // Drawn in two frames, then pictured in the third?
    auto pictured = [&](TurnedPictures& pictures, const BlitCorner c[4], Uint64 texture = 1) {
        for (int frame = 0; frame < 2; ++frame) {
            if (pictures.picture(texture, bp, c)) return false;
            pictures.endFrame();
        }
        return pictures.picture(texture, bp, c) != nullptr;
    };

    {
        SCOPED_TRACE("quads that are never pictured");
        TurnedPictures pictures(64 << 20);
        BlitCorner bent[4] = {quad[0], quad[1], quad[2], quad[3]};
        bent[3] = BlitCorner{quad[1].x - 1, quad[1].y + 1, 0, 0};  // both triangles on one side
        EXPECT_FALSE(pictured(pictures, bent));
        BlitCorner between[4] = {quad[0], quad[1], quad[2], quad[3]};
        between[1].x += 0.5;  // not on a whole pixel
        EXPECT_FALSE(pictured(pictures, between));
        BlitCorner huge[4];
        turnedQuad(30, 20, 20, 70, 70, huge);
        EXPECT_FALSE(pictured(pictures, huge));
        BlitCorner far[4];
        turnedQuad(30, 1, 1, 3e6, 70, far);
        EXPECT_FALSE(pictured(pictures, far));
        EXPECT_EQ(pictures.count(), 0u);
        EXPECT_EQ(pictures.bytes(), 0u);
    }
    {
        SCOPED_TRACE("a quad drawn the same in three frames, each within a few of the one before, is pictured");
        TurnedPictures pictures(64 << 20);
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(pictures.picture(1, bp, quad), nullptr);
            EXPECT_EQ(pictures.picture(1, bp, quad), nullptr);  // twice in one frame counts once
            for (int i = 0; i < 8; ++i) pictures.endFrame();
        }
        const Picture* p = pictures.picture(1, bp, quad);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(pictures.picture(1, bp, quad), p);
        BlitCorner other[4];
        turnedQuad(30, 1, 1, 70, 70, other);
        other[2].u = 20;  // other texels
        EXPECT_EQ(pictures.picture(1, bp, other), nullptr);
        EXPECT_EQ(pictures.picture(2, bp, quad), nullptr);  // another texture
        EXPECT_EQ(pictures.count(), 1u);
        pictures.endFrame();
        EXPECT_EQ(pictures.picture(2, bp, quad), nullptr);
        for (int i = 0; i < 9; ++i) pictures.endFrame();
        EXPECT_EQ(pictures.picture(2, bp, quad), nullptr);  // seen too long ago: counted anew
        EXPECT_NE(pictures.picture(1, bp, quad), nullptr);  // pictures last longer
    }
    {
        SCOPED_TRACE("two pictures made a frame at most");
        BlitCorner turns[3][4];
        for (int i = 0; i < 3; ++i) turnedQuad(20 + 10 * i, 1, 1, 70, 70, turns[i]);
        TurnedPictures pictures(64 << 20);
        for (int frame = 0; frame < 2; ++frame) {
            for (const auto& t : turns) EXPECT_EQ(pictures.picture(1, bp, t), nullptr);
            pictures.endFrame();
        }
        EXPECT_NE(pictures.picture(1, bp, turns[0]), nullptr);
        EXPECT_NE(pictures.picture(1, bp, turns[1]), nullptr);
        EXPECT_EQ(pictures.picture(1, bp, turns[2]), nullptr);
        pictures.endFrame();
        EXPECT_NE(pictures.picture(1, bp, turns[2]), nullptr);
    }
    {
        SCOPED_TRACE("pictures not drawn for a while are let go, and their memory after a while more");
        TurnedPictures pictures(64 << 20);
        ASSERT_TRUE(pictured(pictures, quad));
        const size_t held = pictures.bytes();
        EXPECT_GT(held, 0u);
        for (int i = 0; i < 40; ++i) pictures.endFrame();
        EXPECT_EQ(pictures.count(), 0u);
        EXPECT_EQ(pictures.bytes(), held);  // kept for the next picture
        BlitCorner other[4];  // turned a little further: about as big, its pixels a little elsewhere
        turnedQuad(32, 1, 1, 70, 70, other);
        ASSERT_TRUE(pictured(pictures, other));
        EXPECT_EQ(pictures.bytes(), held);  // in the same memory, cleared first
        TurnedPictures fresh(64 << 20);
        ASSERT_TRUE(pictured(fresh, other));
        const Picture* reused = pictures.picture(1, bp, other);
        const Picture* made = fresh.picture(1, bp, other);
        ASSERT_EQ(reused->width * reused->height, made->width * made->height);
        EXPECT_TRUE(std::equal(made->texels.data(), made->texels.data() + made->width * made->height,
                               reused->texels.data()));
        for (int i = 0; i < 70; ++i) pictures.endFrame();
        EXPECT_EQ(pictures.count(), 0u);
        EXPECT_EQ(pictures.bytes(), 0u);
    }
    {
        SCOPED_TRACE("no more than the bytes given; the oldest go first, never one drawn this frame");
        // Quads of one size, each showing its texels a little further along.
        BlitCorner turns[2][4];
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 4; ++k) {
                turns[i][k] = quad[k];
                turns[i][k].u -= 0.125 * i;
            }
        TurnedPictures sizing(64 << 20);
        ASSERT_TRUE(pictured(sizing, turns[0]));
        const size_t one = sizing.bytes();
        TurnedPictures pictures(one * 3 / 2);
        for (int frame = 0; frame < 2; ++frame) {
            for (const auto& t : turns) EXPECT_EQ(pictures.picture(1, bp, t), nullptr);
            pictures.endFrame();
        }
        EXPECT_NE(pictures.picture(1, bp, turns[0]), nullptr);
        EXPECT_EQ(pictures.picture(1, bp, turns[1]), nullptr);  // the other is drawn this frame
        EXPECT_LE(pictures.bytes(), one * 3 / 2);
        pictures.endFrame();
        EXPECT_NE(pictures.picture(1, bp, turns[1]), nullptr);  // the older made room
        EXPECT_EQ(pictures.count(), 1u);
        EXPECT_LE(pictures.bytes(), one * 3 / 2);
    }
}

// Pictures made elsewhere (the backend's helper threads): handed out at the end of the frame that
// found them worth making, two a frame at most; the quad is drawn turned until its picture is
// made, then the picture is found, the same as one made at once; one made by the end of a frame is
// kept from then on; and the pictures make those not handed out yet and wait for those being made
// before they go (or the texture they are made from).
TEST(TurnedPicturesTest, PicturesMadeElsewhereAreFoundOnceMadeTheSameAsMadeAtOnce) {
    const std::vector<Uint32> texels = spriteTexels(17);
    BlitOrder order;
    ASSERT_TRUE(blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order));
    const BlitPixels bp{nullptr, 0, (const Uint8*)texels.data(), kTexW * 4, kTexW, kTexH, 0, 0, kFrame, kFrame, order};
    BlitCorner turns[3][4];
    for (int i = 0; i < 3; ++i) turnedQuad(25 + 40 * i, 1.5, 1.5, 70, 70, turns[i]);
    TurnedPictures atOnce(64 << 20), elsewhere(64 << 20);
    std::vector<std::function<void()>> posted;
    elsewhere.makeWith([&](std::function<void()> make) { posted.push_back(std::move(make)); });
    for (int frame = 0; frame < 2; ++frame) {
        for (const auto& t : turns) {
            EXPECT_EQ(atOnce.picture(1, bp, t), nullptr);
            EXPECT_EQ(elsewhere.picture(1, bp, t), nullptr);
        }
        atOnce.endFrame();
        elsewhere.endFrame();
    }
    for (const auto& t : turns) {
        atOnce.picture(1, bp, t);
        EXPECT_EQ(elsewhere.picture(1, bp, t), nullptr);
    }
    EXPECT_EQ(posted.size(), 0u);  // when the frame is out
    elsewhere.finishMaking(2);     // none of another texture's to make: returns at once
    EXPECT_EQ(posted.size(), 0u);
    atOnce.endFrame();
    elsewhere.endFrame();
    ASSERT_EQ(posted.size(), 2u);  // two a frame
    EXPECT_EQ(elsewhere.picture(1, bp, turns[0]), nullptr);  // not made yet, and not handed out again
    EXPECT_EQ(elsewhere.picture(1, bp, turns[2]), nullptr);  // found worth making this frame
    EXPECT_EQ(posted.size(), 2u);
    posted[0]();
    auto same = [&](const Picture* a, const Picture* b) {
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->width, b->width);
        ASSERT_EQ(a->height, b->height);
        EXPECT_EQ(a->left, b->left);
        EXPECT_EQ(a->top, b->top);
        EXPECT_TRUE(std::equal(a->texels.data(), a->texels.data() + a->width * a->height, b->texels.data()));
        EXPECT_EQ(a->hasShape, b->hasShape);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(a->shape.core.lo[k], b->shape.core.lo[k]);
            EXPECT_EQ(a->shape.core.hi[k], b->shape.core.hi[k]);
            EXPECT_EQ(a->shape.hull.lo[k], b->shape.hull.lo[k]);
            EXPECT_EQ(a->shape.hull.hi[k], b->shape.hull.hi[k]);
        }
    };
    same(elsewhere.picture(1, bp, turns[0]), atOnce.picture(1, bp, turns[0]));
    EXPECT_EQ(elsewhere.picture(1, bp, turns[1]), nullptr);
    posted[1]();
    EXPECT_EQ(elsewhere.count(), 1u);
    elsewhere.endFrame();  // made by now: kept
    atOnce.endFrame();
    EXPECT_EQ(elsewhere.count(), 2u);
    ASSERT_EQ(posted.size(), 3u);  // the third handed out
    same(elsewhere.picture(1, bp, turns[1]), atOnce.picture(1, bp, turns[1]));
    EXPECT_EQ(elsewhere.picture(1, bp, turns[2]), nullptr);
    posted[2]();  // every task handed out runs (the pictures wait for it as they go)
    same(elsewhere.picture(1, bp, turns[2]), atOnce.picture(1, bp, turns[2]));

    // Made on another thread: waited for before the pictures go (or the texels they read).
    std::vector<std::thread> threads;
    {
        TurnedPictures pictures(64 << 20);
        pictures.makeWith([&](std::function<void()> make) { threads.emplace_back(std::move(make)); });
        for (int frame = 0; frame < 3; ++frame) {
            for (const auto& t : turns) EXPECT_EQ(pictures.picture(1, bp, t), nullptr);
            pictures.endFrame();
        }
        EXPECT_EQ(threads.size(), 2u);
        pictures.finishMaking();
        EXPECT_NE(pictures.picture(1, bp, turns[0]), nullptr);
        EXPECT_NE(pictures.picture(1, bp, turns[1]), nullptr);
        EXPECT_EQ(pictures.picture(1, bp, turns[2]), nullptr);
        pictures.finishMaking();  // not handed out yet: made here
        EXPECT_EQ(threads.size(), 2u);
        EXPECT_NE(pictures.picture(1, bp, turns[2]), nullptr);
        pictures.endFrame();
        BlitCorner last[4];
        turnedQuad(150, 1.5, 1.5, 70, 70, last);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(pictures.picture(1, bp, last), nullptr);
            pictures.endFrame();
        }
        EXPECT_EQ(threads.size(), 3u);  // being made as the pictures go: waited for
    }
    for (std::thread& t : threads) t.join();
}
