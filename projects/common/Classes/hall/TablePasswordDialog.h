// The base of the two table-password dialogs (setting the lock, and the password of a locked
// table): modal, with one password field and confirm and cancel buttons.
#pragma once

#include "GameLayer.h"

class CursorTextField;

class TablePasswordDialog : public GameLayer {
public:
    enum {
        kConfirmTag = 15,
        kCancelTag = 16,
    };

    explicit TablePasswordDialog(cocos2d::CCNode* pOwner);

    // Modal (nothing drawn below it hears a touch while it is shown), targeted touches at -256,
    // swallowing; every touch is claimed.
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

    // Every button of the dialog calls this with itself as the sender.
    virtual void OnMenuClick(cocos2d::CCObject* pSender) = 0;

    cocos2d::CCMenu* m_pConfirmMenu;
    cocos2d::CCMenu* m_pCancelMenu;
    CursorTextField* m_pPassEdit;

protected:
    // A design point scaled by the content scale factor.
    static cocos2d::CCPoint Scaled(float x, float y);
    // A button of pszName "_normal.png" / "_click.png" at pos, above the dialog's touches.
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    // The password field (letters and digits, 13 at most) at pos, not yet added; null on failure.
    CursorTextField* MakePassEdit(const char* pszPlaceHolder, const cocos2d::CCPoint& pos);
};
