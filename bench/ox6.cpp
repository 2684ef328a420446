// One frame of the six-player bull-bull view at its busiest moment: cards in flight to all six
// seats in the middle of the deal, with the table, the six seat panels, the stake plates and
// the clock, on the null backend and on the SDL backend rendering off-screen in software at
// 1280x768. The moment is held (frames of no time), so every frame draws the same. Reported per
// frame, with the share of a 30.3 ms frame budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "Ox6GameViewLayer.h"
#include "UserManager.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

const double kBudgetMs = 30.3;

class BenchView : public Ox6GameViewLayer {
public:
    explicit BenchView(CCNode* pOwner) : Ox6GameViewLayer(pOwner) {}
    static BenchView* create(CCNode* pOwner) { return FinishCreate(new BenchView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
};

void Frames(float fSeconds) {
    for (float t = 0; t < fSeconds; t += 1.0f / 33) CCDirector::sharedDirector()->drawFrame(1.0f / 33);
}

// Six at the table, the third pass of the deal under way.
BenchView* BuildBusiestMoment(CCScene* pScene) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_wChairCount = 6;
    g_GlobalUnits.m_wMeChairID = 2;
    g_GlobalUnits.m_UserData.dwUserID = 1;
    g_GlobalUnits.m_UserData.lScore = 1000000;
    for (WORD c = 0; c < 6; ++c) {
        tagRoomUserData user;
        std::memset(&user, 0, sizeof(user));
        user.dwUserID = 1 + (c + 4) % 6;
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

    BenchView* pView = BenchView::create(pScene);
    OX6_CMD_S_GameStart start;
    start.lStakeScore = 100;
    start.wStartChair = 3;
    pView->OnGameMessage(OX6_SUB_S_GAME_START, &start, sizeof(start));
    OX6_CMD_S_SendCard cards;
    std::memset(&cards, 0, sizeof(cards));
    for (int c = 0; c < 6; ++c) {
        for (int k = 0; k < 5; ++k) cards.cbCardData[c][k] = static_cast<BYTE>(((c + k) % 4) * 16 + 1 + (c * 5 + k) % 13);
        cards.cbPlaying[c] = 1;
    }
    pView->OnGameMessage(OX6_SUB_S_SEND_CARD, &cards, sizeof(cards));
    Frames(0.7f);  // three passes out, the third still flying
    return pView;
}

void RunBusiestMoment(benchmark::State& state) {
    setenv("HALL_HEADLESS", "1", 1);
    CCScene* pScene = CCScene::create();
    CCDirector* pDirector = CCDirector::sharedDirector();
    pDirector->runWithScene(pScene);
    pDirector->drawFrame(0);
    BenchView* pView = BuildBusiestMoment(pScene);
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

void BM_Ox6ViewFrameNullBackend(benchmark::State& state) {
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    RunBusiestMoment(state);
}
BENCHMARK(BM_Ox6ViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_Ox6ViewFrameSdlOffscreen(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
    if (!sdl->openWindow("bench", 1280, 768)) {
        state.SkipWithError("no off-screen SDL renderer");
        return;
    }
    sdl->setDesignSize(CCSize(1280, 768));
    backend::setActiveBackend(std::move(sdl));
    RunBusiestMoment(state);
}
BENCHMARK(BM_Ox6ViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
