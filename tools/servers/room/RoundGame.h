// What the room server's round-based games on one big table share: a game clock that runs a
// round's phases one after another, bots seated at the highest chairs (topped up when a round
// has left them poor), the users who have the table's scene and get its game messages, and the
// small look-ups of a user's chair and score. A game derives from it, enters its first phase
// and says what follows each phase.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GameRandom.h"
#include "RoomGame.h"

namespace hallserver {

class RoundGame : public RoomGame {
public:
    static const WORD kTableID = 0;

    void Advance(int nMs) override;

    int GetPhaseLeftMs() const { return m_nPhaseMs - m_nPhaseElapsed; }
    int GetRoundCount() const { return m_nRounds; }
    const std::vector<DWORD>& GetBots() const { return m_Bots; }

protected:
    RoundGame(WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host);

    // Seats the bots and enters the first phase, once: at the first clock step, scene or request.
    void EnsureStarted();
    virtual void EnterFirstPhase() = 0;
    // The current phase has run its time.
    virtual void NextPhase() = 0;
    // The clock moved within the current phase (after every step).
    virtual void OnClock() {}

    void BeginPhase(int nMs);
    int PhaseElapsedMs() const { return m_nPhaseElapsed; }
    BYTE TimeLeftSeconds() const;
    void CountRound() { ++m_nRounds; }
    // The place in the ledger where the round's stakes are held: a new one for every round.
    void NewRoundSlot() { m_strSlot = "round " + std::to_string(++m_nSlots); }
    const std::string& RoundSlot() const { return m_strSlot; }
    // Bots whose score fell below a fifth of their stake get it back.
    void RefillBots();
    // The round's results to the ledger in one group (SettleStakes), then announce: the round's
    // end shown. A result the store can neither keep nor owe is not shown: the clock stands
    // still (no new round), the watchers are told why, and it is tried again every kStoreRetryMs
    // until it is stored; then announce runs.
    void SettleRound(const std::vector<SettleEntry>& entries, std::function<void()> announce);
    bool IsWaitingForStore() const { return m_bStoreWait; }

    // Caps a player's requests of one kind (the game's numbering) in a round: true while he has
    // made fewer than nCap, and the request is counted. ClearRequestCounts starts a new round.
    bool TakeRequest(DWORD dwUserID, int nKind, int nCap);
    void ClearRequestCounts() { m_RequestCounts.clear(); }

    void Watch(DWORD dwUserID) { m_Watchers.insert(dwUserID); }
    void Unwatch(DWORD dwUserID) { m_Watchers.erase(dwUserID); }
    bool IsWatching(DWORD dwUserID) const { return m_Watchers.count(dwUserID) != 0; }
    const std::set<DWORD>& Watchers() const { return m_Watchers; }

    // Sends a game message to every user who has the scene.
    void Broadcast(WORD wSubCmdID, const void* pData, size_t nSize);
    void SendGame(DWORD dwUserID, WORD wSubCmdID, const void* pData, size_t nSize);
    // The option message with the game status, then the scene record.
    void SendFrameScene(DWORD dwUserID, BYTE cbGameStatus, const void* pScene, size_t nSize);
    bool AtTable(DWORD dwUserID, GameUserInfo* pOut = nullptr) const;
    WORD ChairOf(DWORD dwUserID) const;   // 0xFFFF when not at the table
    int64 ScoreOf(DWORD dwUserID) const;

    WORD m_wChairCount;
    RoomGameOptions m_Options;
    RoomGameHost& m_Host;
    OutcomeRandom m_Random;   // outcomes
    BotRandom m_BotRandom;    // the bots' choices
    std::vector<DWORD> m_Bots;

private:
    bool m_bStarted = false;
    int m_nPhaseMs = 0;
    int m_nPhaseElapsed = 0;
    int m_nRounds = 0;
    int m_nSlots = 0;
    std::string m_strSlot;
    std::set<DWORD> m_Watchers;          // seated at the table with the scene sent
    std::map<std::pair<DWORD, int>, int> m_RequestCounts;  // by player and kind, this round
    bool m_bStoreWait = false;  // the round's result waits for the store
    int m_nStoreWaitMs = 0;
    std::vector<SettleEntry> m_WaitEntries;
    std::function<void()> m_Announce;
};

}  // namespace hallserver
