// The sea of each fish theme with the generated art: every fish kind of the theme's fish table
// swims, a formation comes in behind the waves on the next background, the music changes, and
// nothing the view asks for is missing (no placeholder picture, frame, sheet or sound).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "CCResourceAudit.h"
#include "CommonFunction.h"
#include "fish_busy_table.h"
#include "fish_view_support.h"
#include "lkpy_AnimationFactory.h"

namespace {

using namespace cocos2d;
using namespace fishtest;

class FishResourcesTest : public FishViewTest {};

TEST_F(FishResourcesTest, EveryThemeFindsItsArtAndSounds) {
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        cocos2d::clearMissingResourceNames();
        Open(kind);
        // The theme's own fish table, one record per kind.
        ASSERT_EQ(size_t(view->GetFishKindCount()), lkpy_FishManager::getInstance()->GetFishInfoCount());
        ASSERT_TRUE(Configure(4));
        std::vector<CMD_S_FishTrace> traces;
        for (int k = 0; k < view->GetFishKindCount(); ++k)
            traces.push_back(Trace(k, 100 + k, {{-200, 40.0f + 17 * k}, {700, 384}, {1566, 700.0f - 15 * k}}, k % 2));
        ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(traces)));
        view->GetTraceWorker().WaitIdle();
        Frames(40);
        ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(4, 236, 31)));
        Frames(170);
        const std::set<std::string> missing = cocos2d::missingResourceNames();
        EXPECT_TRUE(missing.empty()) << [&] {
            std::string s;
            for (const std::string& m : missing) s += m + "\n";
            return s;
        }();
        Close();
    }
}

// The busiest table of each theme: every seat taken, the largest formation of every kind, eight
// locks, shots from every seat, catches and a big catch, stepped frame by frame; nothing drawn
// is a placeholder.
TEST_F(FishResourcesTest, ABusyTableOfEveryThemeFindsItsArt) {
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        cocos2d::clearMissingResourceNames();
        // The hall's sheet holds the own plate's head, as when the hall opened the view.
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
        SitSelf(4);
        for (WORD c = 0; c < 8; ++c)
            if (c != 4) viewtest::AddRoomUser(100 + c, "bot", c, 100000);
        Open(kind);
        fishbusy::BusyTable table(view);
        ASSERT_TRUE(table.Open());
        view->GetTraceWorker().WaitIdle();
        Frames(30);
        ASSERT_TRUE(table.SwitchToLargestFormation());
        lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
        for (int i = 0; i < 400 && pScene->IsSwitching(); ++i) Frames(1);
        ASSERT_FALSE(pScene->IsSwitching());
        Frames(60);
        // A catch ends the catching seat's lock: the catches come first.
        EXPECT_EQ(10, table.CatchForCoins(10));
        EXPECT_TRUE(table.BigCatch(4, 1234567));
        ASSERT_EQ(8, table.LockEverySeat());
        table.Fire(200);
        Frames(1);
        fishbusy::BusyCounts first = fishbusy::CountBusy();
        EXPECT_EQ(200, first.nBullets + first.nNets);
        EXPECT_EQ(10 * 5 + lkpy_CoinManager::CoinCount(1234567), first.nCoins);
        EXPECT_EQ(1, first.nPlates);
        ASSERT_NE(nullptr, lkpy_BingoManager::getInstance()->GetPlate(4));
        int nNetsSeen = 0;
        for (int f = 0; f < 40; ++f) {
            Frames(1);
            const fishbusy::BusyCounts now = fishbusy::CountBusy();
            nNetsSeen = std::max(nNetsSeen, now.nNets);
            ASSERT_EQ(8, now.nLocks) << "frame " << f;
            ASSERT_EQ(1, now.nPlates) << "frame " << f;
            for (int c = 0; c < 8; ++c) {
                lkpy_UserInfo* pSeat = lkpy_UserInfoManager::getInstance()->GetUserInfo(c);
                ASSERT_NE(nullptr, pSeat);
                ASSERT_NE(nullptr, pSeat->GetScoreLabel());
                ASSERT_NE(0, pSeat->GetScore()) << c;
            }
        }
        EXPECT_GT(nNetsSeen, 0);
        const std::set<std::string> missing = cocos2d::missingResourceNames();
        EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
        Close();
        viewtest::ClearRoom();
    }
}

// Every picture, animation, font and sound the table of a theme names: seats and cannons, bullets
// and nets, lock-on, coins, the big-catch plate, the control bar, the lock tip and the effects.
class FishTableArtTest : public FishViewTest {
protected:
    static CCSpriteFrame* Frame(const std::string& name) {
        return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
    }
    // The names of the still pictures of the open theme.
    std::vector<std::string> StillPictures() const {
        std::vector<std::string> names = {"selfinfo.png", "board.png", "score_box.png", "lock_line.png",
                                          "lockfish_tip.png"};
        for (int state = 1; state <= 2; ++state)
            for (int cls = 0; cls < 4; ++cls) names.push_back(Format("gun%d_%d.png", state, cls));
        for (int cls = 1; cls <= 4; ++cls) {
            for (int seat = 1; seat <= 8; ++seat) names.push_back(Format("bullet%d_norm%d.png", cls, seat));
            names.push_back(Format("bullet%d_ion.png", cls));
        }
        for (int seat = 1; seat <= 8; ++seat) names.push_back(Format("lock_flag_%d.png", seat));
        for (int kind = 1; kind <= view->GetFishKindCount(); ++kind) names.push_back(Format("lockFishSpr__%d.png", kind));
        for (int d = 0; d <= 9; ++d) names.push_back(Format("bingo_num_%d.png", d));
        names.push_back("coin2_000.png");
        for (const char* stem : {"set_Down", "autoDown", "autocancle", "lock_Down", "sub_bullet_Down", "add_bullet_Down",
                                 "sub_score_Down", "add_score_Down", "goback", "lockfish_close"}) {
            names.push_back(std::string(stem) + "_normal.png");
            names.push_back(std::string(stem) + "_click.png");
        }
        return names;
    }
    static std::string Format(const char* format, int a, int b = 0) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), format, a, b);
        return buf;
    }
    static std::vector<CCSpriteFrame*> FramesOf(CCAnimate* animate) {
        std::vector<CCSpriteFrame*> out;
        CCArray* frames = animate->getAnimation()->getFrames();
        for (unsigned int i = 0; i < frames->count(); ++i)
            out.push_back(static_cast<CCAnimationFrame*>(frames->objectAtIndex(i))->getSpriteFrame());
        return out;
    }
};

