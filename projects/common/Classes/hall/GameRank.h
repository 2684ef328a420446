// The hall's ranking dialog: rank list 1 of the global state as a scrolling list, one row per
// player (place, game id, nickname, masked score, praise button). A praise opens the player's
// information and counts towards the praise task of the free-coins dialog. The dialog never
// talks to the server: the hall sends the request, the lobby sink fills the lists and reloads.
#pragma once

#include <string>

#include "BaseTypes.h"
#include "GameLayer.h"
#include "cocos-ext.h"

class GameRank : public GameLayer,
                 public cocos2d::extension::CCTableViewDataSource,
                 public cocos2d::extension::CCTableViewDelegate {
public:
    enum {
        kCloseTag = 1,
        kUserInfoTag = 100,
        kPraiseTagBase = 200,
        kDimTag = 10000,
    };

    explicit GameRank(cocos2d::CCNode* pOwner) : GameLayer(pOwner), m_pTableView(nullptr) {}
    // Leaves the lobby sink (and the hall) when it is their rank dialog.
    ~GameRank() override;
    static GameRank* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -256,
    // swallowing; its buttons are at -257.
    void registerWithTouchDispatcher() override;
    // Every touch goes to the list first; the dialog claims it while visible.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* text, int nLen) override { return true; }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* delText, int nLen) override {
        return true;
    }

    void scrollViewDidScroll(cocos2d::extension::CCScrollView* view) override {}
    void scrollViewDidZoom(cocos2d::extension::CCScrollView* view) override {}
    void tableCellTouched(cocos2d::extension::CCTableView* table, cocos2d::extension::CCTableViewCell* cell) override {}
    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* table, unsigned int idx) override;
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* table,
                                                          unsigned int idx) override;
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* table) override;
    virtual void OnMenuClick(cocos2d::CCObject* pSender);

    // Re-reads rank list 1 (after a rank reply).
    void ReloadRank();
    void MakeRankCell(cocos2d::extension::CCTableViewCell* pCell, int nIdx);
    cocos2d::CCMenu* MakeButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag);
    // "Arial", left aligned, anchor (0, 0), at the design point; not added anywhere.
    cocos2d::CCLabelTTF* CreateLabel(const std::string& strText, const cocos2d::CCPoint& pos, int nFontSize,
                                     cocos2d::ccColor3B colour, bool bValue);
    cocos2d::CCLabelTTF* CreateLabel(const char* pszText, const cocos2d::CCPoint& pos, int nFontSize,
                                     cocos2d::ccColor3B colour, bool bValue);
    // Empties both rank lists and removes the dialog.
    void Close();
    // The end of the praise count's animation.
    void RemoveNode(cocos2d::CCNode* pNode);

    // The score as the list shows it: its first two digits, then a star for every further
    // character after the first ("987" -> "98**"; "5" -> "5").
    static std::string MaskScore(int64 lScore);

    cocos2d::extension::CCTableView* m_pTableView;
};
