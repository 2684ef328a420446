/*
 * Opens the connection to one of the lobby servers when a request needs it and turns the packets
 * that arrive into updates of the global user data, calls on the registered layers, or a room
 * entry. ConnectServer walks the address table through ContinueConnect, and EndConnect settles the
 * outcome. While a connect is pending, the socket object queues requests and sends them once the
 * link stands. The scheduled update() both advances a pending connect and reads the socket, whose
 * packets come back through OnSocketRead and are split by main, then sub command. The address
 * table, port and last good index are shared by the whole program.
 */
#include "LobbySocketSink.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GameBank.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LocalData.h"
#include "LoginLayer.h"
#include "NetCommands.h"
#include "PacketCodec.h"
#include "ServerListManager.h"
#include "WireReader.h"

USING_NS_CC;

namespace {

// Built-in lobby servers: loopback addresses, each in a 16-byte slot.
char s_szLobbyServers[LobbySocketSink::LOBBY_SERVER_COUNT][16] = {
    "127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6",
};
// Index of the address that connected last. It is -1 at start and after a failed attempt, which
// makes the next pick random.
int s_nLastLobbyServer = -1;
// One port for the whole address table; a change takes effect with the next address tried.
WORD s_wLobbyPort = LOBBY_SERVER_PORT;

// About 30 ms between two polls, so a reply may wait that long before it is read.
const float LOBBY_POLL_INTERVAL = 1.0f / 33;

// The numeric text of the first address the name resolves to; false when it does not resolve
// (an address that cannot be resolved is a failed attempt).
bool ResolveNumeric(const char* pszHost, char* pszOut, size_t nOutSize) {
    addrinfo Hints;
    // A zeroed ai_family is AF_UNSPEC, so both IPv4 and IPv6 results are accepted; hence the two
    // branches below.
    std::memset(&Hints, 0, sizeof(Hints));
    addrinfo* pList = nullptr;
    if (getaddrinfo(pszHost, nullptr, &Hints, &pList) != 0 || pList == nullptr) return false;
    std::memset(pszOut, 0, nOutSize);
    const char* pszResult = nullptr;
    if (pList->ai_family == AF_INET6) {
        const sockaddr_in6* pAddr = reinterpret_cast<const sockaddr_in6*>(pList->ai_addr);
        pszResult = inet_ntop(AF_INET6, &pAddr->sin6_addr, pszOut, static_cast<socklen_t>(nOutSize));
    } else {
        const sockaddr_in* pAddr = reinterpret_cast<const sockaddr_in*>(pList->ai_addr);
        pszResult = inet_ntop(AF_INET, &pAddr->sin_addr, pszOut, static_cast<socklen_t>(nOutSize));
    }
    // The text already stands in pszOut, so the list can go. pszResult points into pszOut or is
    // null, for instance when the buffer is too small for the address.
    freeaddrinfo(pList);
    return pszResult != nullptr;
}

// The lobby socket. It numbers the requests sent on each link and remembers, per command, the
// number of the last one, so that a reply can tell whether requests went out after its own.
// While a connect is under way, requests wait in order and go out once it stands.
class CLobbyTcpSocket : public TcpClientSocket {
public:
    bool SendCommand(WORD wMainCmdID, WORD wSubCmdID) override {
        return SendData(wMainCmdID, wSubCmdID, nullptr, 0);
    }
    // Two paths: during a connect the request is numbered and queued, otherwise it is numbered and
    // sent at once. True in the first case means queued, not sent.
    bool SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) override {
        if (IsConnecting()) {
            // An oversized request is refused while the caller still gets the result; SendWaiting
            // reports nothing back to whoever queued it.
            if (wDataSize > TCP_MAX_PAYLOAD) return false;
            NoteRequest(wMainCmdID, wSubCmdID);
            const BYTE* pBytes = static_cast<const BYTE*>(pData);
            // A null pData gives an empty range whatever the size says, and the request then goes
            // out as a bare command.
            m_Waiting.push_back({wMainCmdID, wSubCmdID, std::vector<BYTE>(pBytes, pBytes + (pBytes ? wDataSize : 0))});
            return true;
        }
        NoteRequest(wMainCmdID, wSubCmdID);
        if (wDataSize == 0) return TcpClientSocket::SendCommand(wMainCmdID, wSubCmdID);
        return TcpClientSocket::SendData(wMainCmdID, wSubCmdID, pData, wDataSize);
    }
    // The connect stood: the waiting requests go out. Failed: they are dropped.
    void SendWaiting() {
        // The queue is emptied before sending starts. The base class methods are called below
        // because these requests got their numbers when they were queued; going through the
        // overrides would number them twice.
        std::vector<tagWaitingRequest> Waiting;
        Waiting.swap(m_Waiting);
        for (const tagWaitingRequest& Request : Waiting) {
            // If the link breaks part way, the remaining requests are discarded together with the
            // local list.
            if (!IsConnected()) break;
            if (Request.Data.empty())
                TcpClientSocket::SendCommand(Request.wMainCmdID, Request.wSubCmdID);
            else
                TcpClientSocket::SendData(Request.wMainCmdID, Request.wSubCmdID, Request.Data.data(),
                                          static_cast<WORD>(Request.Data.size()));
        }
    }
    void DropWaiting() { m_Waiting.clear(); }

