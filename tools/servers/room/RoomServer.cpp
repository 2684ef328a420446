/*
 * Keeps the users and tables of one game room, answers the requests of their connections, and
 * stands between the room's game and the ledger. A connection is bound to a user at its logon;
 * after that OnMessage hands seat and frame requests to the room and game requests to the game,
 * which calls back through the RoomGameHost methods. The loop, game clock and bot timer threads
 * share m_Users and m_Tables under m_Mutex, which is not recursive: the game's callbacks and the
 * methods ending in Locked expect it held. A person's score is decided by the ledger and only
 * copied here, while a bot's score lives in the room alone. Pointers into m_Users go stale
 * whenever a user is added or removed.
 */
#include "RoomServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

#include "ServerProtocol.h"
#include "UserManager.h"

namespace hallserver {

namespace {

const size_t kMaxTables = 50;  // the table screen keeps 50 table records
// A stake, bet or exchange refused because the store cannot keep it (a full disk).
const char* const kTextStoreFailing = "系统繁忙，暂时无法下注或开始新的一局，请稍后再试。";

bool IsSeated(const RoomUser& user) { return user.wTableID != INVALID_TABLE && user.wChairID != INVALID_CHAIR; }

}  // namespace

// Without a Sessions from the caller the room makes and owns one. The body goes from the ledger to
// the users to the threads: old stakes and seats are given back before anybody can sit, and no
// thread starts before the state it works on exists.
RoomServer::RoomServer(AccountStore& store, const RoomConfig& config, Sessions* pSessions)
    : m_Store(store),
      m_pOwnSessions(pSessions ? nullptr : new Sessions()),
      m_pSessions(pSessions ? pSessions : m_pOwnSessions.get()),
      m_Config(config),
      m_BotRandom(config.dwBotSeed) {
    m_Tables.resize(m_Config.wTableCount);
    // Claimed before VoidOpenHolds, which finds the holds of an earlier run by this name. Without
    // a configured name, kind 7 gives "room 7".
    m_strHoldOwner = ClaimHoldOwner(m_Config.strHoldOwner.empty() ? "room " + std::to_string(m_Config.wKindID)
                                                                   : m_Config.strHoldOwner);
    std::random_device entropy;
    char szStamp[24];
    std::snprintf(szStamp, sizeof(szStamp), "%08x%08x", entropy(), entropy());
    // Two random 32-bit numbers as 16 hex digits. PlaceOf adds them to each slot, so a slot name
    // that a later run uses again does not meet the holds of this one.
    m_strRunStamp = szStamp;
    // Stakes an earlier run left held (it crashed or could not store its end) go back first.
    VoidOpenHolds("room start");
    // Fish seats that a run ended without giving back (a crash) go back to their players now, as
    // the ledger last stored them, before anyone can sit.
    Ledger& ledger = m_Store.GetLedger();
    for (const OpenSeat& seat : ledger.ListOpenSeats(m_Config.wKindID))
        ledger.SeatReturn(seat.dwUserID, seat.wKindID, Ledger::kAsHeld, "room start");
    {
        // The bots also make their opening moves here, while m_pGame is still null, so no game is
        // told of them.
        std::lock_guard<std::mutex> lock(m_Mutex);
        CreateBotsLocked();
    }
    m_pGame = CreateRoomGame(m_Config.wKindID, m_Config.wTableCount, m_Config.wChairCount, m_Config.gameOptions, *this);
    // Started after m_pGame is set, because the assignment above is made without the lock that the
    // clock thread takes. With a manual clock only outside calls of AdvanceGameClock move the game
    // on.
    if (m_pGame && !m_Config.gameOptions.bManualClock) m_GameClock.Start(100, [this](int nMs) { AdvanceGameClock(nMs); });
    // Last: the bots' timer thread sees a finished room.
    if (m_Config.nBotIntervalMs > 0 && !m_Users.empty()) m_BotThread = std::thread(&RoomServer::RunBotTimer, this);
}

// Both threads are joined before m_Mutex is taken, since each of them locks it and a join under
// the lock could wait for ever. The game hears of the stop before Stop(), so that it can tell
// users who leave because of it from users who leave by choice. The holds go back only after that,
// when no thread of the room can place a new stake.
RoomServer::~RoomServer() {
    if (m_BotThread.joinable()) {
        {
            // Set under the timer's mutex: otherwise the flag could change between RunBotTimer's
            // test and its wait, the wake-up would be missed, and the join would last up to one
            // bot interval longer.
            std::lock_guard<std::mutex> lock(m_BotTimerMutex);
            m_bBotTimerStop = true;
        }
        m_BotTimerWake.notify_all();
        m_BotThread.join();
    }
    m_GameClock.Stop();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_pGame) m_pGame->OnRoomStopping();
    }
    Stop();
    // A hand or round that has not ended has no result.
    VoidOpenHolds("room stop");
    // The name is freed last. A new room that got it before VoidOpenHolds was done could have its
    // own fresh stakes given back by this one.
    std::lock_guard<std::mutex> lock(LiveOwnersMutex());
    LiveOwners().erase(m_strHoldOwner);
}

// A static inside the function exists from its first use, so a room built during program start
// finds it ready too.
std::mutex& RoomServer::LiveOwnersMutex() {
    static std::mutex mutex;
    return mutex;
}

// The names of all live rooms of the process; touch the set only with LiveOwnersMutex held.
std::set<std::string>& RoomServer::LiveOwners() {
    static std::set<std::string> owners;
    return owners;
}

// Two live rooms never share a name: the second would give back the first one's stakes.
std::string RoomServer::ClaimHoldOwner(const std::string& strWanted) {
    std::lock_guard<std::mutex> lock(LiveOwnersMutex());
    std::string strOwner = strWanted;
    // With "room 7" taken the second room becomes "room 7 #2" and the third "room 7 #3". The
    // search and the insert happen under one lock, so two rooms starting together cannot settle on
    // the same name.
    for (int n = 2; LiveOwners().count(strOwner) != 0; ++n) strOwner = strWanted + " #" + std::to_string(n);
    LiveOwners().insert(strOwner);
    return strOwner;
}

// The ledger's address of a slot: a slot "hand 3" becomes "hand 3 @" and the run's 16 digits.
// Reserve, Settle, Void and the balance query must all build it here, or they would look for the
// stake at another place.
HoldPlace RoomServer::PlaceOf(const std::string& strSlot) const {
    return HoldPlace{m_Config.wKindID, m_strHoldOwner, strSlot + " @" + m_strRunStamp};
}

// Gives back whatever is still held under this room's name. It uses the places as the ledger lists
// them, not PlaceOf, because holds of an earlier run carry another stamp.
void RoomServer::VoidOpenHolds(const char* pszWhy) {
    Ledger& ledger = m_Store.GetLedger();
    std::set<std::string> done;
    for (const OpenHold& hold : ledger.ListOpenHolds(m_strHoldOwner)) {
        // Several players may hold in one slot, but an empty user list voids the whole slot, so
        // one call does for all of them. Holds of another kind are skipped before they get into
        // the set.
        if (hold.place.wKindID != m_Config.wKindID || !done.insert(hold.place.strSlot).second) continue;
        ledger.Void(hold.place, {}, pszWhy);
    }
}

