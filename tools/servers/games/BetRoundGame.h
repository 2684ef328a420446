// What the room server's betting games on one big table (the hundred-player bull-bull game and
// the turntable) share on top of the round clock: the round's bets by player and area and the
// areas' totals, the usable score each player bets against, the players set to "playing" while a
// round runs, a bet's way to the table (the round's cap on bets, the ledger's hold, the totals)
// and the bots' bets, planned when betting opens and placed as the phase's clock reaches them.
// Each game keeps its own rules: which areas and amounts it takes, what a bet holds, its
// messages and its phases.
//
// Areas are numbered kFirstArea to kAreaSlots - 1, the bets of an area kept at its number.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "RoundGame.h"
#include "ServerProtocol.h"

namespace hallserver {

template <int kFirstArea, int kAreaSlots>
class BetRoundGame : public RoundGame {
public:
    typedef std::array<int64, kAreaSlots> Bets;
    // A player's bets in a round.
    static const int kMaxBetsPerRound = 100;

    int64 GetAreaTotal(int nArea) const { return IsArea(nArea) ? m_lAreaTotal[nArea] : 0; }
    int64 GetUserBet(DWORD dwUserID, int nArea) const {
        auto it = m_Bets.find(dwUserID);
        return it != m_Bets.end() && IsArea(nArea) ? it->second[nArea] : 0;
    }

protected:
    // The kinds of requests counted in a round (TakeRequest): a game numbers its own from
    // kRequestGameFirst.
    enum { kRequestBet, kRequestGameFirst };

    // How the bots bet in a round: each but dwSkip places nMinBets plus a draw below nMoreBets
    // bets, each of a chip drawn from chips on an area drawn among all, at a time drawn within
    // the first four fifths of the betting phase.
    struct BotBetPlan {
        DWORD dwSkip;
        int nMinBets;
        int nMoreBets;
        std::vector<int64> chips;
    };

    using RoundGame::RoundGame;

    static bool IsArea(int nArea) { return nArea >= kFirstArea && nArea < kAreaSlots; }

    // The round is over (or none has run yet): the players back from "playing" (their panels
    // show the settled score), the bets, the usable scores and the request counts cleared; after
    // a round, the bots it left poor refilled.
    void ClearRound(bool bAfterRound) {
        for (DWORD dwUserID : m_Playing)
            if (AtTable(dwUserID)) m_Host.SetGameUserStatus(dwUserID, US_SIT);
        m_Playing.clear();
        m_Bets.clear();
        m_Usable.clear();
        m_lAreaTotal.fill(0);
        m_BotBets.clear();
        m_nNextBotBet = 0;
        ClearRequestCounts();
        if (bAfterRound) RefillBots();
    }

    // Betting opens: every bot's usable score is its score; every watcher's is freshScore's
    // (from the ledger) and he is sent the start with it; then the watchers are set playing and
    // the bots' bets planned.
    void OpenBetting(const std::function<int64(DWORD)>& freshScore,
                     const std::function<void(DWORD, int64)>& sendStart, const BotBetPlan& plan) {
        for (DWORD dwBot : m_Bots) m_Usable[dwBot] = ScoreOf(dwBot);
        for (DWORD dwUserID : Watchers()) {
            const int64 lScore = freshScore(dwUserID);
            m_Usable[dwUserID] = lScore;
            sendStart(dwUserID, lScore);
        }
        for (DWORD dwUserID : Watchers())
            if (m_Host.SetGameUserStatus(dwUserID, US_PLAYING)) m_Playing.insert(dwUserID);
        PlanBotBets(plan);
    }

    // A bet the game's rules allow: counted against the round's cap, lHold (what it can cost)
    // held by the ledger, which decides whether the score covers it, then put on the table.
    bool TakeBet(DWORD dwUserID, int nArea, int64 lAmount, int64 lHold) {
        if (!TakeRequest(dwUserID, kRequestBet, kMaxBetsPerRound)) return false;
        if (!m_Host.HoldStake(RoundSlot(), dwUserID, lHold)) return false;
        m_Bets[dwUserID][nArea] += lAmount;
        m_lAreaTotal[nArea] += lAmount;
        return true;
    }

    // The bots' bets that are due by the betting phase's clock, placed (by the bots still seated).
    void FireBotBets() {
        while (m_nNextBotBet < m_BotBets.size() && m_BotBets[m_nNextBotBet].nAtMs <= PhaseElapsedMs()) {
            const BotBet& bet = m_BotBets[m_nNextBotBet++];
            if (AtTable(bet.dwUserID)) PlaceBet(bet.dwUserID, bet.nArea, bet.lAmount);
        }
    }
    // The game's rules for a bet of a player (a person's request or a bot's plan).
    virtual bool PlaceBet(DWORD dwUserID, int nArea, int64 lAmount) = 0;

    // The player leaves the table: no more scene or "playing"; his bets stay and are settled.
    void LeaveRound(DWORD dwUserID) {
        Unwatch(dwUserID);
        m_Playing.erase(dwUserID);
    }

    // The score a player bets against this round (his score when betting opened, or when he
    // came in during it); his score when not set.
    int64 UsableOf(DWORD dwUserID) const {
        auto it = m_Usable.find(dwUserID);
        return it != m_Usable.end() ? it->second : ScoreOf(dwUserID);
    }
    int64 OwnTotal(DWORD dwUserID) const {
        int64 lTotal = 0;
        auto it = m_Bets.find(dwUserID);
        if (it != m_Bets.end())
            for (int64 lBet : it->second) lTotal += lBet;
        return lTotal;
    }

    std::set<DWORD> m_Playing;        // players set to "playing" for this round
    std::map<DWORD, int64> m_Usable;  // usable score of the round
    std::map<DWORD, Bets> m_Bets;
    Bets m_lAreaTotal = {};

private:
    struct BotBet {
        int nAtMs;
        DWORD dwUserID;
        int nArea;
        int64 lAmount;
    };

    void PlanBotBets(const BotBetPlan& plan) {
        m_BotBets.clear();
        m_nNextBotBet = 0;
        const int nWindow = std::max(1, m_Options.nBetMs * 4 / 5);
        for (DWORD dwBot : m_Bots) {
            if (dwBot == plan.dwSkip) continue;
            const int nBets = plan.nMinBets + m_BotRandom.Below(plan.nMoreBets);
            for (int i = 0; i < nBets; ++i) {
                BotBet bet;
                bet.nAtMs = m_BotRandom.Below(nWindow);
                bet.dwUserID = dwBot;
                bet.nArea = kFirstArea + m_BotRandom.Below(kAreaSlots - kFirstArea);
                bet.lAmount = plan.chips[static_cast<size_t>(m_BotRandom.Below(static_cast<int>(plan.chips.size())))];
                m_BotBets.push_back(bet);
            }
        }
        std::stable_sort(m_BotBets.begin(), m_BotBets.end(),
                         [](const BotBet& a, const BotBet& b) { return a.nAtMs < b.nAtMs; });
    }

    std::vector<BotBet> m_BotBets;  // by time
    size_t m_nNextBotBet = 0;
};

}  // namespace hallserver
