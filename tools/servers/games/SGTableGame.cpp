/*
 * Plays three-card hands on the tables of a room, one player banking against the others. A hand
 * runs through three phases: StartHand asks who wants the bank, EnterChip draws the banker and
 * asks for chips, EnterOpen deals, and Settle pays once the hands are open. The last answer a
 * phase waits for starts the next step from within the same call. Requests, bots, timeouts and
 * absent players all end in Grab, PutChip and Open, which therefore check phase and chair
 * themselves. The running hand is kept by table, beside a record of the previous one that explains
 * the next start to each viewer.
 */
#include "SGTableGame.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "GameRecord.h"
#include "SGGameLogic.h"

namespace hallserver {

namespace {

// A ten is no picture, though SGCardPoint gives it zero points just like one.
bool IsPicture(BYTE cbCard) { return SGGameLogic::GetCardValue(cbCard) > 10; }

// The highest card: value first, then colour.
int HighCard(const BYTE cbCards[SG_HAND_CARDS]) {
    // The factor 16 keeps colour from outweighing value: value 12 with colour 3 gives 195, still
    // below value 13 with colour 0 at 208.
    int nBest = 0;
    for (int i = 0; i < SG_HAND_CARDS; ++i)
        nBest = std::max(nBest, SGGameLogic::GetCardValue(cbCards[i]) * 16 + SGGameLogic::GetCardColor(cbCards[i]));
    return nBest;
}

// Holds a value at the limits of the 32-bit message fields instead of letting it wrap: 3000000000
// becomes 2147483647.
std::int32_t ToInt32(int64 lValue) {
    return static_cast<std::int32_t>(std::max<int64>(std::numeric_limits<std::int32_t>::min(),
                                                     std::min<int64>(std::numeric_limits<std::int32_t>::max(), lValue)));
}

}  // namespace

// ---- the rules ---------------------------------------------------------------------------------------

BYTE SGCardPoint(BYTE cbCard) {
    const BYTE cbValue = SGGameLogic::GetCardValue(cbCard);
    return cbValue >= 10 ? 0 : cbValue;
}

// The point is filled in for every type, but decides only between ordinary hands. A seven, an
// eight and a king sum to 15, which makes point 5.
SGHandValue SGEvaluateHand(const BYTE cbCards[SG_HAND_CARDS]) {
    SGHandValue value;
    int nSum = 0, nPictures = 0;
    for (int i = 0; i < SG_HAND_CARDS; ++i) {
        nSum += SGCardPoint(cbCards[i]);
        nPictures += IsPicture(cbCards[i]) ? 1 : 0;
    }
    value.cbPoint = static_cast<BYTE>(nSum % 10);
    const BYTE cbValue = SGGameLogic::GetCardValue(cbCards[0]);
    // Tested before the pictures, so three kings count as three of a kind and not as a mere
    // picture hand.
    if (SGGameLogic::GetCardValue(cbCards[1]) == cbValue && SGGameLogic::GetCardValue(cbCards[2]) == cbValue)
        value.cbType = SG_TYPE_SPECIAL_HIGH;
    else if (nPictures == SG_HAND_CARDS)
        value.cbType = SG_TYPE_SPECIAL;
    else
        value.cbType = SG_TYPE_POINT;
    return value;
}

// Returns 1, -1 or 0 from one number per hand, so a stronger hand must have the larger SG_TYPE
// constant.
int SGCompareHands(const BYTE cbFirst[SG_HAND_CARDS], const BYTE cbNext[SG_HAND_CARDS]) {
    // A key that orders the hands: type, then point and pictures (ordinary hands), then the
    // highest card (three of a kind: all its cards have the one value, so the value decides).
    auto key = [](const BYTE* cards) {
        const SGHandValue value = SGEvaluateHand(cards);
        int nPictures = 0;
        for (int i = 0; i < SG_HAND_CARDS; ++i) nPictures += IsPicture(cards[i]) ? 1 : 0;
        const int nPoint = value.cbType == SG_TYPE_POINT ? value.cbPoint : 0;
        const int nPicturesKey = value.cbType == SG_TYPE_POINT ? nPictures : 0;
        // Each factor leaves room for the part below it: a point is at most 9, an ordinary hand
        // has at most two pictures, and the high card fits in 256. Nine, king, queen beats four,
        // five, king: both have point 9, but 9 * 4 + 2 = 38 is more than 9 * 4 + 1 = 37, and the
        // high card is not reached.
        return ((value.cbType * 16 + nPoint) * 4 + nPicturesKey) * 256 + HighCard(cards);
    };
    const int nFirst = key(cbFirst), nNext = key(cbNext);
    return nFirst > nNext ? 1 : nFirst < nNext ? -1 : 0;
}

// The winner's hand sets the multiple. ScoreToPlay and MostToLose reckon with kMostMultiple, so it
// has to cover the largest value returned here.
int SGHandMultiple(const SGHandValue& value) {
    if (value.cbType == SG_TYPE_SPECIAL_HIGH) return 6;
    if (value.cbType == SG_TYPE_SPECIAL) return 5;
    switch (value.cbPoint) {
        case 9: return 4;
        case 8: return 3;
        case 7: return 2;
        default: return 1;
    }
}

// ---- the dealer ----------------------------------------------------------------------------------------

SGTableGame::SGTableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : TableGame(wTableCount, SG_GAME_PLAYER, options, host), m_Hands(wTableCount), m_Past(wTableCount) {}

WORD SGTableGame::GetBankerChair(WORD wTableID) const {
    return wTableID < m_Hands.size() ? m_Hands[wTableID].wBanker : 0xFFFF;
}

int64 SGTableGame::GetChip(WORD wTableID, WORD wChairID) const {
    return wTableID < m_Hands.size() && wChairID < SG_GAME_PLAYER ? m_Hands[wTableID].lChips[wChairID] : 0;
}

// A chip of 0 means not yet staked, which works because PutChip raises each chip to at least 1.
// The banker stakes nothing and so does not count as having acted in PHASE_CHIP.
bool SGTableGame::HasActed(WORD wTableID, WORD wChairID) const {
    if (wTableID >= m_Hands.size() || wChairID >= SG_GAME_PLAYER) return false;
    const Hand& hand = m_Hands[wTableID];
    switch (GetPhase(wTableID)) {
        case PHASE_GRAB: return hand.bAnswered[wChairID];
        case PHASE_CHIP: return hand.lChips[wChairID] != 0;
        case PHASE_OPEN: return hand.bOpened[wChairID];
        default: return false;
    }
}

bool SGTableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const { return SGRequestSizeOk(wSubCmdID, wDataSize); }

// Chooses why the bank is being offered again, as seen by one viewer. A newcomer outranks a
// departure, and both outrank a banker with zero points: if one player was replaced by another
// since the last hand, those who watched it are told SG_REASON_JOINED. The person told is not
// counted as a newcomer to himself.
BYTE SGTableGame::GrabReason(const Table& table, DWORD dwTold) const {
    const Past& past = m_Past[table.wTableID];
    auto has = [](const std::vector<DWORD>& users, DWORD dwUserID) {
        return std::find(users.begin(), users.end(), dwUserID) != users.end();
    };
    // The table's first hand, or the first this person sees here: nothing has changed for him.
    if (!has(past.viewers, dwTold)) return SG_REASON_NONE;
    bool bJoined = false, bLeft = false;
    for (DWORD dwUserID : table.players)
        if (dwUserID != 0 && dwUserID != dwTold && !has(past.players, dwUserID)) bJoined = true;
    for (DWORD dwUserID : past.players)
        if (!has(table.players, dwUserID)) bLeft = true;
    if (bJoined) return SG_REASON_JOINED;
    if (bLeft) return SG_REASON_LEFT;
    return past.bBankerZero ? SG_REASON_ZERO_BANKER : SG_REASON_NONE;
}

void SGTableGame::StartHand(Table& table) {
    // Clears the answers, chips and openings of the last hand; left standing, they would make
    // Grab, PutChip and Open refuse the new ones.
    m_Hands[table.wTableID] = Hand();
    SG_CMD_S_GameBanker Start;
    std::memset(&Start, 0, sizeof(Start));
    Start.cbTimeLeave = static_cast<BYTE>(std::min(99, std::max(0, m_Options.nCallMs / 1000)));
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) Start.cbPlayStatus[c] = IsPlayer(table, c) ? 1 : 0;
    // Set before anyone can act, because Grab ignores answers outside PHASE_GRAB. The table waits
    // kLateMs longer than the clock told to the clients, so an answer sent at the last moment
    // still counts.
    SetPhase(table, PHASE_GRAB, m_Options.nCallMs + kLateMs);
    // Sent one by one and not broadcast, since the reason differs between viewers.
    for (DWORD dwUserID : table.viewers) {
        Start.cbReason = GrabReason(table, dwUserID);
        SendGame(dwUserID, SG_SUB_S_GAME_BANKER, &Start, sizeof(Start));
    }
    PlanBotTurns(table, [](WORD) { return true; });
    // Kept last: an answer given here can be the one still missing and move the table on to the
    // chips.
    ActForGone(table, [](WORD) { return true; });
}

