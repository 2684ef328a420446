// Actions that take no time: visibility, placement, removal and callbacks.
#pragma once
#include "CCAction.h"
#include "CCGeometry.h"

NS_CC_BEGIN

// Does its work in update(1) on its first step and is done at once.
class CCActionInstant : public CCFiniteTimeAction {
public:
    CCObject* copyWithZone(CCZone* pZone) override;
    bool isDone() override { return true; }
    void step(float dt) override;
    void update(float) override {}
    CCFiniteTimeAction* reverse() override;
};

class CCShow : public CCActionInstant {
public:
    static CCShow* create();
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCHide : public CCActionInstant {
public:
    static CCHide* create();
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCToggleVisibility : public CCActionInstant {
public:
    static CCToggleVisibility* create();
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCPlace : public CCActionInstant {
public:
    static CCPlace* create(const CCPoint& pos);
    bool initWithPosition(const CCPoint& pos);
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    CCPoint m_tPosition;
};

// Removes the target from its parent (with cleanup unless asked otherwise).
class CCRemoveSelf : public CCActionInstant {
public:
    static CCRemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    bool m_bIsNeedCleanUp = true;
};

// Calls target->selector(). The selector target is retained while the action exists.
class CCCallFunc : public CCActionInstant {
public:
    ~CCCallFunc() override;
    static CCCallFunc* create(CCObject* pSelectorTarget, SEL_CallFunc selector);
    virtual bool initWithTarget(CCObject* pSelectorTarget);
    void update(float t) override;
    // Calls the selector now.
    virtual void execute();
    CCObject* copyWithZone(CCZone* pZone) override;

    CCObject* getTargetCallback() { return m_pSelectorTarget; }
    void setTargetCallback(CCObject* pSel);

protected:
    CCObject* m_pSelectorTarget = nullptr;
    SEL_CallFunc m_pCallFunc = nullptr;
};

// Calls target->selector(node), the node being the action's target.
class CCCallFuncN : public CCCallFunc {
public:
    static CCCallFuncN* create(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    void execute() override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    SEL_CallFuncN m_pCallFuncN = nullptr;
};

// Calls target->selector(node, data).
class CCCallFuncND : public CCCallFuncN {
public:
    static CCCallFuncND* create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);
    using CCCallFuncN::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);
    void execute() override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    SEL_CallFuncND m_pCallFuncND = nullptr;
    void* m_pData = nullptr;
};

// Calls target->selector(object); the object is retained while the action exists.
class CCCallFuncO : public CCCallFunc {
public:
    ~CCCallFuncO() override;
    static CCCallFuncO* create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);
    void execute() override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCObject* getObject() { return m_pObject; }
    void setObject(CCObject* pObj);

protected:
    SEL_CallFuncO m_pCallFuncO = nullptr;
    CCObject* m_pObject = nullptr;
};

NS_CC_END
