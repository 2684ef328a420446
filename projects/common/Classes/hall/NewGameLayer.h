// A layer with buttons handled by one overridable operation.
#pragma once

#include "GameLayer.h"

class NewGameLayer : public GameLayer {
public:
    explicit NewGameLayer(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}

    virtual void OnMenuClick(cocos2d::CCObject* pSender) {}
    // A button from name + "_normal.png" at pos, handled by OnMenuClick; menu priority -385.
    virtual cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
};
