/*
 * Implements actions that run over time. step adds up frame times and turns them into a progress
 * value t from 0 to 1, and update(t) applies that progress to the target. Sequences, spawns and
 * repeats are actions themselves: their update maps t to seconds and drives the retained inner
 * actions, which is why those inner actions receive update calls and not step. startWithTarget
 * must come before update, because it records the state from which moves, scales, rotations and
 * fades are calculated. Copies go through the CCZone chain and begin with a fresh clock.
 */
#include "CCActionInterval.h"
#include <algorithm>
#include <cmath>
#include "ActionSupport.h"
#include "CCActionInstant.h"
#include "CCAnimation.h"
#include "CCNode.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"

NS_CC_BEGIN

using actions::copyObject;
using actions::kTimeEpsilon;

namespace {

// The inner max lifts negative values to 0 and the outer min caps at 1, so rounding in the
// callers' divisions cannot push progress out of range.
float clamp01(double v) { return (float)std::min(1.0, std::max(0.0, v)); }

// At the end the target value is returned itself, because from + (to - from) can miss it by a
// float rounding error.
float lerp(float from, float to, float t) { return t >= 1 ? to : from + (to - from) * t; }

// Fills a one-action sequence or spawn; does nothing.
class ExtraAction : public CCActionInstant {
public:
    static ExtraAction* create() {
        ExtraAction* a = new ExtraAction();
        a->autorelease();
        return a;
    }
    // The no-op needs its own copy method: copying a one-action sequence copies both halves, and
    // the copied filler must be an ExtraAction too.
    CCObject* copyWithZone(CCZone* pZone) override {
        ExtraAction* copy = copyObject<ExtraAction>(pZone);
        CCZone zone(copy);
        CCActionInstant::copyWithZone(&zone);
        return copy;
    }
};

// Collects the actions of a null-terminated argument list.
std::vector<CCFiniteTimeAction*> collect(CCFiniteTimeAction* first, va_list args) {
    std::vector<CCFiniteTimeAction*> list;
    // The list ends at the first null, so callers must close their arguments with one; without it
    // va_arg would read past what was passed.
    for (CCFiniteTimeAction* a = first; a; a = va_arg(args, CCFiniteTimeAction*)) list.push_back(a);
    return list;
}

std::vector<CCFiniteTimeAction*> collect(CCArray* array) {
    std::vector<CCFiniteTimeAction*> list;
    if (!array) return list;
    // Entries that are not finite-time actions, null ones included, are skipped without an error.
    for (CCObject* o : array->data)
        if (CCFiniteTimeAction* a = dynamic_cast<CCFiniteTimeAction*>(o)) list.push_back(a);
    return list;
}

// Folds a list into nested pairs: ((a, b), c) ...; a single action is paired with a no-op.
template <class T>
T* foldPairs(const std::vector<CCFiniteTimeAction*>& list) {
    // An empty list gives null, which the create functions pass on to their callers.
    if (list.empty()) return nullptr;
    if (list.size() == 1) return T::createWithTwoActions(list[0], ExtraAction::create());
    CCFiniteTimeAction* prev = list[0];
    // For a, b, c this makes (a, b) and then ((a, b), c). Each pair retains its parts, so only the
    // outermost one needs to be held. If a pair could not be made, prev would be null and the
    // following pair would fail as well.
    for (size_t i = 1; i < list.size(); ++i) prev = T::createWithTwoActions(prev, list[i]);
    return static_cast<T*>(prev);
}

// A new reference to a copy of the action.
CCFiniteTimeAction* copyOf(CCFiniteTimeAction* a) { return static_cast<CCFiniteTimeAction*>(a->copy()); }

}  // namespace

// ---- CCActionInterval -------------------------------------------------------------------

CCActionInterval* CCActionInterval::create(float d) {
    CCActionInterval* a = new CCActionInterval();
    a->initWithDuration(d);
    a->autorelease();
    return a;
}

