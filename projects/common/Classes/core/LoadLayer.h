// The waiting overlays shown while a server answer is awaited: a dimmed screen with a
// turning ring. LoadLayer blocks the touches below it, LoadPayLayer (shown while a store
// order is made and its receipt delivered) lets them through. Both are made and removed
// only through their static operations; there is at most one of each per parent.
#pragma once

#include "GameLayer.h"

class LoadLayer : public GameLayer {
public:
    explicit LoadLayer(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}

    // Builds the overlay (once) and switches touch on.
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // Targeted, priority -1152, swallowing.
    void registerWithTouchDispatcher() override;

    // Replaces the parent's overlay with a new one. Null when pParent is null.
    static LoadLayer* Show(cocos2d::CCNode* pParent);
    // Removes the parent's overlays; nothing when there is none (or pParent is null).
    static void Remove(cocos2d::CCNode* pParent);
};

class LoadPayLayer : public GameLayer {
public:
    explicit LoadPayLayer(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // Targeted, priority -1152, not swallowing.
    void registerWithTouchDispatcher() override;

    // As LoadLayer's; Remove with a null parent works on the running scene.
    static LoadPayLayer* Show(cocos2d::CCNode* pParent);
    static void Remove(cocos2d::CCNode* pParent);
};
