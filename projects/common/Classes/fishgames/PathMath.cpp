#include "PathMath.h"

#include <cmath>

using cocos2d::CCPoint;

namespace {

const double kPi = 3.14159265358979323846;

// Heading of the move from (px, py) to (x, y): +-acos(dx / d), still when the points coincide.
float MoveHeading(float px, float py, float x, float y, float still) {
    const float d = CPathMath::Distance(x, y, px, py);
    if (d == 0.0f) return still;
    const float a = std::acos((x - px) / d);
    return (y - py) >= 0.0f ? a : -a;
}

// The point of the Bezier curve of degree count - 1 at parameter t; the weights in double,
// rounded to float, the sums in float. The powers of t and 1 - t are products of doubles (a
// curve of up to five points needs the fourth power at most): well within a float's rounding
// of the library's pow, and several times faster, which matters at 99,902 samples a fish.
CCPoint BezierAt(const float x[], const float y[], int count, float t) {
    const int n = count - 1;
    const float u = 1.0f - t;
    const int kInline = 8;
    double tp[kInline + 1];
    double up[kInline + 1];
    const bool bInline = n <= kInline;
    if (bInline) {
        tp[0] = 1.0;
        up[0] = 1.0;
        for (int i = 1; i <= n; ++i) {
            tp[i] = tp[i - 1] * static_cast<double>(t);
            up[i] = up[i - 1] * static_cast<double>(u);
        }
    }
    float bx = 0.0f;
    float by = 0.0f;
    for (int i = 0; i <= n; ++i) {
        const double a = bInline ? tp[i] : std::pow(static_cast<double>(t), i);
        const double b = bInline ? up[n - i] : std::pow(static_cast<double>(u), n - i);
        const float w = static_cast<float>(a * b * CPathMath::Combination(n, i));
        bx += w * x[i];
        by += w * y[i];
    }
    return CCPoint(bx, by);
}

// Curves of up to this many control points have their length bounded closely; the fish's
// traces have five at most.
const int kMaxBezierControlPoints = 8;
const int kBezierBoundSplits = 4;  // 16 pieces

// An upper bound of the curve's length: the control polygons of its pieces after splitting it
// in halves splits times (each polygon is at least as long as its piece, and they close in on
// the curve as the pieces shrink).
double BezierLengthBound(const double x[], const double y[], int count, int splits) {
    if (splits == 0) {
        double polygon = 0.0;
        for (int i = 1; i < count; ++i) polygon += std::hypot(x[i] - x[i - 1], y[i] - y[i - 1]);
        return polygon;
    }
    // De Casteljau at t = 1/2: the first points of the halving rows make the left half, the
    // last points (in reverse) the right half.
    double wx[kMaxBezierControlPoints], wy[kMaxBezierControlPoints];
    double lx[kMaxBezierControlPoints], ly[kMaxBezierControlPoints];
    double rx[kMaxBezierControlPoints], ry[kMaxBezierControlPoints];
    for (int i = 0; i < count; ++i) {
        wx[i] = x[i];
        wy[i] = y[i];
    }
    for (int level = 0; level < count; ++level) {
        const int n = count - level;
        lx[level] = wx[0];
        ly[level] = wy[0];
        rx[count - 1 - level] = wx[n - 1];
        ry[count - 1 - level] = wy[n - 1];
        for (int i = 0; i + 1 < n; ++i) {
            wx[i] = (wx[i] + wx[i + 1]) / 2;
            wy[i] = (wy[i] + wy[i + 1]) / 2;
        }
    }
    return BezierLengthBound(lx, ly, count, splits - 1) + BezierLengthBound(rx, ry, count, splits - 1);
}

template <typename T>
void Release(std::vector<T>& out) {
    std::vector<T>().swap(out);
}

// The straight line shared by both line builders; add(x, y) appends one point. size is the
// number of points appended so far.
template <typename Add>
bool BuildLine(const float x[], const float y[], int count, float step, size_t maxPoints, const size_t& size,
               Add add) {
    const size_t bound = CPathMath::LinePointBound(x, y, count, step);
    if (bound == 0 || maxPoints == 0) return false;
    const float x0 = x[0], y0 = y[0];
    const float xl = x[count - 1], yl = y[count - 1];
    const float d = CPathMath::Distance(xl, yl, x0, y0);
    const float theta = std::acos(static_cast<float>(std::fabs(static_cast<double>(yl - y0)) / d));
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    add(x0, y0);
    float travelled = 0.0f;
    while (travelled < d) {
        // Longer than the caller allows (never longer than the bound, which has room to spare).
        if (size >= maxPoints || size >= bound) return false;
        const float along = step * static_cast<float>(size);
        const float nx = xl < x0 ? x0 - s * along : x0 + s * along;
        const float ny = yl < y0 ? y0 - c * along : y0 + c * along;
        add(nx, ny);
        travelled = CPathMath::Distance(nx, ny, x0, y0);
    }
    return true;
}

}  // namespace

