/*
 * Serves the hall's side of the lobby protocol and publishes the lists of games and rooms. A
 * message passes from OnMessage through OnRequest to a handler, which checks its exact size,
 * settles who is acting, has the AccountStore do the work and answers with records written at
 * fixed offsets. Logon and registration open a session and bind the connection; later requests
 * that act for a user go through ActingUserLocked. Handlers that compare a password first need a
 * turn from CheckTurnLocked and then report the outcome to the access guard. Lists, notices, the
 * rank cache and the user-to-connection map share m_Mutex.
 */
#include "LobbyServer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "RoomServer.h"
#include "ServerProtocol.h"

namespace hallserver {

const char* const kTextUnknownUser = "用户不存在，请重新登录！";
const char* const kTextBankPassWrong = "银行密码错误，请重新输入！";
const char* const kTextBankPassChanged = "银行密码修改成功，请牢记新密码！";
const char* const kTextOldBankPassWrong = "原银行密码错误，修改失败！";
const char* const kTextNewBankPassBad = "新银行密码格式不正确，修改失败！";
const char* const kTextAmountNotPositive = "操作金额必须大于零！";
const char* const kTextGameScoreShort = "游戏中的金豆不足，存入失败！";
const char* const kTextBankScoreShort = "银行余额不足！";
const char* const kTextScoreTooLarge = "金额超出上限，操作失败！";
// The figure is spelled out in the text, while OnGift compares with AccountStore::kMinGiftScore;
// whoever changes one has to look at the other.
const char* const kTextGiftTooSmall = "赠送数额不能低于100000";
const char* const kTextNoReceiver = "此用户不存在";
const char* const kTextGiftToSelf = "不能赠送给自己！";
// Not a finished text: the %lld is filled in by FormatAmount, as in kTextPraiseDone, so the two
// must keep exactly one such placeholder.
const char* const kTextSignInDone = "签到成功，获得%lld金豆！";
const char* const kTextSignedAlready = "今天已经签到过了，明天再来吧！";
const char* const kTextPraiseDone = "领取成功，获得%lld金豆！";
const char* const kTextPraiseTaken = "今天的点赞奖励已经领取过了！";
const char* const kTextTaskNotFinished = "任务还没有完成，继续加油！";
const char* const kTextTaskTaken = "任务奖励已经领取过了！";
const char* const kTextUnknownTask = "任务不存在！";
const char* const kTextStoreFailed = "系统繁忙，操作失败，请稍后再试！";
const char* const kTextNotLoggedOn = "登录已失效，请重新登录！";
const char* const kTextGameNotServed = "该游戏暂未开放，操作失败！";
const char* const kTextGiftGranted = "系统赠送的金豆只能自己游戏，不能转赠他人！";
// The constructor copies these into m_Notices; SetNotices later replaces the whole list and does
// not add to it.
const char* const kDefaultNotices[] = {
    "欢迎来到游戏大厅，祝您游戏愉快！",
    "每日签到可领取免费金豆，别忘了哦！",
    "文明游戏，理性娱乐，谨防上当受骗。",
};
// Counts pointers, not bytes, so a notice added to the array is picked up without touching the
// constructor.
const size_t kDefaultNoticeCount = sizeof(kDefaultNotices) / sizeof(kDefaultNotices[0]);

namespace {

// The format must hold exactly one %lld, because snprintf cannot check it against the argument
// when the format arrives as a pointer. A longer result is cut to 255 bytes and its NUL.
std::string FormatAmount(const char* pszFormat, int64 lAmount) {
    char szText[256];
    // The cast makes the argument the very type %lld asks for, whatever int64 is defined as on the
    // platform.
    std::snprintf(szText, sizeof(szText), pszFormat, static_cast<long long>(lAmount));
    return szText;
}

// The text a failed bank move or gift is answered with.
const char* LedgerText(LedgerResult eResult, bool bIntoBank) {
    switch (eResult) {
    case LedgerResult::UnknownUser: return kTextUnknownUser;
    case LedgerResult::WrongPassword: return kTextBankPassWrong;
    case LedgerResult::BadAmount: return kTextAmountNotPositive;
    // The same result means a different purse depending on the direction: a move into the bank is
    // short of coins in the game, while a withdrawal or a gift is short of coins in the bank.
    case LedgerResult::NotEnough: return bIntoBank ? kTextGameScoreShort : kTextBankScoreShort;
    case LedgerResult::TooLarge: return kTextScoreTooLarge;
    case LedgerResult::UnknownReceiver: return kTextNoReceiver;
    case LedgerResult::SelfReceiver: return kTextGiftToSelf;
    case LedgerResult::NotServed: return kTextGameNotServed;
    case LedgerResult::StoreFailed:
    case LedgerResult::Owed: return kTextStoreFailed;
    // Results with a wording of their own, such as AlreadyDone or NotFinished, are picked out by
    // the callers before they ask for a text here.
    default: return kTextUnknownUser;
    }
}

// The receiver id as typed: decimal digits only, within 32 bits; 0 otherwise.
DWORD ParseGameID(const std::string& text) {
    // Ten digits are enough for the largest 32-bit id, 4294967295, and keep strtoull far from its
    // own overflow. Padding counts too: eleven characters with leading zeros give 0.
    if (text.empty() || text.size() > 10) return 0;
    // Checked before the conversion because strtoull itself would accept leading blanks and a
    // sign, and would stop quietly at the first letter.
    for (char ch : text)
        if (ch < '0' || ch > '9') return 0;
    // Ten digits can still be too many: 4294967295 is returned as it stands, whereas 4294967296
    // passes the length test and becomes 0 at the range test.
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= 0xFFFFFFFFull ? static_cast<DWORD>(value) : 0;
}

// Writes one entry at off, with all offsets relative to it: the name fills 6 to 37, the value 38
// to 45, the game id is widened to 64 bits at 46, and the signature fills 66 to 193. Bytes 54 to
// 65 are not set here. The caller chooses lValue, so the same entry can show its bank balance in
// one list and its total in the other.
void WriteRankItem(RecordWriter& record, size_t off, const RankEntry& entry, WORD wListType, int64 lValue) {
    record.U16(off, entry.wFaceID)
        .U16(off + 2, entry.cbGender)
        .U16(off + 4, wListType)
        .Text(off + 6, 32, entry.strNickName)
        .I64(off + 38, lValue)
        .I64(off + 46, static_cast<int64>(entry.dwGameID))
        .Text(off + 66, 128, entry.strSignature);
}

}  // namespace

// The names the hall gives the games on its cards, room titles and bank icons.
std::string KindName(WORD wKindID) {
    // An id without a name is shown as its number, so 7 becomes "7" and a new game is still listed
    // before it gets a case here.
    switch (wKindID) {
    case 0: return "四人牛牛";
    case 9: return "三公";
    case 159: return "二人牛牛";
    case 160: return "欢乐五张";
    case 163: return "通比牛牛";
    case 165: return "百人牛牛";
    case 166: return "六人牛牛";
    case 2003: return "金鲨银鲨";
    case 2010: return "欢乐捕鱼";
    case 2011: return "深海捕鱼";
    case 2012: return "财神捕鱼";
    default: return std::to_string(wKindID);
    }
}

// The result must be a type id that the constructor puts into m_Types. Ids 2010 to 2012 give 2,
// 2003 gives 3, and anything else, unknown ids included, falls to 1.
WORD KindType(WORD wKindID) {
    if (wKindID >= 2010 && wKindID <= 2012) return 2;
    if (wKindID == 2003) return 3;
    return 1;
}

// Without Sessions from the caller the server creates its own; otherwise it works with the
// caller's, which then have to outlive it. m_Sessions is initialised from *m_pOwnSessions, so
// m_pOwnSessions must stay declared ahead of it in the class: members are initialised in order of
// declaration, not in the order written here.
LobbyServer::LobbyServer(AccountStore& store, Sessions* pSessions)
    : m_Store(store),
      m_pOwnSessions(pSessions ? nullptr : new Sessions()),
      m_Sessions(pSessions ? *pSessions : *m_pOwnSessions) {
    // These three ids are the ones KindType hands out; a further type there needs an entry here,
    // or its kinds point to a type the client was not sent.
    m_Types.push_back({1, 1, "棋牌游戏"});
    m_Types.push_back({2, 2, "捕鱼游戏"});
    m_Types.push_back({3, 3, "休闲游戏"});
    m_Notices.assign(kDefaultNotices, kDefaultNotices + kDefaultNoticeCount);
}

// Stopping in the destructor's body comes before the members are destroyed, so a handler still
// running can use the lists and the map until Stop returns.
LobbyServer::~LobbyServer() { Stop(); }

// A kind id occurs once in the list. Adding it again overwrites the entry in place, which keeps
// its position and works even when the list is full; false means a new kind found no room.
bool LobbyServer::AddKind(const KindListing& kind) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (KindListing& listed : m_Kinds)
        if (listed.wKindID == kind.wKindID) {
            listed = kind;
            return true;
        }
    if (m_Kinds.size() >= kMaxKinds) return false;
    m_Kinds.push_back(kind);
    return true;
}

