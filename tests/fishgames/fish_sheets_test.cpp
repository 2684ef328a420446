// What a fish game keeps of its pictures: its theme's sheets, the shared ones and its sea's
// backgrounds while it is open, none of them once it has closed; and a view that opens before
// the previous one has gone keeps what they share.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cocos2d.h"
#include "fish_view_support.h"
#include "lkpy_AnimationFactory.h"

using namespace cocos2d;

namespace {

class FishSheetsTest : public fishtest::FishViewTest {};

TEST_F(FishSheetsTest, AClosedGameKeepsNoneOfItsSheetsOrBackgrounds) {
    const struct {
        int nKind;
        const char* pszSea;  // the folder of the theme's backgrounds
        const char* pszSheet;  // one of the theme's own sheets
    } cases[] = {{2010, "lkpy", "lkpy/UI/lkpy_UI.png"}, {2011, "wknh", "wknh/UI/wknh_UI.png"},
                 {2012, "yqs", "yqs/UI/yqs_UI.png"}};
    CCTextureCache* pTextures = CCTextureCache::sharedTextureCache();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nKind);
        std::vector<std::string> kept = {c.pszSheet, "Common/SameFish.png", "lkpy/UI/lkpy_wave.png"};
        for (int n = 1; n <= SCENE_BACKGROUND_COUNT; ++n) {
            char szName[64];
            std::snprintf(szName, sizeof(szName), "%s/scene/back%d.jpg", c.pszSea, n);
            kept.push_back(szName);
        }
        Open(c.nKind);
        for (const std::string& name : kept) EXPECT_NE(nullptr, pTextures->textureForKey(name.c_str())) << name;
        Close();
        for (const std::string& name : kept) EXPECT_EQ(nullptr, pTextures->textureForKey(name.c_str())) << name;
    }
}

// A view opens while the previous one is still there (the hall takes the old one away a little
// later): when the old one goes, the new one still finds every frame of the sheets they share,
// and its animations still follow its own game kind. Only the last one to go takes them away.
TEST_F(FishSheetsTest, AViewThatOpensBeforeTheOldOneGoesKeepsTheSharedSheets) {
    CCSpriteFrameCache* pFrames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // One frame of each sheet that themes 2010 and 2012 both load.
    const char* const shared[] = {"dish.png", "ding_0.png", "fish12_000.png"};
    Open(2010);
    lkpy_GameManager* pOld = view;
    view = nullptr;
    Open(2012);
    pOld->removeFromParentAndCleanup(true);
    pOld->release();
    for (const char* pszFrame : shared) EXPECT_NE(nullptr, pFrames->spriteFrameByName(pszFrame)) << pszFrame;
    EXPECT_EQ(2012, lkpy_AnimationFactory::getInstance()->GetKindID());
    CCAnimate* pCannon = lkpy_AnimationFactory::getInstance()->CreateCannonAnimate("Ani_connon1");
    ASSERT_NE(nullptr, pCannon);
    // The 2012 cannon: six frames and the first again.
    EXPECT_EQ(7u, pCannon->getAnimation()->getFrames()->count());
    Close();
    for (const char* pszFrame : shared) EXPECT_EQ(nullptr, pFrames->spriteFrameByName(pszFrame)) << pszFrame;
}

}  // namespace
