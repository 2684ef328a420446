// The hall's bank dialog. Four pages behind four tabs: save and withdraw (score moved between
// a game and the bank; the games of the server list appear as icons, a tapped icon selects its
// game and asks for its score), send (bank score given to another player), the gift records,
// and the bank password. Every request goes to the lobby; the lobby sink reports the answers
// through the result operations below, and only those answers change the balances.
#pragma once

#include <string>

#include "BaseTypes.h"
#include "GameLayer.h"
#include "cocos-ext.h"

class CursorTextField;

class GameBank : public GameLayer,
                 public cocos2d::extension::CCTableViewDataSource,
                 public cocos2d::extension::CCTableViewDelegate {
public:
    // Tags of the dialog's children.
    enum {
        kTagAmount1Yi = 0,          // "y1": 100,000,000
        kTagAmount5Yi = 1,          // "y5": 500,000,000
        kTagAmount1000Wan = 2,      // "w1000"
        kTagAmount5000Wan = 3,      // "w5000"
        kTagAmount100Wan = 4,       // "w100"
        kTagAmount500Wan = 5,       // "w500"
        kTagAllGameScore = 6,       // "wAllSave": the save field takes the game score
        kTagAllBankScore = 7,       // "wAllGet": the save field takes the bank balance
        kTagClose = 8,
        kTagKeep = 9,
        kTagGameScoreLabel = 10,
        kTagBankScoreLabel = 12,
        kTagSaveEdit = 13,
        kTagSave = 14,
        kTagSaveAll = 15,
        kTagWithdraw = 16,
        kTagReceiverEdit = 17,
        kTagReceiverName = 18,
        kTagSendBankLabel = 19,
        kTagGiftEdit = 20,
        kTagGift = 21,
        kTagCheckName = 22,
        kTagRecordTitle = 23,
        kTagOldPassEdit = 24,
        kTagNewPassEdit = 25,
        kTagConfirmPassEdit = 26,
        kTagModifyPass = 27,
        kTagRecordTable = 28,
        kTagFirstTab = 30,          // 30-33, one per page
        kTagPageBack = 101,
        kTagSelectMark = 1999,
        kTagFirstIcon = 2000,       // 2000-2015
        kTagLastIcon = 2015,
        kTagDim = 10000,
    };
    enum { kPageSave = 0, kPageSend = 1, kPageRecord = 2, kPagePassword = 3, kPageCount = 4 };

    explicit GameBank(cocos2d::CCNode* pOwner);
    ~GameBank() override;
    // The dialog on pOwner (z-order 10), on its save page; null when init fails.
    static GameBank* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -256, swallowing.
    void registerWithTouchDispatcher() override;
    // The record list gets every touch first; a touch on another page's tab shows that page.
    // Every touch is claimed while the bank is visible.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // Closes the message box only.
    void OnAlertConfirm(cocos2d::CCObject* pSender) override;

    // ---- building --------------------------------------------------------------------------
    // A bank button from name + "_normal.png" at pos, handled by OnMenuClick (menu priority
    // -257); the caller adds it. Null when the picture is missing.
    cocos2d::CCMenu* MakeGameButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag);
    // The icon of a card-game (or other-game) kind at pos; false for kinds of the other pass.
    bool BuildCardGameIcons(int nKindID, const cocos2d::CCPoint& pos);
    bool BuildOtherGameIcons(int nKindID, const cocos2d::CCPoint& pos);
    // A left-aligned "Arial" label, anchor (0, 0), at the scaled position; not added.
    cocos2d::CCLabelTTF* CreateLabel(const std::string& strText, const cocos2d::CCPoint& pos, int nFontSize,
                                     cocos2d::ccColor3B color, bool bValue);
    cocos2d::CCLabelTTF* MakeLabel(const char* pszText, const cocos2d::CCPoint& pos, int nFontSize,
                                   cocos2d::ccColor3B color, bool bValue);
    // Icon tag of a kind (2000-2015), 0 for kinds without an icon.
    static int GetGamePageTag(int nKindID);
    // Kind of an icon tag, 0 for any other tag.
    static int GetKindOfPageTag(int nTag);
    virtual std::string GetButtonName(int nIndex);

    // ---- pages -----------------------------------------------------------------------------
    void SwitchPage(int nPage);
    // The pages, built anew with the current balances (the lobby sink calls the first two to
    // show new amounts).
    void ShowSavePage();
    void ShowSendPage();
    void ShowRecordPage();
    void ShowPasswordPage();
    void ShowGameIcons(bool bVisible);

    // ---- buttons and requests --------------------------------------------------------------
    virtual void OnMenuClick(cocos2d::CCObject* pSender);
    // An icon tag selects its game, marks its icon and asks for its score.
    void OnGameIconTouched(int nTag);
    // Marks the game's icon (when it has one) and makes it the selected game; sends nothing.
    void SelectGame(int nKindID);
    void Close();
    void SendSave();
    void SendWithdraw();
    // Checks the send page's fields and asks for confirmation.
    void CheckGift();
    void OnGiftConfirm(cocos2d::CCObject* pSender);
    void SendCheckNickName();
    void SendChangePassword();
    void RequestRecords();
    // The all-games deposit (button 15) and its loop: the score of every game is asked for,
    // then every positive one is moved into the bank.
    void SaveAllGameScore();
    void SendNextGameScoreQuery();

    // ---- lobby answers ---------------------------------------------------------------------
    void OnOperateResult(bool bSuccess, int nValue);
    void SetReceiverName(const char* pszText, cocos2d::ccColor3B color);
    // Reloads the gift-record list from the global state.
    void ReloadRecord();

    // ---- the record list -------------------------------------------------------------------
    virtual void MakeRecordCell(cocos2d::extension::CCTableViewCell* pCell, int nIdx);
    void scrollViewDidScroll(cocos2d::extension::CCScrollView* pView) override {}
    void scrollViewDidZoom(cocos2d::extension::CCScrollView* pView) override {}
    void tableCellTouched(cocos2d::extension::CCTableView* pTable,
                          cocos2d::extension::CCTableViewCell* pCell) override {}
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* pTable) override;
    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* pTable, unsigned int nIdx) override;
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* pTable,
                                                          unsigned int nIdx) override;

    cocos2d::extension::CCTableView* m_pTableView;
    int m_nCurPage;
    int m_nBgTag;
    int m_nTabTag[kPageCount];
    cocos2d::CCPoint m_ptTab[kPageCount];
    std::string m_strTabImage[kPageCount];
    std::string m_strTabSelImage[kPageCount];
    // The fields exist only while their page is shown (null otherwise).
    CursorTextField* m_pSaveEdit;
    cocos2d::CCMenu* m_pSaveMenu;
    cocos2d::CCMenu* m_pWithdrawMenu;
    cocos2d::CCMenu* m_pSaveAllMenu;
    CursorTextField* m_pReceiverEdit;
    CursorTextField* m_pGiftEdit;
    cocos2d::CCMenu* m_pGiftMenu;
    cocos2d::CCMenu* m_pCheckNameMenu;
    std::string m_strReceiverName;
    cocos2d::CCPoint m_ptAmountButton[8];
    CursorTextField* m_pOldPassEdit;
    CursorTextField* m_pNewPassEdit;
    CursorTextField* m_pConfirmPassEdit;
    cocos2d::CCMenu* m_pModifyPassMenu;
    DWORD m_nKindID;
    int m_nLastAmountCode;
    // The gift that the open confirmation question stands for (amount 0: none).
    int64 m_lGiftAmount;
    std::string m_strGiftTarget;

private:
    // A sprite of the frame added with the tag (and z-order); null, and nothing added, when
    // the frame is missing.
    cocos2d::CCSprite* AddSprite(const char* pszFrame, const cocos2d::CCPoint& pos, int nTag, int nZOrder = 0);
    // A value label (anchor (0, 0.5), white) added with the tag.
    void AddValueLabel(const std::string& strText, const cocos2d::CCPoint& pos, int nFontSize, int nTag);
    CursorTextField* AddField(const char* pszPlaceholder, int nWidth, int nMode, const cocos2d::CCPoint& pos,
                              cocos2d::ccColor3B color, int nMaxLength, int nTag);
    // An amount button: the field of the page takes the amount, or adds it on a repeat.
    void OnAmountButton(int nTag);
    // The save field shows the value (negative values as 0) when it fits.
    void FillSaveField(int64 lValue);
    // The request on the lobby connection; false when the lobby cannot be reached.
    bool SendLobby(WORD wSubCmdID, const void* pData, WORD wDataSize);
    // The all-games deposit is over: flags cleared, overlay removed, the hall's wait ended.
    void EndTransferWait();
    void ForgetFields();

    bool m_bTableTouch;
};
