// One frame of each table bull-bull view at its busiest moment: every seat taken and played, the
// stakes on their plates, the deal nearly done (the last cards in flight to every seat, the own
// hand turning face up), with the table, the panels, the status text and the clock, on the null
// backend and on the SDL backend rendering off-screen in software at 1280x768. The moment is held
// (frames of no time), so every frame draws the same. Reported per frame, with the share of a
// 30.3 ms frame budget.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Ox2GameViewLayer.h"
#include "Ox4GameViewLayer.h"
#include "Ox4TbGameViewLayer.h"
#include "Ox6GameViewLayer.h"
#include "table_scene.h"

using namespace cocos2d;
using benchtable::Feed;
using benchtable::Frames;

namespace {

// Four full hands: bull-bull, bull 8, no bull, bull 5.
const BYTE kFourHands[4][OX_TABLE_CARDS] = {
    {0x0A, 0x1B, 0x2C, 0x3D, 0x2A},
    {0x03, 0x1B, 0x15, 0x0A, 0x2C},
    {0x11, 0x12, 0x14, 0x18, 0x36},
    {0x01, 0x22, 0x33, 0x04, 0x15},
};

// Four players with a banker: calling, chair 0 banks, the three others stake, the deal runs (a
// pass every 0.1 s from the banker on, each card 0.2 s in flight).
CCNode* BuildOx4Deal(CCScene* pScene) {
    benchtable::SeatFullTable(4, 2);
    auto* pView = benchbackend::SilentView<Ox4GameViewLayer>::create(pScene);
    Feed(pView, OX4_SUB_S_CALL_BANKER, OX4_CMD_S_CallBanker{OX4_CALL_START});
    Feed(pView, OX4_SUB_S_CALL_BANKER, OX4_CMD_S_CallBanker{static_cast<WORD>(OX4_CALL_YES + 0)});
    for (WORD c = 1; c < 4; ++c)
        Feed(pView, OX4_SUB_S_CALL_BANKER, OX4_CMD_S_CallBanker{static_cast<WORD>(OX4_CALL_NO + c)});
    OX4_CMD_S_GameStart start;
    std::memset(&start, 0, sizeof(start));
    start.lMaxStake = 100000;
    start.wBankerChair = 0;
    Feed(pView, OX4_SUB_S_GAME_START, start);
    for (WORD c = 1; c < 4; ++c) {
        OX4_CMD_S_AddScore stake;
        std::memset(&stake, 0, sizeof(stake));
        stake.wStakeChair = c;
        stake.lStake = 25000 * c;
        Feed(pView, OX4_SUB_S_ADD_SCORE, stake);
    }
    OX4_CMD_S_SendCard cards;
    std::memcpy(cards.cbCards, kFourHands, sizeof(cards.cbCards));
    Feed(pView, OX4_SUB_S_SEND_CARD, cards);
    Frames(0.65f);  // the fourth and fifth passes are in flight
    return pView;
}

// Two players with a banker: the other player is asked and banks, the own player stakes, the
// deal runs as in the four-player game.
CCNode* BuildOx2Deal(CCScene* pScene) {
    benchtable::SeatFullTable(2, 0);
    auto* pView = benchbackend::SilentView<Ox2GameViewLayer>::create(pScene);
    Feed(pView, OX2_SUB_S_CALL_BANKER, OX2_CMD_S_CallBanker{1});
    Feed(pView, OX2_SUB_S_GAME_START, OX2_CMD_S_GameStart{100000, 1});
    Feed(pView, OX2_SUB_S_ADD_SCORE, OX2_CMD_S_AddScore{0, 80000});
    OX2_CMD_S_SendCard cards;
    std::memcpy(cards.cbCards, kFourHands, sizeof(cards.cbCards));
    Feed(pView, OX2_SUB_S_SEND_CARD, cards);
    Frames(0.65f);  // the fourth and fifth passes are in flight
    return pView;
}

// Four players comparing all hands: the start puts the table's stake on every plate, the deal
// runs a pass every 0.2 s from the first chair on.
CCNode* BuildOx4TbDeal(CCScene* pScene) {
    benchtable::SeatFullTable(4, 2);
    auto* pView = benchbackend::SilentView<Ox4TbGameViewLayer>::create(pScene);
    Feed(pView, OX4TB_SUB_S_GAME_START, OX4TB_CMD_S_GameStart{250000, 1});
    OX4TB_CMD_S_SendCard cards;
    std::memset(&cards, 0, sizeof(cards));
    std::memcpy(cards.cbCards, kFourHands, sizeof(cards.cbCards));
    Feed(pView, OX4TB_SUB_S_SEND_CARD, cards);
    Frames(1.15f);  // the fifth pass is in flight
    return pView;
}

// Six players comparing all hands: the start puts the hand's stake on every plate, the deal runs
// a pass every 0.2 s from the start chair on, to all six seats.
CCNode* BuildOx6Deal(CCScene* pScene) {
    benchtable::SeatFullTable(6, 2);
    auto* pView = benchbackend::SilentView<Ox6GameViewLayer>::create(pScene);
    Feed(pView, OX6_SUB_S_GAME_START, OX6_CMD_S_GameStart{250000, 3});
    OX6_CMD_S_SendCard cards;
    std::memset(&cards, 0, sizeof(cards));
    for (int c = 0; c < 6; ++c) {
        std::memcpy(cards.cbCardData[c], kFourHands[c % 4], OX_TABLE_CARDS);
        cards.cbPlaying[c] = 1;
    }
    Feed(pView, OX6_SUB_S_SEND_CARD, cards);
    Frames(1.15f);  // the fifth pass is in flight
    return pView;
}

void BM_Ox4ViewFrameNullBackend(benchmark::State& state) { benchtable::RunOnNullBackend(state, BuildOx4Deal); }
BENCHMARK(BM_Ox4ViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_Ox4ViewFrameSdlOffscreen(benchmark::State& state) { benchtable::RunOnSdlOffscreen(state, BuildOx4Deal); }
BENCHMARK(BM_Ox4ViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

void BM_Ox2ViewFrameNullBackend(benchmark::State& state) { benchtable::RunOnNullBackend(state, BuildOx2Deal); }
BENCHMARK(BM_Ox2ViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_Ox2ViewFrameSdlOffscreen(benchmark::State& state) { benchtable::RunOnSdlOffscreen(state, BuildOx2Deal); }
BENCHMARK(BM_Ox2ViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

void BM_Ox4TbViewFrameNullBackend(benchmark::State& state) { benchtable::RunOnNullBackend(state, BuildOx4TbDeal); }
BENCHMARK(BM_Ox4TbViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_Ox4TbViewFrameSdlOffscreen(benchmark::State& state) { benchtable::RunOnSdlOffscreen(state, BuildOx4TbDeal); }
BENCHMARK(BM_Ox4TbViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

void BM_Ox6ViewFrameNullBackend(benchmark::State& state) { benchtable::RunOnNullBackend(state, BuildOx6Deal); }
BENCHMARK(BM_Ox6ViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_Ox6ViewFrameSdlOffscreen(benchmark::State& state) { benchtable::RunOnSdlOffscreen(state, BuildOx6Deal); }
BENCHMARK(BM_Ox6ViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
