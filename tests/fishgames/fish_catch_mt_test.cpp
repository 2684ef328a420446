// Catches and sweeps while the path worker builds, for the thread checkers: a sweep request,
// catches and a sweep result naming fish whose paths are still being built read none of them.
#include <gtest/gtest.h>

#include <vector>

#include "fish_view_support.h"

namespace {

using namespace fishtest;

class FishCatchThreadTest : public FishViewTest {};

TEST_F(FishCatchThreadTest, SweepsAndCatchesWhileTheWorkerBuilds) {
    Open(2011);
    SitSelf(3);
    ASSERT_TRUE(Configure(2));
    // A sweep fish of every visible fish, swimming across the middle.
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(23, 1, {{0, 384}, {1366, 384}})})));
    view->GetTraceWorker().WaitIdle();
    Frames(100);
    ASSERT_NE(nullptr, FishById(1));

    for (int round = 0; round < 3; ++round) {
        std::vector<CMD_S_FishTrace> traces;
        for (int i = 0; i < 40; ++i)
            traces.push_back(Trace(i % 20, 100 + round * 1000 + i, {{-50, float(i * 5)}, {400, 700}, {900, 10}, {1416, 500}}, 1));
        ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(traces)));
        CMD_S_CatchSweepFishResult result;
        std::memset(&result, 0, sizeof(result));
        result.chair_id = 5;
        result.fish_id = 77;  // no such sweep fish
        result.catch_fish_count = 40;
        for (int i = 0; i < 40; ++i) result.catch_fish_id[i] = 100 + round * 1000 + i;
        for (int k = 0; k < 20; ++k) {
            CMD_S_CatchSweepFish sweep = {3, 1};
            ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, Raw(sweep)));
            CMD_S_CatchFish c;
            std::memset(&c, 0, sizeof(c));
            c.chair_id = 2;
            c.fish_id = 100 + round * 1000 + k * 2;
            c.fish_kind = 3;
            c.fish_score = 40;
            ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, Raw(c)));
            ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, Raw(result)));
            Frames(1);
        }
    }
    EXPECT_FALSE(Sent(LKPY_SUB_C_CATCH_SWEEP_FISH).empty());
    view->GetTraceWorker().WaitIdle();
    Frames(40);
}

}  // namespace