// Adds the listing as given. Rooms are not compared with those already there, so the same one
// added twice is listed twice, and no kind entry is created for it as the RoomServer overload
// does.
bool LobbyServer::AddRoom(const RoomListing& room) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Rooms.size() >= kMaxRooms) return false;
    m_Rooms.push_back(room);
    // Must follow the push_back, since the set of served kinds is rebuilt from m_Rooms and would
    // otherwise lack the new room's game.
    ServeListedKindsLocked();
    return true;
}

// Lists a running room and, if its game is not listed yet, the game as well. Name, address, port
// and entry minimum are copied at this moment, so later changes in the room do not reach the
// listing; the number of players is the exception and is asked for whenever records are built.
bool LobbyServer::AddRoom(const RoomServer& room, WORD wSortID) {
    const RoomConfig config = room.GetConfig();
    RoomListing listing;
    listing.wKindID = config.wKindID;
    listing.wSortID = wSortID;
    listing.wRoomSortID = wSortID;
    listing.strAddress = room.GetAddress();
    listing.wPort = room.GetPort();
    listing.strName = config.strName.empty() ? KindName(config.wKindID) : config.strName;
    listing.lMinEnterScore = config.lMinEnterScore;
    // A plain pointer that the listing does not own. The room has to stay alive until
    // ClearServerList drops the entry, because building kind or server records calls it.
    listing.pRoom = &room;

    // Taken after the listing is filled, so the room is not questioned for its settings while
    // m_Mutex is held.
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Both limits are tested before either list changes, so a refused room leaves no kind behind
    // without a room.
    if (m_Rooms.size() >= kMaxRooms) return false;
    bool bKindListed = false;
    for (const KindListing& kind : m_Kinds) bKindListed = bKindListed || kind.wKindID == config.wKindID;
    if (!bKindListed) {
        if (m_Kinds.size() >= kMaxKinds) return false;
        KindListing kind;
        kind.wKindID = config.wKindID;
        kind.wTypeID = KindType(config.wKindID);
        // One past the present count: the third kind gets sort number 3. Numbers chosen by callers
        // of AddKind are not looked at, so two kinds may share one.
        kind.wSortID = static_cast<WORD>(m_Kinds.size() + 1);
        kind.strName = KindName(config.wKindID);
        m_Kinds.push_back(kind);
    }
    m_Rooms.push_back(listing);
    ServeListedKindsLocked();
    return true;
}

// Empties kinds and rooms but leaves the types, which are set once in the constructor. It also
// lets go of the RoomServer pointers, so call it before listed rooms are destroyed.
void LobbyServer::ClearServerList() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Kinds.clear();
    m_Rooms.clear();
    ServeListedKindsLocked();
}

// Needs m_Mutex and must run after each change to m_Rooms. The set is built anew from the rooms,
// not from m_Kinds: rooms of kinds 9, 9 and 2010 give {9, 2010}, and a kind without a room is left
// out. With no rooms the store receives an empty set.
void LobbyServer::ServeListedKindsLocked() {
    std::set<WORD> kinds;
    for (const RoomListing& room : m_Rooms) kinds.insert(room.wKindID);
    m_Store.SetServedKinds(kinds);
}

// The public getters lock and call their Locked twins. Handlers must use the twins directly,
// because they run with m_Mutex held and a std::mutex may not be locked twice by one thread.
std::vector<tagGameServerType> LobbyServer::GetTypeRecords() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return TypeRecordsLocked();
}

std::vector<tagGameKind> LobbyServer::GetKindRecords() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return KindRecordsLocked();
}

std::vector<tagGameServer> LobbyServer::GetServerRecords() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return ServerRecordsLocked();
}

// For callers that do not hold m_Mutex, hence SendTo where the handlers use SendLocked. The kind
// is at 0, the result at 4, the port at 14 and the address in 32 bytes from 28; the bytes between
// are not set here.
bool LobbyServer::SendEnterRoom(ConnId conn, WORD wKindID, WORD wResult, const std::string& address, WORD wPort) {
    RecordWriter record(ENTER_ROOM_SIZE);
    record.U16(0, wKindID).U16(4, wResult).U16(14, wPort).Text(28, 32, address);
    return SendTo(conn, MAINID_MB_LOGON, SUBID_GP_ENTER_ROOM, record.Bytes(), record.Size());
}

// ---- conversation (loop thread, m_Mutex held) ------------------------------------------------

bool LobbyServer::OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    // The result is kept and not returned at once, so that the turn taken for a password check is
    // ended whichever way the handler left.
    const bool bKeep = OnRequest(conn, wMainCmdID, wSubCmdID, pData, wDataSize);
    // A check of a password is over with its request (most roads report its outcome; the others
    // end it here): the account's next turn is free.
    if (m_bCheckTurnTaken) {
        // CheckTurnLocked sets the flag only when the check may go ahead. A request put on hold
        // leaves it clear and therefore keeps its place with the guard when this call ends.
        m_bCheckTurnTaken = false;
        m_Sessions.GetGuard().EndTurn(CheckAsker{this, conn});
    }
    return bKeep;
}

// Returns false for a request of the wrong size and true for the rest, including refused, held and
// unknown ones. The size is compared before any field is read, since the readers take a bare
// pointer without a length.
bool LobbyServer::OnRequest(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    if (wMainCmdID == MAINID_MB_LOGON && wSubCmdID == SUBID_MB_LOGON_ACCOUNTS) return OnLogon(conn, pData, wDataSize);
    if (wMainCmdID == MAINID_MB_LOGON && wSubCmdID == SUBID_MB_REGISTER_ACCOUNTS)
        return OnRegister(conn, pData, wDataSize);
    if (wMainCmdID == MAINID_GP_LOGON && wSubCmdID == SUBID_GP_LOGON_ACK) {
        if (wDataSize != LOGON_ACK_SIZE) return false;
        const DWORD dwUserID = ReadDwordLE(pData);
        // Only the user who logged on here enters the hall.
        if (dwUserID != 0 && dwUserID == GetBoundUserLocked(conn))
            SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_ENTER_HALL, nullptr, 0);
        // An acknowledgement for some other user gets no answer, yet is not treated as a malformed
        // message.
        return true;
    }
    // Has to stand before the general branch for MAINID_GP_MOBILE: OnMobile does not know this
    // command and would let it pass without a reply.
    if (wMainCmdID == MAINID_GP_MOBILE && wSubCmdID == SUBID_GP_SECURITY_INFO) {
        if (wDataSize != 4) return false;
        if (!ActingUserLocked(conn, wMainCmdID, wSubCmdID, ReadDwordLE(pData), pData, wDataSize)) return true;
        RecordWriter record(SECURITY_INFO_SIZE);  // no security information stored
        SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_SECURITY_INFO, record.Bytes(), record.Size());
        const BYTE cbShow = 1;
        SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_FUNCTION_SWITCH, &cbShow, 1);
        // The hall's notices travel with this answer, so a client that asks for its security
        // information receives three messages from one request.
        SendNotices(conn);
        return true;
    }
    if (wMainCmdID == MAINID_GP_USER_SERVICE) return OnUserService(conn, wSubCmdID, pData, wDataSize);
    if (wMainCmdID == MAINID_GP_MOBILE) return OnMobile(conn, wSubCmdID, pData, wDataSize);
    return true;  // logged, not served
}

