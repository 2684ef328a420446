// The base layer, the message box and the waiting overlays, and who gets a touch when
// they are stacked.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "GameLayer.h"
#include "LoadLayer.h"
#include "LoginLayer.h"
#include "core_test_util.h"

using namespace cocos2d;
using coretest::CoreTest;
using testsupport::ChildrenOf;
using testsupport::tap;
using testsupport::tick;

namespace {

// Drives the layers as a player would, by taps and frame ticks, and checks which layer reacts and
// what is left in the scene. Handlers of the helper layers write words to the shared g_log, which
// the fixture empties before each test and some tests empty again between cases. Boxes and
// overlays become children of an owner node, so counting its children of one type tells whether
// they were shown, replaced or closed.
std::vector<std::string> g_log;

// A layer that takes touches at the base layer's priority and records what reaches it.
class Probe : public GameLayer {
public:
    explicit Probe(CCNode* pOwner) : GameLayer(pOwner) {}
    // FinishCreate gives back null when init fails and the layer otherwise. Touch is optional so
    // that a probe can serve as a mere target without taking part in the touch order.
    static Probe* create(CCNode* pOwner, bool bTouch = true) {
        Probe* p = FinishCreate(new Probe(pOwner));
        if (bTouch) p->setTouchEnabled(true);
        return p;
    }
    // Returning true claims the touch, so a log without "probe" means that something ahead of this
    // layer took it.
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        g_log.push_back("probe");
        return true;
    }
    // Passed as menu selectors, which drop the class from the type, so the target given along with
    // them has to be a Probe or derived from it.
    void OnConfirm(CCObject*) { g_log.push_back("confirm"); }
    void OnMenu(CCObject*) { g_log.push_back("menu"); }
};

// Overrides the message box's default confirm.
class OwnConfirm : public Probe {
public:
    explicit OwnConfirm(CCNode* pOwner) : Probe(pOwner) {}
    // The box does not close by itself after a confirm, so an override has to close it.
    void OnAlertConfirm(CCObject* pSender) override {
        g_log.push_back("own confirm");
        CloseAlertMessage();
    }
};

// Counts its own onEnter.
class Entering : public GameLayer {
public:
    explicit Entering(CCNode* pOwner) : GameLayer(pOwner) {}
    void onEnter() override {
        GameLayer::onEnter();
        ++entered;
    }
    // Counts calls of the derived onEnter only; the base layer's own entry during creation leaves
    // it at 0.
    int entered = 0;
};

class Failing : public GameLayer {
public:
    explicit Failing(CCNode* pOwner) : GameLayer(pOwner) {}
    static Failing* create(CCNode* pOwner) { return FinishCreate(new Failing(pOwner)); }
    bool init() override { return false; }
};

// The box's menus (its buttons), in child order.
std::vector<CCMenu*> Buttons(AlertMessageLayer* box) { return ChildrenOf<CCMenu>(box); }

class LayersTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The log is a global and would otherwise still hold the words of the test before.
        g_log.clear();
        scene = runScene();
    }
    // The running scene, which serves as the owner of most layers here. It is replaced whenever a
    // test runs a new scene.
    CCScene* scene = nullptr;
};

// ---- Base layer ------------------------------------------------------------------------------

TEST_F(LayersTest, ALayerJoinsItsOwnerAtOnceAndOnlyTheBaseEntersItself) {
    // Does by hand what a create function would do, as this class has none: init, then
    // autorelease, leaving the owner to hold the layer.
    Entering* layer = new Entering(scene);
    layer->init();
    layer->autorelease();
    EXPECT_EQ(layer->getParent(), scene);
    EXPECT_EQ(layer->m_pOwner, scene);
    // The layer already runs although its override has not been called, so whoever opens a derived
    // layer has to call onEnter once itself, or its own entry code never runs.
    EXPECT_TRUE(layer->isRunning());
    EXPECT_EQ(layer->entered, 0);  // the derived onEnter waits for its opener
    layer->onEnter();
    EXPECT_EQ(layer->entered, 1);
}

