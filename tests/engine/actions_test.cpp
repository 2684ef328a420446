/*
 * Runs actions on nodes of a live scene with frames of chosen length, then checks the node's
 * values, the count of running actions and the order of logged calls. The fixture supplies a
 * scene, a node with tag 7 and a recorder that the call actions report to. A new action's first
 * step takes no time, so a run of n frames covers only n - 1 frame lengths, and the tick counts
 * below build on that. Later parts cover changes made during the update, lifetimes and copies, and
 * finally frame animations and their cache.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "EngineTestSupport.h"

using namespace cocos2d;
using testsupport::tick;

namespace {

using Log = std::vector<std::string>;

// The selector target of the call actions: logs every call.
class Recorder : public CCObject {
public:
    void onCall() {
        // Logged before the hook runs, so the call is on record even if the hook removes the node
        // that made it.
        log.push_back("call");
        if (hook) hook();
    }
    void onNode(CCNode* n) { log.push_back("node:" + std::to_string(n ? n->getTag() : -1)); }
    // The pointer is read as an int without a check, so the test must pass one that is still alive
    // when the action fires.
    void onNodeData(CCNode* n, void* d) { log.push_back("data:" + std::to_string(*static_cast<int*>(d))); }
    void onObject(CCObject* o) { log.push_back(o ? "object" : "null"); }

    Log log;
    std::function<void()> hook;
};

// Says when it is destroyed.
class WatchedNode : public CCNode {
public:
    // The flag belongs to the test and is written from the destructor, so it has to outlive the
    // node.
    explicit WatchedNode(bool* destroyed) : m_destroyed(destroyed) {}
    ~WatchedNode() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// Keeps a plain reference to the recorder, while the node belongs to the scene.
class ActionsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = CCNode::create();
        node->setTag(7);
        scene->addChild(node);
        rec = new Recorder();
    }
    void TearDown() override {
        // The engine goes first, while the recorder still has the test's reference, so actions
        // torn down with it find their target alive. The recorder is released last.
        EngineTest::TearDown();
        rec->release();
    }
    CCCallFunc* call() { return CCCallFunc::create(rec, callfunc_selector(Recorder::onCall)); }

    CCScene* scene = nullptr;
    CCNode* node = nullptr;
    Recorder* rec = nullptr;
};

// The first step does not advance time; an action of duration d is done on the first frame
// at which the time since its first step reaches d.
TEST_F(ActionsTest, IntervalActionFinishesOnTheFrameItsDurationIsReached) {
    // With a duration of 1 s and frames of 0.25 s, frame 1 is at 0 s and frame 5 at 1 s. A
    // duration of 0 is complete at the first step.
    struct Case {
        float duration, dt;
        int frames;  // the frame that finishes it, counting its first step as frame 1
    } cases[] = {
        {1.0f, 0.25f, 5}, {0.3f, 0.1f, 4},        {0.0f, 0.1f, 1},
        {0.5f, 2.0f, 2},  {1.0f, 1.0f / 33, 34},  // float sums of 1/33 still reach 1 s on frame 34
    };
    for (const Case& c : cases) {
        // Each case starts from zero again, because the move takes its start from where the node
        // is and the last case left it at 100.
        node->setPosition(CCPointZero);
        node->runAction(CCMoveTo::create(c.duration, CCPoint(100, 0)));
        for (int f = 1; f < c.frames; ++f) {
            tick(c.dt);
            ASSERT_EQ(node->numberOfRunningActions(), 1u) << "duration " << c.duration << " frame " << f;
            if (f == 1) {
                EXPECT_EQ(node->getPositionX(), 0) << "the first step moved the node";
            }
        }
        tick(c.dt);
        EXPECT_EQ(node->numberOfRunningActions(), 0u) << "duration " << c.duration;
        // The end value is met exactly even when the frame overshoots, as in the case of a 2 s
        // frame for a 0.5 s move.
        EXPECT_EQ(node->getPositionX(), 100) << "duration " << c.duration;
    }
}

TEST_F(ActionsTest, ValuesAlongTheWay) {
    // Colour and opacity values are cut to whole numbers: a quarter of 255 is 63.75 and reads as
    // 63. Fading in begins at 0 even though the node was set to 200 before.
    struct Case {
        const char* name;
        std::function<void()> setup;
        // A function and not a finished action, so that each action is created only when its case
        // runs.
        std::function<CCAction*()> make;
        std::function<float()> read;
        std::vector<float> values;  // after each frame of 0.25 s, first step included
    } cases[] = {
        {"move by", [&] { node->setPosition(10, 10); }, [] { return CCMoveBy::create(1, CCPoint(100, -40)); },
         [&] { return node->getPositionX(); }, {10, 35, 60, 85, 110}},
        {"fade in", [&] { node->setOpacity(200); }, [] { return CCFadeIn::create(1); },
         [&] { return (float)node->getOpacity(); }, {0, 63, 127, 191, 255}},
        {"fade out", [&] { node->setOpacity(255); }, [] { return CCFadeOut::create(1); },
         [&] { return (float)node->getOpacity(); }, {255, 191, 127, 63, 0}},
        {"fade to", [&] { node->setOpacity(100); }, [] { return CCFadeTo::create(1, 200); },
         [&] { return (float)node->getOpacity(); }, {100, 125, 150, 175, 200}},
        {"scale to", [&] { node->setScale(1); }, [] { return CCScaleTo::create(1, 3); },
         [&] { return node->getScaleY(); }, {1, 1.5f, 2, 2.5f, 3}},
        {"scale by", [&] { node->setScale(2); }, [] { return CCScaleBy::create(1, 0.5f); },
         [&] { return node->getScaleX(); }, {2, 1.75f, 1.5f, 1.25f, 1}},
        {"rotate by", [&] { node->setRotation(0); }, [] { return CCRotateBy::create(1, -360); },
         [&] { return node->getRotation(); }, {0, -90, -180, -270, -360}},
        {"rotate to, the short way", [&] { node->setRotation(350); }, [] { return CCRotateTo::create(1, 10); },
         [&] { return node->getRotation(); }, {350, 355, 360, 365, 370}},
        {"tint to", [&] { node->setColor(ccWHITE); }, [] { return CCTintTo::create(1, 55, 155, 255); },
         [&] { return (float)node->getColor().r; }, {255, 205, 155, 105, 55}},
    };
    for (const Case& c : cases) {
        // The state has to be set before the first tick, since that step takes the node's current
        // value as the start.
        c.setup();
        node->runAction(c.make());
        // Turning from 350 to 10 goes forward by 20 and not back by 340, so it ends at 370, which
        // is not folded back to 10. Scaling by 0.5 from 2 multiplies, giving 1 at the end.
        for (size_t f = 0; f < c.values.size(); ++f) {
            tick(0.25f);
            EXPECT_FLOAT_EQ(c.read(), c.values[f]) << c.name << ", frame " << f + 1;
        }
        EXPECT_EQ(node->numberOfRunningActions(), 0u) << c.name;
    }
}

TEST_F(ActionsTest, SequenceRunsCallActionsAtTheirPlace) {
    // The action only passes the pointer on, so the value must live until the call runs.
    static int data = 42;
    // The move fills 0 to 1 s and the delay 1 to 1.5 s. The calls take no time of their own, and
    // NULL closes the argument list.
    node->runAction(CCSequence::create(CCCallFuncN::create(rec, callfuncN_selector(Recorder::onNode)),
                                       CCMoveBy::create(1, CCPoint(100, 0)), call(), CCDelayTime::create(0.5f),
                                       CCCallFuncND::create(rec, callfuncND_selector(Recorder::onNodeData), &data),
                                       CCCallFuncO::create(rec, callfuncO_selector(Recorder::onObject), node),
                                       NULL));
    tick(0.25f);  // a call action at the front runs at the first step
    EXPECT_EQ(rec->log, (Log{"node:7"}));
    tick(0.25f, 3);
    EXPECT_EQ(rec->log, (Log{"node:7"}));
    EXPECT_FLOAT_EQ(node->getPositionX(), 75);
    tick(0.25f);  // 1 s: the move ends and the call behind it runs in the same frame
    EXPECT_EQ(rec->log, (Log{"node:7", "call"}));
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    // At 1.25 s the delay is still running, so nothing new may be logged.
    tick(0.25f);
    EXPECT_EQ(rec->log.size(), 2u);
    tick(0.25f);
    // At 1.5 s both remaining calls run in the same frame, in their order, and the sequence is
    // done.
    EXPECT_EQ(rec->log, (Log{"node:7", "call", "data:42", "object"}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SequenceOfOneAction) {
    CCSequence* single = CCSequence::create(CCMoveTo::create(0.5f, CCPoint(50, 0)), NULL);
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 0.5f);
    node->runAction(single);
    // Three frames stand at 0, 0.25 and 0.5 s, which just completes the move.
    tick(0.25f, 3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    CCArray* list = CCArray::create();
    // The only entry has no duration, so the whole sequence lasts 0 s and has to finish on its
    // first step.
    list->addObject(call());
    CCSequence* fromArray = CCSequence::create(list);
    ASSERT_NE(fromArray, nullptr);
    node->runAction(fromArray);
    tick(0.25f, 3);
    EXPECT_EQ(rec->log, (Log{"call"}));  // once, not once per frame

    // An empty list gives null instead of an empty sequence, so callers that build lists must
    // check the result.
    EXPECT_EQ(CCSequence::create(CCArray::create()), nullptr);
    EXPECT_EQ(CCSequence::create(nullptr, NULL), nullptr);
}

TEST_F(ActionsTest, CallAtTheEndOfASequenceRunsOnceWhenTheEndIsGivenTwice) {
    CCSequence* seq = CCSequence::create(CCMoveBy::create(1, CCPoint(10, 0)), call(), nullptr);
    // Steps the sequence by hand instead of through the scene, which allows the end to be given
    // twice in a row.
    seq->startWithTarget(node);
    seq->update(1);
    seq->update(1);
    EXPECT_EQ(rec->log.size(), 1u);
    // The move must not be applied a second time either, or x would be 20.
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
}

TEST_F(ActionsTest, RepeatForeverCarriesTheOvershootIntoTheNextRun) {
    node->runAction(CCRepeatForever::create(CCSequence::create(CCDelayTime::create(0.5f), call(), NULL)));
    tick(0.3f);   // first step
    // Ten frames make 3 s, enough for six runs of 0.5 s. If each run began anew at a frame, it
    // would take two frames, and only five would fit.
    tick(0.3f, 10);  // 3 s
    EXPECT_EQ(rec->log.size(), 6u);  // one run per 0.5 s, no drift from the 0.3 s frames
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, RepeatRunsEveryPassEvenInOneLongFrame) {
    // Three passes need 0.3 s, so the single frame of 1 s below covers them all and must still
    // make three calls.
    node->runAction(CCRepeat::create(CCSequence::create(CCDelayTime::create(0.1f), call(), NULL), 3));
    tick(0.05f);
    EXPECT_TRUE(rec->log.empty());
    tick(1.0f);
    EXPECT_EQ(rec->log.size(), 3u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    node->setPosition(CCPointZero);
    node->runAction(CCRepeat::create(CCMoveBy::create(0.5f, CCPoint(10, 0)), 4));
    // Five frames reach 1 s, which is two of the four passes, so x is 20.
    tick(0.25f, 5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 20);
    // Three more frames reach 1.75 s of the total 2 s, so the action must still be running.
    tick(0.25f, 3);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    tick(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 40);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, FinishedActionsAreReusedInNewSequences) {
    CCDelayTime* delay = CCDelayTime::create(0.5f);
    CCCallFunc* c = call();
    // Both actions are used again after their first sequence has ended, so the test holds its own
    // references to them.
    delay->retain();
    c->retain();
    node->runAction(CCSequence::create(delay, c, NULL));
    tick(0.25f, 3);
    EXPECT_EQ(rec->log.size(), 1u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // The same two objects stand in the sequence twice, so each has to start afresh for its second
    // turn. The calls are due at 0.5 s and 1 s.
    node->runAction(CCSequence::create(delay, c, delay, c, NULL));
    tick(0.25f);
    EXPECT_EQ(rec->log.size(), 1u);
    tick(0.25f, 2);
    EXPECT_EQ(rec->log.size(), 2u);
    tick(0.25f, 2);
    EXPECT_EQ(rec->log.size(), 3u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    delay->release();
    c->release();
}

TEST_F(ActionsTest, SpawnEndsWithItsLongestAction) {
    // The move is the longest with 1 s, which sets the length of the whole. The call has no
    // duration and runs at the first step.
    node->runAction(CCSpawn::create(CCMoveBy::create(1, CCPoint(100, 0)), CCFadeOut::create(0.5f), call(), NULL));
    tick(0.25f);
    EXPECT_EQ(rec->log.size(), 1u);
    tick(0.25f, 2);
    // At 0.5 s the fade is complete while the move is halfway. The fade must then hold its end
    // value until the move is done.
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    tick(0.25f, 2);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // Still one call, although the spawn went on stepping after the call was finished.
    EXPECT_EQ(rec->log.size(), 1u);
}

TEST_F(ActionsTest, TagsCountsAndStopping) {
    CCAction* spin = CCRepeatForever::create(CCRotateBy::create(1, 360));
    CCAction* move = CCMoveBy::create(1, CCPoint(100, 0));
    CCAction* fade = CCFadeOut::create(1);
    spin->setTag(105);
    move->setTag(105);
    fade->setTag(3);
    node->runAction(spin);
    node->runAction(move);
    node->runAction(fade);
    EXPECT_EQ(node->numberOfRunningActions(), 3u);
    // Two actions share the tag, and the one added first is found.
    EXPECT_EQ(node->getActionByTag(105), spin);

    node->stopActionByTag(105);  // the first match only
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    EXPECT_EQ(node->getActionByTag(105), move);
    node->stopAction(fade);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    // The stopped actions had not taken a step, so rotation and opacity are untouched. The
    // remaining move is at 0.5 s after three frames.
    tick(0.25f, 3);
    EXPECT_FLOAT_EQ(node->getRotation(), 0);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);

    // Stopping by tag from a call action inside the update (the move, added first, has
    // already taken this frame's step).
    rec->hook = [this] { node->stopActionByTag(105); };
    node->runAction(call());
    tick(0.25f);
    // The hook stops the move, and the call itself ends because it has no duration, so none are
    // left.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 75);
}

TEST_F(ActionsTest, ActionsOfANodeOffStageWaitAndTheNodeIsKeptAlive) {
    CCNode* loose = CCNode::create();
    loose->retain();
    // Taken as a starting point, because the count also includes the reference of the autorelease
    // pool.
    unsigned int refs = loose->retainCount();
    loose->runAction(CCMoveBy::create(0.5f, CCPoint(10, 0)));
    // Running an action adds one reference to its node, which keeps the node alive while the
    // action waits.
    EXPECT_EQ(loose->retainCount(), refs + 1);
    tick(0.25f, 4);
    // Four frames pass without effect, since the node is not on stage.
    EXPECT_FLOAT_EQ(loose->getPositionX(), 0);

    scene->addChild(loose);
    // The time spent off stage does not count: the move begins on entering and needs the usual
    // three frames for its 0.5 s.
    tick(0.25f, 3);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 10);
    EXPECT_EQ(loose->numberOfRunningActions(), 0u);
    scene->removeChild(loose, true);
    EXPECT_EQ(loose->retainCount(), 1u);  // the pool's reference went with the first frame
    loose->release();
}

TEST_F(ActionsTest, ChangesFromInsideTheUpdateAreSafe) {
    bool destroyed = false;
    WatchedNode* doomed = new WatchedNode(&destroyed);
    scene->addChild(doomed);
    // Leaves the scene as the owner, so that removing the node from inside the call leads to its
    // destruction.
    doomed->release();
    CCNode* stopped = CCNode::create();
    CCNode* started = CCNode::create();
    scene->addChild(stopped);
    scene->addChild(started);

    rec->hook = [&] {
        stopped->stopAllActions();
        started->runAction(CCMoveBy::create(0.5f, CCPoint(10, 0)));
        doomed->removeFromParentAndCleanup(true);
    };
    // Added before the action of the stopped node, so its call runs earlier in the frame. The move
    // at the end of the sequence would still be due when the node is removed, and must not be
    // applied to it.
    doomed->runAction(CCSequence::create(CCDelayTime::create(0.25f), call(), CCMoveBy::create(1, CCPoint(5, 5)), NULL));
    stopped->runAction(CCMoveBy::create(1, CCPoint(100, 0)));
    tick(0.25f);
    tick(0.25f);  // the call: removes its own node and stops the node that comes after it
    EXPECT_TRUE(destroyed);
    // Its first step left it at 0, and it was stopped before it could take the second step that
    // would have moved it to 25.
    EXPECT_FLOAT_EQ(stopped->getPositionX(), 0);
    EXPECT_EQ(stopped->numberOfRunningActions(), 0u);
    EXPECT_EQ(started->numberOfRunningActions(), 1u);
    tick(0.25f, 2);  // the new action took its first step in the frame that added it
    EXPECT_FLOAT_EQ(started->getPositionX(), 10);
}

TEST_F(ActionsTest, InstantActions) {
    node->setVisible(true);
    // The hiding belongs to the first step. The delay ends on the second frame, where the four
    // remaining actions run one after another.
    node->runAction(CCSequence::create(CCHide::create(), CCDelayTime::create(0.25f), CCShow::create(),
                                       CCPlace::create(CCPoint(5, 6)), CCToggleVisibility::create(),
                                       CCRemoveSelf::create(), NULL));
    tick(0.25f);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getParent(), scene);
    // The next frame removes the node from its parent, which would free it. This reference keeps
    // it readable for the checks.
    node->retain();
    tick(0.25f);
    EXPECT_FALSE(node->isVisible());  // shown, then toggled
    EXPECT_TRUE(node->getPosition().equals(CCPoint(5, 6)));
    EXPECT_EQ(node->getParent(), nullptr);
    node->release();
}

TEST_F(ActionsTest, CallActionsKeepTheirSelectorTargetAlive) {
    Recorder* target = new Recorder();
    CCCallFunc* c = CCCallFunc::create(target, callfunc_selector(Recorder::onCall));
    c->retain();
    target->release();  // only the action holds it now
    node->runAction(c);
    tick(0.25f);
    // The recorder can still be read here only because the action is held. Releasing the action
    // afterwards may destroy both.
    EXPECT_EQ(target->log.size(), 1u);
    c->release();
}

// A path action of the kind game code derives from CCBezierTo.
class PathAction : public CCBezierTo {
public:
    static PathAction* create(float d, const ccBezierConfig& c) {
        PathAction* a = new PathAction();
        // Sets up the object through the base class, then hands it to the pool, so a caller that
        // wants to keep it must retain it.
        a->initWithDuration(d, c);
        a->autorelease();
        return a;
    }
    void update(float t) override {
        // Read before the base step. By now the base has turned the end point into an offset from
        // the start, so (210, 20) from (10, 20) gives (200, 0).
        relativeEnd = m_sConfig.endPosition;
        start = m_startPosition;
        CCBezierTo::update(t);
        // Read after the base step, because that step writes the position it has just set.
        previous = m_previousPosition;
    }
    CCObject* copyWithZone(CCZone* pZone) override {
        PathAction* copy = new PathAction();
        // The zone hands the base class the object to fill. Without it the base would create a
        // plain CCBezierTo, and the derived update would be lost.
        CCZone zone(copy);
        CCBezierTo::copyWithZone(&zone);
        return copy;
    }
    // Not carried over by a copy. They are filled by the updates of the object that actually runs.
    CCPoint relativeEnd, start, previous;
};

TEST_F(ActionsTest, BezierPathsEndOnTheirEndPoint) {
    ccBezierConfig absolute = {CCPoint(210, 20), CCPoint(10, 220), CCPoint(210, 220)};
    // The same path as the absolute one, with the start point (10, 20) taken off each point, so
    // both runs must meet the same checks.
    ccBezierConfig relative = {CCPoint(200, 0), CCPoint(0, 200), CCPoint(200, 200)};
    for (int i = 0; i < 2; ++i) {
        node->setPosition(10, 20);
        node->runAction(i == 0 ? static_cast<CCAction*>(CCBezierTo::create(1, absolute))
                               : CCBezierBy::create(1, relative));
        tick(0.5f, 2);
        // At half time the control points weigh 3/8 each and the end 1/8. Relative to the start, x
        // is 75 + 25 = 100 and y is 75 + 75 = 150, which gives (110, 170).
        EXPECT_FLOAT_EQ(node->getPositionX(), 110);  // the curve's middle
        EXPECT_FLOAT_EQ(node->getPositionY(), 170);
        tick(0.5f);
        EXPECT_TRUE(node->getPosition().equals(CCPoint(210, 20)));
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }

    PathAction* original = PathAction::create(1, absolute);
    // Only the copy is run, so the points read later show that copying kept the derived type. The
    // caller owns the copy and releases it at the end.
    PathAction* copy = static_cast<PathAction*>(original->copy());  // kept to be read after its run
    node->setPosition(10, 20);
    node->runAction(CCSequence::create(copy, call(), NULL));
    tick(0.5f, 3);
    EXPECT_TRUE(copy->relativeEnd.equals(CCPoint(200, 0)));
    EXPECT_TRUE(copy->start.equals(CCPoint(10, 20)));
    EXPECT_TRUE(copy->previous.equals(CCPoint(210, 20)));
    EXPECT_TRUE(node->getPosition().equals(CCPoint(210, 20)));
    EXPECT_EQ(rec->log.size(), 1u);
    copy->release();
}

TEST_F(ActionsTest, CopiesRunIndependently) {
    CCNode* other = CCNode::create();
    scene->addChild(other);
    CCSequence* original = CCSequence::create(CCMoveBy::create(0.5f, CCPoint(10, 0)), call(), NULL);
    original->setTag(9);
    // The copy has its own move and call inside but reports to the same recorder. It comes with a
    // reference, which goes to the pool in the next step.
    CCActionInterval* copy = static_cast<CCActionInterval*>(original->copy());
    copy->autorelease();
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);

    node->runAction(CCRepeatForever::create(copy));
    other->runAction(original);
    // Five frames make 1 s. The repeated copy passes twice and the original once, which explains
    // the three calls.
    tick(0.25f, 5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 20);  // two passes
    EXPECT_FLOAT_EQ(other->getPositionX(), 10);
    EXPECT_EQ(rec->log.size(), 3u);
}

// ---- frame animations -----------------------------------------------------------------------

// Frames told apart by the x of their rectangles.
CCSpriteFrame* frameAt(float x) { return CCSpriteFrame::createWithTexture(nullptr, CCRect(x, 0, 8, 8)); }

CCAnimationFrame* animationFrame(float x, float units) {
    CCAnimationFrame* f = new CCAnimationFrame();
    // The units say how many delay units the frame stays on screen, so a frame with 2 lasts twice
    // as long as one with 1.
    f->initWithSpriteFrame(frameAt(x), units, nullptr);
    f->autorelease();
    return f;
}

TEST_F(ActionsTest, AnimateShowsEachFrameForItsUnitsAndStaysOnTheLast) {
    CCSprite* sprite = CCSprite::create();
    scene->addChild(sprite);
    CCArray* frames = CCArray::create();
    frames->addObject(animationFrame(0, 1));
    frames->addObject(animationFrame(10, 2));
    frames->addObject(animationFrame(20, 1));
    // The units 1, 2 and 1 with 0.1 s each make 0.4 s for a pass, and the two passes give the 0.8
    // s of the animate action.
    CCAnimation* animation = CCAnimation::create(frames, 0.1f, 2);
    frames->removeAllObjects();  // the animation keeps its own list
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);  // one pass
    CCAnimate* animate = CCAnimate::create(animation);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);

    sprite->runAction(animate);
    // The second pass begins at 0.4 s, on the fifth frame. At 0.8 s the action ends on the last
    // picture and does not return to the first.
    const float shown[] = {0, 10, 10, 20, 0, 10, 10, 20, 20};  // frames of 0.1 s, first step included
    for (size_t f = 0; f < sizeof(shown) / sizeof(shown[0]); ++f) {
        tick(0.1f);
        EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, shown[f]) << "frame " << f + 1;
    }
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    tick(0.1f);
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 20);
}

TEST_F(ActionsTest, AnimateWithEndlessLoopCountAndMissingFrames) {
    CCSprite* sprite = CCSprite::create();
    scene->addChild(sprite);
    CCArray* frames = CCArray::create();
    frames->addObject(animationFrame(0, 1));
    CCAnimationFrame* missing = new CCAnimationFrame();
    missing->initWithSpriteFrame(nullptr, 1, nullptr);  // a frame the sheet did not have
    frames->addObject(missing);
    missing->release();
    frames->addObject(animationFrame(20, 1));
    // The loop count is the largest 32-bit value, so adding 1 to it in that type would give 0.
    // Three units of 0.1 s times this count give about 1.29 billion seconds.
    CCAnimate* animate = CCAnimate::create(CCAnimation::create(frames, 0.1f, 4294967295u));
    EXPECT_GT(animate->getDuration(), 1e8f);  // no wrap-around of the loop count

    sprite->runAction(animate);
    // The missing picture still takes up its 0.1 s, during which the one before it stays, hence
    // the doubled 0.
    const float shown[] = {0, 0, 20, 0, 0, 20, 0};
    for (size_t f = 0; f < sizeof(shown) / sizeof(shown[0]); ++f) {
        tick(0.1f);
        EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, shown[f]) << "frame " << f + 1;
    }
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);

    // Built from sprite frames: one unit each; no frames at all is done at once.
    CCArray* spriteFrames = CCArray::create();
    spriteFrames->addObject(frameAt(30));
    spriteFrames->addObject(frameAt(40));
    CCAnimation* simple = CCAnimation::createWithSpriteFrames(spriteFrames, 0.13f);
    EXPECT_FLOAT_EQ(simple->getDuration(), 0.26f);
    // Changing the loop count affects animate actions made afterwards: 1000 passes of 0.26 s make
    // 260 s.
    simple->setLoops(1000);
    EXPECT_FLOAT_EQ(CCAnimate::create(simple)->getDuration(), 260);
    // The endless animation has to go first, or the count at the end could not drop to 0.
    sprite->stopAllActions();
    sprite->runAction(CCAnimate::create(CCAnimation::createWithSpriteFrames(CCArray::create(), 0.1f)));
    tick(0.1f);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, AnimationCacheLooksUpByName) {
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    CCAnimation* water = CCAnimation::create();
    CCAnimation* other = CCAnimation::create();
    cache->addAnimation(water, "water");
    EXPECT_EQ(cache->animationByName("water"), water);
    // An unknown name gives null, so callers must check before building an animate action from the
    // result.
    EXPECT_EQ(cache->animationByName("fish1"), nullptr);
    // Adding under a name already in use replaces the earlier entry.
    cache->addAnimation(other, "water");
    EXPECT_EQ(cache->animationByName("water"), other);
    // The cache is a shared object, so removing the entry also keeps it from showing up in later
    // lookups.
    cache->removeAnimationByName("water");
    EXPECT_EQ(cache->animationByName("water"), nullptr);
}

}  // namespace
