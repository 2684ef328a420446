// The coin rain: gold coins fall over the whole screen with a falling-coins sound, then the
// layer removes itself. It does not block input.
#pragma once

#include "GameLayer.h"

class LiZiLayer : public GameLayer {
public:
    explicit LiZiLayer(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}

    // Starts the coins (sound at 1 s, removal at 5 s).
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // Targeted, priority -1152, not swallowing.
    void registerWithTouchDispatcher() override;

    // Replaces the parent's coin rain with a new one. Null when pParent is null.
    static LiZiLayer* Show(cocos2d::CCNode* pParent);
    // Removes every coin rain that is a child of pParent (null: the running scene).
    static void Remove(cocos2d::CCNode* pParent);

private:
    void OnSoundStep(float dt);
    void OnEndStep(float dt);
};

// The particle system's tag and z-order inside the layer, and the layer's z-order.
constexpr int kLiZiParticleTag = 1;
constexpr int kLiZiParticleZOrder = 1000;
constexpr int kLiZiZOrder = 100000;
