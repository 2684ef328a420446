/*
 * Runs the hands of a four-chair banker game in phases: calling, staking, opening, then
 * settlement. Requests, bot turns and timeouts all end in Answer, PlaceStake or Open, which check
 * phase, chair and repeats themselves and drop what does not fit. The last missing action moves
 * the table on within the same call, through EnterStake, EnterOpen or Settle. A hand's state sits
 * in m_Hands at the table's number until StartHand resets it.
 */
#include "OxTableGames.h"

#include <cstring>

namespace hallserver {

// The tests run from the highest type down and the first match decides: a type of 8 fails the
// first three, passes the test for 7 and gives 2.
int OxTypeMultiple(BYTE cbType) {
    if (cbType >= OX_FIVE_SMALL) return 5;
    if (cbType >= OX_FOUR_FLOWER) return 4;
    if (cbType >= OX_VALUE_OXOX) return 3;
    if (cbType >= 7) return 2;
    return 1;
}

// ---- four players with a banker -----------------------------------------------------------------------

Ox4TableGame::Ox4TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : TableGame(wTableCount, OX4_CHAIRS, options, host), m_Hands(wTableCount) {}

WORD Ox4TableGame::GetBankerChair(WORD wTableID) const {
    return wTableID < m_Hands.size() ? m_Hands[wTableID].wBanker : 0;
}

int64 Ox4TableGame::GetStake(WORD wTableID, WORD wChairID) const {
    return wTableID < m_Hands.size() && wChairID < OX4_CHAIRS ? m_Hands[wTableID].lStakes[wChairID] : 0;
}

bool Ox4TableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const { return Ox4RequestSizeOk(wSubCmdID, wDataSize); }

void Ox4TableGame::StartHand(Table& table) {
    // Clears the last hand's answers, stakes and openings; left in place, they would make this
    // hand's actions look like repeats and be dropped.
    m_Hands[table.wTableID] = Hand();
    SetPhase(table, PHASE_CALL, m_Options.nCallMs);
    OX4_CMD_S_CallBanker Call;
    Call.wCallBankerCode = OX4_CALL_START;
    Broadcast(table, OX4_SUB_S_CALL_BANKER, &Call, sizeof(Call));
    PlanBotTurns(table, [](WORD) { return true; });
    ActForGone(table, [](WORD) { return true; });
}

// Takes one answer per player and broadcasts it as a base code plus the chair: a pass from chair 2
// goes out as OX4_CALL_NO + 2.
void Ox4TableGame::Answer(Table& table, WORD wChairID, bool bCall) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_CALL || !IsPlayer(table, wChairID) || hand.bAnswered[wChairID]) return;
    hand.bAnswered[wChairID] = true;
    hand.bCalled[wChairID] = bCall;
    OX4_CMD_S_CallBanker Call;
    Call.wCallBankerCode = static_cast<WORD>((bCall ? OX4_CALL_YES : OX4_CALL_NO) + wChairID);
    Broadcast(table, OX4_SUB_S_CALL_BANKER, &Call, sizeof(Call));
    for (WORD c = 0; c < OX4_CHAIRS; ++c)
        if (IsPlayer(table, c) && !hand.bAnswered[c]) return;
    EnterStake(table);
}

// Meaningful only once EnterStake has drawn the banker; before that wBanker is 0 and chair 0 would
// be left out.
bool Ox4TableGame::Stakes(const Table& table, WORD wChairID) const {
    return IsPlayer(table, wChairID) && wChairID != m_Hands[table.wTableID].wBanker;
}

// Needs at least one player to draw from; Answer gets here only after a player's answer. If chairs
// 1 and 3 called, the candidates are {1, 3} and the draw picks index 0 or 1.
void Ox4TableGame::EnterStake(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    std::vector<WORD> candidates;
    for (WORD c = 0; c < OX4_CHAIRS; ++c)
        if (IsPlayer(table, c) && hand.bCalled[c]) candidates.push_back(c);
    if (candidates.empty())
        for (WORD c = 0; c < OX4_CHAIRS; ++c)
            if (IsPlayer(table, c)) candidates.push_back(c);
    hand.wBanker = candidates[static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())))];
    hand.lMaxStake = m_Options.lTableStake;

    SetPhase(table, PHASE_STAKE, m_Options.nStakeMs);
    OX4_CMD_S_GameStart Start;
    std::memset(&Start, 0, sizeof(Start));
    Start.lMaxStake = hand.lMaxStake;
    Start.wBankerChair = hand.wBanker;
    Broadcast(table, OX4_SUB_S_GAME_START, &Start, sizeof(Start));
    PlanBotTurns(table, [this, &table](WORD c) { return Stakes(table, c); });
    ActForGone(table, [this, &table](WORD c) { return Stakes(table, c); });
}

