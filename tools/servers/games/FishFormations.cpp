/*
 * Builds the swim paths of the five formations with the shared trace builders and boils each one
 * down to the frames in which a client shows the fish, plus a thinned list of points. The whole
 * table is built in one go on the first Get with valid arguments and is read-only from then on.
 * SpanOf turns on-screen points into frames, Keep stores the samples, and Position later maps a
 * frame back to a place by undoing the wait and interpolating between samples. FishCount answers
 * from the counts alone and builds nothing.
 */
#include "FishFormations.h"

#include <algorithm>
#include <memory>

#include "LkpyMessages.h"
#include "lkpy_scene_fish_trace.h"

namespace hallserver {

namespace {

const int kCounts[FishFormations::kSceneKinds] = {SCENE_KIND_1_FISH_COUNT, SCENE_KIND_2_FISH_COUNT,
                                                  SCENE_KIND_3_FISH_COUNT, SCENE_KIND_4_FISH_COUNT,
                                                  SCENE_KIND_5_FISH_COUNT};

bool OnScreen(const TracePoint& p) { return FishFormations::OnScreen(p.x, p.y); }

// The frames after the slide at which a fish shows index i of its path (the client shows the
// waiting point nStayFrames frames longer).
int FirstFrameOf(int i, int nStayIndex, int nStayFrames) { return i <= nStayIndex ? i : i + nStayFrames; }
// Differs from FirstFrameOf at the waiting point alone. With nStayIndex 10 and nStayFrames 5,
// point 10 is first shown at frame 10 and last at frame 15, and point 11 follows at frame 16.
int LastFrameOf(int i, int nStayIndex, int nStayFrames) { return i < nStayIndex ? i : i + nStayFrames; }

// When one client's path has the fish on the screen.
struct Span {
    int nFirst, nLast;  // nFirst > nLast: never
};

// Only the first and the last on-screen point count, so a path that leaves the screen and comes
// back is taken as shown in between. A path with no point on the screen, or an empty one, keeps
// {0, -1}.
Span SpanOf(const TraceList& path, int nStayIndex, int nStayFrames) {
    Span span = {0, -1};
    const int n = static_cast<int>(path.size());
    int i1 = -1, i2 = -1;
    for (int i = 0; i < n; ++i) {
        if (!OnScreen(path[static_cast<size_t>(i)])) continue;
        if (i1 < 0) i1 = i;
        i2 = i;
    }
    if (i1 >= 0) {
        span.nFirst = FirstFrameOf(i1, nStayIndex, nStayFrames);
        span.nLast = LastFrameOf(i2, nStayIndex, nStayFrames);
    }
    return span;
}

void Keep(FishFormations::Fish& fish, const TraceList& path, int nStayIndex, int nStayFrames) {
    fish.nPoints = static_cast<int>(path.size());
    fish.nStayIndex = nStayIndex;
    fish.nStayFrames = nStayFrames;
    // The last point is sampled only when its index is a multiple of the step: 10 points keep
    // indices 0, 4 and 8. That is why the end is stored apart and nPoints holds the full count.
    for (size_t i = 0; i < path.size(); i += FishFormations::Fish::kSampleStep) {
        fish.xy.push_back(path[i].x);
        fish.xy.push_back(path[i].y);
    }
    if (!path.empty()) {
        fish.fEndX = path.back().x;
        fish.fEndY = path.back().y;
    }
}

struct AllFormations {
    std::vector<FishFormations::Fish> fish[FishFormations::kSceneKinds];

    AllFormations() {
        const float W = LKPY_SCREEN_WIDTH, H = LKPY_SCREEN_HEIGHT;
        for (int k = 0; k < FishFormations::kSceneKinds; ++k) {
            // The full paths are scratch space, freed after each formation; what Keep copies is
            // all that stays.
            std::unique_ptr<TraceList[]> paths(new TraceList[static_cast<size_t>(kCounts[k])]);
            fish[k].resize(static_cast<size_t>(kCounts[k]));
            // k counts from 0, so this is formation 2, the one whose paths depend on a drawn
            // offset and include waits.
            if (k == 1) {
                AddFormationTwo(paths.get(), W, H);
                continue;
            }
            if (k == 0) BuildSceneKind1Trace(paths.get(), W, H);
            if (k == 2) BuildSceneKind3Trace(paths.get(), W, H);
            if (k == 3) BuildSceneKind4Trace(paths.get(), W, H);
            if (k == 4) BuildSceneKind5Trace(paths.get(), W, H);
            for (int i = 0; i < kCounts[k]; ++i) {
                FishFormations::Fish& f = fish[k][static_cast<size_t>(i)];
                // Without a wait a frame number equals a point index, and with no random offset
                // the sure span is the same as the shown one.
                const Span span = SpanOf(paths[i], 0, 0);
                f.nShownUntil = span.nLast;
                f.nSureFirst = span.nFirst;
                f.nSureLast = span.nLast;
                Keep(f, paths[i], 0, 0);
            }
        }
    }

