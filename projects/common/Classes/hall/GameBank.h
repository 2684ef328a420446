// The hall's bank dialog: save and withdraw, gifts, records and the bank password.
#pragma once

#include <string>

#include "GameLayer.h"
#include "cocos-ext.h"

class GameBank : public GameLayer,
                 public cocos2d::extension::CCTableViewDataSource,
                 public cocos2d::extension::CCTableViewDelegate {
public:
    explicit GameBank(cocos2d::CCNode* pOwner);
    static GameBank* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;

    // A bank button from name + "_normal.png" at pos, handled by OnMenuClick (menu
    // priority -257); the caller adds it.
    cocos2d::CCMenu* MakeGameButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag);
    bool BuildCardGameIcons(int nKindID, const cocos2d::CCPoint& pos);
    bool BuildOtherGameIcons(int nKindID, const cocos2d::CCPoint& pos);
    cocos2d::CCLabelTTF* CreateLabel(const std::string& strText, const cocos2d::CCPoint& pos, int nFontSize,
                                     cocos2d::ccColor3B color, bool bValue);
    void ShowSavePage();
    void ShowSendPage();
    void OnMenuClick(cocos2d::CCObject* pSender);
    void OnOperateResult(bool bSuccess, int nValue);
    void SetReceiverName(const char* pszText, cocos2d::ccColor3B color);
    void SendNextGameScoreQuery();
    void SelectGame(int nKindID);
    // Reloads the gift-record list from the global state (after the lobby's records arrived).
    void ReloadRecord();

    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* pTable,
                                                          unsigned int nIndex) override;
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* pTable) override;
    void tableCellTouched(cocos2d::extension::CCTableView* pTable,
                          cocos2d::extension::CCTableViewCell* pCell) override;

    int m_nCurPage;
};
