/*
 * Passes game, mobile and scene messages straight to the one target view, and reports false while
 * no target is set.
 */
#include "SocketEngine.h"

#include "FrameGameView.h"
#include "NetCommands.h"

SocketEngine* SocketEngine::GetInstance() {
    // Held by pointer and not deleted here, so no destructor runs at exit.
    static SocketEngine* s_pInstance = new SocketEngine();
    return s_pInstance;
}

bool SocketEngine::RecvGameData(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    return m_pTarget != nullptr && m_pTarget->OnGameMessage(wSubCmdID, pData, wDataSize);
}

bool SocketEngine::RecvMobileData(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    return m_pTarget != nullptr && m_pTarget->OnMobileMessage(wSubCmdID, pData, wDataSize);
}

bool SocketEngine::RecvGameScene(const void* pData, WORD wDataSize) {
    return m_pTarget != nullptr && m_pTarget->OnFrameMessage(SUBID_GF_SCENE, pData, wDataSize);
}
