#include <functional>
#include <memory>
#include <vector>
#include "EngineTestSupport.h"
#include "cocos2d.h"

using namespace cocos2d;
using testsupport::tick;

namespace {

// A node whose timer callback counts its runs and can act from inside the callback.
class TimerNode : public CCNode {
public:
    static TimerNode* create() {
        TimerNode* n = new TimerNode();
        n->autorelease();
        return n;
    }
    void onTick(float dt) {
        ++runs;
        lastDt = dt;
        if (hook) hook();
    }
    void onOther(float) { ++otherRuns; }
    void update(float) override { ++updates; }

    int runs = 0;
    int otherRuns = 0;
    int updates = 0;
    float lastDt = -1;
    std::function<void()> hook;
};

class SchedulerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = TimerNode::create();
        scene->addChild(node);
    }
    CCScene* scene = nullptr;
    TimerNode* node = nullptr;
};

TEST_F(SchedulerTest, IntervalZeroRunsEveryFrame) {
    node->schedule(schedule_selector(TimerNode::onTick));
    node->scheduleUpdate();
    tick(0.1f, 3);
    EXPECT_EQ(node->runs, 3);
    EXPECT_EQ(node->updates, 3);
}

// With an interval the selector runs when the time since its last run reaches the
// interval, at most once per frame, and then counts again from 0 (no catch-up).
TEST_F(SchedulerTest, IntervalRunsWhenElapsedReachesItWithoutCatchUp) {
    struct Case {
        float interval, dt;
        int frames, runs;
    } cases[] = {
        {1.0f, 0.25f, 3, 0}, {1.0f, 0.25f, 4, 1},  // first run one interval after scheduling
        {1.0f, 0.25f, 8, 2},                       // then again one interval later
        {1.0f, 3.5f, 1, 1},  {1.0f, 3.5f, 3, 3},   // a long frame runs it once only
        {0.5f, 0.3f, 7, 3},                        // the overshoot is not carried over
    };
    for (const Case& c : cases) {
        TimerNode* n = TimerNode::create();
        scene->addChild(n);
        n->schedule(schedule_selector(TimerNode::onTick), c.interval);
        tick(c.dt, c.frames);
        EXPECT_EQ(n->runs, c.runs) << "interval " << c.interval << " dt " << c.dt << " frames " << c.frames;
        scene->removeChild(n, true);
    }
}

// A timer is told the time since its last run, not the length of the frame.
TEST_F(SchedulerTest, TimerIsGivenTheTimeSinceItsLastRun) {
    node->schedule(schedule_selector(TimerNode::onTick), 0.05f);
    tick(1.0f / 33, 2);
    EXPECT_FLOAT_EQ(node->lastDt, 2.0f / 33);
    node->schedule(schedule_selector(TimerNode::onTick), 1.0f);
    node->lastDt = -1;
    tick(0.25f, 4);
    EXPECT_FLOAT_EQ(node->lastDt, 1.0f);
}

TEST_F(SchedulerTest, RepeatAndDelay) {
    // First run after the delay, then `repeat` more runs one interval apart.
    node->schedule(schedule_selector(TimerNode::onTick), 1.0f, 2, 0.5f);
    const int expected[] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3};
    for (int frame = 0; frame < 16; ++frame) {
        tick(0.25f);
        EXPECT_EQ(node->runs, expected[frame]) << "frame " << frame + 1;
    }
    EXPECT_FALSE(node->isScheduled(schedule_selector(TimerNode::onTick)));
}

TEST_F(SchedulerTest, UnscheduleInsideCallbackMakesAOneShot) {
    node->hook = [this] { node->unschedule(schedule_selector(TimerNode::onTick)); };
    node->schedule(schedule_selector(TimerNode::onTick), 0.5f);
    tick(0.25f, 10);
    EXPECT_EQ(node->runs, 1);
    EXPECT_FALSE(node->isScheduled(schedule_selector(TimerNode::onTick)));
}

TEST_F(SchedulerTest, RescheduleInsideCallbackStartsAFreshTimer) {
    // The usual one-shot timer that arms the next one from its own callback.
    node->hook = [this] {
        node->unschedule(schedule_selector(TimerNode::onTick));
        if (node->runs < 3) node->schedule(schedule_selector(TimerNode::onTick), 1.0f);
    };
    node->schedule(schedule_selector(TimerNode::onTick), 0.5f);
    tick(0.25f, 2);
    EXPECT_EQ(node->runs, 1);
    tick(0.25f, 3);
    EXPECT_EQ(node->runs, 1);  // the new timer counts its 1 s from the next frame
    tick(0.25f);
    EXPECT_EQ(node->runs, 2);
    tick(0.25f, 20);
    EXPECT_EQ(node->runs, 3);
    EXPECT_FALSE(node->isScheduled(schedule_selector(TimerNode::onTick)));
}

