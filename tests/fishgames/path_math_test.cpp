// Path mathematics of the fish game: exact point counts (they depend on single-precision
// stepping), coordinates within a tolerance, headings, aiming angles, and the turned rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "PathMath.h"

using cocos2d::CCPoint;

namespace {

const float kPi = 3.14159265f;
const float kTol = 1e-3f;

TEST(PathMathTest, FactorialAndCombination) {
    struct FCase {
        int n;
        unsigned int f;
    };
    // 13! wraps in 32 bits; 34! holds 2^32 and wraps to 0.
    const FCase facts[] = {{-3, 1}, {0, 1}, {1, 1}, {5, 120}, {12, 479001600u}, {13, 1932053504u}, {34, 0}};
    for (const FCase& c : facts) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.f, CPathMath::Factorial(c.n));
    }
    struct CCase {
        int n, k, c;
    };
    const CCase combs[] = {{4, 0, 1}, {4, 1, 4}, {4, 2, 6}, {4, 3, 4}, {4, 4, 1}, {3, 1, 3}, {1, 0, 1},
                           {34, 0, 0}};  // a divisor that wrapped to 0 gives 0, no trap
    for (const CCase& c : combs) {
        SCOPED_TRACE(testing::Message() << c.n << " over " << c.k);
        EXPECT_EQ(c.c, CPathMath::Combination(c.n, c.k));
    }
}

TEST(PathMathTest, AimingAnglesRunClockwiseFromUp) {
    struct Case {
        float x1, y1, x2, y2, plain, mirrored;
    };
    const Case cases[] = {
        {20, 10, 10, 10, kPi / 2, kPi / 2},      // right
        {10, 0, 10, 10, kPi, 2 * kPi},           // below (above when y grows down)
        {0, 10, 10, 10, 3 * kPi / 2, 3 * kPi / 2},  // left
        {10, 20, 10, 10, 2 * kPi, kPi},          // straight up is 2pi, not 0
        {20, 20, 10, 10, 9 * kPi / 4, 3 * kPi / 4},  // up and right, past 2pi
        {10, 10, 10, 10, 0, 0},                  // equal points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " from " << c.x2 << "," << c.y2);
        EXPECT_NEAR(c.plain, CPathMath::DirectionAngle(c.x1, c.y1, c.x2, c.y2), kTol);
        EXPECT_NEAR(c.mirrored, CPathMath::DirectionAngleMirrored(c.x1, c.y1, c.x2, c.y2), kTol);
    }
    EXPECT_FLOAT_EQ(5.0f, CPathMath::Distance(0, 0, 3, 4));
}

TEST(PathMathTest, StraightLineStepsAndEndsExactlyAtTheLastPoint) {
    struct Case {
        std::vector<float> x, y;
        float step;
        std::vector<CCPoint> expected;
    };
    const Case cases[] = {
        // The fourth computed point (12, 0) is replaced by the exact end.
        {{0, 10}, {0, 0}, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}}},
        // Points between the ends are ignored.
        {{0, 500, 10}, {0, 900, 0}, 5, {{0, 0}, {5, 0}, {10, 0}}},
        {{0, 30}, {0, 40}, 10, {{0, 0}, {6, 8}, {12, 16}, {18, 24}, {24, 32}, {30, 40}}},
        {{100, 0}, {100, 100}, 60, {{100, 100}, {40, 100}, {0, 100}}},
        {{5, 5}, {0, 7}, 20, {{5, 0}, {5, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.x.back() << "," << c.y.back() << " step " << c.step);
        std::vector<CCPoint> out;
        CPathMath::MakeLinePoints(c.x.data(), c.y.data(), int(c.x.size()), out, c.step);
        ASSERT_EQ(c.expected.size(), out.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(c.expected[i].x, out[i].x, kTol) << i;
            EXPECT_NEAR(c.expected[i].y, out[i].y, kTol) << i;
        }
        EXPECT_EQ(c.x.back(), out.back().x);  // exactly, not approximately
        EXPECT_EQ(c.y.back(), out.back().y);
    }
}

TEST(PathMathTest, StraightPointCountIsSmallestCoveringStepCountPlusOne) {
    struct Case {
        float length, step;
        size_t count;
    };
    const Case cases[] = {{10, 3, 5}, {10, 5, 3}, {10, 20, 2}, {50, 10, 6}, {1366, 7, 197}, {768, 0.5f, 1537}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " / " << c.step);
        const float x[] = {0, c.length};
        const float y[] = {0, 0};
        std::vector<CCPoint> out;
        CPathMath::MakeLinePoints(x, y, 2, out, c.step);
        EXPECT_EQ(c.count, out.size());
        std::vector<TracePoint> with;
        CPathMath::MakeLinePointsWithAngle(x, y, 2, with, c.step);
        EXPECT_EQ(c.count, with.size());
    }
}

