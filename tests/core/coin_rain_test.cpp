// The coin rain: its sound at 1 s, its end at 5 s, one at a time per parent, and touches
// passing through it.
#include <gtest/gtest.h>

#include <vector>

#include "AlertMessageLayer.h"
#include "LiZiLayer.h"
#include "core_test_util.h"

using namespace cocos2d;
using backend::SoundRecord;
using coretest::CoreTest;
using testsupport::advance;
using testsupport::tap;

namespace {

int g_belowTouches = 0;

// Claims and counts each touch that gets down to it, which shows whether the layers above let a
// touch through.
class Below : public GameLayer {
public:
    explicit Below(CCNode* pOwner) : GameLayer(pOwner) {}
    static Below* create(CCNode* pOwner) {
        Below* p = FinishCreate(new Below(pOwner));
        p->setTouchEnabled(true);
        return p;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++g_belowTouches;
        return true;
    }
};

class CoinRainTest : public CoreTest {
protected:
    // The log is cleared after the scene is running, so that CoinSounds() counts only what the
    // test itself sets off.
    void SetUp() override {
        CoreTest::SetUp();
        g_belowTouches = 0;
        m_scene = runScene();
        testsupport::nullBackend()->clearRecords();
    }

    // Lists the rains that are direct children of the scene, in child order. Returning the
    // pointers lets a test check which rain is left as well as how many.
    std::vector<LiZiLayer*> Rains() const {
        std::vector<LiZiLayer*> found;
        // The child count is 0 when the scene has no child array, so the array is not touched in
        // that case.
        for (unsigned int i = 0; i < m_scene->getChildrenCount(); ++i)
            if (LiZiLayer* p = dynamic_cast<LiZiLayer*>(m_scene->getChildren()->objectAtIndex(i))) found.push_back(p);
        return found;
    }

    // The total runs from SetUp onwards, as the log is not cleared in between. Each effect must
    // also be the coin sound, played once; a different effect fails the test but is still counted.
    int CoinSounds() const {
        int n = 0;
        for (const SoundRecord& r : testsupport::nullBackend()->sounds) {
            if (r.kind != SoundRecord::Effect) continue;
            EXPECT_EQ(r.path, "sound/golddown.mp3");
            EXPECT_FALSE(r.loop);
            ++n;
        }
        return n;
    }

    CCScene* m_scene = nullptr;
};

TEST_F(CoinRainTest, CoinsFallWithASoundAtOneSecondAndEndAtFive) {
    LiZiLayer* pRain = LiZiLayer::Show(m_scene);
    ASSERT_NE(pRain, nullptr);
    ASSERT_EQ(Rains().size(), 1u);
    EXPECT_EQ(pRain->getZOrder(), kLiZiZOrder);
    EXPECT_TRUE(pRain->isTouchEnabled());
    CCParticleSystem* pCoins = dynamic_cast<CCParticleSystem*>(pRain->getChildByTag(kLiZiParticleTag));
    ASSERT_NE(pCoins, nullptr);
    EXPECT_EQ(pCoins->getZOrder(), kLiZiParticleZOrder);
    EXPECT_EQ(pCoins->getPositionX(), 640);
    EXPECT_EQ(pCoins->getPositionY(), 800);
    EXPECT_TRUE(pCoins->isAutoRemoveOnFinish());

    // The steps stop shortly before and after each event: 0.95 s and 1.05 s around the sound, then
    // 4.85 s and 5.15 s around the end.
    advance(0.95f);
    EXPECT_EQ(CoinSounds(), 0);
    advance(0.1f);
    EXPECT_EQ(CoinSounds(), 1);
    advance(3.8f);  // 4.85 s
    EXPECT_EQ(Rains().size(), 1u);
    advance(0.3f);  // 5.15 s: the end comes within a few frames of 5 s
    EXPECT_TRUE(Rains().empty());
    // Still 1 after the whole run, so the sound is not repeated while the coins fall.
    EXPECT_EQ(CoinSounds(), 1);
}

TEST_F(CoinRainTest, ASecondReportRestartsTheRain) {
    LiZiLayer::Show(m_scene);
    advance(0.5f);
    LiZiLayer* pSecond = LiZiLayer::Show(m_scene);
    // Compares identity as well as number: the first rain must be gone as soon as Show() returns,
    // without a frame in between.
    ASSERT_EQ(Rains(), std::vector<LiZiLayer*>{pSecond});
    advance(0.95f);  // 1.45 s after the first
    // A timer left over from the first rain would have played the sound 0.5 s after the second
    // began, so silence here proves that it went with its layer.
    EXPECT_EQ(CoinSounds(), 0);
    advance(0.1f);
    EXPECT_EQ(CoinSounds(), 1);
    advance(3.8f);  // 4.85 s after the second
    EXPECT_EQ(Rains().size(), 1u);
    advance(0.3f);
    EXPECT_TRUE(Rains().empty());
    EXPECT_EQ(CoinSounds(), 1);
}

TEST_F(CoinRainTest, TouchesPassAndAMessageBoxStaysBelowTheCoins) {
    Below::create(m_scene);
    AlertMessageLayer* pBox = AlertMessageLayer::ShowOnRunningScene("网络连接失败", 1);
    ASSERT_NE(pBox, nullptr);
    // The extra reference keeps the box valid for the checks below whatever Show() does to the
    // scene's children; release() further down balances it.
    pBox->retain();
    LiZiLayer* pRain = LiZiLayer::Show(m_scene);
    EXPECT_EQ(pBox->getParent(), m_scene);
    EXPECT_GT(pRain->getZOrder(), pBox->getZOrder());
    // The box has to be gone before the taps, or it would keep them from the layer beneath and the
    // count would say nothing about the rain.
    pBox->removeFromParent();
    pBox->release();

    tap(640, 384);
    tap(10, 10);
    EXPECT_EQ(g_belowTouches, 2);
}

TEST_F(CoinRainTest, RemoveWithoutAParentClearsTheRunningScene) {
    LiZiLayer::Show(m_scene);
    CCNode* pOther = CCNode::create();
    m_scene->addChild(pOther);
    // This rain is a grandchild of the running scene, which makes it the one that Remove(nullptr)
    // has to spare.
    LiZiLayer::Show(pOther);
    LiZiLayer::Remove(nullptr);
    EXPECT_TRUE(Rains().empty());
    EXPECT_EQ(pOther->getChildrenCount(), 1u);  // only the running scene's own children go
    LiZiLayer::Remove(pOther);
    EXPECT_EQ(pOther->getChildrenCount(), 0u);
    // Show() does not fall back to the running scene as Remove() does: without a parent it creates
    // nothing and returns null.
    EXPECT_EQ(LiZiLayer::Show(nullptr), nullptr);
}

}  // namespace
