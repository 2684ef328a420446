// The fish view's controls and effects: the control bar, touches and the fire cool-down, the
// bullet multiple's steps and classes, the start tip, the exit question and the forced-exit
// countdown, the closed season, the screen shake, explosions and the sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "GameViewTestSupport.h"
#include "PathMath.h"
#include "SetUILayer.h"
#include "fish_view_support.h"

namespace {

using namespace fishtest;
using cocos2d::CCMenu;
using cocos2d::CCMenuItem;
using cocos2d::CCNode;
using cocos2d::CCPoint;

const char* const kStartTip = "温馨提示：点击屏幕任意处，即可开始捕鱼，祝您玩得愉快！";

class FishControlsTest : public FishViewTest {
protected:
    void TearDown() override {
        viewtest::ClearRoom();
        FishViewTest::TearDown();
    }
    // The button's item, pressed as the menu presses it.
    void Press(int nTag) {
        CCMenu* pMenu = dynamic_cast<CCMenu*>(view->getChildByTag(nTag));
        ASSERT_NE(nullptr, pMenu) << nTag;
        auto* pItem = static_cast<CCMenuItem*>(pMenu->getChildren()->objectAtIndex(0));
        pItem->activate();
    }
    CMD_S_GameStatus Status(int nClosedSeconds = 0) {
        CMD_S_GameStatus s;
        std::memset(&s, 0, sizeof(s));
        s.user_score = 100000;
        s.closed_season_seconds = nClosedSeconds;
        return s;
    }
    // Labels of the view with that text (as a count, so a second copy is seen).
    int LabelsWithText(const std::string& strText) {
        int n = 0;
        for (auto* pLabel : testsupport::ChildrenOf<cocos2d::CCLabelTTF>(view))
            if (pLabel->getString() == strText) ++n;
        return n;
    }
    int LabelsStartingWith(const std::string& strPrefix, std::string* pText = nullptr) {
        int n = 0;
        for (auto* pLabel : testsupport::ChildrenOf<cocos2d::CCLabelTTF>(view)) {
            const std::string s = pLabel->getString();
            if (s.compare(0, strPrefix.size(), strPrefix) == 0) {
                ++n;
                if (pText != nullptr) *pText = s;
            }
        }
        return n;
    }
    std::vector<AlertMessageLayer*> Alerts() {
        return testsupport::ChildrenOf<AlertMessageLayer>(m_pScene);
    }
    // Seconds of the view's one-second timers (one frame of a whole second each).
    void Seconds(int n) { testsupport::tick(1.0f, n); }

    // The own user in that chair, configured (1 user score buys 10 fish score, 1000 at a time),
    // the scene record with that user score, the start tip taken away.
    void Seated(int kind, WORD chair, int64 userScore = 100000) {
        Open(kind);
        SitSelf(chair);
        ASSERT_TRUE(Configure());
        CMD_S_GameStatus s = Status();
        s.user_score = userScore;
        ASSERT_TRUE(Scene(100, Raw(s)));
        view->RemoveStartTip();
    }
    lkpy_UserInfoManager* Seats() { return lkpy_UserInfoManager::getInstance(); }
    std::vector<CMD_C_UserFire> Shots() {
        std::vector<CMD_C_UserFire> out;
        for (const viewtest::Bytes& b : Sent(LKPY_SUB_C_USER_FIRE)) {
            CMD_C_UserFire f;
            EXPECT_EQ(sizeof(f), b.size());
            std::memcpy(&f, b.data(), sizeof(f));
            out.push_back(f);
        }
        return out;
    }
    std::vector<int> Exchanges() {
        std::vector<int> out;
        for (const viewtest::Bytes& b : Sent(LKPY_SUB_C_EXCHANGE_FISHSCORE)) {
            EXPECT_EQ(1u, b.size());
            out.push_back(b.empty() ? -1 : b[0]);
        }
        return out;
    }
    std::vector<cocos2d::CCSprite*> Cursors() {
        std::vector<cocos2d::CCSprite*> out;
        for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(view))
            if (p->getZOrder() == 20000) out.push_back(p);
        return out;
    }
    // Another frame-free step of time for the view's short timers.
    void Wait(float seconds) { testsupport::advance(seconds); }
};

