/*
 * Gives touchable widgets their state flags, their hit test and a list of targets and actions to
 * call on events. Each registration is stored with a single event bit, which is what lets sending,
 * adding and removing compare events directly. Targets are held weakly, so registering one does
 * not keep it alive; entries whose target has gone are skipped when sending and swept out when
 * targets are next added or removed.
 */
#include "CCControl.h"
#include <algorithm>
#include "CCDirector.h"
#include "CCTouch.h"

NS_CC_EXT_BEGIN

CCControl::CCControl() = default;

CCControl::~CCControl() = default;

CCControl* CCControl::create() {
    CCControl* control = new CCControl();
    if (!control->init()) {
        // The control is not in the autorelease pool yet, so a failed init has to delete it here.
        delete control;
        return nullptr;
    }
    control->autorelease();
    return control;
}

bool CCControl::init() {
    if (!CCLayer::init()) return false;
    m_eState = CCControlStateNormal;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(1);
    return true;
}

void CCControl::setEnabled(bool bEnabled) {
    m_bEnabled = bEnabled;
    // The state follows the enabled flag alone. The selected and highlighted setters leave
    // m_eState as it is.
    m_eState = bEnabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

void CCControl::setSelected(bool bSelected) {
    m_bSelected = bSelected;
    needsLayout();
}

void CCControl::setHighlighted(bool bHighlighted) {
    m_bHighlighted = bHighlighted;
    needsLayout();
}

// Looks at the ancestors only, so callers test the control's own visibility separately. A control
// without a parent passes.
bool CCControl::hasVisibleParents() {
    for (CCNode* c = m_pParent; c; c = c->getParent())
        if (!c->isVisible()) return false;
    return true;
}

void CCControl::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

void CCControl::sendActionsForControlEvents(CCControlEvent controlEvents) {
    // Handlers may add or remove targets, or drop the control: work on a copy, skip what
    // was removed meanwhile, and keep the control and each target alive through its call.
    retain();
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent event = 1u << i;
        if (!(controlEvents & event)) continue;
        // The copy is made anew for each event bit. A target that a handler adds for the current
        // bit waits for the next send, while one added for a higher bit is still called in this
        // one.
        std::vector<Invocation> calls;
        for (const Invocation& inv : m_invocations)
            if (inv.event == event) calls.push_back(inv);
        for (const Invocation& inv : calls) {
            CCObject* target = inv.target.get();
            if (!target || !inv.action) continue;  // a target that has gone
            bool still = std::any_of(m_invocations.begin(), m_invocations.end(), [&](const Invocation& o) {
                return o.target.get() == target && o.action == inv.action && o.event == inv.event;
            });
            if (!still) continue;
            target->retain();
            (target->*inv.action)(this, event);
            target->release();
        }
    }
    release();
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent controlEvents) {
    // Entries of targets that have gone are dropped.
    m_invocations.erase(std::remove_if(m_invocations.begin(), m_invocations.end(),
                                       [](const Invocation& o) { return !o.target.get(); }),
                        m_invocations.end());
    // A mask is split into one entry per bit, so 0b110 adds two entries. Each handler call then
    // carries a single event, and one event can be removed without touching the other.
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent event = 1u << i;
        if (!(controlEvents & event)) continue;
        bool known = std::any_of(m_invocations.begin(), m_invocations.end(), [&](const Invocation& o) {
            return o.target.get() == target && o.action == action && o.event == event;
        });
        if (!known) m_invocations.push_back(Invocation{CCWeakRef<CCObject>(target), action, event});
    }
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent controlEvents) {
    m_invocations.erase(std::remove_if(m_invocations.begin(), m_invocations.end(),
                                       [&](const Invocation& o) {
                                           if (!o.target.get()) return true;  // gone
                                           if (!(o.event & controlEvents)) return false;
                                           // A null target with a null action clears the given
                                           // events for everyone. A target with a null action
                                           // loses all its actions for those events, and entries
                                           // for other events stay.
                                           if (!target && !action) return true;
                                           return o.target.get() == target && (!action || o.action == action);
                                       }),
                        m_invocations.end());
}

CCPoint CCControl::getTouchLocation(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool CCControl::isTouchInside(CCTouch* touch) {
    if (!m_pParent) return false;
    // A control scaled to nothing has no area to hit.
    CCAffineTransform t = nodeToWorldTransform();
    // A zero determinant means the transform has no inverse, so the test must come before the
    // touch is converted to node space.
    if (t.a * t.d - t.b * t.c == 0) return false;
    // boundingBox is expressed in the parent's space, so the touch has to be converted there and
    // not into the control's own space as getTouchLocation does.
    CCPoint p = m_pParent->convertToNodeSpace(touch->getLocation());
    return boundingBox().containsPoint(p);
}

NS_CC_EXT_END