TEST_F(SchedulerTest, UnschedulingAnotherTargetInsideCallbackIsSafe) {
    TimerNode* other = TimerNode::create();
    other->retain();  // read after its removal
    scene->addChild(other);
    other->schedule(schedule_selector(TimerNode::onOther));
    bool removed = false;
    node->hook = [&] {
        if (removed) return;
        removed = true;
        other->unscheduleAllSelectors();
        scene->removeChild(other, true);
    };
    node->schedule(schedule_selector(TimerNode::onTick));
    tick(0.1f, 3);
    EXPECT_EQ(node->runs, 3);
    EXPECT_EQ(other->otherRuns, 1);  // it ran before the callback removed it, never after
    other->release();
}

TEST_F(SchedulerTest, SchedulingAgainOnlyChangesTheInterval) {
    node->schedule(schedule_selector(TimerNode::onTick), 1.0f);
    tick(0.25f, 2);  // 0.5 s elapsed
    node->schedule(schedule_selector(TimerNode::onTick), 0.75f);
    tick(0.25f);  // the elapsed time is kept: 0.75 s reached now
    EXPECT_EQ(node->runs, 1);
    tick(0.25f, 3);
    EXPECT_EQ(node->runs, 2);  // one timer, not two
}

TEST_F(SchedulerTest, SelectorsOfANodeOffStageWaitUntilItEnters) {
    TimerNode* n = TimerNode::create();
    n->schedule(schedule_selector(TimerNode::onTick));
    n->scheduleUpdate();
    tick(0.1f, 3);
    EXPECT_EQ(n->runs, 0);
    EXPECT_EQ(n->updates, 0);

    scene->addChild(n);
    tick(0.1f, 2);
    EXPECT_EQ(n->runs, 2);
    EXPECT_EQ(n->updates, 2);

    // Taken off stage without cleanup: paused, and resumed when added again.
    n->retain();
    scene->removeChild(n, false);
    tick(0.1f, 3);
    EXPECT_EQ(n->runs, 2);
    scene->addChild(n);
    n->release();
    tick(0.1f);
    EXPECT_EQ(n->runs, 3);
    EXPECT_EQ(n->updates, 3);
}

TEST_F(SchedulerTest, CleanupRemovesSelectorsAndReleasesTheTarget) {
    TimerNode* n = TimerNode::create();
    scene->addChild(n);
    n->retain();
    unsigned int refs = n->retainCount();
    n->schedule(schedule_selector(TimerNode::onTick), 0.5f);
    EXPECT_GT(n->retainCount(), refs);  // the scheduler keeps its target alive

    scene->removeChild(n, true);
    EXPECT_FALSE(n->isScheduled(schedule_selector(TimerNode::onTick)));
    EXPECT_EQ(n->retainCount(), refs - 1);  // the scene's and the scheduler's references are gone
    scene->addChild(n);
    tick(0.25f, 8);
    EXPECT_EQ(n->runs, 0);
    n->release();
}

