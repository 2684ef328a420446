// The login screen: lies on top of the hall inside the root scene and swallows every
// touch below it until the player has logged on.
#pragma once

#include "GameLayer.h"

class LoginLayer : public GameLayer {
public:
    explicit LoginLayer(cocos2d::CCNode* pOwner);
    ~LoginLayer() override;
    static LoginLayer* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    // Targeted, priority -256, swallowing.
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void keyBackClicked() override;
    void keyMenuClicked() override;

    // Forgets the screen, shrinks it to 0.1 in 0.2 s and then removes it.
    void CloseLogin();

    // Sends the logon (or the registration) on the lobby link; without one the screen
    // shows "网络连接失败".
    static void SendLogon(const char* pszAccount, const char* pszPassword);
    static void SendRegister(const char* pszAccount, const char* pszPassword, const char* pszNumber);

    // Appends the remembered accounts (count 1 to 5) to GlobalUnits::m_vecAccount.
    static void LoadAccounts();

    int m_nLoginPanelTag;
    int m_nRegisterPanelTag;
    int m_nDropDownTag;
    bool m_bSavePassword;
};

// The login screen shown now, or null.
extern LoginLayer* g_pLoginLayer;