bool CCActionInterval::initWithDuration(float d) {
    // Negative durations become 0, and a zero-length action reaches its end on its first step.
    m_fDuration = d > 0 ? d : 0;
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

// At least one step is required, so an action of zero duration still gets its update before it
// counts as done.
bool CCActionInterval::isDone() { return !m_bFirstTick && m_elapsed + kTimeEpsilon >= m_fDuration; }

void CCActionInterval::step(float dt) {
    if (m_bFirstTick) {
        // The first step only starts the clock: its dt is discarded and update sees the starting
        // point, or the end if the duration is 0. With steps of 0.1 s, a 0.3 s action therefore
        // ends on the fourth step.
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    // The end test comes before the division, so a zero duration never divides, and a sum that
    // falls just short of the duration still delivers exactly 1.
    update(m_elapsed + kTimeEpsilon >= m_fDuration ? 1.0f : clamp01(m_elapsed / m_fDuration));
}

void CCActionInterval::startWithTarget(CCNode* pTarget) {
    CCFiniteTimeAction::startWithTarget(pTarget);
    // Resetting the clock here lets the same action object be run again.
    m_elapsed = 0;
    m_bFirstTick = true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone) {
    CCActionInterval* copy = copyObject<CCActionInterval>(pZone);
    CCZone zone(copy);
    CCFiniteTimeAction::copyWithZone(&zone);
    // This also resets the elapsed time, so copying a half-finished action gives one that starts
    // from the beginning.
    copy->initWithDuration(m_fDuration);
    return copy;
}

// Null means "cannot be reversed". Sequences, spawns and repeats check for it and return null in
// turn.
CCActionInterval* CCActionInterval::reverse() { return nullptr; }

// ---- CCSequence ---------------------------------------------------------------------------

CCSequence::~CCSequence() {
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

CCSequence* CCSequence::create(CCFiniteTimeAction* pAction1, ...) {
    va_list args;
    va_start(args, pAction1);
    CCSequence* s = createWithVariableList(pAction1, args);
    va_end(args);
    return s;
}

CCSequence* CCSequence::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return foldPairs<CCSequence>(collect(pAction1, args));
}

CCSequence* CCSequence::create(CCArray* arrayOfActions) { return foldPairs<CCSequence>(collect(arrayOfActions)); }

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    CCSequence* s = new CCSequence();
    if (!s->initWithTwoActions(pActionOne, pActionTwo)) {
        // The object has not been autoreleased yet, so on failure it must be deleted directly.
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    if (!pActionOne || !pActionTwo) return false;
    CCActionInterval::initWithDuration(pActionOne->getDuration() + pActionTwo->getDuration());
    // New actions are retained before old ones are released, so initialising again with an action
    // already held does not destroy it.
    pActionOne->retain();
    pActionTwo->retain();
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
    m_pActions[0] = pActionOne;
    m_pActions[1] = pActionTwo;
    return true;
}

void CCSequence::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // -1 means that neither half has been started; update uses it to tell a skipped first half
    // from one that was running.
    m_last = -1;
    m_bLastAtEnd = false;
}

void CCSequence::stop() {
    // Only the half that ran last can still be active, as update stops the first before it starts
    // the second. With no update yet there is nothing to stop.
    if (m_last != -1) m_pActions[m_last]->stop();
    CCActionInterval::stop();
}

void CCSequence::update(float t) {
    const double d0 = m_pActions[0]->getDuration();
    const double d1 = m_pActions[1]->getDuration();
    const double s = (double)t * m_fDuration;  // seconds into the sequence
    int found;
    float newT;
    // With halves of 1 s and 3 s, t = 0.5 is 2 s in, so the second half runs at (2 - 1) / 3, about
    // 0.33. A time within the epsilon of d0 already belongs to the second half, and so does a
    // first half of zero length.
    if (t < 1 && s + kTimeEpsilon < d0) {
        found = 0;
        newT = clamp01(s / d0);
    } else {
        found = 1;
        // A second half without duration jumps straight to its end, which also avoids dividing by
        // zero.
        newT = (t >= 1 || d1 <= 0) ? 1.0f : clamp01((s - d0) / d1);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first action was skipped over (it takes no time, or the frame was long).
            m_pActions[0]->startWithTarget(m_pTarget);
            // Even when skipped, the first action is started, finished and stopped, so a call
            // action still fires and a move still leaves the node at its end point.
            m_pActions[0]->update(1);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            // The first half gets its exact end before the second starts, because the second reads
            // its starting state from the target.
            m_pActions[0]->update(1);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // Time went backwards (a parent restarted us without startWithTarget).
        m_pActions[1]->update(0);
        // The rewound second half is put back to its start before the first half is started again.
        m_pActions[1]->stop();
    }
    // The action was already given its end: don't run it (a call action, say) twice.
    if (found == m_last && m_bLastAtEnd && newT >= 1) return;
    // A half is started only on entering it; starting it on each update would record the starting
    // state again and again.
    if (found != m_last) m_pActions[found]->startWithTarget(m_pTarget);
    m_pActions[found]->update(newT);
    m_last = found;
    // Remembering that the end was delivered lets the check above drop a repeated end, while an
    // earlier time still gets through.
    m_bLastAtEnd = newT >= 1;
}

CCObject* CCSequence::copyWithZone(CCZone* pZone) {
    CCSequence* copy = copyObject<CCSequence>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    // Both halves are copied, since an action holds the state of its own run and cannot be shared.
    // copyOf returns an owned reference and initWithTwoActions retains its own, so ours is
    // released afterwards.
    CCFiniteTimeAction* a = copyOf(m_pActions[0]);
    CCFiniteTimeAction* b = copyOf(m_pActions[1]);
    copy->initWithTwoActions(a, b);
    a->release();
    b->release();
    return copy;
}

CCActionInterval* CCSequence::reverse() {
    // Running backwards means the second half goes first, each half reversed. If either cannot be
    // reversed, neither can the sequence.
    CCFiniteTimeAction* a = m_pActions[1]->reverse();
    CCFiniteTimeAction* b = m_pActions[0]->reverse();
    return (a && b) ? createWithTwoActions(a, b) : nullptr;
}

// ---- CCSpawn ------------------------------------------------------------------------------

CCSpawn::~CCSpawn() {
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

CCSpawn* CCSpawn::create(CCFiniteTimeAction* pAction1, ...) {
    va_list args;
    va_start(args, pAction1);
    CCSpawn* s = createWithVariableList(pAction1, args);
    va_end(args);
    return s;
}

CCSpawn* CCSpawn::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return foldPairs<CCSpawn>(collect(pAction1, args));
}

CCSpawn* CCSpawn::create(CCArray* arrayOfActions) { return foldPairs<CCSpawn>(collect(arrayOfActions)); }

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    CCSpawn* s = new CCSpawn();
    if (!s->initWithTwoActions(pAction1, pAction2)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    if (!pAction1 || !pAction2) return false;
    float d1 = pAction1->getDuration();
    float d2 = pAction2->getDuration();
    CCActionInterval::initWithDuration(std::max(d1, d2));
    CCFiniteTimeAction* one = pAction1;
    CCFiniteTimeAction* two = pAction2;
    // The shorter action is padded with a delay so that both halves last equally long and can take
    // the same t. For 2 s and 0.5 s, the second becomes a sequence of 0.5 s plus a 1.5 s delay.
    if (d1 > d2)
        two = CCSequence::createWithTwoActions(pAction2, CCDelayTime::create(d1 - d2));
    else if (d2 > d1)
        one = CCSequence::createWithTwoActions(pAction1, CCDelayTime::create(d2 - d1));
    // The retained objects may be the new padded sequences rather than the arguments, so it is one
    // and two that must be kept.
    one->retain();
    two->retain();
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
    m_pOne = one;
    m_pTwo = two;
    return true;
}

void CCSpawn::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_bAtEnd = false;
    // Both halves start from the target's state before either has changed it.
    m_pOne->startWithTarget(pTarget);
    m_pTwo->startWithTarget(pTarget);
}

