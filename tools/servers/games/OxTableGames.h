// The table bull-bull games of our room server, on the table dealer (TableGame).
//
// Hands are compared by card type (the game's rules class), a tie by the highest card (value,
// then colour). The winner's type sets the multiple of the stake: up to bull 6 once, bull 7 to 9
// twice, bull-bull three times, the face-card hands four times, five small cards and four of a
// kind five times.
//
// Who plays (TableGame's rule): a hand costs a player at most the table's stake times the largest
// multiple, 5; it costs the banker that for every other player, and it costs a player of a
// compare-all game that for every other player.
//
// Ox4TableGame (kind 0, four chairs): every player calls or passes for the banker; the banker
// is drawn among those who called and cover the bank (among all who cover it when none of the
// callers does); every other player picks one of the four stakes of the hand's largest stake;
// the cards are dealt; every player opens; each player's hand is compared with the banker's.
//
// Ox2TableGame (kind 159, two chairs): one player, drawn, is asked to call; calling makes him
// the banker, passing the other; the other stakes; the cards are dealt; both open; the hands are
// compared.
//
// Ox4TbTableGame (kind 163, four chairs): no banker; the stake is the table's; every hand is
// compared with every other, the loser paying the stake times the winner's multiple.
//
// Records the client does not read are filled as follows: the game end carries the chairs'
// taxes (none) before the results and the hands after them (kinds 159 and 163); the scenes of
// the playing status carry the stakes, the banker and who has opened; the compare-all game's
// scene is its stake.
#pragma once

#include <algorithm>
#include <vector>

#include "Ox2GameLogic.h"
#include "Ox4GameLogic.h"
#include "Ox4TbGameLogic.h"
#include "OxTableMessages.h"
#include "TableGame.h"

namespace hallserver {

// The multiple of a winning card type.
int OxTypeMultiple(BYTE cbType);
const int kOxMostMultiple = 5;  // the largest of them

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

// The part of the banker games (kinds 0 and 159): calling for the banker, staking, opening.
class OxBankerGame : public TableGame {
public:
    enum Phase { PHASE_CALL = 1, PHASE_STAKE, PHASE_OPEN };
    static constexpr int kDealMs = 1000;  // the client's deal animation

protected:
    // bClockCalls: the answer given for a player whose time to call ran out.
    OxBankerGame(WORD wTableCount, WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host,
                 bool bClockCalls)
        : TableGame(wTableCount, wChairCount, options, host), m_bClockCalls(bClockCalls) {}
    // Every chair that has not acted is, in turn, while the phase lasts.
    void OnPhaseTimeout(Table& table) override;
    void OnBotTurn(Table& table, WORD wChairID) override;
    void ActForPlayer(Table& table, WORD wChairID) override;
    virtual void Answer(Table& table, WORD wChairID, bool bCall) = 0;
    virtual void PlaceStake(Table& table, WORD wChairID, int64 lStake) = 0;
    virtual void Open(Table& table, WORD wChairID) = 0;
    // The largest stake of the table's running hand.
    virtual int64 MaxStake(WORD wTableID) const = 0;
    // The stake is one of the four the hand offers (OxBankerStake of its largest stake).
    static bool StakeOffered(int64 lMaxStake, int64 lStake);
    int64 ScoreToPlay(int nPlayers, bool bBank) const override;

private:
    bool m_bClockCalls;
};

class Ox4TableGame : public OxBankerGame {
public:
    static constexpr int kSeatClockMs = 30000;  // the view leaves the table when its clock of 30 s runs out
    Ox4TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host);

    WORD GetBankerChair(WORD wTableID) const;
    int64 GetStake(WORD wTableID, WORD wChairID) const;
    // The chair has done what the running phase asks of it (answered, staked, opened).
    bool HasActed(WORD wTableID, WORD wChairID) const;

protected:
    int SeatClockMs() const override { return kSeatClockMs; }
    bool RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const override;
    void StartHand(Table& table) override;
    void OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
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

    void Answer(Table& table, WORD wChairID, bool bCall) override;
    void EnterStake(Table& table);
    void PlaceStake(Table& table, WORD wChairID, int64 lStake) override;
    void EnterOpen(Table& table);
    void Open(Table& table, WORD wChairID) override;
    int64 MaxStake(WORD wTableID) const override { return m_Hands[wTableID].lMaxStake; }
    void Settle(Table& table);
    bool Stakes(const Table& table, WORD wChairID) const;

    Ox4GameLogic m_Logic;
    std::vector<Hand> m_Hands;  // by table
};

