// The table bull-bull games of our room server, on the table dealer (TableGame).
//
// Hands are compared by card type (the game's rules class), a tie by the highest card (value,
// then colour). The winner's type sets the multiple of the stake: up to bull 6 once, bull 7 to 9
// twice, bull-bull three times, the face-card hands four times, five small cards and four of a
// kind five times.
//
// Ox4TableGame (kind 0, four chairs): every player calls or passes for the banker; the banker
// is drawn among those who called (among all when nobody did); every other player picks one of
// the four stakes of the hand's largest stake; the cards are dealt; every player opens; each
// player's hand is compared with the banker's.
//
// Records the client does not read are filled as follows: the game end's first 32 bytes are
// the chairs' taxes (none), its last 8 are zero; the scene of the playing status carries the
// stakes, the banker and who has opened.
#pragma once

#include <algorithm>
#include <vector>

#include "Ox4GameLogic.h"
#include "OxTableMessages.h"
#include "TableGame.h"

namespace hallserver {

// The multiple of a winning card type.
int OxTypeMultiple(BYTE cbType);

// > 0 when the first hand wins, < 0 when the second does; *pType gets the winner's type.
template <class Logic>
int OxCompareHands(const Logic& logic, const BYTE cbFirst[OX_TABLE_CARDS], const BYTE cbNext[OX_TABLE_CARDS],
                   BYTE* pWinnerType) {
    const BYTE cbFirstType = logic.GetCardType(cbFirst, OX_TABLE_CARDS);
    const BYTE cbNextType = logic.GetCardType(cbNext, OX_TABLE_CARDS);
    int nResult = cbFirstType > cbNextType ? 1 : cbFirstType < cbNextType ? -1 : 0;
    if (nResult == 0) {
        auto best = [&logic](const BYTE* cards) {
            int nBest = 0;
            for (int i = 0; i < OX_TABLE_CARDS; ++i)
                nBest = std::max(nBest, logic.GetCardValue(cards[i]) * 16 + logic.GetCardColor(cards[i]));
            return nBest;
        };
        nResult = best(cbFirst) >= best(cbNext) ? 1 : -1;
    }
    if (pWinnerType) *pWinnerType = nResult > 0 ? cbFirstType : cbNextType;
    return nResult;
}

class Ox4TableGame : public TableGame {
public:
    enum Phase { PHASE_CALL = 1, PHASE_STAKE, PHASE_OPEN };
    static constexpr int kDealMs = 1000;  // the client's deal animation

    Ox4TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host);

    WORD GetBankerChair(WORD wTableID) const;
    int64 GetStake(WORD wTableID, WORD wChairID) const;

protected:
    bool RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const override;
    void StartHand(Table& table) override;
    void OnPhaseTimeout(Table& table) override;
    void OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnBotTurn(Table& table, WORD wChairID) override;
    void ActForPlayer(Table& table, WORD wChairID) override;
    void SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) override;

private:
    struct Hand {
        bool bAnswered[OX4_CHAIRS] = {};
        bool bCalled[OX4_CHAIRS] = {};
        int64 lStakes[OX4_CHAIRS] = {};
        bool bOpened[OX4_CHAIRS] = {};
        BYTE cbCards[OX4_CHAIRS][OX_TABLE_CARDS] = {};
        WORD wBanker = 0;
        int64 lMaxStake = 0;
    };

    void Answer(Table& table, WORD wChairID, bool bCall);
    void EnterStake(Table& table);
    void PlaceStake(Table& table, WORD wChairID, int64 lStake);
    void EnterOpen(Table& table);
    void Open(Table& table, WORD wChairID);
    void Settle(Table& table);
    bool Stakes(const Table& table, WORD wChairID) const;

    Ox4GameLogic m_Logic;
    std::vector<Hand> m_Hands;  // by table
};

}  // namespace hallserver
