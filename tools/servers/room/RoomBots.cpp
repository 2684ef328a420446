// The room's bots: users without a connection that make the room look lived in. One move at a
// time: a bot comes back to the room or leaves it, sits down at a free chair of a table without
// real players, gets ready or stands up; a table of ready bots starts a game and a playing one
// ends it, with new scores. Every choice is drawn from the room's seeded generator.
#include <algorithm>
#include <chrono>
#include <string>

#include "RoomServer.h"
#include "ServerProtocol.h"

namespace hallserver {

namespace {

const char* const kBotNames[] = {
    "快乐的小鱼", "风清扬",   "牛气冲天", "一路发",   "金牌玩家", "好运来",   "天天向上", "笑傲江湖",
    "小小鸟",     "大赢家",   "梦想成真", "月光宝盒", "开心就好", "星辰大海", "平常心",   "福星高照",
    "江南小雨",   "北方的狼", "紫霞仙子", "小旋风",   "聚宝盆",   "海阔天空", "顺风顺水", "步步高",
};
const size_t kBotNameCount = sizeof(kBotNames) / sizeof(kBotNames[0]);

// The kinds of move, with their weights when a move is drawn.
enum BotMove { kCome, kSit, kLeave, kReady, kStand, kStartGame, kEndGame, kMoveCount };
const size_t kMoveWeight[kMoveCount] = {1, 3, 1, 3, 1, 2, 2};

bool IsSeated(const RoomUser& user) { return user.wTableID != INVALID_TABLE && user.wChairID != INVALID_CHAIR; }

}  // namespace

size_t RoomServer::BotRandom(size_t n) { return n == 0 ? 0 : static_cast<size_t>(m_BotRandom() % n); }

void RoomServer::CreateBotsLocked() {
    const size_t nPinned = m_Config.lockedTables.size();
    const size_t nBots = std::min<size_t>(m_Config.wBotCount, kMaxBots);
    for (size_t i = 0; i < nBots + nPinned; ++i) {
        RoomUser bot;
        bot.bBot = true;
        bot.dwUserID = kFirstBotUserID + static_cast<DWORD>(i);
        bot.dwGameID = 800001 + static_cast<DWORD>(i);
        bot.strNickName = kBotNames[i % kBotNameCount];
        if (i >= kBotNameCount) bot.strNickName += std::to_string(i / kBotNameCount + 1);
        bot.wFaceID = static_cast<WORD>(BotRandom(12));
        bot.cbGender = static_cast<BYTE>(BotRandom(2));
        bot.cbUserClass = BotRandom(8) == 0 ? 6 : 0;
        bot.lScore = static_cast<int64>(500 + BotRandom(200000));
        bot.lBankScore = 0;
        bot.cbUserStatus = US_FREE;
        if (i >= nBots) {
            // Holds a locked table at chair 0.
            const RoomConfig::LockedTable& locked = m_Config.lockedTables[i - nBots];
            if (locked.wTableID >= m_Tables.size() || UserAtLocked(locked.wTableID, 0) != nullptr) continue;
            bot.bPinned = true;
            bot.wTableID = locked.wTableID;
            bot.wChairID = 0;
            bot.cbUserStatus = US_SIT;
            m_Tables[locked.wTableID].bLocked = true;
            m_Tables[locked.wTableID].strPassword = locked.strPassword;
        }
        m_Users.push_back(bot);
        m_nUserCount = m_Users.size();
    }
    // The room is already busy when the first player comes.
    for (size_t i = 0; i < 3 * nBots; ++i) StepBotLocked();
}

size_t RoomServer::StepBots(size_t nSteps) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t nMoves = 0;
    for (size_t i = 0; i < nSteps; ++i)
        if (StepBotLocked()) ++nMoves;
    return nMoves;
}

void RoomServer::SetBotsActive(bool bActive) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bBotsActive = bActive;
}

void RoomServer::RunBotTimer() {
    std::unique_lock<std::mutex> timer(m_BotTimerMutex);
    while (!m_bBotTimerStop) {
        m_BotTimerWake.wait_for(timer, std::chrono::milliseconds(m_Config.nBotIntervalMs));
        if (m_bBotTimerStop) break;
        timer.unlock();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bBotsActive) StepBotLocked();
        }
        timer.lock();
    }
}

// A table a bot may sit at or play at: only bots sit there, and it is not locked.
bool RoomServer::IsBotTableLocked(WORD wTableID) const {
    if (wTableID >= m_Tables.size() || m_Tables[wTableID].bLocked) return false;
    for (const RoomUser& user : m_Users)
        if (user.wTableID == wTableID && !user.bBot) return false;
    return true;
}

