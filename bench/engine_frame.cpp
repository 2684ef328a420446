// One frame of the engine (scheduler, actions, visit and draw) with 100 to 10,000 animated
// sprites, upright (moving), turning or half of each, on the null backend and on the SDL backend
// rendering in software at 1280x768, off-screen and into a window (of SDL's display-less "dummy"
// video driver, as a player without a GPU would see it). Reported per frame, with the share of
// the 1/33 s frame budget.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <SDL.h>
#include "cocos2d.h"

using namespace cocos2d;

namespace {

const double kBudgetMs = 1000.0 / 33;
enum Motion { kUpright, kTurning, kMixed };

// A 32x32 disc with a soft edge, so blending does real work.
CCTexture2D* makeTexture() {
    backend::Image img;
    img.width = img.height = 32;
    img.rgba.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float d = std::sqrt((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f));
            float a = d < 14 ? 1 : d < 16 ? (16 - d) / 2 : 0;
            uint8_t* p = &img.rgba[(size_t)(y * 32 + x) * 4];
            p[0] = (uint8_t)(255 - x * 4);
            p[1] = (uint8_t)(y * 8);
            p[2] = 200;
            p[3] = (uint8_t)(a * 255);
        }
    CCTexture2D* t = new CCTexture2D();
    t->initWithImage(img, CCSize(32, 32));
    t->autorelease();
    return t;
}

void buildScene(int sprites, Motion motion) {
    std::srand(7);
    CCScene* scene = CCScene::create();
    CCTexture2D* texture = makeTexture();
    for (int i = 0; i < sprites; ++i) {
        CCSprite* s = CCSprite::createWithTexture(texture);
        // x drawn before y (as two arguments of one call their order would be the compiler's)
        const float x = (float)(std::rand() % 1280);
        const float y = (float)(std::rand() % 768);
        s->setPosition(ccp(x, y));
        if (motion == kTurning || (motion == kMixed && i % 2 == 0)) {
            s->runAction(CCRepeatForever::create(CCRotateBy::create(2.0f, 360)));
        } else {
            CCActionInterval* there = CCMoveBy::create(1.0f, ccp(60, 30));
            s->runAction(CCRepeatForever::create(CCSequence::create(there, there->reverse(), nullptr)));
        }
        scene->addChild(s);
    }
    CCDirector::sharedDirector()->runWithScene(scene);
    CCDirector::sharedDirector()->drawFrame(0);  // enters the scene
}

void runFrames(benchmark::State& state) {
    CCDirector* director = CCDirector::sharedDirector();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) director->drawFrame(1.0f / 30);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                (double)state.iterations();
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_pct"] = 100 * ms / kBudgetMs;
    state.counters["quads"] = CCRenderer::sharedRenderer()->quadsDrawn();
    state.counters["us_per_sprite"] = 1000 * ms / (double)state.range(0);
}

void tearDown() {
    CCDirector::sharedDirector()->purgeForTests();
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
}

void args(benchmark::internal::Benchmark* b) {
    for (int motion : {kUpright, kTurning, kMixed})
        for (int n : {100, 1000, 2000, 5000, 10000}) b->Args({n, motion});
    b->ArgNames({"sprites", "motion"});
}

void BM_FrameNullBackend(benchmark::State& state) {
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    buildScene((int)state.range(0), (Motion)state.range(1));
    runFrames(state);
    tearDown();
}
BENCHMARK(BM_FrameNullBackend)->Apply(args)->Unit(benchmark::kMillisecond);

void BM_FrameSdlOffscreen(benchmark::State& state) {
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
    if (!sdl->openWindow("bench", 1280, 768)) {
        state.SkipWithError("no off-screen SDL renderer");
        return;
    }
    sdl->setDesignSize(CCSize(1280, 768));
    backend::setActiveBackend(std::move(sdl));
    buildScene((int)state.range(0), (Motion)state.range(1));
    runFrames(state);
    tearDown();
}
BENCHMARK(BM_FrameSdlOffscreen)->Apply(args)->Unit(benchmark::kMillisecond);

void BM_FrameSdlWindow(benchmark::State& state) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(false);
    if (!sdl->openWindow("bench", 1280, 768)) {
        state.SkipWithError("no window of the dummy video driver");
        return;
    }
    sdl->setDesignSize(CCSize(1280, 768));
    backend::setActiveBackend(std::move(sdl));
    buildScene((int)state.range(0), (Motion)state.range(1));
    runFrames(state);
    tearDown();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}
BENCHMARK(BM_FrameSdlWindow)->Apply(args)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
