// The fish game: one frame of the busiest table (every seat taken, the largest formation
// swimming, eight locks, 200 bullets and their nets in flight, 50 coins flying, a big-catch
// plate) on the null backend and with the SDL software renderer off-screen, each as a share of
// the 30.3 ms frame budget. Between frames the table is topped up again, untimed: the volley back
// to 200 flying bullets, the coins back to 50, the locks and the plate anew when they have gone.
// Then the limit such a frame has in software: SDL's own blended copy, upright, of as many pixels
// as the frame's sprites cover (sprites shaped like fish: an opaque body, a translucent rim, clear
// around), as a share of the budget; the frame's cost is best given as a ratio to it.
// And a table under a flood of shots, frame and heap by the length of the flood.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <SDL.h>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LobbyViewManager.h"
#include "bench_backend.h"
#include "UserManager.h"
#include "cocos2d.h"
#include "../tests/engine/sprite_shapes.h"
#include "../tests/fishgames/fish_busy_table.h"

using namespace cocos2d;

namespace {

const double kBudgetMs = 30.303;
const int kBullets = 200;
const int kCoins = 50;
const int64 kBigCatchScore = 1234567;  // 20 coins of its own
const int kCoinCatches = 6;            // five coins each
const WORD kOwnChair = 4;

using BenchView = benchbackend::SilentView<lkpy_GameManager>;

// The pixels of the frame (width x height) the visible sprites under node cover, each whole: its
// quad's area, the share of it within the frame taken as that of its bounding box.
double SpritePixels(CCNode* pNode, float fWidth, float fHeight) {
    if (!pNode->isVisible()) return 0;
    double pixels = 0;
    if (CCSprite* pSprite = dynamic_cast<CCSprite*>(pNode)) {
        const CCSize size = pSprite->getContentSize();
        const CCAffineTransform t = pSprite->nodeToWorldTransform();
        const double area = std::fabs(t.a * t.d - t.b * t.c) * size.width * size.height;
        const CCRect box = CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), t);
        const double w = box.size.width, h = box.size.height;
        const double inW = std::max(0.0, std::min<double>(fWidth, box.origin.x + w) - std::max<double>(0, box.origin.x));
        const double inH =
            std::max(0.0, std::min<double>(fHeight, box.origin.y + h) - std::max<double>(0, box.origin.y));
        if (w > 0 && h > 0) pixels += area * inW * inH / (w * h);
    }
    if (CCArray* pChildren = pNode->getChildren())
        for (unsigned int i = 0; i < pChildren->count(); ++i)
            pixels += SpritePixels(static_cast<CCNode*>(pChildren->objectAtIndex(i)), fWidth, fHeight);
    return pixels;
}

// The pixels the last frames of the busiest table covered, on average (see SpritePixels).
double g_dFramePixels = 0;

// The fish view of theme 2011 in a scene of its own on the null backend or the SDL software
// renderer, every seat taken, configured, the sea's first fish swimming for 30 frames. Null
// (the benchmark skipped) when the SDL renderer cannot be had.
BenchView* OpenTable(benchmark::State& state, bool bSdl) {
    if (!bSdl) {
        benchbackend::UseNullBackend();
    } else if (!benchbackend::UseSdlOffscreen(state, true)) {
        return nullptr;
    }
    CCScene* pScene = CCScene::create();
    CCDirector* pDirector = CCDirector::sharedDirector();
    pDirector->runWithScene(pScene);
    pDirector->drawFrame(0);
    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    fishbusy::SeatEveryone(kOwnChair);
    CLobbyViewManager::getInstance()->SetKindID(2011);
    BenchView* pView = BenchView::create(pScene);
    fishbusy::BusyTable(pView).Open();
    pView->GetTraceWorker().WaitIdle();
    for (int i = 0; i < 30; ++i) pDirector->drawFrame(1.0f / 33);
    return pView;
}

void CloseTable(BenchView* pView) {
    CCDirector* pDirector = CCDirector::sharedDirector();
    pView->removeFromParentAndCleanup(true);
    pDirector->drawFrame(0);
    pDirector->purgeForTests();
    ClientSocketSink::GetInstance()->ResetUserItems();
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
}

// One frame drawn; its milliseconds.
double TimedFrame() {
    const auto begin = std::chrono::steady_clock::now();
    CCDirector::sharedDirector()->drawFrame(1.0f / 33);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The mean frame of the timed ones, in milliseconds and as a share of the budget.
void CountFrameTime(benchmark::State& state, double totalMs) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = totalMs / n;
    state.counters["budget_pct"] = 100 * totalMs / n / kBudgetMs;
}