TEST_F(FishControlsTest, ControlBarButtonsStandAtTheirPlacesAndTakeTouchesBeforeTheView) {
    Open(2010);
    struct Case {
        int tag;
        float x, y;
        bool visible;
    };
    const Case cases[] = {{76, 1230, 19, true},  {78, 560, 21, true},   {75, 560, 21, false},
                          {74, 680, 21, true},   {71, 1120, 21, true},  {70, 1010, 21, true},
                          {73, 900, 21, true},   {72, 790, 21, true},   {77, 1237, 728, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto* pMenu = dynamic_cast<CCMenu*>(view->getChildByTag(c.tag));
        ASSERT_NE(nullptr, pMenu);
        EXPECT_EQ(10000, pMenu->getZOrder());
        EXPECT_EQ(c.x, pMenu->getPosition().x);
        EXPECT_EQ(c.y, pMenu->getPosition().y);
        EXPECT_EQ(c.visible, pMenu->isVisible());
        EXPECT_EQ(-385, pMenu->getTouchPriority());
    }
    // A tap on the auto-fire button is the menu's: it swaps the two menus and fires nothing.
    testsupport::tap(560, 21);
    EXPECT_FALSE(view->getChildByTag(78)->isVisible());
    EXPECT_TRUE(view->getChildByTag(75)->isVisible());
    EXPECT_TRUE(view->IsFireReady());
    // The same spot now belongs to the cancel button only.
    testsupport::tap(560, 21);
    EXPECT_TRUE(view->getChildByTag(78)->isVisible());
    EXPECT_FALSE(view->getChildByTag(75)->isVisible());
    EXPECT_TRUE(view->IsFireReady());
    // The settings button opens the settings dialog over the table.
    testsupport::nullBackend()->clearRecords();
    Press(lkpy_GameManager::kTagSet);
    EXPECT_TRUE(viewtest::Played("buttonMusic"));
    EXPECT_EQ(1u, testsupport::ChildrenOf<SetUILayer>(m_pScene).size());
    // A null sender does nothing.
    view->OnMenuButton(nullptr);
}

TEST_F(FishControlsTest, BulletMultipleStepsAndWrapsAtTheEnds) {
    struct Case {
        int from, min, max;
        int up, down;
    };
    const Case cases[] = {
        {1, 1, 9900, 2, 9900},      {9, 1, 9900, 10, 8},         {10, 1, 9900, 20, 9},
        {90, 1, 9900, 100, 80},     {100, 1, 9900, 200, 90},     {1000, 1, 9900, 2000, 900},
        {2000, 1, 9900, 3000, 1000}, {9900, 1, 9900, 1, 8900},   {9000, 1, 9500, 9500, 8000},
        {20, 15, 9900, 30, 15},     {15, 15, 100, 25, 100},      {95, 10, 95, 10, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " in " << c.min << ".." << c.max);
        EXPECT_EQ(c.up, lkpy_GameManager::StepBulletMultipleUp(c.from, c.min, c.max));
        EXPECT_EQ(c.down, lkpy_GameManager::StepBulletMultipleDown(c.from, c.min, c.max));
    }
}

TEST_F(FishControlsTest, MultipleButtonsChangeTheBulletClassAndSwitchTheCannon) {
    Open(2011);
    // Before the configuration there is no range: the buttons change nothing.
    Press(70);
    Press(71);
    EXPECT_EQ(1000, view->GetOwnBulletMultiple());
    EXPECT_FALSE(viewtest::Played("lkpy/sounds/mp3/cannonSwitch"));

    // Each class boundary crossed by one press from the configured minimum.
    struct Case {
        int min, max;
        int tag;
        int multiple, kind;
    };
    const Case cases[] = {
        {90, 9900, 70, 100, 1},   {100, 1000, 71, 1000, 2}, {900, 9900, 70, 1000, 2}, {1000, 4999, 71, 4999, 2},
        {4000, 9900, 70, 5000, 3}, {10, 99, 71, 99, 0},    {1, 99, 70, 2, 0},        {100, 9900, 71, 9900, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " button " << c.tag);
        ASSERT_TRUE(Configure(10, c.min, c.max));
        EXPECT_EQ(c.min, view->GetOwnBulletMultiple());
        testsupport::nullBackend()->clearRecords();
        Press(c.tag);
        EXPECT_EQ(c.multiple, view->GetOwnBulletMultiple());
        EXPECT_EQ(c.kind, view->GetOwnBulletKind());
        EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/cannonSwitch"));
        // Only the up button plays the button sound.
        EXPECT_EQ(c.tag == 70, viewtest::Played("buttonMusic"));
    }
}

TEST_F(FishControlsTest, StartTipIsTakenAwayByTheFirstTouchTheNextOneFires) {
    Open(2010);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Scene(100, Raw(Status())));
    ASSERT_NE(nullptr, view->getChildByTag(lkpy_GameManager::kTagStartTipBackdrop));
    EXPECT_EQ(1, LabelsWithText(kStartTip));
    // A second scene record replaces the whole tip: one label, one backdrop.
    ASSERT_TRUE(Scene(0, Raw(Status())));
    EXPECT_EQ(1, LabelsWithText(kStartTip));
    EXPECT_EQ(1u, viewtest::ChildrenWithTag(view, lkpy_GameManager::kTagStartTipBackdrop).size());

    testsupport::tap(640, 500);
    EXPECT_EQ(0, LabelsWithText(kStartTip));
    EXPECT_EQ(nullptr, view->getChildByTag(lkpy_GameManager::kTagStartTipBackdrop));
    EXPECT_TRUE(view->IsFireReady());  // that touch only took the tip away
    EXPECT_FALSE(view->RemoveStartTip());

    testsupport::tap(640, 500);
    EXPECT_FALSE(view->IsFireReady());
    // The cool-down lasts ten frames (float steps may need one more).
    Frames(9);
    EXPECT_FALSE(view->IsFireReady());
    Frames(3);
    EXPECT_TRUE(view->IsFireReady());

    // A resting finger fires once; a moving one again after each cool-down; a lifted one not.
    testsupport::touchDown(640, 500);
    EXPECT_FALSE(view->IsFireReady());
    Frames(12);
    EXPECT_TRUE(view->IsFireReady());
    testsupport::touchMove(650, 500);
    EXPECT_FALSE(view->IsFireReady());
    Frames(12);
    testsupport::touchUp(650, 500);
    testsupport::touchMove(660, 500);
    EXPECT_TRUE(view->IsFireReady());
}

