// What the table games' frame benchmarks share (besides bench_backend.h): a full table of room
// users with the own player seated, the records fed by value, frames of game time, and the run
// that holds a built moment (frames of no time, so every frame draws the same) and reports it per
// frame with the share of a 30.3 ms frame budget, on the null backend and on the SDL backend
// rendering off-screen in software at 1280x768.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "UserManager.h"
#include "bench_backend.h"
#include "cocos2d.h"

namespace benchtable {

const double kBudgetMs = 30.3;

template <class View, class Record>
void Feed(View* pView, WORD wSub, const Record& record) {
    pView->OnGameMessage(wSub, &record, sizeof(record));
}

inline void Frames(float fSeconds) {
    for (float t = 0; t < fSeconds; t += 1.0f / 33)
        cocos2d::CCDirector::sharedDirector()->drawFrame(1.0f / 33);
}

// Every chair of table 0 taken (long nicknames, seven-digit gold), the own player (user 1) at
// wMeChair, and the hall's sheets loaded as they are when a table opens.
inline void SeatFullTable(WORD wChairs, WORD wMeChair) {
    using namespace cocos2d;
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_wChairCount = wChairs;
    g_GlobalUnits.m_wMeChairID = wMeChair;
    g_GlobalUnits.m_UserData.dwUserID = 1;
    g_GlobalUnits.m_UserData.lScore = 1000000;
    for (WORD c = 0; c < wChairs; ++c) {
        tagRoomUserData user;
        std::memset(&user, 0, sizeof(user));
        user.dwUserID = 1 + (c + wChairs - wMeChair) % wChairs;
        std::snprintf(user.szNickName, sizeof(user.szNickName), "玩家%u", static_cast<unsigned>(c));
        user.lScore = 1234567;
        user.wFaceID = c;
        user.wTableID = 0;
        user.wChairID = c;
        user.cbUserStatus = 2;
        pSink->GetUserManager().AddUserItem(user);
    }
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(1);
    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("DaTing/datingui2.plist", kCCTexture2DPixelFormat_RGBA8888);
}

// Builds the view at its moment on the running scene and returns it.
typedef cocos2d::CCNode* (*BuildMoment)(cocos2d::CCScene* pScene);

// Times frames of the built moment on the active backend, then takes the table down and leaves
// the null backend active.
inline void RunHeldMoment(benchmark::State& state, BuildMoment build) {
    using namespace cocos2d;
    setenv("HALL_HEADLESS", "1", 1);
    CCScene* pScene = CCScene::create();
    CCDirector* pDirector = CCDirector::sharedDirector();
    pDirector->runWithScene(pScene);
    pDirector->drawFrame(0);
    CCNode* pView = build(pScene);
    pDirector->drawFrame(0);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) pDirector->drawFrame(0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() /
                      static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_pct"] = 100 * ms / kBudgetMs;
    state.counters["nodes"] = pView->getChildrenCount();
    state.counters["quads"] = CCRenderer::sharedRenderer()->quadsDrawn();
    pView->removeFromParentAndCleanup(true);
    ClientSocketSink::GetInstance()->ResetUserItems();
    pDirector->purgeForTests();
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
}

inline void RunOnNullBackend(benchmark::State& state, BuildMoment build) {
    benchbackend::UseNullBackend();
    RunHeldMoment(state, build);
}

inline void RunOnSdlOffscreen(benchmark::State& state, BuildMoment build) {
    if (!benchbackend::UseSdlOffscreen(state, false)) return;
    RunHeldMoment(state, build);
}

}  // namespace benchtable
