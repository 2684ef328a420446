/*
 * Runs the hands of the bull-bull table games: two games with a banker, for four and for two
 * chairs, and the games in which every hand meets every other. Each game keeps one hand per table,
 * indexed by table ID, and leads it through its phases. Requests, bot turns and phase timeouts all
 * end in the same actions, which ignore a call in the wrong phase or from a chair that has already
 * acted. The action that completes a phase starts the next one. The last opening settles the hand
 * through PayOut and SettleHand, whose callback sends the result and then ends the hand.
 */
#include "OxTableGames.h"

#include <cstring>

namespace hallserver {

// Tests the thresholds from the highest down, so the first match is the best multiple the type
// reaches; in another order a high type would stop at a lower multiple. Type 6 pays 1 and type 7
// pays 2, up to OX_VALUE_OXOX, where 3 begins.
int OxTypeMultiple(BYTE cbType) {
    if (cbType >= OX_FIVE_SMALL) return 5;
    if (cbType >= OX_FOUR_FLOWER) return 4;
    if (cbType >= OX_VALUE_OXOX) return 3;
    if (cbType >= 7) return 2;
    return 1;
}

// ---- the banker games --------------------------------------------------------------------------------

void OxBankerGame::OnPhaseTimeout(Table& table) {
    // Acting for the last missing player moves the table to its next phase. The loop compares with
    // the phase it began in and stops there, or the remaining chairs would be played in the new
    // phase before its clock had run.
    const int nPhase = table.nPhase;
    for (WORD c = 0; c < m_wChairCount && table.nPhase == nPhase; ++c) ActForPlayer(table, c);
}

void OxBankerGame::ActForPlayer(Table& table, WORD wChairID) {
    switch (table.nPhase) {
        case PHASE_CALL: Answer(table, wChairID, m_bClockCalls); break;  // the kind-159 client's clock calls
        // Index 3 is one of the four that StakeOffered accepts, so PlaceStake does not refuse the
        // amount. Chairs that have staked already, and the banker, are turned away by PlaceStake
        // itself.
        case PHASE_STAKE: PlaceStake(table, wChairID, OxBankerStake(MaxStake(table.wTableID), 3)); break;
        case PHASE_OPEN: Open(table, wChairID); break;
        default: break;
    }
}

// The banker may lose to every other player at once, a staker only to the banker. With a highest
// multiple of 5, a table stake of 100 and four players, a staker needs 500 and the banker 500 * 3
// = 1500.
int64 OxBankerGame::ScoreToPlay(int nPlayers, bool bBank) const {
    const int64 lMost = Times(kOxMostMultiple, m_Options.lTableStake);
    return bBank ? Times(lMost, nPlayers - 1) : lMost;
}

// A stake must equal one of the four amounts derived from the maximum; one that lies between two
// of them is refused, not rounded.
bool OxBankerGame::StakeOffered(int64 lMaxStake, int64 lStake) {
    for (int k = 0; k < 4; ++k)
        if (OxBankerStake(lMaxStake, k) == lStake) return true;
    return false;
}

void OxBankerGame::OnBotTurn(Table& table, WORD wChairID) {
    switch (table.nPhase) {
        // A bot's choices go through the same actions as a client's request, so they meet the same
        // checks and send the same broadcasts.
        case PHASE_CALL: Answer(table, wChairID, BotRandomBelow(2) == 0); break;
        case PHASE_STAKE: PlaceStake(table, wChairID, OxBankerStake(MaxStake(table.wTableID), BotRandomBelow(4))); break;
        case PHASE_OPEN: Open(table, wChairID); break;
        default: break;
    }
}

// ---- four players with a banker -----------------------------------------------------------------------

Ox4TableGame::Ox4TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : OxBankerGame(wTableCount, OX4_CHAIRS, options, host, false), m_Hands(wTableCount) {}

// A table ID out of range gives 0, which is also a valid chair, so the result alone does not tell
// the two cases apart.
WORD Ox4TableGame::GetBankerChair(WORD wTableID) const {
    return wTableID < m_Hands.size() ? m_Hands[wTableID].wBanker : 0;
}

int64 Ox4TableGame::GetStake(WORD wTableID, WORD wChairID) const {
    return wTableID < m_Hands.size() && wChairID < OX4_CHAIRS ? m_Hands[wTableID].lStakes[wChairID] : 0;
}

bool Ox4TableGame::HasActed(WORD wTableID, WORD wChairID) const {
    if (wTableID >= m_Hands.size() || wChairID >= OX4_CHAIRS) return false;
    const Hand& hand = m_Hands[wTableID];
    switch (GetPhase(wTableID)) {
        case PHASE_CALL: return hand.bAnswered[wChairID];
        // A stake of zero means not yet staked. The banker places none, so this stays false for
        // him through the whole phase.
        case PHASE_STAKE: return hand.lStakes[wChairID] != 0;
        case PHASE_OPEN: return hand.bOpened[wChairID];
        default: return false;
    }
}

bool Ox4TableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const { return Ox4RequestSizeOk(wSubCmdID, wDataSize); }

void Ox4TableGame::StartHand(Table& table) {
    // Clears the answers, stakes and openings of the last hand. Without this the guards in Answer,
    // PlaceStake and Open would take the players as having acted already.
    m_Hands[table.wTableID] = Hand();
    SetPhase(table, PHASE_CALL, m_Options.nCallMs);
    OX4_CMD_S_CallBanker Call;
    Call.wCallBankerCode = OX4_CALL_START;
    Broadcast(table, OX4_SUB_S_CALL_BANKER, &Call, sizeof(Call));
    PlanBotTurns(table, [](WORD) { return true; });
    // Comes last because acting for players who are gone may complete the phase; the phase, its
    // announcement and the bot turns have to be in place by then.
    ActForGone(table, [](WORD) { return true; });
}

// Records one answer per player, and the last one leads on to EnterStake. The first answer stands,
// since bAnswered turns away a second one, including that of the phase clock.
void Ox4TableGame::Answer(Table& table, WORD wChairID, bool bCall) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_CALL || !IsPlayer(table, wChairID) || hand.bAnswered[wChairID]) return;
    hand.bAnswered[wChairID] = true;
    hand.bCalled[wChairID] = bCall;
    OX4_CMD_S_CallBanker Call;
    // One number carries both answer and chair: chair 2 calling is sent as OX4_CALL_YES + 2, and
    // declining as OX4_CALL_NO + 2.
    Call.wCallBankerCode = static_cast<WORD>((bCall ? OX4_CALL_YES : OX4_CALL_NO) + wChairID);
    Broadcast(table, OX4_SUB_S_CALL_BANKER, &Call, sizeof(Call));
    for (WORD c = 0; c < OX4_CHAIRS; ++c)
        if (IsPlayer(table, c) && !hand.bAnswered[c]) return;
    EnterStake(table);
}