namespace CPathMath {

unsigned int Factorial(int n) {
    unsigned int f = 1;
    for (int i = n; i >= 1; --i) f *= static_cast<unsigned int>(i);
    return f;
}

int Combination(int n, int k) {
    const unsigned int divisor = Factorial(k) * Factorial(n - k);
    if (divisor == 0) return 0;
    return static_cast<int>(Factorial(n) / divisor);
}

float Distance(float x1, float y1, float x2, float y2) {
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

namespace {
float Aim(float x1, float y1, float x2, float y2, bool mirrored) {
    const float d = Distance(x1, y1, x2, y2);
    if (d == 0.0f) return 0.0f;
    float a = std::acos((x1 - x2) / d);
    if (mirrored ? y1 < y2 : y1 > y2) a = static_cast<float>(2.0 * kPi - a);
    return static_cast<float>(a + kPi / 2.0);
}
}  // namespace

float DirectionAngle(float x1, float y1, float x2, float y2) { return Aim(x1, y1, x2, y2, false); }

float DirectionAngleMirrored(float x1, float y1, float x2, float y2) { return Aim(x1, y1, x2, y2, true); }

size_t LinePointBound(const float x[], const float y[], int count, float step) {
    if (x == nullptr || y == nullptr || count < 2 || !(step > 0.0f) || !std::isfinite(step)) return 0;
    const float x0 = x[0], y0 = y[0];
    const float xl = x[count - 1], yl = y[count - 1];
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(xl) || !std::isfinite(yl)) return 0;
    const float d = Distance(xl, yl, x0, y0);
    if (!(d > 0.0f) || !std::isfinite(d)) return 0;
    // The start, one point a step until the end is reached, and room for rounding.
    const double points = std::ceil(static_cast<double>(d) / step) + 3.0;
    if (points > static_cast<double>(kMaxLinePathPoints)) return 0;
    return static_cast<size_t>(points);
}

void MakeLinePoints(const float x[], const float y[], int count, std::vector<CCPoint>& out, float step) {
    Release(out);
    size_t size = 0;
    const bool built = BuildLine(x, y, count, step, kMaxLinePathPoints, size, [&](float px, float py) {
        out.push_back(CCPoint(px, py));
        size = out.size();
    });
    if (built)
        out.back() = CCPoint(x[count - 1], y[count - 1]);
    else
        Release(out);
}

void MakeLinePointsWithAngle(const float x[], const float y[], int count, std::vector<TracePoint>& out,
                             float step, size_t maxPoints) {
    Release(out);
    size_t size = 0;
    const size_t bound = LinePointBound(x, y, count, step);
    out.reserve(bound < maxPoints ? bound : maxPoints);
    const bool built = BuildLine(x, y, count, step, maxPoints, size, [&](float px, float py) {
        float heading = kPathStartHeading;
        if (!out.empty()) heading = MoveHeading(out.back().x, out.back().y, px, py, kPathStartHeading);
        out.push_back(TracePoint{px, py, heading});
        size = out.size();
    });
    if (built) {
        // The exact end replaces the last step's point; its heading stays that of the step.
        out.back().x = x[count - 1];
        out.back().y = y[count - 1];
    } else {
        Release(out);
    }
}

void MakeBezierPoints(const float x[], const float y[], int count, std::vector<CCPoint>& out, float step) {
    Release(out);
    if (x == nullptr || y == nullptr || count < 1) return;
    for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
        const CCPoint b = BezierAt(x, y, count, t);
        if (out.empty() || Distance(out.back().x, out.back().y, b.x, b.y) >= step) out.push_back(b);
    }
}