class Ox2TableGame : public OxBankerGame {
public:
    static constexpr int kSeatClockMs = 15000;  // the view leaves the table when its clock of 15 s runs out
    Ox2TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host);

    WORD GetAskedChair(WORD wTableID) const;
    WORD GetBankerChair(WORD wTableID) const;
    int64 GetStake(WORD wTableID, WORD wChairID) const;
    bool HasActed(WORD wTableID, WORD wChairID) const;

protected:
    int SeatClockMs() const override { return kSeatClockMs; }
    bool RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const override;
    void StartHand(Table& table) override;
    void OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) override;

private:
    struct Hand {
        WORD wAsked = 0;
        WORD wBanker = 0;
        int64 lMaxStake = 0;
        int64 lStakes[OX2_CHAIRS] = {};
        bool bOpened[OX2_CHAIRS] = {};
        BYTE cbCards[OX2_CHAIRS][OX_TABLE_CARDS] = {};
    };

    void Answer(Table& table, WORD wChairID, bool bCall) override;
    void PlaceStake(Table& table, WORD wChairID, int64 lStake) override;
    void Open(Table& table, WORD wChairID) override;
    int64 MaxStake(WORD wTableID) const override { return m_Hands[wTableID].lMaxStake; }
    WORD Other(WORD wChairID) const { return static_cast<WORD>(1 - wChairID); }

    Ox2GameLogic m_Logic;
    std::vector<Hand> m_Hands;
};

// The part of the compare-all games (kinds 163 and 166): no banker, the stake is the table's;
// a chair drawn among the players starts; every player sends the stake back (a bot's is sent for
// it), the cards are dealt from the deck with the game's two jokers, every player opens, and every
// hand is compared with every other, the loser paying the stake times the winner's multiple. The
// games differ only in their messages.
class OxCompareAllGame : public TableGame {
public:
    enum Phase { PHASE_STAKE = 1, PHASE_OPEN };
    static constexpr int kDealMs = 1500;       // the clients deal for about 1.2 s
    static constexpr int kOpenExtraMs = 5000;  // their opening clock is 15 s, not 10, after the deal
    static constexpr WORD kMostChairs = 6;

    // The chair drawn to start the running hand.
    WORD GetStartChair(WORD wTableID) const;
    // The chair has done what the running phase asks of it (staked, opened).
    bool HasActed(WORD wTableID, WORD wChairID) const;

protected:
    struct Hand {
        WORD wStart = 0;
        int64 lStake = 0;
        bool bStaked[kMostChairs] = {};
        bool bOpened[kMostChairs] = {};
        BYTE cbCards[kMostChairs][OX_TABLE_CARDS] = {};
    };

    OxCompareAllGame(WORD wTableCount, WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host,
                     BYTE cbSmallJoker, BYTE cbBigJoker);
    void StartHand(Table& table) override;
    // Every chair not yet staked or opened is, in turn, while the phase lasts; a bot acts at once.
    void OnPhaseTimeout(Table& table) override;
    void OnBotTurn(Table& table, WORD wChairID) override;
    void ActForPlayer(Table& table, WORD wChairID) override;
    int64 ScoreToPlay(int nPlayers, bool bBank) const override;
    // The chair sends the hand's stake back (the game's request read); the chair opens its hand.
    void Stake(Table& table, WORD wChairID);
    void Open(Table& table, WORD wChairID);
    const Hand& HandAt(WORD wTableID) const { return m_Hands[wTableID]; }

    // The game's messages: the hand's start, the deal, a chair's opening, the hand's end with
    // every chair's result.
    virtual void SendStart(Table& table, const Hand& hand) = 0;
    virtual void SendCards(Table& table, const Hand& hand) = 0;
    virtual void SendOpen(Table& table, WORD wChairID) = 0;
    virtual void SendEnd(Table& table, const Hand& hand, const std::vector<int64>& results) = 0;

    Ox4TbGameLogic m_Logic;  // the rules of both games

private:
    void EnterOpen(Table& table);
    void Settle(Table& table);
    // The payments of a hand between the players of the table, chair pairs in order.
    std::vector<Payment> CompareAll(const Table& table, const Hand& hand) const;

    BYTE m_cbSmallJoker, m_cbBigJoker;
    std::vector<Hand> m_Hands;  // by table
};

class Ox4TbTableGame : public OxCompareAllGame {
public:
    static constexpr int kSeatClockMs = 30000;  // the view leaves the table when its clock of 30 s runs out

    Ox4TbTableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host);

protected:
    int SeatClockMs() const override { return kSeatClockMs; }
    bool RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const override;
    void OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) override;
    void SendStart(Table& table, const Hand& hand) override;
    void SendCards(Table& table, const Hand& hand) override;
    void SendOpen(Table& table, WORD wChairID) override;
    void SendEnd(Table& table, const Hand& hand, const std::vector<int64>& results) override;
};

}  // namespace hallserver