    // Changes with every connect and close.
    DWORD GetLinkSerial() const { return m_dwConnectSerial; }
    // True when a request went out on the current link after the last one with one of the
    // commands (after any request at all when none of them went out).
    bool SentAfter(DWORD dwCommand, DWORD dwOtherCommand) const {
        // The numbers belong to an earlier link, so nothing has been noted on the current one.
        if (m_dwNotedLink != m_dwConnectSerial) return false;
        // Example: requests A, B, A get the numbers 1, 2, 3, so A was last sent as 3 and B as 2.
        // Asked about B, 3 > 2 gives true; asked about A, 3 > 3 gives false. A command that was
        // not sent on this link counts as 0.
        DWORD dwLast = 0;
        for (DWORD dw : {dwCommand, dwOtherCommand}) {
            const auto it = m_LastSent.find(dw);
            if (it != m_LastSent.end() && it->second > dwLast) dwLast = it->second;
        }
        return m_dwRequests > dwLast;
    }

private:
    // A request held until the link stands. It owns a copy of the data because callers pass
    // short-lived buffers, such as the local array in OnEnterHall.
    struct tagWaitingRequest {
        WORD wMainCmdID, wSubCmdID;
        std::vector<BYTE> Data;
    };

    void NoteRequest(WORD wMainCmdID, WORD wSubCmdID) {
        // Keep-alive echoes are no requests.
        if (wMainCmdID == MAINID_TCP_CONTROL || (!IsConnected() && !IsConnecting())) return;
        // The first request noted after the link serial changed restarts the numbering at 1 and
        // forgets the old link's commands.
        if (m_dwNotedLink != m_dwConnectSerial) {
            m_dwNotedLink = m_dwConnectSerial;
            m_dwRequests = 0;
            m_LastSent.clear();
        }
        m_LastSent[MakeCommandWord(wMainCmdID, wSubCmdID)] = ++m_dwRequests;
    }

    // The link serial that the counter and the map below refer to; with any other serial both are
    // out of date.
    DWORD m_dwNotedLink = 0;
    DWORD m_dwRequests = 0;
    // Command word to the number of its latest request; repeating a command overwrites the earlier
    // number.
    std::map<DWORD, DWORD> m_LastSent;
    std::vector<tagWaitingRequest> m_Waiting;
};

CLobbyTcpSocket* LobbySocket() {
    // Not value-initialised: that would zero its receive buffer, whose pages then are written
    // at start-up rather than when the first bytes come.
    static CLobbyTcpSocket* s_pSocket = new CLobbyTcpSocket;
    return s_pSocket;
}

