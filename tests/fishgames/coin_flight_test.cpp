// Coins of a catch: how many a score gives, how they stand in one or two rows along the fish's
// heading, their flight to the cannon one path point per frame, and their removal on arrival
// and with the manager.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "EngineTestSupport.h"
#include "lkpy_AnimationFactory.h"
#include "lkpy_CoinManager.h"

namespace {

using cocos2d::CCPoint;

const float kSpacing = 90.0f * 1280.0f / 1366.0f;  // about 84.33
const float kPi = 3.14159265f;

class CoinFlightTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        cocos2d::CCScene* pScene = runScene();  // its first frame empties the autorelease pool
        owner = cocos2d::CCNode::create();
        pScene->addChild(owner);
        coins = lkpy_CoinManager::getInstance();
        coins->SetOwner(owner);
    }
    void TearDown() override {
        lkpy_CoinManager::destroyInstance();
        lkpy_AnimationFactory::destroyInstance();
        EngineTest::TearDown();
    }
    std::vector<CCPoint> Starts() {
        std::vector<CCPoint> out;
        for (lkpy_CoinItem* pCoin : coins->GetCoins()) {
            EXPECT_FALSE(pCoin->GetPathPoints().empty());
            if (!pCoin->GetPathPoints().empty()) out.push_back(pCoin->GetPathPoints().front());
        }
        return out;
    }

    cocos2d::CCNode* owner = nullptr;
    lkpy_CoinManager* coins = nullptr;
};

TEST_F(CoinFlightTest, CoinCountFollowsTheScore) {
    struct Case {
        long long score;
        int coins;
    };
    const Case cases[] = {
        {LLONG_MIN, 0}, {-1, 0},       {0, 1},        {99, 1},       {100, 2},      {999, 2},
        {1000, 3},      {9999, 3},     {10000, 4},    {99999, 4},    {100000, 5},   {109999, 5},
        {110000, 6},    {240000, 19},  {249999, 19},  {250000, 20},  {1000000, 20}, {LLONG_MAX, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(c.coins, lkpy_CoinManager::CoinCount(c.score)) << c.score;

    // A negative score lays out nothing.
    coins->AddCoins(TracePoint{600, 400, 0}, CCPoint(640, 40), 4, -1);
    EXPECT_TRUE(coins->GetCoins().empty());
    EXPECT_EQ(0u, owner->getChildrenCount());
    coins->AddCoins(TracePoint{600, 400, 0}, CCPoint(640, 40), 4, 250000);
    EXPECT_EQ(20u, coins->GetCoins().size());
    EXPECT_EQ(20u, owner->getChildrenCount());
}

TEST_F(CoinFlightTest, OneRowStandsAlongTheHeadingCentredOnTheFish) {
    EXPECT_NEAR(84.33f, lkpy_CoinManager::CoinSpacing(), 0.01f);
    coins->AddCoins(TracePoint{600, 400, 0}, CCPoint(640, 40), 4, 1000);
    std::vector<CCPoint> starts = Starts();
    ASSERT_EQ(3u, starts.size());
    const float xs[3] = {600 + kSpacing, 600, 600 - kSpacing};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(xs[i], starts[i].x, 1e-3f) << i;
        EXPECT_NEAR(400.0f, starts[i].y, 1e-3f) << i;
    }

    // Heading straight up: the row stands along y (a swapped sine and cosine would lay it along x).
    lkpy_CoinManager::destroyInstance();
    coins = lkpy_CoinManager::getInstance();
    coins->SetOwner(owner);
    coins->AddCoins(TracePoint{600, 400, kPi / 2}, CCPoint(640, 40), 4, 100);
    starts = Starts();
    ASSERT_EQ(2u, starts.size());
    EXPECT_NEAR(600.0f, starts[0].x, 1e-3f);
    EXPECT_NEAR(400 + kSpacing / 2, starts[0].y, 1e-3f);
    EXPECT_NEAR(600.0f, starts[1].x, 1e-3f);
    EXPECT_NEAR(400 - kSpacing / 2, starts[1].y, 1e-3f);
}

TEST_F(CoinFlightTest, MoreThanTenCoinsStandInTwoRows) {
    coins->AddCoins(TracePoint{600, 400, 0}, CCPoint(640, 40), 4, 170000);  // 12 coins
    const std::vector<CCPoint> starts = Starts();
    ASSERT_EQ(12u, starts.size());
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(600 + (4.5f - i) * kSpacing, starts[i].x, 1e-2f) << i;
        EXPECT_NEAR(400 + kSpacing, starts[i].y, 1e-2f) << i;
    }
    EXPECT_NEAR(600 + 0.5f * kSpacing, starts[10].x, 1e-2f);
    EXPECT_NEAR(600 - 0.5f * kSpacing, starts[11].x, 1e-2f);
    EXPECT_NEAR(400 - kSpacing, starts[10].y, 1e-2f);
    EXPECT_NEAR(400 - kSpacing, starts[11].y, 1e-2f);
}

