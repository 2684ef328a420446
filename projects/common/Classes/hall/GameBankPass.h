// The dialog that asks for the bank password before the bank opens. Confirm keeps the digest of
// the typed password as the one awaiting the lobby's answer and asks the lobby to check it; the
// answer, handled by the lobby sink, opens the bank or shows the lobby's text.
#pragma once

#include <string>

#include "GameLayer.h"

class CursorTextField;

class GameBankPass : public GameLayer {
public:
    enum {
        kCancelTag = 0,
        kConfirmTag = 1,
        kDimTag = 10000,
    };

    explicit GameBankPass(cocos2d::CCNode* pOwner);
    ~GameBankPass() override;
    // The dialog on pOwner (z-order 10); null when init fails.
    static GameBankPass* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // Modal (nothing drawn below it hears a touch while it is shown), targeted touches at -256,
    // swallowing; every touch is claimed.
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}

    // A button from name + "_normal.png" at pos, handled by OnMenuClick (menu priority -257).
    cocos2d::CCMenu* MakeButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag);
    virtual void OnMenuClick(cocos2d::CCObject* pSender);
    // The owner removes the dialog.
    void Close();

    CursorTextField* m_pPassEdit;
};
