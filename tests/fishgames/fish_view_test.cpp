// The fish view's sea: themes, the configuration's size by theme, new fish whose paths the
// worker builds and that swim frame by frame and leave, hostile new-fish records, scene
// switches with their formations and background slide, the scene record, and leaving.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fish_view_support.h"
#include "lkpy_scene_fish_trace.h"

namespace {

using namespace fishtest;

TEST_F(FishViewTest, EachThemeHasItsKindCountAndBackgrounds) {
    struct Case {
        int kind, count;
        bool config892;
    };
    const Case cases[] = {{2010, 40, true}, {2011, 41, false}, {2012, 41, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Open(c.kind);
        EXPECT_EQ(c.count, view->GetFishKindCount());
        EXPECT_EQ(c.kind, view->GetKindID());
        lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
        for (int i = 0; i < 3; ++i) ASSERT_NE(nullptr, pScene->GetBackground(i));
        EXPECT_EQ(cocos2d::CCPoint(640, 384).x, pScene->GetBackground(0)->getPosition().x);
        EXPECT_EQ(1920.0f, pScene->GetBackground(1)->getPosition().x);
        // The configuration's size follows the theme, not the message.
        EXPECT_EQ(c.config892, Feed(LKPY_SUB_S_GAME_CONFIG, ConfigOf<CMD_S_GameConfig_Lkpy>(40, 5)));
        EXPECT_EQ(!c.config892, Feed(LKPY_SUB_S_GAME_CONFIG, ConfigOf<CMD_S_GameConfig>(41, 5)));
        EXPECT_EQ(10, view->GetMinBulletMultiple());
        EXPECT_EQ(c.count - 1 + 2, view->GetFishMultiple(c.count - 1));
        EXPECT_EQ(0, view->GetFishMultiple(c.count));  // beyond the theme's kinds
        // Own multiple the minimum; the class is replaced, the ion part kept.
        EXPECT_EQ(10, view->GetOwnBulletMultiple());
        EXPECT_EQ(0, view->GetOwnBulletKind());
        Close();
        EXPECT_EQ(nullptr, lkpy_FishManager::peekInstance());
        EXPECT_EQ(nullptr, lkpy_SceneManager::peekInstance());
        EXPECT_TRUE(scene_kind_1_trace_[0].empty());  // formations released with the view
    }
}

TEST_F(FishViewTest, NewFishGetPathsSwimFrameByFrameAndLeave) {
    Open(2010);
    ASSERT_TRUE(Configure(10));
    // Across the middle of the server's space, and a Bezier curve.
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE,
                     Traces({Trace(3, 101, {{0, 384}, {1366, 384}}),
                             Trace(4, 102, {{-100, 0}, {683, 768}, {1466, 0}}, 1)})));
    ASSERT_EQ(2u, Fishes().size());
    view->GetTraceWorker().WaitIdle();
    Fish* straight = FishById(101);
    Fish* curve = FishById(102);
    ASSERT_EQ(FISH_ALIVE, straight->GetStatus());
    ASSERT_EQ(FISH_ALIVE, curve->GetStatus());
    ASSERT_EQ(129u, straight->GetTracePoints().size());  // 1280 at 10 a step
    EXPECT_EQ(0.0f, straight->GetTracePoints().front().x);
    EXPECT_EQ(384.0f, straight->GetTracePoints().front().y);  // y flipped: 768 - 384
    EXPECT_EQ(1280.0f, straight->GetTracePoints().back().x);
    EXPECT_NEAR(-100.0f * 1280 / 1366, curve->GetTracePoints().front().x, 1e-3f);
    EXPECT_NEAR(768.0f, curve->GetTracePoints().front().y, 1e-3f);

