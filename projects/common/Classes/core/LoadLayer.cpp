/*
 * Provides two waiting overlays, which share their look and their handling through the helpers
 * below. Show removes an overlay of the same type from the parent, creates a new one and enters
 * it; onEnter then builds the picture and turns touch on. The two differ in their touch handling,
 * as LoadLayer swallows touches and LoadPayLayer lets them through, and in what Remove does with a
 * null parent.
 */
#include "LoadLayer.h"

#include <vector>

USING_NS_CC;

namespace {

const int kOverlayZOrder = 100000;
const int kOverlayTouchPriority = -1152;

// The dim layer, the connecting picture and the ring turning once a second
// counter-clockwise. Built once: an overlay entered again keeps its content.
void BuildOverlay(GameLayer* pLayer) {
    pLayer->setZOrder(kOverlayZOrder);
    if (pLayer->getChildrenCount() > 0) return;
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    // The middle of a 1280 x 768 picture, divided by the content scale: a factor of 2 gives (320,
    // 192).
    const CCPoint centre(640 / c, 384 / c);

    // Black at alpha 80 of 255, about 31 percent. It is added first so that the pictures are drawn
    // over it.
    CCLayerColor* pDim = CCLayerColor::create(ccc4(0, 0, 0, 80), 1280, 768);
    pDim->setAnchorPoint(CCPoint(0, 0));
    pLayer->addChild(pDim);

    CCSprite* pBack = CCSprite::createWithSpriteFrameName("net_connect_bg.png");
    pBack->setPosition(centre);
    pLayer->addChild(pBack);

    CCSprite* pRing = CCSprite::createWithSpriteFrameName("net_connect_bigring.png");
    pRing->setPosition(centre);
    pLayer->addChild(pRing);
    // Each step is one full turn, so the repeats join without a jump.
    pRing->runAction(CCRepeatForever::create(CCRotateBy::create(1.0f, -360)));
}

// Removes every direct child of the parent of type T.
template <class T>
void RemoveOverlays(CCNode* pParent) {
    if (pParent == nullptr || pParent->getChildren() == nullptr) return;
    // The matches are gathered before the first removal, since removeChild changes the array being
    // walked.
    std::vector<T*> overlays;
    CCArray* pChildren = pParent->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        if (T* pOverlay = dynamic_cast<T*>(pChildren->objectAtIndex(i))) overlays.push_back(pOverlay);
    }
    for (T* pOverlay : overlays) pParent->removeChild(pOverlay, true);
}

template <class T>
T* ShowOverlay(CCNode* pParent) {
    if (pParent == nullptr) return nullptr;
    // Keeps repeated calls from stacking overlays, which would darken the screen further each
    // time.
    RemoveOverlays<T>(pParent);
    T* pOverlay = new T(pParent);
    pOverlay->init();
    // Gives up the reference from new; the parent's child list then keeps the overlay alive, and
    // the caller does not own the result.
    pOverlay->autorelease();
    // The overlay joined a running parent before its own onEnter existed: enter it now.
    pOverlay->onEnter();
    return pOverlay;
}

}  // namespace

// ---- LoadLayer ----------------------------------------------------------------------------------

void LoadLayer::onEnter() {
    GameLayer::onEnter();
    BuildOverlay(this);
    // Comes after the base's onEnter, because a CCLayer registers for touches at once only when it
    // is already running.
    setTouchEnabled(true);
}

void LoadLayer::onExit() {
    GameLayer::onExit();
    stopAllActions();
}

bool LoadLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return true; }

void LoadLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

void LoadLayer::registerWithTouchDispatcher() {
    // Swallowing, together with ccTouchBegan returning true, keeps touches from handlers with a
    // higher priority number, such as dialogs at -256 and their menus at -257.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kOverlayTouchPriority, true);
}

LoadLayer* LoadLayer::Show(CCNode* pParent) { return ShowOverlay<LoadLayer>(pParent); }

void LoadLayer::Remove(CCNode* pParent) { RemoveOverlays<LoadLayer>(pParent); }

// ---- LoadPayLayer -------------------------------------------------------------------------------

void LoadPayLayer::onEnter() {
    GameLayer::onEnter();
    BuildOverlay(this);
    setTouchEnabled(true);
}

void LoadPayLayer::onExit() {
    GameLayer::onExit();
    stopAllActions();
}

bool LoadPayLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return true; }

void LoadPayLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

void LoadPayLayer::registerWithTouchDispatcher() {
    // Not swallowing: the controls below keep working while this overlay is shown.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kOverlayTouchPriority, false);
}

LoadPayLayer* LoadPayLayer::Show(CCNode* pParent) { return ShowOverlay<LoadPayLayer>(pParent); }

void LoadPayLayer::Remove(CCNode* pParent) {
    // A null parent means the running scene here, while LoadLayer::Remove does nothing for null.
    // With no scene running, the helper returns at its null check.
    RemoveOverlays<LoadPayLayer>(pParent ? pParent : CCDirector::sharedDirector()->getRunningScene());
}