void CCSpawn::stop() {
    // The inner actions are stopped first, while the spawn still has its own target.
    m_pOne->stop();
    m_pTwo->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(float t) {
    // A second call with the end value is ignored, so a call action inside does not fire twice.
    if (m_bAtEnd && t >= 1) return;
    m_pOne->update(t);
    m_pTwo->update(t);
    m_bAtEnd = t >= 1;
}

CCObject* CCSpawn::copyWithZone(CCZone* pZone) {
    CCSpawn* copy = copyObject<CCSpawn>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    // The halves are copied with the padding they already carry.
    CCFiniteTimeAction* a = copyOf(m_pOne);
    CCFiniteTimeAction* b = copyOf(m_pTwo);
    copy->initWithTwoActions(a, b);
    a->release();
    b->release();
    return copy;
}

CCActionInterval* CCSpawn::reverse() {
    // A padded half is a sequence, so its reverse puts the delay first. The shorter action then
    // plays at the end, a true mirror of the forward run.
    CCFiniteTimeAction* a = m_pOne->reverse();
    CCFiniteTimeAction* b = m_pTwo->reverse();
    return (a && b) ? createWithTwoActions(a, b) : nullptr;
}

// ---- CCRepeat -----------------------------------------------------------------------------

CCRepeat::~CCRepeat() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeat* CCRepeat::create(CCFiniteTimeAction* pAction, unsigned int times) {
    CCRepeat* r = new CCRepeat();
    if (!r->initWithAction(pAction, times)) {
        delete r;
        return nullptr;
    }
    r->autorelease();
    return r;
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* pAction, unsigned int times) {
    if (!pAction) return false;
    // Zero repeats give zero duration, and the inner action is then never started, updated or
    // stopped.
    CCActionInterval::initWithDuration(pAction->getDuration() * (float)times);
    m_uTimes = times;
    m_uTotal = 0;
    pAction->retain();
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = pAction;
    return true;
}

void CCRepeat::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_uTotal = 0;
    // The first run is started here; update starts each later one after it has finished the run
    // before.
    if (m_uTimes > 0) m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeat::stop() {
    // Once all runs are complete, update has already stopped the inner action, so it must not be
    // stopped again.
    if (m_uTotal < m_uTimes) m_pInnerAction->stop();
    CCActionInterval::stop();
}

void CCRepeat::update(float t) {
    if (m_uTotal >= m_uTimes) return;
    const double d = m_pInnerAction->getDuration();
    const double s = (double)t * m_fDuration;
    unsigned int reached = m_uTimes;
    // At the end, or when the inner action takes no time, all runs count as reached and the loop
    // below completes them in this one call.
    if (t < 1 && d > 0) {
        // With an inner duration of 0.5 s and 3 repeats, t = 0.7 is 1.05 s in: two runs are
        // complete and the third stands at 0.05 / 0.5 = 0.1.
        double runs = std::floor((s + kTimeEpsilon) / d);
        if (runs < (double)m_uTimes) reached = (unsigned int)runs;
    }
    // Every run that ended during this step is finished in order (a long frame may end several).
    while (m_uTotal < reached) {
        m_pInnerAction->update(1);
        m_pInnerAction->stop();
        ++m_uTotal;
        // No new run is started after the last one, in keeping with the check in stop.
        if (m_uTotal < m_uTimes) m_pInnerAction->startWithTarget(m_pTarget);
    }
    // Reaching this with runs left implies d > 0, so the division holds. The epsilon can count a
    // run as ended slightly early, making the difference a little negative, which clamp01 turns
    // into 0.
    if (m_uTotal < m_uTimes) m_pInnerAction->update(clamp01((s - m_uTotal * d) / d));
}

CCObject* CCRepeat::copyWithZone(CCZone* pZone) {
    CCRepeat* copy = copyObject<CCRepeat>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    CCFiniteTimeAction* inner = copyOf(m_pInnerAction);
    copy->initWithAction(inner, m_uTimes);
    inner->release();
    return copy;
}

CCActionInterval* CCRepeat::reverse() {
    CCFiniteTimeAction* inner = m_pInnerAction->reverse();
    return inner ? create(inner, m_uTimes) : nullptr;
}

// ---- CCRepeatForever ----------------------------------------------------------------------

CCRepeatForever::~CCRepeatForever() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeatForever* CCRepeatForever::create(CCActionInterval* pAction) {
    CCRepeatForever* r = new CCRepeatForever();
    if (!r->initWithAction(pAction)) {
        delete r;
        return nullptr;
    }
    r->autorelease();
    return r;
}

bool CCRepeatForever::initWithAction(CCActionInterval* pAction) {
    if (!pAction) return false;
    // No duration is set for the repeating action itself; its timing comes entirely from the inner
    // action's clock.
    pAction->retain();
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = pAction;
    return true;
}

void CCRepeatForever::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeatForever::stop() {
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

void CCRepeatForever::step(float dt) {
    // The inner action is driven through step rather than update, so it keeps its own elapsed time
    // and decides when a run is over.
    m_pInnerAction->step(dt);
    if (!m_pInnerAction->isDone()) return;
    // Start the next run and hand it the time left over from this frame.
    double over = (double)m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
    // The restart clears the elapsed time, so the leftover had to be worked out before it. A 1 s
    // run found at 1.03 s leaves 0.03 s.
    m_pInnerAction->startWithTarget(m_pTarget);
    if (m_pInnerAction->getDuration() <= kTimeEpsilon) return;  // runs again next frame
    // The first step after a start throws its dt away, so an empty step is spent on it; only then
    // does the leftover count.
    m_pInnerAction->step(0);
    if (over > 0) m_pInnerAction->step((float)over);
}

CCObject* CCRepeatForever::copyWithZone(CCZone* pZone) {
    CCRepeatForever* copy = copyObject<CCRepeatForever>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    CCActionInterval* inner = static_cast<CCActionInterval*>(m_pInnerAction->copy());
    copy->initWithAction(inner);
    inner->release();
    return copy;
}

CCActionInterval* CCRepeatForever::reverse() {
    // Only an interval action that supplies a reverse can be repeated backwards; null is passed
    // on.
    CCActionInterval* inner = m_pInnerAction->reverse();
    return inner ? create(inner) : nullptr;
}

// ---- moves --------------------------------------------------------------------------------

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    CCMoveBy* a = new CCMoveBy();
    a->initWithDuration(duration, deltaPosition);
    a->autorelease();
    return a;
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition) {
    CCActionInterval::initWithDuration(duration);
    m_positionDelta = deltaPosition;
    return true;
}

void CCMoveBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // The target must not be null here. The move is relative, so its origin is wherever the node
    // stands at the start.
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

void CCMoveBy::update(float t) {
    if (!m_pTarget) return;
    // Each position is calculated from the start and not added to the last one, so rounding errors
    // don't build up. It also overwrites position changes made by others during the move.
    m_previousPosition = m_startPosition + m_positionDelta * t;
    m_pTarget->setPosition(m_previousPosition);
}

CCObject* CCMoveBy::copyWithZone(CCZone* pZone) {
    CCMoveBy* copy = copyObject<CCMoveBy>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_positionDelta);
    return copy;
}

