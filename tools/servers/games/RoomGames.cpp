// The game each kind's rooms run: the one place that knows every game of ours.
#include "RoomGame.h"

#include "BrnnGame.h"
#include "FishGame.h"
#include "Ox6TableGame.h"
#include "OxTableGames.h"
#include "SGTableGame.h"
#include "ShTableGame.h"
#include "TurntableGame.h"

namespace hallserver {

// True for the kinds CreateRoomGame builds behind its bDealTables test, whatever the chair count.
// A kind added below that test belongs in this list too; 165, 2003 and 2010 to 2012 are built
// ahead of it and stay out.
bool IsTableGameKind(WORD wKindID) {
    return wKindID == 0 || wKindID == 9 || wKindID == 159 || wKindID == 160 || wKindID == 163 || wKindID == 166;
}

// Hands the caller a new game, or null when no test matches both the kind and its chair count:
// kind 159 asked for with four chairs falls through to the last return.
std::unique_ptr<RoomGame> CreateRoomGame(WORD wKindID, WORD wTableCount, WORD wChairCount, const RoomGameOptions& options,
                                         RoomGameHost& host) {
    if (wKindID == 165 && wChairCount > 0) return std::unique_ptr<RoomGame>(new BrnnGame(wChairCount, options, host));
    if (wKindID == 2003 && wChairCount > 0)
        return std::unique_ptr<RoomGame>(new TurntableGame(wChairCount, options, host));
    if (wKindID >= 2010 && wKindID <= 2012 && wChairCount > 0)
        return std::unique_ptr<RoomGame>(new FishGame(wKindID, wChairCount, options, host));
    // The kinds above take no table count and are built even with table dealing switched off.
    // Those below need both, so the order of the tests matters.
    if (!options.bDealTables || wTableCount == 0) return nullptr;
    if (wKindID == 0 && wChairCount == OX4_CHAIRS) return std::unique_ptr<RoomGame>(new Ox4TableGame(wTableCount, options, host));
    if (wKindID == 159 && wChairCount == OX2_CHAIRS)
        return std::unique_ptr<RoomGame>(new Ox2TableGame(wTableCount, options, host));
    if (wKindID == 163 && wChairCount == OX4TB_CHAIRS)
        return std::unique_ptr<RoomGame>(new Ox4TbTableGame(wTableCount, options, host));
    if (wKindID == 9 && wChairCount == SG_GAME_PLAYER)
        return std::unique_ptr<RoomGame>(new SGTableGame(wTableCount, options, host));
    if (wKindID == 160 && wChairCount == SH_CHAIR_COUNT)
        return std::unique_ptr<RoomGame>(new ShTableGame(wTableCount, options, host));
    if (wKindID == 166 && wChairCount == OX6_CHAIRS)
        return std::unique_ptr<RoomGame>(new Ox6TableGame(wTableCount, options, host));
    return nullptr;
}

}  // namespace hallserver
