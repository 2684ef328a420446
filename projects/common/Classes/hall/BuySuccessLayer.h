// The purchase-success dialog: a framed dialog (frame style 3) with the success picture and
// an OK button. Opening it asks the lobby for the player's new score and adds the recharge
// announcement to the hall's marquee.
#pragma once

#include "ReelUILayer.h"

class BuySuccessLayer : public ReelUILayer {
public:
    static BuySuccessLayer* create(cocos2d::CCNode* pOwner);
    explicit BuySuccessLayer(cocos2d::CCNode* pOwner) : ReelUILayer(pOwner) {}

    void onEnter() override;
    void onExit() override;
    // A visible dialog takes every touch that reaches it.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    // Modal (nothing drawn below it hears a touch while it is shown), priority -385, swallowing.
    void registerWithTouchDispatcher() override;

    // The family's button with its menu at priority -258.
    cocos2d::CCMenu* CreateButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag) override;
    // Close (tag 868) removes the dialog at once; OK (tag 0) closes it with the animation.
    void OnButton(cocos2d::CCObject* pSender) override;
    std::string GetButtonName(int nIndex) override;
    void FillCell(cocos2d::extension::CCTableViewCell* pCell, unsigned int nIdx) override {}
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* pTable) override { return 0; }
};
