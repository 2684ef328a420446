// One frame of the Show Hand view at its busiest moment: both players' round stakes sliding to
// the table while the next face-up card flies to each seat, with the table, the seats, the hands,
// the pot, the action tip, the look button and the clock, on the null backend and on the SDL
// backend rendering off-screen in software at 1280x768. The moment is held (frames of no time),
// so every frame draws the same. Reported per frame, with the share of a 30.3 ms frame budget.
#include <benchmark/benchmark.h>

#include <vector>

#include "ShGameViewLayer.h"
#include "ShMessages.h"
#include "table_scene.h"

using namespace cocos2d;
using benchtable::Frames;

namespace {

typedef benchbackend::SilentView<ShGameViewLayer> BenchView;

template <class Record>
void Feed(ShGameViewLayer* pView, WORD wSub, const Record& record) {
    const std::vector<BYTE> bytes = ShEncode(record);
    pView->OnGameMessage(wSub, bytes.data(), static_cast<WORD>(bytes.size()));
}

SH_CMD_S_AddScore Action(WORD wBet, WORD wNext, int64 lStake, int64 lFollow) {
    SH_CMD_S_AddScore record = {};
    record.wBetUser = wBet;
    record.wActingUser = wNext;
    record.lRoundStake = lStake;
    record.lFollowScore = lFollow;
    return record;
}

// The own player at chair 0; the first betting round closed with three raises, the second card
// dealt and its first card half-way to the seats.
CCNode* BuildBusiestMoment(CCScene* pScene) {
    benchtable::SeatFullTable(2, 0);
    BenchView* pView = BenchView::create(pScene);
    SH_CMD_S_GameStart start = {};
    start.cbHiddenCard = 0x3C;
    start.wActingUser = 1;
    start.lStakeLimit = 1000000;
    start.lRoundLimit = 100000;
    start.lBaseScore = 10000;
    start.cbFaceUpCard[0] = 0x0C;
    start.cbFaceUpCard[1] = 0x1D;
    Feed(pView, SH_SUB_S_GAME_START, start);
    Frames(0.6f);  // the first two cards have landed
    Feed(pView, SH_SUB_S_ADD_SCORE, Action(1, 0, 10000, 10000));
    Feed(pView, SH_SUB_S_ADD_SCORE, Action(0, 1, 30000, 30000));
    Feed(pView, SH_SUB_S_ADD_SCORE, Action(1, SH_NO_CHAIR, 30000, 30000));
    Frames(0.4f);  // the round stakes are on the table in front of the seats
    SH_CMD_S_SendCard deal = {};
    deal.lRoundLimit = 200000;
    deal.wActingUser = 0;
    deal.wLastMostUser = 1;
    deal.cbSendCount = 2;
    deal.cbCardData[0][0] = 0x2C;
    deal.cbCardData[0][1] = 0x09;
    deal.cbCardData[1][0] = 0x2D;
    deal.cbCardData[1][1] = 0x1A;
    Feed(pView, SH_SUB_S_SEND_CARD, deal);
    Frames(0.15f);  // the first pair of cards in flight, the stakes sliding to the pot
    return pView;
}

void BM_ShViewFrameNullBackend(benchmark::State& state) { benchtable::RunOnNullBackend(state, BuildBusiestMoment); }
BENCHMARK(BM_ShViewFrameNullBackend)->Unit(benchmark::kMillisecond);

void BM_ShViewFrameSdlOffscreen(benchmark::State& state) { benchtable::RunOnSdlOffscreen(state, BuildBusiestMoment); }
BENCHMARK(BM_ShViewFrameSdlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
