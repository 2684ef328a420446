// The room conversation: connects the room connection, logs on to the room, keeps the room's
// users, seats the player and opens the game view, then carries frame and game messages
// between the room and the current game view. A single object for the whole run.
#pragma once

#include "BaseTypes.h"
#include "TcpCallback.h"
#include "UserManager.h"
#include "cocos2d.h"

class CTcpClientThread;
class FrameGameView;

class ClientSocketSink : public TcpCallback, public cocos2d::CCNode {
public:
    // The single sink, created on first use and kept for the whole run.
    static ClientSocketSink* GetInstance();
    // The single room connection, created (with its network thread) on first use.
    static CTcpClientThread* GetClientThread();

    bool OnSocketConnect() override;
    // The connection was lost: the game is no longer running; an open game view starts its
    // reconnect notices.
    bool OnSocketClose() override;
    // The room's messages, one per frame from the connection's pump; false closes the link.
    bool OnSocketRead(DWORD dwCommand, void* pData, WORD wDataSize) override;
    ~ClientSocketSink() override;
    virtual bool IsDispatchEnabled() { return m_bDispatchEnabled; }
    virtual void SetDispatchEnabled(bool bEnabled) { m_bDispatchEnabled = bEnabled; }

    // Connects to the room (given address and port, or the kept ones when the address is null
    // or the port 0) and starts the pump. True when connected. An address of 32 characters or
    // more, or one that does not resolve, is not connected to.
    bool ConnectServer(const char* pszAddress, WORD wPort);
    // Sends the room logon, moves the node under the running scene and starts the pump.
    void EnterRoom();
    // Connects if needed and sends the room logon; without a connection shows "网络连接失败".
    void SendLogon();
    // Sit-down requests go to the network in every mode.
    void SendSitDown(WORD wTableID, WORD wChairID);
    void SendSitDownWithPassword(const char* pszPassword, WORD wTableID, WORD wChairID);
    // The room connection, or the offline engine in single-player mode.
    bool SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool SendCmd(WORD wMainCmdID, WORD wSubCmdID);
    void SendLeaveGame();
    // The view that receives frame and game messages (null detaches).
    void SetFrameGameView(FrameGameView* pView);
    FrameGameView* GetFrameGameView() const { return m_pFrameGameView; }
    tagRoomUserData* GetSelfUserItem() const { return m_pSelfUserItem; }
    CUserManager& GetUserManager() { return m_UserManager; }
    // Leaves the room: stops the pump, forgets the own user and the view, closes the link.
    void CloseRoom();
    // Frees every user record (and forgets the own one).
    void ResetUserItems();
    void StartDispatch();
    void StopDispatch();
    // True when a child of the running scene is a game view.
    static bool HasGameViewInScene();

    bool m_bDispatchEnabled;
    tagRoomUserData* m_pSelfUserItem;
    FrameGameView* m_pFrameGameView;
    char m_szServerAddr[32];
    WORD m_wServerPort;
    // A game view is open for the current seat (or its scene has arrived).
    bool m_bInGame;
    // The room said the account logged on elsewhere: the link is not taken up again by itself
    // (that logon would throw the other session out), only by a new room entry or the player.
    bool m_bLoggedElsewhere;
    // The player left his seat and the room has not yet confirmed it: a status repeating that
    // seat was sent before the room heard of the leaving and must not open the game again.
    bool m_bLeavingSeat;
    CUserManager m_UserManager;

private:
    ClientSocketSink();

    bool OnSocketMainLogon(WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool OnSocketMainUser(WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool OnSocketSubUserCome(const void* pData, WORD wDataSize);
    bool OnSocketSubUserScore(const void* pData, WORD wDataSize);
    bool OnSocketSubUserStatus(const void* pData, WORD wDataSize);
    bool OnSocketMainStatus(WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool OnSocketMainMobile(WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool OnSocketMainGameFrame(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool OnSocketMainSystem(WORD wSubCmdID, const void* pData, WORD wDataSize);
    // The own user got a seat: client information, then the game view.
    void EnterGame();
    // After logon: the node under the game view (when one is shown) and the pump running.
    void AttachToGameView();
    // Files a user in the global chair table at the view seat of the chair.
    static void SetChairSlot(WORD wChairID, tagRoomUserData* pUserData);
    bool IsSelf(DWORD dwUserID) const;
};

// The lobby's room hand-over: ClientSocketSink::ConnectServer on the single sink.
bool ConnectGameServer(const char* pszAddress, WORD wPort);