void SGTableGame::Grab(Table& table, WORD wChairID, bool bGrab) {
    Hand& hand = m_Hands[table.wTableID];
    // Late, repeated and onlookers' answers are dropped silently; the first answer stands.
    if (table.nPhase != PHASE_GRAB || !IsPlayer(table, wChairID) || hand.bAnswered[wChairID]) return;
    hand.bAnswered[wChairID] = true;
    hand.bGrabbed[wChairID] = bGrab;
    SG_CMD_S_ChangeInfo Info;
    std::memset(&Info, 0, sizeof(Info));
    Info.cbGrab = bGrab ? 1 : 0;
    Info.wChairID = wChairID;
    Broadcast(table, SG_SUB_S_CHANGE_INFO, &Info, sizeof(Info));
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c)
        if (IsPlayer(table, c) && !hand.bAnswered[c]) return;
    EnterChip(table);
}

// Meaningful only once EnterChip has drawn the banker.
bool SGTableGame::PutsChips(const Table& table, WORD wChairID) const {
    return IsPlayer(table, wChairID) && wChairID != m_Hands[table.wTableID].wBanker;
}

// The lower of the hand's largest chip and one part in kChipParts of the score he began the hand
// with. With a table chip of 1000 and a part of 400 he may stake up to 400.
int64 SGTableGame::HighestChip(const Table& table, WORD wChairID) const {
    return std::max<int64>(1, std::min(m_Hands[table.wTableID].lMaxChip, table.startScores[wChairID] / kChipParts));
}