// Tells who owes a stake: the players except the banker. It means something only once EnterStake
// has drawn the banker, which is why PlaceStake checks the phase first.
bool Ox4TableGame::Stakes(const Table& table, WORD wChairID) const {
    return IsPlayer(table, wChairID) && wChairID != m_Hands[table.wTableID].wBanker;
}

void Ox4TableGame::EnterStake(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    std::vector<WORD> candidates;
    // Callers who can cover the bank come first. If chairs 0, 1 and 3 cover it and chairs 1 and 2
    // called, only chair 1 is a candidate; had just chair 2 called, the draw would be among 0, 1
    // and 3.
    for (WORD c = 0; c < OX4_CHAIRS; ++c)
        if (CoversBank(table, c) && hand.bCalled[c]) candidates.push_back(c);
    if (candidates.empty())
        for (WORD c = 0; c < OX4_CHAIRS; ++c)
            if (CoversBank(table, c)) candidates.push_back(c);
    // The draw needs a candidate, so this relies on at least one player of the hand covering the
    // bank.
    hand.wBanker = candidates[static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())))];
    // Kept in the hand, so the offered stakes, the check in PlaceStake and the scene all work from
    // the same figure.
    hand.lMaxStake = m_Options.lTableStake;

    SetPhase(table, PHASE_STAKE, m_Options.nStakeMs);
    OX4_CMD_S_GameStart Start;
    std::memset(&Start, 0, sizeof(Start));
    Start.lMaxStake = hand.lMaxStake;
    Start.wBankerChair = hand.wBanker;
    Broadcast(table, OX4_SUB_S_GAME_START, &Start, sizeof(Start));
    PlanBotTurns(table, [this, &table](WORD c) { return Stakes(table, c); });
    // The banker has nothing to do in this phase, so he is left out here as he is from the bot
    // turns.
    ActForGone(table, [this, &table](WORD c) { return Stakes(table, c); });
}