void BusiestTableFrame(benchmark::State& state, bool bSdl) {
    BenchView* pView = OpenTable(state, bSdl);
    if (pView == nullptr) return;
    CCDirector* pDirector = CCDirector::sharedDirector();
    fishbusy::BusyTable table(pView);
    table.SwitchToLargestFormation();
    for (int i = 0; i < 400 && lkpy_SceneManager::getInstance()->IsSwitching(); ++i) pDirector->drawFrame(1.0f / 33);
    for (int i = 0; i < fishbusy::kFormationInFrames; ++i) pDirector->drawFrame(1.0f / 33);
    // A catch ends the catching seat's lock: catches first, then the locks and the volley.
    table.BigCatch(kOwnChair, kBigCatchScore);
    table.CatchForCoins(kCoinCatches);
    table.LockEverySeat();
    table.Fire(kBullets);
    pDirector->drawFrame(1.0f / 33);

    double totalMs = 0, cpuMs = 0;
    double bullets = 0, nets = 0, coins = 0, plates = 0, fish = 0, onScreen = 0, locks = 0, pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fishbusy::BusyCounts before = fishbusy::CountBusy();
        if (before.nPlates == 0) table.BigCatch(kOwnChair, kBigCatchScore);
        if (before.nCoins < kCoins) table.CatchForCoins((kCoins - before.nCoins + 4) / 5);
        if (before.nLocks < LKPY_CHAIR_COUNT) table.LockEverySeat();
        if (before.nBullets < kBullets) table.Fire(kBullets - before.nBullets);
        const fishbusy::BusyCounts now = fishbusy::CountBusy();
        bullets += now.nBullets;
        nets += now.nNets;
        coins += now.nCoins;
        plates += now.nPlates;
        fish += now.nFish;
        onScreen += now.nOnScreen;
        locks += now.nLocks;
        pixels += SpritePixels(pDirector->getRunningScene(), 1280, 768);
        state.ResumeTiming();
        timespec cpu0, cpu1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        totalMs += TimedFrame();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        cpuMs += (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    }
    const double n = static_cast<double>(state.iterations());
    CountFrameTime(state, totalMs);
    state.counters["cpu_ms"] = cpuMs / n;
    state.counters["bullets"] = bullets / n;
    state.counters["nets"] = nets / n;
    state.counters["coins"] = coins / n;
    state.counters["plates"] = plates / n;
    state.counters["locks"] = locks / n;
    state.counters["fish"] = fish / n;
    state.counters["on_screen"] = onScreen / n;
    state.counters["sprite_pixels"] = pixels / n;
    g_dFramePixels = pixels / n;
    CloseTable(pView);
}

void BM_BusiestTableFrameNull(benchmark::State& state) { BusiestTableFrame(state, false); }
BENCHMARK(BM_BusiestTableFrameNull)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_BusiestTableFrameSdlSoftware(benchmark::State& state) { BusiestTableFrame(state, true); }
BENCHMARK(BM_BusiestTableFrameSdlSoftware)->Unit(benchmark::kMillisecond)->Iterations(300);

// SDL's blended copy of a fish-shaped sprite, upright, over a frame of the design size, again and
// again at places across it, until as many pixels as the busiest frame's sprites cover.
void BM_SdlUprightCopyOfAsManyPixels(benchmark::State& state) {
    if (g_dFramePixels <= 0) {
        state.SkipWithError("run after BM_BusiestTableFrameSdlSoftware");
        return;
    }
    const int kW = 1280, kH = 768, kSpriteW = 256, kSpriteH = 160;
    std::vector<Uint32> texels =
        shapedTexels(kSpriteW, kSpriteH, [](int x, int y) { return fishAlpha(x, y, kSpriteW, kSpriteH); });
    SDL_Surface* pFrame = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* pSprite = SDL_CreateRGBSurfaceWithFormatFrom(texels.data(), kSpriteW, kSpriteH, 32, kSpriteW * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(pSprite, SDL_BLENDMODE_BLEND);
    SDL_FillRect(pFrame, nullptr, 0xff204060u);
    const long long nCopies = (long long)(g_dFramePixels / (kSpriteW * kSpriteH) + 0.5);
    long long k = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (long long i = 0; i < nCopies; ++i, ++k) {
            SDL_Rect to{(int)(k * 97 % (kW - kSpriteW)), (int)(k * 61 % (kH - kSpriteH)), kSpriteW, kSpriteH};
            SDL_BlitSurface(pSprite, nullptr, pFrame, &to);
        }
        benchmark::ClobberMemory();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    SDL_FreeSurface(pSprite);
    SDL_FreeSurface(pFrame);
    state.counters["pixels"] = (double)nCopies * kSpriteW * kSpriteH;
    state.counters["ms_per_frame"] = totalMs / state.iterations();
    state.counters["budget_pct"] = 100 * totalMs / state.iterations() / kBudgetMs;
}
BENCHMARK(BM_SdlUprightCopyOfAsManyPixels)->Unit(benchmark::kMillisecond)->Iterations(100);

// A room flooding the table with shots: state.range(0) fire messages of every seat into the
// sea, fed between frames (a hundred a frame), then the frame timed. A seat keeps its newest
// BULLET_MAX_PER_SEAT bullets, so the frame and the heap the flood left stay the same from a
// flood that fills every seat on: "heap_mb" is what the heap grew by from before the flood.
void FireFloodFrame(benchmark::State& state, bool bSdl) {
    BenchView* pView = OpenTable(state, bSdl);
    if (pView == nullptr) return;
    CCDirector* pDirector = CCDirector::sharedDirector();
    fishbusy::BusyTable table(pView);
    const size_t nHeapBefore = mallinfo2().uordblks;
    for (int64_t nLeft = state.range(0); nLeft > 0; nLeft -= 100) {
        table.Fire(static_cast<int>(nLeft < 100 ? nLeft : 100));
        pDirector->drawFrame(1.0f / 33);
    }
    const double heapMb = static_cast<double>(mallinfo2().uordblks - nHeapBefore) / (1 << 20);
    double totalMs = 0;
    for (auto _ : state) totalMs += TimedFrame();
    CountFrameTime(state, totalMs);
    state.counters["bullets"] = static_cast<double>(lkpy_BulletManager::getInstance()->GetBullets().size());
    state.counters["heap_mb"] = heapMb;
    CloseTable(pView);
}

void BM_FireFloodFrameNull(benchmark::State& state) { FireFloodFrame(state, false); }
BENCHMARK(BM_FireFloodFrameNull)->Arg(1000)->Arg(7000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_FireFloodFrameSdlSoftware(benchmark::State& state) { FireFloodFrame(state, true); }
BENCHMARK(BM_FireFloodFrameSdlSoftware)->Arg(1000)->Arg(7000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
