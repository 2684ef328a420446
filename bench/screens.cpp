// One frame of each of the program's screens as the player sees it, drawn by the SDL software
// renderer off-screen at 1280x768 (what a machine without a GPU does): the login screen over the
// hall, the hall, the room list and the hundred-player game while bets pour in. Reported per
// frame with the share of the 1/33 s frame budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "brnn_scene.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

const double kBudgetMs = 1000.0 / 33;

void Frames(float seconds) {
    for (int i = 0; i < (int)(seconds * 33 + 0.5f); ++i) CCDirector::sharedDirector()->drawFrame(1.0f / 33);
}

// A fresh director, empty caches and an off-screen window; false when SDL can't draw.
bool InstallWindow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CCDirector::sharedDirector()->purgeForTests();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCPoolManager::sharedPoolManager()->pop();
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
    if (!sdl->openWindow("bench", 1280, 768)) return false;
    sdl->setDesignSize(CCSize(1280, 768));
    backend::setActiveBackend(std::move(sdl));
    return true;
}

void Measure(benchmark::State& state) {
    CCDirector* pDirector = CCDirector::sharedDirector();
    pDirector->drawFrame(1.0f / 33);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) pDirector->drawFrame(1.0f / 33);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() /
                      static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_pct"] = 100 * ms / kBudgetMs;
    state.counters["quads"] = CCRenderer::sharedRenderer()->quadsDrawn();
}

// The hall with the login screen over it, as the program starts; with open, logged on.
LobbyLayer* Hall(bool open) {
    CCScene* pScene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(pScene);
    LobbyLayer* pHall = LobbyLayer::create(pScene);
    Frames(0.5f);
    if (!open || pHall == nullptr || g_pLoginLayer == nullptr) return pHall;
    g_pLoginLayer->CloseLogin();
    Frames(0.5f);
    tagSelfUserData& self = g_GlobalUnits.m_UserData;
    std::strcpy(self.szNickName, "演示玩家一");
    self.dwGameID = 510001;
    self.lBankScore = 100000;
    pHall->OnLogonSuccess();
    Frames(1);
    return pHall;
}

void BM_LoginScreen(benchmark::State& state) {
    if (!InstallWindow()) return state.SkipWithError("no off-screen SDL renderer");
    Hall(false);
    Measure(state);
}
BENCHMARK(BM_LoginScreen)->Unit(benchmark::kMillisecond);

void BM_HallScreen(benchmark::State& state) {
    if (!InstallWindow()) return state.SkipWithError("no off-screen SDL renderer");
    if (!Hall(true)) return state.SkipWithError("no hall");
    Measure(state);
}
BENCHMARK(BM_HallScreen)->Unit(benchmark::kMillisecond);

tagGameServer Room(WORD wSort, const char* pszName, int nOnline, int nMinScore) {
    tagGameServer s;
    std::memset(&s, 0, sizeof(s));
    s.wKindID = 163;
    s.wRoomSortID = wSort;
    s.nOnLineCount = nOnline;
    s.lMinEnterScore = nMinScore;
    std::strncpy(s.szServerName, pszName, sizeof(s.szServerName) - 1);
    return s;
}

void BM_RoomListScreen(benchmark::State& state) {
    if (!InstallWindow()) return state.SkipWithError("no off-screen SDL renderer");
    if (!Hall(true)) return state.SkipWithError("no hall");
    const tagGameServer rooms[] = {Room(3, "通比高手房", 85, 100000), Room(1, "通比新手房", 8, 0),
                                   Room(2, "通比初级房", 24, 5000), Room(4, "通比大师房", 33, 1000000)};
    g_GlobalUnits.m_ServerListManager.InsertGameServer(rooms, 4);
    CLobbyViewManager::getInstance()->ShowGameRoom(163);
    Frames(1);
    Measure(state);
}
BENCHMARK(BM_RoomListScreen)->Unit(benchmark::kMillisecond);

void BM_HundredPlayerGameBetting(benchmark::State& state) {
    if (!InstallWindow()) return state.SkipWithError("no off-screen SDL renderer");
    CCScene* pScene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(pScene);
    CCDirector::sharedDirector()->drawFrame(0);
    BRNNGameViewLayer* pView = benchscene::BusyBrnnView(pScene);
    Measure(state);
    pView->removeFromParentAndCleanup(true);
    ClientSocketSink::GetInstance()->ResetUserItems();
}
BENCHMARK(BM_HundredPlayerGameBetting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