void Ox4TableGame::PlaceStake(Table& table, WORD wChairID, int64 lStake) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_STAKE || !Stakes(table, wChairID) || hand.lStakes[wChairID] != 0) return;
    // A refused amount changes nothing, and the player may still send another one until the phase
    // ends.
    if (!StakeOffered(hand.lMaxStake, lStake)) return;
    hand.lStakes[wChairID] = lStake;
    OX4_CMD_S_AddScore Add;
    std::memset(&Add, 0, sizeof(Add));
    Add.wStakeChair = wChairID;
    Add.lStake = lStake;
    Broadcast(table, OX4_SUB_S_ADD_SCORE, &Add, sizeof(Add));
    // Waits for the stakers alone. Counting the banker would hold the phase open for good, as his
    // stake remains zero.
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
        // The deck is cut by chair number, with empty chairs skipped but their cards left unused:
        // chair 2 gets the cards from index 2 * OX_TABLE_CARDS on, whoever else plays.
        for (int k = 0; k < OX_TABLE_CARDS; ++k) hand.cbCards[c][k] = deck[c * OX_TABLE_CARDS + k];
        std::memcpy(Cards.cbCards[c], hand.cbCards[c], OX_TABLE_CARDS);
    }
    SetPhase(table, PHASE_OPEN, m_Options.nOpenCardMs);
    Broadcast(table, OX4_SUB_S_SEND_CARD, &Cards, sizeof(Cards));
    // Bots wait for kDealMs on top of their turn, which leaves the deal its time before the first
    // of them opens.
    PlanBotTurns(table, [](WORD) { return true; }, kDealMs);
    ActForGone(table, [](WORD) { return true; });
}

// Marks one hand as open and tells the table. Openings may come in any order; the last one settles
// the hand within the same call.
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

// Compares the banker with each staker separately, so he can win from one and lose to another in
// the same hand. The stakers do not play against each other.
void Ox4TableGame::Settle(Table& table) {
    const Hand& hand = m_Hands[table.wTableID];
    std::vector<Payment> payments;
    for (WORD c = 0; c < OX4_CHAIRS; ++c) {
        if (!Stakes(table, c)) continue;
        BYTE cbType = 0;
        const int nResult = OxCompareHands(m_Logic, hand.cbCards[hand.wBanker], hand.cbCards[c], &cbType);
        // The type that OxCompareHands hands back sets the multiple: a stake of 20 decided by type
        // 7 moves 20 * 2 = 40.
        const int64 lAmount = hand.lStakes[c] * OxTypeMultiple(cbType);
        // The banker's hand is the first argument, so a result above zero has the staker pay him.
        // Any other result makes the banker pay.
        if (nResult > 0)
            payments.push_back({c, hand.wBanker, lAmount});
        else
            payments.push_back({hand.wBanker, c, lAmount});
    }
    const std::vector<int64> results = PayOut(table, payments);
    // The callback takes its own copy of results, because the local vector may be gone when it
    // runs. The table is held by reference and has to outlive the settlement.
    SettleHand(table, results, [this, &table, results] {
        OX4_CMD_S_GameEnd End;
        std::memset(&End, 0, sizeof(End));
        for (WORD c = 0; c < OX4_CHAIRS; ++c) End.lResult[c] = results[c];
        Broadcast(table, OX4_SUB_S_GAME_END, &End, sizeof(End));
        // Ends the hand only after the result has been broadcast, so the clients see the scores
        // before the table moves on.
        EndHand(table);
    });
}

// Only unpacks the request. Phase, chair and repeated actions are checked by Answer, PlaceStake
// and Open, so a late request falls through without effect.
void Ox4TableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4_SUB_C_CALL_BANKER: {
            const auto Call = ReadGameRecord<OX4_CMD_C_CallBanker>(pData, wDataSize);
            // Any answer other than OX4_ANSWER_CALL counts as declining the bank.
            if (Call) Answer(table, wChairID, Call->cbCallAnswer == OX4_ANSWER_CALL);
            break;
        }
        case OX4_SUB_C_ADD_SCORE: {
            const auto Add = ReadGameRecord<OX4_CMD_C_AddScore>(pData, wDataSize);
            if (Add) PlaceStake(table, wChairID, Add->lBetScore);
            break;
        }
        case OX4_SUB_C_OPEN_CARD: Open(table, wChairID); break;
        default: break;
    }
}