// Whether the node shows a waiting overlay already (one shown by a caller stays its own).
bool HasOverlay(CCNode* pNode) {
    // A node without children may have no child array at all. The search covers direct children,
    // not deeper levels.
    if (pNode == nullptr || pNode->getChildren() == nullptr) return false;
    CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i)
        if (dynamic_cast<LoadLayer*>(pChildren->objectAtIndex(i)) != nullptr) return true;
    return false;
}

CCNode* RunningScene() { return CCDirector::sharedDirector()->getRunningScene(); }

// A fixed text field that may fill its whole size, as a string.
std::string FieldText(const char* pszField, size_t nSize) { return std::string(pszField, strnlen(pszField, nSize)); }

}  // namespace

// m_nTried is left unset here. ContinueConnect reads just the entries below the current position,
// or the one it has written for it, so old contents do not matter.
LobbySocketSink::LobbySocketSink()
    : m_pOwnerNode(nullptr),
      m_pRankLayer(nullptr),
      m_pLobbyLayer(nullptr),
      m_pExtraLayer(nullptr),
      m_pBankLayer(nullptr),
      m_pLoginLayer(nullptr),
      m_bInRecvPass(false),
      m_bCloseAfterPass(false),
      m_dwCloseCommand(0),
      m_dwCloseRequest(0),
      m_dwCloseLink(0),
      m_nConnectPosition(-1),
      m_pConnectOverlay(nullptr) {}

LobbySocketSink* LobbySocketSink::GetInstance() {
    // The reference from new is kept for good, so taking the node out of its parent does not
    // destroy it. The code relies on that wherever it calls removeFromParentAndCleanup on itself.
    static LobbySocketSink* s_pInstance = [] {
        LobbySocketSink* pSink = new LobbySocketSink();
        pSink->init();
        return pSink;
    }();
    return s_pInstance;
}

// Callers get the base type, but SendCommand and SendData are virtual, so requests sent through
// this pointer are numbered and queued too.
TcpClientSocket* LobbySocketSink::GetTcpSocket() { return LobbySocket(); }

void LobbySocketSink::SetServerAddress(int nIndex, const char* pszAddress) {
    if (nIndex < 0 || nIndex >= LOBBY_SERVER_COUNT) return;
    // A slot holds 15 characters and the end zero, just enough for the longest dotted IPv4 text.
    CopyFieldText(s_szLobbyServers[nIndex], pszAddress);
}

const char* LobbySocketSink::GetServerAddress(int nIndex) {
    return nIndex >= 0 && nIndex < LOBBY_SERVER_COUNT ? s_szLobbyServers[nIndex] : "";
}

void LobbySocketSink::SetServerPort(WORD wPort) { s_wLobbyPort = wPort; }
WORD LobbySocketSink::GetServerPort() { return s_wLobbyPort; }
int LobbySocketSink::GetLastServerIndex() { return s_nLastLobbyServer; }
void LobbySocketSink::SetLastServerIndex(int nIndex) {
    // An index outside the table becomes -1, so ContinueConnect can use any other value as a table
    // index unchecked.
    s_nLastLobbyServer = nIndex >= 0 && nIndex < LOBBY_SERVER_COUNT ? nIndex : -1;
}

// ---- connection and polling ---------------------------------------------------------------

bool LobbySocketSink::ConnectServer(const std::function<void()>& onFailure) {
    CLobbyTcpSocket* pSocket = LobbySocket();
    if (pSocket->IsConnected()) {
        StartPoll();
        return true;
    }
    // A negative position means no connect is under way. A call made during one skips this block
    // and joins it, adding its own failure action below.
    if (m_nConnectPosition < 0) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        m_nConnectPosition = 0;
        // An address that answers at once (a refusal, a ready lobby) is settled right here; one
        // that keeps the window waiting goes on in the background.
        if (ContinueConnect(CONNECT_QUICK_WAIT_MS) == TcpClientSocket::CONNECT_FAILED) return false;
    }
    if (m_nConnectPosition >= 0) {
        // Still connecting: the caller's requests wait for the link, the overlay shows the wait.
        if (onFailure) m_ConnectFailures.push_back(onFailure);
        if (m_pConnectOverlay == nullptr && !HasOverlay(RunningScene())) {
            m_pConnectOverlay = LoadLayer::Show(RunningScene());
            // Retained because the scene may drop the overlay before the connect ends; EndConnect
            // still has to ask it for its parent.
            if (m_pConnectOverlay != nullptr) m_pConnectOverlay->retain();
        }
    }
    StartPoll();
    return true;
}

