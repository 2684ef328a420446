/*
 * Arranges menu items around a centre point and turns a touch into a click on one of them. A touch
 * that begins on an enabled, visible item moves the menu from waiting to tracking and fixes
 * m_pPressedItem for the whole gesture. While the finger moves, m_pSelectedItem switches between
 * that item and null, which drives the pressed look. Release, cancel or leaving the stage returns
 * the menu to waiting, and a release over the pressed item activates it.
 */
#include "CCMenu.h"
#include <cstdarg>
#include "CCDirector.h"
#include "CCTouch.h"

NS_CC_BEGIN

CCMenu::CCMenu() = default;

CCMenu::~CCMenu() {
    CC_SAFE_RELEASE(m_pSelectedItem);
    CC_SAFE_RELEASE(m_pPressedItem);
}

CCMenu* CCMenu::create() { return createWithArray(nullptr); }

// The argument list must end with a null pointer, since va_arg has no other way to find the end. A
// null first item gives an empty menu.
CCMenu* CCMenu::create(CCMenuItem* item, ...) {
    CCArray* items = CCArray::create();
    va_list args;
    va_start(args, item);
    for (CCMenuItem* i = item; i; i = va_arg(args, CCMenuItem*)) items->addObject(i);
    va_end(args);
    return createWithArray(items);
}

CCMenu* CCMenu::createWithItem(CCMenuItem* item) { return create(item, nullptr); }

CCMenu* CCMenu::createWithArray(CCArray* pArrayOfItems) {
    CCMenu* menu = new CCMenu();
    if (!menu->initWithArray(pArrayOfItems)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool CCMenu::init() { return initWithArray(nullptr); }

// The array must hold CCMenuItem objects, because the cast below isn't checked at run time. A null
// array gives an empty menu.
bool CCMenu::initWithArray(CCArray* pArrayOfItems) {
    if (!CCLayer::init()) return false;
    // Priority and mode are set before touches are enabled, so their setters have no registration
    // to renew.
    setTouchPriority(kCCMenuHandlerPriority);
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;
    CCSize win = CCDirector::sharedDirector()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(win);
    // With the anchor ignored for position, the menu's origin lands on the window centre. In a 480
    // by 320 window an item at 0,0 appears at 240,160, which is why the align methods spread items
    // around zero.
    setPosition(CCPoint(win.width / 2, win.height / 2));
    if (pArrayOfItems) {
        int z = 0;
        // The rising z order keeps the items in array order when the children are sorted.
        for (CCObject* o : pArrayOfItems->data) addChild(static_cast<CCMenuItem*>(o), z++);
    }
    m_eState = kCCMenuStateWaiting;
    m_bCascadeColor = true;
    m_bCascadeOpacity = true;
    return true;
}

// ---- children ---------------------------------------------------------------------------

void CCMenu::addChild(CCNode* child) { addChild(child, child ? child->getZOrder() : 0, child ? child->getTag() : 0); }

void CCMenu::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child ? child->getTag() : 0); }

// The shorter overloads lead here, so the type check covers them too. A null child fails the cast
// and is ignored as well.
void CCMenu::addChild(CCNode* child, int zOrder, int tag) {
    if (!dynamic_cast<CCMenuItem*>(child)) {
        CCLog("CCMenu: only menu items can be added; ignored");
        return;
    }
    CCLayer::addChild(child, zOrder, tag);
}

void CCMenu::removeChild(CCNode* child, bool cleanup) {
    // Forgetting a removed item ends its part in the current touch: with no pressed item, lifting
    // the finger activates nothing.
    if (child && child == m_pSelectedItem) setSelectedItem(nullptr);
    if (child && child == m_pPressedItem) setPressedItem(nullptr);
    CCLayer::removeChild(child, cleanup);
}

void CCMenu::setSelectedItem(CCMenuItem* item) {
    // Retaining first keeps the item alive when the new and the old one are the same object.
    CC_SAFE_RETAIN(item);
    CC_SAFE_RELEASE(m_pSelectedItem);
    m_pSelectedItem = item;
}

void CCMenu::setPressedItem(CCMenuItem* item) {
    CC_SAFE_RETAIN(item);
    CC_SAFE_RELEASE(m_pPressedItem);
    m_pPressedItem = item;
}

// ---- layout -------------------------------------------------------------------------------

void CCMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(5); }

