// The base of the controls: a state, enabled/selected/highlighted flags, and targets called
// for control events. A control takes touches as a swallowing targeted delegate at its
// touch priority.
#pragma once
#include <vector>
#include "CCLayer.h"

NS_CC_EXT_BEGIN

typedef unsigned int CCControlEvent;
enum {
    CCControlEventTouchDown = 1 << 0,
    CCControlEventTouchDragInside = 1 << 1,
    CCControlEventTouchDragOutside = 1 << 2,
    CCControlEventTouchDragEnter = 1 << 3,
    CCControlEventTouchDragExit = 1 << 4,
    CCControlEventTouchUpInside = 1 << 5,
    CCControlEventTouchUpOutside = 1 << 6,
    CCControlEventTouchCancel = 1 << 7,
    CCControlEventValueChanged = 1 << 8
};
#define kControlEventTotalNumber 9

typedef unsigned int CCControlState;
enum {
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
    CCControlStateDisabled = 1 << 2,
    CCControlStateSelected = 1 << 3
};

typedef void (cocos2d::CCObject::*SEL_CCControlHandler)(cocos2d::CCObject*, CCControlEvent);
#define cccontrol_selector(_SELECTOR) (cocos2d::extension::SEL_CCControlHandler)(&_SELECTOR)

class CCControl : public CCLayerRGBA {
public:
    CCControl();
    ~CCControl() override;
    static CCControl* create();
    bool init() override;

    virtual void setEnabled(bool bEnabled);
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setSelected(bool bSelected);
    virtual bool isSelected() { return m_bSelected; }
    virtual void setHighlighted(bool bHighlighted);
    virtual bool isHighlighted() { return m_bHighlighted; }
    virtual CCControlState getState() const { return m_eState; }
    // True when no ancestor is hidden.
    bool hasVisibleParents();
    virtual void needsLayout() {}

    // Calls every target registered for each of the events (a bit mask).
    virtual void sendActionsForControlEvents(CCControlEvent controlEvents);
    // The target is not retained: one that has gone is called no more. A pair already
    // registered for an event is not added twice.
    virtual void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                     CCControlEvent controlEvents);
    // A null target and action remove every target of the events; a null action every
    // action of the target.
    virtual void removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                        CCControlEvent controlEvents);

    // The touch in this control's coordinates.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    // Whether the touch lies in the control's bounding box.
    virtual bool isTouchInside(CCTouch* touch);

    void registerWithTouchDispatcher() override;

protected:
    struct Invocation {
        CCWeakRef<CCObject> target;
        SEL_CCControlHandler action;
        CCControlEvent event;
    };
    std::vector<Invocation> m_invocations;
    CCControlState m_eState = CCControlStateNormal;
    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
};

NS_CC_EXT_END
