// Where the fish of the client's formations swim, as far as the fish room needs to know it. A
// scene switch names only the formation and its fish; each client builds the formation's paths
// itself (lkpy_scene_fish_trace), holds the fish off screen while the next background slides in
// and then moves every fish one point of its path a frame, waiting where formation 2 waits. The
// room builds the same paths with the same builders, once, and keeps of each fish until when a
// client shows it on the screen, when every client does, and roughly where it is. (A fish of
// formation 5 that leaves steeply has a path that runs on far beyond the screen's top or bottom:
// what counts is the screen, not the path's end.)
//
// Formation 2 draws a random offset per column on each client (up to 3 x 65 points): the room
// takes the columns' extremes, the latest a client may still show the fish and the span in which
// every client shows it.
#pragma once

#include <vector>

namespace hallserver {

class FishFormations {
public:
    static constexpr int kSceneKinds = 5;
    static constexpr int kSlideFrames = 160;         // the background slides in for 160 frames
    static constexpr double kFrameMs = 1000.0 / 33;  // a client frame

    struct Fish {
        int nShownUntil = -1; // the last frame after the slide at which a client shows it on the screen
        int nSureFirst = 0;   // every client shows it on the screen from this frame after the slide
        int nSureLast = -1;   // to this one (before nSureFirst: never)
        // The fish's place on the screen (1280 x 768, y up) nFrame frames after the slide; false
        // before the slide has ended and after the path.
        bool Position(int nFrame, float* pX, float* pY) const;
        // The last point of its path.
        float fEndX = 0, fEndY = 0;

        // The path (every kSampleStep-th point) and its wait: the point at index nStayIndex is
        // shown nStayFrames frames longer.
        static constexpr int kSampleStep = 4;
        std::vector<float> xy;
        int nPoints = 0;
        int nStayIndex = 0;
        int nStayFrames = 0;
    };

    // Strictly inside the client's screen, as the client tests a fish's place.
    static bool OnScreen(float x, float y);

    // Fish nIndex of scene kind nSceneKind (0..4); null outside the formations.
    static const Fish* Get(int nSceneKind, int nIndex);
    // The number of fish of a scene kind.
    static int FishCount(int nSceneKind);
};

}  // namespace hallserver