// Clears what the connection leaves behind: its place with the guard and the entries that point to
// it in m_UserConns.
void LobbyServer::OnConnectionClosed(ConnId conn) {
    m_Sessions.GetGuard().EndTurn(CheckAsker{this, conn});  // a request held for its check goes with it
    // The map is keyed by user, so it is walked to the end: more than one user may have been
    // entered for this connection. A user who has since been entered with a newer connection keeps
    // that entry, because it no longer compares equal to conn.
    for (auto it = m_UserConns.begin(); it != m_UserConns.end();) {
        if (it->second == conn)
            it = m_UserConns.erase(it);
        else
            ++it;
    }
}

// Settles for whom a request acts. Returns that user id, or 0 after the refusal has been logged
// and answered, so callers simply return true on 0. Example: an unbound connection asking for user
// 7 is bound to 7 if the sessions allow it from this address; a later request for user 8 on the
// same connection is refused.
DWORD LobbyServer::ActingUserLocked(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, DWORD dwRequestedUserID,
                                    const BYTE* pData, WORD wDataSize) {
    const DWORD dwBound = GetBoundUserLocked(conn);
    const uint32_t dwPeer = GetPeerAddressLocked(conn);
    // The session is asked last, so Use is not called for an id of 0 or for one that contradicts
    // the binding.
    if (dwRequestedUserID != 0 && (dwBound == 0 || dwBound == dwRequestedUserID) &&
        m_Sessions.Use(dwRequestedUserID, dwPeer)) {
        // Binding::Request marks a connection tied to its user by an open session, as opposed to
        // Binding::Password, which SendLogonSequence uses after a logon or registration.
        if (dwBound == 0) BindUserLocked(conn, dwRequestedUserID, Binding::Request);
        // The latest connection wins: news for this user, such as a gift received, goes to the
        // link that made the last accepted request.
        m_UserConns[dwRequestedUserID] = conn;
        return dwRequestedUserID;
    }
    char szWhat[160];
    std::snprintf(szWhat, sizeof(szWhat), "lobby request (%u,%u) for user %u from %s on a connection of user %u",
                  wMainCmdID, wSubCmdID, dwRequestedUserID, Sessions::AddressText(dwPeer).c_str(), dwBound);
    m_Sessions.LogRefusal(szWhat);
    // The raw request is handed on because the form of the refusal depends on its command, and for
    // a task reward also on the task id inside it.
    SendRefusal(conn, wMainCmdID, wSubCmdID, pData, wDataSize, kTextNotLoggedOn);
    return 0;
}

// The failure answer of each request (the header's table), with the text given; a logon's or a
// registration's is a logon error.
void LobbyServer::SendRefusal(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize,
                              const char* pszText) {
    if (wMainCmdID == MAINID_MB_LOGON &&
        (wSubCmdID == SUBID_MB_LOGON_ACCOUNTS || wSubCmdID == SUBID_MB_REGISTER_ACCOUNTS)) {
        SendLogonError(conn, LOGON_ERROR_TRY_LATER, pszText);
        return;
    }
    if (wMainCmdID == MAINID_GP_USER_SERVICE) {
        switch (wSubCmdID) {
        // The client gets no message for this command, as when its game id is not found in
        // OnUserService.
        case SUBID_GP_REFRESH_SCORE: return;
        case SUBID_GP_SIGNIN:
        case SUBID_GP_FREEGOLD_TASK: SendFreeGoldResult(conn, wSubCmdID, pszText, false, 0); return;
        case SUBID_GP_SCORE_TO_BANK:
        case SUBID_GP_SCORE_TO_GAME:
            SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_FAILURE, 4, pszText);
            return;
        case SUBID_GP_CHECK_BANK_PASS:
            SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_BANK_PASS_ERROR, 4, pszText);
            return;
        case SUBID_GP_CHANGE_BANK_PASS:
            SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_CHANGE_PASS_ERROR, 4, pszText);
            return;
        default: break;
        }
    } else if (wMainCmdID == MAINID_GP_MOBILE) {
        switch (wSubCmdID) {
        case SUBID_GP_SECURITY_INFO: return;
        case SUBID_GP_TASK_PROGRESS:
            // A refusal can come in through OnRefusedRequest, where no handler has checked the
            // size, so it is compared before the task id at offset 4 is read. With another size
            // the general message below is sent.
            if (wDataSize != TASK_REWARD_REQUEST_SIZE) break;
            SendTaskError(conn, ReadWordLE(pData + 4), pszText);
            return;
        default: break;
        }
    }
    // Whatever has no failure answer of its own ends here, requests under MAINID_GP_MOBILE
    // included, though the message goes out under MAINID_GP_USER_SERVICE.
    SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, pszText);
}

void LobbyServer::OnRefusedRequest(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    SendRefusal(conn, wMainCmdID, wSubCmdID, pData, wDataSize, kTextServerFull);
}

// Affects later answers only: clients that already have their notices are not told, and an empty
// list is allowed.
void LobbyServer::SetNotices(const std::vector<std::string>& notices) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Notices = notices;
}

// Sends a count followed by texts in fields of fixed width. Notices beyond what one payload can
// hold are left out, and the count states what was sent, not how many are stored. An empty list
// yields a message of four bytes with count 0.
void LobbyServer::SendNotices(ConnId conn) {
    const size_t nCount = std::min(m_Notices.size(), (TCP_MAX_PAYLOAD - 4) / NOTICE_TEXT_SIZE);
    RecordWriter record(4 + nCount * NOTICE_TEXT_SIZE);
    record.U32(0, static_cast<DWORD>(nCount));
    for (size_t i = 0; i < nCount; ++i) record.Text(4 + i * NOTICE_TEXT_SIZE, NOTICE_TEXT_SIZE, m_Notices[i]);
    SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_NOTICE_LIST, record.Bytes(), record.Size());
}

// The text follows nHead bytes that are not set here; the replies use 4 or 8 depending on the
// command. Lengths are in bytes, not characters, with one more for the NUL: nHead 4 and a text of
// 12 bytes make a record of 17.
void LobbyServer::SendText(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, size_t nHead, const std::string& text) {
    RecordWriter record(nHead + text.size() + 1);
    record.Text(nHead, text.size() + 1, text);
    SendLocked(conn, wMainCmdID, wSubCmdID, record.Bytes(), record.Size());
}

// Returns a copy, made under the lock. The reference from RankPayloadLocked points to the cache
// itself and must not be used once m_Mutex is released.
std::vector<BYTE> LobbyServer::BuildRankPayload() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return RankPayloadLocked();
}

// Rank list 0: the largest bank balances; rank list 1 (the one the ranking dialog shows): the
// largest fortunes, bank and games together. A read of every user and balance, so at most one per
// kRankListLifetime (a clock set back reads again).
const std::vector<BYTE>& LobbyServer::RankPayloadLocked() const {
    const Clock::time_point now = NowLocked();
    // The flag marks whether anything was read yet, so even an empty ranking is kept. The test now
    // >= m_RankReadAt is needed because after a clock set back the difference is negative, which
    // would pass as younger than the lifetime. Until the payload expires, new balances do not show
    // in it.
    if (m_bRankRead && now >= m_RankReadAt && now - m_RankReadAt < kRankListLifetime) return m_RankPayload;
    std::vector<RankEntry> entries = m_Store.GetRankEntries();
    // Copied because the two lists are the same people in different orders, and each list is cut
    // to its limit only after its own sort.
    std::vector<RankEntry> byBank = entries;
    // A stable sort keeps users with equal balances in the order the store returned them, so ties
    // do not change places from one read to the next as long as that order stays.
    std::stable_sort(byBank.begin(), byBank.end(),
                     [](const RankEntry& a, const RankEntry& b) { return a.lBankScore > b.lBankScore; });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RankEntry& a, const RankEntry& b) { return a.lTotalScore > b.lTotalScore; });
    const size_t nBank = std::min(byBank.size(), kMaxRankPerList);
    const size_t nTotal = std::min(entries.size(), kMaxRankPerList);
    RecordWriter record(2 + (nBank + nTotal) * RANK_ITEM_SIZE);
    // One count covers both lists; the client tells them apart by the list type in each item. With
    // two users and a limit of at least two it is 4, and the second list starts at 2 + 2 *
    // RANK_ITEM_SIZE.
    record.U16(0, static_cast<WORD>(nBank + nTotal));
    // Not reset between the loops: the second list continues where the first one ended.
    size_t off = 2;
    for (size_t i = 0; i < nBank; ++i, off += RANK_ITEM_SIZE) WriteRankItem(record, off, byBank[i], 0, byBank[i].lBankScore);
    for (size_t i = 0; i < nTotal; ++i, off += RANK_ITEM_SIZE)
        WriteRankItem(record, off, entries[i], 1, entries[i].lTotalScore);
    m_RankPayload = record.Data();
    m_RankReadAt = now;
    m_bRankRead = true;
    return m_RankPayload;
}

