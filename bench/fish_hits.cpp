// The fish game's bullet hit test: the cost of one flying bullet's test against the sea, for
// 10 to 400 fish swimming (every fish moves every frame, so each turned box is stale once a
// frame). It must grow linearly with the fish: the bullets of a frame are tested in one pass,
// which gathers where the fish stand once; a bullet walks them once, refusing the far ones by
// distance, and a box is rebuilt at most once a frame however many bullets look at it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "PathMath.h"
#include "cocos2d.h"
#include "lkpy_BulletManager.h"
#include "lkpy_FishManager.h"

using namespace cocos2d;

namespace {

const int kBullets = 200;
const int kFrames = 1000;

float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX); }

void BM_BulletHitTest(benchmark::State& state) {
    const int nFish = static_cast<int>(state.range(0));
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    std::srand(12345);
    lkpy_FishManager* pFishes = lkpy_FishManager::getInstance();
    for (int k = 0; k < 20; ++k) pFishes->AddFishInfo(static_cast<short>(k), "fish.png", "fish", 4, "", 0, 1.0f, 1.0f);
    // Fish crossing the screen in every direction at 1 to 3 points a frame, boxes of 40 to 160.
    for (int i = 0; i < nFish; ++i) {
        tagTraceJob job;
        std::memset(&job, 0, sizeof(job));
        job.x[0] = Uniform(0, 1280);
        job.y[0] = Uniform(0, 768);
        const float heading = Uniform(-3.14159f, 3.14159f);
        const float speed = Uniform(1, 3);
        job.x[1] = job.x[0] + std::cos(heading) * speed * (kFrames + 50);
        job.y[1] = job.y[0] + std::sin(heading) * speed * (kFrames + 50);
        job.nPointCount = 2;
        const float size = Uniform(40, 160);
        Fish* pFish = pFishes->AddFish(i % 19, i + 1, 2, &job, 0, speed, size, size * 0.6f, 20);
        CPathMath::MakeLinePointsWithAngle(job.x, job.y, 2, pFish->GetTracePoints(), speed);
        pFish->SetPathComplete();
        pFish->SetStatus(FISH_ALIVE);
    }
    // Bullets of another seat at fresh places every frame.
    CCNode* pNode = CCNode::create();
    pNode->retain();
    std::vector<Bullet*> bullets;
    for (int b = 0; b < kBullets; ++b) {
        Bullet* pBullet = Bullet::create(pNode);
        pBullet->SetBulletInfo(b % 4, b + 1, 10, 3, 50);
        std::vector<CCPoint>& path = pBullet->GetPathPoints();
        for (int f = 0; f < kFrames + 10; ++f) {
            // x drawn before y (as two arguments of one call their order would be the compiler's)
            const float x = Uniform(0, 1280);
            const float y = Uniform(0, 768);
            path.push_back(CCPoint(x, y));
        }
        pBullet->Step();
        bullets.push_back(pBullet);
    }

    double seconds = 0;
    long hits = 0;
    size_t frame = 0;
    for (auto _ : state) {
        pFishes->UpdateFishes(false);
        for (Bullet* pBullet : bullets) pBullet->SetPathIndex(frame);
        const auto begin = std::chrono::steady_clock::now();
        {
            // As the bullets' update tests them: in one pass.
            const lkpy_FishManager::HitPass pass(pFishes);
            for (Bullet* pBullet : bullets) hits += pFishes->BulletHitTest(pBullet) ? 1 : 0;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++frame;
    }
    const double perBullet = 1e9 * seconds / (static_cast<double>(state.iterations()) * kBullets);
    state.counters["ns_per_bullet"] = perBullet;
    state.counters["ns_per_bullet_fish"] = perBullet / nFish;
    state.counters["hit_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kBullets);
    state.counters["frame_ms_200_bullets"] = perBullet * kBullets / 1e6;

    pNode->removeAllChildrenWithCleanup(true);
    pNode->release();
    lkpy_FishManager::destroyInstance();
}
BENCHMARK(BM_BulletHitTest)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(kFrames)->Unit(
    benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
