// The room-list screen: the rooms (game servers) of one game kind with their entry minimum
// and load, each with an enter button that connects to the room. When the room refuses the
// player for lack of score, the hall collects the player's scores and this screen asks whether
// to move them all into the chosen game, or to open the shop when they are not enough.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "HallScreen.h"
#include "ServerListManager.h"

class GameRoom : public HallScreen {
public:
    explicit GameRoom(cocos2d::CCNode* pOwner);
    ~GameRoom() override;
    // The screen on pOwner, parked at x = 1280; null when init fails.
    static GameRoom* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;

    // Builds the list of the kind's rooms, sorted by their room sort key.
    void ShowRoomList(int nKindID);
    // Connects to the selected room; nothing while none is selected, nor while the player is
    // in a room (its logon has finished and the table list is in view).
    void EnterRoom();
    // After the score collection: the shop question or the withdraw-everything question.
    void CheckEnterGold();
    // Kind id of the selected room, 0 when none is selected.
    int GetSelectedKindID() const;
    void OnWithdrawConfirm(cocos2d::CCObject* pSender);
    void OnRechargeConfirm(cocos2d::CCObject* pSender);

    // Table view: one 1200 x 100 cell per room.
    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* table, unsigned int idx) override;
    void tableCellTouched(cocos2d::extension::CCTableView* table,
                          cocos2d::extension::CCTableViewCell* cell) override {}

    // Horns (21 sound off, 22 sound on), back (3) and the rooms' enter buttons (1000 + i); back
    // and enter do nothing while the player is in a room (the list slides out under the tables).
    virtual void OnMenuClick(cocos2d::CCObject* pSender);

    // The load text and colour of an online count.
    static const char* LoadText(int nOnlineCount, cocos2d::ccColor3B* pColor);

    std::map<int, std::string> m_mapRoomIcon;
    std::map<int, std::string> m_mapGameImage;
    cocos2d::CCSprite* m_pBackground;
    std::vector<tagGameServer> m_vecRoomList;
    int m_nBackgroundTag;
    int m_nTitleTag;
    int m_nRoomButtonTag;
    int m_nBackButtonTag;
    int m_nUnusedTag;
    int m_nSelectedRoom;

private:
    void RebuildRoomList(int nKindID);
    static void SortRoomList(std::vector<tagGameServer>& vecRooms);
    void MakeRoomCell(cocos2d::extension::CCTableViewCell* pCell, const tagGameServer& room, int nIndex);
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    // The selected room, or null (also when the list has changed under the selection).
    const tagGameServer* SelectedRoom() const;
    // Logged on to a room (LOBBY_STATE_ROOM).
    static bool IsInRoom();
};
