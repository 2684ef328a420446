/*
 * Implements the scene tree that the other classes build on: parent and child links, life-cycle
 * callbacks, transforms, drawing order, and access to actions and schedules. A parent holds
 * references to its children through m_pChildren, while a child points back with a plain pointer
 * that is cleared when the link ends. m_bRunning decides whether adding or removing a child
 * triggers enter and exit calls, and whether new actions and timers start paused. Setters mark the
 * transform or child order as dirty, and the work is done when a transform is next needed or the
 * node is next visited.
 */
#include "CCNode.h"
#include <algorithm>
#include "CCActionManager.h"
#include "CCDirector.h"
#include "CCRenderer.h"
#include "CCScheduler.h"
#include "CCTouch.h"

NS_CC_BEGIN

static unsigned int s_globalOrderOfArrival = 1;

// Scheduler and action manager come from the director and are retained for the node's lifetime,
// because the methods below call them without a null check.
CCNode::CCNode() : m_sTransform(CCAffineTransformIdentity) {
    CCDirector* director = CCDirector::sharedDirector();
    m_pScheduler = director->getScheduler();
    m_pScheduler->retain();
    m_pActionManager = director->getActionManager();
    m_pActionManager->retain();
}

CCNode::~CCNode() {
    CC_SAFE_RELEASE(m_pUserObject);
    if (m_pChildren) {
        // A child may outlive its parent if something else retains it, so its back pointer is
        // cleared before the array lets go.
        for (CCObject* o : m_pChildren->data) static_cast<CCNode*>(o)->m_pParent = nullptr;
        m_pChildren->release();
    }
    m_pActionManager->release();
    m_pScheduler->release();
}

CCNode* CCNode::create() {
    CCNode* n = new CCNode();
    n->init();
    n->autorelease();
    return n;
}

CCNodeRGBA* CCNodeRGBA::create() {
    CCNodeRGBA* n = new CCNodeRGBA();
    n->init();
    n->autorelease();
    return n;
}

// ---- tree -------------------------------------------------------------------------

void CCNode::childrenAlloc() {
    // The array is made on first use, so m_pChildren is null on a node without children and the
    // methods here test for that.
    if (!m_pChildren) {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(4);
    }
}

void CCNode::addChild(CCNode* child) { addChild(child, child ? child->m_nZOrder : 0, child ? child->m_nTag : 0); }

void CCNode::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child ? child->m_nTag : 0); }

// Links the child fully before telling it anything, so its onEnter() can already use its parent,
// tag and z order. A null child is ignored, and so is one that has a parent: it must be removed
// there first.
void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    if (!child) return;
    if (child->m_pParent) {
        CCLog("addChild: the node already has a parent; ignored");
        return;
    }
    childrenAlloc();
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    // The running number breaks ties between equal z orders, so siblings added later are drawn
    // later.
    child->m_uOrderOfArrival = s_globalOrderOfArrival++;
    // On a running parent the child enters at once, and the transition callback follows directly
    // because no transition is under way. Otherwise it enters together with the parent.
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::insertChild(CCNode* child, int z) {
    // The child is simply appended; sortAllChildren() puts it in its place at the next visit.
    // Adding many children thus costs one sort.
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->_setZOrder(z);
}

// Searches direct children in their current array order. If several share a tag, the first one
// found is returned.
CCNode* CCNode::getChildByTag(int tag) {
    if (!m_pChildren) return nullptr;
    for (CCObject* o : m_pChildren->data) {
        CCNode* n = static_cast<CCNode*>(o);
        if (n->m_nTag == tag) return n;
    }
    return nullptr;
}

void CCNode::removeFromParent() { removeFromParentAndCleanup(true); }

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void CCNode::removeChild(CCNode* child) { removeChild(child, true); }

