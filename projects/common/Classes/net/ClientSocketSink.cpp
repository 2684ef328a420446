/*
 * Runs the client's half of a room session over the single room connection. Packets reach
 * OnSocketRead, which splits the command and hands the payload to a handler for that main command;
 * the handlers update the user records and the global tables, then tell the lobby's view manager
 * or the current game view. The own-user pointer refers to a record held by the user manager, so
 * code that deletes records must also drop that pointer and the chair slot. The in-game and
 * leaving flags decide whether a status for the own seat opens a game. A reconnect passes no
 * address, so one must have been given to ConnectServer earlier.
 */
#include "ClientSocketSink.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "AlertMessageLayer.h"
#include "FrameGameView.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyViewManager.h"
#include "MD5.h"
#include "NetCommands.h"
#include "SocketEngine.h"
#include "TcpClientThread.h"
#include "WireReader.h"

USING_NS_CC;

namespace {

const char* const kTextConnectFailed = "网络连接失败";
const char* const kTextLoggedElsewhere = "你的账号在其他地方登陆！";

// Null while the director has no running scene, so code that adds a child or walks the children
// has to test it.
CCNode* RunningScene() { return CCDirector::sharedDirector()->getRunningScene(); }

}  // namespace

ClientSocketSink::ClientSocketSink()
    : m_bDispatchEnabled(true),
      m_pSelfUserItem(nullptr),
      m_pFrameGameView(nullptr),
      m_wServerPort(0),
      m_bInGame(false),
      m_bLoggedElsewhere(false),
      m_bLeavingSeat(false) {
    // An empty first byte means that no room address is kept yet; ConnectServer then fails before
    // it tries to resolve anything.
    std::memset(m_szServerAddr, 0, sizeof(m_szServerAddr));
}

ClientSocketSink::~ClientSocketSink() {}

ClientSocketSink* ClientSocketSink::GetInstance() {
    // The static is initialised once, on the first call. The reference from new is not released
    // here, so taking the node off its parent leaves the object alive; EnterRoom, AttachToGameView
    // and CloseRoom depend on this when they detach it.
    static ClientSocketSink* s_pInstance = [] {
        ClientSocketSink* pSink = new ClientSocketSink();
        pSink->init();
        return pSink;
    }();
    return s_pInstance;
}

CTcpClientThread* ClientSocketSink::GetClientThread() {
    static CTcpClientThread* s_pThread = new CTcpClientThread();
    return s_pThread;
}

// Longest wait of a room connect on the main thread; longer ones go on in the background.
const int CONNECT_QUICK_WAIT_MS = 15;

bool ConnectGameServer(const char* pszAddress, WORD wPort) {
    return ClientSocketSink::GetInstance()->ConnectServer(pszAddress, wPort);
}

// ---- requests -------------------------------------------------------------------------------

bool ClientSocketSink::ConnectServer(const char* pszAddress, WORD wPort) {
    CTcpClientThread* pThread = GetClientThread();
    // A link that is up or still being set up is kept as it is: an address passed in now is
    // neither used nor stored. To change rooms the old link has to be closed first.
    if (pThread->IsConnected() || pThread->IsConnecting()) return true;

    // Both parts must be given to replace the kept room; with (nullptr, 0) the previous address
    // and port are used again. The buffer holds 32 bytes, so 31 characters and the terminator fit,
    // while 32 characters are refused.
    if (pszAddress != nullptr && wPort != 0) {
        // An address that does not fit is never connected to, nor is the one kept before it.
        if (std::strlen(pszAddress) >= sizeof(m_szServerAddr)) {
            std::memset(m_szServerAddr, 0, sizeof(m_szServerAddr));
            m_wServerPort = 0;
            return false;
        }
        CopyFieldText(m_szServerAddr, pszAddress);
        m_wServerPort = wPort;
    }

    addrinfo Hints;
    // Zeroed hints leave the address family open, so a host name may resolve to IPv4 or IPv6. The
    // first entry of the list is the one used.
    std::memset(&Hints, 0, sizeof(Hints));
    addrinfo* pList = nullptr;
    // The empty test comes first, so the resolver is not called without a name. On these failures
    // there is no list to free.
    if (m_szServerAddr[0] == '\0' || getaddrinfo(m_szServerAddr, nullptr, &Hints, &pList) != 0 || pList == nullptr)
        return false;
    char szNumeric[INET6_ADDRSTRLEN + 1];
    std::memset(szNumeric, 0, sizeof(szNumeric));
    const char* pszNumeric;
    // inet_ntop takes the bare address and not the whole socket address, and that sits in a
    // different structure for each family.
    if (pList->ai_family == AF_INET6)
        pszNumeric = inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(pList->ai_addr)->sin6_addr, szNumeric,
                               sizeof(szNumeric));
    else
        pszNumeric = inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(pList->ai_addr)->sin_addr, szNumeric,
                               sizeof(szNumeric));
    // The numeric text was written to szNumeric, so the list can be freed before the text is used.
    freeaddrinfo(pList);
    if (pszNumeric == nullptr) return false;

    // A room that answers (or refuses) at once is settled here; one that keeps the window
    // waiting is left to the network thread, and its failure ends the wait as a refusal does.
    const int nResult = pThread->StartConnect(szNumeric, m_wServerPort, this, CONNECT_QUICK_WAIT_MS, [] {
        LoadLayer::Remove(RunningScene());
        AlertMessageLayer::ShowOnRunningScene(kTextConnectFailed, 3);
    });
    // Only an outright failure is reported as false. A connect still under way counts as success,
    // so true does not prove that the link is already up. The address stays stored after a
    // failure, which lets a later call with (nullptr, 0) try again.
    if (nResult == TcpClientSocket::CONNECT_FAILED) return false;
    StartDispatch();
    return true;
}