// Index 0 is the highest chip, 1 its half and any other its quarter, rounded down but never below
// 1: a highest chip of 10 offers 10, 5 and 2, one of 3 offers 3, 1 and 1.
int64 SGTableGame::OfferedChip(const Table& table, WORD wChairID, int nIndex) const {
    const int64 lFirst = HighestChip(table, wChairID);
    const int64 lChip = nIndex == 0 ? lFirst : nIndex == 1 ? lFirst / 2 : lFirst / 4;
    return std::max<int64>(1, lChip);
}

// Capped to what the 32-bit chip fields hold, so the limit applied to a hand is the one the
// clients are told.
int64 SGTableGame::TableChip() const {
    return std::min<int64>(m_Options.lTableStake, std::numeric_limits<std::int32_t>::max());
}

// The banker needs enough to pay each opponent the table's chip at the largest multiple: with four
// players and a chip of 100, 300 times kMostMultiple. Another player needs kChipParts, the least
// score whose part is still a chip of 1.
int64 SGTableGame::ScoreToPlay(int nPlayers, bool bBank) const {
    return bBank ? Times(Times(kMostMultiple, TableChip()), nPlayers - 1) : kChipParts;
}

// A banker pays every other player's highest chip at the most multiple; a player loses at most
// his own highest chip so.
int64 SGTableGame::MostToLose(int nPlayers, int64 lScore) const {
    const int64 lBank = ScoreToPlay(nPlayers, true);
    const int64 lChip = std::max<int64>(1, std::min(TableChip(), lScore / kChipParts));
    // The bank's cost counts only for a score that covers it; a smaller score is reckoned as a
    // plain player's.
    return std::max(lScore >= lBank ? lBank : 0, Times(lChip, kMostMultiple));
}

