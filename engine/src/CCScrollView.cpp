/*
 * Shows a movable container through a fixed view and lets a touch drag it. The scroll offset is
 * simply the container's position, and applyOffset() moves it and informs the delegate. A drag
 * sets the offset directly and leaves its last step in m_tScrollDistance; on release
 * deaccelerateScrolling() slides on with it each frame, and relocateContainer() then animates the
 * content back into range. A new touch or a new offset stops whatever motion is under way.
 * Children and content size given to the view go to the container.
 */
#include "CCScrollView.h"
#include <algorithm>
#include <cmath>
#include "CCDirector.h"
#include "CCRenderer.h"
#include "CCTouch.h"

NS_CC_EXT_BEGIN

namespace {
// A touch must travel this far (points) before it counts as a drag.
const float kMoveThreshold = 7.0f;
// Released content slides on, slowing by this factor every frame.
const float kDecelerationRate = 0.95f;
// Sliding stops below this speed (points per frame).
const float kDecelerationStop = 1.0f;
// How far past its range the content can be dragged, as a share of the view.
const float kInsetRatio = 0.2f;
// The time the content takes to bounce back.
const float kBounceDuration = 0.15f;

// When lo is above hi, lo wins.
float clampf(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
}  // namespace

CCScrollView::CCScrollView() = default;

CCScrollView::~CCScrollView() = default;

// The view is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent; a failed init gives null.
CCScrollView* CCScrollView::create(CCSize size, CCNode* container) {
    CCScrollView* view = new CCScrollView();
    if (!view->initWithViewSize(size, container)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

CCScrollView* CCScrollView::create() {
    CCScrollView* view = new CCScrollView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool CCScrollView::init() { return initWithViewSize(CCSize(200, 200), nullptr); }

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCLayer::init()) return false;
    if (!container) container = CCLayer::create();
    setContainer(container);
    // setContainer() ignores a node that already has a parent, which leaves no container here, and
    // the init fails.
    if (!m_pContainer) return false;
    m_pContainer->setPosition(CCPoint(0, 0));
    setViewSize(size);
    setTouchEnabled(true);
    return true;
}

// ---- geometry ---------------------------------------------------------------------------

void CCScrollView::setViewSize(CCSize size) {
    m_tViewSize = size;
    // The base class is named because this class's own setContentSize() would resize the container
    // instead.
    CCNode::setContentSize(size);
}

void CCScrollView::setContainer(CCNode* pContainer) {
    if (!pContainer || pContainer == m_pContainer) return;
    if (pContainer->getParent()) {
        CCLog("CCScrollView: the container already has a parent; ignored");
        return;
    }
    if (m_pContainer) CCNode::removeChild(m_pContainer, true);
    // Set before addChild(), which puts any node other than m_pContainer inside the container.
    m_pContainer = pContainer;
    addChild(pContainer, 0, pContainer->getTag());
}

void CCScrollView::setContentSize(const CCSize& size) {
    if (m_pContainer)
        m_pContainer->setContentSize(size);
    else
        CCNode::setContentSize(size);
}

const CCSize& CCScrollView::getContentSize() const {
    return m_pContainer ? m_pContainer->getContentSize() : m_obContentSize;
}

CCPoint CCScrollView::minContainerOffset() {
    if (!m_pContainer) return CCPointZero;
    const CCSize& c = m_pContainer->getContentSize();
    // The offset at which the content's right and top edges meet those of the view. A view 200
    // high over content 500 high gives -300; content 120 high gives a positive 80.
    return CCPoint(m_tViewSize.width - c.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - c.height * m_pContainer->getScaleY());
}

CCPoint CCScrollView::maxContainerOffset() { return CCPoint(0, 0); }

// The offsets at rest: content narrower than the view sits at the left, content shorter
// than the view at the top.
void CCScrollView::offsetRange(CCPoint& lo, CCPoint& hi) {
    // With that short content both lo.y and hi.y become 80, which pins it to the top; with the
    // tall one y runs from -300 to 0. Content narrower than the view gets 0 for both x limits.
    CCPoint mn = minContainerOffset();
    lo = CCPoint(std::min(mn.x, 0.0f), mn.y);
    hi = CCPoint(0, std::max(mn.y, 0.0f));
}

void CCScrollView::clampToRange(CCPoint& p, const CCPoint& lo, const CCPoint& hi) {
    // An axis that the direction doesn't scroll keeps its value, even one out of range.
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal)
        p.x = clampf(p.x, lo.x, hi.x);
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical)
        p.y = clampf(p.y, lo.y, hi.y);
}

bool CCScrollView::isNodeVisible(CCNode* node) {
    if (!node) return false;
    CCPoint offset = getContentOffset();
    float scale = getZoomScale();
    if (scale == 0) return false;
    // The view expressed in the container's coordinates, which is where a child's boundingBox()
    // lies. At offset -100 and scale 2, a view 200 wide covers x 50 to 150.
    CCRect viewRect(-offset.x / scale, -offset.y / scale, m_tViewSize.width / scale, m_tViewSize.height / scale);
    return viewRect.intersectsRect(node->boundingBox());
}