CCActionInterval* CCMoveBy::reverse() { return create(m_fDuration, -m_positionDelta); }

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position) {
    CCMoveTo* a = new CCMoveTo();
    a->initWithDuration(duration, position);
    a->autorelease();
    return a;
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position) {
    CCActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

void CCMoveTo::startWithTarget(CCNode* pTarget) {
    CCMoveBy::startWithTarget(pTarget);
    // The offset is known only once the start is: from (10, 0) to (50, 20) it is (40, 20). The
    // base class then moves by it.
    m_positionDelta = m_endPosition - m_startPosition;
}

void CCMoveTo::update(float t) {
    if (!m_pTarget) return;
    if (t < 1) {
        CCMoveBy::update(t);
        return;
    }
    // The last step sets the requested point itself, as start plus offset may differ from it by
    // rounding.
    m_previousPosition = m_endPosition;
    m_pTarget->setPosition(m_endPosition);
}

CCObject* CCMoveTo::copyWithZone(CCZone* pZone) {
    CCMoveTo* copy = copyObject<CCMoveTo>(pZone);
    CCZone zone(copy);
    // The interval's copy is called directly, passing over the relative move's, because the offset
    // is worked out anew at each start.
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_endPosition);
    return copy;
}

// ---- Bezier curves ------------------------------------------------------------------------