void Ox4TableGame::SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) {
    const Hand& hand = m_Hands[table.wTableID];
    // The user counts as watching when the chair he is shown belongs to somebody else. wChairID
    // must be a valid index into the table's players.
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
            // Zeroing the record first keeps stale stack bytes, padding included, from being sent
            // to the client.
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
        // Between hands there is nothing to restore, so the status goes out without a scene
        // record.
        default: SendOptionAndScene(dwUserID, OX_STATUS_FREE, nullptr, 0); break;
    }
}

}  // namespace hallserver

namespace hallserver {

// ---- two players with a banker --------------------------------------------------------------------------

Ox2TableGame::Ox2TableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : OxBankerGame(wTableCount, OX2_CHAIRS, options, host, true), m_Hands(wTableCount) {}

WORD Ox2TableGame::GetAskedChair(WORD wTableID) const { return wTableID < m_Hands.size() ? m_Hands[wTableID].wAsked : 0; }

WORD Ox2TableGame::GetBankerChair(WORD wTableID) const {
    return wTableID < m_Hands.size() ? m_Hands[wTableID].wBanker : 0;
}

int64 Ox2TableGame::GetStake(WORD wTableID, WORD wChairID) const {
    return wTableID < m_Hands.size() && wChairID < OX2_CHAIRS ? m_Hands[wTableID].lStakes[wChairID] : 0;
}

// Staking is read from the amount, opening from the flag. As in the four-chair game, the banker
// never shows as having staked.
bool Ox2TableGame::HasActed(WORD wTableID, WORD wChairID) const {
    if (wTableID >= m_Hands.size() || wChairID >= OX2_CHAIRS) return false;
    const Hand& hand = m_Hands[wTableID];
    switch (GetPhase(wTableID)) {
        case PHASE_STAKE: return hand.lStakes[wChairID] != 0;
        case PHASE_OPEN: return hand.bOpened[wChairID];
        default: return false;  // the call phase ends with the one answer
    }
}

bool Ox2TableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const { return Ox2RequestSizeOk(wSubCmdID, wDataSize); }

void Ox2TableGame::StartHand(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    hand = Hand();
    std::vector<WORD> players;
    for (WORD c = 0; c < OX2_CHAIRS; ++c)
        if (IsPlayer(table, c)) players.push_back(c);
    // Only one player is asked, drawn at random among those in the hand. His answer settles who
    // holds the bank, since a refusal passes it to the other chair.
    hand.wAsked = players[static_cast<size_t>(RandomBelow(static_cast<int>(players.size())))];
    SetPhase(table, PHASE_CALL, m_Options.nCallMs);
    OX2_CMD_S_CallBanker Call;
    Call.wAskedChair = hand.wAsked;
    Broadcast(table, OX2_SUB_S_CALL_BANKER, &Call, sizeof(Call));
    // The predicates keep a copy of the chair number, so they do not depend on a reference to the
    // stored hand.
    const WORD wAsked = hand.wAsked;
    PlanBotTurns(table, [wAsked](WORD c) { return c == wAsked; });
    ActForGone(table, [wAsked](WORD c) { return c == wAsked; });
}

void Ox2TableGame::Answer(Table& table, WORD wChairID, bool bCall) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_CALL || wChairID != hand.wAsked) return;
    // If chair 0 is asked and declines, chair 1 becomes the banker and chair 0 has to stake; if he
    // calls, it is the other way round.
    hand.wBanker = bCall ? wChairID : Other(wChairID);
    hand.lMaxStake = m_Options.lTableStake;
    // Leaving the call phase is also what blocks a second answer, as this game keeps no flag for
    // having answered.
    SetPhase(table, PHASE_STAKE, m_Options.nStakeMs);
    OX2_CMD_S_GameStart Start;
    Start.lMaxStake = hand.lMaxStake;
    Start.wBankerChair = hand.wBanker;
    Broadcast(table, OX2_SUB_S_GAME_START, &Start, sizeof(Start));
    const WORD wStaker = Other(hand.wBanker);
    PlanBotTurns(table, [wStaker](WORD c) { return c == wStaker; });
    ActForGone(table, [wStaker](WORD c) { return c == wStaker; });
}