    Frames(1);
    EXPECT_EQ(1, straight->GetTraceIndex());
    EXPECT_NEAR(10.0f, straight->GetPosition().x, 1e-3f);
    EXPECT_NEAR(0.0f, straight->GetRotation(), 1e-3f);  // heading right
    Frames(10);
    EXPECT_NEAR(110.0f, straight->GetPosition().x, 1e-3f);
    const float before = curve->GetPosition().x;
    Frames(1);
    EXPECT_GT(curve->GetPosition().x, before);
    // The straight fish reaches its end after 128 steps, is gone at the next frame and removed.
    Frames(128 - 11);
    EXPECT_EQ(1280.0f, straight->GetPosition().x);
    Frames(2);
    EXPECT_EQ(nullptr, FishById(101));
    EXPECT_NE(nullptr, FishById(102));
}

TEST_F(FishViewTest, NewFishRecordsAreCheckedBeforeAnythingChanges) {
    Open(2011);
    ASSERT_TRUE(Configure(10));
    EXPECT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Bytes()));
    EXPECT_FALSE(Feed(LKPY_SUB_S_FISH_TRACE, Bytes(57, 0)));
    EXPECT_FALSE(Feed(LKPY_SUB_S_FISH_TRACE, Bytes(55, 0xFF)));
    EXPECT_TRUE(Fishes().empty());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        CMD_S_FishTrace trace;
        bool created;
        bool ready;
    };
    const Case cases[] = {
        {"one point", Trace(1, 1, {{0, 0}, {100, 100}}, 0, 1), true, false},
        {"six points", Trace(1, 2, {{0, 0}, {100, 100}}, 0, 6), true, false},
        {"negative count", Trace(1, 3, {{0, 0}, {100, 100}}, 1, -7), true, false},
        {"huge count", Trace(1, 4, {{0, 0}, {100, 100}}, 1, 0x7FFFFFFF), true, false},
        {"ends coincide", Trace(1, 5, {{50, 50}, {50, 50}}), true, false},
        {"kind past the theme", Trace(41, 6, {{0, 0}, {100, 100}}), false, false},
        {"negative kind", Trace(-1, 7, {{0, 0}, {100, 100}}), false, false},
        {"huge kind", Trace(0x7FFFFFFF, 8, {{0, 0}, {100, 100}}), false, false},
        {"not a number", Trace(2, 9, {{nan, 0}, {100, nan}}), true, true},
        {"infinite and far", Trace(2, 10, {{-inf, 1e30f}, {3e38f, -5}}), true, true},
        {"good", Trace(40, 11, {{0, 0}, {1366, 768}}), true, true},
    };
    std::vector<CMD_S_FishTrace> all;
    for (const Case& c : cases) all.push_back(c.trace);
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(all)));
    view->GetTraceWorker().WaitIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fish* fish = FishById(c.trace.fish_id);
        ASSERT_EQ(c.created, fish != nullptr);
        if (fish == nullptr) continue;
        EXPECT_EQ(c.ready ? FISH_ALIVE : FISH_NOT_READY, fish->GetStatus());
        if (c.ready) {
            EXPECT_LE(fish->GetTracePoints().size(), kMaxLinePathPoints);
            for (const TracePoint& p : fish->GetTracePoints()) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
    // A fish that is not ready does not move and cannot be found by id.
    Frames(3);
    EXPECT_EQ(nullptr, lkpy_FishManager::getInstance()->FindFish(1));
    EXPECT_EQ(0, FishById(1)->GetTraceIndex());
}

