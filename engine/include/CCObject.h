// Reference-counted base object, the copy protocol and the selector types.
#pragma once
#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCObject;
class CCNode;
class CCEvent;
class CCZone;

class CCCopying {
public:
    virtual ~CCCopying() = default;
    // The action copy protocol: returns a new object (retain count 1) or the zone's object.
    virtual CCObject* copyWithZone(CCZone* pZone);
};

// Objects are born with one reference. autorelease() hands that reference to the pool,
// which releases it at the end of the frame.
class CCObject : public CCCopying {
public:
    CCObject();
    virtual ~CCObject();
    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

    void retain();
    void release();
    CCObject* autorelease();
    CCObject* copy();
    bool isSingleReference() const { return m_uReference == 1; }
    unsigned int retainCount() const { return m_uReference; }
    virtual bool isEqual(const CCObject* pObject) { return this == pObject; }
    // Lets an object that is not a node be an update target of the scheduler.
    virtual void update(float dt) { CC_UNUSED_PARAM(dt); }

    unsigned int m_uID;

protected:
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;
    friend class CCPoolManager;
};

class CCZone {
public:
    explicit CCZone(CCObject* pObject = nullptr) : m_pCopyObject(pObject) {}
    CCObject* m_pCopyObject;
};

typedef void (CCObject::*SEL_SCHEDULE)(float);
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncND)(CCNode*, void*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);
typedef void (CCObject::*SEL_MenuHandler)(CCObject*);
typedef void (CCObject::*SEL_EventHandler)(CCEvent*);
typedef int (CCObject::*SEL_Compare)(CCObject*);

#define schedule_selector(_SELECTOR) (cocos2d::SEL_SCHEDULE)(&_SELECTOR)
#define callfunc_selector(_SELECTOR) (cocos2d::SEL_CallFunc)(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) (cocos2d::SEL_CallFuncN)(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) (cocos2d::SEL_CallFuncND)(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) (cocos2d::SEL_CallFuncO)(&_SELECTOR)
#define menu_selector(_SELECTOR) (cocos2d::SEL_MenuHandler)(&_SELECTOR)
#define event_selector(_SELECTOR) (cocos2d::SEL_EventHandler)(&_SELECTOR)
#define compare_selector(_SELECTOR) (cocos2d::SEL_Compare)(&_SELECTOR)

// The autorelease pool, drained by the director at the end of every frame.
class CCPoolManager {
public:
    static CCPoolManager* sharedPoolManager();
    void addObject(CCObject* pObject);
    void pop();  // releases every object added since the last pop
    unsigned int pendingCount() const;
};

NS_CC_END
