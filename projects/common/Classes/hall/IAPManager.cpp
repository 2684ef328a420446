#include "IAPManager.h"

#include "cocos2d.h"

CIAPManager* CIAPManager::getInstance() {
    static CIAPManager* s_pInstance = new CIAPManager();
    return s_pInstance;
}

void CIAPManager::Buy(int nProductIndex) { cocos2d::CCLog("CIAPManager: no store on this platform (%d)", nProductIndex); }

void CIAPManager::NotifyBuyResult(bool bSuccess, const char* pszText) {
    if (m_pBuyCallBack != nullptr) m_pBuyCallBack->OnBuyResult(bSuccess, pszText);
}
