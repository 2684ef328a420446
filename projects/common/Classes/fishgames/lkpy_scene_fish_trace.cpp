/*
 * Computes the swimming paths of five fish formations as lists of points, one list per fish. Each
 * formation has a builder that writes into a caller's array, and a wrapper of the same name that
 * passes it the shared global arrays. Formations 1 to 4 consist of straight lines made by Line,
 * with RingToX laying out whole rings; formation 5 turns its rings on the spot and then appends an
 * exit line aimed by ExitPointOfLine. Sizes scale from a 1366 by 768 design screen. A fish's index
 * follows the order in which its builder lays out the groups.
 */
#include "lkpy_scene_fish_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using cocos2d::CCPoint;

TraceList scene_kind_1_trace_[SCENE_KIND_1_FISH_COUNT];
TraceList scene_kind_2_trace_[SCENE_KIND_2_FISH_COUNT];
TraceList scene_kind_3_trace_[SCENE_KIND_3_FISH_COUNT];
TraceList scene_kind_4_trace_[SCENE_KIND_4_FISH_COUNT];
TraceList scene_kind_5_trace_[SCENE_KIND_5_FISH_COUNT];

// ReleaseSceneTraces leaves these waiting values alone, so they describe the last build of
// formation 2.
std::uint64_t scene_kind_2_stay_index_[SCENE_KIND_2_COLUMN_FISH];
std::uint64_t scene_kind_2_first_stay_length_ = 0;
std::uint64_t scene_kind_2_second_stay_index_ = 0;
std::uint64_t scene_kind_2_second_stay_length_ = 0;

namespace {

const double kPi = 3.14159265358979323846;
const double kTwoPi = 2.0 * kPi;

// A straight path at step v from (x0, y0) to (x1, y1), screen space.
void Line(TraceList& out, float x0, float y0, float x1, float y1, float v) {
    const float x[2] = {x0, x1};
    const float y[2] = {y0, y1};
    CPathMath::MakeLinePointsWithAngle(x, y, 2, out, v);
}

// A ring of n fish in the design frame (y down) whose paths run straight to x = endX at the
// same screen height; fish numbers start at first. A radius below 0 stands for one fish at
// the centre.
int RingToX(TraceList* paths, int first, int n, float cx, float cy, float r, float endX, float H, float v) {
    std::vector<CCPoint> ring(n > 0 ? n : 1);
    if (r < 0.0f) {
        ring[0] = CCPoint(cx, cy);
        n = 1;
    } else {
        CPathMath::MakeCirclePoints(ring.data(), n, cx, cy, r);
    }
    for (int j = 0; j < n; ++j) {
        // Start and end share the flipped height, so the path is horizontal. All fish advance by
        // the same v, which keeps the ring's shape; one that starts nearer endX just has fewer
        // points.
        float y = ring[j].y;
        FlipY(&y, &H);
        Line(paths[first + j], ring[j].x, y, endX, y, v);
    }
    return first + n;
}

float Sign(float f) { return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f); }

}  // namespace

void BuildSceneKind1Trace(TraceList paths[], float W, float H) {
    const float s = H / 768.0f;
    // On a 1280 by 768 screen s is 1 and R is 264, so the big ring spans heights 120 to 648, and
    // its centre at x = 1544 puts its leftmost point on the right screen edge.
    const float R = (H - 240.0f * s) / 2.0f;
    const float v = 1.5f * W / 1366.0f;
    const float ox = W + R;
    const float oy = R + 120.0f * s;
    const float half = R / 2.0f;
    struct Ring {
        int n;
        float angle;   // of the ring's centre about O; ignored for the rings about O itself
        bool offset;
        float r;
    };
    // The counts add up to the size of the array: 100 + 17 + 17 + 30 + 30 + 15 + 1 = 210. The
    // single fish must stay last, because the loop below finds it by the last index.
    const Ring rings[] = {
        {100, 0.0f, false, R},
        {17, -2.3561945f, true, R / 3.0f},
        {17, -0.7853982f, true, R / 3.0f},
        {30, 2.3561945f, true, R / 3.0f},
        {30, 0.7853982f, true, R / 3.0f},
        {15, 0.0f, false, R / 4.0f},
        {1, 0.0f, false, -1.0f},
    };
    int fish = 0;
    for (const Ring& ring : rings) {
        const float cx = ring.offset ? ox + half * std::cos(ring.angle) : ox;
        const float cy = ring.offset ? oy + half * std::sin(ring.angle) : oy;
        fish = RingToX(paths, fish, ring.n, cx, cy, ring.r, -2.0f * R, H, v);
    }
    // The centre fish swims without turning.
    for (TracePoint& p : paths[SCENE_KIND_1_FISH_COUNT - 1]) p.angle = 0.0f;
}