// Many nodes, each with a selector, a per-frame update and an endless action, removed with
// cleanup in different patterns, some from inside another node's callback, some added back
// and started again: exactly the removed ones stop, every other one goes on once per frame,
// and each keeps only the references it should.
TEST_F(SchedulerTest, RemovingManyNodesStopsExactlyTheirSelectorsAndActions) {
    const int kNodes = 300;
    struct Case {
        const char* name;
        std::function<bool(int)> removed;
        bool fromCallback;  // removed by a selector during the frame, not between frames
    } cases[] = {
        {"every other", [](int i) { return i % 2 == 0; }, false},
        {"the first half", [](int i) { return i < kNodes / 2; }, false},
        {"the last third", [](int i) { return i >= kNodes * 2 / 3; }, false},
        {"all but one", [](int i) { return i != 137; }, false},
        {"every third, during the frame", [](int i) { return i % 3 == 1; }, true},
        {"all, during the frame", [](int) { return true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* layer = CCNode::create();
        scene->addChild(layer);
        std::vector<TimerNode*> nodes;
        for (int i = 0; i < kNodes; ++i) {
            TimerNode* n = TimerNode::create();
            n->retain();
            layer->addChild(n);
            n->schedule(schedule_selector(TimerNode::onTick));
            n->scheduleUpdate();
            n->runAction(CCRepeatForever::create(CCMoveBy::create(1.0f, ccp(10, 0))));
            nodes.push_back(n);
        }
        tick(0.1f, 2);
        const unsigned int refs = nodes[0]->retainCount();  // ours, the layer's, the scheduler's, the actions'
        auto removeThem = [&] {
            for (int i = 0; i < kNodes; ++i)
                if (c.removed(i)) layer->removeChild(nodes[(size_t)i], true);
        };
        TimerNode* remover = TimerNode::create();
        if (c.fromCallback) {
            layer->addChild(remover);
            remover->schedule(schedule_selector(TimerNode::onTick));
            remover->hook = [&] {
                removeThem();
                remover->unscheduleAllSelectors();
            };
        } else {
            removeThem();
        }
        tick(0.1f);
        std::vector<int> runs, updates;
        std::vector<float> xs;
        for (TimerNode* n : nodes) {
            runs.push_back(n->runs);
            updates.push_back(n->updates);
            xs.push_back(n->getPositionX());
        }
        tick(0.1f, 3);
        for (int i = 0; i < kNodes; ++i) {
            TimerNode* n = nodes[(size_t)i];
            if (c.removed(i)) {
                ASSERT_EQ(n->runs, runs[(size_t)i]) << i;
                ASSERT_EQ(n->updates, updates[(size_t)i]) << i;
                ASSERT_EQ(n->getPositionX(), xs[(size_t)i]) << i;
                ASSERT_EQ(n->numberOfRunningActions(), 0u) << i;
                ASSERT_EQ(n->retainCount(), 1u) << i;  // only ours is left
            } else {
                ASSERT_EQ(n->runs, runs[(size_t)i] + 3) << i;
                ASSERT_EQ(n->updates, updates[(size_t)i] + 3) << i;
                ASSERT_GT(n->getPositionX(), xs[(size_t)i]) << i;
                ASSERT_EQ(n->retainCount(), refs) << i;
            }
        }
        // A removed node added back starts from nothing, and what it starts runs.
        for (int i = 0; i < kNodes; ++i) {
            TimerNode* n = nodes[(size_t)i];
            if (!c.removed(i)) continue;
            layer->addChild(n);
            n->schedule(schedule_selector(TimerNode::onTick));
            n->runAction(CCMoveBy::create(0.2f, ccp(0, 5)));
            runs[(size_t)i] = n->runs;
        }
        tick(0.1f, 3);
        for (int i = 0; i < kNodes; ++i) {
            TimerNode* n = nodes[(size_t)i];
            if (!c.removed(i)) continue;
            ASSERT_EQ(n->runs, runs[(size_t)i] + 3) << i;
            ASSERT_FLOAT_EQ(n->getPositionY(), 5) << i;
            ASSERT_EQ(n->numberOfRunningActions(), 0u) << i;
        }
        layer->removeFromParentAndCleanup(true);
        for (TimerNode* n : nodes) {
            EXPECT_EQ(n->retainCount(), 1u);
            n->release();
        }
    }
}

}  // namespace

// The null backend with a clock the test turns: the real main loop reads the frame time from it.
class ClockedBackend : public backend::NullBackend {
public:
    double now() const override { return clock; }
    double clock = 100.0;
};

class MainLoopTest : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(clocked = new ClockedBackend()));
        CCDirector::sharedDirector()->setAnimationInterval(1.0 / 33);
    }
    void TearDown() override {
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
        SchedulerTest::TearDown();
    }
    // One turn of the main loop, the frame starting `seconds` after the one before.
    void Turn(double seconds) {
        clocked->clock += seconds;
        ASSERT_TRUE(CCDirector::sharedDirector()->mainLoop());
    }
    ClockedBackend* clocked = nullptr;
};

// The main loop wakes at the frame interval give or take a few milliseconds. A game
// update scheduled at that same interval runs on every such frame, not only on the frames that
// happened to come a little late, and the frames' times still add up to the clock's.
TEST_F(MainLoopTest, TimerAtTheFrameIntervalRunsOnEveryFrameThatComesOnTime) {
    const double kFrame = 1.0 / 33;
    node->schedule(schedule_selector(TimerNode::onTick), 0.030303031f);
    TimerNode* everyFrame = TimerNode::create();
    scene->addChild(everyFrame);
    float fGameTime = 0;
    everyFrame->hook = [&] { fGameTime += everyFrame->lastDt; };
    everyFrame->schedule(schedule_selector(TimerNode::onTick));

    Turn(0);  // the first turn only starts the clock
    // Late or early by up to a few milliseconds, as on a busy machine.
    const double kJitter[] = {-0.0004, 0.0003, -0.0001, 0.0046, -0.0008, 0.0002, 0.0, -0.0031};
    const int kFrames = 200;
    double fWall = 0;
    for (int i = 0; i < kFrames; ++i) {
        // Each wake-up is late or early against the fixed schedule, never drifting from it.
        const double late = kJitter[i % 8], before = kJitter[(i + 7) % 8];
        const double step = kFrame + late - (i == 0 ? 0 : before);
        fWall += step;
        Turn(step);
    }
    EXPECT_EQ(node->runs, kFrames);
    EXPECT_NEAR(fGameTime, fWall, 0.005);  // behind or ahead by at most the last wake-up's jitter

    // A frame that is really late passes its whole time with what was carried: game time is
    // the clock's again. The timer runs once.
    const int nRuns = node->runs;
    Turn(3 * kFrame);
    EXPECT_EQ(node->runs, nRuns + 1);
    EXPECT_NEAR(fGameTime, fWall + 3 * kFrame, 0.0005);
}