void CCNode::removeChild(CCNode* child, bool cleanup) {
    // Ignores a node that isn't a child of this one, so a stranger gets no exit or cleanup calls.
    if (!m_pChildren || !child || !m_pChildren->containsObject(child)) return;
    detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void CCNode::removeChildByTag(int tag, bool cleanup) {
    if (CCNode* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void CCNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) return;
    // Keep the children alive until every one has been told.
    CCArray* old = m_pChildren;
    // The list is taken off the node before any callback runs. A callback that adds a child gets a
    // fresh array, and one that removes a child finds nothing here, so the loop's array isn't
    // changed under it.
    m_pChildren = nullptr;
    for (CCObject* o : old->data) {
        CCNode* child = static_cast<CCNode*>(o);
        if (m_bRunning) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    old->release();
}

// Expects a real child of this node. The extra reference keeps it alive through its callbacks and
// until after it has left the array.
void CCNode::detachChild(CCNode* child, bool doCleanup) {
    child->retain();
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    // Tested again because the callbacks above may have emptied the node, which sets m_pChildren
    // to null.
    if (m_pChildren) m_pChildren->removeObject(child);
    child->release();
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    if (!child) return;
    m_bReorderChildDirty = true;
    // A fresh number puts the child behind others of the same z order. If A has number 1 and B
    // number 2, both at z 0, reordering A to 0 gives it 3, so A is now drawn after B.
    child->m_uOrderOfArrival = s_globalOrderOfArrival++;
    child->_setZOrder(zOrder);
}

void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty || !m_pChildren) return;
    // Ascending z order, then order of arrival. visit() relies on this to find the children with
    // negative z at the front.
    std::stable_sort(m_pChildren->data.begin(), m_pChildren->data.end(), [](CCObject* a, CCObject* b) {
        CCNode* x = static_cast<CCNode*>(a);
        CCNode* y = static_cast<CCNode*>(b);
        return x->m_nZOrder != y->m_nZOrder ? x->m_nZOrder < y->m_nZOrder
                                            : x->m_uOrderOfArrival < y->m_uOrderOfArrival;
    });
    m_bReorderChildDirty = false;
}

// ---- attributes -------------------------------------------------------------------

void CCNode::setZOrder(int zOrder) {
    // With a parent the change must go through reorderChild(), which marks the parent's list for
    // sorting.
    if (m_pParent)
        m_pParent->reorderChild(this, zOrder);
    else
        _setZOrder(zOrder);
}

void CCNode::setPosition(const CCPoint& position) {
    m_obPosition = position;
    m_bTransformDirty = true;
}

void CCNode::setAnchorPoint(const CCPoint& anchor) {
    m_obAnchorPoint = anchor;
    // The anchor is kept as a fraction and also in points, which the transform uses. A 200 by 100
    // node with anchor 0.5,0.5 has 100,50. setContentSize() updates the same value from the other
    // side.
    m_obAnchorPointInPoints = CCPoint(m_obContentSize.width * anchor.x, m_obContentSize.height * anchor.y);
    m_bTransformDirty = true;
}

void CCNode::setContentSize(const CCSize& size) {
    m_obContentSize = size;
    m_obAnchorPointInPoints = CCPoint(size.width * m_obAnchorPoint.x, size.height * m_obAnchorPoint.y);
    m_bTransformDirty = true;
}

void CCNode::ignoreAnchorPointForPosition(bool ignore) {
    m_bIgnoreAnchorPointForPosition = ignore;
    m_bTransformDirty = true;
}

void CCNode::setUserObject(CCObject* obj) {
    // Retain comes before release so that setting the same object again can't free it.
    CC_SAFE_RETAIN(obj);
    CC_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = obj;
}

// The parent's flag, not the node's own, decides whether tint and fade are passed down. The
// parent's displayed values must already be current, which visit() ensures by updating a node
// before its children.
void CCNode::updateDisplayedColorFromParent() {
    if (m_pParent && m_pParent->m_bCascadeColor) {
        const ccColor3B& p = m_pParent->m_tDisplayedColor;
        // The products are computed as int, so they don't overflow a byte, and the division rounds
        // down: 200 under a parent value of 128 gives 25600 / 255 = 100.
        m_tDisplayedColor = ccc3((GLubyte)(m_tColor.r * p.r / 255), (GLubyte)(m_tColor.g * p.g / 255),
                                 (GLubyte)(m_tColor.b * p.b / 255));
    } else {
        m_tDisplayedColor = m_tColor;
    }
    if (m_pParent && m_pParent->m_bCascadeOpacity)
        m_cDisplayedOpacity = (GLubyte)(m_cOpacity * m_pParent->m_cDisplayedOpacity / 255);
    else
        m_cDisplayedOpacity = m_cOpacity;
}

// ---- life cycle -------------------------------------------------------------------

void CCNode::onEnter() {
    // Children are walked by index: a child's onEnter may add siblings, which are then
    // entered by this same walk (the node is not running yet).
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onEnter();
    // Starts what was added while the node was off stage, since runAction() and the schedule
    // methods add it paused.
    resumeSchedulerAndActions();
    m_bRunning = true;
}

