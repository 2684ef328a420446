// Touch dispatch order and swallowing, changes of the delegate list during dispatch, and
// how layers register for touches and keys.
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