// For withdrawals, where a shortage is one of the bank. OnSaveScore builds its own answer because
// it needs the wording for the game's coins.
void LobbyServer::SendTransferFailure(ConnId conn, LedgerResult eResult) {
    SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_FAILURE, 4, LedgerText(eResult, false));
}

// Each case keeps the same order: size, then acting user, then, where a password is compared, the
// turn, and the handler last. Anything that changes money or passwords must stay behind these
// steps.
bool LobbyServer::OnUserService(ConnId conn, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    // Binds the connection and the raw request, so that a refusal can be answered in the form this
    // very command expects.
    const auto actingUser = [&](DWORD dwRequestedUserID) {
        return ActingUserLocked(conn, MAINID_GP_USER_SERVICE, wSubCmdID, dwRequestedUserID, pData, wDataSize);
    };
    const auto checkTurn = [&](DWORD dwUserID) { return CheckTurnLocked(conn, dwUserID); };
    switch (wSubCmdID) {
    case SUBID_GP_REFRESH_SCORE: {
        if (wDataSize != USER_ID_REQUEST_SIZE) return false;
        Account account;
        // This request carries a game id where the others carry a user id, so it is translated
        // before the acting user can be settled. An unknown id gets no answer.
        if (!m_Store.FindGameID(ReadDwordLE(pData), &account)) return true;
        if (!actingUser(account.dwUserID)) return true;
        RecordWriter record(8);
        record.I64(0, account.lBankScore);
        SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, record.Bytes(), record.Size());
        return true;
    }
    case SUBID_GP_FREEGOLD_QUERY:
        if (wDataSize != USER_ID_REQUEST_SIZE) return false;
        // An id of 0 means ActingUserLocked has already answered, so the handler is skipped and
        // the request still counts as well formed.
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            OnFreeGold(conn, wSubCmdID, dwUserID);
        return true;
    case SUBID_GP_FREEGOLD_INFO_QUERY:
    case SUBID_GP_SIGNIN:
    case SUBID_GP_FREEGOLD_TASK:
        if (wDataSize != FREEGOLD_REQUEST_SIZE) return false;
        // In these three requests the user id comes after 33 other bytes, unlike the plain query
        // above, where it comes first.
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData + 33)))
            OnFreeGold(conn, wSubCmdID, dwUserID);
        return true;
    // Two questions with one request size and one answer: the game's score at 0 and the bank's at
    // 8. The kind id at offset 4 is read just for the game score query.
    case SUBID_GP_QUERY_BANK:
    case SUBID_GP_GAME_SCORE_QUERY: {
        if (wDataSize != SCORE_QUERY_REQUEST_SIZE) return false;
        const DWORD dwUserID = actingUser(ReadDwordLE(pData));
        if (dwUserID == 0) return true;
        Account account;
        if (!m_Store.FindUser(dwUserID, &account)) {
            SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, kTextUnknownUser);
            return true;
        }
        int64 lGameScore = 0;  // the bank alone: no game is concerned
        if (wSubCmdID == SUBID_GP_GAME_SCORE_QUERY) m_Store.GetGameScore(dwUserID, ReadWordLE(pData + 4), &lGameScore);
        // Read a second time so that the bank balance sent was taken after the game score and not
        // before it.
        m_Store.FindUser(dwUserID, &account);
        RecordWriter record(16);
        record.I64(0, lGameScore).I64(8, account.lBankScore);
        SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE, record.Bytes(), record.Size());
        return true;
    }
    // No turn is asked for here, because putting coins into the bank does not involve the bank
    // password.
    case SUBID_GP_SCORE_TO_BANK:
        if (wDataSize != SAVE_SCORE_REQUEST_SIZE) return false;
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            OnSaveScore(conn, dwUserID, pData);
        return true;
    case SUBID_GP_SCORE_TO_GAME:
        if (wDataSize != TAKE_SCORE_REQUEST_SIZE) return false;
        // The turn is taken before the handler starts: if the check has to wait, no coins have
        // moved and nothing has been sent.
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            if (checkTurn(dwUserID)) OnTakeScore(conn, dwUserID, pData);
        return true;
    case SUBID_GP_GIFT_SCORE:
        if (wDataSize != GIFT_REQUEST_SIZE) return false;
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            if (checkTurn(dwUserID)) OnGift(conn, dwUserID, pData);
        return true;
    case SUBID_GP_LOOKUP_USER:
        if (wDataSize != USER_ID_REQUEST_SIZE) return false;
        OnLookupUser(conn, pData);
        return true;
    case SUBID_GP_QUERY_GIFT_RECORDS:
        if (wDataSize != USER_ID_REQUEST_SIZE) return false;
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            OnGiftRecordQuery(conn, dwUserID);
        return true;
    case SUBID_GP_CHECK_BANK_PASS: {
        if (wDataSize != BANK_PASS_REQUEST_SIZE) return false;
        const DWORD dwUserID = actingUser(ReadDwordLE(pData));
        // Both ways out return true: on 0 the refusal has been sent, and without a turn the
        // request is on hold and unanswered.
        if (dwUserID == 0 || !checkTurn(dwUserID)) return true;
        switch (CompareBankPasswordLocked(conn, dwUserID, ReadFixedText(pData + 4, 33))) {
        case BankPassword::Right: SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_BANK_PASS_OK, nullptr, 0); break;
        case BankPassword::Wrong:
            SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_BANK_PASS_ERROR, 4, kTextBankPassWrong);
            break;
        // Kept apart from Wrong, so that a user whose password could not be looked at is asked to
        // try later and is not told it was wrong.
        case BankPassword::NotCompared:
            SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_BANK_PASS_ERROR, 4, kTextStoreFailed);
            break;
        }
        return true;
    }
    case SUBID_GP_CHANGE_BANK_PASS:
        if (wDataSize != BANK_PASS_REQUEST_SIZE) return false;
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            if (checkTurn(dwUserID)) OnChangeBankPass(conn, dwUserID, pData);
        return true;
    case SUBID_GP_QUERY_RANK: {
        // Needs no acting user, since the ranking is the same for all. The reference is into the
        // cache and holds good here because m_Mutex stays locked until after the send.
        const std::vector<BYTE>& payload = RankPayloadLocked();
        SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK, payload.data(), payload.size());
        return true;
    }
    default: return true;  // logged, not served
    }
}

// Moves coins from one game to the bank: the kind id is at 4, the amount at 6. Range checks on the
// amount are left to the store, whose result decides the text.
void LobbyServer::OnSaveScore(ConnId conn, DWORD dwUserID, const BYTE* pData) {
    Balance balance;
    const LedgerResult eResult = m_Store.SaveToBank(dwUserID, ReadWordLE(pData + 4), ReadInt64LE(pData + 6), &balance);
    if (eResult != LedgerResult::Ok) {
        // Passes true so that NotEnough speaks of the coins in the game.
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_FAILURE, 4, LedgerText(eResult, true));
        return;
    }
    RecordWriter record(20);
    // Both new balances go back in one message, the game's at 4 and the bank's at 12, so the
    // client need not work them out.
    record.I64(4, balance.lGameScore).I64(12, balance.lBankScore);
    SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_SUCCESS, record.Bytes(), record.Size());
}