// A stake of 0 stands for not staked yet, here and in the wait for the others. The amount must
// equal one of the four offers exactly; any other is dropped without a reply.
void Ox4TableGame::PlaceStake(Table& table, WORD wChairID, int64 lStake) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_STAKE || !Stakes(table, wChairID) || hand.lStakes[wChairID] != 0) return;
    bool bOffered = false;
    for (int k = 0; k < 4; ++k) bOffered = bOffered || OxBankerStake(hand.lMaxStake, k) == lStake;
    if (!bOffered) return;
    hand.lStakes[wChairID] = lStake;
    OX4_CMD_S_AddScore Add;
    std::memset(&Add, 0, sizeof(Add));
    Add.wStakeChair = wChairID;
    Add.lStake = lStake;
    Broadcast(table, OX4_SUB_S_ADD_SCORE, &Add, sizeof(Add));
    // Stakes leaves the banker out, so with four players the third stake starts the deal.
    for (WORD c = 0; c < OX4_CHAIRS; ++c)
        if (Stakes(table, c) && hand.lStakes[c] == 0) return;
    EnterOpen(table);
}

void Ox4TableGame::EnterOpen(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    const std::vector<BYTE> deck = DealCards(table, {OX4_SMALL_JOKER, OX4_BIG_JOKER});
    OX4_CMD_S_SendCard Cards;
    std::memset(&Cards, 0, sizeof(Cards));
    for (WORD c = 0; c < OX4_CHAIRS; ++c) {
        if (!IsPlayer(table, c)) continue;
        // Each chair has a fixed block of the deck: with five cards a hand, chair 2 takes
        // positions 10 to 14. An empty chair's block stays unused.
        for (int k = 0; k < OX_TABLE_CARDS; ++k) hand.cbCards[c][k] = deck[c * OX_TABLE_CARDS + k];
        std::memcpy(Cards.cbCards[c], hand.cbCards[c], OX_TABLE_CARDS);
    }
    SetPhase(table, PHASE_OPEN, m_Options.nOpenCardMs);
    Broadcast(table, OX4_SUB_S_SEND_CARD, &Cards, sizeof(Cards));
    PlanBotTurns(table, [](WORD) { return true; }, kDealMs);
    ActForGone(table, [](WORD) { return true; });
}

// Sends the chair and no cards, since EnterOpen has already broadcast the hands.
void Ox4TableGame::Open(Table& table, WORD wChairID) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_OPEN || !IsPlayer(table, wChairID) || hand.bOpened[wChairID]) return;
    hand.bOpened[wChairID] = true;
    OX4_CMD_S_OpenCard Open;
    std::memset(&Open, 0, sizeof(Open));
    Open.wOpenChair = wChairID;
    Broadcast(table, OX4_SUB_S_OPEN_CARD, &Open, sizeof(Open));
    for (WORD c = 0; c < OX4_CHAIRS; ++c)
        if (IsPlayer(table, c) && !hand.bOpened[c]) return;
    Settle(table);
}

void Ox4TableGame::Settle(Table& table) {
    const Hand& hand = m_Hands[table.wTableID];
    std::vector<Payment> payments;
    for (WORD c = 0; c < OX4_CHAIRS; ++c) {
        if (!Stakes(table, c)) continue;
        BYTE cbType = 0;
        // The result is never 0, so the else branch is a real win for the player. cbType is the
        // winner's type whichever side that is: a stake of 200 with a winning bull 8 moves 400. A
        // payment names payer, receiver and amount.
        const int nResult = OxCompareHands(m_Logic, hand.cbCards[hand.wBanker], hand.cbCards[c], &cbType);
        const int64 lAmount = hand.lStakes[c] * OxTypeMultiple(cbType);
        if (nResult > 0)
            payments.push_back({c, hand.wBanker, lAmount});
        else
            payments.push_back({hand.wBanker, c, lAmount});
    }
    // The figures PayOut returns, not the raw payments, go to both SettleHand and the clients, so
    // the two agree.
    const std::vector<int64> results = PayOut(table, payments);
    SettleHand(table, results);
    OX4_CMD_S_GameEnd End;
    std::memset(&End, 0, sizeof(End));
    for (WORD c = 0; c < OX4_CHAIRS; ++c) End.lResult[c] = results[c];
    Broadcast(table, OX4_SUB_S_GAME_END, &End, sizeof(End));
    EndHand(table);
}

