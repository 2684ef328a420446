// The fish room's geometry of the sea: where a client shows a fish, which fish every client shows
// (only those may a sweep take), and the traces that bring a person who sits down late the fish
// already in flight.
//
// A fish of ours swims its trace as the client builds it: the control points in screen space, one
// point of the path a frame, each the kind's speed along the curve from the one before. A
// formation fish waits while the background slides in and then follows its formation's path
// (FishFormations).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FishFormations.h"
#include "FishGame.h"
#include "ServerProtocol.h"

namespace hallserver {

namespace {

const int kCurveSamples = 256;  // a Bezier trace is measured along this many chords
const int kLeaveFrames = 60;    // a latecomer's formation fish swims on this far past the screen

struct Point {
    float x, y;
};

int PointCount(const CMD_S_FishTrace& trace) {
    return std::max(2, std::min(static_cast<int>(trace.init_count), LKPY_MAX_TRACE_POINTS));
}

bool IsStraight(const CMD_S_FishTrace& trace) { return trace.trace_type == 0 || PointCount(trace) == 2; }

// The trace's point at parameter t, server space.
Point TracePoint(const CMD_S_FishTrace& trace, float t) {
    const int n = PointCount(trace);
    Point p[LKPY_MAX_TRACE_POINTS];
    for (int i = 0; i < n; ++i) p[i] = {trace.init_pos[i].x, trace.init_pos[i].y};
    if (IsStraight(trace)) return {p[0].x + (p[n - 1].x - p[0].x) * t, p[0].y + (p[n - 1].y - p[0].y) * t};
    for (int level = n - 1; level > 0; --level)
        for (int i = 0; i < level; ++i) p[i] = {p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t};
    return p[0];
}

Point ToScreen(Point server) {
    Point screen;
    LkpyServerToScreen(server.x, server.y, screen.x, screen.y);
    return screen;
}

Point ToServer(Point screen) { return {screen.x * LKPY_SERVER_WIDTH / LKPY_SCREEN_WIDTH, LKPY_SCREEN_HEIGHT - screen.y}; }

float ScreenDistance(Point a, Point b) {
    const Point sa = ToScreen(a), sb = ToScreen(b);
    return std::sqrt((sa.x - sb.x) * (sa.x - sb.x) + (sa.y - sb.y) * (sa.y - sb.y));
}

// The parameter at which a client's fish has swum fDistance screen points along its trace; 1 or
// more past its end.
float TraceParameterAt(const CMD_S_FishTrace& trace, float fDistance) {
    if (fDistance <= 0) return 0;
    if (IsStraight(trace)) {
        const float fLength = ScreenDistance(TracePoint(trace, 0), TracePoint(trace, 1));
        return fLength > 0 ? fDistance / fLength : 1.0f;
    }
    Point last = TracePoint(trace, 0);
    float fWalked = 0;
    for (int i = 1; i <= kCurveSamples; ++i) {
        const float t = static_cast<float>(i) / kCurveSamples;
        const Point next = TracePoint(trace, t);
        const float fChord = ScreenDistance(last, next);
        if (fWalked + fChord >= fDistance)
            return (static_cast<float>(i - 1) + (fChord > 0 ? (fDistance - fWalked) / fChord : 0)) / kCurveSamples;
        fWalked += fChord;
        last = next;
    }
    return 1.0f + 1e-3f;
}

// The part of a trace from parameter t on, with as many control points (de Casteljau).
void SplitTrace(CMD_S_FishTrace& trace, float t) {
    const int n = PointCount(trace);
    if (IsStraight(trace)) {
        const Point start = TracePoint(trace, t);
        trace.init_pos[0].x = start.x;
        trace.init_pos[0].y = start.y;
        trace.init_pos[1].x = trace.init_pos[n - 1].x;
        trace.init_pos[1].y = trace.init_pos[n - 1].y;
        trace.init_count = 2;
        trace.trace_type = 0;
        return;
    }
    Point p[LKPY_MAX_TRACE_POINTS];
    for (int i = 0; i < n; ++i) p[i] = {trace.init_pos[i].x, trace.init_pos[i].y};
    // After step k, p[n - 1 - k] is the k-th control point from the end of the remaining part.
    Point right[LKPY_MAX_TRACE_POINTS];
    right[n - 1] = p[n - 1];
    for (int level = n - 1; level > 0; --level) {
        for (int i = 0; i < level; ++i) p[i] = {p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t};
        right[level - 1] = p[level - 1];
    }
    for (int i = 0; i < n; ++i) {
        trace.init_pos[i].x = right[i].x;
        trace.init_pos[i].y = right[i].y;
    }
}

}  // namespace

bool FishGame::JoinerTrace(LiveFish& fish, CMD_S_FishTrace* pTrace) const {
    if (fish.nSceneKind < 0) {
        if (fish.nPathMs <= 0) return false;
        const float fDistance = static_cast<float>(fish.nAgeMs / FishFormations::kFrameMs) * KindValues(fish.nKind).nSpeed;
        const float t = TraceParameterAt(fish.trace, fDistance);
        if (t >= 1.0f) return false;
        *pTrace = fish.trace;
        SplitTrace(*pTrace, t);
        return true;
    }
    // A formation fish goes straight from where it is (where it waits, during the slide) to where
    // its path has taken it off the screen, at its kind's speed: it lives as long as that takes.
    const FishFormations::Fish* pPath = FishFormations::Get(fish.nSceneKind, fish.nFormationIndex);
    Point now;
    if (pPath == nullptr || pPath->nShownUntil < 0 ||
        (!FishScreenPosition(fish, &now.x, &now.y) && !pPath->Position(0, &now.x, &now.y)))
        return false;
    Point end = {pPath->fEndX, pPath->fEndY};
    pPath->Position(pPath->nShownUntil + kLeaveFrames, &end.x, &end.y);
    const float fLength = std::sqrt((end.x - now.x) * (end.x - now.x) + (end.y - now.y) * (end.y - now.y));
    if (fLength < 1.0f) return false;
    std::memset(pTrace, 0, sizeof(*pTrace));
    const Point from = ToServer(now), to = ToServer(end);
    pTrace->init_pos[0].x = from.x;
    pTrace->init_pos[0].y = from.y;
    pTrace->init_pos[1].x = to.x;
    pTrace->init_pos[1].y = to.y;
    pTrace->init_count = 2;
    pTrace->fish_kind = fish.nKind;
    pTrace->fish_id = fish.nId;
    pTrace->trace_type = 0;
    const int nTraceMs = static_cast<int>(fLength / KindValues(fish.nKind).nSpeed * FishFormations::kFrameMs);
    fish.nLeftMs = std::max(fish.nLeftMs, nTraceMs + kFormationSlackMs);
    return true;
}

void FishGame::SendSea(Table& table, DWORD dwUserID) {
    std::vector<BYTE> message;
    for (LiveFish& fish : table.fish) {
        CMD_S_FishTrace trace;
        if (!JoinerTrace(fish, &trace)) continue;
        if (message.size() + sizeof(trace) > TCP_MAX_PAYLOAD) {
            m_Host.SendToGameUser(dwUserID, MAINID_GF_GAME, LKPY_SUB_S_FISH_TRACE, message.data(), message.size());
            message.clear();
        }
        const BYTE* p = reinterpret_cast<const BYTE*>(&trace);
        message.insert(message.end(), p, p + sizeof(trace));
    }
    if (!message.empty())
        m_Host.SendToGameUser(dwUserID, MAINID_GF_GAME, LKPY_SUB_S_FISH_TRACE, message.data(), message.size());
}

bool FishGame::FishScreenPosition(const LiveFish& fish, float* pX, float* pY) const {
    return FishScreenPositionAt(fish, fish.nAgeMs, pX, pY);
}

bool FishGame::FishScreenPositionAt(const LiveFish& fish, int nAgeMs, float* pX, float* pY) const {
    if (fish.nSceneKind >= 0) {
        const FishFormations::Fish* pPath = FishFormations::Get(fish.nSceneKind, fish.nFormationIndex);
        const double fSinceSlide = nAgeMs - FishFormations::kSlideFrames * FishFormations::kFrameMs;
        return pPath != nullptr && fSinceSlide >= 0 &&
               pPath->Position(static_cast<int>(fSinceSlide / FishFormations::kFrameMs), pX, pY);
    }
    if (fish.nPathMs <= 0) return false;
    const float fDistance = static_cast<float>(nAgeMs / FishFormations::kFrameMs) * KindValues(fish.nKind).nSpeed;
    const float t = TraceParameterAt(fish.trace, fDistance);
    if (t > 1.0f) return false;
    const Point p = ToScreen(TracePoint(fish.trace, std::max(0.0f, t)));
    *pX = p.x;
    *pY = p.y;
    return true;
}

bool FishGame::IsSweepable(const LiveFish& fish) const {
    if (fish.nSceneKind >= 0) {
        const FishFormations::Fish* pPath = FishFormations::Get(fish.nSceneKind, fish.nFormationIndex);
        if (pPath == nullptr) return false;
        const double fFrame = (fish.nAgeMs - FishFormations::kSlideFrames * FishFormations::kFrameMs) / FishFormations::kFrameMs;
        const double fSlack = kSweepSlackMs / FishFormations::kFrameMs;
        return fFrame - fSlack >= pPath->nSureFirst && fFrame + fSlack <= pPath->nSureLast;
    }
    float x = 0, y = 0;
    for (int nAgeMs : {fish.nAgeMs - kSweepSlackMs, fish.nAgeMs + kSweepSlackMs})
        if (nAgeMs < 0 || !FishScreenPositionAt(fish, nAgeMs, &x, &y) || !FishFormations::OnScreen(x, y)) return false;
    return true;
}

}  // namespace hallserver
