// One frame of the San Gong view at its busiest moment: cards in flight to all four seats while
// the result's amounts travel and every seat's digits roll, with the table, the panels, the
// result panel and the clock, on the null backend and on the SDL backend rendering off-screen in
// software at 1280x768. The moment is held (frames of no time), so every frame draws the same.
// Reported per frame, with the share of a 30.3 ms frame budget.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "SGGameViewLayer.h"
#include "table_scene.h"

using namespace cocos2d;
using benchtable::Feed;
using benchtable::Frames;

namespace {

class BenchView : public benchbackend::SilentView<SGGameViewLayer> {
public:
    explicit BenchView(CCNode* pOwner) : SilentView<SGGameViewLayer>(pOwner) {}
    static BenchView* create(CCNode* pOwner) { return FinishCreate(new BenchView(pOwner)); }
    void SendReadyCommand() override {}
};

// The table of four, the deal of the second card under way and the result just come.
CCNode* BuildBusiestMoment(CCScene* pScene) {
    benchtable::SeatFullTable(4, 2);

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

void BM_SGViewFrameNullBackend(benchmark::State& state) { benchtable::RunOnNullBackend(state, BuildBusiestMoment); }
BENCHMARK(BM_SGViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_SGViewFrameSdlOffscreen(benchmark::State& state) { benchtable::RunOnSdlOffscreen(state, BuildBusiestMoment); }
BENCHMARK(BM_SGViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
