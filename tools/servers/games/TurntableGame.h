// The turntable betting game of our room server (kind 2003), on table 0.
//
// Rounds run through a free phase, a betting phase and a result phase. At the start of betting
// each area gets its payout multiple for the round (a kind on three slots of the ring pays 6 or
// 8, one on two slots 8 or 12, the silver shark 24, the gold shark 48, all birds and all beasts
// 2). A bet is a positive amount on an area 0..11 within the limit rule the client checks too
// (JSYSGameLogic::BetWithinLimits: the player's bets of the round within his score, the area's
// total and the player's bet on the area within the room's limits); a player may take his bets
// of the round back while betting lasts. When betting closes the landing slot is drawn, every
// slot alike. A shark is followed by a second run of the light to a slot drawn among the
// animals; a gold shark also draws a prize multiple (48 to 99), by which bets on the gold shark
// are paid instead of the area's multiple. Every bet on an area that the first or the second
// slot wins is paid back times its multiple; each player's result (what is paid back less what
// he bet) goes to the ledger in one step, also for a player who left during the round. The
// result phase lasts as long as the client's light and shows need, plus the room's opening time.
// Bots sit at the highest chairs and bet every round.
//
// Records the client does not read are filled as follows: the rolling figure of the game end is
// the table's total bet of the round.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <vector>

#include "JSYSGameLogic.h"
#include "JSYSMessages.h"
#include "RoundGame.h"

namespace hallserver {

class TurntableGame : public RoundGame {
public:
    enum Phase { PHASE_NONE, PHASE_FREE, PHASE_BET, PHASE_RESULT };
    typedef std::array<int64, JSYS_AREA_COUNT> Bets;

    // How long the client's light and shows take after the game end, by the first result.
    static const int kAnimalShowMs = 7500;
    static const int kSilverSharkShowMs = 28000;
    static const int kGoldSharkShowMs = 37000;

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
    int64 GetAreaTotal(int nArea) const;
    int64 GetUserBet(DWORD dwUserID, int nArea) const;
    int GetAreaMultiple(int nArea) const;
    const RoundResult& GetLastResult() const { return m_LastResult; }
    // First result slots of the finished rounds, oldest first (at most JSYS_HISTORY_COUNT).
    const std::deque<int>& GetHistory() const { return m_History; }
    // The slots (and the prize multiple after a gold shark) of the next result instead of a
    // draw; slots outside the ring are drawn as usual.
    void SetNextResult(int nFirstSlot, int nSecondSlot, int nGoldPrizeMultiple = 0);

    // Each player's result of a round: the bets on the areas that the slot(s) win, paid back
    // times the area's multiple (bets on the gold shark times the prize multiple), less his bets.
    static int64 Settle(const Bets& bets, const std::array<int, JSYS_AREA_COUNT>& nMultiple, int nFirstSlot,
                        int nSecondSlot, bool bSecondRun, int nGoldPrizeMultiple);

private:
    struct BotBet {
        int nAtMs;
        DWORD dwUserID;
        int nArea;
        int64 lAmount;
    };

    void EnterFirstPhase() override;
    void NextPhase() override;
    void OnClock() override;
    void EnterFree();
    void EnterBet();
    void EnterResult();
    void DrawMultiples();
    void DrawResult(RoundResult& result);
    bool PlaceBet(DWORD dwUserID, int nArea, int64 lAmount);
    void ClearBets(DWORD dwUserID);
    void PlanBotBets();
    void FireBotBets();
    int64 OwnTotal(DWORD dwUserID) const;
    int64 UsableOf(DWORD dwUserID) const;
    BYTE StatusByte() const;
    void FillHistory(int32_t nHistory[JSYS_HISTORY_COUNT]) const;

    JSYSGameLogic m_Logic;
    Phase m_ePhase = PHASE_NONE;
    std::set<DWORD> m_Playing;           // players set to "playing" for this round
    std::map<DWORD, int64> m_Usable;     // score at the start of betting (or at the scene)
    std::map<DWORD, Bets> m_Bets;
    int64 m_lAreaTotal[JSYS_AREA_COUNT] = {};
    std::array<int, JSYS_AREA_COUNT> m_nMultiple = {};
    std::vector<BotBet> m_BotBets;       // by time
    size_t m_nNextBotBet = 0;

    bool m_bPresetResult = false;
    int m_nPresetFirst = -1, m_nPresetSecond = -1, m_nPresetPrize = 0;
    RoundResult m_LastResult;
    std::deque<int> m_History;
};

}  // namespace hallserver
