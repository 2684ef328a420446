/*
 * Implements actions that take effect in a single call: step ignores the frame time and calls
 * update(1), while a parent action can call update directly. The visibility, placement and removal
 * classes put their effect in update and act on m_pTarget. The call actions share one update that
 * hands over to execute, which invokes a selector on a separate object the action retains. Copies
 * are filled in class by class up the chain through CCZone, and the create functions return
 * autoreleased objects.
 */
#include "CCActionInstant.h"
#include "ActionSupport.h"
#include "CCNode.h"

NS_CC_BEGIN

using actions::copyObject;

// ---- CCActionInstant ------------------------------------------------------------------

CCObject* CCActionInstant::copyWithZone(CCZone* pZone) {
    CCActionInstant* copy = copyObject<CCActionInstant>(pZone);
    // Wrapping the new object in a zone makes the base class fill in this same object instead of
    // allocating another one.
    CCZone zone(copy);
    CCFiniteTimeAction::copyWithZone(&zone);
    return copy;
}

// The frame time is dropped and update gets 1, the end value, so the whole effect happens in the
// first step.
void CCActionInstant::step(float) { update(1); }

CCFiniteTimeAction* CCActionInstant::reverse() {
    // An instant action has no course to run backwards, so its default reverse is a plain copy.
    // copy() hands over a reference, which autorelease gives to the pool.
    return static_cast<CCFiniteTimeAction*>(copy()->autorelease());
}

// ---- visibility and placement -----------------------------------------------------------

CCShow* CCShow::create() {
    CCShow* a = new CCShow();
    a->autorelease();
    return a;
}

void CCShow::update(float) {
    if (m_pTarget) m_pTarget->setVisible(true);
}

// Show and hide are each other's reverse, so a reversed sequence undoes the visibility change
// instead of repeating it.
CCFiniteTimeAction* CCShow::reverse() { return CCHide::create(); }

CCObject* CCShow::copyWithZone(CCZone* pZone) {
    CCShow* copy = copyObject<CCShow>(pZone);
    CCZone zone(copy);
    CCActionInstant::copyWithZone(&zone);
    return copy;
}

CCHide* CCHide::create() {
    CCHide* a = new CCHide();
    a->autorelease();
    return a;
}

void CCHide::update(float) {
    if (m_pTarget) m_pTarget->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse() { return CCShow::create(); }

CCObject* CCHide::copyWithZone(CCZone* pZone) {
    CCHide* copy = copyObject<CCHide>(pZone);
    CCZone zone(copy);
    CCActionInstant::copyWithZone(&zone);
    return copy;
}

CCToggleVisibility* CCToggleVisibility::create() {
    CCToggleVisibility* a = new CCToggleVisibility();
    a->autorelease();
    return a;
}

void CCToggleVisibility::update(float) {
    // The current state is read when the action runs, so two runs in a row bring the node back to
    // where it was.
    if (m_pTarget) m_pTarget->setVisible(!m_pTarget->isVisible());
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* pZone) {
    CCToggleVisibility* copy = copyObject<CCToggleVisibility>(pZone);
    CCZone zone(copy);
    CCActionInstant::copyWithZone(&zone);
    return copy;
}

CCPlace* CCPlace::create(const CCPoint& pos) {
    CCPlace* a = new CCPlace();
    a->initWithPosition(pos);
    a->autorelease();
    return a;
}

bool CCPlace::initWithPosition(const CCPoint& pos) {
    m_tPosition = pos;
    return true;
}

void CCPlace::update(float) {
    if (m_pTarget) m_pTarget->setPosition(m_tPosition);
}

CCObject* CCPlace::copyWithZone(CCZone* pZone) {
    CCPlace* copy = copyObject<CCPlace>(pZone);
    CCZone zone(copy);
    CCActionInstant::copyWithZone(&zone);
    // The base classes know nothing of the position, so each class with its own fields must set
    // them on the copy after the chain returns.
    copy->initWithPosition(m_tPosition);
    return copy;
}

CCRemoveSelf* CCRemoveSelf::create(bool isNeedCleanUp) {
    CCRemoveSelf* a = new CCRemoveSelf();
    a->init(isNeedCleanUp);
    a->autorelease();
    return a;
}

bool CCRemoveSelf::init(bool isNeedCleanUp) {
    m_bIsNeedCleanUp = isNeedCleanUp;
    return true;
}

void CCRemoveSelf::update(float) {
    // This comes last because removal may drop the final reference to the node, so nothing here
    // may use the target afterwards.
    if (m_pTarget) m_pTarget->removeFromParentAndCleanup(m_bIsNeedCleanUp);
}

CCObject* CCRemoveSelf::copyWithZone(CCZone* pZone) {
    CCRemoveSelf* copy = copyObject<CCRemoveSelf>(pZone);
    CCZone zone(copy);
    CCActionInstant::copyWithZone(&zone);
    copy->init(m_bIsNeedCleanUp);
    return copy;
}

// ---- call actions ---------------------------------------------------------------------

CCCallFunc::~CCCallFunc() { CC_SAFE_RELEASE(m_pSelectorTarget); }

CCCallFunc* CCCallFunc::create(CCObject* pSelectorTarget, SEL_CallFunc selector) {
    CCCallFunc* a = new CCCallFunc();
    a->initWithTarget(pSelectorTarget);
    // The selector is stored apart from initWithTarget, which takes only the object; copyWithZone
    // has to set both for the same reason.
    a->m_pCallFunc = selector;
    a->autorelease();
    return a;
}

bool CCCallFunc::initWithTarget(CCObject* pSelectorTarget) {
    setTargetCallback(pSelectorTarget);
    return true;
}

void CCCallFunc::setTargetCallback(CCObject* pSel) {
    // Setting the same object again leaves its reference count alone. Otherwise the new object is
    // retained before the old one is released, so the action holds one reference at a time.
    if (pSel == m_pSelectorTarget) return;
    CC_SAFE_RETAIN(pSel);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = pSel;
}

// Subclasses keep this update and replace only execute, which is where the selector's arguments
// differ.
void CCCallFunc::update(float) { execute(); }

void CCCallFunc::execute() {
    // Locals, not members, in the call: GCC's sanitizer misreads a member-to-member call.
    CCObject* target = m_pSelectorTarget;
    SEL_CallFunc selector = m_pCallFunc;
    if (target && selector) (target->*selector)();
}

CCObject* CCCallFunc::copyWithZone(CCZone* pZone) {
    CCCallFunc* copy = copyObject<CCCallFunc>(pZone);
    CCZone zone(copy);
    CCActionInstant::copyWithZone(&zone);
    // The copy retains the callback object through setTargetCallback, so original and copy can be
    // destroyed in either order.
    copy->initWithTarget(m_pSelectorTarget);
    copy->m_pCallFunc = m_pCallFunc;
    return copy;
}

CCCallFuncN* CCCallFuncN::create(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    CCCallFuncN* a = new CCCallFuncN();
    a->initWithTarget(pSelectorTarget, selector);
    a->autorelease();
    return a;
}

bool CCCallFuncN::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    CCCallFunc::initWithTarget(pSelectorTarget);
    m_pCallFuncN = selector;
    return true;
}