// There is a single staker, so an accepted stake completes the phase at once, and the deal follows
// in the same call without a separate step.
void Ox2TableGame::PlaceStake(Table& table, WORD wChairID, int64 lStake) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_STAKE || wChairID != Other(hand.wBanker) || hand.lStakes[wChairID] != 0) return;
    if (!StakeOffered(hand.lMaxStake, lStake)) return;
    hand.lStakes[wChairID] = lStake;
    OX2_CMD_S_AddScore Add;
    Add.wStakeChair = wChairID;
    Add.lStake = lStake;
    // Sent before the cards, so the clients learn the stake before the hand that is played for it.
    Broadcast(table, OX2_SUB_S_ADD_SCORE, &Add, sizeof(Add));

    const std::vector<BYTE> deck = DealCards(table, {OX2_SMALL_JOKER, OX2_BIG_JOKER});
    OX2_CMD_S_SendCard Cards;
    // Both chairs are filled without asking IsPlayer, because this game needs both of them taken.
    // Chair 0 gets the first OX_TABLE_CARDS cards of the deck and chair 1 the next ones.
    for (WORD c = 0; c < OX2_CHAIRS; ++c)
        for (int k = 0; k < OX_TABLE_CARDS; ++k) Cards.cbCards[c][k] = hand.cbCards[c][k] = deck[c * OX_TABLE_CARDS + k];
    SetPhase(table, PHASE_OPEN, m_Options.nOpenCardMs);
    Broadcast(table, OX2_SUB_S_SEND_CARD, &Cards, sizeof(Cards));
    PlanBotTurns(table, [](WORD) { return true; }, kDealMs);
    ActForGone(table, [](WORD) { return true; });
}

// Opens one hand and, when the other is open too, settles the hand here instead of in a method of
// its own.
void Ox2TableGame::Open(Table& table, WORD wChairID) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_OPEN || !IsPlayer(table, wChairID) || hand.bOpened[wChairID]) return;
    hand.bOpened[wChairID] = true;
    OX2_CMD_S_OpenCard Open;
    Open.wOpenChair = wChairID;
    // A type above zero is reported as having a bull. It is worked out from the dealt cards, not
    // taken from the client.
    Open.cbHasBull = m_Logic.GetCardType(hand.cbCards[wChairID], OX_TABLE_CARDS) > 0 ? 1 : 0;
    Broadcast(table, OX2_SUB_S_OPEN_CARD, &Open, sizeof(Open));
    for (WORD c = 0; c < OX2_CHAIRS; ++c)
        if (!hand.bOpened[c]) return;

    const WORD wPlayer = Other(hand.wBanker);
    BYTE cbType = 0;
    const int nResult = OxCompareHands(m_Logic, hand.cbCards[hand.wBanker], hand.cbCards[wPlayer], &cbType);
    // Only the player opposite the banker has staked, so his stake is the base. With 50 staked and
    // a type that pays 4, the loser pays 200.
    const int64 lAmount = hand.lStakes[wPlayer] * OxTypeMultiple(cbType);
    const std::vector<int64> results =
        PayOut(table, {nResult > 0 ? Payment{wPlayer, hand.wBanker, lAmount} : Payment{hand.wBanker, wPlayer, lAmount}});
    // Here hand is a reference into m_Hands, so the stored hand must stay unchanged until the
    // callback has copied its cards. EndHand is therefore the last step in it.
    SettleHand(table, results, [this, &table, &hand, results] {
        OX2_CMD_S_GameEnd End;
        std::memset(&End, 0, sizeof(End));
        for (WORD c = 0; c < OX2_CHAIRS; ++c) End.lResult[c] = results[c];
        // Copies as many bytes as the record holds, which requires the hand's card array to have
        // the same layout by chair and card.
        std::memcpy(End.cbCards, hand.cbCards, sizeof(End.cbCards));
        Broadcast(table, OX2_SUB_S_GAME_END, &End, sizeof(End));
        EndHand(table);
    });
}

