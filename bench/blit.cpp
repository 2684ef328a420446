// The turned-quad blitter on its own, a cost per pixel drawn: a sprite turned by 30 degrees and the
// same sprite copied upright, over a frame of the design size, for texels all opaque, all clear,
// all translucent and shaped like a fish (opaque body, translucent rim, clear around), plain and
// tinted; and SDL's own copy of as many pixels, the fastest a pixel can be drawn in software.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "../engine/src/backend/TurnedBlit.h"

using namespace cocos2d::backend;

namespace {

const int kFrameW = 1280, kFrameH = 768, kTexW = 256, kTexH = 160;

enum Texels { kOpaque, kClear, kTranslucent, kFish };

std::vector<Uint32> makeTexels(Texels kind) {
    std::vector<Uint32> texels((size_t)kTexW * kTexH);
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x) {
            Uint32 a = 255;
            if (kind == kClear) a = 0;
            if (kind == kTranslucent) a = 40 + (x + y) % 180;
            if (kind == kFish) {
                const double dx = (x + 0.5 - kTexW / 2.0) / (kTexW * 0.45);
                const double dy = (y + 0.5 - kTexH / 2.0) / (kTexH * 0.45);
                const double r = dx * dx + dy * dy;
                a = r < 0.8 ? 255 : r < 1 ? 120 : 0;
            }
            texels[(size_t)y * kTexW + x] = a << 24 | (Uint32)(x * 37 % 256) << 16 | (Uint32)(y * 53 % 256) << 8 | 77u;
        }
    return texels;
}

// Draws the sprite over the frame, turned or upright, until the state is done: part of its texels
// (zoomed in), or a strip thin texels wide.
void DrawSprite(benchmark::State& state, Texels kind, bool turned, bool tinted, double part = 1, int thin = 0) {
    std::vector<Uint32> frame((size_t)kFrameW * kFrameH, 0xff204060u);
    const std::vector<Uint32> texels = makeTexels(kind);
    BlitOrder order;
    blitOrder(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, &order);
    BlitPixels bp{(Uint8*)frame.data(), kFrameW * 4, (const Uint8*)texels.data(), kTexW * 4, kTexW, kTexH,
                  0, 0, kFrameW, kFrameH, order};
    const Uint8 plain[4] = {255, 255, 255, 255}, tint[4] = {255, 128, 0, 255};
    const Uint8* colour = tinted ? tint : plain;
    const double angle = 30 * 3.14159265358979 / 180, cs = std::cos(angle), sn = std::sin(angle);
    BlitCorner c[4];
    for (int k = 0; k < 4; ++k) {
        const double u = k == 1 || k == 2 ? (thin ? thin : kTexW) : 0, v = k >= 2 ? kTexH : 0;
        const double x = u - (thin ? thin : kTexW) / 2.0, y = v - kTexH / 2.0;
        c[k] = BlitCorner{std::floor(640 + x * cs - y * sn), std::floor(384 + x * sn + y * cs),
                          u * part * (kTexW - 1) / kTexW, v * part * (kTexH - 1) / kTexH};
    }
    for (auto _ : state) {
        if (turned) {
            blitTriangle(bp, c[0], c[1], c[2], colour);
            blitTriangle(bp, c[0], c[2], c[3], colour);
        } else {
            blitRect(bp, 640 - kTexW / 2, 384 - kTexH / 2, 640 + kTexW / 2, 384 + kTexH / 2, 0, 0, colour);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTexW * kTexH);  // about as many pixels, turned
}

void BM_TurnedOpaque(benchmark::State& state) { DrawSprite(state, kOpaque, true, false); }
void BM_TurnedClear(benchmark::State& state) { DrawSprite(state, kClear, true, false); }
void BM_TurnedTranslucent(benchmark::State& state) { DrawSprite(state, kTranslucent, true, false); }
void BM_TurnedFish(benchmark::State& state) { DrawSprite(state, kFish, true, false); }
void BM_TurnedFishTinted(benchmark::State& state) { DrawSprite(state, kFish, true, true); }
void BM_UprightFish(benchmark::State& state) { DrawSprite(state, kFish, false, false); }
// Sprites a few texels wide: the cost of a row, whatever its pixels.
void BM_TurnedThin(benchmark::State& state) {
    DrawSprite(state, kOpaque, true, false, 1, (int)state.range(0));
    state.counters["rows"] = benchmark::Counter(state.iterations() * 2.0 * kTexH,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TurnedThin)->Arg(1)->Arg(4)->Arg(8)->Arg(16);
void BM_TurnedOpaqueZoomed(benchmark::State& state) { DrawSprite(state, kOpaque, true, false, 0.25); }
BENCHMARK(BM_TurnedOpaqueZoomed);
BENCHMARK(BM_TurnedOpaque);
BENCHMARK(BM_TurnedClear);
BENCHMARK(BM_TurnedTranslucent);
BENCHMARK(BM_TurnedFish);
BENCHMARK(BM_TurnedFishTinted);
BENCHMARK(BM_UprightFish);

// SDL's own blended copy of the fish texels, upright, as many pixels.
void BM_SdlCopyFish(benchmark::State& state) {
    std::vector<Uint32> texels = makeTexels(kFish);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormatFrom(texels.data(), kTexW, kTexH, 32, kTexW * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(sprite, SDL_BLENDMODE_BLEND);
    SDL_Rect to{640 - kTexW / 2, 384 - kTexH / 2, kTexW, kTexH};
    for (auto _ : state) {
        SDL_Rect r = to;
        SDL_BlitSurface(sprite, nullptr, frame, &r);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTexW * kTexH);
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(frame);
}
BENCHMARK(BM_SdlCopyFish);

}  // namespace

BENCHMARK_MAIN();
