// The fish game's animation builders: frame names in play order, loop counts and the length of
// one pass, per builder and, for the cannon, per game kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "lkpy_AnimationFactory.h"

using namespace cocos2d;

namespace {

// Builds animations through the shared factory and reads back their sprite frames, loop count and
// duration. Each table case first puts its frames in the shared sprite frame cache, then builds,
// then compares frame pointers with those the cache holds under the expected names, so a match
// proves both names and order. Registration must come before the build, since a name absent from
// the cache yields null. The cache and the factory are singletons that outlive a test, so teardown
// undoes what was put into them.
class AnimationFactoryTest : public testsupport::EngineTest {
protected:
    // Removes just the names in m_names, leaving frames that were cached before the test.
    // Destroying the factory keeps a kind id set by one test from reaching the next.
    void TearDown() override {
        for (const std::string& name : m_names) CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrameByName(name.c_str());
        lkpy_AnimationFactory::destroyInstance();
        EngineTest::TearDown();
    }
    // Registers a distinct frame under each name, so a built animation can be read back by name.
    void Register(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // Cases share names, and the 2012 cannon case lists its first frame twice. Skipping a
            // cached name keeps one frame object per name and one entry in m_names.
            if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str()) != nullptr) continue;
            // The picture need not exist: cocos2d keeps the file name and loads a texture only
            // when one is asked for.
            CCSpriteFrame* frame = CCSpriteFrame::create("none.png", CCRect(0, 0, 4, 4));
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame, name.c_str());
            m_names.push_back(name);
        }
    }
    // Returns borrowed pointers in play order, with null kept in its place for a frame that was
    // not found.
    static std::vector<CCSpriteFrame*> Frames(CCAnimate* animate) {
        std::vector<CCSpriteFrame*> out;
        CCArray* frames = animate->getAnimation()->getFrames();
        for (unsigned int i = 0; i < frames->count(); ++i)
            out.push_back(static_cast<CCAnimationFrame*>(frames->objectAtIndex(i))->getSpriteFrame());
        return out;
    }
    // Repeated names give the same pointer again; an unknown name gives null.
    static std::vector<CCSpriteFrame*> Named(const std::vector<std::string>& names) {
        std::vector<CCSpriteFrame*> out;
        for (const std::string& n : names) out.push_back(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(n.c_str()));
        return out;
    }
    std::vector<std::string> m_names;
};