TEST(PathMathTest, StraightLineRefusedInputsLeaveAnEmptyList) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        int count;
        float step;
    };
    const Case cases[] = {
        {"coinciding ends", 5, 5, 5, 5, 2, 1},
        {"one control point", 0, 0, 10, 10, 1, 1},
        {"zero step", 0, 0, 10, 10, 2, 0},
        {"negative step", 0, 0, 10, 10, 2, -2},
        {"not a number", 0, 0, nan, 10, 2, 1},
        {"infinite end", 0, 0, inf, 10, 2, 1},
        {"absurdly far end", 0, 0, 1e30f, 0, 2, 1},
        {"absurdly small step", 0, 0, 1000, 0, 2, 1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float x[] = {c.x0, c.x1};
        const float y[] = {c.y0, c.y1};
        std::vector<CCPoint> out(3);  // a failed build also empties the caller's list
        CPathMath::MakeLinePoints(x, y, c.count, out, c.step);
        EXPECT_TRUE(out.empty());
        std::vector<TracePoint> with(3);
        CPathMath::MakeLinePointsWithAngle(x, y, c.count, with, c.step);
        EXPECT_TRUE(with.empty());
    }
}

TEST(PathMathTest, StraightLineHeadings) {
    {
        // Leftwards: 1.0 first, then pi (or -pi where rounding makes dy negative).
        const float x[] = {100, 0};
        const float y[] = {100, 100};
        std::vector<TracePoint> out;
        CPathMath::MakeLinePointsWithAngle(x, y, 2, out, 30);
        ASSERT_EQ(5u, out.size());
        EXPECT_EQ(1.0f, out[0].angle);
        for (size_t i = 1; i < out.size(); ++i) EXPECT_NEAR(kPi, std::fabs(out[i].angle), kTol) << i;
        EXPECT_EQ(0.0f, out.back().x);
    }
    {
        // Down and to the right; the final exact end keeps the heading of the last step.
        const float x[] = {0, 30};
        const float y[] = {0, -40};
        std::vector<TracePoint> out;
        CPathMath::MakeLinePointsWithAngle(x, y, 2, out, 20);
        ASSERT_EQ(4u, out.size());
        EXPECT_EQ(1.0f, out[0].angle);
        for (size_t i = 1; i < out.size(); ++i) EXPECT_NEAR(std::atan2(-40.0f, 30.0f), out[i].angle, kTol) << i;
        EXPECT_EQ(30.0f, out[3].x);
        EXPECT_EQ(-40.0f, out[3].y);
    }
}

TEST(PathMathTest, BezierSamplesAreThinnedToTheStep) {
    const float x[] = {0, 400, 800, 1200, 1280};
    const float y[] = {100, 700, -200, 600, 300};
    for (int count = 2; count <= 5; ++count) {
        SCOPED_TRACE(count);
        // Step 0 keeps every one of the 101 samples; the last lies at t just below 1.
        std::vector<CCPoint> all;
        CPathMath::MakeBezierPoints(x, y, count, all, 0);
        ASSERT_EQ(101u, all.size());
        EXPECT_NEAR(x[0], all.front().x, kTol);
        EXPECT_NEAR(y[0], all.front().y, kTol);
        EXPECT_NEAR(x[count - 1], all.back().x, 1.0f);
        EXPECT_NEAR(y[count - 1], all.back().y, 1.0f);

        std::vector<CCPoint> thin;
        CPathMath::MakeBezierPoints(x, y, count, thin, 40);
        ASSERT_GE(thin.size(), 2u);
        ASSERT_LT(thin.size(), all.size());
        for (size_t i = 1; i < thin.size(); ++i)
            EXPECT_GE(CPathMath::Distance(thin[i - 1].x, thin[i - 1].y, thin[i].x, thin[i].y), 40.0f) << i;
        // It may stop short of the last sample by up to one step plus one sample's move.
        float maxGap = 0;
        for (size_t i = 1; i < all.size(); ++i)
            maxGap = std::max(maxGap, CPathMath::Distance(all[i - 1].x, all[i - 1].y, all[i].x, all[i].y));
        EXPECT_LT(CPathMath::Distance(thin.back().x, thin.back().y, all.back().x, all.back().y), 40.0f + maxGap);
    }
}