void RoomServer::AdvanceGameClock(int nMs) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Owed results are tried before the game moves on, so that the scores it reads in this step
    // already include what could be paid.
    RetryOwedLocked();
    if (m_pGame) m_pGame->Advance(nMs);
}

// Pays what the ledger still owes from a time when the store failed. After a success the room
// cannot tell whose scores changed, so it reads every person's score again and tells the room only
// of those that differ. A player who has left needs nothing here: his next logon reads the ledger.
void RoomServer::RetryOwedLocked() {
    Ledger& ledger = m_Store.GetLedger();
    if (ledger.ListOwed().empty() || !ledger.RetryOwed()) return;
    for (RoomUser& user : m_Users) {
        int64 lScore = 0;
        if (!user.bBot && m_Store.GetGameScore(user.dwUserID, m_Config.wKindID, &lScore) && lScore != user.lScore)
            CopyScoreLocked(user, lScore);
    }
}

// Stops at the first rule that is broken and describes it in *pError, which may be null when the
// caller only wants the verdict.
bool RoomServer::CheckConfig(const RoomConfig& config, std::string* pError) {
    if (config.wTableCount == 0 || config.wTableCount > kMaxTables) {
        if (pError) *pError = "table count must be 1-50";
        return false;
    }
    const WORD c = config.wChairCount;
    if (c != 2 && c != 4 && c != 6 && c != 8 && c != 100) {
        if (pError) *pError = "chair count must be 2, 4, 6, 8 or 100";
        return false;
    }
    // SendScene sends the scene as one message, so it has to fit into one payload.
    if (config.sceneData.size() > TCP_MAX_PAYLOAD) {
        if (pError) *pError = "scene too large";
        return false;
    }
    if (config.wBotCount > kMaxBots) {
        if (pError) *pError = "too many bots";
        return false;
    }
    std::vector<bool> locked(config.wTableCount, false);
    for (const RoomConfig::LockedTable& table : config.lockedTables) {
        // The range test must come first, since it guards the index into locked. A password is
        // capped at 32 bytes because the sit-down request has a field of 33 with its NUL, and it
        // may not be empty because a request without a password would then match it.
        if (table.wTableID >= config.wTableCount || locked[table.wTableID] || table.strPassword.empty() ||
            table.strPassword.size() > 32) {
            if (pError) *pError = "locked tables must exist, once each, with a password of 1-32 bytes";
            return false;
        }
        locked[table.wTableID] = true;
    }
    return true;
}

RoomConfig RoomServer::GetConfig() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A copy, because SetGameScene may change the configuration as soon as the lock is gone.
    return m_Config;
}

void RoomServer::SetGameScene(BYTE cbGameStatus, const std::vector<BYTE>& sceneData) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Config.cbGameStatus = cbGameStatus;
    m_Config.sceneData = sceneData;
}

// Read without the mutex from a counter that is set after each change to m_Users, so a caller need
// not wait for the room. Bots count as users.
size_t RoomServer::GetUserCount() const { return m_nUserCount; }

std::vector<RoomUser> RoomServer::GetUsers() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Users;
}

bool RoomServer::GetUser(DWORD dwUserID, RoomUser* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const RoomUser* pUser = FindUserLocked(dwUserID);
    if (pUser && pOut) *pOut = *pUser;
    // A null pOut just asks whether the user is in the room.
    return pUser != nullptr;
}

std::vector<TableState> RoomServer::GetTables() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tables;
}

// For callers outside the room. The game already runs under m_Mutex and would block itself here,
// so it uses SendToGameUser.
bool RoomServer::SendToUser(DWORD dwUserID, WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const RoomUser* pUser = FindUserLocked(dwUserID);
    return pUser && SendLocked(pUser->conn, wMainCmdID, wSubCmdID, pData, nDataSize);
}

size_t RoomServer::SendToRoom(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SendToRoomLocked(wMainCmdID, wSubCmdID, pData, nDataSize, 0);
}

size_t RoomServer::SendToTable(WORD wTableID, WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t n = 0;
    for (const RoomUser& user : m_Users)
        if (user.wTableID == wTableID && SendLocked(user.conn, wMainCmdID, wSubCmdID, pData, nDataSize)) ++n;
    // Counts the messages that SendLocked took, not the users at the table.
    return n;
}

bool RoomServer::SetUserScore(DWORD dwUserID, int64 lScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    RoomUser* pUser = FindUserLocked(dwUserID);
    // A person's new score has to be stored before the copy changes, so the room never shows a
    // score that the store refused. A bot has no score there and changes at once.
    if (!pUser || (!pUser->bBot && !m_Store.SetGameScore(dwUserID, m_Config.wKindID, lScore))) return false;
    pUser->lScore = lScore;
    BroadcastScoreLocked(*pUser);
    return true;
}

// The user ID takes bytes 0-3, the score 4-11 and the bank score 12-19.
RecordWriter RoomServer::UserScoreRecord(const RoomUser& user) {
    RecordWriter record(USER_SCORE_SIZE);
    record.U32(0, user.dwUserID).I64(4, user.lScore).I64(12, user.lBankScore);
    return record;
}

bool RoomServer::SetUserStatus(DWORD dwUserID, BYTE cbUserStatus) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    RoomUser* pUser = FindUserLocked(dwUserID);
    // A status below US_SIT is refused, because giving up a chair goes through StandUpLocked,
    // which also clears the seat, tells the game and unlocks an empty table.
    if (!pUser || !IsSeated(*pUser) || cbUserStatus < US_SIT) return false;
    pUser->cbUserStatus = cbUserStatus;
    BroadcastStatusLocked(*pUser);
    return true;
}

bool RoomServer::SetTablePlayStatus(WORD wTableID, BYTE cbPlayStatus) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (wTableID >= m_Tables.size()) return false;
    m_Tables[wTableID].cbPlayStatus = cbPlayStatus;
    BroadcastTableLocked(wTableID);
    return true;
}

// ---- conversation (loop thread, m_Mutex held) ------------------------------------------------