void SGTableGame::EnterChip(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    std::vector<WORD> candidates;
    // Wanting the bank is not enough: a player who grabbed without covering it is passed over.
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c)
        if (CoversBank(table, c) && hand.bGrabbed[c]) candidates.push_back(c);
    // Nobody suitable grabbed, so the draw is among everyone who covers the bank, including those
    // who passed.
    if (candidates.empty())
        for (WORD c = 0; c < SG_GAME_PLAYER; ++c)
            if (CoversBank(table, c)) candidates.push_back(c);
    // Needs at least one player who covers the bank, as the draw indexes the list. Banker and
    // largest chip must both be set before the bots and absent players are handled below, because
    // PutsChips and HighestChip read them.
    hand.wBanker = candidates[static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())))];
    hand.lMaxChip = TableChip();

    SG_CMD_S_BankerUser Banker;
    std::memset(&Banker, 0, sizeof(Banker));
    Banker.wBankerUser = hand.wBanker;
    Broadcast(table, SG_SUB_S_BANKER_USER, &Banker, sizeof(Banker));

    SetPhase(table, PHASE_CHIP, m_Options.nStakeMs);
    SG_CMD_S_ScoreInfo Score;
    std::memset(&Score, 0, sizeof(Score));
    Score.lMaxChip = ToInt32(hand.lMaxChip);
    Score.lMinChip = 1;
    Broadcast(table, SG_SUB_S_SCORE_INFO, &Score, sizeof(Score));
    PlanBotTurns(table, [this, &table](WORD c) { return PutsChips(table, c); });
    ActForGone(table, [this, &table](WORD c) { return PutsChips(table, c); });
}

void SGTableGame::PutChip(Table& table, WORD wChairID, int64 lChip) {
    Hand& hand = m_Hands[table.wTableID];
    // The banker and a second chip from the same chair are ignored.
    if (table.nPhase != PHASE_CHIP || !PutsChips(table, wChairID) || hand.lChips[wChairID] != 0) return;
    // The view hides its chips once one is pressed: every chip is answered, within his range.
    lChip = std::max<int64>(1, std::min(lChip, HighestChip(table, wChairID)));
    // At least 1 by now, which marks the chair as having staked, and at most the 32-bit limit from
    // TableChip, so the cast below loses nothing.
    hand.lChips[wChairID] = lChip;
    SG_CMD_S_UserChipin Chipin;
    std::memset(&Chipin, 0, sizeof(Chipin));
    Chipin.wChairID = wChairID;
    Chipin.lChipinScore = static_cast<DWORD>(lChip);
    Broadcast(table, SG_SUB_S_USER_CHIPIN, &Chipin, sizeof(Chipin));
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c)
        if (PutsChips(table, c) && hand.lChips[c] == 0) return;
    EnterOpen(table);
}

void SGTableGame::EnterOpen(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    const std::vector<BYTE> deck = DealCards(table, {});
    SG_CMD_S_SendCard Cards;
    std::memset(&Cards, 0, sizeof(Cards));
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        if (!IsPlayer(table, c)) continue;
        // Cards go by chair number, not by order of players: chair 2 gets cards 6 to 8 of the deck
        // even when chair 1 is empty.
        for (int k = 0; k < SG_HAND_CARDS; ++k) hand.cbCards[c][k] = deck[static_cast<size_t>(c * SG_HAND_CARDS + k)];
        std::memcpy(Cards.cbCardData[c], hand.cbCards[c], SG_HAND_CARDS);
    }
    // The time to open starts after the client's deal, so kDealMs is added to the clock.
    SetPhase(table, PHASE_OPEN, kDealMs + kOpenClockMs + kLateMs);
    Broadcast(table, SG_SUB_S_SEND_CARD, &Cards, sizeof(Cards));
    PlanBotTurns(table, [](WORD) { return true; }, kDealMs);
    ActForGone(table, [](WORD) { return true; });
}

