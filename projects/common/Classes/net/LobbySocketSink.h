// The lobby conversation: the one lobby connection (opened on demand, read on the main thread
// every 1/33 s), the logon, registration and server-list messages, the user-service, bank, task
// and rank messages, and the hand-over of a room entry to the room sink.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "TcpCallback.h"
#include "TcpClientSocket.h"
#include "cocos2d.h"

class GameRank;
class GameBank;
class LobbyLayer;
class LoginLayer;

// The node part comes first so that the scheduler's selectors address the object itself.
class LobbySocketSink : public cocos2d::CCNode, public TcpCallback {
public:
    static const int LOBBY_SERVER_COUNT = 6;

    // The single sink, created on first use and never destroyed.
    static LobbySocketSink* GetInstance();
    // The single lobby socket, created on first use and never destroyed.
    static TcpClientSocket* GetTcpSocket();

    // Makes sure the lobby connection is up and polled: the address that connected last is
    // tried first, the others in random order, each at most once. False when every address
    // failed at once. An address that neither answers nor refuses does not hold the window: the
    // connect goes on at each poll (the waiting overlay shows) and the result is true; requests
    // sent meanwhile wait and go out once the link stands. When no address connects in the end,
    // the requests are dropped and onFailure runs (that of every call made while it lasted).
    bool ConnectServer(const std::function<void()>& onFailure = nullptr);
    bool IsConnecting() const { return m_nConnectPosition >= 0; }
    // Stops polling, takes the node out of its parent and closes the lobby socket.
    void CloseSocket();
    // Puts the node under the running scene when it has no parent and polls every 1/33 s.
    void StartPoll();
    void StopPoll();
    // One receive pass on the lobby socket; every complete packet is dispatched. A close that a
    // reply asked for happens after the pass, so the packets that came with it are handled.
    void update(float dt) override;

    bool OnSocketClose() override;
    bool OnSocketRead(DWORD dwCommand, void* pData, WORD wDataSize) override;

    // Moves the node under another layer (which stops polling until the next ConnectServer).
    void SetOwnerNode(cocos2d::CCNode* pOwner);
    cocos2d::CCNode* GetOwnerNode() const { return m_pOwnerNode; }
    // A node that is going away: when it is the owner, the sink forgets it.
    void ForgetNode(cocos2d::CCNode* pNode) {
        if (m_pOwnerNode == pNode) m_pOwnerNode = nullptr;
    }
    // Mobile requests (main 5) on the lobby connection, connecting first. False when no lobby
    // server can be reached or the send fails.
    bool SendMobileCmd(WORD wSubCmdID);
    bool SendMobileData(WORD wSubCmdID, const void* pData, WORD wDataSize);

    void SetRankLayer(GameRank* pLayer) { m_pRankLayer = pLayer; }
    void SetLobbyLayer(LobbyLayer* pLayer) { m_pLobbyLayer = pLayer; }
    void SetExtraLayer(cocos2d::CCLayer* pLayer) { m_pExtraLayer = pLayer; }
    void SetBankLayer(GameBank* pLayer) { m_pBankLayer = pLayer; }
    void SetLoginLayer(LoginLayer* pLayer) { m_pLoginLayer = pLayer; }
    GameRank* GetRankLayer() const { return m_pRankLayer; }
    LobbyLayer* GetLobbyLayer() const { return m_pLobbyLayer; }
    GameBank* GetBankLayer() const { return m_pBankLayer; }
    LoginLayer* GetLoginLayer() const { return m_pLoginLayer; }
    // Marks the game on the registered bank screen; the name is not used.
    void SelectBankGame(const char* pszKindName, WORD wKindID);

    // Hands a room entry to the room sink: connects to the room and logs on (whatever the
    // connect result; a failure is reported by the logon). Always true.
    bool EnterGameRoom(const char* pszAddress, WORD wPort, WORD wKindID);

