// The fish tank: the Bezier move that turns its fish, the tank's pictures, the random paths,
// formations and trains, and fish removing themselves at the end of their path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "EngineTestSupport.h"
#include "JSYSGameFishScene.h"

using namespace cocos2d;
using testsupport::advance;

namespace {

// Each test gets a fresh tank in a running scene. The frames are in the shared cache before the
// tank is created.
class FishSceneTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("JSYS/water.plist");
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("lkpy/UI/lkpy_fish.plist");
        m_pTank = JSYSGameFishScene::create();
        ASSERT_NE(nullptr, m_pTank);
        m_pScene->addChild(m_pTank);
    }
    // Fish are counted through the background's children, so another non-fish child there would
    // shift the counts the tests compare.
    int FishCount() {
        // The water is the background's one child that is not a fish.
        return static_cast<int>(m_pTank->GetBackground()->getChildrenCount()) - 1;
    }
    CCScene* m_pScene = nullptr;
    JSYSGameFishScene* m_pTank = nullptr;
};

// update takes the fraction of the path, not seconds, so 0.5 is halfway whatever the duration. The
// config's points are absolute, while BezierAt gets them relative to the start: halfway, x is 100
// + 137.5 = 237.5 and y is 100 + 62.5 = 162.5.
TEST_F(FishSceneTest, FishActionMovesAlongTheCurveAndFacesItsWay) {
    CCSprite* pFish = CCSprite::create();
    m_pScene->addChild(pFish);
    pFish->setPosition(CCPoint(100, 100));
    ccBezierConfig config;
    config.controlPoint_1 = CCPoint(200, 100);
    config.controlPoint_2 = CCPoint(300, 200);
    config.endPosition = CCPoint(300, 300);
    CCFishAction* pAction = CCFishAction::create(config, 2.0f);
    pFish->runAction(pAction);
    advance(0.0f);
    pAction->update(0.0f);
    EXPECT_NEAR(100, pFish->getPositionX(), 1e-3);
    EXPECT_NEAR(360, pFish->getRotation(), 1e-2);  // heading along +x
    pAction->update(0.5f);
    const CCPoint mid = pFish->getPosition();
    EXPECT_NEAR(100 + CCFishAction::BezierAt(0, 100, 200, 200, 0.5f), mid.x, 1e-3);
    EXPECT_NEAR(100 + CCFishAction::BezierAt(0, 0, 100, 200, 0.5f), mid.y, 1e-3);
    const float dx = CCFishAction::BezierSlopeAt(0, 100, 200, 200, 0.5f);
    const float dy = CCFishAction::BezierSlopeAt(0, 0, 100, 200, 0.5f);
    // The engine's rotation runs clockwise and atan2 counter-clockwise, hence the angle is taken
    // from a full turn. Both slopes are equal at this point, so the angle is 45 degrees and the
    // fish stands at 315.
    EXPECT_NEAR((6.2831855f - std::atan2(dy, dx)) * 57.29578f, pFish->getRotation(), 1e-2);
    // A move given meanwhile is kept; past the end the fish stands at the end point.
    pFish->setPosition(pFish->getPosition() + CCPoint(5, 0));
    // 1.3 counts as 1: the end point (300, 300) plus the 5 added by hand gives x 305.
    pAction->update(1.3f);
    EXPECT_NEAR(305, pFish->getPositionX(), 1e-3);
    EXPECT_NEAR(300, pFish->getPositionY(), 1e-3);
}

TEST_F(FishSceneTest, BackgroundPicturesByIndex) {
    CCSpriteFrameCache* pCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // The pictures are numbered from 1, the index from 0; 7 and -1 fall back to the first. Index 0
    // comes after 1 and 2, so it has to change the picture back.
    const struct {
        int index;
        const char* frame;
    } cases[] = {{1, "fish_back_2.jpg"}, {2, "fish_back_3.jpg"}, {0, "fish_back_1.jpg"}, {7, "fish_back_1.jpg"},
                 {-1, "fish_back_1.jpg"}};
    for (const auto& c : cases) {
        m_pTank->SetBackground(c.index);
        EXPECT_TRUE(m_pTank->GetBackground()->isFrameDisplayed(pCache->spriteFrameByName(c.frame))) << c.index;
    }
    EXPECT_TRUE(m_pTank->GetClip()->getStencil()->boundingBox().size.equals(CCSize(663, 406)));
}

TEST_F(FishSceneTest, PathsStartAndEndOutsideThePicture) {
    std::srand(1);
    for (int type = 0; type < JSYSGameFishScene::kPathTypes; ++type) {
        for (int i = 0; i < 20; ++i) {
            CCPoint start;
            ccBezierConfig config;
            ASSERT_TRUE(m_pTank->MakePath(type, &start, &config));
            for (const CCPoint& p : {start, config.endPosition}) {
                const bool bOutside = p.x < 0 || p.x > 663 || p.y < 0 || p.y > 406;
                EXPECT_TRUE(bOutside) << "type " << type << " at (" << p.x << ", " << p.y << ")";
            }
            // Type 3 is a closed loop: it leaves from and returns to one fixed point, right of the
            // picture and below it.
            if (type == 3) {
                EXPECT_TRUE(start.equals(CCPoint(780, -12)));
                EXPECT_TRUE(config.endPosition.equals(CCPoint(780, -12)));
            }
        }
    }
    CCPoint start;
    ccBezierConfig config;
    EXPECT_FALSE(m_pTank->MakePath(6, &start, &config));
    EXPECT_FALSE(m_pTank->MakePath(-1, &start, &config));
}

TEST_F(FishSceneTest, FormationsAndTrainsReleaseTheirFishAndFishLeaveAtTheEnd) {
    const struct {
        int formation, fish;
    } formations[] = {{0, 1}, {1, 4}, {2, 7}, {5, 1}};
    for (const auto& f : formations) {
        const int nBefore = FishCount();
        m_pTank->SpawnGroup(0, f.formation, 0, 3.0f);
        EXPECT_EQ(nBefore + f.fish, FishCount()) << f.formation;
    }
    EXPECT_EQ(nullptr, m_pTank->CreateFish(5));  // no such kind: nothing to spawn
    m_pTank->SpawnGroup(9, 1, 0, 3.0f);
    // The formations give 1 + 4 + 7 + 1 = 13 fish; the group of kind 9 adds none.
    EXPECT_EQ(13, FishCount());
    advance(3.2f, 0.05f);  // at the end of their paths the fish remove themselves
    EXPECT_EQ(0, FishCount());

    m_pTank->QueueTrain(0, 2, 4.0f, 3);
    ASSERT_EQ(1u, m_pTank->GetTrains().size());
    // Copied before the schedules start, since a spent train leaves the list.
    const float fInterval = m_pTank->GetTrains()[0].fInterval;
    EXPECT_GT(fInterval, 0.0f);
    EXPECT_LE(fInterval, 4.0f);
    m_pTank->StartSchedules();
    std::vector<int> counts;
    for (int i = 0; i < 3; ++i) {
        // The extra 0.06 s is more than one 0.05 s step, so a release falls inside the wait even
        // when the interval is no multiple of the step.
        advance(fInterval + 0.06f, 0.05f);
        counts.push_back(FishCount());
    }
    EXPECT_GE(counts[0], 1);
    EXPECT_GE(counts[2], 3);
    advance(0.2f, 0.05f);
    for (const tagFishTrain& train : m_pTank->GetTrains()) EXPECT_GT(train.nLeft, 0);  // the spent train is gone
}

}  // namespace
