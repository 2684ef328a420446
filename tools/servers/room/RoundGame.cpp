/*
 * Runs a shared table's rounds off a millisecond clock. Advance spends the time it is given phase
 * by phase: OnClock hears of the movement, NextPhase of a finished phase, and the derived game
 * answers by calling BeginPhase. SettleRound hands a round's results to the host under the current
 * RoundSlot; a refusal parks the entries and the announce function, and Advance then works on the
 * retry instead of the clock.
 */
#include "RoundGame.h"

#include <algorithm>
#include <string>

#include "ServerProtocol.h"

namespace hallserver {

namespace {

const char* const kBotNames[] = {"财神到", "好运来", "牛气冲天", "一路发", "金多多", "福满堂", "大赢家", "旺旺来"};
const size_t kBotNameCount = sizeof(kBotNames) / sizeof(kBotNames[0]);

}  // namespace

RoundGame::RoundGame(WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host)
    : m_wChairCount(wChairCount),
      m_Options(options),
      m_Host(host),
      m_Random(options.nSeed != 0 ? OutcomeRandom(options.nSeed) : OutcomeRandom()),
      m_BotRandom(options.nSeed) {
    m_Options.nFreeMs = std::max(1, m_Options.nFreeMs);
    m_Options.nBetMs = std::max(1, m_Options.nBetMs);
    m_Options.nOpenMs = std::max(1, m_Options.nOpenMs);
    // Bots take at most half the chairs, rounded down: 9 chairs allow 4.
    m_Options.nBotCount = std::max(0, std::min<int>(m_Options.nBotCount, wChairCount / 2));
}

void RoundGame::Advance(int nMs) {
    EnsureStarted();
    if (m_bStoreWait) {
        m_nStoreWaitMs += std::max(0, nMs);
        if (m_nStoreWaitMs < kStoreRetryMs) return;
        m_nStoreWaitMs = 0;
        // The slot must still be the refused round's own, so NewRoundSlot may not run during the
        // wait.
        if (!m_Host.SettleStakes(RoundSlot(), m_WaitEntries, RoundSlot())) return;
        m_bStoreWait = false;
        m_WaitEntries.clear();
        // Taken out of the member and run after the wait is cleared, because announce may settle
        // again and would overwrite the function being run.
        std::function<void()> announce;
        announce.swap(m_Announce);
        announce();
        return;
    }
    int nLeft = std::max(0, nMs);
    // A round whose result waits for the store stands still: its clock stops with it.
    while (!m_bStoreWait) {
        // With 100 ms of a phase left, 300 ms finish it and carry 200 into the next. NextPhase
        // must call BeginPhase, or the step stays 0 and the leftover time keeps the loop going.
        const int nStep = std::min(nLeft, m_nPhaseMs - m_nPhaseElapsed);
        m_nPhaseElapsed += nStep;
        nLeft -= nStep;
        OnClock();
        if (m_nPhaseElapsed < m_nPhaseMs) break;
        NextPhase();
        if (nLeft == 0) break;
    }
}

void RoundGame::SettleRound(const std::vector<SettleEntry>& entries, std::function<void()> announce) {
    if (!entries.empty() && !m_Host.SettleStakes(RoundSlot(), entries, RoundSlot())) {
        m_bStoreWait = true;
        m_nStoreWaitMs = 0;
        m_WaitEntries = entries;
        m_Announce = std::move(announce);
        for (DWORD dwUserID : m_Watchers) SendRoomText(m_Host, dwUserID, kTextResultWaiting);
        return;
    }
    announce();
}

void RoundGame::EnsureStarted() {
    if (m_bStarted) return;
    // Set first, so that a call coming back here from the host or EnterFirstPhase seats no second
    // set of bots.
    m_bStarted = true;
    for (int i = 0; i < m_Options.nBotCount; ++i) {
        std::string strName = kBotNames[i % kBotNameCount];
        // The ninth bot reuses the first name with 2 added: 8 / 8 + 1.
        if (i >= static_cast<int>(kBotNameCount)) strName += std::to_string(i / kBotNameCount + 1);
        const DWORD dwUserID =
            m_Host.AddBotUser(strName, m_Options.lBotScore, kTableID, static_cast<WORD>(m_wChairCount - 1 - i));
        if (dwUserID != 0) m_Bots.push_back(dwUserID);
    }
    EnterFirstPhase();
}

void RoundGame::BeginPhase(int nMs) {
    m_nPhaseMs = std::max(1, nMs);
    m_nPhaseElapsed = 0;
}

BYTE RoundGame::TimeLeftSeconds() const {
    const int nLeftMs = std::max(0, m_nPhaseMs - m_nPhaseElapsed);
    // Rounds up, so 4001 ms shows 5 and 0 appears once the phase has run out; capped at what a
    // BYTE holds.
    return static_cast<BYTE>(std::min(255, (nLeftMs + 999) / 1000));
}

void RoundGame::RefillBots() {
    for (DWORD dwBot : m_Bots) {
        const int64 lScore = ScoreOf(dwBot);
        // With a stake of 1000, a bot at 199 is given 801 and one at 200 nothing.
        if (lScore < m_Options.lBotScore / 5) m_Host.ApplyGameScore(dwBot, m_Options.lBotScore - lScore, nullptr);
    }
}

bool RoundGame::TakeRequest(DWORD dwUserID, int nKind, int nCap) {
    int& nCount = m_RequestCounts[std::make_pair(dwUserID, nKind)];
    if (nCount >= nCap) return false;
    ++nCount;
    return true;
}

void RoundGame::Broadcast(WORD wSubCmdID, const void* pData, size_t nSize) {
    for (DWORD dwUserID : m_Watchers) SendGame(dwUserID, wSubCmdID, pData, nSize);
}

void RoundGame::SendGame(DWORD dwUserID, WORD wSubCmdID, const void* pData, size_t nSize) {
    m_Host.SendToGameUser(dwUserID, MAINID_GF_GAME, wSubCmdID, pData, nSize);
}

void RoundGame::SendFrameScene(DWORD dwUserID, BYTE cbGameStatus, const void* pScene, size_t nSize) {
    SendOptionAndScene(m_Host, dwUserID, cbGameStatus, pScene, nSize);
}

bool RoundGame::AtTable(DWORD dwUserID, GameUserInfo* pOut) const {
    GameUserInfo user;
    if (!m_Host.FindGameUser(dwUserID, &user) || user.wTableID != kTableID || user.wChairID >= m_wChairCount)
        return false;
    if (pOut) *pOut = user;
    return true;
}

WORD RoundGame::ChairOf(DWORD dwUserID) const {
    GameUserInfo user;
    return AtTable(dwUserID, &user) ? user.wChairID : 0xFFFF;
}

int64 RoundGame::ScoreOf(DWORD dwUserID) const {
    GameUserInfo user;
    return m_Host.FindGameUser(dwUserID, &user) ? user.lScore : 0;
}

}  // namespace hallserver