void Ox2TableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX2_SUB_C_CALL_BANKER: {
            const auto Call = ReadGameRecord<OX2_CMD_C_CallBanker>(pData, wDataSize);
            if (Call) Answer(table, wChairID, Call->cbCallAnswer == OX2_ANSWER_CALL);
            break;
        }
        case OX2_SUB_C_ADD_SCORE: {
            const auto Add = ReadGameRecord<OX2_CMD_C_AddScore>(pData, wDataSize);
            if (Add) PlaceStake(table, wChairID, Add->lBetScore);
            break;
        }
        case OX2_SUB_C_OPEN_CARD: Open(table, wChairID); break;  // the server types the hand itself
        default: break;
    }
}

void Ox2TableGame::SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) {
    const Hand& hand = m_Hands[table.wTableID];
    switch (table.nPhase) {
        case PHASE_CALL: {
            // The call scene reuses the record of the broadcast: the asked chair is all that a
            // joining client needs in this phase.
            OX2_CMD_S_CallBanker Scene;
            Scene.wAskedChair = hand.wAsked;
            SendOptionAndScene(dwUserID, OX_STATUS_CALL, &Scene, sizeof(Scene));
            break;
        }
        case PHASE_STAKE: {
            OX2_CMD_S_StatusScore Scene;
            std::memset(&Scene, 0, sizeof(Scene));
            Scene.lMaxStake = hand.lMaxStake;
            for (WORD c = 0; c < OX2_CHAIRS; ++c) Scene.lStakes[c] = hand.lStakes[c];
            Scene.wBankerChair = hand.wBanker;
            SendOptionAndScene(dwUserID, OX_STATUS_SCORE, &Scene, sizeof(Scene));
            break;
        }
        case PHASE_OPEN: {
            OX2_CMD_S_StatusPlay Scene;
            std::memset(&Scene, 0, sizeof(Scene));
            Scene.lMaxStake = hand.lMaxStake;
            for (WORD c = 0; c < OX2_CHAIRS; ++c) {
                Scene.lStakes[c] = hand.lStakes[c];
                Scene.cbOpened[c] = hand.bOpened[c] ? 1 : 0;
            }
            Scene.wBankerChair = hand.wBanker;
            SendOptionAndScene(dwUserID, OX_STATUS_PLAY, &Scene, sizeof(Scene));
            break;
        }
        default: SendOptionAndScene(dwUserID, OX_STATUS_FREE, nullptr, 0); break;
    }
}

// ---- comparing all hands -------------------------------------------------------------------------------

OxCompareAllGame::OxCompareAllGame(WORD wTableCount, WORD wChairCount, const RoomGameOptions& options,
                                   RoomGameHost& host, BYTE cbSmallJoker, BYTE cbBigJoker)
    : TableGame(wTableCount, wChairCount, options, host),
      m_cbSmallJoker(cbSmallJoker),
      m_cbBigJoker(cbBigJoker),
      m_Hands(wTableCount) {}

// Gives the chair drawn in StartHand, or 0 for a table ID out of range.
WORD OxCompareAllGame::GetStartChair(WORD wTableID) const {
    return wTableID < m_Hands.size() ? m_Hands[wTableID].wStart : 0;
}

bool OxCompareAllGame::HasActed(WORD wTableID, WORD wChairID) const {
    if (wTableID >= m_Hands.size() || wChairID >= m_wChairCount) return false;
    const Hand& hand = m_Hands[wTableID];
    switch (GetPhase(wTableID)) {
        case PHASE_STAKE: return hand.bStaked[wChairID];
        case PHASE_OPEN: return hand.bOpened[wChairID];
        default: return false;
    }
}

void OxCompareAllGame::StartHand(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    hand = Hand();
    std::vector<WORD> players;
    for (WORD c = 0; c < m_wChairCount; ++c)
        if (IsPlayer(table, c)) players.push_back(c);
    // The start chair is drawn for the clients to show. It does not affect the deal, which goes by
    // chair number.
    hand.wStart = players[static_cast<size_t>(RandomBelow(static_cast<int>(players.size())))];
    hand.lStake = m_Options.lTableStake;
    // A bot has nothing to answer: its stake is the table's.
    for (WORD c : players) hand.bStaked[c] = IsBotPlayer(table, c);
    // With the bots already marked, the phase waits only for the other players, and no bot turns
    // are planned for it.
    SetPhase(table, PHASE_STAKE, m_Options.nStakeMs);
    SendStart(table, hand);
    ActForGone(table, [](WORD) { return true; });
}

