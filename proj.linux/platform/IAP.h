// The platform store on the desktop. IAP is the store bridge the purchase manager drives: it
// asks the store for the product of an index, puts the payment into the store's queue and
// reports each purchased or failed transaction, with the receipt text or a message for the
// player. The store itself is simulated here: it knows the program's products, shows its
// payment sheet in the window (the player buys or cancels) and answers on a later frame, on
// the main thread, as the phone's store does. Tests script its answers instead of tapping.
#pragma once

#include <string>
#include <vector>

#include "cocos2d.h"

class IAP : public cocos2d::CCObject {
public:
    // Receives every purchased (true, receipt text) or failed (false, message) transaction.
    typedef void (*ResultHandler)(bool bSuccess, const char* pszText);

    // Observes the store's payment queue from now on; outcomes go to the handler.
    explicit IAP(ResultHandler pfnHandler);
    ~IAP() override;

    // Starts the purchase of the product of the index (10 to 22). When payments are not
    // allowed: an alert, and the purchase is reported failed. An index that names no product
    // asks for nothing and reports nothing.
    void buy(int nProductIndex);

    // The store's identifier of a product index; null when the index names none.
    static const char* ProductIdentifier(int nProductIndex);

    // The store's work of one frame (scheduled while work waits).
    void Step(float dt);

    // ---- the simulated store, for tests -------------------------------------------------
    enum class Outcome { Purchased, Failed, Cancelled };
    // The next payment ends so without its sheet being shown (scripts are used in order).
    // A purchase with a receipt text given reports that text instead of the store's own.
    static void Script(Outcome eOutcome, const std::string& strReceipt = std::string());
    static void SetPaymentsAllowed(bool bAllowed);
    // No scripts, nothing pending, no sheet, payments allowed, counters cleared.
    static void ResetStore();
    // Transactions the bridge has finished (purchased and failed ones).
    static int GetFinishedCount();
    // Product identifiers asked for, in order.
    static std::vector<std::string> GetRequestedProducts();
    // The store's receipt of a purchase of the product.
    static std::string MakeReceipt(const char* pszProductID);

    // The sheet (payment or alert) is a child of the running scene with kSheetTag; its
    // buttons are children of the sheet with the button tags.
    enum { kSheetTag = 0x5a1e, kSheetCancelTag = 1, kSheetBuyTag = 2, kSheetCloseTag = 3 };

private:
    ResultHandler m_pfnHandler;
};
