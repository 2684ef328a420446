/*
 * Turns a purchase into comma-separated texts for the host platform, in two steps joined by the
 * order number. StartPay stores the order's values and sends the first text; OnOrderNum later
 * reads those values back to record the purchase and send the second. The fields hold a single
 * order, so they must stay unchanged until its number arrives.
 */
#include "PayManager.h"

#include <climits>
#include <cstdio>

#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "OrderNum.h"
#include "PlatformBridge.h"
#include "cocos2d.h"

namespace {

// Version of the client sent with every order.
const int kVersion[4] = {0, 1, 0, 4};

}  // namespace

CPayManager* CPayManager::getInstance() {
    static CPayManager* s_pInstance = new CPayManager();
    return s_pInstance;
}

void CPayManager::StartPay(DWORD dwUserID, WORD wGoodsID, int nMoney, int nScore, const char* pszExtra,
                           int nInfullType, int nPlatform) {
    m_dwUserID = dwUserID;
    m_wGoodsID = wGoodsID;
    m_cbCurrency = dwUserID != 0 ? 1 : 2;
    m_nMoney = nMoney;
    // The 5 % bonus of recharge type 2, in 64 bits (a large score does not overflow), kept
    // within what the order request carries.
    const int64 lScore = nInfullType == 2 ? nScore + static_cast<int64>(nScore) * 5 / 100 : nScore;
    // With type 2, a score of 1000 gives 1050, and 19 stays 19 because the division drops the
    // fraction. 2100000000 would give 2205000000 and is cut to INT_MAX, so the later casts to int
    // keep the value.
    m_lScore = lScore > INT_MAX ? INT_MAX : lScore;
    m_nInfullType = nInfullType;
    m_nPlatform = nPlatform;
    CreateOrder(m_dwUserID, m_nMoney, static_cast<int>(m_lScore), pszExtra, m_nInfullType, m_nPlatform);
}

void CPayManager::CreateOrder(DWORD dwUserID, int nMoney, int nScore, const char* pszExtra, int nInfullType,
                              int nPlatform) {
    // The longest text is five ints of 11 characters, the 7 of the version and five commas, 67 in
    // all, so it fits.
    char szOrder[128];
    std::snprintf(szOrder, sizeof(szOrder), "%d,%d,%d,%d.%d.%d.%d,%d,%d", static_cast<int>(dwUserID), nMoney, nScore,
                  kVersion[0], kVersion[1], kVersion[2], kVersion[3], nInfullType, nPlatform);
    CPlatformCommand::getInstance()->Execute(100, szOrder);
    LoadPayLayer::Show(cocos2d::CCDirector::sharedDirector()->getRunningScene());
    COrderNum::GetInstance()->RequestOrderNum(szOrder);
}

void CPayManager::OnOrderNum(const char* pszOrderNum) {
    // A null number becomes empty text; the record, the callback and the platform message still
    // follow.
    const char* pszOrder = pszOrderNum ? pszOrderNum : "";
    g_GlobalUnits.AddBuyRecord(m_dwUserID, m_wGoodsID, m_cbCurrency, pszOrder, m_lScore, m_nMoney);
    if (m_pJniCallback != nullptr) m_pJniCallback->OnOrderNum(pszOrder);

    char szPay[256];
    std::snprintf(szPay, sizeof(szPay), "%s,%d,%d,%d,%d.%d.%d.%d,%d,%d", pszOrder, static_cast<int>(m_dwUserID),
                  m_nMoney, static_cast<int>(m_lScore), kVersion[0], kVersion[1], kVersion[2], kVersion[3],
                  m_nInfullType, m_nPlatform);
    std::string strPay = szPay;
    // Only recharge type 1 carries the extra text, which SetOrderExtra must have stored before the
    // number arrives. It is appended to the string, so the size of szPay does not cut it.
    if (m_nInfullType == 1) strPay += "," + m_strExtra;
    CPlatformCommand::getInstance()->Execute(100, strPay.c_str());
}

void CPayManager::SendInviteText(const std::string& strPhone, const std::string& strText) {
    const std::string strMessage = strPhone + "," + strText;
    CPlatformCommand::getInstance()->Execute(230, strMessage.c_str());
}

void CPayManager::SendLoginPlatform() { SendPlatformMessage(302, "android"); }
