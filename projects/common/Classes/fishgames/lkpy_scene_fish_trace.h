// The five fixed fish formations of a scene switch: for each formation one path per fish,
// computed by the client (the server only sends the formation number with the kinds and ids
// of its fish), plus the waiting points of formation 2. Built when a fish game view sets up
// its scene and released when it leaves; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "PathMath.h"

typedef std::vector<TracePoint> TraceList;

const int SCENE_KIND_1_FISH_COUNT = 210;  // rings leaving to the left
const int SCENE_KIND_2_FISH_COUNT = 214;  // two bands of columns and two rows
const int SCENE_KIND_3_FISH_COUNT = 242;  // two groups of rings crossing
const int SCENE_KIND_4_FISH_COUNT = 64;   // eight diagonal files
const int SCENE_KIND_5_FISH_COUNT = 236;  // rotating rings that fly off
const int SCENE_KIND_2_COLUMN_FISH = 200;

extern TraceList scene_kind_1_trace_[SCENE_KIND_1_FISH_COUNT];
extern TraceList scene_kind_2_trace_[SCENE_KIND_2_FISH_COUNT];
extern TraceList scene_kind_3_trace_[SCENE_KIND_3_FISH_COUNT];
extern TraceList scene_kind_4_trace_[SCENE_KIND_4_FISH_COUNT];
extern TraceList scene_kind_5_trace_[SCENE_KIND_5_FISH_COUNT];

// Formation 2: column fish i waits at trace index scene_kind_2_stay_index_[i] for the first
// stay length; the row fish wait at their first point for the second stay length.
extern std::uint64_t scene_kind_2_stay_index_[SCENE_KIND_2_COLUMN_FISH];
extern std::uint64_t scene_kind_2_first_stay_length_;
extern std::uint64_t scene_kind_2_second_stay_index_;
extern std::uint64_t scene_kind_2_second_stay_length_;

// Each builder takes the screen width and height (the view passes 1280 x 768) and fills the
// formation's arrays above. Formation 2 draws its column offsets from rand(). Formation 5
// appends: its lists must be empty.
void BuildSceneKind1Trace(float W, float H);
void BuildSceneKind2Trace(float W, float H);
void BuildSceneKind3Trace(float W, float H);
void BuildSceneKind4Trace(float W, float H);
void BuildSceneKind5Trace(float W, float H);

// The same paths into arrays of the caller's (the formation's count of lists), for whoever else
// needs to know where a formation's fish swim (the room server): no shared state is touched.
// Formation 2 takes each column's offset from columnOffset(spread), a value in [0, spread).
struct SceneKind2Stays {
    std::uint64_t stayIndex[SCENE_KIND_2_COLUMN_FISH] = {};
    std::uint64_t firstStayLength = 0;
    std::uint64_t secondStayIndex = 0;
    std::uint64_t secondStayLength = 0;
};
void BuildSceneKind1Trace(TraceList paths[], float W, float H);
void BuildSceneKind2Trace(TraceList paths[], SceneKind2Stays* pStays, float W, float H, int (*columnOffset)(int spread));
void BuildSceneKind3Trace(TraceList paths[], float W, float H);
void BuildSceneKind4Trace(TraceList paths[], float W, float H);
void BuildSceneKind5Trace(TraceList paths[], float W, float H);

// Empties the five formations, releasing their storage.
void ReleaseSceneTraces();
void ClearTraceArray(TraceList array[], int count);

// The point 300 pixels beyond the left or right screen edge on the straight line from (x, y)
// with that heading.
void ExitPointOfLine(float* outX, float* outY, float W, float H, float x, float y, float heading);
// The angle in [0, 2pi); a value that is not finite gives 0.
float NormalizeAngle(float a);