void BuildSceneKind2Trace(TraceList paths[], SceneKind2Stays* pStays, float W, float H, int (*columnOffset)(int spread)) {
    const float fx = W / 1366.0f;
    const float fy = H / 768.0f;
    const float v = 3.0f * fx;
    const float m = 27.0f * fx / 2.0f;
    const float g = (W - 2.0f * m) / 100.0f;
    // The cast drops the fraction before the tripling: at H = 768 the spread is 3 * 65 = 195, so
    // an offset is at most 194.
    int spread = 3 * static_cast<int>(65.0f * fy);
    // A screen under about 12 points high would give 0, and the wrapper's rand() % spread would
    // then divide by zero.
    if (spread <= 0) spread = 1;

    std::uint64_t longestWait = 0;
    for (int i = 0; i < SCENE_KIND_2_COLUMN_FISH; ++i) {
        const float x = m + static_cast<float>(i % 100) * g;
        const float r = static_cast<float>(columnOffset(spread));
        TraceList& path = paths[i];
        const bool down = i < 100;
        if (down)
            Line(path, x, H + 65.0f + r, x, -65.0f, v);
        else
            Line(path, x, -65.0f - r, x, H + 65.0f, v);
        // Where the fish has come 180 points into the screen.
        std::uint64_t stay = 0;
        // The first point past the line counts. On a 1366 by 768 screen a falling fish with offset
        // 194 starts at 1027 and has to get below 588, about 147 steps of 3. If no point
        // qualifies, the index stays 0.
        for (size_t k = 0; k < path.size(); ++k) {
            if (down ? path[k].y < H - 180.0f * fy : path[k].y >= 180.0f * fy) {
                stay = k;
                break;
            }
        }
        pStays->stayIndex[i] = stay;
        if (stay > longestWait) longestWait = stay;
    }

    const float unit[7] = {270.0f, 226.0f, 375.0f, 420.0f, 540.0f, 454.0f, 600.0f};
    const float h = 250.0f * fy / 2.0f;
    // t sums the spacings, so each row fish starts behind the one before it: at W = 1366 the first
    // three start at -270, -496 and -871.
    float t = 0.0f;
    float o6 = 0.0f;
    for (int k = 0; k < 7; ++k) {
        const float o = unit[k] * fx;
        t += o;
        o6 = o;
        Line(paths[200 + k], -t, H / 2.0f + h, W + o, H / 2.0f + h, v);
        Line(paths[207 + k], W + t, H / 2.0f - h, -o, H / 2.0f - h, v);
    }
    // This list is only measured. The seventh row fish has the longest way, and its number of
    // points is how long the columns wait; the height does not affect it.
    TraceList longestRow;
    Line(longestRow, -t, H, W + o6, H, v);
    pStays->firstStayLength = longestRow.size();
    pStays->secondStayIndex = 0;
    // The index counts from 0, so one more covers every point up to the last column fish's stop.
    // The row fish hold still until then.
    pStays->secondStayLength = longestWait + 1;
}

void BuildSceneKind3Trace(TraceList paths[], float W, float H) {
    const float s = H / 768.0f;
    const float R = (H - 240.0f * s) / 2.0f;
    const float v = 1.5f * W / 1366.0f;
    const float cy = R + 120.0f * s;
    // The radii shrink in step with the counts of 50, 40 and 30, so neighbours are equally far
    // apart on all three rings. Each group takes 121 fish numbers.
    const struct {
        float cx, endX;
    } groups[2] = {{W + R, -2.0f * R}, {-R, W + 2.0f * R}};
    int fish = 0;
    for (const auto& group : groups) {
        fish = RingToX(paths, fish, 50, group.cx, cy, R, group.endX, H, v);
        fish = RingToX(paths, fish, 40, group.cx, cy, R * 40.0f / 50.0f, group.endX, H, v);
        fish = RingToX(paths, fish, 30, group.cx, cy, R * 30.0f / 50.0f, group.endX, H, v);
        fish = RingToX(paths, fish, 1, group.cx, cy, -1.0f, group.endX, H, v);
    }
}