// The reverse of OnSaveScore, guarded by the bank password in a field of 66 bytes at 14. The
// password is compared and its outcome reported first, so a wrong one counts with the guard even
// if the amount would have been refused as well.
void LobbyServer::OnTakeScore(ConnId conn, DWORD dwUserID, const BYTE* pData) {
    const std::string passMD5 = ReadFixedText(pData + 14, 66);
    switch (CompareBankPasswordLocked(conn, dwUserID, passMD5)) {
    case BankPassword::Right: break;
    case BankPassword::Wrong: SendTransferFailure(conn, LedgerResult::WrongPassword); return;
    case BankPassword::NotCompared: SendTransferFailure(conn, LedgerResult::StoreFailed); return;
    }
    Balance balance;
    const LedgerResult eResult =
        m_Store.TakeFromBank(dwUserID, ReadWordLE(pData + 4), ReadInt64LE(pData + 6), passMD5, &balance);
    if (eResult != LedgerResult::Ok) {
        SendTransferFailure(conn, eResult);
        return;
    }
    RecordWriter record(20);
    record.I64(4, balance.lGameScore).I64(12, balance.lBankScore);
    SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_TRANSFER_SUCCESS, record.Bytes(), record.Size());
}

// The amount is at 5, the password at 13 and the receiver's game id, as typed text, in 65 bytes
// from 46. Order matters: password, then the rule on granted coins, then the gift itself, and the
// receiver is told last.
void LobbyServer::OnGift(ConnId conn, DWORD dwUserID, const BYTE* pData) {
    const std::string passMD5 = ReadFixedText(pData + 13, 33);
    switch (CompareBankPasswordLocked(conn, dwUserID, passMD5)) {
    case BankPassword::Right: break;
    case BankPassword::Wrong: SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, kTextBankPassWrong); return;
    case BankPassword::NotCompared:
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, kTextStoreFailed);
        return;
    }
    // Text that is not a valid id becomes 0 and is passed on as such; the store's result then
    // decides the answer.
    const DWORD dwReceiverGameID = ParseGameID(ReadFixedText(pData + 46, 65));
    const int64 lAmount = ReadInt64LE(pData + 5);
    // What grants and rewards gave an account stays with it: a gift that the bank covers leaves it
    // no lower (other refusals are the store's). Only this thread takes from banks, so the balance
    // read here is not lowered before the gift.
    Account giver;
    // With 500000 in the bank and 300000 granted, a gift of 200000 leaves exactly 300000 and goes
    // on to the store, while 250000 would leave 250000 and is refused. The comparison with the
    // bank balance comes before the subtraction, so a gift the bank cannot cover gets the store's
    // own answer and not this text.
    if (lAmount >= AccountStore::kMinGiftScore && m_Store.FindUser(dwUserID, &giver) && lAmount <= giver.lBankScore &&
        giver.lBankScore - lAmount < m_Store.GetGrantedTotal(dwUserID)) {
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, kTextGiftGranted);
        return;
    }
    int64 lGiverBank = 0;
    Account receiver;
    const LedgerResult eResult = m_Store.Gift(dwUserID, dwReceiverGameID, lAmount, passMD5, &lGiverBank, &receiver);
    if (eResult != LedgerResult::Ok) {
        // For a gift BadAmount is worded as falling below the minimum; the text LedgerText has for
        // it speaks of amounts that are not above zero.
        const char* pszText = eResult == LedgerResult::BadAmount ? kTextGiftTooSmall : LedgerText(eResult, false);
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, pszText);
        return;
    }
    RecordWriter done(16);
    done.I64(8, lGiverBank);
    SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_SUCCESS, done.Bytes(), done.Size());
    // The receiver's open lobby link learns the new balance at once.
    const auto it = m_UserConns.find(receiver.dwUserID);
    // Entries are removed when OnConnectionClosed runs, so the link is asked whether it is still
    // open before anything is written to it. Without an open link the gift stands and the receiver
    // is simply not notified.
    if (it != m_UserConns.end() && IsOpenLocked(it->second)) {
        RecordWriter changed(8);
        changed.I64(0, receiver.lBankScore);
        SendLocked(it->second, MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, changed.Bytes(), changed.Size());
    }
}

// Answers in three ways: a text if the asker looks up himself, a single byte 0 for an unknown id,
// or a byte 1 followed by the nickname.
void LobbyServer::OnLookupUser(ConnId conn, const BYTE* pData) {
    Account found;
    const DWORD dwGameID = ReadDwordLE(pData);
    const DWORD dwAsker = GetBoundUserLocked(conn);
    // A connection without a bound user has dwAsker 0 and skips this test, so the lookup below
    // must stand on its own and fills found again.
    if (dwAsker != 0 && m_Store.FindGameID(dwGameID, &found) && found.dwUserID == dwAsker) {
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_LOOKUP_FAILURE, 4, kTextGiftToSelf);
        return;
    }
    if (!m_Store.FindGameID(dwGameID, &found)) {
        const BYTE cbNotFound = 0;
        SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_RECEIVER_RESULT, &cbNotFound, 1);
        return;
    }
    RecordWriter record(1 + 32);
    record.U8(0, 1).Text(1, 32, found.strNickName);
    SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_RECEIVER_RESULT, record.Bytes(), record.Size());
}

// One wire record per gift (newest first), then the end.
void LobbyServer::OnGiftRecordQuery(ConnId conn, DWORD dwUserID) {
    // The store is asked for at most kMaxListedGifts, which bounds the number of messages one
    // query can cause.
    for (const GiftRecord& gift : m_Store.GetGiftRecords(dwUserID, kMaxListedGifts)) {
        RecordWriter record(GIFT_RECORD_WIRE_SIZE);
        record.U32(4, gift.dwGiverGameID)
            .U32(8, gift.dwReceiverGameID)
            .Text(12, 32, gift.strGiverNickName)
            .Text(44, 32, gift.strReceiverNickName)
            .I64(76, gift.lAmount);
        // Date and time are three 16-bit parts each, the date from 84 and the time from 90: k = 1
        // writes to 86 and 92.
        for (size_t k = 0; k < 3; ++k) record.U16(84 + 2 * k, gift.wDate[k]).U16(90 + 2 * k, gift.wTime[k]);
        SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_RECORD, record.Bytes(), record.Size());
    }
    // Sent even when there are no gifts, so the client can tell an empty list from one still on
    // its way.
    SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_RECORD_END, nullptr, 0);
}

// The whole list in one message: records as the client keeps them, from the asker's side.
void LobbyServer::SendGiftRecords(ConnId conn, DWORD dwUserID) {
    Account asker;
    m_Store.FindUser(dwUserID, &asker);
    const std::vector<GiftRecord> gifts = m_Store.GetGiftRecords(dwUserID, kMaxListedGifts);
    RecordWriter record(2 + gifts.size() * SEND_RECORD_SIZE);
    record.U16(0, static_cast<WORD>(gifts.size()));
    size_t off = 2;
    for (const GiftRecord& gift : gifts) {
        // Decides which side is shown. If 1001 gives to 1002, the record for 1001 carries the name
        // of 1002 and type 3, and the record for 1002 carries the name of 1001 and type 4. The
        // giver's id is written in both cases.
        const bool bGiven = gift.dwGiverGameID == asker.dwGameID;
        char szDate[32], szTime[32];
        std::snprintf(szDate, sizeof(szDate), "%d-%d-%d", gift.wDate[0], gift.wDate[1], gift.wDate[2]);
        // The parts are not padded with zeros: five minutes past nine reads 9:5:0.
        std::snprintf(szTime, sizeof(szTime), "%d:%d:%d", gift.wTime[0], gift.wTime[1], gift.wTime[2]);
        record.U32(off, gift.dwGiverGameID)
            .Text(off + 4, 48, bGiven ? gift.strReceiverNickName : gift.strGiverNickName)
            .I64(off + 52, gift.lAmount)
            .Text(off + 60, 32, szDate)
            .Text(off + 92, 32, szTime)
            .U16(off + 124, bGiven ? 3 : 4);
        off += SEND_RECORD_SIZE;
    }
    SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_GIFT_RECORDS, record.Bytes(), record.Size());
}

