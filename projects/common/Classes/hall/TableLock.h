// The dialog that sets or removes the password of the table the player will sit at. It edits
// GlobalUnits::m_szTablePass, which the table list sends with its later seat requests; it sends
// nothing itself.
#pragma once

#include "GameLayer.h"

class CursorTextField;

class TableLock : public GameLayer {
public:
    enum {
        kLockOnTag = 13,   // check box shown while the lock is on
        kLockOffTag = 14,  // check box shown while the lock is off
        kConfirmTag = 15,
        kCancelTag = 16,
    };

    explicit TableLock(cocos2d::CCNode* pOwner);
    // The dialog on pOwner; null when init fails.
    static TableLock* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // Modal: targeted touches at -256, swallowing; every touch is claimed.
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void keyBackClicked() override {}
    void keyMenuClicked() override {}
    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* text, int nLen) override { return true; }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* delText, int nLen) override {
        return true;
    }

    virtual void OnMenuClick(cocos2d::CCObject* pSender);

    cocos2d::CCMenu* m_pLockOnMenu;
    cocos2d::CCMenu* m_pLockOffMenu;
    cocos2d::CCMenu* m_pConfirmMenu;
    cocos2d::CCMenu* m_pCancelMenu;
    bool m_bLockOn;
    CursorTextField* m_pPassEdit;

private:
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    void ShowLock(bool bOn);
};
