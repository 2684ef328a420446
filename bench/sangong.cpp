// One frame of the San Gong view at its busiest moment: cards in flight to all four seats while
// the result's amounts travel and every seat's digits roll, with the table, the panels, the
// result panel and the clock, on the null backend and on the SDL backend rendering off-screen in
// software at 1280x768. The moment is held (frames of no time), so every frame draws the same.
// Reported per frame, with the share of a 30.3 ms frame budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "SGGameViewLayer.h"
#include "UserManager.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

const double kBudgetMs = 30.3;

class BenchView : public SGGameViewLayer {
public:
    explicit BenchView(CCNode* pOwner) : SGGameViewLayer(pOwner) {}
    static BenchView* create(CCNode* pOwner) { return FinishCreate(new BenchView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
    bool SendGameCmd(WORD) override { return true; }
    void SendReadyCommand() override {}
};

template <class Record>
void Feed(SGGameViewLayer* pView, WORD wSub, const Record& record) {
    pView->OnGameMessage(wSub, &record, sizeof(record));
}

void Frames(float fSeconds) {
    for (float t = 0; t < fSeconds; t += 1.0f / 33) CCDirector::sharedDirector()->drawFrame(1.0f / 33);
}

// The table of four, the deal of the second card under way and the result just come.
BenchView* BuildBusiestMoment(CCScene* pScene) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wMeChairID = 2;
    g_GlobalUnits.m_UserData.dwUserID = 1;
    g_GlobalUnits.m_UserData.lScore = 1000000;
    for (WORD c = 0; c < 4; ++c) {
        tagRoomUserData user;
        std::memset(&user, 0, sizeof(user));
        user.dwUserID = 1 + (c + 2) % 4;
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

    BenchView* pView = BenchView::create(pScene);
    SG_CMD_S_GameBanker start = {10, {1, 1, 1, 1}, 0};
    Feed(pView, SG_SUB_S_GAME_BANKER, start);
    for (WORD c = 0; c < 4; ++c) {
        SG_CMD_S_ChangeInfo grab = {static_cast<BYTE>(c == 0), 0, c};
        Feed(pView, SG_SUB_S_CHANGE_INFO, grab);
    }
    SG_CMD_S_BankerUser banker;
    std::memset(&banker, 0, sizeof(banker));
    banker.wBankerUser = 0;
    Feed(pView, SG_SUB_S_BANKER_USER, banker);
    SG_CMD_S_ScoreInfo score = {50000, 100, {0, 0, 0, 0}};
    Feed(pView, SG_SUB_S_SCORE_INFO, score);
    for (WORD c = 1; c < 4; ++c) {
        SG_CMD_S_UserChipin chipin = {c, {0, 0}, 10000u * c};
        Feed(pView, SG_SUB_S_USER_CHIPIN, chipin);
    }
    SG_CMD_S_SendCard cards = {{{0x3B, 0x2C, 0x1D}, {0x01, 0x12, 0x24}, {0x34, 0x25, 0x0A}, {0x3A, 0x0B, 0x16}}};
    Feed(pView, SG_SUB_S_SEND_CARD, cards);
    Frames(0.15f);  // the first cards have left the centre, the second pass follows
    SG_CMD_S_GameEnd end;
    std::memset(&end, 0, sizeof(end));
    const std::int32_t results[4] = {-123456789, 987654321, -24680, 13579};
    for (int c = 0; c < 4; ++c) end.lResultScore[c] = results[c], end.cbCardPoint[c] = static_cast<BYTE>(5 + c);
    end.cbCardType[0] = 3;
    Feed(pView, SG_SUB_S_GAME_END, end);
    Frames(0.6f);  // the winners' amounts have landed: every seat's digits roll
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

void BM_SGViewFrameNullBackend(benchmark::State& state) {
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    RunBusiestMoment(state);
}
BENCHMARK(BM_SGViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_SGViewFrameSdlOffscreen(benchmark::State& state) {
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
BENCHMARK(BM_SGViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