// Takes no amount, because the hand has one stake for everybody. Comparing the sum a client sent
// with it is left to the derived game's OnPlayerRequest.
void OxCompareAllGame::Stake(Table& table, WORD wChairID) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_STAKE || !IsPlayer(table, wChairID) || hand.bStaked[wChairID]) return;
    hand.bStaked[wChairID] = true;
    for (WORD c = 0; c < m_wChairCount; ++c)
        if (IsPlayer(table, c) && !hand.bStaked[c]) return;
    EnterOpen(table);
}

void OxCompareAllGame::EnterOpen(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    const std::vector<BYTE> deck = DealCards(table, {m_cbSmallJoker, m_cbBigJoker});
    for (WORD c = 0; c < m_wChairCount; ++c) {
        if (!IsPlayer(table, c)) continue;
        for (int k = 0; k < OX_TABLE_CARDS; ++k) hand.cbCards[c][k] = deck[c * OX_TABLE_CARDS + k];
    }
    // The server waits kOpenExtraMs longer than the configured time, so a client that opens by
    // itself when its own clock ends can still get in before the timeout.
    SetPhase(table, PHASE_OPEN, m_Options.nOpenCardMs + kOpenExtraMs);
    // The derived game builds the record from the stored hand, so the cards must have been copied
    // into it before this call.
    SendCards(table, hand);
    PlanBotTurns(table, [](WORD) { return true; }, kDealMs);
    ActForGone(table, [](WORD) { return true; });
}

void OxCompareAllGame::Open(Table& table, WORD wChairID) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_OPEN || !IsPlayer(table, wChairID) || hand.bOpened[wChairID]) return;
    hand.bOpened[wChairID] = true;
    SendOpen(table, wChairID);
    for (WORD c = 0; c < m_wChairCount; ++c)
        if (IsPlayer(table, c) && !hand.bOpened[c]) return;
    Settle(table);
}

void OxCompareAllGame::Settle(Table& table) {
    const Hand& hand = m_Hands[table.wTableID];
    const std::vector<int64> results = PayOut(table, CompareAll(table, hand));
    // The callback reads the stored hand when it sends the end. EndHand follows SendEnd, since a
    // new hand would overwrite those cards.
    SettleHand(table, results, [this, &table, &hand, results] {
        SendEnd(table, hand, results);
        EndHand(table);
    });
}

// Makes one payment for each pair of players: four players give 6 payments, six give 15. A player
// may collect from one opponent and pay another; PayOut turns the list into one result per chair.
std::vector<TableGame::Payment> OxCompareAllGame::CompareAll(const Table& table, const Hand& hand) const {
    std::vector<Payment> payments;
    for (WORD a = 0; a < m_wChairCount; ++a) {
        // Starting above a meets each pair once and never compares a hand with itself.
        for (WORD b = static_cast<WORD>(a + 1); b < m_wChairCount; ++b) {
            if (!IsPlayer(table, a) || !IsPlayer(table, b)) continue;
            BYTE cbType = 0;
            const int nResult = OxCompareHands(m_Logic, hand.cbCards[a], hand.cbCards[b], &cbType);
            const int64 lAmount = hand.lStake * OxTypeMultiple(cbType);
            // A result above zero lets chair a collect; otherwise the higher chair b does. The
            // amount is the hand's stake times the multiple, so 100 at a multiple of 3 moves 300.
            payments.push_back(nResult > 0 ? Payment{b, a, lAmount} : Payment{a, b, lAmount});
        }
    }
    return payments;
}

// No player holds a bank here, so the banker's share is 0. Everybody can lose to all the others:
// with a highest multiple of 5, a stake of 100 and six players that is 500 * 5 = 2500.
int64 OxCompareAllGame::ScoreToPlay(int nPlayers, bool bBank) const {
    return bBank ? 0 : Times(Times(kOxMostMultiple, m_Options.lTableStake), nPlayers - 1);
}

// Stops as soon as one of the calls changes the phase. Otherwise the last stake made here would
// deal the cards, and the chairs after it would be opened at once.
void OxCompareAllGame::OnPhaseTimeout(Table& table) {
    const int nPhase = table.nPhase;
    for (WORD c = 0; c < m_wChairCount && table.nPhase == nPhase; ++c) ActForPlayer(table, c);
}