void ClientSocketSink::EnterRoom() {
    // Entering a room is a deliberate act of the player, so the block left by a logon elsewhere is
    // lifted before the new logon goes out.
    m_bLoggedElsewhere = false;
    SendLogon();
    // A node can have one parent at a time, so it must leave the old one before it joins the
    // running scene. Without a scene it stays unattached, and the pump is started all the same.
    removeFromParentAndCleanup(true);
    if (CCNode* pScene = RunningScene()) pScene->addChild(this);
    StartDispatch();
}

void ClientSocketSink::SendLogon() {
    // Returns at once when the link is already up, so this method serves both the first logon and
    // every reconnect.
    if (!ConnectServer(nullptr, 0)) {
        LoadLayer::Remove(RunningScene());
        AlertMessageLayer::ShowOnRunningScene(kTextConnectFailed, 3);
        return;
    }
    CMD_GR_RoomLogonRequest Request;
    // Clears the bytes the text fields do not fill, so no leftover stack contents are sent with
    // the request.
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = g_GlobalUnits.m_UserData.dwUserID;
    // The password of the login in progress or last completed, cut to its field.
    const char* pszStored = g_GlobalUnits.m_LoginAccount.szPassword;
    const std::string strPassword(pszStored, strnlen(pszStored, sizeof(Request.szPassword) - 1));
    const char* szPassword = strPassword.c_str();
    // The digest is made from the cut password, the same text that goes into the password field,
    // so the two agree even when the stored one is longer than the field.
    MD5String(szPassword, Request.szPassMD5);
    CopyFieldText(Request.szPassword, szPassword);
    GetClientThread()->SendData(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, &Request, sizeof(Request));
}

void ClientSocketSink::SendSitDown(WORD wTableID, WORD wChairID) {
    SendSitDownWithPassword(nullptr, wTableID, wChairID);
}

void ClientSocketSink::SendSitDownWithPassword(const char* pszPassword, WORD wTableID, WORD wChairID) {
    CMD_GR_SitDownRequest Request;
    std::memset(&Request, 0, sizeof(Request));
    Request.wTableID = wTableID;
    Request.wChairID = wChairID;
    CopyFieldText(Request.szPassword, pszPassword);
    // Asking for a seat ends a pending leave. If the flag stayed set, the room's answer repeating
    // the same seat would be taken for an old status and the game would not open.
    m_bLeavingSeat = false;
    GetClientThread()->SendData(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, &Request, sizeof(Request));
}