TEST_F(FishControlsTest, StartTipColourFollowsTheTheme) {
    const struct {
        int kind;
        cocos2d::ccColor3B colour;
    } cases[] = {{2010, {0, 255, 0}}, {2011, {255, 0, 0}}, {2012, {255, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Open(c.kind);
        ASSERT_TRUE(Scene(100, Raw(Status())));
        cocos2d::CCLabelTTF* pTip = nullptr;
        for (auto* pLabel : testsupport::ChildrenOf<cocos2d::CCLabelTTF>(view))
            if (std::string(pLabel->getString()) == kStartTip) pTip = pLabel;
        ASSERT_NE(nullptr, pTip);
        EXPECT_EQ(c.colour.r, pTip->getColor().r);
        EXPECT_EQ(c.colour.g, pTip->getColor().g);
        EXPECT_EQ(640.0f, pTip->getPosition().x);
        EXPECT_EQ(484.0f, pTip->getPosition().y);
        Close();
    }
}

TEST_F(FishControlsTest, StartTipHintStandsBeforeTheCannonOnThePlayableSide) {
    const CCPoint cannon(500, 300);
    const struct {
        WORD chair;
        float x, y;
    } cases[] = {{0, 500, 250}, {2, 500, 250}, {3, 380, 300}, {4, 500, 350},
                 {6, 500, 350}, {7, 620, 300}, {0xFFFF, 620, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chair);
        const CCPoint p = lkpy_GameManager::StartTipHintPoint(c.chair, cannon);
        EXPECT_EQ(c.x, p.x);
        EXPECT_EQ(c.y, p.y);
    }
}

TEST_F(FishControlsTest, ForcedExitCountsFiveToZeroAndLeavesOnTheSixthSecond) {
    Open(2010);
    ASSERT_TRUE(Configure());
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->SetFrameGameView(view);
    pSink->m_bLeavingSeat = false;
    // The exit button asks the question; the fish view never plays a hand.
    Press(lkpy_GameManager::kTagGoBack);
    EXPECT_TRUE(viewtest::Played("buttonMusic"));
    ASSERT_EQ(1u, Alerts().size());
    EXPECT_EQ(std::string("您确定要退出游戏吗？"), Alerts()[0]->m_pMessageLabel->getString());

    view->OnExitConfirmed(nullptr);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(view->IsLeaving());
    EXPECT_TRUE(view->IsExiting());
    ASSERT_NE(nullptr, view->getChildByTag(lkpy_GameManager::kTagExitBackdrop));
    // The sea stands still and takes no new fish.
    EXPECT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(1, 1, {{0, 100}, {1366, 100}})})));
    EXPECT_TRUE(Fishes().empty());
    testsupport::tap(640, 500);
    EXPECT_TRUE(view->IsFireReady());  // no shot on the way out

    const std::string kPrefix = "正在退出，请稍等 ";
    for (int n = 5; n >= 0; --n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(pSink->m_bLeavingSeat);
        Seconds(1);
        std::string text;
        EXPECT_EQ(1, LabelsStartingWith(kPrefix, &text));
        EXPECT_EQ(kPrefix + std::to_string(n), text);
    }
    EXPECT_TRUE(pSink->m_bLeavingSeat);
    EXPECT_EQ(nullptr, pSink->GetFrameGameView());
    Seconds(2);  // the countdown has stopped
    EXPECT_EQ(1, LabelsStartingWith(kPrefix));
}

TEST_F(FishControlsTest, ClosedSeasonCountsDownThenAllowsFiringAgain) {
    Open(2011);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Scene(100, Raw(Status(3))));
    EXPECT_TRUE(view->IsClosedSeason());
    EXPECT_FALSE(view->IsFireEnabled());
    testsupport::tap(640, 500);  // takes the start tip away
    testsupport::tap(640, 500);
    EXPECT_TRUE(view->IsFireReady());  // no shot in the closed season

    const std::string kPrefix = "正在休渔期，请等待：";
    for (int n = 3; n >= 0; --n) {
        SCOPED_TRACE(n);
        Seconds(1);
        std::string text;
        EXPECT_EQ(1, LabelsStartingWith(kPrefix, &text));
        EXPECT_EQ(kPrefix + std::to_string(n), text);
        EXPECT_FALSE(view->IsFireEnabled());
    }
    Seconds(1);  // five seconds after the scene record
    EXPECT_EQ(0, LabelsStartingWith(kPrefix));
    EXPECT_TRUE(view->IsFireEnabled());
    EXPECT_FALSE(view->IsClosedSeason());
    testsupport::tap(640, 500);
    EXPECT_FALSE(view->IsFireReady());
}

