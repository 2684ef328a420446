// The Show Hand dealer of our room server (kind 160), on the table dealer (TableGame): two chairs
// a table, five cards a player.
//
// A hand: both players put in the base (the room's table stake) and get a face-down card and a
// face-up card; a betting round follows, then each gets one more face-up card and bets again,
// until five cards each (four betting rounds). The player with the best face-up cards opens each
// round; the other player acts next, and so on until both have acted and their round stakes are
// equal. A player may:
// - follow: bring his round stake up to the highest round stake (0 when nobody has bet: a pass);
// - add: the highest round stake plus one, two or three bases, while his total stake stays
//   within the round's limit;
// - show hand: stake everything up to his own limit, the lower of his score at the start and
//   the game's stake limit (from the third card on; a player who cannot follow may show hand for
//   less at any time). Once a player has shown hand, the other may only show hand or give up;
//   when both are in (or the one short of the other's stake is), the remaining cards are dealt
//   without betting and the hands are shown;
// - give up, on his turn: he loses what he has staked, as far as the other matched it.
// Every limit counts the player's total stake, the base included. The round limits are 10, 20,
// 50 and 100 bases; the stake limit is 100 bases. A stake outside these rules is answered with
// the turn's state again (an action record of the player to act, his clock anew), so that his
// view brings its panel back.
//
// Who plays (TableGame's rule): a player needs the base. His stakes stay within his score, and
// the loser never pays more than the winner staked: a hand costs him at most what he has.
//
// The deck: the 52 cards, no jokers. The game's ranking has no place for a wild card, so the
// jokers the client could draw are never dealt.
//
// The ranking (five cards, aces high, also low in the straight ace-two-three-four-five), highest
// first: straight flush, four of a kind, full house, flush, straight, three of a kind, two pairs,
// one pair, high card. Within a category the values decide, in the order of the category's
// groups (the four, the three or the pairs first, then the kickers from the highest); a
// straight by its top card (five for ace-to-five). Colours never decide a showdown: equal values
// split the pot (each keeps his stake).
// The opener of a round is the player whose face-up cards rank higher by the same ranking
// (straights and flushes need five cards, so with fewer cards only pairs, two pairs, three and
// four of a kind count); between face-up cards of equal rank, the one holding the highest card of
// the highest colour (spades, hearts, clubs, diamonds) opens.
//
// The pot: the loser, at the showdown or by giving up, pays the winner his total stake, but never
// more than the winner staked (what the other did not match goes back). The base writes the
// results to the ledger in one step; a loss never exceeds the loser's score at the start.
//
// Clocks: 15 s from the game start and from every action for the player to act, as the clients'
// clocks count (they do not restart at a deal); kLateMs after it runs out the player gives up,
// as his own client would. Both views count the turn and both give up when their clock runs out:
// a give-up from the player who is not to act is his view's clock counting the other's turn, and
// is dropped (the other's own clock, or the dealer's, ends a slow turn). A player who leaves or
// drops gives up at once. The bot acts within a few seconds.
// Sent: the game start to each player alone (his own face-down card only); every action, deal,
// give up and look to both; the scores before the result. The scene of a running hand is
// status 100 with zero bytes (the client reads nothing of it).
#pragma once

#include <vector>

#include "ShMessages.h"
#include "TableGame.h"

namespace hallserver {

// Categories of the ranking, lowest first.
enum ShHandCategory {
    SH_HIGH_CARD = 0,
    SH_ONE_PAIR,
    SH_TWO_PAIRS,
    SH_THREE_OF_A_KIND,
    SH_STRAIGHT,
    SH_FLUSH,
    SH_FULL_HOUSE,
    SH_FOUR_OF_A_KIND,
    SH_STRAIGHT_FLUSH,
};

const int SH_HAND_CARDS = 5;

// A key that orders hands of one to five cards by the ranking (colours left out): a higher key
// is a better hand. Straights and flushes count only in five cards.
unsigned ShHandKey(const BYTE* pCards, int nCount);
ShHandCategory ShCategoryOf(unsigned nKey);
// > 0 when the first hand ranks higher, < 0 when the second does, 0 when they tie.
int ShCompareHands(const BYTE* pFirst, const BYTE* pNext, int nCount);
// The chair whose face-up cards (pUp[chair], nCount each) open a betting round.
WORD ShOpeningChair(const BYTE pUp[SH_CHAIR_COUNT][SH_HAND_CARDS - 1], int nCount);

class ShTableGame : public TableGame {
public:
    static constexpr int kSeatClockMs = 15000;  // the view leaves the table when its clock of 15 s runs out
    enum Phase { PHASE_BET = 1 };
    static constexpr int kActMs = 15000;             // the clients' clock for the player to act
    static constexpr int kStakeLimitBases = 100;
    static constexpr int kRoundLimitBases[4] = {10, 20, 50, 100};
    static constexpr int kMaxLooksPerHand = 10;      // a player's looks at his card told to the table

    ShTableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host);

    // ---- state, for tests ----
    WORD GetActingChair(WORD wTableID) const;
    // A chair's total stake in the running (or last) hand, base included.
    int64 GetStake(WORD wTableID, WORD wChairID) const;
    int GetDealtCount(WORD wTableID) const;

protected:
    int SeatClockMs() const override { return kSeatClockMs; }
    bool RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const override;
    void StartHand(Table& table) override;
    void OnPhaseTimeout(Table& table) override;
    void OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnBotTurn(Table& table, WORD wChairID) override;
    void ActForPlayer(Table& table, WORD wChairID) override;
    void SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) override;
    int64 ScoreToPlay(int nPlayers, bool bBank) const override;
    int64 MostToLose(int nPlayers, int64 lScore) const override;

private:
    struct Hand {
        BYTE cbCards[SH_CHAIR_COUNT][SH_HAND_CARDS] = {};
        int nDealt = 0;                        // cards per chair on the table
        int64 lTable[SH_CHAIR_COUNT] = {};     // stake of the closed rounds, base included
        int64 lRound[SH_CHAIR_COUNT] = {};     // stake in the running round
        int64 lLimit[SH_CHAIR_COUNT] = {};     // the show-hand total
        bool bActed[SH_CHAIR_COUNT] = {};      // in the running round
        bool bAllIn[SH_CHAIR_COUNT] = {};
        bool bShowHand = false;                // a player has shown hand
        int64 lBase = 0;
        int64 lRoundLimit = 0;
        int64 lFollow = 0;                     // the highest round stake
        WORD wActing = SH_NO_CHAIR;
        int nLooks[SH_CHAIR_COUNT] = {};       // looks at the own face-down card told to the table
    };

    // Whether a round stake is a valid action of the chair to act; pShowHand tells whether it
    // takes the player to his limit.
    bool StakeOk(const Hand& hand, WORD wChairID, int64 lStake, bool* pShowHand) const;
    void Stake(Table& table, WORD wChairID, int64 lStake);
    // The chair to act sent a stake the rules refuse: his turn again.
    void AnswerRefused(Table& table, WORD wChairID);
    void GiveUp(Table& table, WORD wChairID);
    void CloseRound(Table& table);
    // Deals nCount cards a chair; with bBetting the best face-up cards open the next round.
    void Deal(Table& table, int nCount, bool bBetting);
    void Finish(Table& table, WORD wGaveUp);
    void PlanTurn(Table& table, int nExtraMs);
    int64 RoundLimit(const Hand& hand) const;
    // The bot's choice: a round stake, or -1 to give up.
    int64 BotChoice(Table& table, WORD wChairID);

    std::vector<Hand> m_Hands;  // by table
};

}  // namespace hallserver