bool RoomServer::OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    // Zero for a connection that has not logged on. FindUserLocked finds nobody under 0, so such a
    // connection gets no further than the logon.
    const DWORD dwUserID = GetBoundUserLocked(conn);
    if (wMainCmdID == MAINID_GR_LOGON && wSubCmdID == SUBID_GR_LOGON_USERID) {
        if (dwUserID != 0) return wDataSize == ROOM_LOGON_REQUEST_SIZE;  // already in the room
        return OnLogon(conn, pData, wDataSize);
    }
    RoomUser* pUser = FindUserLocked(dwUserID);
    if (!pUser || pUser->conn != conn) return false;  // nothing but the logon before the logon
    if (wMainCmdID == MAINID_GR_USER && wSubCmdID == SUBID_GR_USER_SIT_REQ) return OnSitDown(*pUser, pData, wDataSize);
    if (wMainCmdID == MAINID_GF_FRAME) return OnFrame(*pUser, wSubCmdID, pData, wDataSize);
    // The game's answer is passed on as it is: false drops the connection. The game may add or
    // remove users during the call, so pUser is not to be used after it.
    if (wMainCmdID == MAINID_GF_GAME && m_pGame) return m_pGame->OnGameMessage(dwUserID, wSubCmdID, pData, wDataSize);
    return true;  // game messages and the rest: logged for the tests
}

bool RoomServer::OnLogon(ConnId conn, const BYTE* pData, WORD wDataSize) {
    // The reads below at bytes 11 and 15 to 47 rely on this size.
    if (wDataSize != ROOM_LOGON_REQUEST_SIZE) return false;
    const DWORD dwUserID = ReadDwordLE(pData + 11);
    Account account;
    // An unknown ID is not refused here. It takes its turn under user 0 and ends with the same
    // message as a wrong password, so the reply does not show whether the user exists.
    const bool bKnown = m_Store.FindUser(dwUserID, &account);
    // A password is checked in its turn, no faster than the process's guard lets it: until then
    // the request waits, held.
    AccessGuard& guard = m_pSessions->GetGuard();
    const CheckAsker asker{this, conn};
    Clock::time_point due;
    if (guard.AskCheck(bKnown ? dwUserID : 0, GetPeerAddressLocked(conn), asker, NowLocked(), &due) ==
        CheckTurn::Later) {
        HoldRequestLocked(conn, due);
        return true;
    }
    LogOnInTurnLocked(conn, bKnown ? &account : nullptr, ReadFixedText(pData + 15, 33));
    guard.EndTurn(asker);  // the check is over, whatever came of it
    return true;
}

// Finishes a logon whose turn has come; a null account means an unknown ID. All refusals come
// before the user's older connection is closed, so a failed attempt does not throw him out of the
// room. Only then is he added and sent the state of the room.
void RoomServer::LogOnInTurnLocked(ConnId conn, const Account* pAccount, const std::string& passwordMD5) {
    AccessGuard& guard = m_pSessions->GetGuard();
    const CheckAsker asker{this, conn};
    const uint32_t dwPeer = GetPeerAddressLocked(conn);
    bool bTicket = false;
    if (!pAccount || !IsLogonAllowedLocked(conn, *pAccount, passwordMD5, &bTicket)) {
        guard.Failed(pAccount ? pAccount->dwUserID : 0, dwPeer, NowLocked(), asker);
        SendLogonError(conn, ROOM_ERROR_BAD_LOGON, kTextRoomBadLogon);
        return;
    }
    const Account& account = *pAccount;
    const DWORD dwUserID = account.dwUserID;
    // Only a right password is reported as passed; a ticket says nothing about the password.
    if (!bTicket) guard.Passed(dwUserID, dwPeer, NowLocked(), asker);
    // The first logon in a kind brings its start score.
    int64 lScore = 0;
    if (m_Store.EnterKind(dwUserID, m_Config.wKindID, &lScore) != LedgerResult::Ok) {
        // The logon fails for another reason than the ticket, so the ticket goes back and the user
        // can try again with it.
        if (bTicket) m_pSessions->GiveBackTicket(dwUserID, this, conn);
        SendLogonError(conn, ROOM_ERROR_BAD_LOGON, kTextRoomBadLogon);
        return;
    }
    // The limit itself is enough: with a minimum of 1000, a score of 999 is refused and 1000 gets
    // in.
    if (lScore < m_Config.lMinEnterScore) {
        if (bTicket) m_pSessions->GiveBackTicket(dwUserID, this, conn);
        SendLogonError(conn, ROOM_ERROR_NO_SCORE, "");  // the client collects the player's scores
        return;
    }

    // The same user on another connection (never for a ticket's logon): that one has logged in
    // elsewhere.
    if (RoomUser* pOld = FindUserLocked(dwUserID)) {
        // Copied now, because RemoveUserLocked below erases the entry that pOld points to.
        const ConnId old = pOld->conn;
        // Must be done here: once the old connection is unbound, OnConnectionClosed no longer
        // knows whose ticket it held.
        m_pSessions->GiveBackTicket(dwUserID, this, old);
        RecordWriter message(4);
        message.U16(0, SYSTEM_FLAG_LOGGED_ELSEWHERE);
        SendLocked(old, MAINID_GR_SYSTEM, SUBID_GR_SYSTEM_MESSAGE, message.Bytes(), message.Size());
        // Unbound before it closes, so that its end is not taken for the user leaving and cannot
        // remove the entry that the new connection is about to get.
        BindUserLocked(old, 0);
        CloseAfterFlushLocked(old);
        RemoveUserLocked(dwUserID);
        // Leaving may have changed the ledger (a game settles the seat): the score read above
        // would be stale.
        m_Store.GetGameScore(dwUserID, m_Config.wKindID, &lScore);
    }

    RoomUser user;
    user.dwUserID = account.dwUserID;
    user.dwGameID = account.dwGameID;
    user.strNickName = account.strNickName;
    user.wFaceID = account.wFaceID;
    user.cbGender = account.cbGender;
    user.cbUserClass = account.cbUserClass;
    user.lScore = lScore;
    user.lBankScore = account.lBankScore;
    user.conn = conn;
    // From here on the broadcasts of the room reach him too. The binding follows at once, because
    // OnMessage needs both the entry and the binding to accept his next request.
    m_Users.push_back(user);
    m_nUserCount = m_Users.size();
    BindUserLocked(conn, dwUserID);

    // The client gets the room in a fixed order: success, the room's dimensions, himself, the
    // other users, the tables, and the finish message once everything is there.
    SendLocked(conn, MAINID_GR_LOGON, SUBID_GR_LOGON_SUCCESS, nullptr, 0);
    RecordWriter config(SERVER_CONFIG_SIZE);
    config.U16(0, m_Config.wTableCount).U16(2, m_Config.wChairCount).U16(4, m_Config.wKindID);
    SendLocked(conn, MAINID_GR_CONFIG, SUBID_GR_SERVER_CONFIG, config.Bytes(), config.Size());
    // The own user first: the client files the users that come after it at their chairs.
    const std::vector<BYTE> own = UserComeRecord(user);
    SendLocked(conn, MAINID_GR_USER, SUBID_GR_USER_COME, own.data(), own.size());
    for (const RoomUser& other : m_Users) {
        if (other.dwUserID == dwUserID) continue;
        const std::vector<BYTE> record = UserComeRecord(other);
        SendLocked(conn, MAINID_GR_USER, SUBID_GR_USER_COME, record.data(), record.size());
    }
    // A count, then two bytes for each table: locked and play status. Table 3 has bytes 8 and 9,
    // and 50 tables take 102 bytes.
    RecordWriter tables(2 + 2 * m_Tables.size());
    tables.U16(0, static_cast<WORD>(m_Tables.size()));
    for (size_t i = 0; i < m_Tables.size(); ++i)
        tables.U8(2 + 2 * i, m_Tables[i].bLocked ? 1 : 0).U8(3 + 2 * i, m_Tables[i].cbPlayStatus);
    SendLocked(conn, MAINID_GR_STATUS, SUBID_GR_TABLE_INFO, tables.Bytes(), tables.Size());
    SendLocked(conn, MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, 0);

    // The others hear of him last. He is left out, since he already has his own record.
    SendToRoomLocked(MAINID_GR_USER, SUBID_GR_USER_COME, own.data(), own.size(), dwUserID);
}

