// The turntable game: one frame of the view at its busiest moment (the light running its second
// run after a shark, the won area pulsing, every lamp sprite and label in place, the fish tank
// full of fish and trains) on the null backend and with the SDL renderer off-screen in software,
// reported per frame with the share of the 30.3 ms frame budget (the director's 1/33 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "JSYSGameViewLayer.h"
#include "UserManager.h"
#include "bench_backend.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

// The 1000.0 keeps the division in floating point: about 30.30 ms, where integers would give 30. A
// 3.03 ms frame is then 10 percent of the budget.
const double kBudgetMs = 1000.0 / 33;

// Both sends report success without sending anything, so the view runs with no connection;
// messages to it come through Feed.
class BenchView : public JSYSGameViewLayer {
public:
    explicit BenchView(CCNode* pOwner) : JSYSGameViewLayer(pOwner) {}
    static BenchView* create(CCNode* pOwner) { return FinishCreate(new BenchView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
    bool SendGameCmd(WORD) override { return true; }
};

// The record's own bytes are the message and sizeof its length, so Record must be the plain struct
// of that message.
template <class Record>
void Feed(JSYSGameViewLayer* pView, WORD wSub, const Record& record) {
    pView->OnGameMessage(wSub, &record, sizeof(record));
}

// The second run of the light after a silver shark, half-way.
void StartSecondRun(BenchView* pView) {
    // Stopped before the new run starts, since a later call would also cancel actions just begun
    // on the view.
    pView->stopAllActions();
    pView->StartPulse();
    pView->m_State.nRunNumber = 2;
    pView->MarkWinningArea(JSYS_AREA_SILVER_SHARK);
    pView->StartTurnTable();
    // 40 steps of 0.05 s move the run on by 2 s.
    for (int i = 0; i < 40; ++i) CCDirector::sharedDirector()->drawFrame(0.05f);
}

// The library may call this several times with growing iteration counts, so each call builds the
// whole table and tears it down again.
void RunBusiestFrame(benchmark::State& state) {
    CCScene* pScene = CCScene::create();
    CCDirector* pDirector = CCDirector::sharedDirector();
    pDirector->runWithScene(pScene);
    // runWithScene only queues the scene; this frame makes it the running one without advancing
    // time.
    pDirector->drawFrame(0);

    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    tagRoomUserData user;
    std::memset(&user, 0, sizeof(user));
    user.dwUserID = 1;
    user.lScore = 100000000;
    user.wTableID = 0;
    user.wChairID = 5;
    pSink->GetUserManager().AddUserItem(user);
    // Taken from the manager's lookup, as the local record dies with this function.
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(1);

    std::srand(13);
    BenchView* pView = BenchView::create(pScene);
    JSYS_CMD_S_GameStart start;
    std::memset(&start, 0, sizeof(start));
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) start.nAreaMultiple[a] = 6 + a;
    start.lUserGold = 100000000;
    start.cbTimeLeft = 20;
    Feed(pView, JSYS_SUB_S_GAME_START, start);
    // Bets cycle through chairs 0 to 8 and every area; i = 137 gives chair 2 and 1000 * 38 =
    // 38000.
    for (int i = 0; i < 200; ++i) {
        JSYS_CMD_S_PlayBet bet;
        bet.wChairID = static_cast<WORD>(i % 9);
        bet.nArea = i % JSYS_AREA_COUNT;
        bet.lAmount = 1000 * (1 + i % 100);
        Feed(pView, JSYS_SUB_S_PLAY_BET, bet);
    }
    JSYS_CMD_S_GameEnd end;
    std::memset(&end, 0, sizeof(end));
    end.lUserWin = 123456;
    end.nSecondRun = 1;
    end.cbFirstSlot = 22;
    end.cbSecondSlot = 12;
    Feed(pView, JSYS_SUB_S_GAME_END, end);
    for (int i = 0; i < 12; ++i) pView->m_pFishScene->SpawnGroup(i % 5, i % 3, i % 6, 60.0f);
    for (int i = 0; i < 3; ++i) pView->m_pFishScene->QueueTrain(i, 2 + i, 60.0f, 5);
    // 330 frames of 1/33 s are 10 s of play, spent before the timed loop.
    for (int i = 0; i < 10 * 33; ++i) pDirector->drawFrame(1.0f / 33);  // trains out, fish in the window
    StartSecondRun(pView);

    double ms = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        pDirector->drawFrame(1.0f / 33);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        ++frames;
        // Restarted past 0.9 so the light keeps running however many iterations are asked for. The
        // restart draws 40 frames itself, hence the pause; ms leaves them out too.
        if (pView->m_State.fProgress > 0.9f) {
            state.PauseTiming();
            StartSecondRun(pView);
            state.ResumeTiming();
        }
    }
    ms /= static_cast<double>(frames > 0 ? frames : 1);
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_pct"] = 100 * ms / kBudgetMs;
    state.counters["quads"] = CCRenderer::sharedRenderer()->quadsDrawn();
    // Counted once, after the last frame and before the view is removed, so it is no average.
    int nLit = 0;
    for (auto& lamp : pView->m_Lamps) nLit += lamp.first->isVisible();
    state.counters["lit_lamps"] = nLit;

    pView->removeFromParentAndCleanup(true);
    pSink->ResetUserItems();
    pDirector->purgeForTests();
}

void BM_BusiestFrameNullBackend(benchmark::State& state) {
    benchbackend::UseNullBackend();
    RunBusiestFrame(state);
}
BENCHMARK(BM_BusiestFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_BusiestFrameSdlOffscreen(benchmark::State& state) {
    if (!benchbackend::UseSdlOffscreen(state, false)) return;
    RunBusiestFrame(state);
    // Replaced only after the director's purge, so the next benchmark doesn't inherit the SDL
    // backend.
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
}
BENCHMARK(BM_BusiestFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