bool ClientSocketSink::SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // The mode is read on each call, so the same game code reaches the offline engine or the room
    // without knowing which. A successful room logon clears the mode, and later sends go to the
    // network.
    if (g_GlobalUnits.m_bSingleMode)
        return SocketEngine::GetInstance()->SendData(wMainCmdID, wSubCmdID, pData, wDataSize);
    return GetClientThread()->SendData(wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool ClientSocketSink::SendCmd(WORD wMainCmdID, WORD wSubCmdID) {
    if (g_GlobalUnits.m_bSingleMode) return SocketEngine::GetInstance()->SendCmd(wMainCmdID, wSubCmdID);
    return GetClientThread()->SendCommand(wMainCmdID, wSubCmdID);
}

void ClientSocketSink::SendLeaveGame() {
    // Set before the command is sent, so a status handled from now on that repeats the old seat
    // does not reopen the game. It is cleared when the room reports the own user without a table
    // or at another seat, by a new sit-down request, and when the link or the room is closed or
    // the records are reset.
    m_bLeavingSeat = true;
    GetClientThread()->SendCommand(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME);
}

void ClientSocketSink::SetFrameGameView(FrameGameView* pView) {
    // The messages after this one belong to another view (or none): they wait for a frame in
    // which the change has taken effect.
    if (pView != m_pFrameGameView) GetClientThread()->EndDispatchPass();
    m_pFrameGameView = pView;
    // The offline engine gets the same view, so switching between offline and room play needs no
    // second registration.
    SocketEngine::GetInstance()->SetFrameGameView(pView);
}

void ClientSocketSink::CloseRoom() {
    // The pump stops first, so no message is dispatched while the records and pointers below are
    // being taken apart.
    StopDispatch();
    m_bLeavingSeat = false;
    removeFromParentAndCleanup(true);
    if (m_pSelfUserItem != nullptr) {
        // Both ids are copied before the delete, because the record they are read from is gone
        // afterwards. The chair slot is then emptied so that it does not keep a pointer to the
        // deleted record.
        const DWORD dwUserID = m_pSelfUserItem->dwUserID;
        const WORD wChairID = m_pSelfUserItem->wChairID;
        m_UserManager.DeleteUserItemByUserID(dwUserID);
        SetChairSlot(wChairID, nullptr);
    }
    // The view is forgotten before the socket is closed: a close event handled later finds no view
    // and shows no reconnect notice for a room that was left on purpose.
    m_pFrameGameView = nullptr;
    m_pSelfUserItem = nullptr;
    GetClientThread()->CloseSocket();
}

void ClientSocketSink::ResetUserItems() {
    m_UserManager.ClearUserItems();
    m_bLeavingSeat = false;
    // Every record is gone: neither the own pointer nor the chair table may keep one.
    m_pSelfUserItem = nullptr;
    g_GlobalUnits.SetUserInfo(0xFFFF, nullptr);
}

void ClientSocketSink::StartDispatch() { GetClientThread()->StartDispatch(); }

void ClientSocketSink::StopDispatch() { GetClientThread()->StopDispatch(); }

bool ClientSocketSink::HasGameViewInScene() {
    CCNode* pScene = RunningScene();
    // A scene that has had no child may return a null array. Only direct children are checked; a
    // game view nested deeper is not found.
    if (pScene == nullptr || pScene->getChildren() == nullptr) return false;
    CCArray* pChildren = pScene->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        if (dynamic_cast<FrameGameView*>(pChildren->objectAtIndex(i)) != nullptr) return true;
    }
    return false;
}

void ClientSocketSink::SetChairSlot(WORD wChairID, tagRoomUserData* pUserData) {
    // The global table is ordered by view seat and not by the room's chair number, so the chair is
    // converted first and a chair without a view seat is skipped.
    const WORD wSeat = g_GlobalUnits.ChairToViewSeat(wChairID);
    // 0xFFFF would clear the whole table.
    if (wSeat != 0xFFFF) g_GlobalUnits.SetUserInfo(wSeat, pUserData);
}

// Compares with the logged-in account and not with m_pSelfUserItem, so it also works before the
// own record has arrived.
bool ClientSocketSink::IsSelf(DWORD dwUserID) const { return dwUserID == g_GlobalUnits.m_UserData.dwUserID; }

// ---- connection events ------------------------------------------------------------------------

bool ClientSocketSink::OnSocketConnect() { return true; }

bool ClientSocketSink::OnSocketClose() {
    m_bInGame = false;
    // Whether the room heard of the leaving is unknown: after the next logon the seat it
    // reports is the truth, and a seat still held reopens the game.
    m_bLeavingSeat = false;
    // A notice already on screen means a reconnect is running. Calling ShowReconnecting again
    // would count one more attempt towards its limit, so the event is then passed over.
    if (m_pFrameGameView != nullptr && !m_bLoggedElsewhere && !m_pFrameGameView->IsReconnectNoticeShown())
        m_pFrameGameView->ShowReconnecting(nullptr);
    return true;
}