size_t BezierPointBound(const float x[], const float y[], int count, float step) {
    if (x == nullptr || y == nullptr || count < 1) return 0;
    // A step of 0 or less (or not a number) keeps every sample, an endless one the first only.
    if (!(step > 0.0f) || count > kMaxBezierControlPoints) return kMaxBezierPathPoints;
    if (std::isinf(step)) return 1;
    double px[kMaxBezierControlPoints], py[kMaxBezierControlPoints];
    for (int i = 0; i < count; ++i) {
        px[i] = x[i];
        py[i] = y[i];
    }
    const double length = BezierLengthBound(px, py, count, kBezierBoundSplits);
    if (!std::isfinite(length)) return kMaxBezierPathPoints;
    // The first point and one a step along the curve, with room for the samples' rounding.
    const double points = length * 1.01 / step + 8.0;
    return points < static_cast<double>(kMaxBezierPathPoints) ? static_cast<size_t>(points) : kMaxBezierPathPoints;
}

void MakeBezierPointsWithAngle(const float x[], const float y[], int count, std::vector<TracePoint>& out,
                               float step, size_t maxPoints) {
    Release(out);
    if (x == nullptr || y == nullptr || count < 1 || maxPoints == 0) return;
    const size_t bound = BezierPointBound(x, y, count, step);
    out.reserve(bound < maxPoints ? bound : maxPoints);
    out.push_back(TracePoint{x[0], y[0], kPathStartHeading});
    const float dt = 9.9999997e-06f;
    for (float t = 0.0f; t < 1.0f; t += dt) {
        const CCPoint b = BezierAt(x, y, count, t);
        const TracePoint& last = out.back();
        if (Distance(last.x, last.y, b.x, b.y) >= step) {
            if (out.size() >= maxPoints) {
                Release(out);  // longer than the caller allows: no path
                return;
            }
            const float heading = MoveHeading(last.x, last.y, b.x, b.y, kPathStartHeading);
            out.push_back(TracePoint{b.x, b.y, heading});
        }
    }
}

void MakeCirclePoints(CCPoint out[], int count, float cx, float cy, float r) {
    if (out == nullptr || count <= 0) return;
    const float s = static_cast<float>(2.0 * kPi / count);
    for (int i = 0; i < count; ++i) {
        const float a = static_cast<float>(i) * s;
        out[i] = CCPoint(cx + r * std::cos(a), cy + r * std::sin(a));
    }
}

void MakeCirclePointsWithAngle(TracePoint out[], int count, float cx, float cy, float r, float start, float rot) {
    if (out == nullptr || count <= 0) return;
    const float s = static_cast<float>(2.0 * kPi / count);
    for (int i = 0; i < count; ++i) {
        const float a = static_cast<float>(i) * s + start;
        const float px = cx + r * std::cos(a);
        const float py = cy + r * std::sin(a);
        const float ex = cx + r * std::cos(a - rot);
        const float ey = cy + r * std::sin(a - rot);
        out[i] = TracePoint{px, py, MoveHeading(ex, ey, px, py, kCircleStillHeading)};
    }
}

}  // namespace CPathMath

void FlipY(float* value, const float* height) { *value = *height - *value; }

CRotatedRect::CRotatedRect() {}

void CRotatedRect::Set(float width, float height, float cx, float cy, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    const float local[4][2] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
    for (int k = 0; k < 4; ++k) {
        const float lx = local[k][0];
        const float ly = local[k][1];
        m_ptCorner[k] = CCPoint(cx + lx * c + ly * s, cy - lx * s + ly * c);
    }
}

bool CRotatedRect::Contains(float px, float py) const {
    int positive = 0;
    int negative = 0;
    for (int i = 0, j = 3; i < 4; j = i++) {
        const CCPoint& pi = m_ptCorner[i];
        const CCPoint& pj = m_ptCorner[j];
        const float c = (px - pj.x) * (pi.y - pj.y) - (py - pj.y) * (pi.x - pj.x);
        if (c > 0.0f) ++positive;
        if (c < 0.0f) ++negative;
    }
    return positive == 0 || negative == 0;
}
