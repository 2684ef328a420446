// The shop: a framed dialog above the hall in which the player buys a pack of gold (or, in
// single-player mode, of coins) through the platform store. A purchase runs in four stages,
// each waiting for the one before: the web host creates an order (tag 1), the store sells
// the product, the receipt goes to the web host (tag 2), and the web host's confirmation
// completes the purchase record and opens the success dialog. The pay-waiting overlay stays up
// from the order request until the purchase ends. The dialog also shows the purchase records,
// where a paid purchase that was not confirmed can be sent again, and an invitation list.
#pragma once

#include <string>

#include "IAPManager.h"
#include "LocalData.h"
#include "PayManager.h"
#include "ReelUILayer.h"
#include "WebClient.h"

struct tagInviteItem;
class LoadPayLayer;

// A pack of the shop: gold or coins and its price in yuan.
struct tagPackPrice {
    int64 lAmount;
    int64 lPrice;
};

// Row = tier - 1.
extern const tagPackPrice kGoldPackTable[8];
extern const tagPackPrice kCoinPackTable[5];

class BuyUILayer : public ReelUILayer, public CppBuyCallBack, public WebclientCallback, public JniCallback {
public:
    // Layer id of the shop, by which the hall finds an open one.
    enum { kShopLayerID = 9 };
    // Children of the dialog by tag.
    enum {
        kCloseTag = 0,
        kRecordPageButtonTag = 1,
        kGoldPageButtonTag = 2,
        kGoldPageTag = 31,
        kUnusedPageTag = 32,
        kRecordPageTag = 33,
        kInvitePageTag = 34,
        kFirstRowButtonTag = 38,
        kScrollBarTag = 101,
    };

    static BuyUILayer* create(cocos2d::CCNode* pOwner);
    explicit BuyUILayer(cocos2d::CCNode* pOwner);
    ~BuyUILayer() override;

    // The hall that opened the shop: it is asked for the player's score when the shop closes.
    void SetLobbyLayer(GameLayer* pLobbyLayer) { m_pLobbyLayer = pLobbyLayer; }

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;

    void ShowLayer(cocos2d::CCObject* pSender) override;
    void OnButton(cocos2d::CCObject* pSender) override;
    std::string GetButtonName(int nIndex) override;
    // The frame of the shop (in place of the framed dialog's).
    void InitUI() override;
    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* pTable, unsigned int nIdx) override;
    void UpdateScrollBar(float fFraction) override;
    void FillCell(cocos2d::extension::CCTableViewCell* pCell, unsigned int nIdx) override;

    virtual cocos2d::CCNode* StubNode(int, int, bool) { return nullptr; }
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* pTable) override;
    // Opens the purchase-success dialog and refreshes the list on show.
    void OnPaySuccess(const char* pszOrderNum) override;
    void OnPhoneStatusChanged(void* pValue) override;
    // Builds the invitation list on the invitation page, when there is one.
    void ShowInviteList() override;
    // An order through the pay-order controller (nothing in the program calls it).
    virtual void StartPlatformPay();
    // The store's result: the receipt text on success, the message otherwise.
    void OnBuyResult(bool bSuccess, const char* pszText) override;
    void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) override;
    void OnWebRequestState(bool bPending) override {}

    void ShowGoldPage();
    void ShowRecordPage();
    void ClearPage();
    // Asks the web host for an order of the tier (1 to 8; coins 1 to 5) and waits.
    void IOSPay(BYTE cbCurrency, WORD wTier);
    cocos2d::CCNode* MakeInviteCell(tagInviteItem* pItem, int nIndex);

    // A purchase (or a re-sent receipt) is under way: further ones wait for its end.
    bool IsPaying() const { return m_bPaying; }
    // The amount text of a purchase record ("%ld万两", "%ld两", "%ld万文", "%ld文").
    static std::string AmountText(BYTE cbCurrency, int64 lAmount);

    bool m_bOpenRecordPage;
    GameLayer* m_pLobbyLayer;
    BYTE m_cbPayCurrency;
    WORD m_wPayTier;
    std::string m_strOrderNum;
    cocos2d::extension::CCTableView* m_pPageTable;

private:
    // The pack of the purchase in progress; null when its tier names none.
    const tagPackPrice* CurrentPack() const;
    void OnOrderReply(const char* pData, int nLength, int nStatus);
    void OnReceiptReply(const char* pData, int nLength, int nStatus);
    // The web host confirmed the purchase in progress.
    void ConfirmPurchase(bool bNotifyHall);
    void ResendReceipt(unsigned int nRow);
    void OpenInvite(unsigned int nItem);
    // The wait starts: the overlay on the owner, further purchases wait.
    void StartWait();
    // The wait ends: overlay removed, further purchases allowed.
    void EndWait();
    void PostRequest(const std::string& strPath, int nTag, const void* pBody, int nBodyLen);
    void ReloadPageKeepingOffset();
    // The purchase record shown in a row of the record page (newest first); null past the end.
    tagBuyRecord* RecordOfRow(unsigned int nRow);
    void AddPageList(cocos2d::CCNode* pPage);

    bool m_bPaying;
    bool m_bRequested;             // the web client knows this dialog
    LoadPayLayer* m_pPayOverlay;   // the overlay of the wait, held until the wait ends
};
