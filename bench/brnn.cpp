// The hundred-player game: the card rules over every five-card hand of the 54-card deck (types
// per second), and one frame of the game view in its busiest phase (betting, every area covered
// in chips, the clock running, the chip marker turning) on the null backend, reported per frame
// with the share of a 30 ms frame budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BRNNGameLogic.h"
#include "brnn_scene.h"
#include "BRNNGameViewLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "UserManager.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

const double kBudgetMs = 30;

std::vector<BYTE> Deck() {
    std::vector<BYTE> deck;
    for (int colour = 0; colour < 4; ++colour)
        for (int value = 1; value <= 13; ++value) deck.push_back(static_cast<BYTE>(colour << 4 | value));
    deck.push_back(BRNN_SMALL_JOKER);
    deck.push_back(BRNN_BIG_JOKER);
    return deck;
}

// Every hand of five different cards, typed and laid out.
void BM_CardTypesOfAllHands(benchmark::State& state) {
    const std::vector<BYTE> deck = Deck();
    const int n = static_cast<int>(deck.size());
    BRNNGameLogic logic;
    int64 nHands = 0;
    for (auto _ : state) {
        unsigned nTypes = 0;
        BYTE hand[5], laid[5];
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                for (int c = b + 1; c < n; ++c)
                    for (int d = c + 1; d < n; ++d)
                        for (int e = d + 1; e < n; ++e) {
                            hand[0] = deck[a], hand[1] = deck[b], hand[2] = deck[c], hand[3] = deck[d], hand[4] = deck[e];
                            nTypes += logic.GetCardType(hand, 5, laid);
                            ++nHands;
                        }
        benchmark::DoNotOptimize(nTypes);
    }
    state.SetItemsProcessed(nHands);
    state.counters["hands"] = static_cast<double>(nHands) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CardTypesOfAllHands)->Unit(benchmark::kMillisecond);

// The banker against each area, as at every opening.
void BM_CompareHands(benchmark::State& state) {
    std::vector<BYTE> deck = Deck();
    std::srand(3);
    BRNNGameLogic logic;
    int64 nCompared = 0;
    for (auto _ : state) {
        for (int i = 0; i < 25; ++i) std::swap(deck[i], deck[i + std::rand() % (deck.size() - i)]);
        for (int a = 1; a <= 4; ++a) {
            BYTE cbMultiple = 0;
            benchmark::DoNotOptimize(logic.CompareCard(&deck[0], 5, &deck[5 * a], 5, &cbMultiple));
            ++nCompared;
        }
    }
    state.SetItemsProcessed(nCompared);
}
BENCHMARK(BM_CompareHands);

// The betting phase with 150 bets on each area (every chip size), the banker's panel, the own
// panel, the queue and the road filled.
void BM_ViewFrameBusiestPhase(benchmark::State& state) {
    setenv("HALL_HEADLESS", "1", 1);
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    CCScene* pScene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(pScene);
    CCDirector::sharedDirector()->drawFrame(0);
    BRNNGameViewLayer* pView = benchscene::BusyBrnnView(pScene);
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();

    CCDirector* pDirector = CCDirector::sharedDirector();
    pDirector->drawFrame(1.0f / 33);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) pDirector->drawFrame(1.0f / 33);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() /
                      static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_pct"] = 100 * ms / kBudgetMs;
    state.counters["nodes"] = pView->getChildrenCount();
    state.counters["quads"] = CCRenderer::sharedRenderer()->quadsDrawn();

    pView->removeFromParentAndCleanup(true);
    pSink->ResetUserItems();
    pDirector->purgeForTests();
}
BENCHMARK(BM_ViewFrameBusiestPhase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
