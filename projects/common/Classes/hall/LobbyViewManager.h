// The hall navigation controller: slides the hall's list screens (game kinds, rooms, tables) in
// and out, keeps whether the player is logged on to a game room, creates the game view of the
// room's kind when the player has taken a seat and removes it through the view's own leave
// handler. It also relays the hall's time-outs and the table-status messages, so that the
// sinks and the screens need not know each other. One object for the whole run; it owns
// nothing (every screen and view is a child of the root scene).
#pragma once

#include "BaseTypes.h"
#include "cocos2d.h"

class LobbyLayer;
class GameKind;
class GameRoom;
class GameTable;
class FrameGameView;

enum {
    LOBBY_STATE_HALL = 0,  // the kind or room list is in view; no room logged on
    LOBBY_STATE_ROOM = 1,  // logged on to a room: the table list (or a game over it) is in view
};

class CLobbyViewManager {
public:
    // The one controller, created (all members zero) on first use; never destroyed.
    static CLobbyViewManager* getInstance();

    // Registered once by the hall layer; a screen that goes away unregisters itself.
    void SetLobbyLayer(LobbyLayer* pLayer) { m_pLobbyLayer = pLayer; }
    LobbyLayer* GetLobbyLayer() const { return m_pLobbyLayer; }
    void SetGameKind(GameKind* pKind) { m_pGameKind = pKind; }
    GameKind* GetGameKind() const { return m_pGameKind; }
    void SetGameRoom(GameRoom* pRoom) { m_pGameRoom = pRoom; }
    GameRoom* GetGameRoom() const { return m_pGameRoom; }
    void SetGameTable(GameTable* pTable) { m_pGameTable = pTable; }
    GameTable* GetGameTable() const { return m_pGameTable; }

    unsigned int GetLobbyState() const { return m_nLobbyState; }
    // The kind of the room being entered or played; the table screen gets it too.
    void SetKindID(int nKindID);
    int GetKindID() const { return static_cast<int>(m_wKindID); }

    // Screen slides (0.5 s moves along x).
    void ShowGameRoom(int nKindID);
    void ShowGameKind();
    // Room logon finished: the table list slides in; the state becomes LOBBY_STATE_ROOM.
    void ShowGameTable();
    // Leaves the table list for the room list; the state becomes LOBBY_STATE_HALL.
    void BackToGameRoom();

    // The player has a seat: the game view of the kept kind (see the kind table in the source).
    void CreateGameView(bool bValue = false);
    void ShowGameView(bool bValue = false);
    // The player leaves the game: the view's leave handler runs on the view's next action
    // update; the table list and the hall layer show again at once. The view stops waiting for
    // the room's answer (and takes its loading layer away).
    void ExitGameView();
    // The view created last while it is still in the hall's scene; null otherwise.
    FrameGameView* GetGameView() const;

    // A node's endless glow path: up the left half-circle (radius r, height h), along the top
    // (width w), down the right half-circle and back along the bottom, 0.5 s per step.
    cocos2d::CCAction* MakeRacetrackAction(float r, float h, float w);

    // Forwarders to the hall layer (nothing while no hall layer is registered).
    void StartEnterGameTimer();
    void StopEnterGameTimer();
    void StartWaitTimer();
    void StopWaitTimer();
    void StartConnectRoomTimer();
    void StopConnectRoomTimer();
    void StartQueryGameScore();
    void ShowShop();
    void TransferAllGameScore();
    // Forwarders to the screens.
    void EnterGameRoom();
    void OnRoomLogonFinish();
    // Payloads of the room's table messages (main 4, subs 100 and 101) with their sizes.
    void OnTableInfo(const void* pData, WORD wDataSize);
    void OnTableStatus(const void* pData, WORD wDataSize);

private:
    CLobbyViewManager() {}
    // The hall's owner node (the root scene), or null.
    cocos2d::CCNode* OwnerNode() const;

    LobbyLayer* m_pLobbyLayer = nullptr;
    GameKind* m_pGameKind = nullptr;
    GameRoom* m_pGameRoom = nullptr;
    GameTable* m_pGameTable = nullptr;
    // Not retained, and held weakly: a view that has gone by a road of its own (it took itself
    // off the scene) is forgotten, so that a node made later at its address is never taken for it.
    cocos2d::CCWeakRef<FrameGameView> m_GameView;
    unsigned int m_nLobbyState = LOBBY_STATE_HALL;
    unsigned int m_wKindID = 0;
};