static float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    // The four weights always add up to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so values 0,
    // 0, 100, 100 give 50.
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

CCBezierBy* CCBezierBy::create(float t, const ccBezierConfig& c) {
    CCBezierBy* a = new CCBezierBy();
    a->initWithDuration(t, c);
    a->autorelease();
    return a;
}

bool CCBezierBy::initWithDuration(float t, const ccBezierConfig& c) {
    CCActionInterval::initWithDuration(t);
    m_sConfig = c;
    return true;
}

void CCBezierBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

void CCBezierBy::update(float t) {
    if (!m_pTarget) return;
    // The curve begins at 0 because its points are offsets from the start position, which is added
    // below.
    float x = bezierAt(0, m_sConfig.controlPoint_1.x, m_sConfig.controlPoint_2.x, m_sConfig.endPosition.x, t);
    float y = bezierAt(0, m_sConfig.controlPoint_1.y, m_sConfig.controlPoint_2.y, m_sConfig.endPosition.y, t);
    m_previousPosition = m_startPosition + CCPoint(x, y);
    m_pTarget->setPosition(m_previousPosition);
}

CCObject* CCBezierBy::copyWithZone(CCZone* pZone) {
    CCBezierBy* copy = copyObject<CCBezierBy>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_sConfig);
    return copy;
}

CCActionInterval* CCBezierBy::reverse() {
    ccBezierConfig r;
    r.endPosition = -m_sConfig.endPosition;
    // The way back begins at the old end, so the control points swap places and are measured from
    // there. For end (100, 0) with controls (20, 50) and (80, 50), the reverse has end (-100, 0)
    // with controls (-20, 50) and (-80, 50).
    r.controlPoint_1 = m_sConfig.controlPoint_2 - m_sConfig.endPosition;
    r.controlPoint_2 = m_sConfig.controlPoint_1 - m_sConfig.endPosition;
    return create(m_fDuration, r);
}

CCBezierTo* CCBezierTo::create(float t, const ccBezierConfig& c) {
    CCBezierTo* a = new CCBezierTo();
    a->initWithDuration(t, c);
    a->autorelease();
    return a;
}

bool CCBezierTo::initWithDuration(float t, const ccBezierConfig& c) {
    CCActionInterval::initWithDuration(t);
    m_sToConfig = c;
    return true;
}

void CCBezierTo::startWithTarget(CCNode* pTarget) {
    CCBezierBy::startWithTarget(pTarget);
    // The absolute points are turned into offsets for the base class. The originals stay in
    // m_sToConfig, so a new start from another position and a copy both work from the values
    // given.
    m_sConfig.controlPoint_1 = m_sToConfig.controlPoint_1 - m_startPosition;
    m_sConfig.controlPoint_2 = m_sToConfig.controlPoint_2 - m_startPosition;
    m_sConfig.endPosition = m_sToConfig.endPosition - m_startPosition;
}

void CCBezierTo::update(float t) {
    if (!m_pTarget) return;
    if (t < 1) {
        CCBezierBy::update(t);
        return;
    }
    // The end point is set directly, free of the rounding from subtracting and adding the start.
    m_previousPosition = m_sToConfig.endPosition;
    m_pTarget->setPosition(m_previousPosition);
}

CCObject* CCBezierTo::copyWithZone(CCZone* pZone) {
    CCBezierTo* copy = copyObject<CCBezierTo>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_sToConfig);
    return copy;
}

