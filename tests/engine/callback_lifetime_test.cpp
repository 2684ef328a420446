// No callback reaches an object that has been released: a menu item or a control whose target
// has gone calls nothing, and keeps the target alive while it calls it; call actions and
// scheduled selectors keep their targets until they are done. None of it holds a node that is
// the target of its own child's button, so such a node still goes when it is let go.
#include <functional>
#include <string>
#include <vector>
#include "EngineTestSupport.h"
#include "cocos-ext.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using testsupport::tap;
using testsupport::tick;

namespace {

std::vector<std::string> g_calls;

// A node that counts the instances alive and logs each callback with its name; a callback
// that was given something to do does it first (it may drop the node's last hold).
class Counted : public CCNode {
public:
    explicit Counted(const char* pszName) : m_strName(pszName) { ++s_nAlive; }
    ~Counted() override { --s_nAlive; }
    static Counted* create(const char* pszName) {
        Counted* p = new Counted(pszName);
        p->autorelease();
        return p;
    }
    void Log(const char* pszWhat) {
        if (m_then) m_then();
        g_calls.push_back(m_strName + " " + pszWhat);
    }
    void OnItem(CCObject*) { Log("item"); }
    void OnCall() { Log("call"); }
    void OnCallN(CCNode*) { Log("callN"); }
    void OnCallND(CCNode*, void*) { Log("callND"); }
    void OnCallO(CCObject*) { Log("callO"); }
    void OnTimer(float) { Log("timer"); }
    void OnOnce(float) {
        Log("once");
        unschedule(schedule_selector(Counted::OnOnce));
    }
    void OnControl(CCObject*, CCControlEvent) { Log("control"); }

    std::string m_strName;
    std::function<void()> m_then;
    static int s_nAlive;
};
int Counted::s_nAlive = 0;

class CallbackLifetimeTest : public testsupport::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        g_calls.clear();
        Counted::s_nAlive = 0;
        scene = runScene();
    }
    void TearDown() override {
        EngineTest::TearDown();
        EXPECT_EQ(Counted::s_nAlive, 0) << "a target outlived the engine";
    }
    // A 64 x 64 button at (x, 100) calling the target, in a menu added to the parent.
    CCMenuItemSprite* AddButton(CCNode* pParent, CCObject* pTarget, float x) {
        CCMenuItemSprite* item = CCMenuItemSprite::create(CCSprite::create("lifetime_test_missing.png"), nullptr,
                                                          pTarget, menu_selector(Counted::OnItem));
        CCMenu* menu = CCMenu::create(item, nullptr);
        menu->setPosition(CCPoint(x, 100));
        pParent->addChild(menu);
        return item;
    }
    CCScene* scene = nullptr;
};

TEST_F(CallbackLifetimeTest, AWeakReferenceReadsNullOnceItsObjectIsGone) {
    Counted* node = new Counted("node");
    CCWeakRef<Counted> ref(node);
    CCWeakRef<Counted> copy(ref);
    CCWeakRef<Counted> assigned;
    assigned = copy;
    node->retain();
    node->release();
    EXPECT_EQ(ref.get(), node);
    EXPECT_EQ(assigned.get(), node);
    node->release();
    EXPECT_EQ(Counted::s_nAlive, 0);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(assigned.get(), nullptr);
    // An object deleted without a release (a failed init) clears its references too.
    Counted* deleted = new Counted("deleted");
    ref.reset(deleted);
    delete deleted;
    EXPECT_EQ(ref.get(), nullptr);
    ref.reset();
    EXPECT_EQ(ref.get(), nullptr);
}

// The player taps a button whose target has been let go meanwhile: nothing is called.
TEST_F(CallbackLifetimeTest, AButtonWhoseTargetHasGoneCallsNothing) {
    Counted* target = new Counted("target");
    CCMenuItemSprite* item = AddButton(scene, target, 100);
    target->release();
    ASSERT_EQ(Counted::s_nAlive, 0);
    EXPECT_EQ(item->getTarget(), nullptr);
    tap(100, 100);
    item->activate();
    EXPECT_TRUE(g_calls.empty());
}

// A layer is the target of its own child's button, and the handler removes the layer: the
// layer lives until the handler returns, then goes (the button does not hold it in a cycle).
TEST_F(CallbackLifetimeTest, AButtonKeepsItsTargetThroughTheCallAndHoldsItNoLonger) {
    Counted* layer = Counted::create("layer");
    scene->addChild(layer);
    AddButton(layer, layer, 200);
    layer->m_then = [layer] { layer->removeFromParentAndCleanup(true); };
    tick(0);  // the pool lets go of the layer; only the scene holds it
    tap(200, 100);
    EXPECT_EQ(g_calls, std::vector<std::string>{"layer item"});
    EXPECT_EQ(Counted::s_nAlive, 0);
}