// Handles a first seat, a change of seat and quick entry alike. Only a request of the wrong size
// drops the connection; a refusal is answered with a text and the user keeps the seat he had.
bool RoomServer::OnSitDown(RoomUser& user, const BYTE* pData, WORD wDataSize) {
    if (wDataSize != SIT_DOWN_REQUEST_SIZE) return false;
    WORD wTableID = ReadWordLE(pData);
    WORD wChairID = ReadWordLE(pData + 2);
    const std::string password = ReadFixedText(pData + 4, 33);

    if (wTableID == INVALID_TABLE && wChairID == INVALID_CHAIR) {
        // Quick entry: the first free chair of a table that lets this user in.
        bool bFound = false;
        // Tables are tried in order and chairs within them: with chairs 0 and 1 of table 0 taken,
        // the result is table 0, chair 2. His own chair counts as free, so a seated user may be
        // sent back to it. A locked table takes part only if his password fits.
        for (WORD t = 0; t < m_Tables.size() && !bFound; ++t) {
            if (m_Tables[t].bLocked && m_Tables[t].strPassword != password) continue;
            for (WORD c = 0; c < m_Config.wChairCount && !bFound; ++c) {
                const RoomUser* pAt = UserAtLocked(t, c);
                if (!pAt || pAt == &user) {
                    wTableID = t;
                    wChairID = c;
                    bFound = true;
                }
            }
        }
        if (!bFound) {
            SendSitFailed(user, kTextNoFreeSeat);
            return true;
        }
    } else if (wTableID >= m_Tables.size() || wChairID >= m_Config.wChairCount) {
        SendSitFailed(user, kTextNoSuchSeat);
        return true;
    }

    const RoomUser* pAt = UserAtLocked(wTableID, wChairID);
    // Tested before the password, so a user who returns to his own chair at a locked table need
    // not give it again.
    if (pAt == &user) {
        BroadcastStatusLocked(user);  // the seat again (after a reconnect)
        return true;
    }
    if (pAt) {
        SendSitFailed(user, kTextSeatTaken);
        return true;
    }
    // The reference stays good through the game call below, because m_Tables keeps its size after
    // the constructor. The password is also asked of somebody who only changes chairs at the same
    // locked table.
    TableState& table = m_Tables[wTableID];
    if (table.bLocked && table.strPassword != password) {
        SendSitFailed(user, kTextTablePassword);
        return true;
    }

    // A seated user who sits elsewhere leaves his game first; it may take its bots out of the
    // room, which moves the users about.
    RoomUser* pUser = &user;
    if (m_pGame && IsSeated(user)) {
        const DWORD dwUserID = user.dwUserID;
        m_pGame->OnUserLeaving(dwUserID);
        pUser = FindUserLocked(dwUserID);
        // The checks made before the call no longer hold: the game may have removed the user or
        // filled the chair. The request then ends without an answer and without a move.
        if (!pUser || UserAtLocked(wTableID, wChairID)) return true;
    }
    RoomUser& moved = *pUser;
    const WORD wOldTable = moved.wTableID;
    // Worked out before he moves and without counting himself, so a user alone at an open table
    // who changes chairs with a password still locks it.
    const bool bFirstAtTable = IsTableEmptyLocked(wTableID, moved.dwUserID);
    moved.wTableID = wTableID;
    moved.wChairID = wChairID;
    moved.cbUserStatus = US_SIT;
    // Only the first one at an open table can lock it. A password sent to an open table where
    // somebody sits, a bot included, has no effect.
    if (bFirstAtTable && !password.empty() && !table.bLocked) {
        table.bLocked = true;
        table.strPassword = password;
        BroadcastTableLocked(wTableID);
    }
    BroadcastStatusLocked(moved);
    // Comes after the move, when he no longer counts at the old table. A user who had no table
    // passes INVALID_TABLE, which ReleaseTableLocked turns away by its range test.
    if (wOldTable != wTableID) ReleaseTableLocked(wOldTable);
    return true;
}

bool RoomServer::OnFrame(RoomUser& user, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
    case SUBID_GF_CLIENT_INFO:
        // Only the size is checked; the content is not used.
        if (wDataSize != CLIENT_INFO_SIZE) return false;
        if (IsSeated(user)) SendScene(user);
        return true;
    case SUBID_GF_GET_SCENE:
        if (IsSeated(user)) SendScene(user);
        return true;
    case SUBID_GF_USER_READY:
        // Ready is taken only from the sitting state, so a repeated request, or one during play,
        // does not reach the game a second time.
        if (IsSeated(user) && user.cbUserStatus == US_SIT) {
            user.cbUserStatus = US_READY;
            BroadcastStatusLocked(user);
            if (m_pGame) m_pGame->OnUserReady(user.dwUserID);
        }
        return true;
    case SUBID_GF_LEAVE_GAME:
        // The game may move the users about during this call, so the reference user must not be
        // touched after it.
        if (IsSeated(user)) StandUpLocked(user.dwUserID);
        return true;
    default:
        return true;
    }
}

void RoomServer::OnRefusedRequest(ConnId conn, WORD, WORD, const BYTE*, WORD) {
    // Whatever was asked, the answer is a logon error, after which the connection closes.
    SendLogonError(conn, ROOM_ERROR_TRY_LATER, kTextServerFull);
}

void RoomServer::OnConnectionClosed(ConnId conn) {
    m_pSessions->GetGuard().EndTurn(CheckAsker{this, conn});  // a logon held for its check goes with it
    const DWORD dwUserID = GetBoundUserLocked(conn);
    if (dwUserID != 0) m_pSessions->GiveBackTicket(dwUserID, this, conn);
    const RoomUser* pUser = FindUserLocked(dwUserID);
    // The user is removed only if he still belongs to this connection; another one may have taken
    // him over.
    if (pUser && pUser->conn == conn) RemoveUserLocked(dwUserID);
}

// A person is in play while the room's ledger holds gold of his at stake: a seat alone is not.
std::vector<ConnId> RoomServer::GetConnectionsInPlayLocked() const {
    // A set, so somebody with a fish seat and stakes in several slots is listed once. Players who
    // have left the room may still be in it, but they have no connection to report.
    std::set<DWORD> staked(m_FishSeats);
    for (const auto& slot : m_Stakes) staked.insert(slot.second.begin(), slot.second.end());
    std::vector<ConnId> conns;
    for (const RoomUser& user : m_Users)
        if (!user.bBot && staked.count(user.dwUserID) != 0) conns.push_back(user.conn);
    return conns;
}