// ---- scales -------------------------------------------------------------------------------

CCScaleTo* CCScaleTo::create(float duration, float s) { return create(duration, s, s); }

CCScaleTo* CCScaleTo::create(float duration, float sx, float sy) {
    CCScaleTo* a = new CCScaleTo();
    a->initWithDuration(duration, sx, sy);
    a->autorelease();
    return a;
}

bool CCScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s); }

bool CCScaleTo::initWithDuration(float duration, float sx, float sy) {
    CCActionInterval::initWithDuration(duration);
    m_fScaleX = sx;
    m_fScaleY = sy;
    return true;
}

void CCScaleTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_fStartScaleX = pTarget->getScaleX();
    m_fStartScaleY = pTarget->getScaleY();
    // The end scale has its own fields, apart from the requested one, so that the relative version
    // can replace it without losing its factors.
    m_fEndScaleX = m_fScaleX;
    m_fEndScaleY = m_fScaleY;
}

void CCScaleTo::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setScaleX(lerp(m_fStartScaleX, m_fEndScaleX, t));
    m_pTarget->setScaleY(lerp(m_fStartScaleY, m_fEndScaleY, t));
}

CCObject* CCScaleTo::copyWithZone(CCZone* pZone) {
    CCScaleTo* copy = copyObject<CCScaleTo>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_fScaleX, m_fScaleY);
    return copy;
}

CCScaleBy* CCScaleBy::create(float duration, float s) { return create(duration, s, s); }

CCScaleBy* CCScaleBy::create(float duration, float sx, float sy) {
    CCScaleBy* a = new CCScaleBy();
    a->initWithDuration(duration, sx, sy);
    a->autorelease();
    return a;
}

void CCScaleBy::startWithTarget(CCNode* pTarget) {
    CCScaleTo::startWithTarget(pTarget);
    // This must follow the base start, which reads the current scale and fills in absolute ends. A
    // node at scale 2 with factor 1.5 ends at 3.
    m_fEndScaleX = m_fStartScaleX * m_fScaleX;
    m_fEndScaleY = m_fStartScaleY * m_fScaleY;
}

CCObject* CCScaleBy::copyWithZone(CCZone* pZone) {
    CCScaleBy* copy = copyObject<CCScaleBy>(pZone);
    CCZone zone(copy);
    // The factors live in the base class's fields, so its copy method sets them on this object and
    // nothing is left to add.
    CCScaleTo::copyWithZone(&zone);
    return copy;
}

CCActionInterval* CCScaleBy::reverse() {
    // A factor of 0 has no inverse, so such an action cannot be reversed. A factor of 4 reverses
    // to 0.25.
    if (m_fScaleX == 0 || m_fScaleY == 0) return nullptr;
    return create(m_fDuration, 1 / m_fScaleX, 1 / m_fScaleY);
}

// ---- rotations ----------------------------------------------------------------------------

CCRotateTo* CCRotateTo::create(float duration, float deltaAngle) {
    CCRotateTo* a = new CCRotateTo();
    a->initWithDuration(duration, deltaAngle);
    a->autorelease();
    return a;
}

bool CCRotateTo::initWithDuration(float duration, float deltaAngle) {
    CCActionInterval::initWithDuration(duration);
    m_fDstAngle = deltaAngle;
    return true;
}

void CCRotateTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // fmod drops whole turns but keeps the sign, so -450 becomes -90.
    m_fStartAngle = std::fmod(pTarget->getRotation(), 360.0f);
    m_fDiffAngle = m_fDstAngle - m_fStartAngle;
    // This picks the shorter way round: from 350 to 10 the difference is -340, which becomes +20.
    // The node then ends at 370, the same heading as 10, so its rotation can finish outside
    // 0..360.
    if (m_fDiffAngle > 180) m_fDiffAngle -= 360;
    if (m_fDiffAngle < -180) m_fDiffAngle += 360;
}

void CCRotateTo::update(float t) {
    if (m_pTarget) m_pTarget->setRotation(m_fStartAngle + m_fDiffAngle * t);
}

CCObject* CCRotateTo::copyWithZone(CCZone* pZone) {
    CCRotateTo* copy = copyObject<CCRotateTo>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_fDstAngle);
    return copy;
}

CCRotateBy* CCRotateBy::create(float duration, float deltaAngle) {
    CCRotateBy* a = new CCRotateBy();
    a->initWithDuration(duration, deltaAngle);
    a->autorelease();
    return a;
}

bool CCRotateBy::initWithDuration(float duration, float deltaAngle) {
    CCActionInterval::initWithDuration(duration);
    m_fAngle = deltaAngle;
    return true;
}

void CCRotateBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Unlike the absolute rotation, the angle is not reduced, so 720 really makes two turns.
    m_fStartAngle = pTarget->getRotation();
}

