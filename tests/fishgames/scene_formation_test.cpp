// The five fixed formations at the view's 1280 x 768: path counts, start and end points, point
// counts, formation 2's waiting points and formation 5's turning, the angle helpers, and the
// release that leaves formation 5 ready to be built again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "lkpy_scene_fish_trace.h"

namespace {

// Expected coordinates below are written to two decimals, so this covers their rounding; values
// given to one decimal use 0.1 instead.
const float kTol = 0.05f;

class SceneFormationTest : public ::testing::Test {
protected:
    // The trace lists are globals shared by all tests. Emptying them here, which also happens
    // after a failed ASSERT, keeps one formation's points out of the next test.
    void TearDown() override { ReleaseSceneTraces(); }
};

TEST_F(SceneFormationTest, FormationOneRingsLeaveToTheLeft) {
    BuildSceneKind1Trace(1280, 768);
    for (const TraceList& path : scene_kind_1_trace_) {
        // A failed ASSERT leaves the test, so front() and back() are never called on an empty
        // list.
        ASSERT_GE(path.size(), 2u);
        EXPECT_NEAR(-528.0f, path.back().x, kTol);
        EXPECT_EQ(path.front().y, path.back().y);  // straight to the left
    }
    const TraceList& first = scene_kind_1_trace_[0];
    EXPECT_NEAR(1808.0f, first.front().x, kTol);
    EXPECT_NEAR(384.0f, first.front().y, kTol);
    // The path is 1808 + 528 = 2336 long and 1663 points make 1662 steps, so this count pins a
    // step of about 1.406. A small change of speed shows up here first.
    EXPECT_EQ(1663u, first.size());
    EXPECT_NEAR(1544.0f, scene_kind_1_trace_[25].front().x, kTol);
    EXPECT_NEAR(120.0f, scene_kind_1_trace_[25].front().y, kTol);  // designed at 648, y down
    const TraceList& centre = scene_kind_1_trace_[209];
    EXPECT_NEAR(1544.0f, centre.front().x, kTol);
    EXPECT_NEAR(384.0f, centre.front().y, kTol);
    // The centre fish moves left, where a heading taken from the move would be pi. The formation
    // gives it 0 at every point, the first included.
    for (const TracePoint& p : centre) ASSERT_EQ(0.0f, p.angle);
}

TEST_F(SceneFormationTest, FormationTwoColumnsWaitWhileTheRowsCross) {
    // The random column offsets are read back from the paths: a column without offset waits at
    // index 88, each point of offset adds 1 / v steps.
    std::srand(7);
    BuildSceneKind2Trace(1280, 768);
    EXPECT_EQ(1618u, scene_kind_2_first_stay_length_);
    EXPECT_EQ(0u, scene_kind_2_second_stay_index_);
    std::uint64_t longest = 0;
    for (int i = 0; i < 200; ++i) {
        const TraceList& path = scene_kind_2_trace_[i];
        ASSERT_GE(path.size(), 2u);
        const bool down = i < 100;
        // Distance the column starts beyond its nominal place, 65 outside the top edge (833) or
        // the bottom edge (-65).
        const float offset = down ? path.front().y - (768 + 65) : (-65) - path.front().y;
        ASSERT_GE(offset, -kTol) << i;
        ASSERT_LT(offset, 195.0f) << i;
        EXPECT_NEAR(down ? -65.0f : 833.0f, path.back().y, kTol);
        const std::uint64_t stay = scene_kind_2_stay_index_[i];
        // From 833 down to 588, or from -65 up to 180, is 245 points: 245 / 2.8111274 = 87.2, so
        // index 88 is the first one past the line. An offset of 28.1 adds ten steps and gives 98.
        EXPECT_NEAR(88.0 + offset / 2.8111274, double(stay), 1.0) << i;
        EXPECT_TRUE(down ? path[stay].y < 588.0f : path[stay].y >= 180.0f) << i;
        // The point before must still be short of the line, which proves that the stay index is
        // the first one past it and not merely a later one.
        EXPECT_FALSE(down ? path[stay - 1].y < 588.0f : path[stay - 1].y >= 180.0f) << i;
        if (stay > longest) longest = stay;
    }
    // Indices count from 0, so the column that waits last needs its index plus one points to
    // arrive.
    EXPECT_EQ(longest + 1, scene_kind_2_second_stay_length_);
    // Rows: right at y 509, left at y 259.
    EXPECT_NEAR(509.0f, scene_kind_2_trace_[200].front().y, kTol);
    EXPECT_NEAR(-270 * 0.9370425f, scene_kind_2_trace_[200].front().x, kTol);
    EXPECT_NEAR(-2703.4f, scene_kind_2_trace_[206].front().x, 0.1f);
    EXPECT_NEAR(1280 + 562.2f, scene_kind_2_trace_[206].back().x, 0.1f);
    EXPECT_NEAR(259.0f, scene_kind_2_trace_[213].front().y, kTol);
    // The left-going rows mirror the right-going ones: fish 213 starts as far beyond the right
    // edge as fish 206 does beyond the left.
    EXPECT_NEAR(1280 + 2703.4f, scene_kind_2_trace_[213].front().x, 0.1f);
}

TEST_F(SceneFormationTest, FormationThreeGroupsCross) {
    BuildSceneKind3Trace(1280, 768);
    EXPECT_NEAR(1544.0f + 264.0f, scene_kind_3_trace_[0].front().x, kTol);
    EXPECT_NEAR(1544.0f, scene_kind_3_trace_[120].front().x, kTol);
    EXPECT_NEAR(-264.0f + 264.0f, scene_kind_3_trace_[121].front().x, kTol);
    EXPECT_NEAR(-264.0f, scene_kind_3_trace_[241].front().x, kTol);
    for (int i = 0; i < 242; ++i) {
        ASSERT_GE(scene_kind_3_trace_[i].size(), 2u) << i;
        // Fish 0 to 120 cross leftwards and 121 to 241 rightwards. Each group shares one end x,
        // 528 beyond the far edge, wherever its fish started.
        EXPECT_NEAR(i <= 120 ? -528.0f : 1808.0f, scene_kind_3_trace_[i].back().x, kTol) << i;
    }
}

TEST_F(SceneFormationTest, FormationFourDiagonalFiles) {
    BuildSceneKind4Trace(1280, 768);
    struct Case {
        int fish;
        float sx, sy, ex, ey;
    };
    // Fish of one file start a fixed (421.07, 229.95) apart and share an end point. Fish 20 is
    // four places behind fish 16: 1338.54 + 4 * 421.07 = 3022.82 and -114.97 - 4 * 229.95 =
    // -1034.77, within tolerance.
    const Case cases[] = {
        {0, -210.54f, 37.03f, 1607.77f, 1072.0f},
        {7, -3158.03f, -1572.60f, 1607.77f, 1072.0f},
        {16, 1338.54f, -114.97f, -479.77f, 920.0f},
        {20, 3022.82f, -1034.76f, -479.77f, 920.0f},
        {17, 1759.60f, -344.92f, -479.77f, 920.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fish);
        const TraceList& path = scene_kind_4_trace_[c.fish];
        ASSERT_GE(path.size(), 2u);
        EXPECT_NEAR(c.sx, path.front().x, kTol);
        EXPECT_NEAR(c.sy, path.front().y, kTol);
        EXPECT_NEAR(c.ex, path.back().x, kTol);
        EXPECT_NEAR(c.ey, path.back().y, kTol);
    }
    const TraceList& a = scene_kind_4_trace_[17];
    const TraceList& b = scene_kind_4_trace_[23];
    // Equal sizes come first because the loop indexes b by a's length. The points are then
    // compared exactly, since both fish swim the same path.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].x, b[i].x);
        ASSERT_EQ(a[i].y, b[i].y);
        ASSERT_EQ(a[i].angle, b[i].angle);
    }
}

