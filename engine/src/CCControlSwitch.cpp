/*
 * Shows a two-state switch that can be tapped or dragged. The control handles touches and holds
 * the on or off state, while an inner sprite owns the pictures and a horizontal offset that slides
 * them under a clipping rectangle. Dragging changes only the offset; the state is settled when the
 * finger lifts, through setOn, which snaps the offset to one end and tells the targets.
 */
#include "CCControlSwitch.h"
#include <algorithm>
#include "CCRenderer.h"
#include "CCTouch.h"

NS_CC_EXT_BEGIN

// The moving part of a switch, the size of the mask. The on and off pictures sit side by
// side and are clipped to the mask's rectangle; the thumb sits where they meet.
class CCControlSwitchSprite : public CCNodeRGBA {
public:
    CCControlSwitchSprite(CCSprite* mask, CCSprite* on, CCSprite* off, CCSprite* thumb)
        : m_pMask(mask), m_pOn(on), m_pOff(off), m_pThumb(thumb) {
        // The mask never becomes a child, so it needs a reference of its own, given back in the
        // destructor. The other three sprites are kept by the child list.
        m_pMask->retain();
        // Cascading lets the opacity that CCControlSwitch::setEnabled sets on this node reach the
        // pictures.
        m_bCascadeColor = true;
        m_bCascadeOpacity = true;
        setContentSize(mask->getContentSize());
        setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_fOnPosition = 0;
        // At this offset the thumb's left edge is at 0. With an on picture 100 wide and a thumb of
        // 40 it is -80, which puts the thumb's centre at 100 - 80 = 20; at the on offset of 0 the
        // centre is at 100.
        m_fOffPosition = -on->getContentSize().width + thumb->getContentSize().width / 2;
        m_fSliderX = m_fOnPosition;
        addChild(on);
        addChild(off);
        addChild(thumb);
        needsLayout();
    }
    ~CCControlSwitchSprite() override { m_pMask->release(); }

    float onPosition() const { return m_fOnPosition; }
    float offPosition() const { return m_fOffPosition; }
    float sliderX() const { return m_fSliderX; }
    void setSliderX(float x) {
        // The off offset is the lower limit, so with the widths above the slider stays between -80
        // and 0.
        m_fSliderX = std::max(m_fOffPosition, std::min(m_fOnPosition, x));
        needsLayout();
    }
    CCSprite* thumb() { return m_pThumb; }

    void needsLayout() {
        const CCSize& on = m_pOn->getContentSize();
        const CCSize& off = m_pOff->getContentSize();
        m_pOn->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_pOff->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_pThumb->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_pOn->setPosition(CCPoint(on.width / 2 + m_fSliderX, on.height / 2));
        m_pOff->setPosition(CCPoint(on.width + off.width / 2 + m_fSliderX, off.height / 2));
        // The right edge of the on picture, the left edge of the off picture and the thumb's
        // centre all share x = on.width + m_fSliderX, so no gap opens while sliding.
        m_pThumb->setPosition(CCPoint(on.width + m_fSliderX, m_obContentSize.height / 2));
    }

    void visit() override {
        if (!m_bVisible) return;
        CCRenderer* renderer = CCRenderer::sharedRenderer();
        renderer->pushTransform(nodeToParentTransform());
        updateDisplayedColorFromParent();
        renderer->pushClip(CCRect(0, 0, m_obContentSize.width, m_obContentSize.height));
        m_pOn->visit();
        m_pOff->visit();
        // The clip ends before the thumb is drawn, so the thumb may stand out beyond the mask's
        // rectangle.
        renderer->popClip();
        m_pThumb->visit();
        renderer->popTransform();
    }

private:
    CCSprite* m_pMask;  // gives the shape only; not drawn
    CCSprite* m_pOn;
    CCSprite* m_pOff;
    CCSprite* m_pThumb;
    float m_fOnPosition = 0;
    float m_fOffPosition = 0;
    float m_fSliderX = 0;
};

CCControlSwitch::CCControlSwitch() = default;

CCControlSwitch::~CCControlSwitch() = default;

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    CCControlSwitch* sw = new CCControlSwitch();
    if (!sw->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite)) {
        delete sw;
        return nullptr;
    }
    sw->autorelease();
    return sw;
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite) return false;
    // The mask may have a parent, since it only lends its size and is not added.
    if (onSprite->getParent() || offSprite->getParent() || thumbSprite->getParent()) {
        CCLog("CCControlSwitch: a sprite already has a parent");
        return false;
    }
    if (!CCControl::init()) return false;
    setTouchEnabled(true);
    m_pSwitchSprite = new CCControlSwitchSprite(maskSprite, onSprite, offSprite, thumbSprite);
    // addChild takes the lasting reference, so m_pSwitchSprite is a borrowed pointer, valid while
    // the sprite remains a child.
    m_pSwitchSprite->autorelease();
    const CCSize& size = m_pSwitchSprite->getContentSize();
    m_pSwitchSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    addChild(m_pSwitchSprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(size);
    // Matches the inner sprite's starting offset, so no setOn is needed and no event is sent
    // during setup.
    m_bOn = true;
    return true;
}

void CCControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

void CCControlSwitch::setOn(bool isOn, bool animated) {
    // Stored before the event goes out, so a target that asks the switch reads the new state. The
    // event is sent even if the state was already the same.
    m_bOn = isOn;
    m_pSwitchSprite->setSliderX(isOn ? m_pSwitchSprite->onPosition() : m_pSwitchSprite->offPosition());
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSwitch::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    // CCControl::init calls this before the inner sprite exists.
    if (m_pSwitchSprite) m_pSwitchSprite->setOpacity(enabled ? 255 : 128);
}

CCPoint CCControlSwitch::locationFromTouch(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool CCControlSwitch::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isEnabled() || !isVisible() || !hasVisibleParents() || !isTouchInside(pTouch)) return false;
    m_bMoved = false;
    // Remembers the gap between finger and offset, so the thumb does not jump on the first move.
    // With an offset of -80 and a touch at 30 the gap is 110, and moving to 70 gives -40.
    m_fInitialTouchXPosition = locationFromTouch(pTouch).x - m_pSwitchSprite->sliderX();
    m_pSwitchSprite->thumb()->setColor(ccGRAY);
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    m_bMoved = true;
    m_pSwitchSprite->setSliderX(locationFromTouch(pTouch).x - m_fInitialTouchXPosition);
}

void CCControlSwitch::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    m_pSwitchSprite->thumb()->setColor(ccWHITE);
    // After a drag the half under the finger decides, so on a switch 120 wide x = 60 or more is
    // on. Without a move event the touch is a tap and flips the state.
    if (m_bMoved)
        setOn(locationFromTouch(pTouch).x >= m_obContentSize.width / 2, true);
    else
        setOn(!m_bOn, true);
}

void CCControlSwitch::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    // Back to where it was, without a change.
    m_pSwitchSprite->thumb()->setColor(ccWHITE);
    m_pSwitchSprite->setSliderX(m_bOn ? m_pSwitchSprite->onPosition() : m_pSwitchSprite->offPosition());
}

NS_CC_EXT_END