// Firing waits for both the background slide and the closed season, whichever ends last: no
// shot is paid for a bullet the view would not show.
TEST_F(FishControlsTest, FiringWaitsForTheSlideAndTheClosedSeasonWhicheverEndsLast) {
    const int kSlideFrames = 160;
    for (bool bSeasonFirst : {true, false}) {
        SCOPED_TRACE(bSeasonFirst ? "the season outlasts the slide" : "the slide outlasts the season");
        Seated(2011, 4);
        if (bSeasonFirst) {
            ASSERT_TRUE(Scene(100, Raw(Status(30))));
            ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(3, 64)));
            Frames(kSlideFrames + 1);
        } else {
            ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(3, 64)));
            ASSERT_TRUE(Scene(100, Raw(Status(1))));
            Seconds(3);  // the season is over; the slide has moved three frames
            ASSERT_FALSE(view->IsClosedSeason());
        }
        view->RemoveStartTip();
        Seats()->SetScore(4, 1000);
        EXPECT_FALSE(view->IsFireEnabled());
        testsupport::tap(640, 500);
        EXPECT_TRUE(Shots().empty());
        EXPECT_EQ(1000, Seats()->GetScore(4));
        // Once both are over the next touch fires.
        if (bSeasonFirst) Seconds(30); else Frames(kSlideFrames);
        EXPECT_TRUE(view->IsFireEnabled());
        Frames(11);
        testsupport::tap(640, 500);
        EXPECT_EQ(1u, Shots().size());
        Close();
        viewtest::ClearRoom();
    }
}

TEST_F(FishControlsTest, ShakeMovesOnlyTheBackgroundForAboutFourteenFrames) {
    Open(2010);
    lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
    std::srand(7);
    view->StartShake();
    Frames(1);  // the first frame only starts the clock
    EXPECT_TRUE(view->IsShaking());
    EXPECT_EQ(0.0f, view->GetShakeOffset().x);
    int frames = 1;
    bool sawMinusX = false, sawPlusX = false;
    while (view->IsShaking() && frames < 100) {
        Frames(1);
        ++frames;
        const CCPoint offset = view->GetShakeOffset();
        if (!view->IsShaking()) break;
        for (float f : {offset.x, offset.y}) {
            EXPECT_GE(std::abs(f), 10.0f);
            EXPECT_LT(std::abs(f), 15.0f);
        }
        (offset.x < 0 ? sawMinusX : sawPlusX) = true;
        const CCPoint bg = pScene->GetBackground(0)->getPosition();
        EXPECT_EQ(640.0f + offset.x, bg.x);
        EXPECT_EQ(384.0f + offset.y, bg.y);
    }
    EXPECT_GE(frames, 14);
    EXPECT_LE(frames, 15);
    EXPECT_TRUE(sawMinusX && sawPlusX);
    EXPECT_EQ(0.0f, view->GetShakeOffset().x);
    EXPECT_EQ(0.0f, view->GetShakeOffset().y);
    Frames(1);
    EXPECT_EQ(640.0f, pScene->GetBackground(0)->getPosition().x);
}

TEST_F(FishControlsTest, ExplosionQuartersAreTintedByKindAndGoTogether) {
    Open(2012);
    const struct {
        int kind;
        int r, g, b;
    } colours[] = {{16, 255, 255, 255}, {17, 255, 255, 0}, {20, 255, 255, 0}, {21, 255, 255, 255},
                   {22, 255, 0, 0},     {23, 255, 0, 0},    {24, 255, 255, 255}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.kind);
        view->PlayExplodeEffect(CCPoint(600, 400), c.kind);
        std::vector<CCNode*> quarters;
        for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(view))
            if (p->getZOrder() == 999) quarters.push_back(p);
        ASSERT_EQ(4u, quarters.size());
        const float expect[4][3] = {{0, 600 - 187.3f, 400 + 187.3f},
                                    {90, 600 + 187.3f, 400 + 187.3f},
                                    {180, 600 + 187.3f, 400 - 187.3f},
                                    {270, 600 - 187.3f, 400 - 187.3f}};
        for (int i = 0; i < 4; ++i) {
            auto* pSprite = static_cast<cocos2d::CCSprite*>(quarters[i]);
            EXPECT_EQ(expect[i][0], pSprite->getRotation());
            EXPECT_NEAR(expect[i][1], pSprite->getPosition().x, 1e-3f);
            EXPECT_NEAR(expect[i][2], pSprite->getPosition().y, 1e-3f);
            EXPECT_EQ(c.r, pSprite->getColor().r);
            EXPECT_EQ(c.g, pSprite->getColor().g);
            EXPECT_EQ(c.b, pSprite->getColor().b);
        }
        view->RemoveEffectNodes();
    }
    // Two explosions at once: the end of the later one takes every quarter away.
    view->PlayExplodeEffect(CCPoint(300, 300), 18);
    Frames(5);
    view->PlayExplodeEffect(CCPoint(900, 300), 22);
    EXPECT_EQ(8u, view->GetEffectNodeCount());
    testsupport::advance(12.0f);
    EXPECT_EQ(0u, view->GetEffectNodeCount());
    for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(view)) EXPECT_NE(999, p->getZOrder());

    // A flood of big catches within one frame shows sixteen explosions and no more.
    for (int i = 0; i < 1000; ++i) view->PlayExplodeEffect(CCPoint(640, 384), 17 + i % 8);
    EXPECT_EQ(64u, view->GetEffectNodeCount());
    size_t nQuarters = 0;
    for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(view)) nQuarters += p->getZOrder() == 999;
    EXPECT_EQ(64u, nQuarters);
    testsupport::advance(12.0f);
    EXPECT_EQ(0u, view->GetEffectNodeCount());
    view->PlayExplodeEffect(CCPoint(640, 384), 18);
    EXPECT_EQ(4u, view->GetEffectNodeCount());
}

