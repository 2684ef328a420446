/*
 * Ties a layer to its owner node at construction and gives it shared sound, input and message-box
 * helpers. Sound calls turn a bare name into an ".mp3" path and go to the one shared audio engine,
 * so volume and music are not kept per layer. Leaving the scene shuts input and schedules down
 * before the engine's own exit runs.
 */
#include "GameLayer.h"

#include <string>

#include "AlertMessageLayer.h"
#include "SimpleAudioEngine.h"

USING_NS_CC;
using CocosDenshion::SimpleAudioEngine;

namespace {

std::string SoundFile(const char* pszName) { return std::string(pszName) + ".mp3"; }

}  // namespace

// addChild takes a second reference beside the creator's, which FinishCreate later gives up. Under
// a running owner it also enters the layer at once, still inside this constructor, so a derived
// class's onEnter is not reached by that call.
GameLayer::GameLayer(CCNode* pOwner) : m_pOwner(pOwner) { pOwner->addChild(this); }

GameLayer::~GameLayer() {}

void GameLayer::onEnter() { CCLayer::onEnter(); }

void GameLayer::onExit() {
    SetTouchEnabledAll(false);
    DisableKeypadAll();
    // Without cleanup the engine's exit only pauses schedules; dropping them here means a layer
    // that enters again must schedule anew.
    unscheduleAllSelectors();
    CCLayer::onExit();
}

void GameLayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, -128, false);
}

void GameLayer::PlayBackMusic(const char* pszName, bool bLoop) {
    if (pszName == nullptr) return;
    SimpleAudioEngine::sharedEngine()->playBackgroundMusic(SoundFile(pszName).c_str(), bLoop);
}

void GameLayer::PlayBackMusicOnce(const char* pszName) { PlayBackMusic(pszName, false); }

void GameLayer::StopBackMusic() { SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(); }

void GameLayer::SetVolume(float fVolume) {
    SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(fVolume);
    SimpleAudioEngine::sharedEngine()->setEffectsVolume(fVolume);
}

bool GameLayer::IsSoundAllowed() { return true; }

void GameLayer::PlayEffect(const char* pszName) {
    if (pszName == nullptr) return;
    SimpleAudioEngine::sharedEngine()->playEffect(SoundFile(pszName).c_str(), false);
}

void GameLayer::PlayEffectSound(const char* pszName) { PlayEffect(pszName); }

void GameLayer::SetTouchEnabledAll(bool bEnabled) {
    setTouchEnabled(bEnabled);
    CCArray* pChildren = getChildren();
    if (pChildren == nullptr) return;
    // A copy: enabling touch may run code that changes the child list.
    CCArray* pCopy = CCArray::createWithArray(pChildren);
    for (unsigned int i = 0; i < pCopy->count(); ++i) {
        if (CCLayer* pLayer = dynamic_cast<CCLayer*>(pCopy->objectAtIndex(i))) pLayer->setTouchEnabled(bEnabled);
    }
}

void GameLayer::DisableKeypadAll() {
    setKeypadEnabled(false);
    CCArray* pChildren = getChildren();
    if (pChildren == nullptr) return;
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        if (CCLayer* pLayer = dynamic_cast<CCLayer*>(pChildren->objectAtIndex(i))) pLayer->setKeypadEnabled(false);
    }
}

void GameLayer::OnAlertConfirm(CCObject* pSender) { CloseAlertMessage(); }

void GameLayer::OnAlertCancel(CCObject* pSender) { CloseAlertMessage(); }

void GameLayer::CloseAlertMessage() { RemoveAlertMessageLayers(m_pOwner); }

// removeChildByTag takes only the first match, hence the loop.
void GameLayer::RemoveChildrenByTag(int nTag) {
    while (getChildByTag(nTag) != nullptr) removeChildByTag(nTag, true);
}

void GameLayer::ReplaceOwnerScene(GameLayer* pLayer) {
    if (pLayer == nullptr) return;
    // An owner that is not a scene fails the cast, and nothing is replaced.
    if (CCScene* pScene = dynamic_cast<CCScene*>(pLayer->m_pOwner)) CCDirector::sharedDirector()->replaceScene(pScene);
}
