// The offline engine: takes the room sink's sends in single-player mode and swallows them.
#pragma once

#include "BaseTypes.h"

class FrameGameView;

class SocketEngine {
public:
    // The single engine, created on first use.
    static SocketEngine* GetInstance();

    virtual void SetFrameGameView(FrameGameView* pView) { m_pTarget = pView; }
    virtual bool RecvGameCmd(WORD wSubCmdID) { return RecvGameData(wSubCmdID, nullptr, 0); }
    // The target's game message; false without a target.
    virtual bool RecvGameData(WORD wSubCmdID, const void* pData, WORD wDataSize);
    virtual bool RecvMobileCmd(WORD wSubCmdID) { return RecvMobileData(wSubCmdID, nullptr, 0); }
    // The target's mobile message; false without a target.
    virtual bool RecvMobileData(WORD wSubCmdID, const void* pData, WORD wDataSize);
    // The target's scene; false without a target.
    virtual bool RecvGameScene(const void* pData, WORD wDataSize);
    virtual bool SendCmd(WORD wMainCmdID, WORD wSubCmdID) { return SendData(wMainCmdID, wSubCmdID, nullptr, 0); }
    // Swallows the request: false.
    virtual bool SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) { return false; }

    FrameGameView* GetFrameGameView() const { return m_pTarget; }

protected:
    SocketEngine() : m_pTarget(nullptr) {}
    virtual ~SocketEngine() {}

    FrameGameView* m_pTarget;
};
