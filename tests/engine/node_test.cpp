/*
 * Checks how nodes enter and leave a running scene, the order in which children draw, what removal
 * does to actions and scheduled callbacks, and how children are found by tag. Most tests build
 * trees of nodes that write their names to a shared log during engine calls, then compare the
 * whole log with the expected sequence. The log outlives a test, so the fixture clears it, and
 * tests clear it again before a step whose entries they want alone. Drawing is logged too, so a
 * frame run at the wrong moment would add entries.
 */
#include <string>
#include <vector>
#include "EngineTestSupport.h"

using namespace cocos2d;
using testsupport::tick;

namespace {

// ">" marks an entry made before the engine's part of a call, "<" one made after it, and a bare
// name a draw.
std::vector<std::string> g_log;

// Logs its life-cycle calls (before and after the engine's part) and its drawing.
class LogNode : public CCNode {
public:
    // The result is autoreleased: a test that needs the node after removing it and running frames
    // must retain it.
    static LogNode* create(const std::string& name) {
        LogNode* n = new LogNode();
        n->m_name = name;
        n->autorelease();
        return n;
    }
    void onEnter() override {
        g_log.push_back(m_name + ">enter");
        // The base call enters the children, so their entries land between this node's two.
        CCNode::onEnter();
        g_log.push_back(m_name + "<enter");
    }
    void onEnterTransitionDidFinish() override {
        g_log.push_back(m_name + ">finish");
        CCNode::onEnterTransitionDidFinish();
    }
    void onExit() override {
        g_log.push_back(m_name + ">exit");
        CCNode::onExit();
        g_log.push_back(m_name + "<exit");
    }
    // Drawing a node logs its name alone; children draw through their own calls, so the log gives
    // the draw order.
    void draw() override { g_log.push_back(m_name); }
    void onTick(float) { ++ticks; }

    int ticks = 0;

private:
    std::string m_name;
};

class NodeTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Cleared before the scene runs; the scene is a plain node and logs nothing itself.
        g_log.clear();
        scene = runScene();
    }
    CCScene* scene = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(NodeTest, EnterAndExitWalkParentThenChildren) {
    LogNode* parent = LogNode::create("P");
    LogNode* a = LogNode::create("A");
    LogNode* b = LogNode::create("B");
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_TRUE(g_log.empty());  // nothing enters while the parent is off stage

    scene->addChild(parent);  // a running parent enters the child at once
    // The finish calls form a second walk that starts after the whole enter walk has ended, hence
    // "P<enter" before "P>finish".
    EXPECT_EQ(g_log, (Log{"P>enter", "A>enter", "A<enter", "B>enter", "B<enter", "P<enter", "P>finish",
                          "A>finish", "B>finish"}));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(a->isRunning());
    EXPECT_TRUE(b->isRunning());

    g_log.clear();
    scene->removeChild(parent, true);
    EXPECT_EQ(g_log, (Log{"P>exit", "A>exit", "A<exit", "B>exit", "B<exit", "P<exit"}));
    // No tick has run since the nodes were created, so their pending autorelease still keeps them
    // alive for these reads.
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(a->isRunning());
}

TEST_F(NodeTest, ChildAddedToARunningNodeEntersAtOnce) {
    LogNode* parent = LogNode::create("P");
    scene->addChild(parent);
    g_log.clear();
    LogNode* late = LogNode::create("L");
    parent->addChild(late);
    EXPECT_EQ(g_log, (Log{"L>enter", "L<enter", "L>finish"}));
    EXPECT_TRUE(late->isRunning());
}

TEST_F(NodeTest, RemovalWithCleanupStopsActionsAndSelectors) {
    LogNode* n = LogNode::create("N");
    // Keeps the node alive through the removals and frames below; released at the end of the test.
    n->retain();
    scene->addChild(n);
    n->runAction(CCMoveBy::create(1.0f, CCPoint(100, 0)));
    n->schedule(schedule_selector(LogNode::onTick));
    tick(0.25f, 2);
    // Two ticks of 0.25 move it by 25, not 50, because an action's first step counts as time zero.
    // The scheduled callback has run on both ticks.
    EXPECT_FLOAT_EQ(n->getPositionX(), 25);
    EXPECT_EQ(n->ticks, 2);

    // Without cleanup: paused while off stage, resumed when added again.
    scene->removeChild(n, false);
    tick(0.25f, 2);
    EXPECT_FLOAT_EQ(n->getPositionX(), 25);
    EXPECT_EQ(n->ticks, 2);
    scene->addChild(n);
    tick(0.25f);
    // The resumed action goes on from where it stopped, so one tick adds the full 25.
    EXPECT_FLOAT_EQ(n->getPositionX(), 50);
    EXPECT_EQ(n->ticks, 3);

    // With cleanup: gone for good.
    scene->removeChild(n, true);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    EXPECT_FALSE(n->isScheduled(schedule_selector(LogNode::onTick)));
    scene->addChild(n);
    // Four ticks would be enough to finish the move if the action were still there.
    tick(0.25f, 4);
    EXPECT_FLOAT_EQ(n->getPositionX(), 50);
    EXPECT_EQ(n->ticks, 3);
    n->release();
}

TEST_F(NodeTest, ChildrenDrawInZOrderTiesByAdditionNegativeBeforeParent) {
    LogNode* parent = LogNode::create("P");
    parent->addChild(LogNode::create("a0"), 0);
    parent->addChild(LogNode::create("b-1"), -1);
    parent->addChild(LogNode::create("c0"), 0);
    parent->addChild(LogNode::create("d2"), 2);
    parent->addChild(LogNode::create("e-1"), -1);
    // At z 1 this node would draw between "c0" and "d2"; being invisible, it must also keep its
    // child out of the log.
    LogNode* hidden = LogNode::create("hidden");
    hidden->addChild(LogNode::create("under-hidden"));
    hidden->setVisible(false);
    parent->addChild(hidden, 1);
    scene->addChild(parent);
    g_log.clear();
    tick(0);
    // Drawing has also sorted the children array itself, so index 0 below is "b-1" and not "a0",
    // which was added first.
    EXPECT_EQ(g_log, (Log{"b-1", "e-1", "P", "a0", "c0", "d2"}));

    // A reorder moves the child behind its new equals.
    parent->reorderChild(static_cast<CCNode*>(parent->getChildren()->objectAtIndex(0)), 0);  // b-1 -> z 0
    g_log.clear();
    tick(0);
    EXPECT_EQ(g_log, (Log{"e-1", "P", "a0", "c0", "b-1", "d2"}));
}

TEST_F(NodeTest, RemoveByTagTakesTheFirstMatchAndStrangersAreIgnored) {
    CCNode* parent = CCNode::create();
    scene->addChild(parent);
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    parent->addChild(first, 0, 7);
    parent->addChild(second, 0, 7);
    EXPECT_EQ(parent->getChildByTag(7), first);

    // Both children carry tag 7; one call removes just the one added first.
    parent->removeChildByTag(7, true);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildByTag(7), second);

    CCNode* stranger = CCNode::create();
    scene->addChild(stranger);
    parent->removeChild(stranger, true);  // not a child of parent: nothing happens
    // The stranger belongs to the scene, so it must keep its parent and go on running.
    EXPECT_EQ(stranger->getParent(), scene);
    EXPECT_TRUE(stranger->isRunning());
}

}  // namespace
