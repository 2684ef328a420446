// A layer of menu items. It takes touches at kCCMenuHandlerPriority and swallows the ones
// that begin on an item; the item pressed at touch begin is activated when the touch ends
// over it. "Over it" is judged where the item lay when it was pressed: a finger resting on an
// item that moves on (a screen sliding in, a list still scrolling) keeps it, a finger that
// slides off it lets it go. The item must still take touches at the end (shown, enabled, of
// some size, in a shown, enabled menu).
#pragma once
#include "CCLayer.h"
#include "CCMenuItem.h"

NS_CC_BEGIN

enum { kCCMenuHandlerPriority = -128 };

enum tCCMenuState { kCCMenuStateWaiting, kCCMenuStateTrackingTouch };

class CCMenu : public CCLayerRGBA {
public:
    CCMenu();
    ~CCMenu() override;
    static CCMenu* create();
    static CCMenu* create(CCMenuItem* item, ...);  // null-terminated
    static CCMenu* createWithItem(CCMenuItem* item);
    static CCMenu* createWithArray(CCArray* pArrayOfItems);
    bool init() override;
    bool initWithArray(CCArray* pArrayOfItems);

    // Items are laid out around the menu's origin.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);

    // A disabled menu ignores touches.
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool value) { m_bEnabled = value; }
    // A touch that began on one of the items has not ended yet.
    bool isTrackingTouch() const { return m_eState == kCCMenuStateTrackingTouch; }

    // Only menu items belong in a menu.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child, bool cleanup) override;
    using CCNode::removeChild;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void onExit() override;

protected:
    // The visible, enabled item under the touch, or null.
    CCMenuItem* itemForTouch(CCTouch* touch);
    // The touch is over the pressed item as it lay at the press, and the item still takes touches.
    bool isTouchOnPressedItem(CCTouch* touch);
    void setSelectedItem(CCMenuItem* item);
    void setPressedItem(CCMenuItem* item);

    bool m_bEnabled = true;
    tCCMenuState m_eState = kCCMenuStateWaiting;
    CCMenuItem* m_pSelectedItem = nullptr;  // shown pressed now (retained)
    CCMenuItem* m_pPressedItem = nullptr;   // the item the touch began on (retained)
    // World to the pressed item's space, and its size, at the press.
    CCAffineTransform m_tWorldToPressed = CCAffineTransformIdentity;
    CCSize m_tPressedSize;
};

NS_CC_END
