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

    // Starts the purchase of the product (index 10 to 22) with the platform store; the outcome
    // arrives later, on the main thread, through NotifyBuyResult.
    void Buy(int nProductIndex);
    // The receiver of the following results (null: none), until replaced.
    void SetBuyCallBack(CppBuyCallBack* pCallBack) { m_pBuyCallBack = pCallBack; }
    // Hands a result to the registered callback, if any.
    void NotifyBuyResult(bool bSuccess, const char* pszText);

    CppBuyCallBack* m_pBuyCallBack = nullptr;

private:
    CIAPManager() {}
};