void BuildSceneKind4Trace(TraceList paths[], float W, float H) {
    const float fx = W / 1366.0f;
    const float fy = H / 768.0f;
    const float v = 3.0f * fx;
    const float L = 512.0f * fx;
    const float d = 304.0f * fy;
    const float half = d / 2.0f;
    const CCPoint anchors[8][2] = {
        {{0, H - half}, {W - half, 0}}, {{half, H}, {W, half}},     {{W - half, H}, {0, half}},
        {{W, H - half}, {half, 0}},     {{W, half}, {half, H}},     {{W - half, 0}, {0, H - half}},
        {{half, 0}, {W, H - half}},     {{0, half}, {W - half, H}},
    };
    const int folded[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int g = 0; g < 8; ++g) {
        const CCPoint& P = anchors[g][0];
        const CCPoint& Q = anchors[g][1];
        const float len = CPathMath::Distance(Q.x, Q.y, P.x, P.y);
        const float ux = (Q.x - P.x) / len;
        const float uy = (Q.y - P.y) / len;
        // The end lies beyond Q, by L across and d up or down. All eight fish of a file share it,
        // so their paths meet there.
        float ex = Q.x + L * Sign(ux);
        float ey = Q.y + d * Sign(uy);
        FlipY(&ey, &H);
        for (int k = 0; k < 8; ++k) {
            const float n = static_cast<float>(g < 2 ? k : folded[k]);
            // At W = 1366 L is 512, so fish 0 starts 256 behind P. The first two files reach back
            // to 7.5 L, or 3840; the others count up to 4 and down again, so their deepest start
            // is 2304 behind.
            const float back = (n + 0.5f) * L;
            const float sx = P.x - back * ux;
            float sy = P.y - back * uy;
            FlipY(&sy, &H);
            Line(paths[8 * g + k], sx, sy, ex, ey, v);
        }
    }
}

void BuildSceneKind5Trace(TraceList paths[], float W, float H) {
    const float s = H / 768.0f;
    const float R = (H - 200.0f * s) / 2.0f;
    const float delta = 0.02617994f;
    const CCPoint c1(W / 4.0f, H - (R + 100.0f * s));
    const CCPoint c2(W - W / 4.0f, H - (R + 100.0f * s));
    const float v = 5.0f * W / 1366.0f;
    struct Group {
        int n;
        CCPoint centre;
        float radius;  // below 0: one fish on the centre
        float endAngle;
    };
    // The end angles rise down the list, so the outer ring about c1 flies off first and the centre
    // fish last. At 1.5 degrees a step, the first entry's 4 pi is two turns, about 480 points.
    const Group groups[] = {
        {40, c1, R, 12.566371f},
        {40, c2, R, 14.137167f},
        {40, c2, R - 34.5f * s, 15.707963f},
        {40, c1, R - 36.0f * s, 16.49336f},
        {24, c1, R - 36.0f * s - 56.0f * s, 17.278759f},
        {24, c2, R - 34.5f * s - 58.5f * s, 17.802359f},
        {13, c2, R - 34.5f * s - 58.5f * s - 65.0f * s, 18.325956f},
        {13, c1, R - 36.0f * s - 56.0f * s - 68.0f * s, 18.849556f},
        {1, c1, -1.0f, 19.373156f},
        {1, c2, -1.0f, 19.896753f},
    };
    int first = 0;
    std::vector<TracePoint> ring;
    for (const Group& group : groups) {
        ring.resize(group.n);
        for (float a = 0.0f; a <= group.endAngle; a += delta) {
            if (group.radius < 0.0f) {
                // The centre fish stays on the spot and only turns, its heading a quarter turn
                // behind a.
                const float heading = static_cast<float>(a - kPi / 2.0);
                paths[first].push_back(TracePoint{group.centre.x, group.centre.y, heading});
                continue;
            }
            CPathMath::MakeCirclePointsWithAngle(ring.data(), group.n, group.centre.x, group.centre.y, group.radius, a,
                                                 delta);
            for (int j = 0; j < group.n; ++j) paths[first + j].push_back(ring[j]);
        }
        first += group.n;
    }
    // Each fish leaves along its last heading.
    TraceList exit;
    for (int i = 0; i < SCENE_KIND_5_FISH_COUNT; ++i) {
        TraceList& path = paths[i];
        if (path.empty()) continue;
        const TracePoint p = path.back();
        float xx = 0.0f, xy = 0.0f;
        ExitPointOfLine(&xx, &xy, W, H, p.x, p.y, p.angle);
        Line(exit, p.x, p.y, xx, xy, v);
        // The first exit points keep the ring's last heading, so the fish does not jerk at the
        // join. The size test covers an exit line with fewer than two points.
        for (size_t k = 0; k < exit.size() && k < 2; ++k) exit[k].angle = p.angle;
        path.insert(path.end(), exit.begin(), exit.end());
    }
}