// Keeps m_Stakes in step with the ledger; an empty list ends the whole slot, as it does in Void.
// With users 7 and 9 in a slot, ending 7 leaves the slot to 9, and ending 9 erases it, so finished
// hands do not pile up.
void RoomServer::EndStakesLocked(const std::string& strSlot, const std::vector<DWORD>& persons) {
    auto slot = m_Stakes.find(strSlot);
    if (slot == m_Stakes.end()) return;
    if (persons.empty()) {
        m_Stakes.erase(slot);
        return;
    }
    for (DWORD dwUserID : persons) slot->second.erase(dwUserID);
    if (slot->second.empty()) m_Stakes.erase(slot);
}

// The password's digest opens the room. The digest of the empty password opens it only with the
// ticket of the user's registration (Sessions: his client forgets the password), taken by this
// connection, and never while he is in the room.
bool RoomServer::IsLogonAllowedLocked(ConnId conn, const Account& account, const std::string& passwordMD5,
                                      bool* pbTicket) {
    const uint32_t dwPeer = GetPeerAddressLocked(conn);
    if (passwordMD5 == account.strPasswordMD5) {
        m_pSessions->Use(account.dwUserID, dwPeer);  // keeps a session of this address alive
        return true;
    }
    // The order of the tests below matters: TakeRegistrationTicket uses the ticket up, so it is
    // called only after the digest and the user's absence have been checked. A wrong password
    // therefore costs no ticket.
    const bool bEmpty = Sessions::IsEmptyPasswordDigest(passwordMD5);
    const bool bInRoom = FindUserLocked(account.dwUserID) != nullptr;
    if (bEmpty && !bInRoom && m_pSessions->TakeRegistrationTicket(account.dwUserID, dwPeer, this, conn)) {
        *pbTicket = true;
        return true;
    }
    char szWhat[160];
    // The client gets one and the same message for each of these refusals; only the log tells them
    // apart. A line longer than the buffer is cut off by snprintf.
    std::snprintf(szWhat, sizeof(szWhat), "room %u logon of user %u from %s with %s", m_Config.wKindID,
                  account.dwUserID, Sessions::AddressText(dwPeer).c_str(),
                  !bEmpty  ? "a wrong password"
                  : bInRoom ? "the empty password while he is in the room"
                            : "the empty password, no ticket of his registration there");
    m_pSessions->LogRefusal(szWhat);
    return false;
}

void RoomServer::SendLogonError(ConnId conn, WORD wCode, const char* pszText) {
    const size_t nText = std::strlen(pszText);
    // The code, the text and its NUL: an empty text makes a record of 3 bytes.
    RecordWriter record(2 + nText + 1);
    record.U16(0, wCode).Text(2, nText + 1, pszText);
    SendLocked(conn, MAINID_GR_LOGON, SUBID_GR_LOGON_ERROR, record.Bytes(), record.Size());
    // The connection ends only after the message has gone out, so the client can still read the
    // reason.
    CloseAfterFlushLocked(conn);
}

void RoomServer::SendSitFailed(const RoomUser& user, const char* pszText) {
    const size_t nText = std::strlen(pszText);
    RecordWriter record(4 + nText + 1);
    // The text begins at byte 4; the four bytes before it are not set here. Unlike a logon error,
    // this leaves the connection open.
    record.Text(4, nText + 1, pszText);
    SendLocked(user.conn, MAINID_GR_USER, SUBID_GR_SIT_FAILED, record.Bytes(), record.Size());
}

void RoomServer::SendScene(const RoomUser& user) {
    // A game describes its own state. The scene from the configuration, which SetGameScene can
    // replace, serves only rooms without a game.
    if (m_pGame) {
        m_pGame->SendScene(user.dwUserID);
        return;
    }
    const BYTE option[2] = {m_Config.cbGameStatus, 0};
    SendLocked(user.conn, MAINID_GF_FRAME, SUBID_GF_OPTION, option, sizeof(option));
    SendLocked(user.conn, MAINID_GF_FRAME, SUBID_GF_SCENE, m_Config.sceneData.data(), m_Config.sceneData.size());
}

// tagUserInfoHead, then the nickname block {u16 size, u16 10} with the text and its NUL.
std::vector<BYTE> RoomServer::UserComeRecord(const RoomUser& user) const {
    tagUserInfoHead head;
    // Clears padding and whatever fields are not set below, so no leftover memory goes out to the
    // clients.
    std::memset(&head, 0, sizeof(head));
    head.dwGameID = user.dwGameID;
    head.dwUserID = user.dwUserID;
    head.wFaceID = user.wFaceID;
    head.cbGender = user.cbGender;
    head.cbUserClass = user.cbUserClass;
    head.wTableID = user.wTableID;
    head.wChairID = user.wChairID;
    head.cbUserStatus = user.cbUserStatus;
    head.lScore = user.lScore;
    head.lBankScore = user.lBankScore;

    // One byte of the block is kept for the NUL. A name of three Chinese characters has 9 bytes in
    // UTF-8, so its block size is 10 and the record is the head plus 14 bytes.
    const std::string nick = TruncateUtf8(user.strNickName, USER_NICKNAME_BLOCK_MAX - 1);
    const size_t nBlock = nick.size() + 1;
    std::vector<BYTE> record(sizeof(head) + 4 + nBlock, 0);
    std::memcpy(record.data(), &head, sizeof(head));
    WriteWordLE(&record[sizeof(head)], static_cast<WORD>(nBlock));
    WriteWordLE(&record[sizeof(head) + 2], DTP_USER_NICKNAME);
    // Copies the text without a NUL; the vector was filled with zeros, so the last byte already is
    // one.
    std::memcpy(&record[sizeof(head) + 4], nick.data(), nick.size());
    return record;
}

void RoomServer::BroadcastStatusLocked(const RoomUser& user) {
    // Built from the record passed in, not from a lookup, so that RemoveUserLocked can announce a
    // user who is no longer in m_Users.
    RecordWriter record(USER_STATUS_SIZE);
    record.U32(0, user.dwUserID).U16(4, user.wTableID).U16(6, user.wChairID).U8(8, user.cbUserStatus);
    SendToRoomLocked(MAINID_GR_USER, SUBID_GR_USER_STATUS, record.Bytes(), record.Size(), 0);
}

void RoomServer::BroadcastTableLocked(WORD wTableID) {
    // The number is not checked here; callers must pass an existing table.
    const TableState& table = m_Tables[wTableID];
    RecordWriter record(TABLE_STATUS_SIZE);
    record.U16(0, wTableID).U8(2, table.bLocked ? 1 : 0).U8(3, table.cbPlayStatus);
    SendToRoomLocked(MAINID_GR_STATUS, SUBID_GR_TABLE_STATUS, record.Bytes(), record.Size(), 0);
}

