// The base of the program's layers: a layer bound to an owner node, which it joins when
// it is constructed, with sound, input-switching and message-box helpers.
#pragma once

#include "cocos2d.h"

class GameLayer : public cocos2d::CCLayer, public cocos2d::CCIMEDelegate, public cocos2d::CCTextFieldDelegate {
public:
    // Joins pOwner (z-order 0, no tag) at once. pOwner must not be null.
    explicit GameLayer(cocos2d::CCNode* pOwner);
    ~GameLayer() override;

    void onEnter() override;
    // Switches touch and keypad off for the layer and its child layers and drops its
    // schedules.
    void onExit() override;
    // Targeted, priority -128, not swallowing.
    void registerWithTouchDispatcher() override;

    // Sound names are paths without extension; ".mp3" is appended.
    virtual void PlayBackMusic(const char* pszName, bool bLoop);
    virtual void PlayBackMusicOnce(const char* pszName);
    virtual void StopBackMusic();
    // Music and effects volume together (the audio module clamps to 0..1).
    virtual void SetVolume(float fVolume);
    virtual bool IsSoundAllowed();
    virtual void PlayEffect(const char* pszName);
    virtual void PlayEffectSound(const char* pszName);
    // Touch (or keypad) on this layer and on its direct child layers.
    virtual void SetTouchEnabledAll(bool bEnabled);
    virtual void DisableKeypadAll();
    // Default actions of a message box shown for this layer: close the owner's boxes.
    virtual void OnAlertConfirm(cocos2d::CCObject* pSender);
    virtual void OnAlertCancel(cocos2d::CCObject* pSender);

    // Removes the message boxes that are children of the owner.
    void CloseAlertMessage();
    // Removes every child with the tag.
    void RemoveChildrenByTag(int nTag);
    // Replaces the running scene by pLayer's owner (which must be a scene).
    void ReplaceOwnerScene(GameLayer* pLayer);

    // The node this layer was made for and is a child of; never changes.
    cocos2d::CCNode* const m_pOwner;

protected:
    // The end of every create(owner): runs init and autoreleases; on failure the layer
    // leaves its owner again and is destroyed, and null is returned.
    // The calls go through the base: g++ folds the identical bodies of several layer kinds into
    // one and would otherwise take a smaller layer for the larger kind in -Warray-bounds.
    template <class T>
    static T* FinishCreate(T* pLayer) {
        GameLayer* pBase = pLayer;
        if (!pBase->init()) {
            pBase->removeFromParentAndCleanup(true);
            pBase->release();
            return nullptr;
        }
        pBase->autorelease();
        return pLayer;
    }
};