bool ClientSocketSink::OnSocketRead(DWORD dwCommand, void* pData, WORD wDataSize) {
    // The low half of the command is the main id and the high half the sub id: 0x00030001 gives
    // main 1 and sub 3.
    const WORD wMainCmdID = static_cast<WORD>(dwCommand & 0xFFFF);
    const WORD wSubCmdID = static_cast<WORD>(dwCommand >> 16);
    switch (wMainCmdID) {
        case MAINID_GR_LOGON: return OnSocketMainLogon(wSubCmdID, pData, wDataSize);
        case MAINID_GR_CONFIG: {
            if (wSubCmdID != SUBID_GR_SERVER_CONFIG) return true;
            // A payload too short for its fields returns false, which closes the link. Unknown
            // commands return true and are ignored, so a room may send messages this client does
            // not handle.
            if (wDataSize < SERVER_CONFIG_MIN_SIZE) return false;
            CWireReader Reader(pData, wDataSize);
            g_GlobalUnits.m_wTableCount = Reader.U16(0);
            g_GlobalUnits.m_wChairCount = Reader.U16(2);
            return true;
        }
        case MAINID_GR_USER: return OnSocketMainUser(wSubCmdID, pData, wDataSize);
        case MAINID_GR_STATUS: return OnSocketMainStatus(wSubCmdID, pData, wDataSize);
        case MAINID_GR_MOBILE: return OnSocketMainMobile(wSubCmdID, pData, wDataSize);
        case MAINID_GR_IGNORED: return true;
        case MAINID_GF_FRAME:
        case MAINID_GF_IGNORED:
        case MAINID_GF_GAME: return OnSocketMainGameFrame(wMainCmdID, wSubCmdID, pData, wDataSize);
        case MAINID_GR_SYSTEM: return OnSocketMainSystem(wSubCmdID, pData, wDataSize);
        default: return true;
    }
}

// ---- logon ------------------------------------------------------------------------------------

bool ClientSocketSink::OnSocketMainLogon(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    CLobbyViewManager* pManager = CLobbyViewManager::getInstance();
    switch (wSubCmdID) {
        case SUBID_GR_LOGON_SUCCESS:
            // From here SendData and SendCmd go to the room, even if an offline game was played
            // before.
            g_GlobalUnits.m_bSingleMode = false;
            AttachToGameView();
            return true;
        case SUBID_GR_LOGON_ERROR: {
            if (wDataSize < ROOM_LOGON_ERROR_MIN_SIZE) return false;
            CWireReader Reader(pData, wDataSize);
            const WORD wErrorCode = Reader.U16(0);
            // The text is copied into a string before the socket is closed, so showing it no
            // longer depends on the received data.
            const std::string strText = Reader.Text(2);
            GetClientThread()->CloseSocket();
            // Code 0 is not shown as an error: the lobby goes on to query the game score instead.
            // Any other code shows the room's text and ends the wait for the room.
            if (wErrorCode != 0) {
                AlertMessageLayer::ShowOnRunningScene(strText.c_str(), 3);
                LoadLayer::Remove(RunningScene());
                pManager->StopConnectRoomTimer();
            } else {
                pManager->StartQueryGameScore();
            }
            return true;
        }
        // Logon success and logon finish both attach the node. The waiting display and its timer
        // are ended before the lobby is told and the table screen is opened.
        case SUBID_GR_LOGON_FINISH:
            AttachToGameView();
            LoadLayer::Remove(RunningScene());
            pManager->StopConnectRoomTimer();
            pManager->OnRoomLogonFinish();
            pManager->ShowGameTable();
            return true;
        default: return true;
    }
}

void ClientSocketSink::AttachToGameView() {
    if (!m_bDispatchEnabled && !g_GlobalUnits.m_bSingleMode) return;
    // The pump is stopped while the node changes its parent and is started again at the end of the
    // method.
    if (getParent() != nullptr) {
        StopDispatch();
        removeFromParentAndCleanup(true);
    }
    // Needs a game view in the scene and one registered with the sink. During a first logon there
    // is usually neither, so the node stays without a parent while the pump runs.
    if (HasGameViewInScene() && m_pFrameGameView != nullptr) m_pFrameGameView->addChild(this);
    StartDispatch();
}

// ---- users ------------------------------------------------------------------------------------