TEST_F(AnimationFactoryTest, BuildersNameFramesLoopAndTime) {
    lkpy_AnimationFactory* f = lkpy_AnimationFactory::getInstance();
    struct Case {
        const char* what;
        std::function<CCAnimate*()> build;
        std::vector<std::string> names;
        unsigned int loops;
        // Seconds for one pass, whatever the loop count. In this table it is frames times the last
        // builder argument divided by ten: 6 fish frames at 0.8 take 6 * 0.08 = 0.48.
        float onePass;
    };
    // Fish, net and coin names carry three-digit numbers from 000, the others a bare number from
    // 0. Twelve net frames check that the padding holds at 010 and 011. A count of zero must still
    // give an animation, with no frames and no duration.
    const std::vector<Case> cases = {
        {"fish", [f] { return f->CreateFishAnimate("fish21_1", 6, 0.8f); },
         {"fish21_1_000.png", "fish21_1_001.png", "fish21_1_002.png", "fish21_1_003.png", "fish21_1_004.png",
          "fish21_1_005.png"},
         kAnimateForever, 0.48f},
        {"net past nine", [f] { return f->CreateNetAnimate("net2", 12, 0.4f); },
         {"net2_000.png", "net2_001.png", "net2_002.png", "net2_003.png", "net2_004.png", "net2_005.png",
          "net2_006.png", "net2_007.png", "net2_008.png", "net2_009.png", "net2_010.png", "net2_011.png"},
         1, 0.48f},
        {"coin", [f] { return f->CreateCoinAnimate("coin2", 2, 0.6f); }, {"coin2_000.png", "coin2_001.png"},
         kAnimateForever, 0.12f},
        {"wave", [f] { return f->CreateWaveAnimate("wave", 4, 1.5f); },
         {"wave_0.png", "wave_1.png", "wave_2.png", "wave_3.png"}, kAnimateForever, 0.6f},
        {"bingo", [f] { return f->CreateBingoAnimate("bingo", 2, 0.8f); }, {"bingo_0.png", "bingo_1.png"},
         kAnimateForever, 0.16f},
        {"effect once", [f] { return f->CreateEffectAnimate("ding", 3, false, 0.6f); },
         {"ding_0.png", "ding_1.png", "ding_2.png"}, 1, 0.18f},
        {"effect repeating", [f] { return f->CreateEffectAnimate("fu", 2, true, 1.2f); }, {"fu_0.png", "fu_1.png"},
         kAnimateForever, 0.24f},
        {"cursor", [f] { return f->CreateCursorAnimate("cursor", 3, false, 0.6f); },
         {"cursor_0.png", "cursor_1.png", "cursor_2.png"}, 1, 0.18f},
        {"position", [f] { return f->CreatePositionAnimate("position", 2, true, 1.2f); },
         {"position_0.png", "position_1.png"}, kAnimateForever, 0.24f},
        {"no frames", [f] { return f->CreateFishAnimate("fish1", 0, 1.0f); }, {}, kAnimateForever, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Register(c.names);
        CCAnimate* animate = c.build();
        ASSERT_NE(nullptr, animate);
        EXPECT_EQ(Named(c.names), Frames(animate));
        EXPECT_EQ(c.loops, animate->getAnimation()->getLoops());
        EXPECT_NEAR(c.onePass, animate->getAnimation()->getDuration(), 1e-4f);
    }
}

TEST_F(AnimationFactoryTest, CannonFramesByGameKind) {
    struct Case {
        int kind;
        std::vector<std::string> names;
        float onePass;
    };
    // Cannon numbering starts at 001. Kinds 2010 and 2011 take 0.03 s a frame (5 * 0.03 = 0.15),
    // while 2012 takes 0.05 s and returns to its first frame, so 7 * 0.05 = 0.35. Kind 165 gives
    // an empty animation.
    const Case cases[] = {
        {2010, {"Ani_connon1_001.png", "Ani_connon1_002.png", "Ani_connon1_003.png", "Ani_connon1_004.png",
                "Ani_connon1_005.png"}, 0.15f},
        {2011, {"Ani_connon1_001.png", "Ani_connon1_002.png", "Ani_connon1_003.png"}, 0.09f},
        {2012, {"Ani_connon1_001.png", "Ani_connon1_002.png", "Ani_connon1_003.png", "Ani_connon1_004.png",
                "Ani_connon1_005.png", "Ani_connon1_006.png", "Ani_connon1_001.png"}, 0.35f},
        {165, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Register(c.names);
        // The kind stays set on the shared factory, so it must be set before each build.
        lkpy_AnimationFactory::getInstance()->SetKindID(c.kind);
        CCAnimate* animate = lkpy_AnimationFactory::getInstance()->CreateCannonAnimate("Ani_connon1");
        EXPECT_EQ(Named(c.names), Frames(animate));
        EXPECT_EQ(1u, animate->getAnimation()->getLoops());
        EXPECT_NEAR(c.onePass, animate->getAnimation()->getDuration(), 1e-4f);
    }
}

TEST_F(AnimationFactoryTest, MissingAndOverlongNamesGiveEmptyFrames) {
    // A stem too long for a frame name must not be cut into the name of some other frame.
    const std::string stem(44, 's');
    // The full name has 44 + 6 = 50 characters; this one is its first 49, so a lookup by the cut
    // name would find a real frame.
    Register({stem + "_0.pn"});  // what a cut name would read
    CCAnimate* animate = lkpy_AnimationFactory::getInstance()->CreateWaveAnimate(stem.c_str(), 2, 1.0f);
    // The frame count is kept even when no lookup succeeds: two null entries, not an empty list.
    EXPECT_EQ(std::vector<CCSpriteFrame*>(2, nullptr), Frames(animate));
    animate = lkpy_AnimationFactory::getInstance()->CreateWaveAnimate("nosuchframe", 3, 1.0f);
    EXPECT_EQ(std::vector<CCSpriteFrame*>(3, nullptr), Frames(animate));
}

TEST_F(AnimationFactoryTest, SingletonLivesUntilDestroyed) {
    lkpy_AnimationFactory* a = lkpy_AnimationFactory::getInstance();
    a->SetKindID(2011);
    EXPECT_EQ(a, lkpy_AnimationFactory::getInstance());
    lkpy_AnimationFactory::destroyInstance();
    // Checks the state rather than the address, because a new object may be allocated where the
    // old one stood. After the destroy, a must not be used.
    EXPECT_EQ(0, lkpy_AnimationFactory::getInstance()->GetKindID());
}

}  // namespace