bool RoomServer::StepBotLocked() {
    // Every possible move, by kind: an index into m_AwayBots, m_Users or m_Tables.
    std::vector<size_t> moves[kMoveCount];
    for (size_t i = 0; i < m_AwayBots.size(); ++i) moves[kCome].push_back(i);
    const WORD wChairs = m_Config.wChairCount;
    for (size_t i = 0; i < m_Users.size(); ++i) {
        const RoomUser& user = m_Users[i];
        if (!user.bBot || user.bPinned) continue;
        if (!IsSeated(user)) {
            moves[kSit].push_back(i);
            moves[kLeave].push_back(i);
            continue;
        }
        if (user.wTableID < m_Tables.size() && m_Tables[user.wTableID].cbPlayStatus != 0) continue;
        if (user.cbUserStatus == US_SIT) moves[kReady].push_back(i);
        moves[kStand].push_back(i);
    }
    for (WORD t = 0; t < m_Tables.size(); ++t) {
        size_t nSeated = 0, nReady = 0, nBotsPlaying = 0;
        for (const RoomUser& user : m_Users) {
            if (user.wTableID != t) continue;
            ++nSeated;
            if (user.cbUserStatus == US_READY) ++nReady;
            if (user.bBot && !user.bPinned && user.cbUserStatus == US_PLAYING) ++nBotsPlaying;
        }
        // Games that our bots started end by themselves; only bot tables start one (a room's
        // own game runs its tables itself).
        if (m_Tables[t].cbPlayStatus != 0) {
            if (nBotsPlaying > 0) moves[kEndGame].push_back(t);
        } else if (IsBotTableLocked(t) && nSeated >= 2 && nReady == nSeated) {
            moves[kStartGame].push_back(t);
        }
    }
    // A bot can sit only where a bot table has a free chair (a hundred-player room has none).
    bool bFreeChair = false;
    if (wChairs <= 8)
        for (WORD t = 0; t < m_Tables.size() && !bFreeChair; ++t)
            if (IsBotTableLocked(t) && m_Tables[t].cbPlayStatus == 0)
                for (WORD c = 0; c < wChairs && !bFreeChair; ++c) bFreeChair = UserAtLocked(t, c) == nullptr;
    if (!bFreeChair) moves[kSit].clear();

    size_t nTotal = 0;
    for (int m = 0; m < kMoveCount; ++m)
        if (!moves[m].empty()) nTotal += kMoveWeight[m];
    if (nTotal == 0) return false;
    size_t nPick = BotRandom(nTotal);
    int nMove = 0;
    for (; nMove < kMoveCount; ++nMove) {
        if (moves[nMove].empty()) continue;
        if (nPick < kMoveWeight[nMove]) break;
        nPick -= kMoveWeight[nMove];
    }
    const size_t nWhich = moves[nMove][BotRandom(moves[nMove].size())];
    switch (nMove) {
    case kCome: BotComeLocked(nWhich); break;
    case kSit: BotSitLocked(m_Users[nWhich]); break;
    case kLeave: BotLeaveLocked(m_Users[nWhich].dwUserID); break;
    case kReady:
        m_Users[nWhich].cbUserStatus = US_READY;
        BroadcastStatusLocked(m_Users[nWhich]);
        break;
    case kStand: StandUpLocked(m_Users[nWhich].dwUserID); break;
    case kStartGame: StartBotGameLocked(static_cast<WORD>(nWhich)); break;
    default: EndBotGameLocked(static_cast<WORD>(nWhich)); break;
    }
    return true;
}

void RoomServer::BotComeLocked(size_t nAway) {
    RoomUser bot = m_AwayBots[nAway];
    m_AwayBots.erase(m_AwayBots.begin() + static_cast<std::ptrdiff_t>(nAway));
    bot.wTableID = INVALID_TABLE;
    bot.wChairID = INVALID_CHAIR;
    bot.cbUserStatus = US_FREE;
    m_Users.push_back(bot);
    m_nUserCount = m_Users.size();
    const std::vector<BYTE> record = UserComeRecord(bot);
    SendToRoomLocked(MAINID_GR_USER, SUBID_GR_USER_COME, record.data(), record.size(), bot.dwUserID);
}

void RoomServer::BotSitLocked(RoomUser& bot) {
    std::vector<std::pair<WORD, WORD>> free;
    for (WORD t = 0; t < m_Tables.size(); ++t) {
        if (!IsBotTableLocked(t) || m_Tables[t].cbPlayStatus != 0) continue;
        for (WORD c = 0; c < m_Config.wChairCount && c < 8; ++c)
            if (UserAtLocked(t, c) == nullptr) free.push_back(std::make_pair(t, c));
    }
    if (free.empty()) return;
    const std::pair<WORD, WORD> seat = free[BotRandom(free.size())];
    bot.wTableID = seat.first;
    bot.wChairID = seat.second;
    bot.cbUserStatus = US_SIT;
    BroadcastStatusLocked(bot);
}

void RoomServer::BotLeaveLocked(DWORD dwUserID) {
    const RoomUser* pBot = FindUserLocked(dwUserID);
    if (pBot == nullptr) return;
    m_AwayBots.push_back(*pBot);
    RemoveUserLocked(dwUserID);
}

void RoomServer::StartBotGameLocked(WORD wTableID) {
    m_Tables[wTableID].cbPlayStatus = 1;
    BroadcastTableLocked(wTableID);
    for (RoomUser& user : m_Users) {
        if (user.wTableID != wTableID) continue;
        user.cbUserStatus = US_PLAYING;
        BroadcastStatusLocked(user);
    }
}

void RoomServer::EndBotGameLocked(WORD wTableID) {
    m_Tables[wTableID].cbPlayStatus = 0;
    BroadcastTableLocked(wTableID);
    for (RoomUser& user : m_Users) {
        if (user.wTableID != wTableID || !user.bBot || user.bPinned) continue;
        // Somebody wins, somebody loses.
        const int64 lChange = static_cast<int64>(BotRandom(4001)) - 2000;
        user.lScore = user.lScore + lChange > 0 ? user.lScore + lChange : 0;
        const RecordWriter score = UserScoreRecord(user);
        SendToRoomLocked(MAINID_GR_USER, SUBID_GR_USER_SCORE, score.Bytes(), score.Size(), 0);
        user.cbUserStatus = US_SIT;
        BroadcastStatusLocked(user);
    }
}

}  // namespace hallserver