void CCNode::onEnterTransitionDidFinish() {
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onEnterTransitionDidFinish();
}

void CCNode::onExitTransitionDidStart() {
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onExitTransitionDidStart();
}

// Pauses without removing, so a node taken out with cleanup off can be added again and carry on.
// The flag is cleared before the children exit, so a child added during the walk isn't entered.
void CCNode::onExit() {
    pauseSchedulerAndActions();
    m_bRunning = false;
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onExit();
}

// Drops the actions and timers of the whole subtree. After this, entering again has nothing to
// resume.
void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->cleanup();
}

// ---- drawing ----------------------------------------------------------------------

void CCNode::visit() {
    // A hidden node skips its whole subtree.
    if (!m_bVisible) return;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    // Draw calls below work in this node's own coordinates until the matching pop at the end.
    renderer->pushTransform(nodeToParentTransform());
    updateDisplayedColorFromParent();
    // Keep this node and its children alive while drawing even if a draw() removes them.
    retain();
    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        // removeAllChildrenWithCleanup() sets m_pChildren to null, so the walk uses its own
        // pointer and reference to the array.
        CCArray* children = m_pChildren;
        children->retain();
        unsigned int i = 0;
        for (; i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            // Children with negative z are drawn behind the node. With z orders -1, 0 and 2 the
            // first child is visited, then draw() runs, then the second loop continues from the
            // same index with the other two.
            if (child->m_nZOrder >= 0) break;
            child->visit();
        }
        draw();
        for (; i < children->count(); ++i) static_cast<CCNode*>(children->objectAtIndex(i))->visit();
        children->release();
    } else {
        draw();
    }
    release();
    // The release above may destroy the node, so this uses the local renderer pointer and no
    // member.
    renderer->popTransform();
}

// The upright rectangle around the transformed content, in the parent's coordinates. Children that
// reach beyond the content size aren't counted.
CCRect CCNode::boundingBox() {
    return CCRectApplyAffineTransform(CCRect(0, 0, m_obContentSize.width, m_obContentSize.height),
                                      nodeToParentTransform());
}

// ---- transforms -------------------------------------------------------------------

CCAffineTransform CCNode::nodeToParentTransform() {
    // Returns the cached matrix unless something changed. A setter for any value used below must
    // set m_bTransformDirty, or the node keeps its old place.
    if (!m_bTransformDirty) return m_sTransform;
    float x = m_obPosition.x, y = m_obPosition.y;
    if (m_bIgnoreAnchorPointForPosition) {
        // Adds the anchor offset that is taken off again further down. At scale 1 without rotation
        // the two cancel and the position is the lower left corner; at other scales the node still
        // grows around its anchor.
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }
    // Rotation is clockwise in degrees, so the angle is negated for the maths.
    float cx = 1, sx = 0, cy = 1, sy = 0;
    // An unrotated node keeps the cosines at 1 and sines at 0, which avoids the trigonometric
    // calls.
    if (m_fRotationX != 0 || m_fRotationY != 0) {
        float rx = -CC_DEGREES_TO_RADIANS(m_fRotationX);
        float ry = -CC_DEGREES_TO_RADIANS(m_fRotationY);
        cx = std::cos(rx);
        sx = std::sin(rx);
        cy = std::cos(ry);
        sy = std::sin(ry);
    }
    bool skew = m_fSkewX != 0 || m_fSkewY != 0;
    const CCPoint& ap = m_obAnchorPointInPoints;
    // Folds the shift by minus the anchor into the translation, through the same scale and
    // rotation as the matrix. At position 100,100 with anchor 50,20 in points and scale 2, the
    // result is 0,60. With skew the shift has to pass through the skew too, so it is applied
    // later.
    if (!skew && (ap.x != 0 || ap.y != 0)) {
        x += cy * -ap.x * m_fScaleX + -sx * -ap.y * m_fScaleY;
        y += sy * -ap.x * m_fScaleX + cx * -ap.y * m_fScaleY;
    }
    // X and Y rotation are separate: the Y angle turns the node's x axis and the X angle its y
    // axis. Equal angles give an ordinary rotation.
    m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);
    if (skew) {
        CCAffineTransform skewMatrix = CCAffineTransformMake(1.0f, std::tan(CC_DEGREES_TO_RADIANS(m_fSkewY)),
                                                             std::tan(CC_DEGREES_TO_RADIANS(m_fSkewX)), 1.0f,
                                                             0.0f, 0.0f);
        // The skew is the first operand, so it acts on the node's points before scale, rotation
        // and position do.
        m_sTransform = CCAffineTransformConcat(skewMatrix, m_sTransform);
        // Translating last in code means it acts first on a point, which moves the anchor to the
        // origin before skewing.
        if (ap.x != 0 || ap.y != 0) m_sTransform = CCAffineTransformTranslate(m_sTransform, -ap.x, -ap.y);
    }
    m_bTransformDirty = false;
    return m_sTransform;
}

