// The hundred-player banker bull-bull game of our room server (kind 165), on table 0.
//
// Rounds run through a free phase, a betting phase and an opening phase. At the start of the
// free phase the banker seat may change hands (after nBankerMaxRounds rounds, when the banker
// asked to leave, left the table or no longer meets the apply condition): the first player of
// the queue who still sits at the table and meets the condition becomes banker. Bots sit at the
// highest chairs; they keep the queue filled and bet during the betting phase. A bet must be a
// chip value on an area 1..4, by a player other than the banker while there is a banker, and
// within the same limit the client works out (the player's cover of ten times his bets, the
// banker's cover of ten times the table, the per-player limit), and within the caps of a
// player's requests in a round (kMaxBetsPerRound, kMaxBankerRequestsPerRound). A refused
// request is dropped unanswered (the client has no refusal message), so nobody else hears of it. At the opening each area's hand
// is compared with the banker's (BRNNGameLogic); every bettor wins or loses his bet times the
// winning hand's multiple, the banker the opposite, and the results go to the ledger in one
// group over the round's players. What a round can cost is held in the ledger while it runs: ten
// times each accepted bet (refused when the ledger's score does not cover it, whatever the
// room's copy says; both rooms of the kind share that score), and a person banker's whole score,
// which bounds what the table may bet against him.
//
// Records the client does not read are filled as follows: in the game end, the lower-left
// settlement value is the player's own total bet of the round, the upper-right one the banker's
// result of the round and the lower-right one the player's score after the round.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "BRNNGameLogic.h"
#include "BRNNMessages.h"
#include "BetRoundGame.h"

namespace hallserver {

class BrnnGame : public BetRoundGame<1, BRNN_AREA_COUNT + 1> {
public:
    enum Phase { PHASE_NONE, PHASE_FREE, PHASE_BET, PHASE_OPEN };
    static const size_t kMaxRecords = 100;
    static const int64 kChipValues[7];
    // A player's applications and grabs of the banker seat in a round, besides his bets (a
    // cancel always goes: it follows an application, a grab or the seat).
    static const int kMaxBankerRequestsPerRound = 10;
    static const int kMostMultiple = 10;  // a bet wins or loses at most ten times itself

    struct QueueEntry {
        DWORD dwUserID;
        bool bPriority;  // came in through a grab
    };

    // The outcome of the last opening.
    struct RoundResult {
        BYTE cbTableCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND] = {};
        bool bAreaWin[BRNN_AREA_COUNT + 1] = {};
        BYTE cbMultiple[BRNN_AREA_COUNT + 1] = {};
        DWORD dwBankerUserID = 0;
        int64 lBankerDelta = 0;
        std::map<DWORD, int64> deltas;  // every bettor's result
    };

    BrnnGame(WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host);

    void SendScene(DWORD dwUserID) override;
    bool OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnUserLeaving(DWORD dwUserID) override;

    // ---- state, for tests and for the room's operator ----
    Phase GetPhase() const { return m_ePhase; }
    DWORD GetBankerUserID() const { return m_dwBanker; }
    const std::vector<QueueEntry>& GetBankerQueue() const { return m_Queue; }
    // What the user may still bet this round (0 when he may not bet at all).
    int64 GetMaxBet(DWORD dwUserID) const;
    const RoundResult& GetLastResult() const { return m_LastResult; }
    const std::deque<tagServerGameRecord>& GetRecords() const { return m_Records; }
    // The cards of the next opening instead of a shuffled deck (hand 0 the banker's).
    void SetNextCards(const BYTE cbCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND]);

    // The limit rule shared with the client: the most a player may add with the given usable
    // score, own bets, table totals and banker cover (areas 1..4 of both arrays).
    static int64 MaxJetton(int64 lUsable, int64 lLimit, const int64 lOwnBets[BRNN_AREA_COUNT + 1],
                           const int64 lAreaTotals[BRNN_AREA_COUNT + 1], int64 lBankerScore);

private:
    enum { kRequestBanker = kRequestGameFirst };  // banker requests counted in a round

    void EnterFirstPhase() override;
    void NextPhase() override;
    void OnClock() override;
    void EnterFree();
    void EnterBet();
    void EnterOpen();
    void RotateBanker();
    void BotsApply(size_t nQueueWanted);
    bool PlaceBet(DWORD dwUserID, int nArea, int64 lAmount) override;
    void DealCards(BYTE cbCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND]);

    void Apply(DWORD dwUserID);
    void Cancel(DWORD dwUserID);
    void Grab(DWORD dwUserID);

    void BroadcastChair(WORD wSubCmdID, DWORD dwUserID);
    int QueueIndex(DWORD dwUserID) const;
    BYTE StatusByte() const;

    BRNNGameLogic m_Logic;
    Phase m_ePhase = PHASE_NONE;

    DWORD m_dwHeldBanker = 0;            // the banker whose score the ledger holds this round

    DWORD m_dwBanker = 0;
    int64 m_lBankerScore = 0;            // the banker's score when betting opened
    int64 m_lBankerTotal = 0;
    int m_nBankerRounds = 0;
    bool m_bBankerLeaving = false;
    std::vector<QueueEntry> m_Queue;

    BYTE m_cbTableCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND] = {};
    bool m_bPresetCards = false;
    BYTE m_cbPresetCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND] = {};
    RoundResult m_LastResult;
    std::deque<tagServerGameRecord> m_Records;
};

}  // namespace hallserver