TEST_F(FishControlsTest, CatchSoundWaitsTenFramesOtherSoundsAlwaysPlay) {
    Open(2010);
    auto count = [](const std::string& name) {
        int n = 0;
        for (const std::string& s : viewtest::EffectsPlayed())
            if (s == name) ++n;
        return n;
    };
    view->PlayGameEffect("catch");
    view->PlayGameEffect("fire");
    Frames(5);
    view->PlayGameEffect("catch");
    view->PlayGameEffect("fire");
    EXPECT_EQ(1, count("lkpy/sounds/mp3/catch.mp3"));
    EXPECT_EQ(2, count("lkpy/sounds/mp3/fire.mp3"));
    Frames(7);
    view->PlayGameEffect("catch");
    EXPECT_EQ(2, count("lkpy/sounds/mp3/catch.mp3"));
    view->PlayGameEffect(nullptr);
}

TEST_F(FishControlsTest, DeathSoundsByFishKindAndTheme) {
    const struct {
        int game, kind;
        const char* sound;  // null: no sound; "%d" stands for 1 or 2
    } cases[] = {
        {2010, 8, nullptr},  {2010, 9, "fish10_"},  {2010, 16, "fish17_"}, {2010, 17, nullptr},
        {2010, 40, nullptr}, {2011, 40, "fish41"},  {2012, 40, "fish41"},  {2011, 39, nullptr},
        {2012, 12, "fish13_"},
    };
    int lastGame = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.game << " kind " << c.kind);
        if (c.game != lastGame) {
            Close();
            Open(c.game);
            lastGame = c.game;
        }
        testsupport::nullBackend()->clearRecords();
        view->PlayFishDeathSound(c.kind);
        const std::vector<std::string> played = viewtest::EffectsPlayed();
        if (c.sound == nullptr) {
            EXPECT_TRUE(played.empty());
            continue;
        }
        ASSERT_EQ(1u, played.size());
        const std::string base = std::string("lkpy/sounds/mp3/") + c.sound;
        if (base.back() == '_')
            EXPECT_TRUE(played[0] == base + "1.mp3" || played[0] == base + "2.mp3") << played[0];
        else
            EXPECT_EQ(base + ".mp3", played[0]);
    }
}

TEST_F(FishControlsTest, RandomTipPointsLieOnTheSeatsSide) {
    Open(2010);
    for (int chair : {0, 1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(chair);
        const bool row = chair != 3 && chair != 7;
        for (int i = 0; i < 200; ++i) {
            const CCPoint p = view->RandomTipPoint(chair);
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, row ? 1280.0f : 600.0f);
            EXPECT_GE(p.y, row ? 200.0f : 0.0f);
            EXPECT_LE(p.y, row ? 400.0f : 768.0f);
        }
    }
}

// ---- with the seats ---------------------------------------------------------------------------

TEST_F(FishControlsTest, TouchAimsTheOwnCannonAndFiresOnlyIntoItsSide) {
    Seated(2011, 5);
    Seats()->SetScore(5, 5000);
    const CCPoint cannon = Seats()->GetCannonPos(5);
    testsupport::tap(300, 500);
    ASSERT_EQ(1u, Shots().size());
    const float angle = CPathMath::DirectionAngle(300, 500, cannon.x, cannon.y);
    EXPECT_NEAR(angle, Shots()[0].angle, 1e-4f);
    EXPECT_EQ(10, Shots()[0].bullet_mulriple);
    EXPECT_NEAR(angle * 180 / M_PI, Seats()->GetUserInfo(5)->GetCannonAngle(), 1e-3f);
    EXPECT_EQ(4990, Seats()->GetScore(5));
    ASSERT_EQ(1u, Cursors().size());
    EXPECT_EQ(300.0f, Cursors()[0]->getPosition().x);
    EXPECT_EQ(500.0f, Cursors()[0]->getPosition().y);
    Wait(2.5f);  // the cursor's animation has run and taken it away
    EXPECT_TRUE(Cursors().empty());

    // Behind the own cannon: no shot, no cursor, but the cool-down all the same.
    testsupport::tap(300, cannon.y - 5);
    EXPECT_EQ(1u, Shots().size());
    EXPECT_TRUE(Cursors().empty());
    EXPECT_FALSE(view->IsFireReady());
}

TEST_F(FishControlsTest, EachSeatFiresIntoTheSideInFrontOfItsCannon) {
    Open(2010);
    struct Case {
        WORD chair;
        float dx, dy;  // from the cannon
        bool inside;
    };
    const Case cases[] = {
        {0, 0, -1, true},  {0, 0, 1, false}, {2, 0, 0, true},  {3, -1, 0, true},  {3, 1, 0, false},
        {4, 0, 1, true},   {5, 0, -1, false}, {6, 0, 0, true}, {7, 1, 0, true},   {7, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chair << " " << c.dx << "," << c.dy);
        const CCPoint cannon = Seats()->GetCannonPos(c.chair);
        EXPECT_EQ(c.inside, view->IsPointInSeatArea(c.chair, CCPoint(cannon.x + c.dx, cannon.y + c.dy)));
    }
}