// Each turn of the loop either polls the attempt under way or starts the next one. A pending
// result leaves the position unchanged, so the next call resumes the same address. A failure moves
// on at once, and nWaitMs applies to each address anew, so six silent steps cannot add up: the
// first pending one returns.
int LobbySocketSink::ContinueConnect(int nWaitMs) {
    CLobbyTcpSocket* pSocket = LobbySocket();
    for (;;) {
        // Stays at failed when the address does not resolve, which uses up the attempt like a
        // refusal.
        int nResult = TcpClientSocket::CONNECT_FAILED;
        if (pSocket->IsConnecting()) {
            nResult = pSocket->PollConnect(nWaitMs);
        } else if (m_nConnectPosition < LOBBY_SERVER_COUNT) {
            // The remembered address first; then random ones, never one tried before in this call.
            const int i = m_nConnectPosition;
            int nEntry = s_nLastLobbyServer != -1 ? s_nLastLobbyServer : std::rand() % LOBBY_SERVER_COUNT;
            // Compares the candidate with the addresses tried so far and starts over after each
            // new draw. Example: with 3 and 1 tried, a draw of 1 passes 3, meets 1 and is redrawn;
            // a 4 then passes both and is taken. At position 0 the loop does not run, so a
            // remembered address is taken as it is.
            for (int j = 0; j < i;) {
                if (nEntry == m_nTried[j]) {
                    nEntry = std::rand() % LOBBY_SERVER_COUNT;
                    j = 0;
                } else {
                    ++j;
                }
            }
            m_nTried[i] = nEntry;
            char szAddress[100];
            if (ResolveNumeric(s_szLobbyServers[nEntry], szAddress, sizeof(szAddress)))
                nResult = pSocket->StartConnect(szAddress, s_wLobbyPort, this, nWaitMs);
        } else {
            // All table entries have been tried; this also resets the position, so a later
            // ConnectServer begins a fresh round.
            EndConnect(false);
            return TcpClientSocket::CONNECT_FAILED;
        }
        if (nResult == TcpClientSocket::CONNECT_PENDING) return nResult;
        if (nResult == TcpClientSocket::CONNECT_DONE) {
            s_nLastLobbyServer = m_nTried[m_nConnectPosition];
            EndConnect(true);
            return nResult;
        }
        // Forgets the remembered address after a failure, otherwise the next turn would choose it
        // again and the search above would have to reject it.
        s_nLastLobbyServer = -1;
        ++m_nConnectPosition;
    }
}

void LobbySocketSink::EndConnect(bool bConnected) {
    // The position is reset and the failure list taken over before any action runs, so an action
    // that calls ConnectServer starts a new round and its own entry is not mixed with these.
    m_nConnectPosition = -1;
    std::vector<std::function<void()>> Failures;
    Failures.swap(m_ConnectFailures);
    if (m_pConnectOverlay != nullptr) {
        if (m_pConnectOverlay->getParent() != nullptr) m_pConnectOverlay->removeFromParentAndCleanup(true);
        m_pConnectOverlay->release();
        m_pConnectOverlay = nullptr;
    }
    if (bConnected) {
        LobbySocket()->SendWaiting();
        return;
    }
    LobbySocket()->DropWaiting();
    for (const std::function<void()>& Failure : Failures) Failure();
}

void LobbySocketSink::CloseSocket() {
    // A connect under way is given up with the link (its requests are dropped, nobody is told).
    if (m_nConnectPosition >= 0) {
        // Cleared first, because EndConnect(false) would otherwise run these actions.
        m_ConnectFailures.clear();
        EndConnect(false);
    }
    StopPoll();
    removeFromParentAndCleanup(true);
    GetTcpSocket()->CloseSocket();
}

