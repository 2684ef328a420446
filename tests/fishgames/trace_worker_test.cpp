// One path job as the worker builds it: which jobs are dropped and leave their fish not ready,
// and which make it ready with its path.
#include <gtest/gtest.h>

#include <memory>

#include "EngineTestSupport.h"
#include "lkpy_TraceWorker.h"

namespace {

// Fish build sprites through the engine: its autorelease pool is drained between tests.
class TraceWorkerJobTest : public testsupport::EngineTest {};

TEST_F(TraceWorkerJobTest, DroppedJobsLeaveTheFishNotReady) {
    struct Case {
        const char* what;
        int count;
        int traceType;
        float speed;
        float x0, y0, xl, yl;
        bool built;
        size_t points;  // 0: do not check
    };
    const Case cases[] = {
        {"straight", 2, 0, 10, 0, 0, 100, 0, true, 11},
        {"bezier", 3, 7, 10, 0, 0, 100, 0, true, 0},
        {"one control point", 1, 0, 10, 0, 0, 100, 0, false, 0},
        {"six control points", 6, 0, 10, 0, 0, 100, 0, false, 0},
        {"negative count", -3, 1, 10, 0, 0, 100, 0, false, 0},
        {"straight with coinciding ends", 2, 0, 10, 5, 5, 5, 5, false, 0},
        {"zero speed", 2, 0, 0, 0, 0, 100, 0, false, 0},
        {"bezier of one point", 2, 1, 10, 5, 5, 5, 5, false, 0},
        // All 99,903 samples: more than a fish may hold.
        {"bezier at a speed of 0", 3, 1, 0, 0, 0, 100, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fish fish(1, 1, 2, c.speed, 10, 10, 5);
        tagTraceJob job = {};
        job.x[0] = c.x0;
        job.y[0] = c.y0;
        for (int i = 1; i < 5; ++i) {
            job.x[i] = c.xl;
            job.y[i] = c.yl;
        }
        job.nPointCount = c.count;
        job.pFish = &fish;
        fish.CreateSprite(&job, c.traceType, nullptr);
        EXPECT_EQ(c.built, lkpy_TraceWorker::BuildJob(job));
        EXPECT_EQ(c.built ? FISH_ALIVE : FISH_NOT_READY, fish.GetStatus());
        if (c.points != 0) {
            EXPECT_EQ(c.points, fish.GetTracePoints().size());
        }
    }
    tagTraceJob none = {};
    none.nPointCount = 2;
    EXPECT_FALSE(lkpy_TraceWorker::BuildJob(none));
}

TEST_F(TraceWorkerJobTest, QueuedBeforeStartBuiltAfterStopNever) {
    std::unique_ptr<Fish> a(new Fish(1, 1, 2, 10, 10, 10, 5));
    std::unique_ptr<Fish> b(new Fish(1, 2, 2, 10, 10, 10, 5));
    tagTraceJob job = {{0, 100, 0, 0, 0}, {0, 0, 0, 0, 0}, 2, a.get()};
    {
        lkpy_TraceWorker worker;
        worker.Queue(job);
        worker.Start();
        worker.WaitIdle();
        EXPECT_EQ(FISH_ALIVE, a->GetStatus());
        worker.RequestStop();
        job.pFish = b.get();
        worker.Queue(job);  // after the stop: dropped
        worker.Join();
        EXPECT_EQ(0u, worker.PendingJobs());
    }
    EXPECT_EQ(FISH_NOT_READY, b->GetStatus());
    EXPECT_TRUE(b->GetTracePoints().empty());
}

}  // namespace
