// The dialog that asks for the password of a locked table. Confirm asks the room for the seat
// with the typed password; the room's answer (a refusal or the game) comes through the room sink.
#pragma once

#include "BaseTypes.h"
#include "GameLayer.h"

class CursorTextField;

class LockPassWord : public GameLayer {
public:
    enum {
        kConfirmTag = 15,
        kCancelTag = 16,
    };

    explicit LockPassWord(cocos2d::CCNode* pOwner);
    // The dialog on pOwner; null when init fails.
    static LockPassWord* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // The seat the dialog asks the password for.
    void SetTableChair(WORD wTableID, WORD wChairID);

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

    cocos2d::CCMenu* m_pConfirmMenu;
    cocos2d::CCMenu* m_pCancelMenu;
    char m_szPassword[33];
    CursorTextField* m_pPassEdit;
    int m_nChairID;
    int m_nTableID;

private:
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
};
