/*
 * Plays a coin particle effect with a delayed sound on a short-lived layer. Show clears earlier
 * effects from the parent and creates the layer; onEnter then starts the particles and the first
 * of two one-shot timers. OnSoundStep plays the sound and sets the second timer, whose OnEndStep
 * calls Remove for the running scene.
 */
#include "LiZiLayer.h"

#include <vector>

#include "SoundManager.h"

USING_NS_CC;

namespace {

// Lower values are served first, so this layer hears a touch before dialogs at -128 or -256.
const int kTouchPriority = -1152;
const float kSoundDelay = 1.0f;
const float kEndDelay = 4.0f;  // after the sound

}  // namespace

void LiZiLayer::onEnter() {
    GameLayer::onEnter();
    setZOrder(kLiZiZOrder);
    CCParticleSystemQuad* pCoins = CCParticleSystemQuad::create("Common/gold2.plist");
    if (pCoins != nullptr) {
        // Just above the top edge of the screen, so the coins fall in from above.
        pCoins->setPosition(CCPoint(640, 800));
        // The particle system leaves the layer by itself once its last particle is gone.
        pCoins->setAutoRemoveOnFinish(true);
        addChild(pCoins, kLiZiParticleZOrder, kLiZiParticleTag);
    }
    scheduleOnce(schedule_selector(LiZiLayer::OnSoundStep), kSoundDelay);
    setTouchEnabled(true);
}

void LiZiLayer::onExit() {
    GameLayer::onExit();
    stopAllActions();
}

bool LiZiLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return true; }

void LiZiLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

void LiZiLayer::registerWithTouchDispatcher() {
    // Without swallowing, a touch claimed by ccTouchBegan still goes on to the handlers after this
    // one.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, false);
}

void LiZiLayer::OnSoundStep(float dt) {
    CSoundManager::getInstance()->PlayEffect("sound/golddown", false);
    scheduleOnce(schedule_selector(LiZiLayer::OnEndStep), kEndDelay);
}

// This layer may be among those removed, so nothing may use its members after the call.
void LiZiLayer::OnEndStep(float dt) { Remove(nullptr); }

LiZiLayer* LiZiLayer::Show(CCNode* pParent) {
    if (pParent == nullptr) return nullptr;
    Remove(pParent);
    LiZiLayer* pLayer = new LiZiLayer(pParent);
    pLayer->init();
    pLayer->autorelease();
    // It joined a running parent before its own onEnter existed; a parent that is not
    // running yet enters it when it starts.
    if (pParent->isRunning()) pLayer->onEnter();
    return pLayer;
}

void LiZiLayer::Remove(CCNode* pParent) {
    if (pParent == nullptr) pParent = CCDirector::sharedDirector()->getRunningScene();
    if (pParent == nullptr || pParent->getChildren() == nullptr) return;
    // Collected first, because removing a child during the loop would shift the array and skip the
    // next one.
    std::vector<LiZiLayer*> found;
    CCArray* pChildren = pParent->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        if (LiZiLayer* pLayer = dynamic_cast<LiZiLayer*>(pChildren->objectAtIndex(i))) found.push_back(pLayer);
    }
    for (LiZiLayer* pLayer : found) pParent->removeChild(pLayer, true);
}