TEST_F(LayersTest, AFailedInitLeavesTheOwnerAsItWas) {
    // The caller gets null, and no half-made layer may stay behind as a child of the scene.
    EXPECT_EQ(Failing::create(scene), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(LayersTest, RemoveChildrenByTagRemovesEveryMatch) {
    Probe* layer = Probe::create(scene, false);
    // Three children share the tag because the engine's own removeChildByTag takes away just the
    // first match.
    for (int i = 0; i < 3; ++i) layer->addChild(CCNode::create(), 0, 7);
    layer->addChild(CCNode::create(), 0, 8);
    layer->RemoveChildrenByTag(7);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    // Nothing has the tag any more; the call must leave the child with tag 8 alone.
    layer->RemoveChildrenByTag(7);
    EXPECT_NE(layer->getChildByTag(8), nullptr);
}

TEST_F(LayersTest, SwitchingTouchReachesChildLayersOnly) {
    Probe* layer = Probe::create(scene);
    CCLayer* child = CCLayer::create();
    CCLayer* grandchild = CCLayer::create();
    CCSprite* sprite = CCSprite::create();
    layer->addChild(child);
    // A sprite has no touch switch, so the walk over the children has to pass over it.
    layer->addChild(sprite);
    child->addChild(grandchild);
    child->setTouchEnabled(true);
    grandchild->setTouchEnabled(true);

    // The switch goes one level down: the layer and its child turn off, the grandchild keeps its
    // own setting.
    layer->SetTouchEnabledAll(false);
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(child->isTouchEnabled());
    EXPECT_TRUE(grandchild->isTouchEnabled());
    layer->SetTouchEnabledAll(true);
    EXPECT_TRUE(child->isTouchEnabled());

    // Leaving the stage switches touch and keypad off and drops the schedules.
    layer->setKeypadEnabled(true);
    layer->schedule(schedule_selector(Probe::update), 1.0f);
    // Keeps the layer readable after its parent has let it go; the release at the end of the test
    // balances it.
    layer->retain();
    // Without cleanup the engine itself does not drop the schedules, so it must be the layer's own
    // exit that does.
    layer->removeFromParentAndCleanup(false);
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(child->isTouchEnabled());
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_FALSE(layer->isScheduled(schedule_selector(Probe::update)));
    layer->release();
}

TEST_F(LayersTest, SoundsGetTheirExtension) {
    Probe* layer = Probe::create(scene, false);
    // Empties the records so that the indexes below count from this test's first sound.
    testsupport::nullBackend()->clearRecords();
    layer->PlayEffect("buttonMusic");
    layer->PlayBackMusic("buttonMusic", true);
    layer->PlayBackMusicOnce("buttonMusic");
    layer->PlayEffect(nullptr);
    const auto& sounds = testsupport::nullBackend()->sounds;
    // Four calls leave three records, because a null name plays nothing.
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].kind, backend::SoundRecord::Effect);
    EXPECT_EQ(sounds[0].path, m_resources + "buttonMusic.mp3");
    EXPECT_FALSE(sounds[0].loop);
    EXPECT_EQ(sounds[1].kind, backend::SoundRecord::Music);
    EXPECT_TRUE(sounds[1].loop);
    EXPECT_FALSE(sounds[2].loop);
    // One volume is applied to both effects and music.
    layer->SetVolume(0.5f);
    EXPECT_EQ(CocosDenshion::SimpleAudioEngine::sharedEngine()->getEffectsVolume(), 0.5f);
    EXPECT_EQ(CocosDenshion::SimpleAudioEngine::sharedEngine()->getBackgroundMusicVolume(), 0.5f);
}

// ---- Message box ------------------------------------------------------------------------------

