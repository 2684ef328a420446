// Tearing down a layer of 1,000 to 20,000 running sprites, each with an endless action and a
// scheduled selector, as a scene switch does: removal with cleanup, then the nodes' release.
// Reported per node as well, so the growth shows; timed in the thread's CPU time, which other
// work on a busy machine does not inflate.
#include <benchmark/benchmark.h>
#include <time.h>
#include "cocos2d.h"

using namespace cocos2d;

namespace {

double threadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

class Ticking : public CCSprite {
public:
    static Ticking* create() {
        Ticking* t = new Ticking();
        t->init();
        t->autorelease();
        return t;
    }
    void onTick(float) { ++ticks; }
    int ticks = 0;
};

void BM_TearDown(benchmark::State& state) {
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    director->drawFrame(0);
    const int n = (int)state.range(0);
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CCLayer* layer = CCLayer::create();
        for (int i = 0; i < n; ++i) {
            Ticking* t = Ticking::create();
            t->setPosition(ccp((float)(i % 1280), (float)(i % 768)));
            layer->addChild(t);
            t->schedule(schedule_selector(Ticking::onTick), 0.1f * (float)(i % 7));
            t->runAction(CCRepeatForever::create(CCRotateBy::create(1.0f, 360)));
        }
        scene->addChild(layer);
        director->drawFrame(1.0f / 33);  // running, and out of the autorelease pool
        state.ResumeTiming();
        const double begin = threadMs();
        layer->removeFromParentAndCleanup(true);  // the last reference: every node goes
        totalMs += threadMs() - begin;
    }
    state.counters["ms"] = totalMs / (double)state.iterations();
    state.counters["ns_per_node"] = 1e6 * totalMs / (double)state.iterations() / n;
    director->purgeForTests();
}
BENCHMARK(BM_TearDown)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