void LobbySocketSink::StartPoll() {
    if (getParent() == nullptr) {
        // Without a running scene the node stays parentless; its timer then ticks once the node
        // has entered a running scene.
        if (CCNode* pScene = RunningScene()) pScene->addChild(this);
    }
    // Scheduling a selector that is already scheduled just updates its interval, so repeated calls
    // do not add timers.
    schedule(schedule_selector(LobbySocketSink::update), LOBBY_POLL_INTERVAL);
}

void LobbySocketSink::StopPoll() { unschedule(schedule_selector(LobbySocketSink::update)); }

void LobbySocketSink::update(float dt) {
    // While connecting, a poll advances the connect without waiting. Reading goes on in the same
    // tick if the link has just come up; otherwise there is nothing to read yet.
    if (m_nConnectPosition >= 0) {
        ContinueConnect(0);
        if (m_nConnectPosition >= 0 || !LobbySocket()->IsConnected()) return;
    }
    // Starts each pass without a close request; CloseAfterReply sets the mark while the flag below
    // says that packets are being dispatched.
    m_bCloseAfterPass = false;
    m_bInRecvPass = true;
    LobbySocket()->OnSocketRecv();
    m_bInRecvPass = false;
    if (!m_bCloseAfterPass) return;
    m_bCloseAfterPass = false;
    // Handled packets may have sent requests or replaced the link meanwhile.
    if (m_dwCloseLink == LobbySocket()->GetLinkSerial() && !LobbySocket()->SentAfter(m_dwCloseCommand, m_dwCloseRequest))
        CloseSocket();
}

void LobbySocketSink::CloseAfterReply(DWORD dwReplyCommand, DWORD dwRequestCommand) {
    // A newer request is still waiting for its answer, so the close is not even noted.
    if (LobbySocket()->SentAfter(dwReplyCommand, dwRequestCommand)) return;
    if (!m_bInRecvPass) {
        CloseSocket();
        return;
    }
    m_bCloseAfterPass = true;
    // A single close is remembered; if several replies in one pass ask for it, the last one's
    // commands are checked after the pass.
    m_dwCloseCommand = dwReplyCommand;
    m_dwCloseRequest = dwRequestCommand;
    m_dwCloseLink = LobbySocket()->GetLinkSerial();
}

bool LobbySocketSink::OnSocketClose() { return true; }

void LobbySocketSink::SetOwnerNode(CCNode* pOwner) {
    // Returning here keeps polling alive when the owner does not change; the removal below would
    // unschedule it.
    if (pOwner == m_pOwnerNode) return;
    m_pOwnerNode = pOwner;
    removeFromParentAndCleanup(true);
    if (pOwner != nullptr) {
        pOwner->removeChild(this, true);
        pOwner->addChild(this);
    }
}

bool LobbySocketSink::SendMobileCmd(WORD wSubCmdID) {
    // Attached to the owner first, because StartPoll would put a parentless node under the running
    // scene instead.
    if (getParent() == nullptr && m_pOwnerNode != nullptr) m_pOwnerNode->addChild(this);
    if (!ConnectServer()) return false;
    return GetTcpSocket()->SendCommand(MAINID_GP_MOBILE, wSubCmdID);
}

bool LobbySocketSink::SendMobileData(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    if (getParent() == nullptr && m_pOwnerNode != nullptr) m_pOwnerNode->addChild(this);
    // True may mean that the request was just queued. No failure action is passed, so if a pending
    // connect fails later, the queued request is dropped without word to this caller.
    if (!ConnectServer()) return false;
    return GetTcpSocket()->SendData(MAINID_GP_MOBILE, wSubCmdID, pData, wDataSize);
}

void LobbySocketSink::SelectBankGame(const char* pszKindName, WORD wKindID) {
    if (m_pBankLayer != nullptr) m_pBankLayer->SelectGame(wKindID);
}