void CCCallFuncN::execute() {
    CCObject* target = m_pSelectorTarget;
    SEL_CallFuncN selector = m_pCallFuncN;
    // The node running the action is passed as the argument; it is distinct from the object that
    // receives the call. With no object or no selector nothing happens.
    if (target && selector) (target->*selector)(m_pTarget);
}

CCObject* CCCallFuncN::copyWithZone(CCZone* pZone) {
    CCCallFuncN* copy = copyObject<CCCallFuncN>(pZone);
    CCZone zone(copy);
    // The base copy already sets the callback object, so the initWithTarget below finds it
    // unchanged and really adds only the selector.
    CCCallFunc::copyWithZone(&zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    return copy;
}

CCCallFuncND* CCCallFuncND::create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d) {
    CCCallFuncND* a = new CCCallFuncND();
    a->initWithTarget(pSelectorTarget, selector, d);
    a->autorelease();
    return a;
}

bool CCCallFuncND::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d) {
    CCCallFunc::initWithTarget(pSelectorTarget);
    m_pCallFuncND = selector;
    // The data pointer is stored as it is, neither retained nor freed, and copies share it.
    // Whatever it points to must outlive every run of the action and its copies.
    m_pData = d;
    return true;
}

void CCCallFuncND::execute() {
    CCObject* target = m_pSelectorTarget;
    SEL_CallFuncND selector = m_pCallFuncND;
    if (target && selector) (target->*selector)(m_pTarget, m_pData);
}

CCObject* CCCallFuncND::copyWithZone(CCZone* pZone) {
    CCCallFuncND* copy = copyObject<CCCallFuncND>(pZone);
    CCZone zone(copy);
    CCCallFunc::copyWithZone(&zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncND, m_pData);
    return copy;
}

// Only the argument object is released here; the base destructor then releases the callback
// object.
CCCallFuncO::~CCCallFuncO() { CC_SAFE_RELEASE(m_pObject); }

CCCallFuncO* CCCallFuncO::create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject) {
    CCCallFuncO* a = new CCCallFuncO();
    a->initWithTarget(pSelectorTarget, selector, pObject);
    a->autorelease();
    return a;
}

bool CCCallFuncO::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject) {
    CCCallFunc::initWithTarget(pSelectorTarget);
    m_pCallFuncO = selector;
    setObject(pObject);
    return true;
}

void CCCallFuncO::setObject(CCObject* pObj) {
    // As with the callback object, an unchanged pointer returns early, and a new one is retained
    // before the old one goes.
    if (pObj == m_pObject) return;
    CC_SAFE_RETAIN(pObj);
    CC_SAFE_RELEASE(m_pObject);
    m_pObject = pObj;
}

void CCCallFuncO::execute() {
    CCObject* target = m_pSelectorTarget;
    SEL_CallFuncO selector = m_pCallFuncO;
    if (target && selector) (target->*selector)(m_pObject);
}

CCObject* CCCallFuncO::copyWithZone(CCZone* pZone) {
    CCCallFuncO* copy = copyObject<CCCallFuncO>(pZone);
    CCZone zone(copy);
    CCCallFunc::copyWithZone(&zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncO, m_pObject);
    return copy;
}

NS_CC_END
