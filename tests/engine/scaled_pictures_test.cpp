// Pictures of rectangles of texels scaled smoothly: the renderer's own scaling of the same texels,
// one kept for each texture, rectangle and size; which are turned away, and when they are let go.
#include <gtest/gtest.h>
#include <vector>
#include "../../engine/src/backend/ScaledPictures.h"

using namespace cocos2d;
using namespace cocos2d::backend;

namespace {

const int kTexW = 40, kTexH = 30;

std::vector<Uint32> texels() {
    std::vector<Uint32> t((size_t)kTexW * kTexH);
    Uint32 seed = 7;
    for (Uint32& p : t) p = seed = seed * 1103515245u + 12345u;
    return t;
}

}  // namespace

TEST(ScaledPicturesTest, PicturesAreTheRenderersScalingOfTheirTexels) {
    std::vector<Uint32> t = texels();
    // With a pitch wider than a row: the row's last texels aren't read past.
    std::vector<Uint32> wide((size_t)(kTexW + 3) * kTexH, 0xdeadbeef);
    for (int y = 0; y < kTexH; ++y) std::copy(&t[(size_t)y * kTexW], &t[(size_t)(y + 1) * kTexW], &wide[(size_t)y * (kTexW + 3)]);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(t.data(), kTexW, kTexH, 32, kTexW * 4, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(source, nullptr);
    struct Case {
        SDL_Rect from;
        int width, height;
    } cases[] = {{{0, 0, kTexW, kTexH}, 80, 60}, {{3, 5, 17, 12}, 23, 9}, {{kTexW - 7, kTexH - 4, 7, 4}, 50, 31},
                 {{10, 10, 1, 1}, 6, 6}, {{0, 0, 20, 20}, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " to " + std::to_string(c.width));
        // What the software renderer draws of the texels scaled, copied over a clear surface.
        SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(want);
        ASSERT_NE(renderer, nullptr);
        SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, source);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, tex, &c.from, nullptr);
        SDL_RenderFlush(renderer);
        ScaledPictures pictures(1 << 20);
        const Picture* p = pictures.picture(1, (const Uint8*)wide.data(), (kTexW + 3) * 4, kTexW, kTexH,
                                                  SDL_PIXELFORMAT_ARGB8888, c.from, c.width, c.height);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->width, c.width);
        ASSERT_EQ(p->height, c.height);
        ASSERT_GE(p->texels.size(), (size_t)c.width * c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += p->texels.data()[(size_t)y * c.width + x] != ((Uint32*)((Uint8*)want->pixels + y * want->pitch))[x];
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(p->hasShape, c.width * c.height >= kLeastShapedTexels);
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(want);
    }
    SDL_FreeSurface(source);
}