TEST_F(LayersTest, ShowingABoxReplacesTheOwnersBoxOnly) {
    Probe* a = Probe::create(scene);
    CCNode* other = CCNode::create();
    scene->addChild(other);
    // Has its own owner inside the same scene, so its box must survive when the first layer's box
    // is replaced.
    Probe* b = Probe::create(other);

    AlertMessageLayer* first = AlertMessageLayer::ShowMessage(a, "one", 3);
    AlertMessageLayer::ShowMessage(b, "elsewhere", 3);
    AlertMessageLayer* second = AlertMessageLayer::ShowMessage(a, "two", 3);
    // The box hangs on the target's owner, here the scene, and not on the target itself.
    ASSERT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 1u);
    EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene)[0], second);
    EXPECT_NE(first, second);
    EXPECT_EQ(ChildrenOf<AlertMessageLayer>(other).size(), 1u);
    EXPECT_EQ(second->getZOrder(), 60000);
}

TEST_F(LayersTest, RemoveAlertMessageLayersKeepsOtherChildren) {
    for (int i = 0; i < 2; ++i) {
        // Built directly, because the Show functions would replace the first box and two are
        // needed at once. The release gives up the reference from new, so the scene alone holds
        // each box.
        AlertMessageLayer* box = new AlertMessageLayer(scene, 3);
        box->init();
        box->release();
    }
    scene->addChild(CCSprite::create());
    Probe::create(scene, false);
    ASSERT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 2u);
    RemoveAlertMessageLayers(scene);
    EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 0u);
    // The sprite and the probe remain.
    EXPECT_EQ(scene->getChildrenCount(), 2u);
    RemoveAlertMessageLayers(CCNode::create());  // no children: nothing happens
    // The last box gone, its sheet is unloaded.
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("AlertMessageLayerBack.png"), nullptr);
}

TEST_F(LayersTest, QuestionButtonsSwapSidesAndCancelClosesTheBox) {
    for (bool confirmLeft : {true, false}) {
        g_log.clear();
        Probe* target = Probe::create(scene, false);
        AlertMessageLayer* box =
            AlertMessageLayer::ShowQuestion(target, "sure?", menu_selector(Probe::OnConfirm), 1, confirmLeft);
        std::vector<CCMenu*> buttons = Buttons(box);
        ASSERT_EQ(buttons.size(), 2u);
        // Two buttons stand 100 to either side of the centre at 640, which gives 540 and 740; a
        // lone button stands at 640 itself.
        EXPECT_EQ(buttons[0]->getPosition().x, confirmLeft ? 540 : 740);  // confirm is added first
        EXPECT_EQ(buttons[1]->getPosition().x, confirmLeft ? 740 : 540);
        EXPECT_EQ(buttons[0]->getPosition().y, 329);
        // Lower values are asked first, so the box's buttons come before ordinary menus at
        // kCCMenuHandlerPriority, which is -128.
        EXPECT_EQ(buttons[0]->getTouchPriority(), -1280);

        tap(confirmLeft ? 540 : 740, 329);
        // Probe::OnConfirm only logs and closes nothing, so the box is still there for the cancel
        // tap that follows.
        EXPECT_EQ(g_log, std::vector<std::string>{"confirm"});  // the box stays: the handler decides
        EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 1u);
        tap(confirmLeft ? 740 : 540, 329);  // cancel: the target's default closes the box
        EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 0u);
        // The target would otherwise stay in the scene for the second pass.
        target->removeFromParent();
    }
}

TEST_F(LayersTest, ConfirmRunsTheTargetsOverrideAndAnyLayerOfTheOwnerCanClose) {
    OwnConfirm* own = new OwnConfirm(scene);
    own->init();
    own->autorelease();
    AlertMessageLayer* box = AlertMessageLayer::ShowMessage(own, "hello", 0);
    ASSERT_EQ(Buttons(box).size(), 1u);
    EXPECT_EQ(Buttons(box)[0]->getPosition().x, 640);
    // The single button calls OnAlertConfirm on the target as a virtual function, which is how the
    // override gets to run.
    tap(640, 329);
    EXPECT_EQ(g_log, std::vector<std::string>{"own confirm"});
    EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 0u);

    Probe* other = Probe::create(scene, false);
    AlertMessageLayer::ShowConfirm(own, "again", menu_selector(Probe::OnConfirm), 2);
    // This layer did not open the box; sharing the owner is enough, since the closing looks at the
    // owner's children.
    other->OnAlertCancel(nullptr);
    EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 0u);

    // No target is passed here, so the box answers its own button.
    AlertMessageLayer::ShowOnRunningScene("on the scene", 3);
    ASSERT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 1u);
    tap(640, 329);  // its own confirm closes every box of the scene
    EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 0u);
}

