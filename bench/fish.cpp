// The fish game: the path worker's building (straight paths and 2- to 5-point Bezier curves per
// second, and one 20-fish message), the five formations built at view opening (time, points and
// memory), and one frame of the fullest sea (the largest formation waiting during a switch,
// 200 old fish of every kind swimming) on the null backend and with the SDL renderer off-screen,
// each as a share of the 30.3 ms frame budget. The worker's share of a core at the pace of our
// server (at most 3 new fish every 0.5 s, two of three curved) is reported beside the message.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "LobbyViewManager.h"
#include "bench_backend.h"
#include "LkpyMessages.h"
#include "PathMath.h"
#include "cocos2d.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_TraceWorker.h"
#include "lkpy_scene_fish_trace.h"

using namespace cocos2d;

namespace {

const double kBudgetMs = 30.303;

void BM_StraightPath(benchmark::State& state) {
    const float x[2] = {-100, 1380};
    const float y[2] = {120, 650};
    std::vector<TracePoint> out;
    for (auto _ : state) {
        CPathMath::MakeLinePointsWithAngle(x, y, 2, out, 3.0f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["points"] = static_cast<double>(out.size());
}
BENCHMARK(BM_StraightPath);

void BM_BezierPath(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const float x[5] = {-100, 300, 700, 1000, 1380};
    const float y[5] = {120, 700, 50, 600, 400};
    std::vector<TracePoint> out;
    for (auto _ : state) {
        CPathMath::MakeBezierPointsWithAngle(x, y, n, out, 3.0f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["points"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BezierPath)->DenseRange(2, 5)->Unit(benchmark::kMillisecond);

// One message of 20 new fish as our server makes them (one in three straight, the others
// curves of 3 to 5 points), built as the worker builds them.
void BM_TwentyFishMessage(benchmark::State& state) {
    std::vector<std::unique_ptr<Fish>> fish;
    std::vector<tagTraceJob> jobs;
    for (int i = 0; i < 20; ++i) {
        fish.emplace_back(new Fish(i % 20, i, 2, 2.0f + i % 2, 60, 40, 20));
        tagTraceJob job = {{-120, 350, 683, 1000, 1486}, {100.0f + 20 * i, 700, 0, 650, 600.0f - 20 * i}, 0, nullptr};
        job.nPointCount = i % 3 == 0 ? 2 : 3 + i % 3;
        job.pFish = fish.back().get();
        fish.back()->CreateSprite(&job, i % 3 == 0 ? 0 : 1, nullptr);
        jobs.push_back(job);
    }
    for (auto _ : state)
        for (const tagTraceJob& job : jobs) benchmark::DoNotOptimize(lkpy_TraceWorker::BuildJob(job));
    state.SetItemsProcessed(20 * state.iterations());
}
BENCHMARK(BM_TwentyFishMessage)->Unit(benchmark::kMillisecond);

void BM_BuildFormations(benchmark::State& state) {
    size_t nPoints = 0;
    for (auto _ : state) {
        ReleaseSceneTraces();
        BuildSceneKind1Trace(1280, 768);
        BuildSceneKind2Trace(1280, 768);
        BuildSceneKind3Trace(1280, 768);
        BuildSceneKind4Trace(1280, 768);
        BuildSceneKind5Trace(1280, 768);
    }
    size_t nCapacity = 0;
    for (int f = 0; f < 5; ++f) {
        TraceList* lists[] = {scene_kind_1_trace_, scene_kind_2_trace_, scene_kind_3_trace_, scene_kind_4_trace_,
                              scene_kind_5_trace_};
        const int counts[] = {SCENE_KIND_1_FISH_COUNT, SCENE_KIND_2_FISH_COUNT, SCENE_KIND_3_FISH_COUNT,
                              SCENE_KIND_4_FISH_COUNT, SCENE_KIND_5_FISH_COUNT};
        for (int i = 0; i < counts[f]; ++i) {
            nPoints += lists[f][i].size();
            nCapacity += lists[f][i].capacity();
        }
    }
    state.counters["points"] = static_cast<double>(nPoints);
    state.counters["MB"] = static_cast<double>(nCapacity * sizeof(TracePoint)) / (1024.0 * 1024.0);
    ReleaseSceneTraces();
}
BENCHMARK(BM_BuildFormations)->Unit(benchmark::kMillisecond);

using BenchView = benchbackend::SilentView<lkpy_GameManager>;

// The fullest sea: 200 old fish of every kind swimming, formation 3 (242 fish) waiting off
// screen while the next background slides in under the waves.
void FullestSeaFrame(benchmark::State& state, bool bSdl) {
    if (!bSdl) {
        benchbackend::UseNullBackend();
    } else if (!benchbackend::UseSdlOffscreen(state, true)) {
        return;
    }
    CCScene* pScene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(pScene);
    CCDirector::sharedDirector()->drawFrame(0);
    CLobbyViewManager::getInstance()->SetKindID(2011);
    BenchView* pView = BenchView::create(pScene);
    CMD_S_GameConfig config;
    std::memset(&config, 0, sizeof(config));
    for (int k = 0; k < 41; ++k) {
        config.fish_speed[k] = 1;
        config.fish_bounding_box_width[k] = 100;
        config.fish_bounding_box_height[k] = 60;
    }
    pView->OnGameMessage(LKPY_SUB_S_GAME_CONFIG, &config, sizeof(config));
    std::vector<CMD_S_FishTrace> traces(200);
    for (int i = 0; i < 200; ++i) {
        CMD_S_FishTrace& t = traces[i];
        std::memset(&t, 0, sizeof(t));
        t.init_pos[0].x = 10.0f + 6 * i;
        t.init_pos[0].y = 10.0f + 3.5f * i;
        t.init_pos[1].x = 1356.0f - 6 * i;
        t.init_pos[1].y = 758.0f - 3.5f * i;
        t.init_count = 2;
        t.fish_kind = i % 41;
        t.fish_id = i + 1;
    }
    pView->OnGameMessage(LKPY_SUB_S_FISH_TRACE, traces.data(), static_cast<WORD>(traces.size() * sizeof(traces[0])));
    pView->GetTraceWorker().WaitIdle();
    CMD_S_SwitchScene scene;
    std::memset(&scene, 0, sizeof(scene));
    scene.scene_kind = 2;
    scene.fish_count = 242;
    for (int i = 0; i < 300; ++i) {
        scene.fish_kind[i] = i % 41;
        scene.fish_id[i] = 1000 + i;
    }
    pView->OnGameMessage(LKPY_SUB_S_SWITCH_SCENE, &scene, sizeof(scene));
    CCDirector* pDirector = CCDirector::sharedDirector();
    pDirector->drawFrame(1.0f / 33);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) pDirector->drawFrame(1.0f / 33);  // 150 frames fit in the slide
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() /
                      static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_pct"] = 100 * ms / kBudgetMs;
    state.counters["fish"] = static_cast<double>(lkpy_FishManager::getInstance()->GetFishes().size());
    pView->removeFromParentAndCleanup(true);
    pDirector->drawFrame(0);
    pDirector->purgeForTests();
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
}

void BM_FullestSeaFrameNull(benchmark::State& state) { FullestSeaFrame(state, false); }
BENCHMARK(BM_FullestSeaFrameNull)->Unit(benchmark::kMillisecond)->Iterations(150);

void BM_FullestSeaFrameSdlSoftware(benchmark::State& state) { FullestSeaFrame(state, true); }
BENCHMARK(BM_FullestSeaFrameSdlSoftware)->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace

BENCHMARK_MAIN();