// Stops once the phase changes: if chair 1's pass was the last one missing, Answer has already
// entered the stake phase, and going on would make chairs 2 and 3 stake at once. Chairs that have
// acted are dropped by the repeat checks.
void Ox4TableGame::OnPhaseTimeout(Table& table) {
    const int nPhase = table.nPhase;
    for (WORD c = 0; c < OX4_CHAIRS && table.nPhase == nPhase; ++c) ActForPlayer(table, c);
}

// Passes, stakes the fourth offer or opens. The stake comes from the same OxBankerStake values
// that PlaceStake checks, so the two must stay in step.
void Ox4TableGame::ActForPlayer(Table& table, WORD wChairID) {
    const Hand& hand = m_Hands[table.wTableID];
    switch (table.nPhase) {
        case PHASE_CALL: Answer(table, wChairID, false); break;
        case PHASE_STAKE: PlaceStake(table, wChairID, OxBankerStake(hand.lMaxStake, 3)); break;
        case PHASE_OPEN: Open(table, wChairID); break;
        default: break;
    }
}

// Goes by the table's phase at the moment of the turn; a stake tried for the banker is dropped by
// PlaceStake.
void Ox4TableGame::OnBotTurn(Table& table, WORD wChairID) {
    const Hand& hand = m_Hands[table.wTableID];
    switch (table.nPhase) {
        case PHASE_CALL: Answer(table, wChairID, RandomBelow(2) == 0); break;
        case PHASE_STAKE: PlaceStake(table, wChairID, OxBankerStake(hand.lMaxStake, RandomBelow(4))); break;
        case PHASE_OPEN: Open(table, wChairID); break;
        default: break;
    }
}

// Chair and phase checks are left to the handlers. Any answer other than OX4_ANSWER_CALL counts as
// a pass.
void Ox4TableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4_SUB_C_CALL_BANKER: {
            OX4_CMD_C_CallBanker Call;
            if (OxReadRecord(pData, wDataSize, Call)) Answer(table, wChairID, Call.cbCallAnswer == OX4_ANSWER_CALL);
            break;
        }
        case OX4_SUB_C_ADD_SCORE: {
            OX4_CMD_C_AddScore Add;
            if (OxReadRecord(pData, wDataSize, Add)) PlaceStake(table, wChairID, Add.lBetScore);
            break;
        }
        case OX4_SUB_C_OPEN_CARD: Open(table, wChairID); break;
        default: break;
    }
}

// wChairID must be a valid chair, as it indexes the table's players; a user other than the hand's
// player there is marked as watching. Outside the three phases the free status goes out without a
// record.
void Ox4TableGame::SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) {
    const Hand& hand = m_Hands[table.wTableID];
    const bool bWatching = table.players[wChairID] != dwUserID;
    switch (table.nPhase) {
        case PHASE_CALL: {
            OX4_CMD_S_StatusCall Scene;
            std::memset(&Scene, 0, sizeof(Scene));
            Scene.cbWatching = bWatching ? 1 : 0;
            for (WORD c = 0; c < OX4_CHAIRS; ++c) Scene.cbPlaying[c] = IsPlayer(table, c) ? 1 : 0;
            SendOptionAndScene(dwUserID, OX_STATUS_CALL, &Scene, sizeof(Scene));
            break;
        }
        case PHASE_STAKE: {
            OX4_CMD_S_StatusScore Scene;
            std::memset(&Scene, 0, sizeof(Scene));
            for (WORD c = 0; c < OX4_CHAIRS; ++c) {
                Scene.cbPlaying[c] = IsPlayer(table, c) ? 1 : 0;
                Scene.lStakes[c] = hand.lStakes[c];
            }
            Scene.cbWatching = bWatching ? 1 : 0;
            Scene.lMaxStake = hand.lMaxStake;
            Scene.wBankerChair = hand.wBanker;
            SendOptionAndScene(dwUserID, OX_STATUS_SCORE, &Scene, sizeof(Scene));
            break;
        }
        case PHASE_OPEN: {
            OX4_CMD_S_StatusPlay Scene;
            std::memset(&Scene, 0, sizeof(Scene));
            for (WORD c = 0; c < OX4_CHAIRS; ++c) {
                Scene.cbPlaying[c] = IsPlayer(table, c) ? 1 : 0;
                Scene.lStakes[c] = hand.lStakes[c];
                Scene.cbOpened[c] = hand.bOpened[c] ? 1 : 0;
            }
            Scene.cbWatching = bWatching ? 1 : 0;
            Scene.lMaxStake = hand.lMaxStake;
            Scene.wBankerChair = hand.wBanker;
            SendOptionAndScene(dwUserID, OX_STATUS_PLAY, &Scene, sizeof(Scene));
            break;
        }
        default: SendOptionAndScene(dwUserID, OX_STATUS_FREE, nullptr, 0); break;
    }
}

}  // namespace hallserver