// No user has the ID 0, so a dwExcept of 0 leaves nobody out. Returns how many messages SendLocked
// took.
size_t RoomServer::SendToRoomLocked(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize,
                                    DWORD dwExcept) {
    size_t n = 0;
    for (const RoomUser& user : m_Users)
        if (user.dwUserID != dwExcept && SendLocked(user.conn, wMainCmdID, wSubCmdID, pData, nDataSize)) ++n;
    return n;
}

void RoomServer::StandUpLocked(DWORD dwUserID) {
    // The game may take its bots out of the room, which moves the users about: find him after.
    if (m_pGame) m_pGame->OnUserLeaving(dwUserID);
    RoomUser* pUser = FindUserLocked(dwUserID);
    if (!pUser) return;
    // Kept for the release at the end, which has to wait until the seat is cleared: before that he
    // would still count and the table would stay locked.
    const WORD wOldTable = pUser->wTableID;
    pUser->wTableID = INVALID_TABLE;
    pUser->wChairID = INVALID_CHAIR;
    pUser->cbUserStatus = US_FREE;
    BroadcastStatusLocked(*pUser);
    ReleaseTableLocked(wOldTable);
}

void RoomServer::ReleaseTableLocked(WORD wTableID) {
    // INVALID_TABLE fails the range test, so callers may pass the table of a user who had none.
    // Bots count as sitting, so a table that a pinned bot holds stays locked when its last person
    // leaves.
    if (wTableID >= m_Tables.size() || !IsTableEmptyLocked(wTableID, 0)) return;
    TableState& table = m_Tables[wTableID];
    if (!table.bLocked) return;
    table.bLocked = false;
    table.strPassword.clear();
    BroadcastTableLocked(wTableID);
}

// Takes a user out of the room, whatever the cause; an unknown ID changes nothing. The game is
// told while he still has his seat, because it may have to settle with him. m_Stakes and
// m_FishSeats are left alone here: they follow the ledger, not who is present.
void RoomServer::RemoveUserLocked(DWORD dwUserID) {
    const RoomUser* pUser = FindUserLocked(dwUserID);
    // The game may take its bots out of the room, which moves the users about: find him after.
    if (pUser && m_pGame && IsSeated(*pUser)) m_pGame->OnUserLeaving(dwUserID);
    for (size_t i = 0; i < m_Users.size(); ++i) {
        if (m_Users[i].dwUserID != dwUserID) continue;
        // A copy outlives the erase and carries the farewell status. He is erased first, so the
        // message goes only to those who stay.
        RoomUser gone = m_Users[i];
        m_Users.erase(m_Users.begin() + static_cast<std::ptrdiff_t>(i));
        // If he comes back, the next store failure is told to him at once and not held back by the
        // ten seconds.
        m_StoreFailingTold.erase(dwUserID);
        m_nUserCount = m_Users.size();
        const WORD wOldTable = gone.wTableID;
        gone.wTableID = INVALID_TABLE;
        gone.wChairID = INVALID_CHAIR;
        gone.cbUserStatus = US_NULL;
        BroadcastStatusLocked(gone);
        ReleaseTableLocked(wOldTable);
        return;
    }
}

// The pointer is good only until a user is added or removed. Look the user up again after any call
// into the game.
RoomUser* RoomServer::FindUserLocked(DWORD dwUserID) {
    if (dwUserID == 0) return nullptr;
    for (RoomUser& user : m_Users)
        if (user.dwUserID == dwUserID) return &user;
    return nullptr;
}

const RoomUser* RoomServer::FindUserLocked(DWORD dwUserID) const {
    if (dwUserID == 0) return nullptr;
    for (const RoomUser& user : m_Users)
        if (user.dwUserID == dwUserID) return &user;
    return nullptr;
}

RoomUser* RoomServer::UserAtLocked(WORD wTableID, WORD wChairID) {
    for (RoomUser& user : m_Users)
        if (user.wTableID == wTableID && user.wChairID == wChairID) return &user;
    return nullptr;
}

// A dwExcept of 0 counts everybody, bots included.
bool RoomServer::IsTableEmptyLocked(WORD wTableID, DWORD dwExcept) const {
    for (const RoomUser& user : m_Users)
        if (user.wTableID == wTableID && user.dwUserID != dwExcept) return false;
    return true;
}

// ---- the room's game (m_Mutex held) -------------------------------------------------------------

namespace {

// The game gets copies, so nothing it keeps points into m_Users, which its own calls can
// rearrange.
GameUserInfo ToGameUser(const RoomUser& user) {
    GameUserInfo info;
    info.dwUserID = user.dwUserID;
    info.wTableID = user.wTableID;
    info.wChairID = user.wChairID;
    info.lScore = user.lScore;
    info.bBot = user.bBot;
    info.cbUserStatus = user.cbUserStatus;
    info.strNickName = user.strNickName;
    return info;
}

}  // namespace

bool RoomServer::FindGameUser(DWORD dwUserID, GameUserInfo* pOut) const {
    const RoomUser* pUser = FindUserLocked(dwUserID);
    if (pUser && pOut) *pOut = ToGameUser(*pUser);
    return pUser != nullptr;
}

std::vector<GameUserInfo> RoomServer::GetTableUsers(WORD wTableID) const {
    std::vector<GameUserInfo> users;
    for (const RoomUser& user : m_Users)
        if (user.wTableID == wTableID && user.wChairID != INVALID_CHAIR) users.push_back(ToGameUser(user));
    return users;
}

bool RoomServer::SendToGameUser(DWORD dwUserID, WORD wMainCmdID, WORD wSubCmdID, const void* pData,
                                size_t nDataSize) {
    const RoomUser* pUser = FindUserLocked(dwUserID);
    // A bot has no connection, so the answer for it is false without an attempt to send.
    return pUser && !pUser->bBot && SendLocked(pUser->conn, wMainCmdID, wSubCmdID, pData, nDataSize);
}

bool RoomServer::ApplyGameScore(DWORD dwUserID, int64 lDelta, int64* pNewScore) {
    RoomUser* pUser = FindUserLocked(dwUserID);
    int64 lScore = 0;
    // The sum for a bot is made in unsigned numbers because signed overflow is undefined in C++;
    // ordinary values come out as usual, 500 and -200 giving 300.
    if (pUser && pUser->bBot) {
        // A bot has only the room's copy: the house stands for it in the ledger.
        lScore = static_cast<int64>(static_cast<std::uint64_t>(pUser->lScore) + static_cast<std::uint64_t>(lDelta));
    } else if (!m_Store.AddGameScore(dwUserID, m_Config.wKindID, lDelta, &lScore)) {
        // Refused or not stored: nothing happened, and the room shows nothing.
        return false;
    }
    // The ledger holds a player's score (also once he has left); the room copies what it
    // committed.
    if (pNewScore) *pNewScore = lScore;
    // He has left the room: the ledger has the new score and there is no copy to change or show.
    if (!pUser) return true;
    pUser->lScore = lScore;
    BroadcastScoreLocked(*pUser);
    return true;
}