TEST_F(FishTableArtTest, EveryThemeHasItsTablePicturesAndAnimations) {
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        cocos2d::clearMissingResourceNames();
        Open(kind);
        std::string absent;
        for (const std::string& name : StillPictures())
            if (Frame(name) == nullptr) absent += name + " ";
        EXPECT_EQ("", absent);

        // Each animation as its builder names it, with the frame count its caller asks for.
        lkpy_AnimationFactory* f = lkpy_AnimationFactory::getInstance();
        const unsigned int cannonFrames = kind == 2010 ? 5 : kind == 2011 ? 3 : 7;
        struct Case {
            std::string what;
            CCAnimate* animate;
            unsigned int frames;
        };
        std::vector<Case> cases = {
            {"net2", f->CreateNetAnimate("net2", 12, 0.4f), 12},
            {"net3", f->CreateNetAnimate("net3", 12, 0.4f), 12},
            {"net4", f->CreateNetAnimate("net4", 12, 0.4f), 12},
            {"coin2", f->CreateCoinAnimate("coin2", 12, 0.6f), 12},
            {"bingo", f->CreateBingoAnimate("bingo", 9, 0.8f), 9},
            {"explore", f->CreateEffectAnimate("explore", 10, false, 0.8f), 10},
            {"ding", f->CreateEffectAnimate("ding", 9, false, 0.6f), 9},
            {"fu", f->CreateEffectAnimate("fu", 7, true, 1.2f), 7},
            {"cursor", f->CreateCursorAnimate("cursor", 3, false, 0.6f), 3},
            {"position", f->CreatePositionAnimate("position", 2, true, 1.2f), 2},
            {"wave", f->CreateWaveAnimate("wave", 4, 1.5f), 4},
        };
        for (int k = 1; k <= 8; ++k)
            cases.push_back({Format("Ani_connon%d", k), f->CreateCannonAnimate(Format("Ani_connon%d", k).c_str()),
                             cannonFrames});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::vector<CCSpriteFrame*> frames = FramesOf(c.animate);
            ASSERT_EQ(c.frames, frames.size());
            for (size_t i = 0; i < frames.size(); ++i) EXPECT_NE(nullptr, frames[i]) << "frame " << i;
        }
        // A cannon keeps its size while it fires: every fire frame matches the cannon picture of its kind.
        for (int k = 0; k < 8; ++k) {
            const CCSpriteFrame* gun = Frame(Format("gun%d_%d.png", k < 4 ? 1 : 2, k % 4));
            ASSERT_NE(nullptr, gun);
            for (CCSpriteFrame* frame : FramesOf(f->CreateCannonAnimate(Format("Ani_connon%d", k + 1).c_str()))) {
                ASSERT_NE(nullptr, frame);
                EXPECT_EQ(gun->getOriginalSize().width, frame->getOriginalSize().width) << "cannon kind " << k;
                EXPECT_EQ(gun->getOriginalSize().height, frame->getOriginalSize().height) << "cannon kind " << k;
            }
        }
        const std::set<std::string> missing = cocos2d::missingResourceNames();
        EXPECT_TRUE(missing.empty()) << *missing.begin();
        Close();
    }
}

TEST_F(FishTableArtTest, TheFontParticlesAndSoundsAllThemesShareExist) {
    cocos2d::clearMissingResourceNames();
    // The multiple under a cannon: the bitmap font has every digit.
    CCLabelBMFont* label = CCLabelBMFont::create("1234567890", "Common/FishFont.fnt", 20, kCCTextAlignmentCenter);
    ASSERT_NE(nullptr, label);
    EXPECT_GT(label->getContentSize().width, 10 * 10.0f);
    // The sparks of a big catch.
    EXPECT_NE(nullptr, CCParticleSystemQuad::create("Common/point_blue.plist"));
    const std::set<std::string> missing = cocos2d::missingResourceNames();
    EXPECT_TRUE(missing.empty()) << *missing.begin();

    std::vector<std::string> names = {"buttonMusic"};
    for (const char* effect : {"fire", "catch", "superarm", "cannonSwitch", "insert", "lock", "wave", "bingo", "fish41"})
        names.push_back(std::string("lkpy/sounds/mp3/") + effect);
    for (int number = 10; number <= 17; ++number)
        for (int variant = 1; variant <= 2; ++variant) names.push_back(Format("lkpy/sounds/mp3/fish%d_%d", number, variant));
    for (int track = 1; track <= 4; ++track) names.push_back(Format("lkpy/sounds/bgm/bgm%d", track));
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    for (const std::string& name : names) {
        const std::string path = files->fullPathForFilename(name + ".mp3");
        EXPECT_TRUE(files->isFileExist(path)) << name;
    }
}

}  // namespace
