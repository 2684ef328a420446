// The six-player compare-all bull-bull game of our room server (kind 166), on the table dealer.
//
// Up to six players a table, no banker: the hand's stake is the table's; every player's client
// sends it back, then five cards each are dealt from the deck with the game's two jokers; every
// player opens; when all have, every hand is compared with every other by the rules class, the
// loser paying the stake times the winner's multiple, and the scores go to the ledger in one
// step. A player who does not stake or open in time is staked or opened for (his client opens
// by itself when its clock runs out, shortly before); a player who leaves or drops is settled
// all the same. Who plays (TableGame's rule): a hand costs a player at most five times the stake
// for every other player, and he is dealt in only when his score covers that.
//
// Records the client does not read are filled as follows: the deal carries who plays; the end
// carries the taxes (none) before the results and the hands and their types after them; the
// scene, in every status, is the stake.
#pragma once

#include <vector>

#include "Ox6Messages.h"
#include "OxTableGames.h"

namespace hallserver {

class Ox6TableGame : public OxCompareAllGame {
public:
    static constexpr int kSeatClockMs = 30000;  // the view leaves the table when its clock of 30 s runs out

    Ox6TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host);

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
