// Layers: nodes of the window's size that take touches and keys. CCLayerColor fills its
// rectangle with a colour.
#pragma once
#include <climits>
#include "CCKeypadDispatcher.h"
#include "CCNode.h"
#include "CCTouchDispatcher.h"

NS_CC_BEGIN

class CCAcceleration;

enum ccTouchesMode { kCCTouchesAllAtOnce, kCCTouchesOneByOne };

class CCLayer : public CCNode, public CCTouchDelegate, public CCKeypadDelegate {
public:
    CCLayer();
    ~CCLayer() override;
    static CCLayer* create();
    bool init() override;

    // Registers this layer with the touch dispatcher. The default: a standard delegate, or a
    // swallowing targeted one at the touch priority in one-by-one mode. Derived layers
    // override it to choose their own priority and swallowing.
    virtual void registerWithTouchDispatcher();
    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches = false, int nPriority = INT_MIN,
                                            bool bSwallowsTouches = false) {}
    virtual void unregisterScriptTouchHandler() {}

    // Registered while running and enabled.
    virtual bool isTouchEnabled() { return m_bTouchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(ccTouchesMode mode);
    virtual int getTouchMode() { return m_eTouchMode; }
    // Changing the priority of an enabled layer registers it again.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() { return m_nTouchPriority; }

    virtual bool isKeypadEnabled() { return m_bKeypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    void keyBackClicked() override {}
    void keyMenuClicked() override {}

    virtual bool isAccelerometerEnabled() { return false; }
    virtual void setAccelerometerEnabled(bool) {}
    virtual void didAccelerate(CCAcceleration* pAccelerationValue) {}

    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override { return true; }
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override {}
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override {}
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override {}
    void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) override {}
    void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) override {}
    void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) override {}
    void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) override {}

    void onEnter() override;
    void onExit() override;

protected:
    bool m_bTouchEnabled = false;
    bool m_bKeypadEnabled = false;
    int m_nTouchPriority = 0;
    ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
};

// A layer whose colour and opacity can cascade to its children (both off by default).
class CCLayerRGBA : public CCLayer {
public:
    static CCLayerRGBA* create();
};

// A layer drawn as one solid rectangle of its colour and opacity.
class CCLayerColor : public CCLayerRGBA {
public:
    static CCLayerColor* create();  // transparent black, window size
    static CCLayerColor* create(const ccColor4B& color);  // window size
    static CCLayerColor* create(const ccColor4B& color, GLfloat width, GLfloat height);
    bool init() override;
    virtual bool initWithColor(const ccColor4B& color);
    virtual bool initWithColor(const ccColor4B& color, GLfloat width, GLfloat height);

    void changeWidth(GLfloat w);
    void changeHeight(GLfloat h);
    void changeWidthAndHeight(GLfloat w, GLfloat h);

    void draw() override;
};

NS_CC_END
