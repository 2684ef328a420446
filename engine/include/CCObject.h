// Reference-counted base object, the copy protocol and the selector types.
#pragma once
#include <utility>
#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCObject;
class CCNode;
class CCEvent;
class CCZone;

// What the weak references to one object share: the object while it lives, null from its last
// release on. It stays as long as a reference or the object holds it.
struct CCWeakCell {
    CCObject* pObject;
    unsigned int uHolders;
};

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
    // The cell that weak references to this object share (made on first use).
    CCWeakCell* weakCell();

    unsigned int m_uID;

protected:
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;
    friend class CCPoolManager;

private:
    // The weak references read null from here on.
    void clearWeakCell();
    CCWeakCell* m_pWeakCell = nullptr;
};

// A reference that does not keep its object alive and reads null once the object is gone (its
// last release, or its deletion). Callbacks keep their targets this way where holding them would
// make a cycle: a node is often the target of its own child's button. Main thread only, as the
// objects are.
template <class T>
class CCWeakRef {
public:
    CCWeakRef() = default;
    explicit CCWeakRef(T* pObject) { reset(pObject); }
    CCWeakRef(const CCWeakRef& other) : m_pObject(other.m_pObject), m_pCell(other.m_pCell) {
        if (m_pCell) ++m_pCell->uHolders;
    }
    CCWeakRef& operator=(const CCWeakRef& other) {
        if (this != &other) {
            CCWeakRef copy(other);
            std::swap(m_pObject, copy.m_pObject);
            std::swap(m_pCell, copy.m_pCell);
        }
        return *this;
    }
    ~CCWeakRef() { drop(); }

    void reset(T* pObject = nullptr) {
        drop();
        if (!pObject) return;
        m_pObject = pObject;
        m_pCell = static_cast<CCObject*>(pObject)->weakCell();
        ++m_pCell->uHolders;
    }
    // The object, or null once it is gone.
    T* get() const { return m_pCell && m_pCell->pObject ? m_pObject : nullptr; }

private:
    void drop() {
        if (m_pCell && --m_pCell->uHolders == 0) delete m_pCell;
        m_pCell = nullptr;
        m_pObject = nullptr;
    }
    T* m_pObject = nullptr;
    CCWeakCell* m_pCell = nullptr;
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