TEST_F(SceneFormationTest, FormationFiveTurnsThenFliesOff) {
    BuildSceneKind5Trace(1280, 768);
    struct Case {
        int fish;
        size_t turning;
        float cx, radius;
    };
    // The centres lie at a quarter and three quarters of the width, 320 and 960. Radius 0 is a
    // fish that turns on the spot.
    const Case cases[] = {{0, 480, 320, 284},    {40, 540, 960, 284},  {80, 600, 960, 249.5f},
                          {120, 630, 320, 248},  {160, 660, 320, 192}, {184, 680, 960, 191},
                          {208, 700, 960, 126},  {221, 720, 320, 124}, {234, 740, 320, 0},
                          {235, 760, 960, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fish);
        const TraceList& path = scene_kind_5_trace_[c.fish];
        // Guarantees that index turning + 1, read below, exists.
        ASSERT_GT(path.size(), c.turning + 1);
        for (size_t k = 0; k < c.turning; ++k)
            ASSERT_NEAR(c.radius, std::hypot(path[k].x - c.cx, path[k].y - 384.0f), 0.05f) << k;
        // The exit path starts on the last turning point, keeps its heading and leaves the screen.
        EXPECT_EQ(path[c.turning - 1].x, path[c.turning].x);
        EXPECT_EQ(path[c.turning - 1].y, path[c.turning].y);
        // A line from MakeLinePointsWithAngle opens with heading 1.0. Left at the joint, that
        // value would twist the fish for one step.
        EXPECT_EQ(path[c.turning - 1].angle, path[c.turning].angle);
        EXPECT_EQ(path[c.turning - 1].angle, path[c.turning + 1].angle);
        EXPECT_TRUE(path.back().x == -300.0f || path.back().x == 1580.0f) << path.back().x;
    }
    // Turning counter-clockwise: the first point of fish 0 is to the right of its centre and
    // heads along the chord from half a step before: up, turned back by half a step.
    EXPECT_NEAR(604.0f, scene_kind_5_trace_[0][0].x, kTol);
    // Half a step is 0.0130899, so a full step is 0.0261799 and the 480 turning points of fish 0
    // make 4 pi, two whole turns.
    EXPECT_NEAR(float(M_PI / 2 - 0.0130899), scene_kind_5_trace_[0][0].angle, 1e-4f);
}

