// The hall navigation controller: knows the hall layer and moves the player between the
// hall's screens and into and out of a game. One object for the whole run.
#pragma once

#include "BaseTypes.h"

class LobbyLayer;

class CLobbyViewManager {
public:
    static CLobbyViewManager* getInstance();

    void SetLobbyLayer(LobbyLayer* pLayer) { m_pLobbyLayer = pLayer; }
    // Null before the hall exists.
    LobbyLayer* GetLobbyLayer() const { return m_pLobbyLayer; }
    void SetKindID(int nKindID) { m_nKindID = nKindID; }
    int GetKindID() const { return m_nKindID; }

    void StopConnectRoomTimer();
    // 10 s after this, an unanswered seat request is reported on the running scene.
    void StartEnterGameTimer();
    void StopEnterGameTimer();
    void EnterGameRoom();
    void StopWaitTimer();
    void StartQueryGameScore();
    void OnRoomLogonFinish();
    void ShowGameTable();
    void OnTableInfo(const void* pData);
    void OnTableStatus(const void* pData);
    void BackToGameRoom();
    void CreateGameView();
    void ExitGameView();

private:
    CLobbyViewManager() {}

    LobbyLayer* m_pLobbyLayer = nullptr;
    int m_nKindID = 0;
};