// Counts the instances alive, and whether a handler ran on one that is still whole.
class Leaving : public Probe {
public:
    // Together with the destructor this tells whether a layer is still alive without touching it.
    explicit Leaving(CCNode* pOwner) : Probe(pOwner) { ++s_nAlive; }
    ~Leaving() override { --s_nAlive; }
    static Leaving* create(CCNode* pOwner) { return FinishCreate(new Leaving(pOwner)); }
    // Reads the member after closing on purpose: this works only if the layer lives on until its
    // handler has returned.
    void OnLeave(CCObject*) {
        CloseAlertMessage();  // drops the box, the last hold on this layer
        g_log.push_back(m_strName);
    }
    std::string m_strName = "still here";
    static int s_nAlive;
};
int Leaving::s_nAlive = 0;

// A box is tapped after the layer it calls has left its owner and been let go by everyone
// else: the box kept it alive, the handler runs on it whole, and it goes with the box. A box
// that calls itself holds nothing and goes when closed.
TEST_F(LayersTest, ABoxKeepsTheLayerItCallsUntilItHasGone) {
    for (bool bQuestion : {false, true}) {
        g_log.clear();
        Leaving* target = Leaving::create(scene);
        if (bQuestion)
            AlertMessageLayer::ShowQuestion(target, "leave?", menu_selector(Leaving::OnLeave), 1, true);
        else
            AlertMessageLayer::ShowConfirm(target, "taken off", menu_selector(Leaving::OnLeave), 1);
        // Takes away the scene's hold; the tick after it takes away the autorelease pool's, and
        // the box is then the only holder.
        target->removeFromParentAndCleanup(true);
        tick(1.0f / 33);  // the frame's pool is drained too
        EXPECT_EQ(Leaving::s_nAlive, 1);
        tap(bQuestion ? 540 : 640, 329);
        EXPECT_EQ(g_log, std::vector<std::string>{"still here"});
        EXPECT_TRUE(ChildrenOf<AlertMessageLayer>(scene).empty());
        // The layer may outlive the tap until the frame ends, so the count is read only after
        // another tick.
        tick(1.0f / 33);
        EXPECT_EQ(Leaving::s_nAlive, 0);
    }
    AlertMessageLayer* box = AlertMessageLayer::ShowOnRunningScene("on the scene", 3);
    box->retain();
    tap(640, 329);
    tick(1.0f / 33);
    // Only the reference taken by the test is left. A box that held itself as its own target would
    // still count one more and never go.
    EXPECT_TRUE(box->isSingleReference());
    box->release();
}