bool ClientSocketSink::OnSocketMainUser(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case SUBID_GR_USER_COME: return OnSocketSubUserCome(pData, wDataSize);
        case SUBID_GR_USER_SCORE: return OnSocketSubUserScore(pData, wDataSize);
        case SUBID_GR_USER_STATUS: return OnSocketSubUserStatus(pData, wDataSize);
        case SUBID_GR_SIT_FAILED:
        case SUBID_GR_REQUEST_FAILED: {
            CWireReader Reader(pData, wDataSize);
            const std::string strText = Reader.Text(4);
            LoadLayer::Remove(RunningScene());
            CLobbyViewManager::getInstance()->StopEnterGameTimer();
            AlertMessageLayer::ShowOnRunningScene(strText.c_str(), 3);
            return true;
        }
        default: return true;
    }
}

bool ClientSocketSink::OnSocketSubUserCome(const void* pData, WORD wDataSize) {
    tagRoomUserData UserData;
    if (!ReadRoomUserData(pData, wDataSize, UserData)) return false;

    // A user already known keeps the existing record, so pointers to it in the chair table and in
    // the views stay valid, and the view is not told of the entry twice.
    tagRoomUserData* pUserData = m_UserManager.FindUserByUserID(UserData.dwUserID);
    if (pUserData == nullptr) {
        pUserData = m_UserManager.AddUserItem(UserData);
        // Users who arrive before the own record are stored but neither filed at a chair nor
        // announced. The own first entry also takes this path, as m_pSelfUserItem is set further
        // down.
        if (m_pSelfUserItem != nullptr && pUserData->wTableID != INVALID_TABLE) {
            SetChairSlot(pUserData->wChairID, pUserData);
            if (m_pFrameGameView != nullptr)
                m_pFrameGameView->OnUserEnter(pUserData, pUserData->wChairID, pUserData->cbUserStatus == US_PLAYING);
        }
    }
    // The pointer is taken once and refers to the manager's record, so later score and status
    // updates show through it without being copied.
    if (m_pSelfUserItem == nullptr && IsSelf(pUserData->dwUserID)) {
        m_pSelfUserItem = pUserData;
        tagSelfUserData& Self = g_GlobalUnits.m_UserData;
        Self.lBankScore = pUserData->lBankScore;
        Self.lRoomValue1 = Self.lRoomValue2 = Self.lRoomValue3 = Self.lRoomValue4 = 0;
    }
    return true;
}

bool ClientSocketSink::OnSocketSubUserScore(const void* pData, WORD wDataSize) {
    if (wDataSize < USER_SCORE_MIN_SIZE) return false;
    CWireReader Reader(pData, wDataSize);
    tagRoomUserData* pUserData = m_UserManager.FindUserByUserID(Reader.U32(0));
    // A score for a user who has no record, for example one already removed, is ignored and the
    // link stays open.
    if (pUserData == nullptr) return true;
    const int64 lScore = Reader.I64(4);
    m_UserManager.UpdateUserItemScore(pUserData, &lScore);
    // The totals are read back from the record after its update, so the global copy and the record
    // agree.
    if (IsSelf(pUserData->dwUserID)) {
        tagSelfUserData& Self = g_GlobalUnits.m_UserData;
        Self.lScore = pUserData->lScore;
        Self.lBankScore = pUserData->lBankScore;
        Self.lRoomValue1 = Self.lRoomValue2 = Self.lRoomValue3 = Self.lRoomValue4 = 0;
    }
    // The test for INVALID_TABLE is needed because two users without a table would otherwise
    // compare as sitting at the same one.
    if (m_pSelfUserItem != nullptr && m_pSelfUserItem->wTableID != INVALID_TABLE &&
        pUserData->wTableID == m_pSelfUserItem->wTableID && m_pFrameGameView != nullptr)
        m_pFrameGameView->OnUserScore(pUserData, pUserData->wChairID, pUserData->cbUserStatus == US_PLAYING);
    return true;
}

