// A view onto a larger container: drag to scroll, content clipped to the view, released
// content slides on and bounces back into range.
#pragma once
#include "CCLayer.h"

NS_CC_EXT_BEGIN

enum CCScrollViewDirection {
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical,
    kCCScrollViewDirectionBoth
};

class CCScrollView;

class CCScrollViewDelegate {
public:
    virtual ~CCScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(CCScrollView* view) {}
    virtual void scrollViewDidZoom(CCScrollView* view) {}
};

class CCScrollView : public CCLayer {
public:
    CCScrollView();
    ~CCScrollView() override;
    static CCScrollView* create(CCSize size, CCNode* container = nullptr);
    static CCScrollView* create();
    bool init() override;
    // Without a container an empty layer is made. Registers for touches (targeted, at the
    // touch priority, not swallowing).
    virtual bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    // The container's position. Animated: slides there in a short time.
    void setContentOffset(CCPoint offset, bool animated = false);
    CCPoint getContentOffset();
    void setContentOffsetInDuration(CCPoint offset, float dt);
    // The range of offsets that keeps the view covered (max is (0, 0)).
    CCPoint minContainerOffset();
    CCPoint maxContainerOffset();
    bool isNodeVisible(CCNode* node);

    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    bool isBounceable() const { return m_bBounceable; }
    void setBounceable(bool bBounceable) { m_bBounceable = bBounceable; }
    CCSize getViewSize() const { return m_tViewSize; }
    void setViewSize(CCSize size);
    CCNode* getContainer() { return m_pContainer; }
    void setContainer(CCNode* pContainer);
    CCScrollViewDirection getDirection() const { return m_eDirection; }
    virtual void setDirection(CCScrollViewDirection eDirection) { m_eDirection = eDirection; }
    CCScrollViewDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* pDelegate) { m_pDelegate = pDelegate; }
    bool isClippingToBounds() const { return m_bClippingToBounds; }
    void setClippingToBounds(bool bClippingToBounds) { m_bClippingToBounds = bClippingToBounds; }
    float getZoomScale() { return m_pContainer ? m_pContainer->getScale() : 1.0f; }

    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;

    // The content size is the container's.
    void setContentSize(const CCSize& size) override;
    const CCSize& getContentSize() const override;

    void visit() override;
    // Children go into the container.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCNode::addChild;
    void setTouchEnabled(bool e) override;
    void registerWithTouchDispatcher() override;
    void onExit() override;

protected:
    // Moves the container back into range (no-op when it is).
    void relocateContainer(bool animated);
    void clampToRange(CCPoint& p, const CCPoint& lo, const CCPoint& hi);
    void offsetRange(CCPoint& lo, CCPoint& hi);
    void applyOffset(const CCPoint& offset);
    void stopScrolling();
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    CCRect viewRectInWorld();
    bool hasVisibleParents();
    void resetTouch();

    CCScrollViewDelegate* m_pDelegate = nullptr;
    CCScrollViewDirection m_eDirection = kCCScrollViewDirectionBoth;
    bool m_bDragging = false;
    bool m_bTouchMoved = false;
    bool m_bBounceable = true;
    bool m_bClippingToBounds = true;
    CCNode* m_pContainer = nullptr;  // a child of the view
    CCSize m_tViewSize;
    CCTouch* m_pTouch = nullptr;  // the touch being followed; compared only
    CCPoint m_tTouchPoint;
    CCPoint m_tScrollDistance;
    bool m_bAnimating = false;
    CCPoint m_tAnimFrom, m_tAnimTo;
    float m_fAnimElapsed = 0, m_fAnimDuration = 0;
};

NS_CC_EXT_END
