// The turntable betting game of our room server (kind 2003), on table 0.
//
// Rounds run through a free phase, a betting phase and a result phase. At the start of betting
// each area gets its payout multiple for the round, and when betting closes the result is drawn
// (TurntableOdds: the multiples, the weights of the draw, the second run after a shark and the
// gold shark's prize multiple), so that every area returns TurntableOdds::kReturnPercent (98)
// percent of what is bet on it. A bet is an amount of at least the smallest chip (1000) on an
// area 0..11 within the limit rule the client checks too (JSYSGameLogic::BetWithinLimits: the
// player's bets of the round within his score, the area's total and the player's bet on the
// area within the room's limits); a player may take his bets of the round back while betting
// lasts. An accepted bet is held in the ledger (refused when the ledger's score does not cover
// it, whatever the room's copy says); a clear gives the holds back. A player's bets and clears of a round are capped (kMaxBetsPerRound, kMaxClearsPerRound);
// a refused request is dropped unanswered (the client has no refusal message), so nobody else
// hears of it. Every bet on an area that the first or the second slot wins is paid back times
// its multiple (bets on the gold shark of the first run times the prize multiple); each player's
// result (what is paid back less what he bet) goes to the ledger in one group over all the
// round's players, each hold back with his result, also for a player who left during the round. The result phase lasts as long as the client's light and shows need,
// plus the room's opening time. Bots sit at the highest chairs and bet every round.
//
// The figure the game end gives the client's jackpot label (the rolling figure) is a stable one:
// the most a single bet can win in a round, the top prize multiple times the per-player limit of
// an area (0 without that limit). The room keeps no pool.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <vector>

#include "JSYSGameLogic.h"
#include "JSYSMessages.h"
#include "BetRoundGame.h"
#include "TurntableOdds.h"

namespace hallserver {

class TurntableGame : public BetRoundGame<0, JSYS_AREA_COUNT> {
public:
    enum Phase { PHASE_NONE, PHASE_FREE, PHASE_BET, PHASE_RESULT };

    // How long the client's light and shows take after the game end, by the first result.
    static const int kAnimalShowMs = 7500;
    static const int kSilverSharkShowMs = 28000;
    static const int kGoldSharkShowMs = 37000;
    // The smallest bet (the client's smallest chip) and a player's clears in a round (besides
    // his bets).
    static const int64 kMinBet = 1000;
    static const int kMaxClearsPerRound = 10;

    // The outcome of the last result phase.
    struct RoundResult {
        int nFirstSlot = 0;
        int nSecondSlot = 0;
        bool bSecondRun = false;
        int nGoldPrizeMultiple = 0;
        std::array<int, JSYS_AREA_COUNT> nMultiple = {};
        std::map<DWORD, int64> deltas;   // every bettor's result
    };

    TurntableGame(WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host);

    void SendScene(DWORD dwUserID) override;
    bool OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnUserLeaving(DWORD dwUserID) override;

    // ---- state, for tests and for the room's operator ----
    Phase GetPhase() const { return m_ePhase; }
    int GetAreaMultiple(int nArea) const;
    const RoundResult& GetLastResult() const { return m_LastResult; }
    // First result slots of the finished rounds, oldest first (at most JSYS_HISTORY_COUNT).
    const std::deque<int>& GetHistory() const { return m_History; }
    // The slots (and the prize multiple after a gold shark) of the next result instead of a
    // draw; slots outside the ring are drawn as usual.
    void SetNextResult(int nFirstSlot, int nSecondSlot, int nGoldPrizeMultiple = 0);

    // What a unit bet on the area is paid back for a result: the area's multiple for each run
    // whose slot wins the area (a gold shark of the first run pays the prize multiple), else 0.
    static int AreaPayout(int nArea, const std::array<int, JSYS_AREA_COUNT>& nMultiple, int nFirstSlot, int nSecondSlot,
                          bool bSecondRun, int nGoldPrizeMultiple);
    // Each player's result of a round: his bets paid back by AreaPayout, less his bets.
    static int64 Settle(const Bets& bets, const std::array<int, JSYS_AREA_COUNT>& nMultiple, int nFirstSlot,
                        int nSecondSlot, bool bSecondRun, int nGoldPrizeMultiple);

private:
    enum { kRequestClear = kRequestGameFirst };  // clears counted in a round

    void EnterFirstPhase() override;
    void NextPhase() override;
    void OnClock() override;
    void EnterFree();
    void EnterBet();
    void EnterResult();
    void DrawResult(RoundResult& result);
    bool PlaceBet(DWORD dwUserID, int nArea, int64 lAmount) override;
    void ClearBets(DWORD dwUserID);
    BYTE StatusByte() const;
    void FillHistory(int32_t nHistory[JSYS_HISTORY_COUNT]) const;

    JSYSGameLogic m_Logic;
    Phase m_ePhase = PHASE_NONE;
    std::set<DWORD> m_Held;              // players whose bets the ledger held this round
    std::array<int, JSYS_AREA_COUNT> m_nMultiple = {};

    bool m_bPresetResult = false;
    int m_nPresetFirst = -1, m_nPresetSecond = -1, m_nPresetPrize = 0;
    RoundResult m_LastResult;
    std::deque<int> m_History;
};

}  // namespace hallserver