void SGTableGame::Open(Table& table, WORD wChairID) {
    Hand& hand = m_Hands[table.wTableID];
    if (table.nPhase != PHASE_OPEN || !IsPlayer(table, wChairID) || hand.bOpened[wChairID]) return;
    hand.bOpened[wChairID] = true;
    const SGHandValue value = SGEvaluateHand(hand.cbCards[wChairID]);
    SG_CMD_S_OpenCard Open;
    std::memset(&Open, 0, sizeof(Open));
    Open.wChairID = wChairID;
    Open.cbCardPoint = value.cbPoint;
    Open.cbCardType = value.cbType;
    Broadcast(table, SG_SUB_S_OPEN_CARD, &Open, sizeof(Open));
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c)
        if (IsPlayer(table, c) && !hand.bOpened[c]) return;
    Settle(table);
}

void SGTableGame::Settle(Table& table) {
    const Hand& hand = m_Hands[table.wTableID];
    const BYTE* cbBanker = hand.cbCards[hand.wBanker];
    // The losers pay the banker first, then the banker pays the winners.
    std::vector<Payment> losers, winners;
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        if (!PutsChips(table, c)) continue;
        // An equal comparison goes to the banker. The winner's hand sets the price: a banker with
        // point 9 takes 400 for a chip of 100, while a player winning with point 8 receives 300.
        if (SGCompareHands(cbBanker, hand.cbCards[c]) >= 0)
            losers.push_back({c, hand.wBanker, hand.lChips[c] * SGHandMultiple(SGEvaluateHand(cbBanker))});
        else
            winners.push_back({hand.wBanker, c, hand.lChips[c] * SGHandMultiple(SGEvaluateHand(hand.cbCards[c]))});
    }
    losers.insert(losers.end(), winners.begin(), winners.end());
    const std::vector<int64> results = PayOut(table, losers);
    // The results are captured by copy because they are local here. The hand and cbBanker refer
    // into m_Hands and hold until StartHand resets that entry.
    SettleHand(table, results, [this, &table, &hand, cbBanker, results] {
        SG_CMD_S_GameEnd End;
        std::memset(&End, 0, sizeof(End));
        bool bGone = false;
        for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
            if (!IsPlayer(table, c)) continue;
            const SGHandValue value = SGEvaluateHand(hand.cbCards[c]);
            End.lResultScore[c] = ToInt32(results[c]);
            End.cbCardPoint[c] = value.cbPoint;
            End.cbCardType[c] = value.cbType;
            bGone = bGone || table.gone[c];
        }
        // The banker's leaving takes precedence over another player's.
        End.cbEndReason = table.gone[hand.wBanker] ? SG_END_BANKER_LEFT : bGone ? SG_END_USER_FLED : SG_END_NORMAL;
        Broadcast(table, SG_SUB_S_GAME_END, &End, sizeof(End));

        // Recorded before EndHand, so that GrabReason finds this hand when the next one starts.
        Past& past = m_Past[table.wTableID];
        past.players.clear();
        for (DWORD dwUserID : table.players)
            if (dwUserID != 0) past.players.push_back(dwUserID);
        past.viewers.assign(table.viewers.begin(), table.viewers.end());
        const SGHandValue banker = SGEvaluateHand(cbBanker);
        // Three tens or three pictures also sum to zero but are special types, so they do not
        // count as a zero banker.
        past.bBankerZero = banker.cbType == SG_TYPE_POINT && banker.cbPoint == 0;
        EndHand(table);
    });
}

