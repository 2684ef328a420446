// The San Gong dealer of our room server (kind 9), on the table dealer (TableGame): four chairs a
// table, three cards a hand.
//
// A hand: every player grabs the bank or passes (the clock passes for a person who does not
// answer); the banker is drawn among those who grabbed and cover the bank (among all who cover
// it when none of them does); every other player puts in chips, from 1 up to his own highest
// chip: the hand's highest chip (the table's stake) or a seventh of his score at the start,
// whichever is less, as his client offers them (a chip outside that range is taken at its
// nearest end; the clock puts in the smallest of the three chips the client offers); three
// cards each from a shuffled deck of 52; every player opens (the clock opens for a person who
// does not); each player's hand is compared with the banker's and the loser pays the chips
// times the winner's multiple. The base writes the results to the ledger in one step.
//
// Who plays (TableGame's rule): a player needs a score of 7 (his chips stay within a seventh of
// it, so six times his chips, the most he can lose, is less than he has); the banker needs six
// times the hand's highest chip for every other player.
//
// The rules:
// - Card points: ace 1, two to nine their value, ten and the picture cards (J, Q, K) 0; a hand's
//   point is the sum of its three cards modulo 10.
// - Hand types, highest first: three of a kind (type 3, three cards of one value), three
//   picture cards of not all one value (type 2), then the ordinary hands by point, 9 down to 0
//   (type 1).
// - Ties: two hands of three of a kind by the value of the three (king highest, ace lowest); two
//   hands of three picture cards by the highest card; two ordinary hands of one point by the
//   number of picture cards, then by the highest card. The highest card is the one of highest
//   value (king down to ace), of two of one value the one of higher colour (spades, hearts,
//   clubs, diamonds). Cards of one deck always decide; the banker wins a tie of equal cards.
// - Multiples of the winner's hand: three of a kind 6, three picture cards 5, point 9 four
//   times, 8 three times, 7 twice, 0 to 6 once.
//
// Clocks: the client's clock shows nCallMs in whole seconds for grabbing and 10 s for opening,
// after its deal; the dealer acts for a person kLateMs after that clock runs out, and takes a
// person who sat down at a free table off kLateMs after the 15 s his view counts then. The chips
// run nStakeMs (no clock of the client's). A player who leaves is opened for only after the
// client has dealt, as his own opening would come. Grabbing starts anew every hand; its reason
// tells each person what changed since the table's last hand that he saw (another player joined,
// a player left, the banker's hand was worth 0 points): nothing to one who did not see it. A
// hand from which a player left ends with the reason "a user left", or "the banker left" when
// the banker did. Bytes the client does not read are zero; the scene of a running hand carries
// the phase, the banker, who plays, the chips and who has opened. With the scene the room tells
// the person his score, from which his client offers its chips.
#pragma once

#include <vector>

#include "SGMessages.h"
#include "TableGame.h"

namespace hallserver {

// The rules on one hand of three cards.
struct SGHandValue {
    BYTE cbPoint = 0;  // sum of the card points modulo 10
    BYTE cbType = 0;   // SG_TYPE_POINT, SG_TYPE_SPECIAL (three picture cards), SG_TYPE_SPECIAL_HIGH
};
BYTE SGCardPoint(BYTE cbCard);
SGHandValue SGEvaluateHand(const BYTE cbCards[SG_HAND_CARDS]);
// > 0 when the first hand wins, < 0 when the second does, 0 for equal cards.
int SGCompareHands(const BYTE cbFirst[SG_HAND_CARDS], const BYTE cbNext[SG_HAND_CARDS]);
// The multiple a winning hand is paid.
int SGHandMultiple(const SGHandValue& value);

#pragma pack(push, 1)
// The scene of a running hand (status SG_GS_PLAYING), SG_STATUS_PLAY_SIZE bytes.
struct SG_CMD_S_StatusPlay {
    BYTE cbPhase;                             // 1 grabbing, 2 chips, 3 opening
    WORD wBankerUser;                         // 0xFFFF before the banker is known
    BYTE cbPlayStatus[SG_GAME_PLAYER];
    std::int32_t lChipinScore[SG_GAME_PLAYER];
    BYTE cbOpened[SG_GAME_PLAYER];
    BYTE cbReserved[54];
};
#pragma pack(pop)
static_assert(sizeof(SG_CMD_S_StatusPlay) == SG_STATUS_PLAY_SIZE, "the play scene's size");

class SGTableGame : public TableGame {
public:
    static constexpr int kSeatClockMs = 15000;  // the view counts 15 s down, but takes nobody off
    enum Phase { PHASE_GRAB = 1, PHASE_CHIP, PHASE_OPEN };
    static constexpr int kDealMs = 400;         // the client deals in three 0.1 s ticks, then shows the button
    static constexpr int kOpenClockMs = 10000;  // the client's opening clock
    static constexpr int kMostMultiple = 6;     // three of a kind
    static constexpr int kChipParts = 7;        // the client offers chips up to a seventh of the score

    SGTableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host);

    WORD GetBankerChair(WORD wTableID) const;
    int64 GetChip(WORD wTableID, WORD wChairID) const;
    // The chair has done what the running phase asks of it (answered, put in chips, opened).
    bool HasActed(WORD wTableID, WORD wChairID) const;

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
        bool bAnswered[SG_GAME_PLAYER] = {};
        bool bGrabbed[SG_GAME_PLAYER] = {};
        int64 lChips[SG_GAME_PLAYER] = {};
        bool bOpened[SG_GAME_PLAYER] = {};
        BYTE cbCards[SG_GAME_PLAYER][SG_HAND_CARDS] = {};
        WORD wBanker = 0xFFFF;
        int64 lMaxChip = 0;
    };
    // What the table's last hand leaves for the next one's grabbing reason.
    struct Past {
        std::vector<DWORD> players;
        std::vector<DWORD> viewers;  // the persons who saw its result
        bool bBankerZero = false;
    };

    void Grab(Table& table, WORD wChairID, bool bGrab);
    void EnterChip(Table& table);
    void PutChip(Table& table, WORD wChairID, int64 lChip);
    void EnterOpen(Table& table);
    void Open(Table& table, WORD wChairID);
    void Settle(Table& table);
    bool PutsChips(const Table& table, WORD wChairID) const;
    // The chip values the player's client offers: his highest chip, its half and its quarter
    // (at least 1 each).
    int64 OfferedChip(const Table& table, WORD wChairID, int nIndex) const;
    // The hand's highest chip or a seventh of the player's score, whichever is less.
    int64 HighestChip(const Table& table, WORD wChairID) const;
    // The table's highest chip (its stake, as the client's 32-bit record carries it).
    int64 TableChip() const;
    // Why grabbing starts again, told to a person at the table.
    BYTE GrabReason(const Table& table, DWORD dwTold) const;

    std::vector<Hand> m_Hands;  // by table
    std::vector<Past> m_Past;   // by table
};

}  // namespace hallserver
