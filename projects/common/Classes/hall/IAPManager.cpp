#include "IAPManager.h"

#include "IAP.h"

namespace {

// The store bridge's results go to the one manager.
void ReportToManager(bool bSuccess, const char* pszText) {
    CIAPManager::getInstance()->NotifyBuyResult(bSuccess, pszText);
}

}  // namespace

CIAPManager* CIAPManager::getInstance() {
    static CIAPManager* s_pInstance = new CIAPManager();
    return s_pInstance;
}

void CIAPManager::Buy(int nProductIndex) {
    // One store bridge for the rest of the run, made at the first purchase.
    static IAP* s_pStore = new IAP(&ReportToManager);
    s_pStore->buy(nProductIndex);
}

void CIAPManager::NotifyBuyResult(bool bSuccess, const char* pszText) {
    if (m_pBuyCallBack != nullptr) m_pBuyCallBack->OnBuyResult(bSuccess, pszText);
}