TEST_F(FishControlsTest, NoShotBeforeTheConfigurationOrWithoutASeat) {
    Open(2010);
    ASSERT_TRUE(Configure());
    testsupport::tap(640, 500);  // no own user: nothing to fire from
    EXPECT_TRUE(Shots().empty());
    Close();

    // A seat score from the scene record, but no configuration yet.
    Open(2010);
    SitSelf(5);
    CMD_S_GameStatus status = Status();
    status.fish_score[5] = 100000;
    ASSERT_TRUE(Scene(100, Raw(status)));
    EXPECT_EQ(100000, Seats()->GetScore(5));
    testsupport::tap(640, 500);
    testsupport::tap(640, 500);
    EXPECT_FALSE(view->IsFireReady());
    EXPECT_TRUE(Shots().empty());
    // Nor an exchange: without the configuration one buys nothing; auto fire neither.
    Press(lkpy_GameManager::kTagAddScore);
    Press(lkpy_GameManager::kTagAutoFire);
    Wait(1.0f);
    EXPECT_TRUE(recorder->sent.empty());
}

TEST_F(FishControlsTest, WithALockedFishTheCannonAimsAtTheLockPointWhereverTheFingerIs) {
    Seated(2010, 1);  // the top row fires downwards
    Seats()->SetScore(1, 5000);
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    pLock->SetLockFishId(1, 77);
    pLock->SetLockTarget(1, 900, 300);
    const CCPoint target = pLock->GetLockPoint(1);
    const CCPoint cannon = Seats()->GetCannonPos(1);
    // Even a point behind the cannon: the lock point is what counts.
    testsupport::tap(100, 760);
    ASSERT_EQ(1u, Shots().size());
    EXPECT_NEAR(CPathMath::DirectionAngle(target.x, target.y, cannon.x, cannon.y), Shots()[0].angle, 1e-4f);
    EXPECT_EQ(77, Shots()[0].lock_fishid);
    ASSERT_EQ(1u, Cursors().size());
    EXPECT_EQ(target.x, Cursors()[0]->getPosition().x);
}

TEST_F(FishControlsTest, StartTipHintStandsAtTheOwnCannon) {
    const struct {
        WORD chair;
        float dx, dy;
    } cases[] = {{1, 0, -50}, {3, -120, 0}, {5, 0, 50}, {7, 120, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chair);
        Open(2012);
        SitSelf(c.chair);
        ASSERT_TRUE(Scene(100, Raw(Status())));
        const CCPoint cannon = Seats()->GetCannonPos(c.chair);
        cocos2d::CCSprite* hint = nullptr;
        for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(view))
            if (p->getZOrder() == 40000) hint = p;
        ASSERT_NE(nullptr, hint);
        EXPECT_EQ(cannon.x + c.dx, hint->getPosition().x);
        EXPECT_EQ(cannon.y + c.dy, hint->getPosition().y);
        Close();
        viewtest::ClearRoom();
    }
}

TEST_F(FishControlsTest, ExchangeInBuysWhatIsLeftAndOutSendsNothingForNothing) {
    struct Case {
        int64 userScore;
        int64 seatAfter;  // fish score bought by one exchange in
        bool sent;
    };
    const Case cases[] = {
        {100000, 1000, true},  // a whole exchange costs 100 user score
        {50, 500, true},       // less than one exchange: what is left
        {0, 0, false},         // nothing left: nothing sent
        {-30, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userScore);
        Seated(2010, 4, c.userScore);
        Press(lkpy_GameManager::kTagAddScore);
        EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/insert"));
        EXPECT_EQ(c.seatAfter, Seats()->GetScore(4));
        EXPECT_EQ(c.seatAfter, view->GetExchangedScore(4));
        EXPECT_EQ(c.sent ? std::vector<int>{1} : std::vector<int>{}, Exchanges());
        EXPECT_EQ(c.userScore - c.seatAfter / 10, view->GetOwnUserScoreLeft());
        if (c.sent) {
            EXPECT_EQ(std::to_string(c.userScore - c.seatAfter / 10), viewtest::Text(view, lkpy_GameManager::kScoreTag));
        }
        Close();
        viewtest::ClearRoom();
    }

    Seated(2010, 4, 100000);
    Press(lkpy_GameManager::kTagSubScore);  // a seat score of 0
    EXPECT_TRUE(Exchanges().empty());
    Press(lkpy_GameManager::kTagAddScore);
    Seats()->AddScore(4, -300);  // shots paid
    Press(lkpy_GameManager::kTagSubScore);
    EXPECT_EQ((std::vector<int>{1, 0}), Exchanges());
    EXPECT_EQ(0, Seats()->GetScore(4));
    EXPECT_EQ(300, view->GetExchangedScore(4));
    EXPECT_EQ(100000 - 30, view->GetOwnUserScoreLeft());
}