bool ClientSocketSink::OnSocketSubUserStatus(const void* pData, WORD wDataSize) {
    if (wDataSize < USER_STATUS_MIN_SIZE) return false;
    CWireReader Reader(pData, wDataSize);
    tagRoomUserData* pUserData = m_UserManager.FindUserByUserID(Reader.U32(0));
    if (pUserData == nullptr) return true;

    // The old seat and status are saved now because UpdateUserItemStatus overwrites them; the rest
    // of the method compares old with new.
    const WORD wOldTable = pUserData->wTableID;
    const WORD wOldChair = pUserData->wChairID;
    const BYTE cbOldStatus = pUserData->cbUserStatus;
    tagUserStatus Status;
    // Layout of the message: user id in bytes 0 to 3, table in 4 and 5, chair in 6 and 7, status
    // in byte 8.
    Status.wTableID = Reader.U16(4);
    Status.wChairID = Reader.U16(6);
    Status.cbUserStatus = Reader.U8(8);
    const bool bSelf = IsSelf(pUserData->dwUserID);

    if (Status.cbUserStatus == US_NULL) {
        // Left the room; the view is not told.
        if (bSelf || pUserData == m_pSelfUserItem) m_pSelfUserItem = nullptr;
        m_UserManager.DeleteUserItem(pUserData);
        // Uses the saved chair, as the record has just been deleted.
        SetChairSlot(wOldChair, nullptr);
        return true;
    }

    m_UserManager.UpdateUserItemStatus(pUserData, &Status);
    if (bSelf) g_GlobalUnits.m_wMeChairID = Status.wChairID;
    if (Status.wTableID != INVALID_TABLE) SetChairSlot(Status.wChairID, pUserData);

    const bool bMoved = Status.wTableID != wOldTable || Status.wChairID != wOldChair;
    const bool bPlaying = Status.cbUserStatus == US_PLAYING;
    // Tells the view of another user newly seated at the own table. OnUserStatus follows below for
    // the same message. If the player sits at table 3 and someone moves there from table 7, the
    // view first gets the entry and then the status, both with the new chair.
    if (Status.wTableID != INVALID_TABLE && bMoved && m_pSelfUserItem != nullptr && !bSelf &&
        m_pSelfUserItem->wTableID == Status.wTableID && m_pFrameGameView != nullptr)
        m_pFrameGameView->OnUserEnter(pUserData, Status.wChairID, bPlaying);

    if (m_pSelfUserItem != nullptr && m_pFrameGameView != nullptr) {
        const WORD wSelfTable = m_pSelfUserItem->wTableID;
        // The old table counts too, or a departure would go unseen: with the player at table 3, a
        // user going from table 3 to no table matches only through wOldTable. The own user's
        // changes are reported in any case.
        const bool bAround =
            bSelf || (wSelfTable != INVALID_TABLE && (wSelfTable == Status.wTableID || wSelfTable == wOldTable));
        if (bAround) {
            // A user who stands up or leaves the table is reported at the chair he left.
            if (Status.cbUserStatus < US_SIT)
                m_pFrameGameView->OnUserLeave(pUserData, wOldChair, bPlaying);
            else
                m_pFrameGameView->OnUserStatus(pUserData, Status.wChairID, bPlaying);
        }
    }

    if (m_pSelfUserItem != nullptr && cbOldStatus == US_FREE && Status.cbUserStatus == US_OFFLINE &&
        m_pSelfUserItem->cbUserStatus == US_PLAYING && Status.wTableID == m_pSelfUserItem->wTableID &&
        Status.wChairID == m_pSelfUserItem->wChairID)
        EnterGame();

    // The room confirms that the seat is free, so the leave is no longer pending.
    if (bSelf && Status.wTableID == INVALID_TABLE) m_bLeavingSeat = false;
    if (bSelf && Status.wTableID != INVALID_TABLE) {
        if (bMoved) m_bLeavingSeat = false;
        // A new seat opens the game at once. A status for the unchanged seat opens it only when no
        // game is running and no leave is pending. After leaving table 3, chair 1, a late status
        // for that chair is therefore ignored, while one for chair 2 clears the flag and opens the
        // game.
        if (bMoved || (!m_bInGame && !m_bLeavingSeat)) EnterGame();
    }
    return true;
}

void ClientSocketSink::EnterGame() {
    CMD_GF_ClientInfo Info;
    Info.cbFlags = 0;
    Info.dwClientStamp = CLIENT_INFO_STAMP;
    Info.dwReserved = 0;
    // Goes through SendData, so in offline play the engine receives the client information instead
    // of the room.
    SendData(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, &Info, sizeof(Info));
    LoadLayer::Remove(RunningScene());
    CLobbyViewManager* pManager = CLobbyViewManager::getInstance();
    pManager->StopEnterGameTimer();
    pManager->CreateGameView();
    // Keeps a repeated status for the same seat from creating the view a second time.
    m_bInGame = true;
    // What follows belongs to the game just opened: it waits for the next frame, as it would if
    // the view had changed (a kind without a view of its own changes none).
    GetClientThread()->EndDispatchPass();
}

