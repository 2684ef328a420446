// Path mathematics of the fish game: the point lists that fish, bullets, lock lines and coins
// step through one point per frame (straight lines, Bezier curves, circles), distances and
// aiming angles, the y flip of geometry designed with y downwards, and a rectangle turned
// about its centre with a point-inside test.
//
// Every function is pure single-precision arithmetic (double only where noted in the source)
// and keeps no state, so the trace worker may call them from its own thread. The point counts
// depend on single-precision accumulation: this file is compiled without fast-math and without
// floating-point contraction (see CMakeLists.txt).
#pragma once

#include <vector>

#include "CCGeometry.h"

// A path point with the heading there: radians from +x, counter-clockwise (y up). A node shows
// it with the rotation -angle * 180 / pi degrees.
struct TracePoint {
    float x;
    float y;
    float angle;
};

// The heading stored where a path starts or where two successive points coincide.
const float kPathStartHeading = 1.0f;
// The heading of a circle point whose earlier point coincides with it (pi / 2 in float).
const float kCircleStillHeading = 1.5707964f;
// A straight path that would need more points than this is not built (the list stays empty):
// a hostile end point or a tiny step must not exhaust memory or loop for ages.
const size_t kMaxLinePathPoints = 1u << 20;
// The most points the fine Bezier sampling builds: the first point and 99,902 samples.
const size_t kMaxBezierPathPoints = 99903;

namespace CPathMath {

// n! in wrapping unsigned 32-bit arithmetic; 1 for n <= 0.
unsigned int Factorial(int n);
// n! / (k! (n - k)!) with the product in 32 bits; 0 when that divisor is 0.
int Combination(int n, int k);
float Distance(float x1, float y1, float x2, float y2);
// Aiming angle of the direction from point 2 to point 1: from straight up, clockwise, in
// [pi/2, 5pi/2) (pi/2 right, pi down, 3pi/2 left, 2pi up); 0 for two equal points.
float DirectionAngle(float x1, float y1, float x2, float y2);
// The same for points whose y grows downwards.
float DirectionAngleMirrored(float x1, float y1, float x2, float y2);

// A straight line from the first to the last control point, one point per step, ending
// exactly at the last point. Empty for count < 2, step <= 0, coinciding ends, values that are
// not finite, or a path longer than kMaxLinePathPoints (or than maxPoints).
void MakeLinePoints(const float x[], const float y[], int count, std::vector<cocos2d::CCPoint>& out, float step);
void MakeLinePointsWithAngle(const float x[], const float y[], int count, std::vector<TracePoint>& out,
                             float step, size_t maxPoints = kMaxLinePathPoints);
// At most how many points the line builders make of these arguments; 0 when they make none.
size_t LinePointBound(const float x[], const float y[], int count, float step);
// The Bezier curve through the count control points, sampled at t = 0, 0.01, .. 1 and
// thinned to one point per step.
void MakeBezierPoints(const float x[], const float y[], int count, std::vector<cocos2d::CCPoint>& out,
                      float step);
// A fine sampling (99,902 samples) with headings; always holds at least the first point
// (count >= 1). The last control point is not appended. A path that would hold more than
// maxPoints is not built (the list stays empty).
void MakeBezierPointsWithAngle(const float x[], const float y[], int count, std::vector<TracePoint>& out,
                               float step, size_t maxPoints = kMaxBezierPathPoints);
// At most how many points MakeBezierPointsWithAngle makes: its points lie a step apart along a
// curve no longer than its control polygon, and there are no more than its samples. 0 when it
// makes none.
size_t BezierPointBound(const float x[], const float y[], int count, float step);
// count points round a circle, point 0 at angle 0 from the centre.
void MakeCirclePoints(cocos2d::CCPoint out[], int count, float cx, float cy, float r);
// The same turned by start, each with the heading of a point that turned by rot to it.
void MakeCirclePointsWithAngle(TracePoint out[], int count, float cx, float cy, float r, float start,
                               float rot);

}  // namespace CPathMath

// *value = *height - *value: a y measured downwards becomes the screen's upward y.
void FlipY(float* value, const float* height);

// A rectangle turned about its centre; its four corners run round it in order.
class CRotatedRect {
public:
    CRotatedRect();
    // The w x h rectangle centred at (cx, cy) turned clockwise by angle radians (the sense of a
    // node rotation); corners top left, top right, bottom right, bottom left of the unturned one.
    void Set(float width, float height, float cx, float cy, float angle);
    // Inside or on an edge.
    bool Contains(float x, float y) const;
    const cocos2d::CCPoint& Corner(int i) const { return m_ptCorner[i]; }

private:
    cocos2d::CCPoint m_ptCorner[4];
};
