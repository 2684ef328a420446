// Touch dispatch order and swallowing, changes of the delegate list during dispatch, and
// how layers register for touches and keys.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "EngineTestSupport.h"

using namespace cocos2d;
using testsupport::tap;
using testsupport::touchDown;
using testsupport::touchMove;
using testsupport::touchUp;
using Log = std::vector<std::string>;

namespace {

CCTouchDispatcher* dispatcher() { return CCDirector::sharedDirector()->getTouchDispatcher(); }

// Logs what it receives as "<name>:<event>"; claims targeted touches when told to.
class Probe : public CCObject, public CCTouchDelegate {
public:
    Probe(std::string name, Log* log, bool claims) : name(std::move(name)), log(log), claims(claims) {}
    ~Probe() override {
        if (destroyed) *destroyed = true;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        log->push_back(name + ":began");
        if (onBegan) onBegan();
        return claims;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override { log->push_back(name + ":moved"); }
    void ccTouchEnded(CCTouch*, CCEvent*) override { log->push_back(name + ":ended"); }
    void ccTouchCancelled(CCTouch*, CCEvent*) override { log->push_back(name + ":cancelled"); }
    void ccTouchesBegan(CCSet* s, CCEvent*) override { log->push_back(name + ":Began" + std::to_string(s->count())); }
    void ccTouchesMoved(CCSet* s, CCEvent*) override { log->push_back(name + ":Moved" + std::to_string(s->count())); }
    void ccTouchesEnded(CCSet* s, CCEvent*) override { log->push_back(name + ":Ended" + std::to_string(s->count())); }

    std::string name;
    Log* log;
    bool claims;
    std::function<void()> onBegan;
    bool* destroyed = nullptr;
};

// Made with new; the dispatcher's reference keeps it alive, the pool drops the test's.
Probe* probe(const std::string& name, Log* log, bool claims = true) {
    Probe* p = new Probe(name, log, claims);
    p->autorelease();
    return p;
}

class TouchDispatchTest : public testsupport::EngineTest {
protected:
    Log log;
};

struct Registration {
    const char* name;
    bool targeted;
    int priority;
    bool swallows;
    bool claims;
};

struct OrderCase {
    const char* what;
    std::vector<Registration> registrations;  // in registration order
    Log expected;                             // for touch down, move, up
};

TEST_F(TouchDispatchTest, OrderAndSwallowingFollowPriorityTypeAndRegistration) {
    const std::vector<OrderCase> cases = {
        {"targeted before standard, whatever the numbers",
         {{"S", false, -1000, false, false}, {"T", true, 10, false, true}},
         {"T:began", "S:Began1", "T:moved", "S:Moved1", "T:ended", "S:Ended1"}},
        {"lowest priority number first",
         {{"B", true, 5, false, false}, {"A", true, -5, false, false}, {"C", true, 0, false, false}},
         {"A:began", "C:began", "B:began"}},
        {"equal priorities: the latest registration first",
         {{"A", true, 0, false, false}, {"B", true, 0, false, false}, {"C", true, 0, false, false}},
         {"C:began", "B:began", "A:began"}},
        {"a swallowed touch reaches no later targeted or standard delegate",
         {{"A", true, -10, true, true}, {"B", true, 0, false, true}, {"S", false, 0, false, false}},
         {"A:began", "A:moved", "A:ended"}},
        {"swallowing without claiming lets the touch pass",
         {{"A", true, -10, true, false}, {"B", true, 0, false, true}},
         {"A:began", "B:began", "B:moved", "B:ended"}},
        {"claims without swallowing: each claimant follows the touch",
         {{"A", true, -10, false, true}, {"B", true, 0, true, true}, {"S", false, 0, false, false}},
         {"A:began", "B:began", "A:moved", "B:moved", "A:ended", "B:ended"}},
        {"the swallowing claimant later in the order still hides the touch from standard ones",
         {{"A", true, -10, false, false}, {"B", true, 0, true, true}, {"S", false, 0, false, false}},
         {"A:began", "B:began", "B:moved", "B:ended"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        dispatcher()->removeAllDelegates();
        log.clear();
        for (const Registration& r : c.registrations) {
            Probe* p = probe(r.name, &log, r.claims);
            if (r.targeted)
                dispatcher()->addTargetedDelegate(p, r.priority, r.swallows);
            else
                dispatcher()->addStandardDelegate(p, r.priority);
        }
        touchDown(100, 100);
        touchMove(120, 100);
        touchUp(120, 100);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(TouchDispatchTest, SetPriorityReordersKeepingTheOrderOfEquals) {
    dispatcher()->addTargetedDelegate(probe("A", &log, false), 0, false);
    Probe* b = probe("B", &log, false);
    dispatcher()->addTargetedDelegate(b, 0, false);
    dispatcher()->addTargetedDelegate(probe("C", &log, false), 5, false);
    dispatcher()->setPriority(10, b);
    tap(1, 1);
    EXPECT_EQ(log, (Log{"A:began", "C:began", "B:began"}));

    log.clear();
    dispatcher()->setPriority(5, b);  // joins C's priority behind it
    tap(1, 1);
    EXPECT_EQ(log, (Log{"A:began", "C:began", "B:began"}));
}

TEST_F(TouchDispatchTest, ADelegateRemovedDuringDispatchIsNeverCalledAgainAndThenReleased) {
    Probe* a = probe("A", &log);
    Probe* b = probe("B", &log);
    bool bDestroyed = false;
    b->destroyed = &bDestroyed;
    dispatcher()->addTargetedDelegate(a, -2, false);
    dispatcher()->addTargetedDelegate(b, -1, false);
    testsupport::tick(0);  // the pool drops the test's references: the dispatcher holds the only ones
    // A removes B, which must not hear this touch's began, and removes itself, which must
    // not hear the end of a touch it claimed.
    a->onBegan = [a, b] {
        dispatcher()->removeDelegate(b);
        dispatcher()->removeDelegate(a);
    };
    touchDown(5, 5);
    EXPECT_TRUE(bDestroyed);
    EXPECT_FALSE(dispatcher()->isRegistered(a));
    touchUp(5, 5);
    EXPECT_EQ(log, (Log{"A:began"}));
}

TEST_F(TouchDispatchTest, ADelegateAddedDuringDispatchJoinsAfterIt) {
    Probe* a = probe("A", &log, false);
    Probe* late = probe("L", &log, true);
    dispatcher()->addTargetedDelegate(a, 0, false);
    a->onBegan = [&] {
        if (!dispatcher()->isRegistered(late)) dispatcher()->addTargetedDelegate(late, -100, true);
        EXPECT_TRUE(dispatcher()->isRegistered(late));
    };
    tap(5, 5);
    EXPECT_EQ(log, (Log{"A:began"}));
    log.clear();
    tap(5, 5);
    EXPECT_EQ(log, (Log{"L:began", "L:ended"}));
}

TEST_F(TouchDispatchTest, RemoveThenAddAgainDuringDispatchKeepsTheNewRegistration) {
    Probe* a = probe("A", &log, false);
    Probe* b = probe("B", &log, false);
    dispatcher()->addTargetedDelegate(a, 0, false);
    dispatcher()->addTargetedDelegate(b, 1, false);
    bool moved = false;
    a->onBegan = [&] {
        if (moved) return;
        moved = true;
        dispatcher()->removeDelegate(a);
        dispatcher()->addTargetedDelegate(a, 2, false);
    };
    tap(5, 5);
    log.clear();
    tap(5, 5);
    EXPECT_EQ(log, (Log{"B:began", "A:began"}));
}

// ---- modal delegates -----------------------------------------------------------------------

// A node in the scene that logs as Probe does (but ignores touches, silently, while it or an
// ancestor is invisible, as menus do); registered by the test. Claims the touches wants() likes.
class NodeProbe : public CCLayer {
public:
    static NodeProbe* create(const std::string& name, Log* log) {
        NodeProbe* p = new NodeProbe();
        p->init();
        p->autorelease();
        p->name = name;
        p->log = log;
        return p;
    }
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        for (CCNode* n = this; n; n = n->getParent())
            if (!n->isVisible()) return false;
        log->push_back(name + ":began");
        return wants(touch->getLocation());
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override { log->push_back(name + ":moved"); }
    void ccTouchEnded(CCTouch*, CCEvent*) override {
        log->push_back(name + ":ended");
        if (onEnded) onEnded();
    }
    void ccTouchCancelled(CCTouch*, CCEvent*) override { log->push_back(name + ":cancelled"); }
    void ccTouchesBegan(CCSet* s, CCEvent*) override { log->push_back(name + ":Began" + std::to_string(s->count())); }
    void ccTouchesEnded(CCSet* s, CCEvent*) override { log->push_back(name + ":Ended" + std::to_string(s->count())); }
    void ccTouchesCancelled(CCSet* s, CCEvent*) override {
        log->push_back(name + ":Cancelled" + std::to_string(s->count()));
    }

    std::string name;
    Log* log = nullptr;
    std::function<bool(const CCPoint&)> wants = [](const CCPoint&) { return true; };
    std::function<void()> onEnded;
};

// The screen (z 0) with a button B at -300, ahead of every dialog's number, on its left
// (x < 100); dialog D1 (modal, -256, z 10) holding its own button D1b at -257; dialog D2
// (modal, -512, z 4); and a bar T drawn over everything, served first and not swallowing,
// that takes touches right of x 100. Both dialogs start hidden.
class ModalTouchTest : public TouchDispatchTest {
protected:
    void SetUp() override {
        TouchDispatchTest::SetUp();
        scene = runScene();
        screen = add(scene, "B", 0);
        screen->wants = [](const CCPoint& p) { return p.x < 100; };
        d1 = add(scene, "D1", 10);
        d1Button = add(d1, "D1b", 0);
        d2 = add(scene, "D2", 4);
        bar = add(scene, "T", 1000);
        bar->wants = [](const CCPoint& p) { return p.x >= 100; };
        d1->setVisible(false);
        d2->setVisible(false);
        dispatcher()->addTargetedDelegate(screen, -300, true);
        dispatcher()->addModalDelegate(d1, -256);
        dispatcher()->addTargetedDelegate(d1Button, -257, true);
        dispatcher()->addModalDelegate(d2, -512);
        dispatcher()->addTargetedDelegate(bar, -1000, false);
    }
    NodeProbe* add(CCNode* parent, const char* name, int z) {
        NodeProbe* p = NodeProbe::create(name, &log);
        parent->addChild(p, z);
        return p;
    }
    Log tapLog() {
        log.clear();
        tap(50, 50);
        return log;
    }
    CCScene* scene = nullptr;
    NodeProbe *screen = nullptr, *d1 = nullptr, *d1Button = nullptr, *d2 = nullptr, *bar = nullptr;
};

TEST_F(ModalTouchTest, OnlyTheShownDialogDrawnOnTopAndWhatLiesInOrAboveItHearTouches) {
    struct Case {
        const char* what;
        bool d1Shown, d2Shown;
        Log expected;
    };
    const Case cases[] = {
        {"no dialog shown: priority order alone", false, false, {"T:began", "B:began", "B:ended"}},
        {"a dialog: the bar above it and its own button; nothing below it, whatever its number", true, false,
         {"T:began", "D1b:began", "D1b:ended"}},
        {"two dialogs: the one drawn on top rules, not the one of the lower number", true, true,
         {"T:began", "D1b:began", "D1b:ended"}},
        {"the lower dialog alone", false, true, {"T:began", "D2:began", "D2:ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d1->setVisible(c.d1Shown);
        d2->setVisible(c.d2Shown);
        EXPECT_EQ(tapLog(), c.expected);
    }
    // The dialog drawn on top takes what its own button does not.
    d1->setVisible(true);
    d2->setVisible(true);
    d1Button->wants = [](const CCPoint&) { return false; };
    EXPECT_EQ(tapLog(), (Log{"T:began", "D1b:began", "D1:began", "D1:ended"}));
    // Moved under the other dialog by its z order, it loses the touches to it.
    d1->setZOrder(2);
    EXPECT_EQ(tapLog(), (Log{"T:began", "D2:began", "D2:ended"}));
}

TEST_F(ModalTouchTest, ATouchHeldBelowADialogThatOpensIsCancelledNotEnded) {
    // A second finger opens the dialog while the first rests on the button below it.
    bar->onEnded = [this] { d1->setVisible(true); };
    touchDown(50, 50, 1);
    touchDown(200, 50, 2);
    touchUp(200, 50, 2);
    touchMove(55, 50, 1);
    touchUp(55, 50, 1);
    EXPECT_EQ(log, (Log{"T:began", "B:began", "T:began", "B:began", "T:ended", "B:cancelled"}));

    // Both fingers end in one event, the first handled opens (and registers) the dialog: the
    // dialog, added while the dispatch is under way, covers the button already.
    d1->setVisible(false);
    dispatcher()->removeDelegate(d1);
    bar->onEnded = [this] {
        d1->setVisible(true);
        dispatcher()->addModalDelegate(d1, -256);
    };
    CCTouch* touches[2] = {new CCTouch(), new CCTouch()};
    // The dispatcher serves a set's touches in the set's order, that of their addresses.
    if (std::less<CCTouch*>()(touches[1], touches[0])) std::swap(touches[0], touches[1]);
    touches[0]->setTouchInfo(1, 200, 700);  // the bar's
    touches[1]->setTouchInfo(2, 50, 700);   // the button's
    CCSet* both = new CCSet();
    both->addObject(touches[0]);
    both->addObject(touches[1]);
    CCEvent event;
    dispatcher()->touchesBegan(both, &event);
    log.clear();
    dispatcher()->touchesEnded(both, &event);
    EXPECT_EQ(log, (Log{"T:ended", "B:cancelled"}));
    both->release();
    touches[0]->release();
    touches[1]->release();
}

TEST_F(ModalTouchTest, AStandardLayerBelowADialogHearsNoTouchAndLosesTheOneItFollows) {
    NodeProbe* under = add(scene, "S", 1);
    dispatcher()->addStandardDelegate(under, 0);
    touchDown(300, 50);
    d1->setVisible(true);
    touchUp(300, 50);
    tap(300, 50);
    EXPECT_EQ(log, (Log{"T:began", "B:began", "S:Began1", "T:ended", "S:Cancelled1", "T:began", "D1b:began",
                        "T:ended", "D1b:ended"}));
}

// ---- layers ------------------------------------------------------------------------------

class CountingLayer : public CCLayer {
public:
    static CountingLayer* create() {
        CountingLayer* l = new CountingLayer();
        l->init();
        l->autorelease();
        return l;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        return true;
    }
    void ccTouchesBegan(CCSet*, CCEvent*) override { ++standardBegan; }
    void keyBackClicked() override { ++backs; }
    int began = 0, standardBegan = 0, backs = 0;
};

TEST_F(TouchDispatchTest, LayersRegisterOnlyWhileRunningAndEnabled) {
    CCScene* scene = runScene();
    CountingLayer* layer = CountingLayer::create();
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getContentSize().equals(CCDirector::sharedDirector()->getWinSize()));

    layer->setTouchEnabled(true);  // not running yet: nothing registered
    EXPECT_FALSE(dispatcher()->isRegistered(layer));
    scene->addChild(layer);  // onEnter registers: a standard delegate by default
    tap(10, 10);
    EXPECT_EQ(layer->standardBegan, 1);
    EXPECT_EQ(layer->began, 0);

    layer->setTouchMode(kCCTouchesOneByOne);  // targeted at the touch priority, swallowing
    Probe* behind = probe("P", &log);
    dispatcher()->addTargetedDelegate(behind, 1, false);
    tap(10, 10);
    EXPECT_EQ(layer->began, 1);
    EXPECT_TRUE(log.empty());

    layer->setTouchPriority(2);  // registers again, now behind the probe
    tap(10, 10);
    EXPECT_EQ(layer->getTouchPriority(), 2);
    EXPECT_EQ(log, (Log{"P:began", "P:ended"}));
    EXPECT_EQ(layer->began, 2);

    layer->retain();
    layer->removeFromParent();  // onExit unregisters
    EXPECT_FALSE(dispatcher()->isRegistered(layer));
    tap(10, 10);
    EXPECT_EQ(layer->began, 2);
    layer->release();
}

TEST_F(TouchDispatchTest, KeypadReachesEnabledRunningLayersOnly) {
    CCScene* scene = runScene();
    CountingLayer* on = CountingLayer::create();
    CountingLayer* off = CountingLayer::create();
    on->setKeypadEnabled(true);
    scene->addChild(on);
    scene->addChild(off);
    testsupport::pressBack();
    EXPECT_EQ(on->backs, 1);
    EXPECT_EQ(off->backs, 0);

    on->setKeypadEnabled(false);
    off->setKeypadEnabled(true);
    testsupport::pressBack();
    EXPECT_EQ(on->backs, 1);
    EXPECT_EQ(off->backs, 1);

    off->retain();
    off->removeFromParent();
    testsupport::pressBack();
    EXPECT_EQ(off->backs, 1);
    off->release();
}

TEST_F(TouchDispatchTest, ColorLayerDrawsOneQuadOfItsColourAndSize) {
    CCScene* scene = runScene();
    CCLayerColor* dim = CCLayerColor::create(ccc4(10, 20, 30, 150), 300, 200);
    scene->addChild(dim);
    EXPECT_TRUE(dim->getContentSize().equals(CCSize(300, 200)));
    EXPECT_EQ(dim->getOpacity(), 150);
    EXPECT_TRUE(ccc3BEqual(dim->getColor(), ccc3(10, 20, 30)));
    testsupport::tick(0);
    EXPECT_EQ(CCRenderer::sharedRenderer()->quadsDrawn(), 1u);
    dim->changeWidth(50);
    EXPECT_TRUE(dim->getContentSize().equals(CCSize(50, 200)));
    CCLayerColor* full = CCLayerColor::create(ccc4(0, 0, 0, 80));
    EXPECT_TRUE(full->getContentSize().equals(CCDirector::sharedDirector()->getWinSize()));
}

}  // namespace