TEST_F(SceneFormationTest, ReleaseEmptiesEveryFormationSoFiveBuildsAlike) {
    BuildSceneKind1Trace(1280, 768);
    BuildSceneKind5Trace(1280, 768);
    // Copied before the release, which empties the list. A rebuild that appended to leftover
    // points would give a larger count.
    const size_t first = scene_kind_5_trace_[0].size();
    ReleaseSceneTraces();
    for (const TraceList& p : scene_kind_1_trace_) ASSERT_TRUE(p.empty());
    for (const TraceList& p : scene_kind_5_trace_) ASSERT_TRUE(p.empty());
    BuildSceneKind5Trace(1280, 768);
    EXPECT_EQ(first, scene_kind_5_trace_[0].size());
}

TEST(SceneAngleTest, NormalizeAndExitPoints) {
    struct Case {
        float in, out;
    };
    // Finite angles are brought into one turn from 0 by whole turns: -7 + 4 pi = 5.566 and 20 - 6
    // pi = 1.1504. Infinities give 0.
    const Case cases[] = {{-7, 5.566f}, {7, 0.717f}, {0, 0}, {-20, 5.1327f}, {20, 1.1504f}, {6.2f, 6.2f},
                          {INFINITY, 0}, {-INFINITY, 0}};
    for (const Case& c : cases) EXPECT_NEAR(c.out, NormalizeAngle(c.in), 1e-3f) << c.in;
    // For NaN, either NaN or a finite result passes; only an infinite one fails.
    EXPECT_TRUE(std::isfinite(NormalizeAngle(NAN)) || std::isnan(NormalizeAngle(NAN)));

    struct Exit {
        float x, y, heading, ex, ey;
    };
    // The exit x lies 300 beyond the side the heading points to, and y follows the slope without
    // being held to the screen: at pi / 4, 940 across means 940 up, to 1324.
    const Exit exits[] = {
        {640, 384, 0, 1580, 384},
        {640, 384, float(M_PI), -300, 384},
        {640, 384, float(M_PI / 4), 1580, 384 + 940},
        {640, 384, float(-3 * M_PI / 4), -300, 384 - 940},
    };
    for (const Exit& e : exits) {
        float x = 0, y = 0;
        ExitPointOfLine(&x, &y, 1280, 768, e.x, e.y, e.heading);
        EXPECT_NEAR(e.ex, x, 0.1f) << e.heading;
        EXPECT_NEAR(e.ey, y, 0.1f) << e.heading;
    }
}

}  // namespace
