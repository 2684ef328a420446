// A horizontal slider: a track, a progress bar that fills up to the thumb, and the thumb.
// The value is kept between the minimum and the maximum; each change fires
// CCControlEventValueChanged, continuously while the thumb is dragged.
#pragma once
#include "CCControl.h"
#include "CCSprite.h"

NS_CC_EXT_BEGIN

class CCControlSlider : public CCControl {
public:
    CCControlSlider();
    ~CCControlSlider() override;
    static CCControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static CCControlSlider* create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);
    virtual bool initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);

    virtual void setValue(float value);
    float getValue() const { return m_value; }
    virtual void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return m_minimumValue; }
    virtual void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return m_maximumValue; }
    void setMinimumAllowedValue(float v) { m_minimumAllowedValue = v; }
    float getMinimumAllowedValue() const { return m_minimumAllowedValue; }
    void setMaximumAllowedValue(float v) { m_maximumAllowedValue = v; }
    float getMaximumAllowedValue() const { return m_maximumAllowedValue; }

    CCSprite* getThumbSprite() { return m_thumbSprite; }
    CCSprite* getProgressSprite() { return m_progressSprite; }
    CCSprite* getBackgroundSprite() { return m_backgroundSprite; }

    void setEnabled(bool enabled) override;
    // The track, widened by half the thumb on each side.
    bool isTouchInside(CCTouch* touch) override;
    // The touch in slider coordinates, x held on the track.
    CCPoint locationFromTouch(CCTouch* touch);
    void needsLayout() override;

    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;

protected:
    void sliderBegan(CCPoint location);
    void sliderMoved(CCPoint location);
    void sliderEnded(CCPoint location);
    float valueForLocation(CCPoint location);

    float m_value = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 1;
    float m_minimumAllowedValue = 0;
    float m_maximumAllowedValue = 1;
    CCSprite* m_thumbSprite = nullptr;  // retained, also children
    CCSprite* m_progressSprite = nullptr;
    CCSprite* m_backgroundSprite = nullptr;
    CCRect m_progressFullRect;  // the progress sprite's texture rectangle when full
};

NS_CC_EXT_END
