/*
 * Lets the user pick a number from a range by dragging a thumb along a track. A touch is turned
 * into a point clamped to the track, the point into a value, and setValue stores it, redraws and
 * tells the targets. needsLayout goes the other way, from the value to the thumb's position and
 * the visible part of the progress picture. Both directions measure against the background's
 * width, so they have to change together.
 */
#include "CCControlSlider.h"
#include <algorithm>
#include "CCTouch.h"

NS_CC_EXT_BEGIN

CCControlSlider::CCControlSlider() = default;

CCControlSlider::~CCControlSlider() {
    // The slider holds its own reference to each sprite besides the one its child list holds.
    CC_SAFE_RELEASE(m_thumbSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

CCControlSlider* CCControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    return create(CCSprite::create(bgFile), CCSprite::create(progressFile), CCSprite::create(thumbFile));
}

CCControlSlider* CCControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite,
                                         CCSprite* thumbSprite) {
    CCControlSlider* slider = new CCControlSlider();
    if (!slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite)) {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

bool CCControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite) {
    // Every check on the sprites comes before they are stored or added, so a refused call leaves
    // them as they were. A null sprite handed on by the file-name version of create ends here too.
    if (!backgroundSprite || !progressSprite || !thumbSprite) return false;
    if (backgroundSprite->getParent() || progressSprite->getParent() || thumbSprite->getParent()) {
        CCLog("CCControlSlider: a sprite already has a parent");
        return false;
    }
    if (!CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);

    m_backgroundSprite = backgroundSprite;
    m_progressSprite = progressSprite;
    m_thumbSprite = thumbSprite;
    m_backgroundSprite->retain();
    m_progressSprite->retain();
    m_thumbSprite->retain();
    // Saved before the first layout, because needsLayout cuts the sprite's own texture rectangle
    // and the full width could not be read back from it.
    m_progressFullRect = m_progressSprite->getTextureRect();

    const CCSize& track = m_backgroundSprite->getContentSize();
    const CCSize& thumb = m_thumbSprite->getContentSize();
    // The height is that of the taller picture: a track of 10 and a thumb of 30 give 30, with all
    // three sprites centred on y = 15.
    setContentSize(CCSize(track.width, std::max(track.height, thumb.height)));
    float midY = getContentSize().height / 2;

    m_backgroundSprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_backgroundSprite->setPosition(CCPoint(track.width / 2, midY));
    addChild(m_backgroundSprite);
    // Anchored at its left edge, so the bar keeps its start in place when its width shrinks.
    m_progressSprite->setAnchorPoint(CCPoint(0.0f, 0.5f));
    m_progressSprite->setPosition(CCPoint(0.0f, midY));
    addChild(m_progressSprite);
    m_thumbSprite->setPosition(CCPoint(0.0f, midY));
    addChild(m_thumbSprite);

    m_minimumValue = m_minimumAllowedValue = 0.0f;
    m_maximumValue = m_maximumAllowedValue = 1.0f;
    // The limits must be set before this call, since setValue clamps to them and then does the
    // first layout.
    setValue(m_minimumValue);
    return true;
}

void CCControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    // CCControl::init enables the control before the sprites are stored, hence the null check.
    if (m_thumbSprite) m_thumbSprite->setOpacity(enabled ? 255 : 128);
}

void CCControlSlider::setValue(float value) {
    value = std::max(m_minimumValue, std::min(m_maximumValue, value));
    m_value = value;
    needsLayout();
    // Targets are called on each setValue, even if the number stays the same, and so also when a
    // limit is changed.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSlider::setMinimumValue(float minimumValue) {
    m_minimumValue = m_minimumAllowedValue = minimumValue;
    // The range is kept at least open by moving the other end: with 0 to 1, a new minimum of 5
    // gives 5 to 6, and a value of 0 then becomes 5.
    if (m_minimumValue >= m_maximumValue) m_maximumValue = m_maximumAllowedValue = m_minimumValue + 1.0f;
    setValue(m_value);
}

void CCControlSlider::setMaximumValue(float maximumValue) {
    m_maximumValue = m_maximumAllowedValue = maximumValue;
    if (m_maximumValue <= m_minimumValue) m_minimumValue = m_minimumAllowedValue = m_maximumValue - 1.0f;
    setValue(m_value);
}

void CCControlSlider::needsLayout() {
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite) return;
    float range = m_maximumValue - m_minimumValue;
    // For a range of 0 to 10, a value of 2.5 and a track of 200, percent is 0.25: the thumb goes
    // to x = 50 and a quarter of the progress picture shows. An empty range gives 0 instead of a
    // division by zero.
    float percent = range > 0 ? (m_value - m_minimumValue) / range : 0;
    percent = std::max(0.0f, std::min(1.0f, percent));
    CCPoint pos = m_thumbSprite->getPosition();
    pos.x = percent * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(pos);
    // The progress bar shows the part of its picture up to the thumb.
    CCRect r = m_progressFullRect;
    r.size.width = m_progressFullRect.size.width * percent;
    m_progressSprite->setTextureRect(r, m_progressSprite->isTextureRectRotated(), r.size);
}

bool CCControlSlider::isTouchInside(CCTouch* touch) {
    if (!m_pParent || !m_thumbSprite) return false;
    CCAffineTransform t = nodeToWorldTransform();
    if (t.a * t.d - t.b * t.c == 0) return false;
    CCPoint p = m_pParent->convertToNodeSpace(touch->getLocation());
    CCRect r = boundingBox();
    float thumbW = m_thumbSprite->getContentSize().width;
    // The thumb's centre travels to both ends of the track, so half of it hangs over each. With a
    // track of 200 and a thumb of 40, touches from -20 to 220 count.
    r.size.width += thumbW;
    r.origin.x -= thumbW / 2;
    return r.containsPoint(p);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch) {
    CCPoint p = convertToNodeSpace(touch->getLocation());
    float width = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0;
    // A finger dragged past an end stays at that end, so the limits can be reached without precise
    // aim.
    p.x = std::max(0.0f, std::min(width, p.x));
    return p;
}

float CCControlSlider::valueForLocation(CCPoint location) {
    float width = m_backgroundSprite->getContentSize().width;
    float percent = width > 0 ? location.x / width : 0;
    // With limits 10 and 20 and a track of 200, x = 50 gives 10 + 0.25 * 10 = 12.5.
    float v = m_minimumValue + percent * (m_maximumValue - m_minimumValue);
    return std::max(m_minimumAllowedValue, std::min(m_maximumAllowedValue, v));
}

void CCControlSlider::sliderBegan(CCPoint location) {
    // Selected before the value changes, so a target called by setValue can tell that a drag is in
    // progress.
    setSelected(true);
    m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(CCPoint location) { setValue(valueForLocation(location)); }

void CCControlSlider::sliderEnded(CCPoint location) {
    // Both callers pass a zero point, so the final value is read back from where the thumb stands.
    // A cancelled touch therefore keeps the dragged value.
    if (isSelected()) setValue(valueForLocation(m_thumbSprite->getPosition()));
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

bool CCControlSlider::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    // Returning false declines the touch, so its later moves and end are not delivered here.
    if (!isEnabled() || !isVisible() || !hasVisibleParents() || !isTouchInside(pTouch)) return false;
    sliderBegan(locationFromTouch(pTouch));
    return true;
}

void CCControlSlider::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) { sliderMoved(locationFromTouch(pTouch)); }

void CCControlSlider::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) { sliderEnded(CCPointZero); }

void CCControlSlider::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) { sliderEnded(CCPointZero); }

NS_CC_EXT_END