// Each call action is run on a node after everyone else has let go of its target: the target
// is called whole, once, and goes with the action.
TEST_F(CallbackLifetimeTest, CallActionsKeepTheirTargetUntilTheyHaveRun) {
    struct Case {
        const char* pszCall;
        std::function<CCFiniteTimeAction*(Counted*)> make;
    };
    const std::vector<Case> cases = {
        {"call", [](Counted* t) { return CCCallFunc::create(t, callfunc_selector(Counted::OnCall)); }},
        {"callN", [](Counted* t) { return CCCallFuncN::create(t, callfuncN_selector(Counted::OnCallN)); }},
        {"callND",
         [](Counted* t) { return CCCallFuncND::create(t, callfuncND_selector(Counted::OnCallND), nullptr); }},
        {"callO",
         [](Counted* t) { return CCCallFuncO::create(t, callfuncO_selector(Counted::OnCallO), CCNode::create()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszCall);
        g_calls.clear();
        CCNode* runner = CCNode::create();
        scene->addChild(runner);
        Counted* target = new Counted("target");
        runner->runAction(CCSequence::create(CCDelayTime::create(0.5f), c.make(target), nullptr));
        target->release();
        tick(0.3f);
        EXPECT_EQ(Counted::s_nAlive, 1);
        tick(0.3f);
        tick(0.3f);
        EXPECT_EQ(g_calls, std::vector<std::string>{std::string("target ") + c.pszCall});
        EXPECT_EQ(Counted::s_nAlive, 0);
        runner->removeFromParentAndCleanup(true);
    }
    // A node whose own call action is stopped by its removal goes at once, uncalled.
    Counted* node = Counted::create("node");
    scene->addChild(node);
    node->runAction(CCSequence::create(CCDelayTime::create(1.0f),
                                       CCCallFunc::create(node, callfunc_selector(Counted::OnCall)), nullptr));
    tick(0);
    g_calls.clear();
    node->removeFromParentAndCleanup(true);
    EXPECT_EQ(Counted::s_nAlive, 0);
    tick(2.0f);
    EXPECT_TRUE(g_calls.empty());
}

// A scheduled selector whose target everyone else has let go keeps running on it; the target
// goes when its last selector is unscheduled, or with the clean-up of its removal.
TEST_F(CallbackLifetimeTest, ScheduledSelectorsKeepTheirTargetUntilUnscheduled) {
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    Counted* once = new Counted("once");
    scheduler->scheduleSelector(schedule_selector(Counted::OnOnce), once, 0.5f, false);
    once->release();
    tick(0.3f);
    EXPECT_EQ(Counted::s_nAlive, 1);
    tick(0.3f);
    EXPECT_EQ(g_calls, std::vector<std::string>{"once once"});
    EXPECT_EQ(Counted::s_nAlive, 0);

    g_calls.clear();
    Counted* node = Counted::create("node");
    scene->addChild(node);
    node->schedule(schedule_selector(Counted::OnTimer), 0.5f);
    tick(0.6f);
    EXPECT_EQ(g_calls, std::vector<std::string>{"node timer"});
    node->removeFromParentAndCleanup(true);
    EXPECT_EQ(Counted::s_nAlive, 0);
    tick(1.0f);
    EXPECT_EQ(g_calls.size(), 1u);
}

// A control whose target has gone calls nothing; a live target is called and kept through
// the call even when it drops its last hold there.
TEST_F(CallbackLifetimeTest, AControlCallsOnlyTargetsThatLive) {
    CCControl* control = CCControl::create();
    scene->addChild(control);
    Counted* gone = new Counted("gone");
    Counted* live = new Counted("live");
    control->addTargetWithActionForControlEvents(gone, cccontrol_selector(Counted::OnControl),
                                                 CCControlEventValueChanged);
    control->addTargetWithActionForControlEvents(live, cccontrol_selector(Counted::OnControl),
                                                 CCControlEventValueChanged);
    gone->release();
    live->m_then = [live] { live->release(); };
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(g_calls, std::vector<std::string>{"live control"});
    EXPECT_EQ(Counted::s_nAlive, 0);
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