void BuildSceneKind1Trace(float W, float H) { BuildSceneKind1Trace(scene_kind_1_trace_, W, H); }

void BuildSceneKind2Trace(float W, float H) {
    SceneKind2Stays stays;
    BuildSceneKind2Trace(scene_kind_2_trace_, &stays, W, H, [](int spread) { return std::rand() % spread; });
    std::copy(stays.stayIndex, stays.stayIndex + SCENE_KIND_2_COLUMN_FISH, scene_kind_2_stay_index_);
    scene_kind_2_first_stay_length_ = stays.firstStayLength;
    scene_kind_2_second_stay_index_ = stays.secondStayIndex;
    scene_kind_2_second_stay_length_ = stays.secondStayLength;
}

void BuildSceneKind3Trace(float W, float H) { BuildSceneKind3Trace(scene_kind_3_trace_, W, H); }
void BuildSceneKind4Trace(float W, float H) { BuildSceneKind4Trace(scene_kind_4_trace_, W, H); }
void BuildSceneKind5Trace(float W, float H) { BuildSceneKind5Trace(scene_kind_5_trace_, W, H); }

void ClearTraceArray(TraceList array[], int count) {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    for (int i = 0; i < count; ++i) TraceList().swap(array[i]);
}

void ReleaseSceneTraces() {
    ClearTraceArray(scene_kind_1_trace_, SCENE_KIND_1_FISH_COUNT);
    ClearTraceArray(scene_kind_2_trace_, SCENE_KIND_2_FISH_COUNT);
    ClearTraceArray(scene_kind_3_trace_, SCENE_KIND_3_FISH_COUNT);
    ClearTraceArray(scene_kind_4_trace_, SCENE_KIND_4_FISH_COUNT);
    ClearTraceArray(scene_kind_5_trace_, SCENE_KIND_5_FISH_COUNT);
}

void ExitPointOfLine(float* outX, float* outY, float W, float H, float x, float y, float heading) {
    // Once the angle is in [0, 2pi), one range test tells left from right. With W = 1280, a fish
    // at (640, 384) heading pi / 4 leaves at (1580, 1324).
    const float a = NormalizeAngle(heading);
    const float t = std::tan(a);
    if (a >= kPi / 2.0 && a < 3.0 * kPi / 2.0) {
        *outX = -300.0f;
        *outY = y - (x + 300.0f) * t;
    } else {
        *outX = W + 300.0f;
        *outY = y + (W - x + 300.0f) * t;
    }
}

float NormalizeAngle(float a) {
    // This has to come before the loops: subtracting from infinity never brings it into range, and
    // a NaN would pass every comparison and be returned.
    if (!std::isfinite(a)) return 0.0f;
    while (a <= -kTwoPi) a = static_cast<float>(a + kTwoPi);
    // A tiny negative angle can round up to the float nearest 2pi, which is slightly above kTwoPi;
    // the loop that follows takes it back to just over 0.
    if (a < 0.0f) a = static_cast<float>(a + kTwoPi);
    while (a >= kTwoPi) a = static_cast<float>(a - kTwoPi);
    return a;
}