bool LobbySocketSink::EnterGameRoom(const char* pszAddress, WORD wPort, WORD wKindID) {
    ConnectGameServer(pszAddress, wPort);
    ClientSocketSink::GetInstance()->EnterRoom();
    return true;
}

// ---- dispatch ------------------------------------------------------------------------------

bool LobbySocketSink::OnSocketRead(DWORD dwCommand, void* pData, WORD wDataSize) {
    // The low half of the command word is the main command, the high half the sub command:
    // 0x00020005 is main 5, sub 2.
    const WORD wMainCmdID = static_cast<WORD>(dwCommand & 0xFFFF);
    const WORD wSubCmdID = static_cast<WORD>(dwCommand >> 16);
    switch (wMainCmdID) {
        case MAINID_GP_LOGON:
        case MAINID_MB_LOGON: return OnSocketMainLogon(wSubCmdID, pData, wDataSize);
        case MAINID_GP_USER_SERVICE: return OnSocketMainUserService(wSubCmdID, pData, wDataSize);
        case MAINID_GP_MOBILE: return OnSocketMainMobile(wSubCmdID, pData, wDataSize);
        case MAINID_MB_SERVER_LIST: return OnSocketMainServerList(wSubCmdID, pData, wDataSize);
        // Packets with an unknown main command are ignored and count as handled; the sub command
        // switches do the same.
        default: return true;
    }
}

bool LobbySocketSink::OnSocketMainLogon(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case SUBID_GP_LOGON_SUCCESS: return OnLogonSuccess(pData, wDataSize);
        case SUBID_GP_LOGON_ERROR: return OnLogonError(pData, wDataSize);
        case SUBID_GP_LOGON_FINISH: OnLogonFinish(); return true;
        case SUBID_GP_ENTER_HALL: OnEnterHall(); return true;
        case SUBID_GP_ENTER_ROOM: return OnEnterRoom(pData, wDataSize);
        case SUBID_GP_REGISTER_SUCCESS: return OnRegisterSuccess(pData, wDataSize);
        case SUBID_GP_SHOW_FUNCTIONS:
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->SetFunctionVisible(true);
            return true;
        case SUBID_GP_HIDE_FUNCTIONS:
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->SetFunctionVisible(false);
            return true;
        case SUBID_GP_LOGON_EXTRA1:
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnLogonExtra1();
            return true;
        case SUBID_GP_LOGON_EXTRA2:
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnLogonExtra2(true);
            return true;
        case SUBID_GP_INSURE_PASS: {
            if (wDataSize < INSURE_PASS_MIN_SIZE) return false;
            CWireReader Reader(pData, wDataSize);
            Reader.CopyText(0, INSURE_PASS_MIN_SIZE, g_GlobalUnits.m_szInsurePass,
                            sizeof(g_GlobalUnits.m_szInsurePass));
            return true;
        }
        default: return true;
    }
}

void LobbySocketSink::RememberLoginAccount() {
    // AddAccount gets the address of a local copy, so changes it makes to the global login record
    // cannot alter the entry being added.
    const tagAccountInfo Account = g_GlobalUnits.m_LoginAccount;
    g_GlobalUnits.AddAccount(&Account);
    g_GlobalUnits.SaveAccountList();
}

bool LobbySocketSink::OnLogonSuccess(const void* pData, WORD wDataSize) {
    // The size is checked before any global field is written, so a message that is too short
    // leaves the old user data intact.
    if (wDataSize < LOGON_SUCCESS_MIN_SIZE) return false;
    CWireReader Reader(pData, wDataSize);
    tagSelfUserData& UserData = g_GlobalUnits.m_UserData;
    // Fields are read at fixed byte offsets, without padding: the gender byte at 2 puts the user
    // ID at the odd offset 3. Bytes 11 to 18 are not used. The two 32-byte texts cover 35 to 66
    // and 67 to 98.
    UserData.wFaceID = Reader.U16(0);
    UserData.wGender = Reader.U8(2);
    UserData.dwUserID = Reader.U32(3);
    UserData.dwGameID = Reader.U32(7);
    UserData.lBankScore = Reader.I64(19);
    UserData.dwLogonValue1 = Reader.U32(27);
    UserData.dwLogonValue2 = Reader.U32(31);
    Reader.CopyText(35, 32, UserData.szNickName, sizeof(UserData.szNickName));
    Reader.CopyText(67, 32, UserData.szSignature, sizeof(UserData.szSignature));
    // The score of an earlier login must not show up under the new one.
    UserData.lScore = 0;
    RememberLoginAccount();
    return true;
}