CCAffineTransform CCNode::parentToNodeTransform() { return CCAffineTransformInvert(nodeToParentTransform()); }

// Joins the transforms from this node up to the root. The result isn't stored, so a change in any
// ancestor shows at the next call, at the price of a walk up the tree.
CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_pParent; p; p = p->m_pParent) t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform() { return CCAffineTransformInvert(nodeToWorldTransform()); }

// Needs a transform that can be inverted; a node or ancestor at scale 0 has none.
CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

// Measures from the anchor instead of the lower left corner. In a 100 by 50 node with a centred
// anchor, the node point 50,25 becomes 0,0.
CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    return convertToNodeSpace(worldPoint) - m_obAnchorPointInPoints;
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    // The anchor offset is in node units, so it is added before the transform.
    return convertToWorldSpace(nodePoint + m_obAnchorPointInPoints);
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) { return convertToNodeSpaceAR(touch->getLocation()); }

// ---- actions ----------------------------------------------------------------------

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager == m_pActionManager) return;
    // Actions belong to the old manager, so they are stopped there; after the swap this node could
    // no longer reach them. The new manager must not be null, since later calls use it unchecked.
    stopAllActions();
    CC_SAFE_RETAIN(actionManager);
    m_pActionManager->release();
    m_pActionManager = actionManager;
}

CCAction* CCNode::runAction(CCAction* action) {
    if (!action) return nullptr;
    // On a node that isn't running the action is added paused, and onEnter() lets it start. Its
    // time therefore doesn't run while the node is off stage.
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() { m_pActionManager->removeAllActionsFromTarget(this); }
void CCNode::stopAction(CCAction* action) { m_pActionManager->removeAction(action); }
void CCNode::stopActionByTag(int tag) { m_pActionManager->removeActionByTag((unsigned int)tag, this); }
CCAction* CCNode::getActionByTag(int tag) { return m_pActionManager->getActionByTag((unsigned int)tag, this); }
unsigned int CCNode::numberOfRunningActions() { return m_pActionManager->numberOfRunningActionsInTarget(this); }

// ---- schedules ----------------------------------------------------------------------

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler == m_pScheduler) return;
    // Timers are removed from the old scheduler before the pointer changes, for the same reason as
    // the actions in setActionManager().
    unscheduleAllSelectors();
    CC_SAFE_RETAIN(scheduler);
    m_pScheduler->release();
    m_pScheduler = scheduler;
}

bool CCNode::isScheduled(SEL_SCHEDULE selector) { return m_pScheduler->isScheduledForTarget(selector, this); }
void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }
void CCNode::scheduleUpdateWithPriority(int priority) {
    // Added paused when the node isn't running, as in runAction().
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}
void CCNode::unscheduleUpdate() { m_pScheduler->unscheduleUpdateForTarget(this); }
// An interval of 0 means a call on each frame.
void CCNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kCCRepeatForever, 0.0f); }
void CCNode::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kCCRepeatForever, 0.0f); }
void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}
// A repeat count of 0 adds no further calls after the first, which comes once the delay has
// passed.
void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }
void CCNode::unschedule(SEL_SCHEDULE selector) { m_pScheduler->unscheduleSelector(selector, this); }
void CCNode::unscheduleAllSelectors() { m_pScheduler->unscheduleAllForTarget(this); }

// Timers and actions are resumed together here and paused together below, so the two stay in step
// with the node's running state.
void CCNode::resumeSchedulerAndActions() {
    m_pScheduler->resumeTarget(this);
    m_pActionManager->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    m_pScheduler->pauseTarget(this);
    m_pActionManager->pauseTarget(this);
}

NS_CC_END