// A hostile room cannot make the fish exhaust memory: no fish, no message and no sea holds more
// path points than its bound (the memory counted, not only the points), while the largest real
// formation and traces like our room's come in whole.
TEST_F(FishViewTest, NoFishMessageOrSeaHoldsMorePathPointsThanItsBound) {
    Open(2011);
    auto seaMemory = [&] {
        size_t n = 0;
        for (Fish* p : Fishes()) n += p->GetTracePoints().capacity();
        return n;
    };
    // Before the configuration every speed is 0: a curve would keep all 99,903 samples, 1.7 GB
    // for one message of 64 KB.
    std::vector<CMD_S_FishTrace> curves;
    for (int i = 0; i < 0xFFFF / int(sizeof(CMD_S_FishTrace)); ++i)
        curves.push_back(Trace(30, 100 + i, {{-200, 100}, {683, 900}, {1566, 100}}, 1));
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(curves)));
    view->GetTraceWorker().WaitIdle();
    EXPECT_TRUE(Fishes().empty());

    // From corner to corner of the space a trace may span: about 15,000 points a fish at speed 1.
    // One message of 64 holds no more than a message may, two no more than the sea.
    ASSERT_TRUE(Configure(1));
    std::vector<CMD_S_FishTrace> longest;
    for (int i = 0; i < 64; ++i) longest.push_back(Trace(1, 1000 + i, {{-1e9f, -1e9f}, {1e9f, 1e9f}}));
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(longest)));
    view->GetTraceWorker().WaitIdle();
    ASSERT_FALSE(Fishes().empty());
    for (Fish* p : Fishes()) {
        EXPECT_EQ(FISH_ALIVE, p->GetStatus());
        EXPECT_LE(p->GetTracePoints().capacity(), FISH_MAX_PATH_POINTS);
    }
    EXPECT_LE(seaMemory(), FISH_MAX_MESSAGE_PATH_POINTS);
    for (CMD_S_FishTrace& t : longest) t.fish_id += 100;
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(longest)));
    view->GetTraceWorker().WaitIdle();
    EXPECT_LE(seaMemory(), FISH_MAX_SEA_PATH_POINTS);
    EXPECT_GT(seaMemory(), FISH_MAX_MESSAGE_PATH_POINTS);
    EXPECT_EQ(lkpy_FishManager::getInstance()->GetSeaPathPoints(), seaMemory());

    // The sea empties: the largest real formation comes in whole, then traces like our room's.
    lkpy_FishManager::getInstance()->RemoveAllFish();
    EXPECT_EQ(0u, lkpy_FishManager::getInstance()->GetSeaPathPoints());
    ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(2, 242)));
    EXPECT_EQ(242u, Fishes().size());
    size_t nFormation = 0;
    for (Fish* p : Fishes()) nFormation += p->GetTracePoints().size();
    EXPECT_EQ(357106u, nFormation);
    std::vector<CMD_S_FishTrace> real;
    for (int i = 0; i < 8; ++i)
        real.push_back(Trace(40, 9000 + i, {{-260, 100}, {200, 868}, {683, -100}, {1100, 868}, {1626, 600}}, 1));
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(real)));
    view->GetTraceWorker().WaitIdle();
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(nullptr, FishById(9000 + i));
        EXPECT_EQ(FISH_ALIVE, FishById(9000 + i)->GetStatus());
    }
    // Switch after switch while the background slides: the old fish stay until it has arrived,
    // the new formations fill the sea only up to what it may hold.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(2, 242, 1, 20000 + 1000 * i)));
    EXPECT_LE(seaMemory(), FISH_MAX_SEA_PATH_POINTS);
    EXPECT_LE(Fishes().size(), FISH_MAX_LIVE);
    EXPECT_GT(Fishes().size(), 242u * 2);
}

