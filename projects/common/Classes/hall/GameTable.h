// The table-list screen of the room the player is logged on to: the room's tables in rows of
// one to three, each with its chairs, the players on them, their ready hands, a mark for a
// table that plays or is locked, and its number. A chair asks the room for that seat; the top
// bar offers back, the table password and quick entry. Rooms of the hundred-player games show
// a single enter button instead. The list is rebuilt from the room's users every 2 s.
#pragma once

#include <string>
#include <vector>

#include "BaseTypes.h"
#include "GameLayer.h"
#include "cocos-ext.h"

struct tagRoomUserData;

// One chair of a table as the list draws it.
struct tagChairItem {
    char szNickName[128];  // empty: the chair is free
    int nLevel;            // level of the user's score (1 to 12)
    int nGender;           // 1 selects the second set of twelve portraits
    BYTE cbUserClass;      // 6 draws the name red
    bool bReady;
};

// One table as the list draws it; index = table id.
struct tagTableItem {
    tagChairItem Chairs[8];
    int nPlayStatus;  // 1: a game is running
    bool bLocked;     // locked with a password
};

class GameTable : public GameLayer,
                  public cocos2d::extension::CCTableViewDataSource,
                  public cocos2d::extension::CCTableViewDelegate {
public:
    // Button tags.
    enum {
        kBackTag = 10,
        kRoomSetTag = 11,
        kQuickEnterTag = 12,
        kBREnterTag = 18,
        kChairTagBase = 1000,  // + table id x chair count + chair
        kRecordCount = 50,     // table records kept
    };

    explicit GameTable(cocos2d::CCNode* pOwner);
    ~GameTable() override;
    // The screen on pOwner, parked at x = 1280; null when init fails.
    static GameTable* create(cocos2d::CCNode* pOwner);
    bool init() override;
    // The table records are released (the list becomes empty).
    void onExit() override;

    void SetKindID(int nKindID) { m_nKindID = nKindID; }
    // Builds the screen for the room just logged on to.
    void OnRoomLogonFinish();
    // Room message (4, 100): u16 count, then count pairs {u8 locked, u8 play status}.
    void OnTableInfo(const void* pData, WORD wDataSize);
    // Room message (4, 101): {u16 table, u8 locked, u8 play status}.
    void OnTableStatus(const void* pData, WORD wDataSize);
    // True stops the 2 s refresh; false starts the one of the room's chair count.
    void SetTableRefresh(bool bStop);

    // The sprite-frame name of a kind's title; empty for other kinds.
    static const char* GetKindImage(int nKindID);

    // Table view: one 1280 x 579 row per cell.
    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* table, unsigned int idx) override;
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* table,
                                                          unsigned int idx) override;
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* table) override;
    void tableCellTouched(cocos2d::extension::CCTableView* table,
                          cocos2d::extension::CCTableViewCell* cell) override {}
    void scrollViewDidScroll(cocos2d::extension::CCScrollView* view) override {}
    void scrollViewDidZoom(cocos2d::extension::CCScrollView* view) override {}

    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* text, int nLen) override { return true; }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* delText, int nLen) override {
        return true;
    }

    // Every button of the screen: the top bar, the hundred-player enter button and the chairs;
    // none does anything while the hall is not in a room (LOBBY_STATE_ROOM).
    virtual void OnMenuClick(cocos2d::CCObject* pSender);

    // The 2 s refresh of each chair count.
    void OnRefreshTables2(float dt);
    void OnRefreshTables4(float dt);
    void OnRefreshTables6(float dt);
    void OnRefreshTables8(float dt);

    // The table and chair of a chair button's tag for the chair count; 0xFFFF for both
    // when the count is not 2, 4, 6 or 8.
    static void DecodeChairTag(int nTag, int nChairCount, WORD* pTableID, WORD* pChairID);

    cocos2d::CCArray* m_pCellArray;
    int m_nRowCount;
    cocos2d::CCLabelTTF* m_pScrollHint;
    cocos2d::extension::CCTableView* m_pTableView;
    int m_nChairTagBase;
    std::vector<tagTableItem> m_vecTableItem;
    int m_nKindID;
    cocos2d::ccColor3B m_TextColor;
    cocos2d::CCSprite* m_pBRBackground;
    cocos2d::CCMenu* m_pBREnterMenu;
    cocos2d::CCMenu* m_pRoomSetMenu;
    int m_nTitleTag;

private:
    // Table position in a row.
    enum { kLeft = 0, kMiddle = 1, kRight = 2 };

    cocos2d::CCMenu* MakeButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag);
    void SetTableUser(const tagRoomUserData* pUser);
    // Resets every chair and files the room's seated users.
    void FillTableItems();
    void InitTables2();
    void InitTables4();
    void InitTables6();
    void InitTables8();
    // Shared by the builders: nPerRow tables per row, rows capped at nRowLimit (0: none).
    void BuildRows(int nChairs, int nPerRow, int nRowLimit);
    // Shared by the refreshes: redraws every row cell and keeps the scroll offset. While a chair
    // is pressed the refresh (pfnRefresh, when scheduled) waits for the finger, frame by frame.
    void RefreshRows(int nChairs, int nPerRow, cocos2d::SEL_SCHEDULE pfnRefresh);
    // A touch that began on a chair button has not ended yet.
    bool IsChairPressed();
    // Draws the tables of row r into the cell, with the last-row rule.
    void DrawRow(cocos2d::extension::CCTableViewCell* pCell, int r, int nChairs, int nPerRow);
    void EnterBRGame();
    void ShowScrollHint();

    void DrawTable2(cocos2d::extension::CCTableViewCell* pCell, int t, int nPos);
    void DrawTable4(cocos2d::extension::CCTableViewCell* pCell, int t, int nPos);
    void DrawTable6(cocos2d::extension::CCTableViewCell* pCell, int t, int nPos);
    void DrawTable8(cocos2d::extension::CCTableViewCell* pCell, int t);
    void MakeHeadFrame(cocos2d::extension::CCTableViewCell* pCell, const cocos2d::CCPoint& pos);

public:
    struct TableStyle;

private:
    // Table t at cell position nPos: the table, its chairs, its mark, the players of its taken
    // chairs and its number. fNameDx moves the names of two-chair tables.
    void DrawTableAt(cocos2d::extension::CCTableViewCell* pCell, int t, int nPos, const TableStyle& style,
                     const cocos2d::CCPoint& centre, const cocos2d::CCPoint& numberPos, float fNameDx);
};