TEST_F(LayersTest, MessageLayoutFollowsTheTextWidth) {
    const float fs = 30;
    // The line a box without a face has for its text. A face takes another 60 from it and moves
    // the text by half of that, from 640 to 670.
    const float wide = coretest::kAlertBackWidth - 70 - 2 * fs;  // the line without a face
    // Measures with the engine's own label, so that the line counts do not depend on the font's
    // real widths. The font and size have to match the box's for the cases to hold.
    auto width = [&](const std::string& text) {
        return CCLabelTTF::create(text.c_str(), "AppleGothic", fs)->getContentSize().width;
    };
    // Texts of one, two and three lines for the narrower line of a box with a face.
    const float L = wide - 60;
    std::string two = "网", three = "网";
    while (width(two) <= L) two += "网";
    while (width(three) <= 2 * L) three += "网";
    // The text grows by one character until it passes one line, and must not have passed two with
    // that last step, or it would be no two-line case.
    ASSERT_LE(width(two), 2 * L);

    Probe* target = Probe::create(scene, false);
    // The label is always 3 * 30 = 90 high, so shorter text is centred by moving it down by half
    // of its unused lines: one line leaves two empty and moves 30, to 399, two lines move 15, to
    // 414, and three stay at 429. A single line is centred, longer text starts at the left.
    const struct {
        std::string text;
        int face;
        float lineWidth, x, y;
        CCTextAlignment align;
    } cases[] = {
        {"短", 3, wide, 640, 429 - fs, kCCTextAlignmentCenter},
        {"短", 0, L, 670, 429 - fs, kCCTextAlignmentCenter},
        {two, 1, L, 670, 429 - fs / 2, kCCTextAlignmentLeft},
        {three, 2, L, 670, 429, kCCTextAlignmentLeft},
    };
    for (const auto& c : cases) {
        // Takes the place of the box from the case before, as both have the same owner.
        AlertMessageLayer* box = AlertMessageLayer::ShowMessage(target, c.text.c_str(), c.face);
        CCLabelTTF* label = box->m_pMessageLabel;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getDimensions().width, c.lineWidth) << c.text;
        EXPECT_EQ(label->getDimensions().height, 3 * fs);
        EXPECT_EQ(label->getPosition().x, c.x) << c.text;
        EXPECT_EQ(label->getPosition().y, c.y) << c.text;
        EXPECT_EQ(label->getHorizontalAlignment(), c.align) << c.text;
        EXPECT_STREQ(label->getString(), c.text.c_str());
        // Labels are sprites in this engine, so they count here, while the buttons are menus and
        // do not. Face 3 stands for no face, which leaves two sprites.
        const bool faceShown = ChildrenOf<CCSprite>(box).size() == 3;  // background, face, label
        EXPECT_EQ(faceShown, c.face != 3) << c.face;
    }
}

TEST_F(LayersTest, ABoxWithoutButtonsRollsThroughItsTexts) {
    AlertMessageLayer* box = new AlertMessageLayer(scene, 3);
    box->init();
    box->autorelease();
    // Called by hand because the box is built directly here, without one of the Show functions.
    box->onEnter();
    box->SetMessage("a", "b", "c", nullptr, nullptr, nullptr, true);
    EXPECT_TRUE(Buttons(box).empty());
    // The first text appears only with the first step of the roll, not when the texts are set.
    EXPECT_STREQ(box->m_pMessageLabel->getString(), "");
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        tick(0.5f);
        seen += box->m_pMessageLabel->getString();
    }
    // One text for each half second; after the third the roll starts again at the first.
    EXPECT_EQ(seen, "abcab");
    tap(10, 10);  // no touch can close it
    EXPECT_EQ(ChildrenOf<AlertMessageLayer>(scene).size(), 1u);
}

// ---- Waiting overlays ---------------------------------------------------------------------------

TEST_F(LayersTest, OneOverlayOfEachKindPerParent) {
    LoadLayer::Show(scene);
    LoadLayer* shown = LoadLayer::Show(scene);
    LoadPayLayer::Show(scene);
    // Showing the overlay again leaves one of its kind, and the pay overlay counts as a kind of
    // its own.
    ASSERT_EQ(ChildrenOf<LoadLayer>(scene).size(), 1u);
    EXPECT_EQ(ChildrenOf<LoadLayer>(scene)[0], shown);
    EXPECT_EQ(ChildrenOf<LoadPayLayer>(scene).size(), 1u);
    // Drawn above a message box, which has 60000.
    EXPECT_EQ(shown->getZOrder(), 100000);
    EXPECT_EQ(shown->getChildrenCount(), 3u);  // dim layer, picture, ring

    LoadPayLayer::Remove(nullptr);  // the running scene
    EXPECT_EQ(ChildrenOf<LoadPayLayer>(scene).size(), 0u);
    EXPECT_EQ(ChildrenOf<LoadLayer>(scene).size(), 1u);
    LoadLayer::Remove(scene);
    // Removing an overlay that is already gone does nothing, with a parent given or without one.
    LoadLayer::Remove(scene);
    LoadLayer::Remove(nullptr);
    EXPECT_EQ(ChildrenOf<LoadLayer>(scene).size(), 0u);
    // Unlike Remove, Show does not fall back to the running scene when it gets null.
    EXPECT_EQ(LoadLayer::Show(nullptr), nullptr);
}

