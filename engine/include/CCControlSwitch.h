// An on/off switch: the on and off pictures slide behind the mask's rectangle with the
// thumb between them. A tap toggles it; a drag leaves it on the side it is released on.
// Each setOn fires CCControlEventValueChanged.
#pragma once
#include "CCControl.h"
#include "CCSprite.h"

NS_CC_EXT_BEGIN

class CCControlSwitchSprite;

class CCControlSwitch : public CCControl {
public:
    CCControlSwitch();
    ~CCControlSwitch() override;
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                   CCSprite* thumbSprite);
    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite);

    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return m_bOn; }
    bool hasMoved() const { return m_bMoved; }
    void setEnabled(bool enabled) override;
    CCPoint locationFromTouch(CCTouch* touch);

    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;

protected:
    CCControlSwitchSprite* m_pSwitchSprite = nullptr;  // a child
    float m_fInitialTouchXPosition = 0;
    bool m_bMoved = false;
    bool m_bOn = true;
};

NS_CC_EXT_END