bool RoomServer::HoldStake(const std::string& strSlot, DWORD dwUserID, int64 lAmount, int64* pScore) {
    RoomUser* pUser = FindUserLocked(dwUserID);
    if (lAmount <= 0) return false;
    // A bot's stake is only compared with its score and nothing is taken off: a bot with 500 that
    // stakes 200 reports 300 free but still shows 500 until the hand is settled.
    if (pUser && pUser->bBot) {
        if (pUser->lScore < lAmount) return false;
        if (pScore) *pScore = pUser->lScore - lAmount;
        return true;
    }
    int64 lScore = 0;
    const LedgerResult eResult = m_Store.GetLedger().Reserve(PlaceOf(strSlot), dwUserID, lAmount, "stake", &lScore);
    if (eResult != LedgerResult::Ok) {
        // The room's copy may have been stale (the bank moved the score): show the ledger's.
        if (pUser) RefreshScore(dwUserID);
        if (pUser && eResult == LedgerResult::StoreFailed) TellStoreFailingLocked(*pUser);
        return false;
    }
    // Noted only after the ledger holds the gold, so GetConnectionsInPlayLocked does not count a
    // refused stake. The bare slot name is enough as the key, because the map lives no longer than
    // this run.
    m_Stakes[strSlot].insert(dwUserID);
    if (pScore) *pScore = lScore;
    return true;
}

bool RoomServer::SettleStakes(const std::string& strSlot, const std::vector<SettleEntry>& results,
                              const std::string& strRef) {
    const HoldPlace place = PlaceOf(strSlot);
    Ledger& ledger = m_Store.GetLedger();
    std::vector<SettleEntry> persons;
    for (const SettleEntry& entry : results) {
        const RoomUser* pUser = FindUserLocked(entry.dwUserID);
        // The ID is tested too, because a bot may have been taken out of the room before its hand
        // is settled and then has no entry to ask.
        if ((pUser && pUser->bBot) || IsBotID(entry.dwUserID)) continue;
        // A loss goes no further than what was held for it.
        SettleEntry capped = entry;
        int64 lHeld = 0;
        ledger.GetBalance(LedgerAccount::Hold(place, entry.dwUserID), &lHeld);
        // With 300 held, a result of -500 becomes -300, while +500 stays as it is. Where nothing
        // is held, a loss becomes 0.
        if (capped.lResult < -lHeld) capped.lResult = -lHeld;
        persons.push_back(capped);
    }
    std::vector<int64> scores;
    // A hand of bots alone does not touch the ledger and so cannot fail.
    if (!persons.empty()) {
        const LedgerResult eResult = ledger.Settle(place, persons, strRef, &scores);
        // Owed: on the disk, paid when the store works again (RetryOwedLocked shows the scores
        // then); the result may be shown. Neither stored nor owed: it must not be.
        if (eResult == LedgerResult::StoreFailed) return false;
        if (eResult != LedgerResult::Ok && eResult != LedgerResult::Owed)
            std::fprintf(stderr, "room %s: %s refused by the ledger (%d)\n", m_strHoldOwner.c_str(), strRef.c_str(),
                         static_cast<int>(eResult));
    }
    // The hand or round is over for its persons: the game shows its result now (also after a
    // refusal, said above; what it left held goes back when the room stops).
    std::vector<DWORD> settled;
    for (const SettleEntry& entry : persons) settled.push_back(entry.dwUserID);
    if (!settled.empty()) EndStakesLocked(strSlot, settled);
    // The scores come in the order of persons. If the ledger hands back none, the loop does
    // nothing and the copies keep their old values.
    for (size_t i = 0; i < persons.size() && i < scores.size(); ++i)
        if (RoomUser* pUser = FindUserLocked(persons[i].dwUserID)) CopyScoreLocked(*pUser, scores[i]);
    // Bots are paid last on purpose: had their copies changed before the return for a failed
    // store, each new attempt of the game would pay them again.
    for (const SettleEntry& entry : results) {
        RoomUser* pUser = FindUserLocked(entry.dwUserID);
        if (pUser && pUser->bBot && entry.lResult != 0)
            CopyScoreLocked(*pUser, static_cast<int64>(static_cast<std::uint64_t>(pUser->lScore) +
                                                       static_cast<std::uint64_t>(entry.lResult)));
    }
    return true;
}

void RoomServer::VoidStakes(const std::string& strSlot, const std::vector<DWORD>& users) {
    std::vector<DWORD> persons;
    for (DWORD dwUserID : users) {
        const RoomUser* pUser = FindUserLocked(dwUserID);
        if (!(pUser && pUser->bBot) && !IsBotID(dwUserID)) persons.push_back(dwUserID);
    }
    // This return is needed: the list named only bots, and passing on the empty list of persons
    // would void the stakes of everybody in the slot.
    if (!users.empty() && persons.empty()) return;
    const LedgerResult eResult = m_Store.GetLedger().Void(PlaceOf(strSlot), persons, "void");
    // Given back, or owed back: nothing of theirs is at stake there any more.
    if (eResult == LedgerResult::Ok || eResult == LedgerResult::Owed) EndStakesLocked(strSlot, persons);
    // When the gold is only owed, the scores have not changed yet; RetryOwedLocked shows them once
    // it is paid.
    if (eResult != LedgerResult::Ok) return;
    // An empty list voided the slot without naming its players, so every person's score is read
    // again. RefreshScore neither adds nor removes users, so the loop may call it.
    for (RoomUser& user : m_Users)
        if (!user.bBot && (persons.empty() || std::find(persons.begin(), persons.end(), user.dwUserID) != persons.end()))
            RefreshScore(user.dwUserID);
}

int64 RoomServer::RefreshScore(DWORD dwUserID) {
    RoomUser* pUser = FindUserLocked(dwUserID);
    if (!pUser) return 0;
    int64 lScore = pUser->lScore;
    // If the store gives no score, the room's copy is left as it was and nobody is told anything.
    if (!pUser->bBot && m_Store.GetGameScore(dwUserID, m_Config.wKindID, &lScore)) CopyScoreLocked(*pUser, lScore);
    return lScore;
}

void RoomServer::CopyScoreLocked(RoomUser& user, int64 lScore) {
    // An unchanged score is not sent, so callers can copy freely without flooding the room.
    if (user.lScore == lScore) return;
    user.lScore = lScore;
    BroadcastScoreLocked(user);
}

void RoomServer::BroadcastScoreLocked(const RoomUser& user) {
    const RecordWriter record = UserScoreRecord(user);
    SendToRoomLocked(MAINID_GR_USER, SUBID_GR_USER_SCORE, record.Bytes(), record.Size(), 0);
}