bool LobbySocketSink::OnLogonError(const void* pData, WORD wDataSize) {
    if (wDataSize < LOGON_ERROR_MIN_SIZE) return false;
    CWireReader Reader(pData, wDataSize);
    // The logon is over whatever the code says, so the waiting overlay goes before any message
    // appears.
    LoadLayer::Remove(RunningScene());
    const int nCode = static_cast<int>(Reader.U32(0));
    if (nCode == LOGON_ERROR_EXTRA) {
        if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnLogonExtra2(false);
    } else if (nCode == LOGON_ERROR_VERSION_LOW || nCode == LOGON_ERROR_VERSION_OLD) {
        if (m_pLobbyLayer != nullptr) m_pLobbyLayer->ShowVersionTooLow(nCode);
    } else {
        // The other codes bring their own text, which follows the 4-byte code. It is shown on the
        // running scene when no lobby layer is registered.
        const std::string strText = Reader.Text(4);
        if (m_pLobbyLayer != nullptr)
            AlertMessageLayer::ShowMessage(m_pLobbyLayer, strText.c_str(), 3);
        else
            AlertMessageLayer::ShowOnRunningScene(strText.c_str(), 3);
    }
    return true;
}

void LobbySocketSink::OnLogonFinish() {
    RememberLoginAccount();
    CMD_GP_LogonAck Ack;
    // The ID comes from the user data that OnLogonSuccess filled, so that message has to arrive
    // before this one.
    Ack.dwUserID = g_GlobalUnits.m_UserData.dwUserID;
    Ack.wReserved = 0;
    GetTcpSocket()->SendData(MAINID_GP_LOGON, SUBID_GP_LOGON_ACK, &Ack, sizeof(Ack));
}

void LobbySocketSink::OnEnterHall() {
    if (m_pLoginLayer != nullptr) {
        LoginLayer* pLogin = m_pLoginLayer;
        // The pointer is cleared before the layer closes, so code that runs during CloseLogin no
        // longer finds it registered here.
        m_pLoginLayer = nullptr;
        pLogin->CloseLogin();
    }
    g_GlobalUnits.m_bHallEntered = true;
    g_GlobalUnits.m_bQueryingScore = false;
    std::memset(g_GlobalUnits.m_szInsurePass, 0, sizeof(g_GlobalUnits.m_szInsurePass));
    std::memset(g_GlobalUnits.m_szTablePass, 0, sizeof(g_GlobalUnits.m_szTablePass));
    // Changing the owner stops the polling. The SendMobileData call at the end goes through
    // ConnectServer, which starts it again, so it has to come after this step.
    SetOwnerNode(m_pLobbyLayer);
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnLogonSuccess();
    LoadLayer::Remove(RunningScene());
    BYTE cbUserID[4];
    // Written byte by byte so that the order does not depend on the processor: ID 0x01020304 goes
    // out as 04 03 02 01.
    WriteDwordLE(cbUserID, g_GlobalUnits.m_UserData.dwUserID);
    SendMobileData(SUBID_GP_SECURITY_INFO, cbUserID, sizeof(cbUserID));
}