TEST_F(FishControlsTest, ExchangeArithmeticHoldsForHugeRatiosAndScores) {
    // A configuration whose exchange costs more than 32 bits hold, and scores near the 64-bit
    // ends: the arithmetic neither wraps nor overflows.
    Open(2011);
    SitSelf(6);
    CMD_S_GameConfig c;
    ASSERT_EQ(sizeof(c), ConfigOf<CMD_S_GameConfig>(41, 10).size());
    std::memcpy(&c, ConfigOf<CMD_S_GameConfig>(41, 10).data(), sizeof(c));
    c.exchange_ratio_userscore = 1 << 30;
    c.exchange_ratio_fishscore = 1;
    c.exchange_count = 1 << 30;
    ASSERT_TRUE(Feed(LKPY_SUB_S_GAME_CONFIG, Raw(c)));
    CMD_S_GameStatus s = Status();
    s.user_score = int64(3) << 40;  // 3 × 2^40 user score buys 3 × 2^10 fish score
    ASSERT_TRUE(Scene(100, Raw(s)));
    view->ExchangeScore(true);
    EXPECT_EQ(3 << 10, Seats()->GetScore(6));
    EXPECT_EQ(0, view->GetOwnUserScoreLeft());
    view->ExchangeScore(true);
    EXPECT_EQ((std::vector<int>{1}), Exchanges());

    s.exchange_fish_score[6] = std::numeric_limits<int64>::max();
    s.fish_score[6] = 3 << 10;
    s.user_score = std::numeric_limits<int64>::min();
    ASSERT_TRUE(Scene(100, Raw(s)));
    EXPECT_EQ(std::numeric_limits<int64>::min(), view->GetOwnUserScoreLeft());
    view->ExchangeScore(true);
    view->ExchangeScore(false);  // 3 × 2^10 out
    EXPECT_EQ((std::vector<int>{1, 0}), Exchanges());
    EXPECT_EQ(std::numeric_limits<int64>::max() - (3 << 10), view->GetExchangedScore(6));

    // An exchange that costs no user score, in a seat whose exchanged total is near the top of
    // the range: the total holds at the top instead of wrapping.
    c.exchange_ratio_userscore = 0;
    ASSERT_TRUE(Feed(LKPY_SUB_S_GAME_CONFIG, Raw(c)));
    s.exchange_fish_score[6] = std::numeric_limits<int64>::max() - 5;
    s.fish_score[6] = 0;
    s.user_score = 100;
    ASSERT_TRUE(Scene(100, Raw(s)));
    view->ExchangeScore(true);
    EXPECT_EQ(std::numeric_limits<int64>::max(), view->GetExchangedScore(6));
    EXPECT_EQ(1 << 30, Seats()->GetScore(6));
}

TEST_F(FishControlsTest, AutoFireExchangesAtMostAHundredTimesThenFiresUntilTheScoreRunsShort) {
    Seated(2010, 5, 1000000000);
    Press(lkpy_GameManager::kTagAutoFire);
    EXPECT_EQ(100u, Exchanges().size());
    EXPECT_EQ(100000, Seats()->GetScore(5));
    EXPECT_TRUE(view->getChildByTag(lkpy_GameManager::kTagAutoCancel)->isVisible());
    Wait(0.55f);
    ASSERT_EQ(1u, Shots().size());
    // Aimed upwards, into the bottom seat's side.
    const float angle = Shots()[0].angle;
    EXPECT_TRUE(angle <= M_PI / 2 + 1e-3 || angle >= 3 * M_PI / 2 - 1e-3) << angle;
    Wait(1.0f);
    EXPECT_EQ(3u, Shots().size());
    // The cancel button stops it.
    Press(lkpy_GameManager::kTagAutoCancel);
    Wait(2.0f);
    EXPECT_EQ(3u, Shots().size());
    EXPECT_TRUE(view->getChildByTag(lkpy_GameManager::kTagAutoFire)->isVisible());
    Close();
    viewtest::ClearRoom();

    // Little user score: the exchanges stop when it is used up; the shots when the seat score
    // no longer covers the multiple, and the auto-fire button comes back.
    Seated(2010, 5, 250);
    Press(lkpy_GameManager::kTagAutoFire);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), Exchanges());  // 1000, 1000 and the last 500
    EXPECT_EQ(2500, Seats()->GetScore(5));
    Seats()->SetScore(5, 25);
    Wait(3.0f);
    EXPECT_EQ(2u, Shots().size());
    EXPECT_TRUE(view->getChildByTag(lkpy_GameManager::kTagAutoFire)->isVisible());
    EXPECT_FALSE(view->getChildByTag(lkpy_GameManager::kTagAutoCancel)->isVisible());
    Wait(2.0f);
    EXPECT_EQ(2u, Shots().size());
}

TEST_F(FishControlsTest, LockButtonLocksAfterAQuarterSecondASecondPressUnlocks) {
    Seated(2010, 5);
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(20, 901, {{0, 300}, {1366, 300}}),
                                                     Trace(22, 902, {{0, 500}, {1366, 500}})})));
    view->GetTraceWorker().WaitIdle();
    Frames(20);
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    auto tips = [&] {
        int n = 0;
        for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(m_pScene))
            if (p->getZOrder() == 9999) ++n;
        return n;
    };

    Press(lkpy_GameManager::kTagLock);
    EXPECT_TRUE(view->IsLockPending());
    EXPECT_EQ(1, tips());
    EXPECT_EQ(0, pLock->GetLockFishId(5));
    Wait(0.3f);
    EXPECT_FALSE(view->IsLockPending());
    const int first = pLock->GetLockFishId(5);
    EXPECT_TRUE(first == 901 || first == 902) << first;

    // Another single press moves the lock on; the tip is not shown again.
    Press(lkpy_GameManager::kTagLock);
    Wait(0.3f);
    const int second = pLock->GetLockFishId(5);
    EXPECT_TRUE(second == 901 || second == 902) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(1, tips());

    // A double press unlocks and locks nothing afterwards.
    Press(lkpy_GameManager::kTagLock);
    Wait(0.1f);
    Press(lkpy_GameManager::kTagLock);
    EXPECT_EQ(0, pLock->GetLockFishId(5));
    Wait(0.5f);
    EXPECT_EQ(0, pLock->GetLockFishId(5));
    EXPECT_FALSE(view->IsLockPending());

    // The tip fades away by itself after about 5.7 s.
    Wait(5.5f);
    EXPECT_EQ(0, tips());
}