// The new password is at 4 and the old one at 37, in that order. The old one is compared here
// first, and the new one is passed to the store only if it was right.
void LobbyServer::OnChangeBankPass(ConnId conn, DWORD dwUserID, const BYTE* pData) {
    const std::string oldMD5 = ReadFixedText(pData + 37, 33);
    // The starting value is the answer for NotCompared, whose case below leaves it untouched.
    LedgerResult eResult = LedgerResult::StoreFailed;
    switch (CompareBankPasswordLocked(conn, dwUserID, oldMD5)) {
    case BankPassword::Right: eResult = m_Store.ChangeBankPassword(dwUserID, oldMD5, ReadFixedText(pData + 4, 33)); break;
    case BankPassword::Wrong: eResult = LedgerResult::WrongPassword; break;
    case BankPassword::NotCompared: break;
    }
    if (eResult == LedgerResult::Ok) {
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_CHANGE_PASS_OK, 4, kTextBankPassChanged);
        return;
    }
    // BadPassword concerns the new password, so it needs a different text from a wrong old one.
    // Results not named here, WrongPassword among them, read as a wrong old password.
    const char* pszText = eResult == LedgerResult::BadPassword   ? kTextNewBankPassBad
                          : eResult == LedgerResult::UnknownUser ? kTextUnknownUser
                          : eResult == LedgerResult::StoreFailed ? kTextStoreFailed
                                                                 : kTextOldBankPassWrong;
    SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_CHANGE_PASS_ERROR, 4, pszText);
}

// The free-coins conversation: calendar, its state, the sign-in and the praise reward.
void LobbyServer::OnFreeGold(ConnId conn, WORD wSubCmdID, DWORD dwUserID) {
    SignInState state;
    // Read before the switch for all four commands, which also sorts out unknown users in one
    // place.
    if (!m_Store.GetSignIn(dwUserID, &state)) {
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, kTextUnknownUser);
        return;
    }
    switch (wSubCmdID) {
    case SUBID_GP_FREEGOLD_QUERY: {
        RecordWriter record(SIGNIN_INFO_SIZE);
        // One byte for each of 31 days, then today's number as 32 bits directly behind them at 31,
        // without alignment.
        for (size_t i = 0; i < 31; ++i) record.U8(i, state.cbSigned[i]);
        record.U32(31, static_cast<DWORD>(state.nToday));
        SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SIGNIN_INFO, record.Bytes(), record.Size());
        return;
    }
    case SUBID_GP_FREEGOLD_INFO_QUERY: {
        RecordWriter record(8);
        record.U32(0, state.bSignedToday ? 1 : 0).U32(4, state.bPraiseTaken ? 1 : 0);
        SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_FREEGOLD_INFO, record.Bytes(), record.Size());
        return;
    }
    case SUBID_GP_SIGNIN: {
        int64 lBank = 0;
        const LedgerResult eResult = m_Store.SignIn(dwUserID, &lBank);
        // The reward in the text is the store's own constant, so the message follows if the amount
        // changes.
        const std::string text = eResult == LedgerResult::Ok ? FormatAmount(kTextSignInDone, AccountStore::kSignInReward)
                                 : eResult == LedgerResult::AlreadyDone ? kTextSignedAlready
                                                                        : LedgerText(eResult, false);
        SendFreeGoldResult(conn, wSubCmdID, text, eResult == LedgerResult::Ok, lBank);
        return;
    }
    // Of the four commands OnUserService sends here, only SUBID_GP_FREEGOLD_TASK is left for this
    // branch; a fifth one would need its own case, or it would pay out the praise reward.
    default: {
        int64 lBank = 0;
        const LedgerResult eResult = m_Store.TakePraiseReward(dwUserID, &lBank);
        const std::string text = eResult == LedgerResult::Ok ? FormatAmount(kTextPraiseDone, AccountStore::kPraiseReward)
                                 : eResult == LedgerResult::AlreadyDone ? kTextPraiseTaken
                                                                        : LedgerText(eResult, false);
        SendFreeGoldResult(conn, wSubCmdID, text, eResult == LedgerResult::Ok, lBank);
        return;
    }
    }
}

// Both results share one layout and differ in the width of the text: the sign-in has 256 bytes,
// putting the status at 256 and the balance at 260, and the task has 128, giving 128 and 132. A
// status of 0 means done and 1 means not done.
void LobbyServer::SendFreeGoldResult(ConnId conn, WORD wSubCmdID, const std::string& text, bool bDone, int64 lBank) {
    const bool bSignIn = wSubCmdID == SUBID_GP_SIGNIN;
    const size_t nText = bSignIn ? 256 : 128;
    RecordWriter record(bSignIn ? SIGNIN_RESULT_SIZE : FREEGOLD_TASK_RESULT_SIZE);
    record.Text(0, nText, text).U32(nText, bDone ? 0 : 1).I64(nText + 4, lBank);
    SendLocked(conn, MAINID_GP_USER_SERVICE, bSignIn ? SUBID_GP_SIGNIN_RESULT : SUBID_GP_FREEGOLD_TASK_RESULT,
               record.Bytes(), record.Size());
}

// The counterpart of OnUserService for the mobile commands, with the same order of size check and
// acting user. No password is compared here, so no turn is needed.
bool LobbyServer::OnMobile(ConnId conn, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    const auto actingUser = [&](DWORD dwRequestedUserID) {
        return ActingUserLocked(conn, MAINID_GP_MOBILE, wSubCmdID, dwRequestedUserID, pData, wDataSize);
    };
    switch (wSubCmdID) {
    case SUBID_GP_TASK_LIST:
        if (wDataSize != USER_ID_REQUEST_SIZE) return false;
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            OnTaskQuery(conn, dwUserID);
        return true;
    case SUBID_GP_TASK_PROGRESS:
        if (wDataSize != TASK_REWARD_REQUEST_SIZE) return false;
        // The command id has two uses: from the client it asks for the reward of one task, while
        // in OnTaskQuery's answer it carries the progress of all tasks.
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            OnTaskReward(conn, dwUserID, ReadWordLE(pData + 4));
        return true;
    case SUBID_GP_RANK_LIST: {
        // The same cached payload as for SUBID_GP_QUERY_RANK, sent under this command's ids.
        const std::vector<BYTE>& payload = RankPayloadLocked();
        SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_RANK_LIST, payload.data(), payload.size());
        return true;
    }
    case SUBID_GP_QUERY_SCORE: {
        if (wDataSize != MOBILE_QUERY_REQUEST_SIZE) return false;
        const DWORD dwUserID = actingUser(ReadDwordLE(pData));
        if (dwUserID == 0) return true;
        Account account;
        int64 lGameTotal = 0;
        // Both reads must succeed before anything is written, so the client does not get a total
        // of 0 for a user whose games could not be read.
        if (!m_Store.FindUser(dwUserID, &account) || !m_Store.GetTotalGameScore(dwUserID, &lGameTotal)) {
            SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, kTextUnknownUser);
            return true;
        }
        RecordWriter record(20);
        record.I64(4, lGameTotal).I64(12, account.lBankScore);
        SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_QUERY_SCORE, record.Bytes(), record.Size());
        return true;
    }
    case SUBID_GP_GIFT_RECORDS: {
        if (wDataSize != MOBILE_QUERY_REQUEST_SIZE) return false;
        if (const DWORD dwUserID = actingUser(ReadDwordLE(pData)))
            SendGiftRecords(conn, dwUserID);
        return true;
    }
    default: return true;  // logged, not served
    }
}