CCRect CCScrollView::viewRectInWorld() {
    return CCRectApplyAffineTransform(CCRect(0, 0, m_tViewSize.width, m_tViewSize.height), nodeToWorldTransform());
}

bool CCScrollView::hasVisibleParents() {
    // Starts at the parent; ccTouchBegan() checks the view's own flag separately.
    for (CCNode* c = m_pParent; c; c = c->getParent())
        if (!c->isVisible()) return false;
    return true;
}

// ---- offset -------------------------------------------------------------------------------

CCPoint CCScrollView::getContentOffset() { return m_pContainer ? m_pContainer->getPosition() : CCPointZero; }

void CCScrollView::applyOffset(const CCPoint& offset) {
    if (!m_pContainer) return;
    m_pContainer->setPosition(offset);
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::setContentOffset(CCPoint offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    // Otherwise a running slide or animation would overwrite the new offset on its next step.
    stopScrolling();
    if (!m_bBounceable) {
        CCPoint lo, hi;
        offsetRange(lo, hi);
        clampToRange(offset, lo, hi);
    }
    applyOffset(offset);
}

void CCScrollView::setContentOffsetInDuration(CCPoint offset, float dt) {
    // performedAnimatedScroll() divides by the duration, so zero or less becomes an immediate
    // move.
    if (dt <= 0) {
        setContentOffset(offset, false);
        return;
    }
    // Must come before the flag is set, because stopScrolling() clears it.
    stopScrolling();
    m_bAnimating = true;
    m_tAnimFrom = getContentOffset();
    m_tAnimTo = offset;
    m_fAnimElapsed = 0;
    m_fAnimDuration = dt;
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

void CCScrollView::performedAnimatedScroll(float dt) {
    // A drag takes precedence: the animation ends where it stands instead of pulling against the
    // finger.
    if (!m_bAnimating || m_bDragging) {
        m_bAnimating = false;
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    m_fAnimElapsed += dt;
    // Capped at 1, so a long frame lands on the goal and not past it. Going from 0 to 100 in 0.15
    // seconds, 0.06 elapsed gives t = 0.4 and an offset of 40.
    float t = std::min(1.0f, m_fAnimElapsed / m_fAnimDuration);
    // The animation is closed before applyOffset() calls the delegate, so a new one started from
    // that call isn't cancelled here.
    if (t >= 1) {
        m_bAnimating = false;
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    }
    applyOffset(m_tAnimFrom + (m_tAnimTo - m_tAnimFrom) * t);
}

void CCScrollView::stopScrolling() {
    m_bAnimating = false;
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
}

void CCScrollView::relocateContainer(bool animated) {
    CCPoint lo, hi;
    offsetRange(lo, hi);
    CCPoint p = getContentOffset();
    CCPoint n = p;
    clampToRange(n, lo, hi);
    // Content already in range is left alone, with no animation and no call to the delegate.
    if (!n.equals(p)) setContentOffset(n, animated);
}

void CCScrollView::deaccelerateScrolling(float dt) {
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    CCPoint lo, hi;
    offsetRange(lo, hi);
    // A bouncing view may slide past its range by the inset: 40 points on each side for a view 200
    // wide.
    if (m_bBounceable) {
        CCPoint inset(m_tViewSize.width * kInsetRatio, m_tViewSize.height * kInsetRatio);
        lo = lo - inset;
        hi = hi + inset;
    }
    // The distance is a step per frame, not per second, so dt plays no part in it.
    CCPoint pos = getContentOffset() + m_tScrollDistance;
    CCPoint clamped = pos;
    clampToRange(clamped, lo, hi);
    bool hitEdge = !clamped.equals(pos);
    // What the clamp cut off is taken from the speed before it is slowed. A step of 10 with 4 cut
    // off leaves 6, and the next step is 5.7.
    m_tScrollDistance = (m_tScrollDistance - (pos - clamped)) * kDecelerationRate;
    applyOffset(clamped);
    // Both axes must be slow before the slide ends, unless an edge ends it at once. A free slide
    // at 10 points per frame drops below 1 after 45 frames.
    if (hitEdge || (std::fabs(m_tScrollDistance.x) <= kDecelerationStop &&
                    std::fabs(m_tScrollDistance.y) <= kDecelerationStop)) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// ---- touches ------------------------------------------------------------------------------

void CCScrollView::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

void CCScrollView::setTouchEnabled(bool e) {
    CCLayer::setTouchEnabled(e);
    // A drag in progress ends here, as a disabled view can't count on seeing the touch end.
    if (!e) resetTouch();
}

void CCScrollView::resetTouch() {
    // With no touch stored, later events of the old one fail the pointer comparison in the
    // handlers and are ignored.
    m_pTouch = nullptr;
    m_bDragging = false;
    m_bTouchMoved = false;
}

bool CCScrollView::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isVisible() || !hasVisibleParents() || !m_pContainer) return false;
    // The test uses the view's box, so content that reaches outside it can't be grabbed there.
    if (!viewRectInWorld().containsPoint(pTouch->getLocation())) return false;
    // One finger drags; a new touch takes over from one whose end was never seen.
    stopScrolling();
    m_pTouch = pTouch;
    m_tTouchPoint = convertTouchToNodeSpace(pTouch);
    m_bTouchMoved = false;
    m_bDragging = true;
    // Clears the speed left by an earlier slide, so a finger that drags nothing leaves none
    // behind.
    m_tScrollDistance = CCPointZero;
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    if (pTouch != m_pTouch || !m_bDragging || !isVisible()) return;
    CCPoint newPoint = convertTouchToNodeSpace(pTouch);
    CCPoint move = newPoint - m_tTouchPoint;
    // Only movement along the scrolling axis counts towards the threshold: in a vertical view a
    // sideways move of 20 points starts no drag.
    float dis = m_eDirection == kCCScrollViewDirectionVertical     ? move.y
                : m_eDirection == kCCScrollViewDirectionHorizontal ? move.x
                                                                   : move.getLength();
    if (!m_bTouchMoved && std::fabs(dis) < kMoveThreshold) return;
    // The first step past the threshold only starts the drag, so the content doesn't jump.
    if (!m_bTouchMoved) move = CCPointZero;
    m_tTouchPoint = newPoint;
    m_bTouchMoved = true;
    // Outside the view the content stands still, but m_tTouchPoint has already followed the
    // finger, so the content doesn't jump when the finger returns.
    if (!viewRectInWorld().containsPoint(pTouch->getLocation())) return;
    if (m_eDirection == kCCScrollViewDirectionVertical) move.x = 0;
    else if (m_eDirection == kCCScrollViewDirectionHorizontal) move.y = 0;
    else if (m_eDirection == kCCScrollViewDirectionNone) move = CCPointZero;
    CCPoint lo, hi;
    offsetRange(lo, hi);
    if (m_bBounceable) {
        CCPoint inset(m_tViewSize.width * kInsetRatio, m_tViewSize.height * kInsetRatio);
        lo = lo - inset;
        hi = hi + inset;
    }
    CCPoint pos = getContentOffset() + move;
    clampToRange(pos, lo, hi);
    // The last step becomes the starting speed of the slide. It is stored as the finger made it,
    // before any clamping.
    m_tScrollDistance = move;
    applyOffset(pos);
}

void CCScrollView::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (pTouch != m_pTouch) return;
    // Read before resetTouch() clears it.
    bool moved = m_bTouchMoved;
    resetTouch();
    // The slide brings the content back into range itself when it ends; a plain tap has no slide,
    // so it is done directly. m_bDragging must already be false, or the slide would stop on its
    // first call.
    if (moved)
        schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
    else
        relocateContainer(true);
}

void CCScrollView::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    if (pTouch != m_pTouch) return;
    resetTouch();
    // A cancelled touch never starts a slide, even after a drag; the content only returns to its
    // range.
    relocateContainer(true);
}

