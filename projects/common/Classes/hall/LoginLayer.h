// The login screen: lies on top of the hall inside the root scene and swallows every touch
// below it until the player has logged on. Two panels replace each other: the login panel
// (account, password, the remembered-account list, login and register) and the register
// panel (account, password, an optional number, register and cancel).
#pragma once

#include "GameLayer.h"

class CursorTextField;

class LoginLayer : public GameLayer {
public:
    explicit LoginLayer(cocos2d::CCNode* pOwner);
    ~LoginLayer() override;
    // The screen on pOwner; null when init fails.
    static LoginLayer* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -256, swallowing.
    void registerWithTouchDispatcher() override;
    // Gives the login password field its touch input back; claims every touch.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void keyBackClicked() override;
    void keyMenuClicked() override;
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* pszText, int nLen) override;
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* pszDelText, int nLen) override;

    // Forgets the screen, shrinks it to 0.1 in 0.2 s and then removes it from its owner.
    void CloseLogin();
    void RemoveFromOwner();

    // Handler of every button of the screen.
    void OnMenuClick(cocos2d::CCObject* pSender);
    // A row of the remembered-account list was chosen: the login panel takes the account,
    // and the remembered password and save flag when the account is remembered.
    void SelectAccount(const char* pszAccount);

    void BuildLoginPanel();
    void BuildRegisterPanel();
    void ShowRegisterPanel();
    void ShowLoginPanel();

    // Appends the remembered accounts (count 1 to 5) to GlobalUnits::m_vecAccount.
    static void LoadAccounts();

    // Sends the logon on the lobby link; without one the screen shows "网络连接失败".
    static void SendLogon(const char* pszAccount, const char* pszPassword);
    // Sends the registration and shows the waiting overlay on the owner until a lobby reply
    // (or the registration's time-out) removes it.
    void SendRegister(const char* pszAccount, const char* pszPassword, const char* pszNumber);
    // The registration got no reply in time: the overlay goes and "网络连接失败" is shown.
    void OnRegisterTimeout(float dt);

    // How the quit button ends the process (std::exit(0)); tests put their own here.
    static void (*s_pfnQuit)();

    int m_nLoginPanelTag;
    int m_nRegisterPanelTag;
    int m_nDropDownTag;
    bool m_bSavePassword;
    CursorTextField* m_pAccountField;
    CursorTextField* m_pPasswordField;
    CursorTextField* m_pRegAccountField;
    CursorTextField* m_pRegPasswordField;
    CursorTextField* m_pRegNumberField;

private:
    // A button of the two images name + "_normal.png" / "_click.png" on pParent.
    cocos2d::CCMenu* MakeButton(cocos2d::CCNode* pParent, const char* pszName, const cocos2d::CCPoint& pos,
                                int nTag);
    void OnLoginClick();
    void OnRegisterClick();
    void OpenDropDown();
};

// The login screen shown now, or null.
extern LoginLayer* g_pLoginLayer;

// Button tags of the login screen.
enum {
    kLoginButtonTag = 0,
    kLoginRegisterButtonTag = 1,
    kLoginDropButtonTag = 5,
    kRegisterButtonTag = 6,
    kRegisterCancelButtonTag = 7,
    kLoginQuitButtonTag = 9,
};