// Our task list (not read by the client) and today's progress.
void LobbyServer::OnTaskQuery(ConnId conn, DWORD dwUserID) {
    std::vector<TaskView> tasks;
    if (!m_Store.GetTasks(dwUserID, &tasks)) {
        SendText(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SERVICE_MESSAGE, 8, kTextUnknownUser);
        return;
    }
    // The two records are filled side by side, item i of one belonging to item i of the other.
    // List items hold id, goal at 2, reward at 6 and name at 14; progress items hold id, status at
    // 2 and progress at 3.
    RecordWriter list(2 + tasks.size() * TASK_ITEM_SIZE);
    RecordWriter progress(2 + tasks.size() * TASK_PROGRESS_ITEM_SIZE);
    list.U16(0, static_cast<WORD>(tasks.size()));
    progress.U16(0, static_cast<WORD>(tasks.size()));
    for (size_t i = 0; i < tasks.size(); ++i) {
        const TaskView& task = tasks[i];
        const size_t at = 2 + i * TASK_ITEM_SIZE;
        list.U16(at, task.wTaskID).U32(at + 2, static_cast<DWORD>(task.nGoal)).I64(at + 6, task.lReward);
        list.Text(at + 14, 64, task.strName);
        const size_t p = 2 + i * TASK_PROGRESS_ITEM_SIZE;
        progress.U16(p, task.wTaskID).U8(p + 2, task.cbStatus).U32(p + 3, static_cast<DWORD>(task.nProgress));
    }
    SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_TASK_LIST, list.Bytes(), list.Size());
    SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_TASK_PROGRESS, progress.Bytes(), progress.Size());
}

// Takes the reward in the store first and then sends two messages: the task is done, and the new
// bank balance in the same form a gift's receiver gets.
void LobbyServer::OnTaskReward(ConnId conn, DWORD dwUserID, WORD wTaskID) {
    int64 lBank = 0;
    const LedgerResult eResult = m_Store.TakeTaskReward(dwUserID, wTaskID, &lBank);
    if (eResult != LedgerResult::Ok) {
        // These three results belong to tasks and would be worded wrongly or not at all by
        // LedgerText, so they are sorted out before it is asked.
        const char* pszText = eResult == LedgerResult::NotFinished   ? kTextTaskNotFinished
                              : eResult == LedgerResult::AlreadyDone ? kTextTaskTaken
                              : eResult == LedgerResult::UnknownTask ? kTextUnknownTask
                                                                     : LedgerText(eResult, false);
        SendTaskError(conn, wTaskID, pszText);
        return;
    }
    RecordWriter done(2);
    done.U16(0, wTaskID);
    SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_TASK_SUCCESS, done.Bytes(), done.Size());
    RecordWriter changed(8);
    changed.I64(0, lBank);
    SendLocked(conn, MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, changed.Bytes(), changed.Size());
}

// The text has a fixed field of 128 bytes behind the task id, unlike the messages of SendText,
// which are as long as their text.
void LobbyServer::SendTaskError(ConnId conn, WORD wTaskID, const char* pszText) {
    RecordWriter error(TASK_ERROR_SIZE);
    error.U16(0, wTaskID).Text(2, 128, pszText);
    SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_TASK_ERROR, error.Bytes(), error.Size());
}

// The password hash is at 7, the account at 40 and the device text at 72. The request goes through
// the guard's turn, the check, the report of its outcome and then the logon sequence.
bool LobbyServer::OnLogon(ConnId conn, const BYTE* pData, WORD wDataSize) {
    if (wDataSize != LOGON_REQUEST_SIZE) return false;
    const std::string passwordMD5 = ReadFixedText(pData + 7, 33);
    const std::string account = ReadFixedText(pData + 40, 32);
    Account found;
    // Looked up ahead of the password check merely to know whose turn to ask for; an unknown
    // account asks as user 0.
    const DWORD dwUserID = m_Store.FindAccount(account, &found) ? found.dwUserID : 0;
    if (!CheckTurnLocked(conn, dwUserID)) return true;
    switch (m_Store.CheckLogon(account, passwordMD5, &found)) {
    case LogonCheck::UnknownAccount:
        SendLogonError(conn, LOGON_ERROR_UNKNOWN_ACCOUNT, kTextUnknownAccount);
        // Reported as a failure too, with user 0, so that tries at unknown accounts also reach the
        // guard with the peer's address.
        PasswordCheckedLocked(conn, 0, false);
        return true;
    case LogonCheck::WrongPassword:
        SendLogonError(conn, LOGON_ERROR_WRONG_PASSWORD, kTextWrongPassword);
        PasswordCheckedLocked(conn, dwUserID, false);
        return true;
    case LogonCheck::Ok:
        break;
    }
    // Reported before the sequence is sent, and with the id from found, which CheckLogon has
    // filled.
    PasswordCheckedLocked(conn, found.dwUserID, true);
    SendLogonSequence(conn, found, Sessions::Origin::Logon, ReadFixedText(pData + 72, 33));
    return true;
}

// Asks the guard whether a password may be compared now. On true the turn is ours until the
// outcome is reported or OnMessage ends it. On false the request is held until due, so the caller
// must return at once, having moved no coins and sent no answer.
bool LobbyServer::CheckTurnLocked(ConnId conn, DWORD dwUserID) {
    Clock::time_point due;
    if (m_Sessions.GetGuard().AskCheck(dwUserID, GetPeerAddressLocked(conn), CheckAsker{this, conn}, NowLocked(),
                                       &due) == CheckTurn::Now) {
        m_bCheckTurnTaken = true;
        return true;
    }
    HoldRequestLocked(conn, due);
    return false;
}

// Reports the outcome of a comparison to the guard, by user and peer address. A wrong password
// also costs the connection, which is closed after its pending answers have gone out.
void LobbyServer::PasswordCheckedLocked(ConnId conn, DWORD dwUserID, bool bRight) {
    AccessGuard& guard = m_Sessions.GetGuard();
    if (bRight) {
        guard.Passed(dwUserID, GetPeerAddressLocked(conn), NowLocked(), CheckAsker{this, conn});
        return;
    }
    guard.Failed(dwUserID, GetPeerAddressLocked(conn), NowLocked(), CheckAsker{this, conn});
    CloseAfterFlushLocked(conn);
}

LobbyServer::BankPassword LobbyServer::CompareBankPasswordLocked(ConnId conn, DWORD dwUserID,
                                                                const std::string& passMD5) {
    // Compared here, before the store is asked to move anything: a store that fails (a full disk,
    // groups owed that cannot be stored) must not make a password pass that was never compared.
    Account account;
    // Nothing is reported to the guard here: no password was compared, so it counts neither for
    // nor against the user. OnMessage ends the turn.
    if (!m_Store.FindUser(dwUserID, &account)) return BankPassword::NotCompared;
    // An empty password is wrong in any case, even if it equals what the account has stored.
    const bool bRight = !passMD5.empty() && account.strBankPassMD5 == passMD5;
    PasswordCheckedLocked(conn, dwUserID, bRight);
    return bRight ? BankPassword::Right : BankPassword::Wrong;
}

