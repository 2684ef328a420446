#include "LobbyViewManager.h"

#include "ClientSocketSink.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"

USING_NS_CC;

CLobbyViewManager* CLobbyViewManager::getInstance() {
    static CLobbyViewManager* s_pInstance = new CLobbyViewManager();
    return s_pInstance;
}

void CLobbyViewManager::StopConnectRoomTimer() {}

void CLobbyViewManager::StartEnterGameTimer() {
    if (m_pLobbyLayer == nullptr) return;
    m_pLobbyLayer->scheduleOnce(schedule_selector(LobbyLayer::OnEnterGameTimeout), 10.0f);
}

void CLobbyViewManager::StopEnterGameTimer() {
    if (m_pLobbyLayer == nullptr) return;
    m_pLobbyLayer->unschedule(schedule_selector(LobbyLayer::OnEnterGameTimeout));
    LoadLayer::Remove(m_pLobbyLayer->m_pOwner);
}

void CLobbyViewManager::EnterGameRoom() {}

void CLobbyViewManager::StopWaitTimer() {}

void CLobbyViewManager::StartQueryGameScore() {}

void CLobbyViewManager::OnRoomLogonFinish() {}

void CLobbyViewManager::ShowGameTable() {}

void CLobbyViewManager::OnTableInfo(const void* pData) {}

void CLobbyViewManager::OnTableStatus(const void* pData) {}

void CLobbyViewManager::BackToGameRoom() {}

void CLobbyViewManager::CreateGameView() {}

void CLobbyViewManager::ExitGameView() { ClientSocketSink::GetInstance()->m_bInGame = false; }