TEST_F(LayersTest, TheRingTurnsOnceASecondCounterClockwise) {
    LoadLayer* overlay = LoadLayer::Show(scene);
    // The ring is the third child, after the dim layer and the picture, so this index depends on
    // the order in which they are added.
    CCNode* ring = static_cast<CCNode*>(overlay->getChildren()->objectAtIndex(2));
    // The first step of an engine action only starts it and counts no time, so it is spent on an
    // empty tick to keep the quarter turn exact.
    tick(0);
    // 8 / 32 is a quarter of a second, hence -90 degrees. 1/32 has an exact binary value, so the
    // steps add up without rounding.
    for (int i = 0; i < 8; ++i) tick(1.0f / 32);
    EXPECT_NEAR(ring->getRotation(), -90, 0.5);
    for (int i = 0; i < 24; ++i) tick(1.0f / 32);
    // The remainder keeps its sign, so a ring just short of a full turn gives about -359.9; adding
    // 360 brings that to 0.1, near the expected 0.
    float turned = std::fmod(ring->getRotation(), 360.0f);  // a whole turn after one second
    if (turned < -180) turned += 360;
    EXPECT_NEAR(turned, 0, 0.5);
}

// ---- Who gets a touch ---------------------------------------------------------------------------

TEST_F(LayersTest, TouchPrioritiesOfStackedLayers) {
    // Separate bits, so that one number can name several layers at once.
    enum { kBox = 1, kLoad = 2, kPay = 4, kLogin = 8 };
    // The first point lies on the test's own menu button and on the box's left button alike, so
    // the touch order alone decides between them. The second lies on neither.
    const CCPoint onButton(540, 329), elsewhere(100, 700);
    const struct {
        int layers;
        CCPoint point;
        // A set, since the cases ask who was reached and not how often or in what order. An empty
        // one means that the touch was blocked.
        std::set<std::string> receivers;
    } cases[] = {
        {0, onButton, {"menu"}},                        // the menu swallows what it takes
        {0, elsewhere, {"probe"}},
        {kPay, onButton, {"menu"}},                     // the pay overlay lets touches through
        {kPay, elsewhere, {"probe"}},
        {kLoad, onButton, {}},                          // the connecting overlay blocks them
        {kLoad, elsewhere, {}},
        {kLogin, onButton, {}},                         // so does the login screen
        {kBox, onButton, {"confirm"}},                  // the box's buttons come first
        {kBox, elsewhere, {}},                          // and the box takes the rest
        {kBox | kLoad, onButton, {"confirm"}},          // although the overlay is drawn above it
        {kBox | kLoad | kPay, onButton, {"confirm"}},
        {kBox | kLoad | kPay, elsewhere, {}},
        {kBox | kLogin, onButton, {"confirm"}},
    };
    for (const auto& c : cases) {
        // Starts each case with a fresh director, so no layer of the case before can still take
        // touches. The old scene pointer is of no use after this and is replaced at once.
        CCDirector::sharedDirector()->purgeForTests();
        scene = runScene();
        g_log.clear();
        Probe* probe = Probe::create(scene);
        CCMenu* menu = CreateMenuButton("AlertMessageLayerCancel1.png", "AlertMessageLayerCancel2.png", onButton,
                                        probe, menu_selector(Probe::OnMenu), -1);
        probe->addChild(menu);
        if (c.layers & kLogin) LoginLayer::create(scene);
        if (c.layers & kPay) LoadPayLayer::Show(scene);
        if (c.layers & kLoad) LoadLayer::Show(scene);
        // The confirm button goes to the left, which puts it exactly over the menu button at 540,
        // 329.
        if (c.layers & kBox)
            AlertMessageLayer::ShowQuestion(probe, "box", menu_selector(Probe::OnConfirm), 3, true);
        tick(0);
        tap(c.point.x, c.point.y);
        EXPECT_EQ(std::set<std::string>(g_log.begin(), g_log.end()), c.receivers)
            << "layers " << c.layers << " at " << c.point.x << "," << c.point.y;
    }
}

}  // namespace