// ---- tables, mobile, frame and system -------------------------------------------------------------

bool ClientSocketSink::OnSocketMainStatus(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    CWireReader Reader(pData, wDataSize);
    if (wSubCmdID == SUBID_GR_TABLE_INFO) {
        // The table screen reads a count and that many pairs of bytes (it applies at most 50).
        const size_t nCount = Reader.U16(0);
        // A message shorter than its count requires is dropped without closing the link. A count
        // of 3 needs 2 + 3 * 2 = 8 bytes.
        if (!Reader.Has(0, 2) || (nCount <= 50 && !Reader.Has(2, nCount * 2))) return true;
        CLobbyViewManager::getInstance()->OnTableInfo(pData, wDataSize);
    } else if (wSubCmdID == SUBID_GR_TABLE_STATUS) {
        if (!Reader.Has(0, 4)) return true;
        CLobbyViewManager::getInstance()->OnTableStatus(pData, wDataSize);
    }
    return true;
}

bool ClientSocketSink::OnSocketMainMobile(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // Any mobile message counts as a sign of life from the room, so the wait for an answer ends
    // before the content is looked at.
    if (m_pFrameGameView != nullptr) m_pFrameGameView->StopNetWatchdog();
    CWireReader Reader(pData, wDataSize);
    if (wSubCmdID == SUBID_GR_TASK_SUCCESS) {
        if (wDataSize != TASK_SUCCESS_SIZE) return false;
        // Progress is written to the global state before the view is checked, so it is kept even
        // when no game view is open. Success stores 2 and an error stores 1.
        g_GlobalUnits.SetTaskProgress(Reader.U16(0), 2, 0);
    } else if (wSubCmdID == SUBID_GR_TASK_ERROR) {
        if (wDataSize != TASK_ERROR_SIZE) return false;
    } else if (wSubCmdID == SUBID_GR_MOBILE_ERROR) {
        if (wDataSize != MOBILE_ERROR_SIZE) return false;
        // The task number is the low 16 bits of a 32-bit field: 0x00010005 gives task 5.
        g_GlobalUnits.SetTaskProgress(static_cast<WORD>(Reader.U32(0) & 0xFFFF), 1, 0);
    }
    if (m_pFrameGameView == nullptr) return true;
    return m_pFrameGameView->OnMobileMessage(wSubCmdID, pData, wDataSize);
}

bool ClientSocketSink::OnSocketMainGameFrame(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // Frame and game messages have no other receiver. Without a view they are logged and dropped,
    // and true keeps the link open.
    if (m_pFrameGameView == nullptr) {
        CCLog("m_pFrameGameView == NULL");
        return true;
    }
    m_pFrameGameView->StopNetWatchdog();
    if (wMainCmdID == MAINID_GF_FRAME) {
        // Set before the view handles the scene, so a status for the same seat that follows does
        // not open the game again.
        if (wSubCmdID == SUBID_GF_SCENE) m_bInGame = true;
        return m_pFrameGameView->OnFrameMessage(wSubCmdID, pData, wDataSize);
    }
    if (wMainCmdID == MAINID_GF_GAME) return m_pFrameGameView->OnGameMessage(wSubCmdID, pData, wDataSize);
    return true;
}

bool ClientSocketSink::OnSocketMainSystem(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    if (wSubCmdID != SUBID_GR_SYSTEM_MESSAGE) return true;
    CWireReader Reader(pData, wDataSize);
    if (!Reader.Has(0, 2)) return true;
    if ((Reader.U16(0) & SYSTEM_FLAG_LOGGED_ELSEWHERE) != 0) {
        AlertMessageLayer::ShowOnRunningScene(kTextLoggedElsewhere, 3);
        // Must be set before the socket is closed: OnSocketClose and the view's reconnect code
        // read it and stay quiet. Otherwise the client would log on again by itself and push out
        // the other session.
        m_bLoggedElsewhere = true;
        if (m_pFrameGameView != nullptr) m_pFrameGameView->StopNetWatchdog();
        GetClientThread()->CloseSocket();
        CLobbyViewManager::getInstance()->BackToGameRoom();
    }
    return true;
}