TEST(PathMathTest, BezierWithHeadingsTakesAFixedSampleCount) {
    const float x[] = {0, 300, 900, 1280, 640};
    const float y[] = {0, 768, 0, 400, 384};
    // Step 0 keeps every sample: the first point plus 99,902 samples, for every degree.
    for (int count = 2; count <= 5; ++count) {
        SCOPED_TRACE(count);
        std::vector<TracePoint> out;
        CPathMath::MakeBezierPointsWithAngle(x, y, count, out, 0);
        EXPECT_EQ(99903u, out.size());
        EXPECT_EQ(1.0f, out[0].angle);
    }
    // A degenerate curve still holds its first point.
    const float same[] = {50, 50};
    std::vector<TracePoint> still;
    CPathMath::MakeBezierPointsWithAngle(same, same, 2, still, 5);
    ASSERT_EQ(1u, still.size());
    EXPECT_EQ(50.0f, still[0].x);
}

// The point bounds known before a path is built hold every path the builders make, are close
// to it for the paths fish really swim, and a path longer than the caller allows is not built.
TEST(PathMathTest, PointBoundsHoldThePathAndALongerPathIsNotBuilt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> x, y;
        float step;
        bool tight;  // the bound is within a few percent of the path
    };
    const Case cases[] = {
        {"across the screen", {-100, 1380}, {384, 384}, 1, true},
        {"a diagonal at 3", {0, 1280}, {0, 768}, 3, true},
        {"a gentle curve", {-150, 400, 900, 1430}, {300, 700, 100, 400}, 2, true},
        {"a curve of five points", {-200, 200, 640, 1100, 1480}, {80, 860, -100, 700, 500}, 1, true},
        {"a zigzag of control points", {0, 1280, 0, 1280, 0}, {0, 0, 768, 768, 0}, 1, false},
        {"a curve turning back on itself", {0, 2000, -2000, 0}, {0, 0, 0, 0}, 4, false},
        {"coinciding points", {50, 50, 50}, {50, 50, 50}, 1, false},
        {"a step of 0", {0, 300, 600}, {0, 500, 0}, 0, false},
        {"a negative step", {0, 300, 600}, {0, 500, 0}, -3, false},
        {"a step that is not a number", {0, 300, 600}, {0, 500, 0}, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = static_cast<int>(c.x.size());
        std::vector<TracePoint> out;
        if (count == 2) {
            CPathMath::MakeLinePointsWithAngle(c.x.data(), c.y.data(), count, out, c.step);
            EXPECT_LE(out.size(), CPathMath::LinePointBound(c.x.data(), c.y.data(), count, c.step));
            if (c.tight) {
                EXPECT_LE(CPathMath::LinePointBound(c.x.data(), c.y.data(), count, c.step), out.size() + 3);
            }
        }
        CPathMath::MakeBezierPointsWithAngle(c.x.data(), c.y.data(), count, out, c.step);
        const size_t bound = CPathMath::BezierPointBound(c.x.data(), c.y.data(), count, c.step);
        EXPECT_LE(out.size(), bound);
        EXPECT_LE(bound, kMaxBezierPathPoints);
        if (c.tight) {
            EXPECT_LE(bound, out.size() * 105 / 100 + 10);
        }
        // Built again with room for one point less than it holds: nothing is built.
        if (out.size() >= 2) {
            const size_t whole = out.size();
            CPathMath::MakeBezierPointsWithAngle(c.x.data(), c.y.data(), count, out, c.step, whole - 1);
            EXPECT_TRUE(out.empty());
            CPathMath::MakeBezierPointsWithAngle(c.x.data(), c.y.data(), count, out, c.step, whole);
            EXPECT_EQ(whole, out.size());
        }
        // The memory a path takes is what its bound said, never twice that.
        EXPECT_LE(out.capacity(), std::max<size_t>(bound, 1));
    }
    // A straight path longer than allowed is not built either.
    const float x[] = {0, 1000};
    const float y[] = {0, 0};
    std::vector<TracePoint> line;
    CPathMath::MakeLinePointsWithAngle(x, y, 2, line, 1, 1000);
    EXPECT_TRUE(line.empty());
    CPathMath::MakeLinePointsWithAngle(x, y, 2, line, 1, 1001);
    EXPECT_EQ(1001u, line.size());
}