TEST_F(FishControlsTest, LockTipClosesByItsButtonAndGoesWithTheView) {
    Seated(2011, 2);
    Press(lkpy_GameManager::kTagLock);
    std::vector<cocos2d::CCSprite*> tips;
    for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(m_pScene))
        if (p->getZOrder() == 9999) tips.push_back(p);
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(700.0f, tips[0]->getPosition().x);
    EXPECT_EQ(116.0f, tips[0]->getPosition().y);
    auto* pMenu = dynamic_cast<CCMenu*>(tips[0]->getChildByTag(lkpy_GameManager::kTagLockTipClose));
    ASSERT_NE(nullptr, pMenu);
    // A real tap on the close button: the tip (and the menu in it) goes while the menu handles it.
    const CCPoint button = tips[0]->convertToWorldSpace(pMenu->getPosition());
    testsupport::tap(button.x, button.y);
    int left = 0;
    for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(m_pScene))
        if (p->getZOrder() == 9999) ++left;
    EXPECT_EQ(0, left);
    Close();

    // A tip still shown when the view goes does not stay over the hall's screens.
    Seated(2011, 2);
    Press(lkpy_GameManager::kTagLock);
    Close();
    left = 0;
    for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(m_pScene))
        if (p->getZOrder() == 9999) ++left;
    EXPECT_EQ(0, left);
    Wait(7.0f);
}

TEST_F(FishControlsTest, MultipleButtonsSwitchTheOwnSeatsCannon) {
    Seated(2012, 7);
    Press(lkpy_GameManager::kTagAddBullet);
    EXPECT_EQ(20, Seats()->GetBulletMultiple(7));
    Press(lkpy_GameManager::kTagSubBullet);
    Press(lkpy_GameManager::kTagSubBullet);
    EXPECT_EQ(9900, Seats()->GetBulletMultiple(7));
    EXPECT_EQ(3, Seats()->GetUserInfo(7)->GetCannonKind());
    EXPECT_EQ(10, Seats()->GetBulletMultiple(6));  // another seat keeps its multiple
}

TEST_F(FishControlsTest, ACaughtFishPlaysItsDeathAndABigOneExplodesAndShakes) {
    const struct {
        int kind;
        const char* deathSound;  // prefix; null: none
        bool big;
    } cases[] = {{5, nullptr, false}, {12, "lkpy/sounds/mp3/fish13_", false}, {18, nullptr, true},
                 {40, "lkpy/sounds/mp3/fish41", true}};
    Seated(2011, 3);
    int id = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ++id;
        ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(c.kind, id, {{200, 384}, {1166, 384}})})));
        view->GetTraceWorker().WaitIdle();
        Frames(15);  // past the catch sound's cool-down too
        Fish* pFish = FishById(id);
        ASSERT_NE(nullptr, pFish);
        const CCPoint at = pFish->GetPosition();
        testsupport::nullBackend()->clearRecords();
        CMD_S_CatchFish catchRecord;
        std::memset(&catchRecord, 0, sizeof(catchRecord));
        catchRecord.chair_id = 3;
        catchRecord.fish_id = id;
        catchRecord.fish_kind = c.kind;
        catchRecord.fish_score = 100;
        ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, Raw(catchRecord)));
        EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/catch"));
        bool death = false;
        for (const std::string& s : viewtest::EffectsPlayed())
            if (c.deathSound != nullptr && s.compare(0, std::strlen(c.deathSound), c.deathSound) == 0) death = true;
        EXPECT_EQ(c.deathSound != nullptr, death);
        EXPECT_EQ(c.big, viewtest::Played("lkpy/sounds/mp3/superarm"));
        EXPECT_EQ(c.big, view->IsShaking());
        EXPECT_EQ(c.big ? 4u : 0u, view->GetEffectNodeCount());
        if (c.big) {
            std::vector<CCNode*> quarters;
            for (auto* p : testsupport::ChildrenOf<cocos2d::CCSprite>(view))
                if (p->getZOrder() == 999) quarters.push_back(p);
            ASSERT_EQ(4u, quarters.size());
            EXPECT_NEAR(at.x - 187.3f, quarters[0]->getPosition().x, 1e-3f);
            EXPECT_NEAR(at.y + 187.3f, quarters[0]->getPosition().y, 1e-3f);
        }
        testsupport::advance(12.0f);
        EXPECT_FALSE(view->IsShaking());
        EXPECT_EQ(0u, view->GetEffectNodeCount());
    }
}

}  // namespace