TEST_F(FishViewTest, SceneSwitchSlidesTheBackgroundThenTheFormationSwims) {
    Open(2012);
    ASSERT_TRUE(Configure(10));
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(1, 1, {{0, 100}, {1366, 100}})})));
    view->GetTraceWorker().WaitIdle();
    Frames(1);
    Fish* old = FishById(1);
    ASSERT_NE(nullptr, old);

    // A wrong count for the formation is refused after the switch has begun.
    EXPECT_FALSE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(3, 63)));
    EXPECT_FALSE(Feed(LKPY_SUB_S_SWITCH_SCENE, Bytes(2407, 0)));
    lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
    EXPECT_TRUE(pScene->IsSwitching());
    EXPECT_FALSE(view->IsFireEnabled());
    Frames(160);  // the slide ends: the old fish are cleared
    EXPECT_FALSE(pScene->IsSwitching());
    EXPECT_TRUE(Fishes().empty());
    EXPECT_TRUE(view->IsFireEnabled());

    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(1, 2, {{-3000, 100}, {1366, 100}})})));
    view->GetTraceWorker().WaitIdle();
    Frames(1);
    ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(3, 64)));
    EXPECT_EQ(65u, Fishes().size());
    for (int i = 0; i < 64; ++i) {
        Fish* f = FishById(5000 + i);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(-300.0f, f->GetPosition().x);
        EXPECT_EQ(scene_kind_4_trace_[i].size(), f->GetTracePoints().size());
    }
    EXPECT_EQ(1, pScene->GetIncomingIndex() == 2 ? 1 : 0);  // the third background comes in
    Frames(159);
    EXPECT_TRUE(pScene->IsSwitching());
    EXPECT_EQ(-300.0f, FishById(5000)->GetPosition().x);  // the formation waits off screen
    EXPECT_NE(nullptr, FishById(2));                       // the old fish swims on
    Frames(1);
    EXPECT_FALSE(pScene->IsSwitching());
    EXPECT_EQ(2, pScene->GetCurrentIndex());
    EXPECT_EQ(nullptr, FishById(2));
    EXPECT_EQ(64u, Fishes().size());
    Frames(1);
    EXPECT_EQ(1, FishById(5000)->GetTraceIndex());
    EXPECT_NEAR(scene_kind_4_trace_[0][1].x, FishById(5000)->GetPosition().x, 1e-3f);
}

TEST_F(FishViewTest, FormationTwoWaitsAtItsStayPoints) {
    Open(2010);
    ASSERT_TRUE(Configure(10));
    ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(1, 214)));
    Frames(160);
    Fish* column = FishById(5000);
    Fish* row = FishById(5000 + 200);
    const int stay = static_cast<int>(scene_kind_2_stay_index_[0]);
    Frames(stay);
    EXPECT_EQ(stay, column->GetTraceIndex());
    EXPECT_EQ(0, row->GetTraceIndex());  // the rows wait at their first point
    Frames(5);
    EXPECT_EQ(stay, column->GetTraceIndex());
}

TEST_F(FishViewTest, SceneRecordAndUnknownMessages) {
    Open(2011);
    CMD_S_GameStatus s;
    std::memset(&s, 0, sizeof(s));
    s.user_score = 123456;
    s.exchange_fish_score[3] = 700;
    s.closed_season_seconds = 0;
    EXPECT_FALSE(Scene(100, Bytes(143, 0)));
    EXPECT_EQ(0, view->GetOwnScoreBase());
    EXPECT_TRUE(Scene(7, Bytes(3, 0)));  // another status is not read
    EXPECT_TRUE(Scene(0, Raw(s)));
    EXPECT_EQ(123456, view->GetOwnScoreBase());
    EXPECT_EQ(700, view->GetExchangedScore(3));
    EXPECT_TRUE(view->IsFireEnabled());
    s.closed_season_seconds = 30;
    EXPECT_TRUE(Scene(100, Raw(s)));
    EXPECT_FALSE(view->IsFireEnabled());
    EXPECT_TRUE(Feed(111, Bytes(5, 1)));
    EXPECT_TRUE(Feed(LKPY_SUB_S_STOP_FREEZE, Bytes(9, 1)));
    EXPECT_FALSE(Feed(LKPY_SUB_S_USER_FIRE, Bytes(31, 0)));
    EXPECT_FALSE(Feed(LKPY_SUB_S_CATCH_FISH, Bytes(19, 0)));
}

TEST_F(FishViewTest, AfterLeavingNewFishAreIgnoredAndTheWorkerHasStopped) {
    Open(2010);
    ASSERT_TRUE(Configure(10));
    view->OnExitGame(nullptr);
    EXPECT_TRUE(view->IsExiting());
    EXPECT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(1, 1, {{0, 100}, {1366, 100}})})));
    EXPECT_TRUE(Fishes().empty());
    EXPECT_EQ(0u, view->GetTraceWorker().PendingJobs());
}

}  // namespace
