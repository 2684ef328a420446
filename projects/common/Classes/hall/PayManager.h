// The pay-order controller: keeps the parameters of a pay order while its number is
// fetched, records the purchase when the number arrives, and hands numbered texts to the
// host platform. One object for the whole run.
#pragma once

#include <string>

#include "BaseTypes.h"

namespace cocos2d {
class CCLayer;
}

// Receiver of the platform's callbacks (every operation does nothing by default).
class JniCallback {
public:
    virtual void OnPhoneStatusChanged(void* pValue) {}
    virtual void PlatformHookA(bool bValue) {}
    virtual void OnPaySuccess(const char* pszOrderNum) {}
    virtual void OnOrderNum(const char* pszOrderNum) {}
    virtual void PlatformHookB(const char* pszText, int nValue, bool bValue, void* pValue) {}
    virtual void PlatformHookC() {}
    virtual void ShowInviteList() {}
    virtual void PlatformHookD(int nValue, bool bValue) {}
};

class CPayManager {
public:
    static CPayManager* getInstance();

    void SetCurLayer(cocos2d::CCLayer* pLayer) { m_pCurLayer = pLayer; }
    void SetJniCallback(JniCallback* pCallback) { m_pJniCallback = pCallback; }

    // Keeps the order's parameters (currency 2 for user id 0, else 1; recharge type 2 adds 5 %
    // to the score), then creates the order. The extra text is not kept.
    void StartPay(DWORD dwUserID, WORD wGoodsID, int nMoney, int nScore, const char* pszExtra, int nInfullType,
                  int nPlatform);
    // Hands the pay string to the platform, shows the pay-waiting overlay on the running scene
    // and asks the web host for the order number (COrderNum).
    void CreateOrder(DWORD dwUserID, int nMoney, int nScore, const char* pszExtra, int nInfullType, int nPlatform);
    void SetOrderExtra(const std::string& strText) { m_strExtra = strText; }
    // The order number arrived: records the purchase and tells the platform.
    void OnOrderNum(const char* pszOrderNum);
    void SendInviteText(const std::string& strPhone, const std::string& strText);
    // Tells the platform that the login screen is up (platform message 302, "android").
    void SendLoginPlatform();

    cocos2d::CCLayer* m_pCurLayer = nullptr;
    JniCallback* m_pJniCallback = nullptr;

private:
    CPayManager() {}

    DWORD m_dwUserID = 0;
    WORD m_wGoodsID = 0;
    BYTE m_cbCurrency = 0;
    int m_nMoney = 0;
    int64 m_lScore = 0;
    int m_nInfullType = 0;
    int m_nPlatform = 0;
    std::string m_strExtra;
};