TEST(PathMathTest, BezierHeadingsFollowTheMove) {
    const float x[] = {0, 600, 600, 0};
    const float y[] = {0, 0, 600, 600};
    std::vector<TracePoint> out;
    CPathMath::MakeBezierPointsWithAngle(x, y, 4, out, 6);
    ASSERT_GT(out.size(), 100u);
    for (size_t i = 1; i < out.size(); ++i) {
        const float dx = out[i].x - out[i - 1].x;
        const float dy = out[i].y - out[i - 1].y;
        EXPECT_GE(std::sqrt(dx * dx + dy * dy), 6.0f) << i;
        EXPECT_NEAR(std::atan2(dy, dx), out[i].angle, 1e-3f) << i;
    }
    // Never reaches the last control point: it is not appended.
    EXPECT_GT(CPathMath::Distance(out.back().x, out.back().y, 0, 600), 0.0f);
    EXPECT_LT(CPathMath::Distance(out.back().x, out.back().y, 0, 600), 6.0f + 0.1f);
}

TEST(PathMathTest, CirclePoints) {
    CCPoint ring[4];
    CPathMath::MakeCirclePoints(ring, 4, 5, 5, 10);
    const CCPoint expected[] = {{15, 5}, {5, 15}, {-5, 5}, {5, -5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(expected[i].x, ring[i].x, kTol) << i;
        EXPECT_NEAR(expected[i].y, ring[i].y, kTol) << i;
    }
    TracePoint turning[4];
    CPathMath::MakeCirclePointsWithAngle(turning, 4, 5, 5, 10, 0, kPi / 2);
    const float headings[] = {kPi / 4, 3 * kPi / 4, -3 * kPi / 4, -kPi / 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(expected[i].x, turning[i].x, kTol) << i;
        EXPECT_NEAR(headings[i], turning[i].angle, kTol) << i;
    }
    // No rotation: the point and its earlier point coincide.
    CPathMath::MakeCirclePointsWithAngle(turning, 4, 5, 5, 10, kPi, 0);
    EXPECT_NEAR(-5.0f, turning[0].x, kTol);
    for (const TracePoint& p : turning) EXPECT_EQ(1.5707964f, p.angle);
    // A count of 0 leaves the array alone.
    CCPoint untouched[1] = {{7, 7}};
    CPathMath::MakeCirclePoints(untouched, 0, 0, 0, 10);
    EXPECT_EQ(7.0f, untouched[0].x);
}

TEST(PathMathTest, FlipY) {
    float v = 100;
    const float h = 768;
    FlipY(&v, &h);
    EXPECT_EQ(668.0f, v);
}

TEST(RotatedRectTest, CornersTurnClockwise) {
    struct Case {
        float angle;
        CCPoint corners[4];
    };
    const Case cases[] = {
        {0, {{-100, 50}, {100, 50}, {100, -50}, {-100, -50}}},
        {kPi / 2, {{50, 100}, {50, -100}, {-50, -100}, {-50, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CRotatedRect r;
        r.Set(200, 100, 0, 0, c.angle);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.corners[i].x, r.Corner(i).x, kTol) << i;
            EXPECT_NEAR(c.corners[i].y, r.Corner(i).y, kTol) << i;
        }
    }
}

TEST(RotatedRectTest, Contains) {
    struct Case {
        float w, h, cx, cy, angle, px, py;
        bool inside;
    };
    const Case cases[] = {
        {200, 100, 0, 0, 0, 0, 0, true},
        {200, 100, 0, 0, 0, 99, 49, true},
        {200, 100, 0, 0, 0, 100, 0, true},  // on an edge
        {200, 100, 0, 0, 0, 100, 50, true},  // on a corner
        {200, 100, 0, 0, 0, 101, 0, false},
        {200, 100, 0, 0, 0, 0, -51, false},
        {200, 100, 0, 0, kPi / 2, 0, 90, true},  // turned upright
        {200, 100, 0, 0, kPi / 2, 90, 0, false},
        {200, 100, 640, 384, kPi / 4, 640 + 60, 384 - 60, true},  // along the turned long side
        {200, 100, 640, 384, kPi / 4, 640 + 60, 384 + 60, false},
        {0, 0, 10, 10, 0, 500, -500, true},  // a point-sized rectangle: every c is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.angle << " point " << c.px << ","
                                        << c.py);
        CRotatedRect r;
        r.Set(c.w, c.h, c.cx, c.cy, c.angle);
        EXPECT_EQ(c.inside, r.Contains(c.px, c.py));
    }
    // A fresh rectangle has four zero corners and so contains every point.
    EXPECT_TRUE(CRotatedRect().Contains(3, 4));
}

}  // namespace