    // The built-in lobby addresses (IPv4 loopback texts) and port; tests and tools point the
    // client at their own lobby with these.
    static void SetServerAddress(int nIndex, const char* pszAddress);
    static const char* GetServerAddress(int nIndex);
    static void SetServerPort(WORD wPort);
    static WORD GetServerPort();
    // The address index that connected last, -1 for none.
    static int GetLastServerIndex();
    static void SetLastServerIndex(int nIndex);

private:
    LobbySocketSink();

    // Tries the addresses from m_nConnectPosition on, each call waiting at most nWaitMs; returns
    // the socket's connect result.
    int ContinueConnect(int nWaitMs);
    // The connect stood or finally failed: overlay away, waiting requests sent or dropped and
    // the failure actions run.
    void EndConnect(bool bConnected);

    // Logon conversation (mains 1 and 100).
    bool OnSocketMainLogon(WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool OnLogonSuccess(const void* pData, WORD wDataSize);
    bool OnLogonError(const void* pData, WORD wDataSize);
    void OnLogonFinish();
    void OnEnterHall();
    bool OnEnterRoom(const void* pData, WORD wDataSize);
    bool OnRegisterSuccess(const void* pData, WORD wDataSize);
    // Server list (main 101).
    bool OnSocketMainServerList(WORD wSubCmdID, const void* pData, WORD wDataSize);
    // User service, bank, tasks and rank (mains 3 and 5).
    bool OnSocketMainUserService(WORD wSubCmdID, const void* pData, WORD wDataSize);
    bool OnSocketMainMobile(WORD wSubCmdID, const void* pData, WORD wDataSize);
    void OnSignInInfo(const void* pData, WORD wDataSize);
    void OnTransferSuccess(const void* pData, WORD wDataSize);
    void OnGiftRecord(const void* pData, WORD wDataSize);
    void OnGameScore(const void* pData, WORD wDataSize);
    void OnNoticeList(const void* pData, WORD wDataSize);
    void OnRankList(DWORD dwCommand, const void* pData, WORD wDataSize);
    void OnTaskProgress(const void* pData, WORD wDataSize);
    void OnGiftRecords(const void* pData, WORD wDataSize);
    void OnBankResult(const void* pData, WORD wDataSize, bool bUpdateHall);
    // A reply that ends its conversation with the lobby: the link closes (after the receive pass
    // it came in), unless a request went out after the one it answers (the last request with the
    // reply's command or with dwRequestCommand), whose answer would be lost with the link. The
    // lobby answers a link's requests in order.
    void CloseAfterReply(DWORD dwReplyCommand, DWORD dwRequestCommand = 0);
    // A server's text in the hall's message box (on the running scene without a hall).
    void ShowServiceText(const std::string& strText, int nFace);
    // Remembers the login in progress and saves the remembered accounts.
    void RememberLoginAccount();

    cocos2d::CCNode* m_pOwnerNode;
    GameRank* m_pRankLayer;
    LobbyLayer* m_pLobbyLayer;
    cocos2d::CCLayer* m_pExtraLayer;
    GameBank* m_pBankLayer;
    LoginLayer* m_pLoginLayer;

    bool m_bInRecvPass;       // update() is dispatching packets
    bool m_bCloseAfterPass;   // a reply asked for the link to close when the pass is over
    DWORD m_dwCloseCommand;   // that reply's command
    DWORD m_dwCloseRequest;   // and the other request it may answer
    DWORD m_dwCloseLink;      // and the link it came on

    // Longest wait of a ConnectServer call for one address: a refusal on a reachable host
    // comes within it, a silent address goes on in the background.
    static const int CONNECT_QUICK_WAIT_MS = 15;
    int m_nConnectPosition;                            // attempt under way (0..5), -1 for none
    int m_nTried[LOBBY_SERVER_COUNT];                  // the addresses of the attempts so far
    std::vector<std::function<void()>> m_ConnectFailures;
    cocos2d::CCNode* m_pConnectOverlay;                // the overlay shown for it (retained)
};
