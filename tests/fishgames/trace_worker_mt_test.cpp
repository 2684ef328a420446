// The path worker under load, for the thread checkers: many jobs then an immediate stop, fish
// forgotten and deleted while the worker builds, ready fish read while others are built, a
// scene switch with jobs pending, and leaving and entering the fish view again at once.
#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "fish_view_support.h"
#include "EngineTestSupport.h"
#include "lkpy_TraceWorker.h"

namespace {

// Fish build sprites through the engine: its autorelease pool is drained between tests.
class TraceWorkerThreadTest : public testsupport::EngineTest {};

using namespace fishtest;

std::vector<std::unique_ptr<Fish>> MakeFish(int n, int firstId = 1) {
    std::vector<std::unique_ptr<Fish>> fish;
    for (int i = 0; i < n; ++i) fish.emplace_back(new Fish(1, firstId + i, 2, 3.0f, 10, 10, 5));
    return fish;
}

// Bezier jobs (the slow kind) across the screen for each fish.
std::vector<tagTraceJob> Jobs(const std::vector<std::unique_ptr<Fish>>& fish, int traceType) {
    std::vector<tagTraceJob> jobs;
    for (size_t i = 0; i < fish.size(); ++i) {
        tagTraceJob job = {{-100, 300, 900, 1380, 0}, {float(i % 700), 700, 50, 400, 0}, 4, fish[i].get()};
        fish[i]->CreateSprite(&job, traceType, nullptr);
        jobs.push_back(job);
    }
    return jobs;
}

TEST_F(TraceWorkerThreadTest, ManyJobsThenAnImmediateStop) {
    for (int round = 0; round < 5; ++round) {
        auto fish = MakeFish(300);
        lkpy_TraceWorker worker;
        worker.Start();
        worker.Queue(Jobs(fish, round % 2));
        worker.Join();
        // Every fish is either untouched or ready with a path; none half built.
        for (const auto& f : fish) {
            if (f->GetStatus() == FISH_ALIVE) {
                ASSERT_GE(f->GetTracePoints().size(), 2u);
            }
        }
        // The fish go at once; the worker has ended and never touches them again.
    }
}

TEST_F(TraceWorkerThreadTest, ReadyFishAreReadWhileOthersAreBuilt) {
    auto fish = MakeFish(60);
    auto curves = MakeFish(60, 1000);
    const std::vector<tagTraceJob> straightJobs = Jobs(fish, 0);
    const std::vector<tagTraceJob> curveJobs = Jobs(curves, 1);
    lkpy_TraceWorker worker;
    worker.Start();
    worker.Queue(curveJobs);
    worker.Queue(straightJobs);
    // The main thread reads every fish it sees ready while the worker builds the others.
    size_t seen = 0;
    while (seen < fish.size() + curves.size()) {
        seen = 0;
        for (const auto* group : {&fish, &curves}) {
            for (const auto& f : *group) {
                if (f->GetStatus() != FISH_ALIVE) continue;
                ++seen;
                ASSERT_EQ(-100.0f, f->GetTracePoints().front().x);
                ASSERT_GE(f->GetTracePoints().size(), 2u);
            }
        }
    }
    worker.Join();
}

TEST_F(TraceWorkerThreadTest, ForgottenFishAreDeletedWhileTheWorkerBuilds) {
    auto fish = MakeFish(120);
    lkpy_TraceWorker worker;
    worker.Start();
    worker.Queue(Jobs(fish, 1));
    // Forget and delete fish in batches, newest first (the worker's order) and oldest first.
    for (size_t i = 0; i < fish.size(); i += 10) {
        std::unordered_set<const Fish*> batch;
        for (size_t k = 0; k < 5; ++k) {
            batch.insert(fish[i + k].get());
            batch.insert(fish[fish.size() - 1 - i - k].get());
        }
        worker.Forget(batch);
        for (size_t k = 0; k < 5; ++k) {
            fish[i + k].reset();
            fish[fish.size() - 1 - i - k].reset();
        }
        if (i + 10 >= fish.size() / 2) break;
    }
    worker.WaitIdle();
    worker.Join();
}

class FishViewThreadTest : public FishViewTest {};

TEST_F(FishViewThreadTest, SceneSwitchWithJobsPending) {
    Open(2010);
    ASSERT_TRUE(Configure(2));
    std::vector<CMD_S_FishTrace> traces;
    for (int i = 0; i < 150; ++i)
        traces.push_back(Trace(i % 40, 100 + i, {{-50, float(i)}, {400, 700}, {900, 10}, {1416, 500}}, 1));
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(traces)));
    ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(0, 210)));
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(traces)));
    Frames(160);  // the old fish go, whether or not their paths are done
    EXPECT_FALSE(lkpy_SceneManager::getInstance()->IsSwitching());
    for (Fish* f : Fishes()) EXPECT_GE(f->GetFishId(), 100);
    view->GetTraceWorker().WaitIdle();
    Frames(2);
}

TEST_F(FishViewThreadTest, LeavingAndEnteringAgainAtOnce) {
    for (int round = 0; round < 12; ++round) {
        Open(2010 + round % 3);
        ASSERT_TRUE(Configure(2));
        std::vector<CMD_S_FishTrace> traces;
        for (int i = 0; i < 40; ++i)
            traces.push_back(Trace(i % 40, i, {{-50, 300}, {700, 0}, {1416, 400}}, round % 2));
        ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(traces)));
        Frames(1);
        if (round % 2 == 0) view->OnExitGame(nullptr);
        Close();
        testsupport::tick(0);  // the autorelease pool lets the view go
        EXPECT_EQ(nullptr, lkpy_FishManager::peekInstance());
    }
}

}  // namespace