    // Formation 2 with every column at the smallest and at the largest offset: a client shows a
    // fish until the later of the two, and surely where both show it.
    void AddFormationTwo(TraceList* paths, float W, float H) {
        std::unique_ptr<TraceList[]> far(new TraceList[SCENE_KIND_2_FISH_COUNT]);
        SceneKind2Stays nearStays, farStays;
        // The callback stands in for the client's draw: it gets the spread and returns the offset,
        // here the lowest and in the next call the highest of 0 to spread - 1.
        BuildSceneKind2Trace(paths, &nearStays, W, H, [](int) { return 0; });
        BuildSceneKind2Trace(far.get(), &farStays, W, H, [](int spread) { return spread - 1; });
        for (int i = 0; i < SCENE_KIND_2_FISH_COUNT; ++i) {
            // Column fish each wait at an index of their own; the fish after them share one index
            // and one length.
            const bool bColumn = i < SCENE_KIND_2_COLUMN_FISH;
            const auto stayOf = [&](const SceneKind2Stays& stays, int* pIndex, int* pFrames) {
                *pIndex = static_cast<int>(bColumn ? stays.stayIndex[i] : stays.secondStayIndex);
                *pFrames = static_cast<int>(bColumn ? stays.firstStayLength : stays.secondStayLength);
            };
            int nNearIndex = 0, nNearFrames = 0, nFarIndex = 0, nFarFrames = 0;
            stayOf(nearStays, &nNearIndex, &nNearFrames);
            stayOf(farStays, &nFarIndex, &nFarFrames);
            const Span a = SpanOf(paths[i], nNearIndex, nNearFrames), b = SpanOf(far[i], nFarIndex, nFarFrames);
            FishFormations::Fish& f = fish[1][static_cast<size_t>(i)];
            f.nShownUntil = std::max(a.nLast, b.nLast);
            // The sure span is the overlap of the two. Near 10 to 200 and far 40 to 230 give sure
            // 40 to 200 and shown until 230. If either is {0, -1}, nSureLast becomes -1 and the
            // span stays empty.
            f.nSureFirst = std::max(a.nFirst, b.nFirst);
            f.nSureLast = std::min(a.nLast, b.nLast);
            // Samples come from the smallest-offset path only, so Position follows that one for
            // formation 2.
            Keep(f, paths[i], nNearIndex, nNearFrames);
        }
    }
};

const AllFormations& Formations() {
    static const AllFormations kAll;
    return kAll;
}

}  // namespace

bool FishFormations::OnScreen(float x, float y) {
    return x > 0 && x < LKPY_SCREEN_WIDTH && y > 0 && y < LKPY_SCREEN_HEIGHT;
}

bool FishFormations::Fish::Position(int nFrame, float* pX, float* pY) const {
    if (nFrame < 0 || nPoints == 0) return false;
    // Takes the wait out of the frame number. With nStayIndex 10 and nStayFrames 5, frames 10 to
    // 15 all give index 10 and frame 16 gives 11.
    int nIndex = nFrame <= nStayIndex ? nFrame : std::max(nStayIndex, nFrame - nStayFrames);
    if (nIndex >= nPoints) return false;
    // Between two kept points, on the line between them (the paths are straight or gently curved).
    const int nAt = nIndex / kSampleStep;
    const int nKept = static_cast<int>(xy.size() / 2);
    const float t = static_cast<float>(nIndex % kSampleStep) / kSampleStep;
    // Past the last sample there is nothing to interpolate to, so the fish rests on it: of 10
    // points, index 9 yields point 8. Index 6 lies halfway between points 4 and 8.
    const int nNext = std::min(nAt + 1, nKept - 1);
    const size_t a = static_cast<size_t>(2 * nAt), b = static_cast<size_t>(2 * nNext);
    *pX = xy[a] + (xy[b] - xy[a]) * t;
    *pY = xy[a + 1] + (xy[b + 1] - xy[a + 1]) * t;
    return true;
}

const FishFormations::Fish* FishFormations::Get(int nSceneKind, int nIndex) {
    // The range check comes before Formations(), so a bad index neither builds the table nor reads
    // outside it.
    if (nSceneKind < 0 || nSceneKind >= kSceneKinds || nIndex < 0 || nIndex >= kCounts[nSceneKind]) return nullptr;
    return &Formations().fish[nSceneKind][static_cast<size_t>(nIndex)];
}

int FishFormations::FishCount(int nSceneKind) {
    return nSceneKind >= 0 && nSceneKind < kSceneKinds ? kCounts[nSceneKind] : 0;
}

}  // namespace hallserver