// Creates an account and logs it on in the same step. Passwords are at 7 and 40, the face at 73,
// the gender at 75, the account at 76, the nickname at 108 and the device text at 140.
bool LobbyServer::OnRegister(ConnId conn, const BYTE* pData, WORD wDataSize) {
    if (wDataSize != REGISTER_REQUEST_SIZE) return false;
    const std::string passwordMD5 = ReadFixedText(pData + 7, 33);
    const std::string secondMD5 = ReadFixedText(pData + 40, 33);
    const WORD wFaceID = ReadWordLE(pData + 73);
    const BYTE cbGender = pData[75];
    // An account that fills its whole field has no NUL: too long in any case.
    const std::string account = ReadFixedText(pData + 76, 32);
    const std::string nickName = ReadFixedText(pData + 108, 32);
    AccessGuard& guard = m_Sessions.GetGuard();
    const uint32_t dwPeer = GetPeerAddressLocked(conn);
    // Asked before the store is touched, so an address over its limit creates nothing and learns
    // nothing about which names are taken.
    if (!guard.MayRegister(dwPeer, NowLocked())) {
        SendLogonError(conn, LOGON_ERROR_REGISTRATIONS, kTextTooManyRegistrations);
        return true;
    }
    Account created;
    switch (m_Store.Register(account, passwordMD5, secondMD5, nickName, wFaceID, cbGender, &created)) {
    case RegisterCheck::BadAccount:
        SendLogonError(conn, LOGON_ERROR_BAD_ACCOUNT, kTextBadAccount);
        return true;
    case RegisterCheck::BadPassword:
        SendLogonError(conn, LOGON_ERROR_BAD_PASSWORD, kTextBadPassword);
        return true;
    case RegisterCheck::AccountTaken:
        SendLogonError(conn, LOGON_ERROR_ACCOUNT_TAKEN, kTextAccountTaken);
        return true;
    case RegisterCheck::StoreFailed:
        SendLogonError(conn, LOGON_ERROR_STORE_FAILED, kTextStoreFailed);
        return true;
    case RegisterCheck::Ok:
        break;
    }
    // Counted after the store has succeeded, so a refused name or password does not use up the
    // address's allowance.
    guard.Registered(dwPeer, NowLocked());
    // No CheckAsker is passed, unlike in PasswordCheckedLocked, because a registration takes no
    // turn that would have to be ended.
    guard.Passed(created.dwUserID, dwPeer, NowLocked());  // his client's address
    RecordWriter success(REGISTER_SUCCESS_SIZE);
    success.U32(0, created.dwUserID).Text(4, 33, created.strPasswordMD5).U8(37, 1);  // 1: a normal account
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_REGISTER_SUCCESS, success.Bytes(), success.Size());
    // The client is logged on without sending its password again; the origin records that the
    // session came from a registration.
    SendLogonSequence(conn, created, Sessions::Origin::Registration, ReadFixedText(pData + 140, 33));
    return true;
}

// The record is made to fit the text, with one byte for the NUL, so longer texts need no change
// here.
void LobbyServer::SendLogonError(ConnId conn, DWORD dwCode, const char* pszText) {
    const size_t nText = std::strlen(pszText);
    RecordWriter record(4 + nText + 1);
    record.U32(0, dwCode).Text(4, nText + 1, pszText);
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_LOGON_ERROR, record.Bytes(), record.Size());
}

// What a client receives once its password is accepted: its own data, the three lists and an end
// mark. The session is opened and the connection bound before the first message, so the requests
// that follow, on this or another connection, find them in place.
void LobbyServer::SendLogonSequence(ConnId conn, const Account& account, Sessions::Origin eOrigin,
                                    const std::string& device) {
    m_Sessions.Open(account.dwUserID, GetPeerAddressLocked(conn), eOrigin, device);
    BindUserLocked(conn, account.dwUserID, Binding::Password);
    m_UserConns[account.dwUserID] = conn;

    RecordWriter success(LOGON_SUCCESS_SIZE);
    // Numbers are packed without alignment: the user id is at 3, the game id at 7, the bank
    // balance at 19, the nickname at 35 and the signature at 67. Bytes 11 to 18 and 27 to 34 are
    // not set here.
    success.U16(0, account.wFaceID)
        .U8(2, account.cbGender)
        .U32(3, account.dwUserID)
        .U32(7, account.dwGameID)
        .I64(19, account.lBankScore)
        .Text(35, 32, account.strNickName)
        .Text(67, 32, account.strSignature);
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_LOGON_SUCCESS, success.Bytes(), success.Size());

    // All three lists are built under the one lock, so rooms and kinds added meanwhile cannot
    // appear in one list and be absent from another.
    const std::vector<tagGameServerType> types = TypeRecordsLocked();
    const std::vector<tagGameKind> kinds = KindRecordsLocked();
    const std::vector<tagGameServer> servers = ServerRecordsLocked();
    // The records go out as plain arrays without a count, so their number follows from the
    // message's size. An empty list is sent as a message without data.
    SendLocked(conn, MAINID_MB_SERVER_LIST, SUBID_MB_LIST_TYPE, types.data(), types.size() * sizeof(tagGameServerType));
    SendLocked(conn, MAINID_MB_SERVER_LIST, SUBID_MB_LIST_KIND, kinds.data(), kinds.size() * sizeof(tagGameKind));
    SendLocked(conn, MAINID_MB_SERVER_LIST, SUBID_MB_LIST_SERVER, servers.data(),
               servers.size() * sizeof(tagGameServer));
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, 0);
}

// Our layout of the type record: u16 sort, u16 type id, char[32] name, 2 bytes zero.
std::vector<tagGameServerType> LobbyServer::TypeRecordsLocked() const {
    std::vector<tagGameServerType> records;
    for (const TypeListing& type : m_Types) {
        RecordWriter record(sizeof(tagGameServerType));
        record.U16(0, type.wSortID).U16(2, type.wTypeID).Text(4, 32, type.strName);
        tagGameServerType item;
        // The record is written by byte offset and copied as a whole, so its layout depends on the
        // offsets above and not on how the struct names its members. Both sides must have the same
        // size.
        std::memcpy(&item, record.Bytes(), sizeof(item));
        records.push_back(item);
    }
    return records;
}

// Our layout of the kind record: u16 sort, u16 type id, u16 0, u16 kind id, u32 players online,
// u32 client version, u16 0, char[32] kind name (the hall reads it at 18), 32 bytes zero.
std::vector<tagGameKind> LobbyServer::KindRecordsLocked() const {
    std::vector<tagGameKind> records;
    for (const KindListing& kind : m_Kinds) {
        // Players are added up over all rooms of the kind. A room with a server is asked for its
        // live count, others use the number in their listing: 12 live and 30 listed give 42, and a
        // kind without rooms shows 0. The room is called with m_Mutex held.
        DWORD dwOnline = 0;
        for (const RoomListing& room : m_Rooms)
            if (room.wKindID == kind.wKindID)
                dwOnline += room.pRoom ? static_cast<DWORD>(room.pRoom->GetUserCount())
                                       : static_cast<DWORD>(room.nOnLineCount);
        RecordWriter record(sizeof(tagGameKind));
        record.U16(0, kind.wSortID)
            .U16(2, kind.wTypeID)
            .U16(6, kind.wKindID)
            .U32(8, dwOnline)
            .U32(12, LOGON_CLIENT_VERSION)
            .Text(18, 32, kind.strName);
        tagGameKind item;
        std::memcpy(&item, record.Bytes(), sizeof(item));
        records.push_back(item);
    }
    return records;
}

std::vector<tagGameServer> LobbyServer::ServerRecordsLocked() const {
    std::vector<tagGameServer> records;
    for (size_t i = 0; i < m_Rooms.size(); ++i) {
        const RoomListing& room = m_Rooms[i];
        tagGameServer item;
        // Clears the reserved bytes and the tails of both strings, which the copies below rely on
        // for their closing NUL.
        std::memset(&item, 0, sizeof(item));
        item.wKindID = room.wKindID;
        item.wSortID = room.wSortID;
        item.wRoomSortID = room.wRoomSortID;
        // The position in m_Rooms plus one, so the third room is 3. It depends on the order of
        // adding and starts again at 1 after ClearServerList.
        WriteWordLE(item.cbReserved1, static_cast<WORD>(i + 1));  // our server id
        item.wServerPort = room.wPort;
        item.nOnLineCount = room.pRoom ? static_cast<std::int32_t>(room.pRoom->GetUserCount()) : room.nOnLineCount;
        item.lMinEnterScore = room.lMinEnterScore;
        // Cut to one byte less than the field, so that the last byte stays zero.
        const std::string address = room.strAddress.substr(0, sizeof(item.szServerAddr) - 1);
        std::memcpy(item.szServerAddr, address.data(), address.size());
        // Names hold characters of several bytes, so they are shortened at a character's end: in a
        // field of 32 bytes, ten characters of three bytes fit, and the eleventh is dropped whole.
        const std::string name = TruncateUtf8(room.strName, sizeof(item.szServerName) - 1);
        std::memcpy(item.szServerName, name.data(), name.size());
        records.push_back(item);
    }
    return records;
}

}  // namespace hallserver