TEST(ScaledPicturesTest, WhichArePicturedAndWhenTheyAreLetGo) {
    std::vector<Uint32> t = texels();
    const Uint8* px = (const Uint8*)t.data();
    const Uint32 fmt = SDL_PIXELFORMAT_ARGB8888;
    auto picture = [&](ScaledPictures& s, Uint64 texture, SDL_Rect from, int w, int h) {
        return s.picture(texture, px, kTexW * 4, kTexW, kTexH, fmt, from, w, h);
    };
    const SDL_Rect digit{4, 2, 8, 12};
    {
        SCOPED_TRACE("rectangles off the texels, empty ones and huge pictures are turned away");
        ScaledPictures s(64 << 20);
        for (SDL_Rect from : {SDL_Rect{-1, 0, 8, 8}, SDL_Rect{0, -1, 8, 8}, SDL_Rect{kTexW - 7, 0, 8, 8},
                              SDL_Rect{0, kTexH - 7, 8, 8}, SDL_Rect{0, 0, 0, 8}, SDL_Rect{0, 0, 8, -1},
                              SDL_Rect{0x7fffffff, 0, 8, 8}, SDL_Rect{5, 5, 0x7fffffff, 2}})
            EXPECT_EQ(picture(s, 1, from, 10, 10), nullptr) << from.x << "," << from.y << " " << from.w << "x" << from.h;
        EXPECT_EQ(picture(s, 1, digit, 0, 10), nullptr);
        EXPECT_EQ(picture(s, 1, digit, 10, -3), nullptr);
        EXPECT_EQ(picture(s, 1, digit, 4000, 4000), nullptr);
        EXPECT_EQ(s.picture(1, nullptr, kTexW * 4, kTexW, kTexH, fmt, digit, 10, 10), nullptr);
        EXPECT_EQ(s.count(), 0u);
        EXPECT_EQ(s.bytes(), 0u);
    }
    {
        SCOPED_TRACE("one picture for each texture, rectangle and size, kept while drawn");
        ScaledPictures s(64 << 20);
        const Picture* p = picture(s, 1, digit, 10, 15);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(picture(s, 1, digit, 10, 15), p);
        EXPECT_NE(picture(s, 2, digit, 10, 15), p);
        EXPECT_NE(picture(s, 1, SDL_Rect{5, 2, 8, 12}, 10, 15), p);
        EXPECT_NE(picture(s, 1, digit, 10, 16), p);
        EXPECT_EQ(s.count(), 4u);
        EXPECT_EQ(s.bytes(), 4u * 4096);  // a page each
        for (int frame = 0; frame < 100; ++frame) {
            EXPECT_EQ(picture(s, 1, digit, 10, 15), p);
            s.endFrame();
        }
        EXPECT_EQ(s.count(), 1u);  // the others not drawn for a while
        EXPECT_EQ(s.bytes(), 4096u);
        for (int frame = 0; frame < 100; ++frame) s.endFrame();
        EXPECT_EQ(s.count(), 0u);
        EXPECT_EQ(s.bytes(), 0u);
    }
    {
        SCOPED_TRACE("past the bytes kept, those not drawn this frame make room, oldest first");
        const size_t one = 4096;  // 16 by 16 pixels: a page
        ScaledPictures s(3 * one);
        ASSERT_NE(picture(s, 1, digit, 16, 16), nullptr);
        s.endFrame();
        ASSERT_NE(picture(s, 2, digit, 16, 16), nullptr);
        s.endFrame();
        const Picture* third = picture(s, 3, digit, 16, 16);
        ASSERT_NE(third, nullptr);
        EXPECT_NE(picture(s, 4, digit, 16, 16), nullptr);  // the first one goes
        EXPECT_EQ(s.count(), 3u);
        EXPECT_EQ(picture(s, 3, digit, 16, 16), third);
        EXPECT_NE(picture(s, 1, digit, 16, 16), nullptr);  // made again: the second one goes
        // Every one kept drawn this frame: none goes, and no more is made.
        EXPECT_EQ(picture(s, 5, digit, 16, 16), nullptr);
        EXPECT_EQ(picture(s, 3, digit, 16, 16), third);
        EXPECT_EQ(s.bytes(), 3 * one);
        s.endFrame();
        EXPECT_NE(picture(s, 5, digit, 16, 16), nullptr);
        EXPECT_EQ(s.bytes(), 3 * one);
    }
}

// A large picture costs a lot to make and to keep: it is made for a quad drawn at that size in two
// frames running (water moving in place), never for one whose size changes every frame (a zoom).
TEST(ScaledPicturesTest, LargePicturesAreMadeForQuadsDrawnAgain) {
    std::vector<Uint32> t = texels();
    const Uint8* px = (const Uint8*)t.data();
    const SDL_Rect all{0, 0, kTexW, kTexH};
    auto picture = [&](ScaledPictures& s, Uint64 texture, int w, int h) {
        return s.picture(texture, px, kTexW * 4, kTexW, kTexH, SDL_PIXELFORMAT_ARGB8888, all, w, h);
    };
    const int large = 300;  // 300 by 300 pixels: over ScaledPictures::kLargePixels
    ASSERT_GT((long long)large * large, ScaledPictures::kLargePixels);
    {
        SCOPED_TRACE("drawn again in the next frame, or twice in one");
        ScaledPictures s(64 << 20);
        EXPECT_EQ(picture(s, 1, large, large), nullptr);
        s.endFrame();
        const Picture* p = picture(s, 1, large, large);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, large);
        s.endFrame();
        EXPECT_EQ(picture(s, 1, large, large), p);  // then kept as any other
        EXPECT_EQ(picture(s, 2, large, large), nullptr);
        EXPECT_NE(picture(s, 2, large, large), nullptr);
        EXPECT_EQ(s.count(), 2u);
    }
    {
        SCOPED_TRACE("a frame left out, another texture or size, and a zoom");
        ScaledPictures s(64 << 20);
        EXPECT_EQ(picture(s, 1, large, large), nullptr);
        s.endFrame();
        s.endFrame();
        EXPECT_EQ(picture(s, 1, large, large), nullptr);
        s.endFrame();
        EXPECT_EQ(picture(s, 2, large, large), nullptr);
        EXPECT_EQ(picture(s, 1, large + 1, large), nullptr);
        s.endFrame();
        for (int size = large; size < large + 40; ++size) {
            EXPECT_EQ(picture(s, 3, size, size), nullptr);
            s.endFrame();
        }
        EXPECT_EQ(s.count(), 0u);
        EXPECT_EQ(s.bytes(), 0u);
        // Small ones are made at once, as before.
        EXPECT_NE(picture(s, 1, 200, 200), nullptr);
    }
}