void OxCompareAllGame::ActForPlayer(Table& table, WORD wChairID) {
    if (table.nPhase == PHASE_STAKE) Stake(table, wChairID);
    else if (table.nPhase == PHASE_OPEN) Open(table, wChairID);
}

// A bot has no choice to make in these games, so its turn is the same as the clock acting for it.
void OxCompareAllGame::OnBotTurn(Table& table, WORD wChairID) { ActForPlayer(table, wChairID); }

// ---- four players comparing all hands ----------------------------------------------------------------

static_assert(OX4TB_CHAIRS <= OxCompareAllGame::kMostChairs, "a hand holds every chair");

Ox4TbTableGame::Ox4TbTableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : OxCompareAllGame(wTableCount, OX4TB_CHAIRS, options, host, OX4TB_SMALL_JOKER, OX4TB_BIG_JOKER) {}

bool Ox4TbTableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const {
    return Ox4TbRequestSizeOk(wSubCmdID, wDataSize);
}

void Ox4TbTableGame::SendStart(Table& table, const Hand& hand) {
    OX4TB_CMD_S_GameStart Start;
    Start.lBaseScore = hand.lStake;
    Start.wDealFirstChair = hand.wStart;
    Broadcast(table, OX4TB_SUB_S_GAME_START, &Start, sizeof(Start));
}

void Ox4TbTableGame::SendCards(Table& table, const Hand& hand) {
    OX4TB_CMD_S_SendCard Cards;
    std::memset(&Cards, 0, sizeof(Cards));
    // Chairs that do not play stay zeroed. This record has no list of who plays, unlike that of
    // the six-chair game.
    for (WORD c = 0; c < OX4TB_CHAIRS; ++c)
        if (IsPlayer(table, c)) std::memcpy(Cards.cbCards[c], hand.cbCards[c], OX_TABLE_CARDS);
    Broadcast(table, OX4TB_SUB_S_SEND_CARD, &Cards, sizeof(Cards));
}

void Ox4TbTableGame::SendOpen(Table& table, WORD wChairID) {
    OX4TB_CMD_S_OpenCard Open;
    std::memset(&Open, 0, sizeof(Open));
    Open.wOpenChair = wChairID;
    Broadcast(table, OX4TB_SUB_S_OPEN_CARD, &Open, sizeof(Open));
}

void Ox4TbTableGame::SendEnd(Table& table, const Hand& hand, const std::vector<int64>& results) {
    OX4TB_CMD_S_GameEnd End;
    std::memset(&End, 0, sizeof(End));
    for (WORD c = 0; c < OX4TB_CHAIRS; ++c) {
        // Filled for all chairs, so results needs OX4TB_CHAIRS entries.
        End.lResult[c] = results[c];
        std::memcpy(End.cbCards[c], hand.cbCards[c], OX_TABLE_CARDS);
    }
    Broadcast(table, OX4TB_SUB_S_GAME_END, &End, sizeof(End));
}

void Ox4TbTableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData,
                                     WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4TB_SUB_C_ADD_SCORE: {
            const auto Add = ReadGameRecord<OX4TB_CMD_C_AddScore>(pData, wDataSize);
            // The sum must match the hand's stake exactly. Another one is dropped without an
            // answer, and the chair remains unstaked.
            if (Add && Add->lBetScore == HandAt(table.wTableID).lStake)
                Stake(table, wChairID);
            break;
        }
        case OX4TB_SUB_C_OPEN_CARD: Open(table, wChairID); break;
        default: break;
    }
}

void Ox4TbTableGame::SendTableScene(Table& table, DWORD dwUserID, WORD) {
    OX4TB_CMD_S_StatusFree Scene;
    // While the table is free the stored hand is a past or empty one, so the configured stake is
    // shown instead.
    Scene.lBaseScore = table.nPhase == PHASE_FREE ? m_Options.lTableStake : HandAt(table.wTableID).lStake;
    // Staking and opening are both reported as OX_STATUS_CALL; the scene tells the client the
    // stake but not which of the two phases is running.
    SendOptionAndScene(dwUserID, table.nPhase == PHASE_FREE ? OX_STATUS_FREE : OX_STATUS_CALL, &Scene, sizeof(Scene));
}

}  // namespace hallserver
