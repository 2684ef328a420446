#include "Ox6TableGame.h"

#include <cstring>

namespace hallserver {

Ox6TableGame::Ox6TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : OxCompareAllGame(wTableCount, OX6_CHAIRS, options, host), m_Hands(wTableCount) {}

WORD Ox6TableGame::GetStartChair(WORD wTableID) const {
    return wTableID < m_Hands.size() ? m_Hands[wTableID].wStart : 0;
}

bool Ox6TableGame::HasActed(WORD wTableID, WORD wChairID) const {
    if (wTableID >= m_Hands.size() || !Ox6ChairOk(wChairID)) return false;
    const Hand& hand = m_Hands[wTableID];
    switch (GetPhase(wTableID)) {
        case PHASE_STAKE: return hand.bStaked[wChairID];
        case PHASE_OPEN: return hand.bOpened[wChairID];
        default: return false;
    }
}

bool Ox6TableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const { return Ox6RequestSizeOk(wSubCmdID, wDataSize); }

void Ox6TableGame::StartHand(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    hand = Hand();
    std::vector<WORD> players;
    for (WORD c = 0; c < OX6_CHAIRS; ++c)
        if (IsPlayer(table, c)) players.push_back(c);
    hand.wStart = players[static_cast<size_t>(RandomBelow(static_cast<int>(players.size())))];
    hand.lStake = m_Options.lTableStake;
    // A bot has nothing to answer: its stake is the table's.
    for (WORD c : players) hand.bStaked[c] = IsBotPlayer(table, c);
    SetPhase(table, PHASE_STAKE, m_Options.nStakeMs);
    OX6_CMD_S_GameStart Start;
    Start.lStakeScore = hand.lStake;
    Start.wStartChair = hand.wStart;
    Broadcast(table, OX6_SUB_S_GAME_START, &Start, sizeof(Start));
    ActForGone(table, [](WORD) { return true; });
}

void Ox6TableGame::Stake(Table& table, WORD wChairID) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_STAKE || !IsPlayer(table, wChairID) || hand.bStaked[wChairID]) return;
    hand.bStaked[wChairID] = true;
    for (WORD c = 0; c < OX6_CHAIRS; ++c)
        if (IsPlayer(table, c) && !hand.bStaked[c]) return;
    EnterOpen(table);
}

void Ox6TableGame::EnterOpen(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    const std::vector<BYTE> deck = DealCards(table, {OX6_SMALL_JOKER, OX6_BIG_JOKER});
    OX6_CMD_S_SendCard Cards;
    std::memset(&Cards, 0, sizeof(Cards));
    for (WORD c = 0; c < OX6_CHAIRS; ++c) {
        if (!IsPlayer(table, c)) continue;
        for (int k = 0; k < OX_TABLE_CARDS; ++k) hand.cbCards[c][k] = deck[c * OX_TABLE_CARDS + k];
        std::memcpy(Cards.cbCardData[c], hand.cbCards[c], OX_TABLE_CARDS);
        Cards.cbPlaying[c] = 1;
    }
    SetPhase(table, PHASE_OPEN, m_Options.nOpenCardMs + kOpenExtraMs);
    Broadcast(table, OX6_SUB_S_SEND_CARD, &Cards, sizeof(Cards));
    PlanBotTurns(table, [](WORD) { return true; }, kDealMs);
    ActForGone(table, [](WORD) { return true; });
}

void Ox6TableGame::Open(Table& table, WORD wChairID) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_OPEN || !IsPlayer(table, wChairID) || hand.bOpened[wChairID]) return;
    hand.bOpened[wChairID] = true;
    OX6_CMD_S_OpenCard Open;
    std::memset(&Open, 0, sizeof(Open));
    Open.wChairID = wChairID;
    Broadcast(table, OX6_SUB_S_OPEN_CARD, &Open, sizeof(Open));
    for (WORD c = 0; c < OX6_CHAIRS; ++c)
        if (IsPlayer(table, c) && !hand.bOpened[c]) return;
    Settle(table);
}

void Ox6TableGame::Settle(Table& table) {
    const Hand& hand = m_Hands[table.wTableID];
    const std::vector<int64> results = PayOut(table, CompareAll(table, hand.cbCards, hand.lStake));
    SettleHand(table, results, [this, &table, &hand, results] {
        OX6_CMD_S_GameEnd End;
        std::memset(&End, 0, sizeof(End));
        for (WORD c = 0; c < OX6_CHAIRS; ++c) {
            End.lResultScore[c] = results[c];
            if (!IsPlayer(table, c)) continue;
            std::memcpy(End.cbCardData[c], hand.cbCards[c], OX_TABLE_CARDS);
            End.cbCardType[c] = m_Logic.GetCardType(hand.cbCards[c], OX_TABLE_CARDS);
        }
        Broadcast(table, OX6_SUB_S_GAME_END, &End, sizeof(End));
        EndHand(table);
    });
}

void Ox6TableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX6_SUB_C_ADD_SCORE: {
            const auto Add = ReadGameRecord<OX6_CMD_C_AddScore>(pData, wDataSize);
            if (Add && Add->lStakeScore == m_Hands[table.wTableID].lStake)
                Stake(table, wChairID);
            break;
        }
        case OX6_SUB_C_OPEN_CARD: Open(table, wChairID); break;
        default: break;
    }
}

void Ox6TableGame::SendTableScene(Table& table, DWORD dwUserID, WORD) {
    OX6_CMD_S_Status Scene;
    Scene.lStakeScore = table.nPhase == PHASE_FREE ? m_Options.lTableStake : m_Hands[table.wTableID].lStake;
    SendOptionAndScene(dwUserID, table.nPhase == PHASE_FREE ? OX6_STATUS_FREE : OX6_STATUS_PLAYING, &Scene,
                       sizeof(Scene));
}

}  // namespace hallserver