// A person's fish seat in the ledger; the room's copy of his score follows what was committed.
LedgerResult RoomServer::ExchangeToSeat(DWORD dwUserID, int64 lAmount) {
    RoomUser* pUser = FindUserLocked(dwUserID);
    if (!pUser || pUser->bBot) return LedgerResult::UnknownUser;
    int64 lScore = 0;
    const LedgerResult eResult =
        m_Store.GetLedger().SeatExchange(dwUserID, m_Config.wKindID, lAmount, "fish exchange", &lScore);
    // Only a committed exchange marks the seat as in play and changes the copy. A refusal such as
    // too little gold goes back to the game, which has to answer the player.
    if (eResult == LedgerResult::Ok) {
        m_FishSeats.insert(dwUserID);
        CopyScoreLocked(*pUser, lScore);
    }
    if (eResult == LedgerResult::StoreFailed) TellStoreFailingLocked(*pUser);
    return eResult;
}

void RoomServer::TellStoreFailingLocked(const RoomUser& user) {
    const auto now = std::chrono::steady_clock::now();
    auto told = m_StoreFailingTold.find(user.dwUserID);
    // Told at most once in ten seconds: refusals at 0, 4 and 11 seconds bring messages at 0 and
    // 11. The steady clock keeps this right when the system time is changed.
    if (told != m_StoreFailingTold.end() && now - told->second < std::chrono::seconds(10)) return;
    m_StoreFailingTold[user.dwUserID] = now;
    SendRoomText(*this, user.dwUserID, kTextStoreFailing);
}

// A seat its shots have emptied holds nothing at stake (the game gives back no empty seat); a catch
// or an exchange fills it again.
LedgerResult RoomServer::SyncSeat(DWORD dwUserID, int64 lSeat) {
    // lSeat is the seat's whole new amount, not a difference. The score is not copied here,
    // because shots and catches move gold between the seat and the house only.
    const LedgerResult eResult = m_Store.GetLedger().SeatSync(dwUserID, m_Config.wKindID, lSeat, "fish play");
    // An owed sync counts like a stored one. After any other result the ledger's seat is
    // unchanged, so the mark stays as it was.
    if (eResult == LedgerResult::Ok || eResult == LedgerResult::Owed) {
        if (lSeat > 0)
            m_FishSeats.insert(dwUserID);
        else
            m_FishSeats.erase(dwUserID);
    }
    return eResult;
}

LedgerResult RoomServer::ReturnSeat(DWORD dwUserID, int64 lSeat) {
    int64 lScore = 0;
    // Also works for a player who has already left the room; he is looked up afterwards, only to
    // show the score.
    const LedgerResult eResult = m_Store.GetLedger().SeatReturn(dwUserID, m_Config.wKindID, lSeat, "fish leave", &lScore);
    if (eResult == LedgerResult::Ok || eResult == LedgerResult::Owed) m_FishSeats.erase(dwUserID);
    RoomUser* pUser = FindUserLocked(dwUserID);
    // When the return is only owed, lScore is not a committed score, so the copy waits for
    // RetryOwedLocked.
    if (eResult == LedgerResult::Ok && pUser && !pUser->bBot) CopyScoreLocked(*pUser, lScore);
    return eResult;
}

bool RoomServer::TellGameUserScore(DWORD dwUserID) {
    const RoomUser* pUser = FindUserLocked(dwUserID);
    if (!pUser || pUser->bBot) return false;
    // Sends the room's copy without asking the ledger; RefreshScore is the call that brings it up
    // to date.
    const RecordWriter record = UserScoreRecord(*pUser);
    return SendLocked(pUser->conn, MAINID_GR_USER, SUBID_GR_USER_SCORE, record.Bytes(), record.Size());
}

bool RoomServer::SetGameUserStatus(DWORD dwUserID, BYTE cbUserStatus) {
    RoomUser* pUser = FindUserLocked(dwUserID);
    // False also when he already has this status, and then nothing is sent, unlike in
    // SetUserStatus, which repeats the message.
    if (!pUser || !IsSeated(*pUser) || cbUserStatus < US_SIT || pUser->cbUserStatus == cbUserStatus) return false;
    pUser->cbUserStatus = cbUserStatus;
    BroadcastStatusLocked(*pUser);
    return true;
}

// The game's bots keep their seats: the room's own bot moves leave them alone (pinned).
DWORD RoomServer::AddBotUser(const std::string& strNickName, int64 lScore, WORD wTableID, WORD wChairID) {
    // The 0 returned here cannot be mistaken for a bot, since no user has that ID.
    if (wTableID >= m_Tables.size() || wChairID >= m_Config.wChairCount || UserAtLocked(wTableID, wChairID))
        return 0;
    RoomUser bot;
    bot.bBot = true;
    bot.bPinned = true;
    // The number only counts up, so a late result for a removed bot cannot land on a newer one.
    bot.dwUserID = m_dwNextGameBotID++;
    bot.dwGameID = bot.dwUserID;
    bot.strNickName = strNickName;
    bot.wFaceID = static_cast<WORD>(bot.dwUserID % 10);
    bot.lScore = lScore;
    bot.wTableID = wTableID;
    bot.wChairID = wChairID;
    bot.cbUserStatus = US_SIT;
    // May move the whole list in memory, which is why callers of the game look their user up again
    // afterwards.
    m_Users.push_back(bot);
    m_nUserCount = m_Users.size();
    const std::vector<BYTE> record = UserComeRecord(bot);
    SendToRoomLocked(MAINID_GR_USER, SUBID_GR_USER_COME, record.data(), record.size(), bot.dwUserID);
    return bot.dwUserID;
}

bool RoomServer::RemoveBotUser(DWORD dwUserID) {
    const RoomUser* pUser = FindUserLocked(dwUserID);
    // The ID test keeps out the bots that CreateBotsLocked pinned to locked tables: they are
    // pinned too, but the game did not seat them.
    if (!pUser || !pUser->bBot || !pUser->bPinned || dwUserID < kFirstGameBotID) return false;
    // The bot is seated, so this calls OnUserLeaving while the game is still inside its own call
    // of RemoveBotUser. The game must be ready for that.
    RemoveUserLocked(dwUserID);
    return true;
}

bool RoomServer::StandUpGameUser(DWORD dwUserID) {
    const RoomUser* pUser = FindUserLocked(dwUserID);
    if (!pUser || pUser->bBot || !IsSeated(*pUser)) return false;
    // Here too the game is called back before this returns, and an empty locked table is opened
    // again.
    StandUpLocked(dwUserID);
    return true;
}

bool RoomServer::SetGameTableStatus(WORD wTableID, BYTE cbPlayStatus) {
    if (wTableID >= m_Tables.size()) return false;
    // Already in that state: a success, but with no message to the room.
    if (m_Tables[wTableID].cbPlayStatus == cbPlayStatus) return true;
    m_Tables[wTableID].cbPlayStatus = cbPlayStatus;
    BroadcastTableLocked(wTableID);
    return true;
}

}  // namespace hallserver