void SGTableGame::OnPhaseTimeout(Table& table) {
    const int nPhase = table.nPhase;
    // Chairs that have already acted are refused by the methods themselves. The loop stops when
    // the phase changes: if chair 2's pass completes PHASE_GRAB, chair 3 must not have a chip put
    // for it at once in the new phase.
    for (WORD c = 0; c < SG_GAME_PLAYER && table.nPhase == nPhase; ++c) ActForPlayer(table, c);
}

// Plays the cautious choice for someone who does not act: pass the bank, stake the lowest offered
// chip, open the hand.
void SGTableGame::ActForPlayer(Table& table, WORD wChairID) {
    switch (table.nPhase) {
        case PHASE_GRAB: Grab(table, wChairID, false); break;
        case PHASE_CHIP:
            if (PutsChips(table, wChairID)) PutChip(table, wChairID, OfferedChip(table, wChairID, 2));
            break;
        case PHASE_OPEN:
            // Not before the client has dealt: its seat would show the last hand's cards.
            if (table.nPhaseElapsed < kDealMs)
                PlanActFor(table, wChairID, kDealMs);
            else
                Open(table, wChairID);
            break;
        default: break;
    }
}

// A bot grabs on one of two draws and stakes one of the three offered chips, through the same
// methods as a player.
void SGTableGame::OnBotTurn(Table& table, WORD wChairID) {
    switch (table.nPhase) {
        case PHASE_GRAB: Grab(table, wChairID, BotRandomBelow(2) == 0); break;
        case PHASE_CHIP:
            if (PutsChips(table, wChairID)) PutChip(table, wChairID, OfferedChip(table, wChairID, BotRandomBelow(3)));
            break;
        case PHASE_OPEN: Open(table, wChairID); break;
        default: break;
    }
}

void SGTableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case SG_SUB_C_GRAB_BANKER: {
            const auto Grab = ReadGameRecord<SG_CMD_C_GrabBanker>(pData, wDataSize);
            // The local record hides the method of the same name, hence this->. A value other than
            // 1 counts as a pass, and a record that cannot be read leaves the player unanswered.
            if (Grab) this->Grab(table, wChairID, Grab->cbGrab == 1);
            break;
        }
        case SG_SUB_C_CHIPIN: {
            const auto Chipin = ReadGameRecord<SG_CMD_C_Chipin>(pData, wDataSize);
            if (Chipin) PutChip(table, wChairID, Chipin->lChipinScore);
            break;
        }
        case SG_SUB_C_OPEN_CARD: Open(table, wChairID); break;  // the server values the hand itself
        default: break;
    }
}

void SGTableGame::SendTableScene(Table& table, DWORD dwUserID, WORD /*wChairID*/) {
    // The client offers its chips from the own score of the room's last score message about
    // him, and none may have come since he entered: the room tells him his score (him alone:
    // a client asking again and again must not flood the table).
    m_Host.TellGameUserScore(dwUserID);
    if (table.nPhase == PHASE_FREE) {
        SendOptionAndScene(dwUserID, SG_GS_FREE, nullptr, 0);
        return;
    }
    const Hand& hand = m_Hands[table.wTableID];
    SG_CMD_S_StatusPlay Scene;
    std::memset(&Scene, 0, sizeof(Scene));
    // Tells the client how to read the rest: during PHASE_GRAB no banker has been drawn, and
    // wBankerUser is just the value of a fresh hand.
    Scene.cbPhase = static_cast<BYTE>(table.nPhase);
    Scene.wBankerUser = hand.wBanker;
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        Scene.cbPlayStatus[c] = IsPlayer(table, c) ? 1 : 0;
        Scene.lChipinScore[c] = ToInt32(hand.lChips[c]);
        Scene.cbOpened[c] = hand.bOpened[c] ? 1 : 0;
    }
    SendOptionAndScene(dwUserID, SG_GS_PLAYING, &Scene, sizeof(Scene));
}

}  // namespace hallserver