TEST_F(CoinFlightTest, ACoinFliesOnePointAFrameToTheCannonAndGoesTheFrameAfter) {
    // 937 points from the cannon, one point about every 9.37.
    const float fAngle = 0.7f;
    coins->AddCoins(TracePoint{100, 300, fAngle}, CCPoint(100 + 937, 300), 2, 5);
    ASSERT_EQ(1u, coins->GetCoins().size());
    lkpy_CoinItem* pCoin = coins->GetCoins().front();
    const std::vector<CCPoint> path = pCoin->GetPathPoints();
    ASSERT_GE(path.size(), 100u);
    ASSERT_LE(path.size(), 102u);
    EXPECT_EQ(1037.0f, path.back().x);
    EXPECT_EQ(300.0f, path.back().y);
    cocos2d::CCSprite* pSprite = pCoin->GetSprite();
    ASSERT_NE(nullptr, pSprite);
    EXPECT_EQ(owner, pSprite->getParent());
    EXPECT_EQ(0, pCoin->GetStepIndex());
    EXPECT_NEAR(100.0f, pSprite->getPosition().x, 1e-3f);  // at its start until the first step

    int nFrames = 0;
    while (!coins->GetCoins().empty() && nFrames < 1000) {
        coins->Update(1.0f / 33);
        ++nFrames;
        if (coins->GetCoins().empty()) break;
        ASSERT_LT(static_cast<size_t>(nFrames), path.size());
        EXPECT_EQ(path[nFrames].x, pSprite->getPosition().x) << nFrames;
        EXPECT_NEAR(fAngle * 180 / kPi, pSprite->getRotation(), 1e-3f);  // fixed for the flight
    }
    // Every point after the start shows once, the cannon position last; the coin goes in the
    // frame after that, its sprite with it.
    EXPECT_EQ(path.size(), static_cast<size_t>(nFrames));
    EXPECT_EQ(0u, owner->getChildrenCount());
}

TEST_F(CoinFlightTest, CoinsOfSeveralCatchesFlyApartAndTheManagerTakesTheRestAlong) {
    // A coin that starts on the cannon has no path and goes at its first frame.
    coins->AddCoins(TracePoint{640, 40, 0}, CCPoint(640, 40), 4, 0);
    ASSERT_EQ(1u, coins->GetCoins().size());
    EXPECT_TRUE(coins->GetCoins().front()->GetPathPoints().empty());
    coins->AddCoins(TracePoint{640, 400, 0}, CCPoint(640, 40), 4, 0);   // about 39 frames
    coins->AddCoins(TracePoint{640, 700, 0}, CCPoint(640, 700 - 20 * lkpy_CoinManager::CoinStep()), 1, 0);
    coins->Update(1.0f / 33);
    ASSERT_EQ(2u, coins->GetCoins().size());
    for (int i = 0; i < 20; ++i) coins->Update(1.0f / 33);
    ASSERT_EQ(1u, coins->GetCoins().size());  // the short flight has arrived, the long one flies on
    EXPECT_EQ(1u, owner->getChildrenCount());
    lkpy_CoinManager::destroyInstance();
    EXPECT_EQ(0u, owner->getChildrenCount());
    EXPECT_EQ(nullptr, lkpy_CoinManager::peekInstance());
}

// Catches flooded faster than their coins arrive (twenty coins each, 400 catches in one frame)
// leave at most COIN_MAX_LIVE coins in the air: the newest catch keeps all of its coins, the
// oldest coins go first, and every dropped coin's sprite leaves the owner.
TEST_F(CoinFlightTest, AFloodOfCatchesKeepsTheNewestCoinsUpToTheLimit) {
    const long long kTwentyCoins = 100000000;
    ASSERT_EQ(20, lkpy_CoinManager::CoinCount(kTwentyCoins));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 399; ++i)
            coins->AddCoins(TracePoint{640, 300, 0}, CCPoint(640, 40), static_cast<WORD>(i % 8), kTwentyCoins);
        coins->AddCoins(TracePoint{640, 650, 0}, CCPoint(640, 40), 3, kTwentyCoins);
        ASSERT_EQ(COIN_MAX_LIVE, coins->GetCoins().size());
        EXPECT_EQ(COIN_MAX_LIVE, owner->getChildrenCount());
        // The last catch's twenty coins (the only ones standing above y 500) end the list.
        const std::vector<CCPoint> starts = Starts();
        ASSERT_EQ(COIN_MAX_LIVE, starts.size());
        for (size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(k >= starts.size() - 20, starts[k].y > 500.0f) << k;
        coins->Update(1.0f / 33);
        EXPECT_EQ(COIN_MAX_LIVE, coins->GetCoins().size());
    }
    // Left alone they all arrive.
    for (int i = 0; i < 400 && !coins->GetCoins().empty(); ++i) coins->Update(1.0f / 33);
    EXPECT_TRUE(coins->GetCoins().empty());
    EXPECT_EQ(0u, owner->getChildrenCount());
}

}  // namespace
