// The purchase manager between the shop and the platform store. One object for the
// whole run.
#pragma once

// Receiver of purchase results (success with the receipt text, or failure with a message).
class CppBuyCallBack {
public:
    virtual void OnBuyResult(bool bSuccess, const char* pszText) {}
};

class CIAPManager {
public:
    static CIAPManager* getInstance();

    // Starts the purchase of the product; the outcome arrives through NotifyBuyResult.
    void Buy(int nProductIndex);
    void SetBuyCallBack(CppBuyCallBack* pCallBack) { m_pBuyCallBack = pCallBack; }
    // Hands a result to the registered callback, if any.
    void NotifyBuyResult(bool bSuccess, const char* pszText);

    CppBuyCallBack* m_pBuyCallBack = nullptr;

private:
    CIAPManager() {}
};