void CCRotateBy::update(float t) {
    if (m_pTarget) m_pTarget->setRotation(m_fStartAngle + m_fAngle * t);
}

CCObject* CCRotateBy::copyWithZone(CCZone* pZone) {
    CCRotateBy* copy = copyObject<CCRotateBy>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_fAngle);
    return copy;
}

CCActionInterval* CCRotateBy::reverse() { return create(m_fDuration, -m_fAngle); }

// ---- fades and tints ----------------------------------------------------------------------

CCFadeIn* CCFadeIn::create(float d) {
    CCFadeIn* a = new CCFadeIn();
    a->initWithDuration(d);
    a->autorelease();
    return a;
}

void CCFadeIn::update(float t) {
    // The fade always runs from 0 to 255 whatever the node's opacity was. The cast cuts off the
    // fraction: t = 0.5 gives 127.
    if (m_pTarget) m_pTarget->setOpacity((GLubyte)(255 * t));
}

CCObject* CCFadeIn::copyWithZone(CCZone* pZone) {
    CCFadeIn* copy = copyObject<CCFadeIn>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    return copy;
}

CCActionInterval* CCFadeIn::reverse() { return CCFadeOut::create(m_fDuration); }

CCFadeOut* CCFadeOut::create(float d) {
    CCFadeOut* a = new CCFadeOut();
    a->initWithDuration(d);
    a->autorelease();
    return a;
}

void CCFadeOut::update(float t) {
    // This begins at 255 even if the node was already partly transparent, and ends at 0.
    if (m_pTarget) m_pTarget->setOpacity((GLubyte)(255 * (1 - t)));
}

CCObject* CCFadeOut::copyWithZone(CCZone* pZone) {
    CCFadeOut* copy = copyObject<CCFadeOut>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    return copy;
}

CCActionInterval* CCFadeOut::reverse() { return CCFadeIn::create(m_fDuration); }

CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity) {
    CCFadeTo* a = new CCFadeTo();
    a->initWithDuration(duration, opacity);
    a->autorelease();
    return a;
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity) {
    CCActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

void CCFadeTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Unlike the two fades above, this one continues from the node's present opacity.
    m_fromOpacity = pTarget->getOpacity();
}

void CCFadeTo::update(float t) {
    // The subtraction is done in int, so fading down works: from 200 to 50, t = 0.5 gives 200 - 75
    // = 125.
    if (m_pTarget) m_pTarget->setOpacity((GLubyte)(m_fromOpacity + (m_toOpacity - m_fromOpacity) * t));
}

CCObject* CCFadeTo::copyWithZone(CCZone* pZone) {
    CCFadeTo* copy = copyObject<CCFadeTo>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_toOpacity);
    return copy;
}

CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    CCTintTo* a = new CCTintTo();
    a->initWithDuration(duration, red, green, blue);
    a->autorelease();
    return a;
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    CCActionInterval::initWithDuration(duration);
    m_to = ccc3(red, green, blue);
    return true;
}

void CCTintTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_from = pTarget->getColor();
}

void CCTintTo::update(float t) {
    if (!m_pTarget) return;
    // Each channel moves separately from its starting value, and the cast cuts off fractions; at t
    // = 1 all three equal the requested colour.
    m_pTarget->setColor(ccc3((GLubyte)(m_from.r + (m_to.r - m_from.r) * t),
                             (GLubyte)(m_from.g + (m_to.g - m_from.g) * t),
                             (GLubyte)(m_from.b + (m_to.b - m_from.b) * t)));
}

CCObject* CCTintTo::copyWithZone(CCZone* pZone) {
    CCTintTo* copy = copyObject<CCTintTo>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    copy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    return copy;
}

// ---- CCDelayTime --------------------------------------------------------------------------

CCDelayTime* CCDelayTime::create(float d) {
    CCDelayTime* a = new CCDelayTime();
    a->initWithDuration(d);
    a->autorelease();
    return a;
}

CCObject* CCDelayTime::copyWithZone(CCZone* pZone) {
    CCDelayTime* copy = copyObject<CCDelayTime>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    return copy;
}

// Waiting is the same in both directions, so the reverse is a new delay of equal length; this also
// keeps sequences with pauses reversible.
CCActionInterval* CCDelayTime::reverse() { return create(m_fDuration); }

// ---- CCAnimate ----------------------------------------------------------------------------

CCAnimate::~CCAnimate() {
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
}

CCAnimate* CCAnimate::create(CCAnimation* pAnimation) {
    CCAnimate* a = new CCAnimate();
    if (!a->initWithAnimation(pAnimation)) {
        delete a;
        return nullptr;
    }
    a->autorelease();
    return a;
}