void CCScrollView::onExit() {
    // Outside the tree the end of the touch may not arrive, and a stale m_bDragging would block
    // later slides and animations.
    resetTouch();
    CCLayer::onExit();
}

// ---- tree and drawing -----------------------------------------------------------------------

void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    if (!child) return;
    child->ignoreAnchorPointForPosition(false);
    // With the anchor at the lower left corner, a position is that corner's place, which the
    // offset arithmetic relies on for the container.
    child->setAnchorPoint(CCPoint(0, 0));
    // The container itself becomes a child of the view; once it is set, other nodes go inside it
    // and so scroll with it.
    if (child != m_pContainer && m_pContainer)
        m_pContainer->addChild(child, zOrder, tag);
    else
        CCLayer::addChild(child, zOrder, tag);
}

void CCScrollView::visit() {
    if (!m_bVisible) return;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    renderer->pushTransform(nodeToParentTransform());
    updateDisplayedColorFromParent();
    // Pushed after the transform, since the rect is in the view's own coordinates; the two are
    // popped in reverse order below.
    if (m_bClippingToBounds) renderer->pushClip(CCRect(0, 0, m_tViewSize.width, m_tViewSize.height));
    retain();
    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        CCArray* children = m_pChildren;
        // Keeps the array alive if a child's visit() makes the view drop it. The count is read
        // anew on each pass because a visit may also change it.
        children->retain();
        unsigned int i = 0;
        for (; i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            // The children are sorted by z order, so this loop draws the negative ones behind the
            // view and the loop after draw() goes on from the same index.
            if (child->getZOrder() >= 0) break;
            child->visit();
        }
        draw();
        for (; i < children->count(); ++i) static_cast<CCNode*>(children->objectAtIndex(i))->visit();
        children->release();
    } else {
        draw();
    }
    release();
    if (m_bClippingToBounds) renderer->popClip();
    renderer->popTransform();
}

NS_CC_EXT_END
