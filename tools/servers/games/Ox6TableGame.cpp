/*
 * Connects the six-chair game to its clients: hand events from OxCompareAllGame become OX6
 * records, and client requests become calls of Stake and Open. The base class keeps the phases,
 * the deal and the settlement, and calls the Send methods as it goes: SendStart when staking
 * begins, SendCards after the deal, SendOpen as a chair opens and SendEnd once the hand is
 * settled. A scene goes to one user, not to the table.
 */
#include "Ox6TableGame.h"

#include <cstring>

namespace hallserver {

static_assert(OX6_CHAIRS <= OxCompareAllGame::kMostChairs, "a hand holds every chair");

Ox6TableGame::Ox6TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : OxCompareAllGame(wTableCount, OX6_CHAIRS, options, host, OX6_SMALL_JOKER, OX6_BIG_JOKER) {}

bool Ox6TableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const { return Ox6RequestSizeOk(wSubCmdID, wDataSize); }

void Ox6TableGame::SendStart(Table& table, const Hand& hand) {
    OX6_CMD_S_GameStart Start;
    Start.lStakeScore = hand.lStake;
    Start.wStartChair = hand.wStart;
    Broadcast(table, OX6_SUB_S_GAME_START, &Start, sizeof(Start));
}

void Ox6TableGame::SendCards(Table& table, const Hand& hand) {
    OX6_CMD_S_SendCard Cards;
    std::memset(&Cards, 0, sizeof(Cards));
    for (WORD c = 0; c < OX6_CHAIRS; ++c) {
        if (!IsPlayer(table, c)) continue;
        std::memcpy(Cards.cbCardData[c], hand.cbCards[c], OX_TABLE_CARDS);
        Cards.cbPlaying[c] = 1;
    }
    Broadcast(table, OX6_SUB_S_SEND_CARD, &Cards, sizeof(Cards));
}

void Ox6TableGame::SendOpen(Table& table, WORD wChairID) {
    OX6_CMD_S_OpenCard Open;
    std::memset(&Open, 0, sizeof(Open));
    Open.wChairID = wChairID;
    Broadcast(table, OX6_SUB_S_OPEN_CARD, &Open, sizeof(Open));
}

void Ox6TableGame::SendEnd(Table& table, const Hand& hand, const std::vector<int64>& results) {
    OX6_CMD_S_GameEnd End;
    std::memset(&End, 0, sizeof(End));
    for (WORD c = 0; c < OX6_CHAIRS; ++c) {
        // Set before the IsPlayer check, so results needs OX6_CHAIRS entries; a chair that does
        // not play keeps zeroed cards and type.
        End.lResultScore[c] = results[c];
        if (!IsPlayer(table, c)) continue;
        std::memcpy(End.cbCardData[c], hand.cbCards[c], OX_TABLE_CARDS);
        End.cbCardType[c] = m_Logic.GetCardType(hand.cbCards[c], OX_TABLE_CARDS);
    }
    Broadcast(table, OX6_SUB_S_GAME_END, &End, sizeof(End));
}

void Ox6TableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX6_SUB_C_ADD_SCORE: {
            const auto Add = ReadGameRecord<OX6_CMD_C_AddScore>(pData, wDataSize);
            // The amount only confirms the hand's stake. A different one is ignored, and the chair
            // still owes its stake.
            if (Add && Add->lStakeScore == HandAt(table.wTableID).lStake)
                Stake(table, wChairID);
            break;
        }
        case OX6_SUB_C_OPEN_CARD: Open(table, wChairID); break;
        default: break;
    }
}

void Ox6TableGame::SendTableScene(Table& table, DWORD dwUserID, WORD) {
    OX6_CMD_S_Status Scene;
    // Between hands the stored hand does not describe the coming one, so the stake is taken from
    // the options.
    Scene.lStakeScore = table.nPhase == PHASE_FREE ? m_Options.lTableStake : HandAt(table.wTableID).lStake;
    SendOptionAndScene(dwUserID, table.nPhase == PHASE_FREE ? OX6_STATUS_FREE : OX6_STATUS_PLAYING, &Scene,
                       sizeof(Scene));
}

}  // namespace hallserver