bool CCAnimate::initWithAnimation(CCAnimation* pAnimation) {
    if (!pAnimation) return false;
    // Float arithmetic: 4294967295 loops must not wrap around.
    CCActionInterval::initWithDuration(pAnimation->getDuration() * (float)pAnimation->getLoops());
    setAnimation(pAnimation);
    m_splitTimes.clear();
    double units = 0;
    CCArray* frames = pAnimation->getFrames();
    for (unsigned int i = 0; frames && i < frames->count(); ++i) {
        // Each entry is the second at which a frame begins within one pass. Units of 1, 2 and 1 at
        // 0.1 s each give 0, 0.1 and 0.3.
        m_splitTimes.push_back(units * pAnimation->getDelayPerUnit());
        units += static_cast<CCAnimationFrame*>(frames->objectAtIndex(i))->getDelayUnits();
    }
    return true;
}

void CCAnimate::setAnimation(CCAnimation* pAnimation) {
    // There is no check for an unchanged pointer here, so retaining first is what keeps the
    // animation alive when the same one is set again.
    CC_SAFE_RETAIN(pAnimation);
    CC_SAFE_RELEASE(m_pAnimation);
    m_pAnimation = pAnimation;
}

void CCAnimate::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // A frame kept from an earlier start that was never stopped is released before a new one is
    // taken.
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    CCSprite* sprite = dynamic_cast<CCSprite*>(pTarget);
    if (sprite && m_pAnimation->getRestoreOriginalFrame()) {
        m_pOrigFrame = sprite->displayFrame();
        CC_SAFE_RETAIN(m_pOrigFrame);
    }
    m_uExecutedLoops = 0;
    // No frame has index -1, so the first call to showFrameAt sets a frame even in loop 0.
    m_nCurrentFrame = -1;
}

void CCAnimate::stop() {
    CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    // The original frame goes back before the base stop clears m_pTarget.
    if (sprite && m_pOrigFrame && m_pAnimation->getRestoreOriginalFrame()) sprite->setDisplayFrame(m_pOrigFrame);
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    CCActionInterval::stop();
}

// Same as the base step, but the frame is chosen from the elapsed seconds themselves: with
// a huge loop count, t = elapsed / duration is too coarse a float to find the frame.
void CCAnimate::step(float dt) {
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    bool atEnd = m_elapsed + kTimeEpsilon >= m_fDuration;
    showFrameAt(m_elapsed, atEnd);
}

// Parent actions such as a sequence come in here, since they drive their parts by progress; step
// is used when the animation runs on its own.
void CCAnimate::update(float t) { showFrameAt((double)t * m_fDuration, t >= 1); }

void CCAnimate::showFrameAt(double seconds, bool atEnd) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    CCArray* frames = m_pAnimation->getFrames();
    // Nothing is shown for a target that is not a sprite, or when frames were added or removed
    // since the start times were calculated, as the indexes would no longer match.
    if (!sprite || !frames || m_splitTimes.empty() || m_splitTimes.size() != frames->count()) return;
    const unsigned int loops = m_pAnimation->getLoops();
    const double pass = m_pAnimation->getDuration();
    // The defaults are the last loop and the last frame, which is what stays on screen at the end.
    unsigned int loop = loops > 0 ? loops - 1 : 0;
    int index = (int)m_splitTimes.size() - 1;
    if (!atEnd && loops > 0 && pass > 0) {
        // With start times 0, 0.1 and 0.3, a pass of 0.4 s and 3 loops, 0.95 s is in loop 2 at
        // local time 0.15, so frame 1 is shown.
        double whole = std::floor((seconds + kTimeEpsilon) / pass);
        // The comparison is made in double before the cast, so a value too large for the loop
        // range is capped and never converted.
        loop = whole >= loops ? loops - 1 : (unsigned int)whole;
        double local = seconds - loop * pass;
        index = 0;
        while (index + 1 < (int)m_splitTimes.size() && m_splitTimes[index + 1] <= local + kTimeEpsilon) ++index;
    }
    // The sprite is touched only when the loop or frame changes, not on every step.
    if (loop == m_uExecutedLoops && index == m_nCurrentFrame) return;
    m_uExecutedLoops = loop;
    m_nCurrentFrame = index;
    CCSpriteFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(index))->getSpriteFrame();
    // An entry without a sprite frame leaves the previous picture in place.
    if (frame) sprite->setDisplayFrame(frame);
}

CCObject* CCAnimate::copyWithZone(CCZone* pZone) {
    CCAnimate* copy = copyObject<CCAnimate>(pZone);
    CCZone zone(copy);
    CCActionInterval::copyWithZone(&zone);
    CCAnimation* animation = static_cast<CCAnimation*>(m_pAnimation->copy());
    // Initialising from the copied animation rebuilds the duration and start times. It also
    // retains the animation, so the reference from copy() is released next.
    copy->initWithAnimation(animation);
    animation->release();
    return copy;
}

NS_CC_END