bool LobbySocketSink::OnEnterRoom(const void* pData, WORD wDataSize) {
    CWireReader Reader(pData, wDataSize);
    // All values are copied out before CloseSocket, after which pData is no longer touched. The
    // lobby link closes in both cases, even when the room is not entered.
    const WORD wResult = Reader.U16(4);
    const WORD wPort = Reader.U16(14);
    const std::string strAddress = Reader.Text(28);
    CloseSocket();
    // A short message, a missing port or address counts as "do not enter".
    if (wResult == 1 && wPort != 0 && !strAddress.empty()) {
        ConnectGameServer(strAddress.c_str(), wPort);
        ClientSocketSink::GetInstance()->EnterRoom();
    } else {
        LoadLayer::Remove(RunningScene());
    }
    return true;
}

bool LobbySocketSink::OnRegisterSuccess(const void* pData, WORD wDataSize) {
    // The layout is fixed: user ID in bytes 0 to 3, a 33-byte text in 4 to 36 and the account type
    // in byte 37. Unlike the logon messages, a longer one is refused too.
    if (wDataSize != REGISTER_SUCCESS_SIZE) return false;
    CWireReader Reader(pData, wDataSize);
    const BYTE cbAccountType = Reader.U8(37);
    g_GlobalUnits.m_UserData.cbAccountType = cbAccountType;
    if (cbAccountType == ACCOUNT_TYPE_GUEST) {
        SetGuestUserID(static_cast<long>(Reader.U32(0)));
        SetDataPassword(Reader.Text(4, 33).c_str(), kGuestPasswordKey);
    } else if (cbAccountType == ACCOUNT_TYPE_NORMAL) {
        tagAccountInfo& Login = g_GlobalUnits.m_LoginAccount;
        // The account field may be filled to its last byte without an end zero, so it is turned
        // into a bounded string before it is copied on.
        const std::string strAccount =
            FieldText(g_GlobalUnits.m_UserData.szAccount, sizeof(g_GlobalUnits.m_UserData.szAccount));
        CopyFieldText(Login.szAccount, strAccount.c_str());
        std::memset(Login.szPassword, 0, sizeof(Login.szPassword));
        Login.cbSavePassword = 1;
    }
    return true;
}

// ---- server list ---------------------------------------------------------------------------

bool LobbySocketSink::OnSocketMainServerList(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // The three lists work alike: count the records, copy them into a vector and pass them on. The
    // copy gives the records proper alignment, which the packet bytes need not have. It moves
    // wDataSize bytes into wCount records, so it relies on GetRecordCount accepting whole records
    // only.
    CServerListManager& List = g_GlobalUnits.m_ServerListManager;
    WORD wCount = 0;
    switch (wSubCmdID) {
        case SUBID_MB_LIST_TYPE: {
            if (!GetRecordCount<tagGameServerType>(wDataSize, wCount)) return false;
            std::vector<tagGameServerType> Records(wCount);
            // An empty message skips the copy, since the data pointer of an empty vector may be
            // null; the insert still runs with count 0.
            if (wCount > 0) std::memcpy(Records.data(), pData, wDataSize);
            List.InsertGameServerType(Records.data(), wCount);
            return true;
        }
        case SUBID_MB_LIST_KIND: {
            if (!GetRecordCount<tagGameKind>(wDataSize, wCount)) return false;
            std::vector<tagGameKind> Records(wCount);
            if (wCount > 0) std::memcpy(Records.data(), pData, wDataSize);
            List.InsertGameKind(Records.data(), wCount);
            return true;
        }
        case SUBID_MB_LIST_SERVER: {
            if (!GetRecordCount<tagGameServer>(wDataSize, wCount)) return false;
            std::vector<tagGameServer> Records(wCount);
            if (wCount > 0) std::memcpy(Records.data(), pData, wDataSize);
            // The texts are shown and connected to: each ends inside its field.
            for (tagGameServer& Server : Records) {
                // A text that fills its whole field loses its last character to the end zero.
                Server.szServerAddr[sizeof(Server.szServerAddr) - 1] = '\0';
                Server.szServerName[sizeof(Server.szServerName) - 1] = '\0';
            }
            List.InsertGameServer(Records.data(), wCount);
            return true;
        }
        default: return true;
    }
}