void CCMenu::alignItemsVerticallyWithPadding(float padding) {
    if (!m_pChildren || m_pChildren->count() == 0) return;
    // Starting at minus one padding leaves gaps between items but none after the last. Three items
    // 40 high with padding 5 give -5 + 3 * 45 = 130.
    float height = -padding;
    for (CCObject* o : m_pChildren->data) {
        CCNode* n = static_cast<CCNode*>(o);
        height += n->getContentSize().height * n->getScaleY() + padding;
    }
    // Placement runs downwards from the top edge. In that example y starts at 65 and the items
    // land at 45, 0 and -45. The arithmetic expects items anchored at their centre, as CCMenuItem
    // sets up.
    float y = height / 2;
    for (CCObject* o : m_pChildren->data) {
        CCNode* n = static_cast<CCNode*>(o);
        float h = n->getContentSize().height * n->getScaleY();
        n->setPosition(CCPoint(0, y - h / 2));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }

void CCMenu::alignItemsHorizontallyWithPadding(float padding) {
    if (!m_pChildren || m_pChildren->count() == 0) return;
    float width = -padding;
    for (CCObject* o : m_pChildren->data) {
        CCNode* n = static_cast<CCNode*>(o);
        width += n->getContentSize().width * n->getScaleX() + padding;
    }
    // Runs left to right from the left edge. Widths 100 and 60 with padding 5 total 165, so x
    // starts at -82.5 and the centres land at -32.5 and 52.5.
    float x = -width / 2;
    for (CCObject* o : m_pChildren->data) {
        CCNode* n = static_cast<CCNode*>(o);
        float w = n->getContentSize().width * n->getScaleX();
        n->setPosition(CCPoint(x + w / 2, 0));
        x += w + padding;
    }
}

// ---- touches ------------------------------------------------------------------------------

void CCMenu::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

// Takes the touch into each item's own space, so rotated and scaled items are hit by their real
// shape. Where items overlap, the first in child order wins.
CCMenuItem* CCMenu::itemForTouch(CCTouch* touch) {
    if (!m_pChildren) return nullptr;
    CCPoint location = touch->getLocation();
    for (CCObject* o : m_pChildren->data) {
        CCMenuItem* item = dynamic_cast<CCMenuItem*>(o);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // An item scaled to nothing (a menu at scale 0) has no area to hit.
        CCAffineTransform t = item->nodeToWorldTransform();
        if (t.a * t.d - t.b * t.c == 0) continue;
        CCPoint local = CCPointApplyAffineTransform(location, CCAffineTransformInvert(t));
        const CCSize& size = item->getContentSize();
        if (CCRect(0, 0, size.width, size.height).containsPoint(local)) return item;
    }
    return nullptr;
}

// Tests against the transform and size saved when the touch began, so an item that shrinks or
// moves while pressed keeps its original hit area.
bool CCMenu::isTouchOnPressedItem(CCTouch* touch) {
    CCMenuItem* item = m_pPressedItem;
    // The parent check catches an item taken out by removeAllChildrenWithCleanup(), which doesn't
    // pass through removeChild(). The pointer itself is still valid because the menu retains it.
    if (!item || item->getParent() != this || !m_bEnabled || !m_bVisible) return false;
    if (!item->isVisible() || !item->isEnabled()) return false;
    for (CCNode* c = m_pParent; c; c = c->getParent())
        if (!c->isVisible()) return false;
    // Hidden by scaling to nothing since the press.
    CCAffineTransform t = item->nodeToWorldTransform();
    if (t.a * t.d - t.b * t.c == 0) return false;
    CCPoint local = CCPointApplyAffineTransform(touch->getLocation(), m_tWorldToPressed);
    return CCRect(0, 0, m_tPressedSize.width, m_tPressedSize.height).containsPoint(local);
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // A menu already tracking one finger refuses a second, so there is one pressed item at a time.
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled) return false;
    for (CCNode* c = m_pParent; c; c = c->getParent())
        if (!c->isVisible()) return false;
    CCMenuItem* item = itemForTouch(touch);
    if (!item) return false;
    m_eState = kCCMenuStateTrackingTouch;
    setSelectedItem(item);
    setPressedItem(item);
    // Saved before selected() runs, because an item may change its scale there. The inverse
    // exists: itemForTouch() skips items with a zero determinant.
    m_tWorldToPressed = CCAffineTransformInvert(item->nodeToWorldTransform());
    m_tPressedSize = item->getContentSize();
    item->selected();
    return true;
}

// Only the pressed item shows pressed, and only while lifting the finger would activate it.
void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (m_eState != kCCMenuStateTrackingTouch) return;
    CCMenuItem* current = isTouchOnPressedItem(touch) ? m_pPressedItem : nullptr;
    // Moves that don't cross the item's edge stop here, so selected() and unselected() run on
    // changes alone.
    if (current == m_pSelectedItem) return;
    if (m_pSelectedItem) m_pSelectedItem->unselected();
    setSelectedItem(current);
    if (current) current->selected();
}

void CCMenu::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (m_eState != kCCMenuStateTrackingTouch) return;
    if (m_pSelectedItem) m_pSelectedItem->unselected();
    // Only the item pressed at the start, released over it, counts as a click.
    CCMenuItem* item = m_pPressedItem;
    // Must be worked out before m_pPressedItem is cleared below, since the test reads it.
    bool activate = isTouchOnPressedItem(touch);
    // The local reference keeps the item alive once the menu drops its own.
    CC_SAFE_RETAIN(item);
    setSelectedItem(nullptr);
    setPressedItem(nullptr);
    m_eState = kCCMenuStateWaiting;
    // Runs after the state is back to waiting, so a handler may remove the menu or open another.
    // Nothing of the menu itself is used after this call.
    if (activate) item->activate();
    CC_SAFE_RELEASE(item);
}

void CCMenu::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (m_eState != kCCMenuStateTrackingTouch) return;
    if (m_pSelectedItem) m_pSelectedItem->unselected();
    setSelectedItem(nullptr);
    setPressedItem(nullptr);
    m_eState = kCCMenuStateWaiting;
}

void CCMenu::onExit() {
    // Leaving the stage ends the registration, so the end of this touch may not arrive. Left in
    // the tracking state, the menu would refuse touches after entering again.
    if (m_eState == kCCMenuStateTrackingTouch) {
        if (m_pSelectedItem) m_pSelectedItem->unselected();
        setSelectedItem(nullptr);
        setPressedItem(nullptr);
        m_eState = kCCMenuStateWaiting;
    }
    CCLayer::onExit();
}

NS_CC_END
