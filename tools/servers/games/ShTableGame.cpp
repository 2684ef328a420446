/*
 * Ranks hands of one to five cards as a single comparable number and runs a two-player betting
 * game on that ranking, with one Hand record per table in m_Hands. StartHand fixes every card and
 * each player's limit up front; after that Stake books one action at a time, and CloseRound deals
 * the next card or cards, or ends the hand. Finish is reached from a closed last round, from a
 * round closed with a player all in, or from GiveUp, and hands the payment to the base.
 * Hand.wActing is the gate: stakes, requested give-ups, bot turns and timeouts count only for that
 * chair, and SH_NO_CHAIR stops them all.
 */
#include "ShTableGame.h"

#include <algorithm>
#include <cstring>

#include "ShGameLogic.h"

namespace hallserver {

namespace {

const ShGameLogic kLogic;

// Ace high.
int RankValue(BYTE cbCard) {
    // The ace counts 14 everywhere, so the straight ace to five needs its own test in ShHandKey.
    const int nValue = kLogic.GetCardValue(cbCard);
    return nValue == 1 ? 14 : nValue;
}

// Ordered by value, then colour: the card that settles a tie of face-up cards.
int CardOrder(BYTE cbCard) { return RankValue(cbCard) * 16 + kLogic.GetCardColor(cbCard); }

}  // namespace

// ---- the ranking -------------------------------------------------------------------------------------

unsigned ShHandKey(const BYTE* pCards, int nCount) {
    // Keeps the card loops and the five slots of the key within a hand's size.
    nCount = std::max(0, std::min(nCount, SH_HAND_CARDS));
    int counts[15] = {};
    for (int i = 0; i < nCount; ++i) ++counts[RankValue(pCards[i])];
    // The groups, largest first, then by value: (count, value).
    std::vector<std::pair<int, int>> groups;
    // Walking down from the ace leaves the groups in falling order of value, which the sort below
    // relies on.
    for (int v = 14; v >= 2; --v)
        if (counts[v] > 0) groups.push_back({counts[v], v});
    // The sort must be stable: it orders by count alone, and groups of equal count have to keep
    // their falling values. King, king, ace, seven, four becomes (2,13), (1,14), (1,7), (1,4).
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first > b.first; });

    int nCategory = SH_HIGH_CARD;
    int nStraightTop = 0;
    // Five groups mean five different values, so a spread of 4 from first to last proves a
    // straight. With the ace on top and a five next, the other three can only be 4, 3 and 2.
    if (nCount == SH_HAND_CARDS && groups.size() == SH_HAND_CARDS) {
        if (groups[0].second - groups[4].second == 4) nStraightTop = groups[0].second;
        if (groups[0].second == 14 && groups[1].second == 5) nStraightTop = 5;  // ace to five
    }
    bool bFlush = nCount == SH_HAND_CARDS;
    for (int i = 1; i < nCount && bFlush; ++i)
        bFlush = kLogic.GetCardColor(pCards[i]) == kLogic.GetCardColor(pCards[0]);
    // The order of the tests is the ranking from the top: a hand that fits several categories
    // takes the first, so a full house is not taken for three of a kind.
    if (nStraightTop && bFlush) nCategory = SH_STRAIGHT_FLUSH;
    else if (!groups.empty() && groups[0].first == 4) nCategory = SH_FOUR_OF_A_KIND;
    else if (groups.size() >= 2 && groups[0].first == 3 && groups[1].first == 2) nCategory = SH_FULL_HOUSE;
    else if (bFlush) nCategory = SH_FLUSH;
    else if (nStraightTop) nCategory = SH_STRAIGHT;
    else if (!groups.empty() && groups[0].first == 3) nCategory = SH_THREE_OF_A_KIND;
    else if (groups.size() >= 2 && groups[0].first == 2 && groups[1].first == 2) nCategory = SH_TWO_PAIRS;
    else if (!groups.empty() && groups[0].first == 2) nCategory = SH_ONE_PAIR;

    // Category, then five slots of four bits: the group values in order.
    unsigned nKey = static_cast<unsigned>(nCategory);
    // The category ends up above 20 bits of values, so it outweighs them all. A pair of kings with
    // ace, seven, four gives 0x1DE740: category 1, then 13, 14, 7, 4 and an empty slot.
    for (int slot = 0; slot < SH_HAND_CARDS; ++slot) {
        int nValue = 0;
        // A straight is told by its top card alone, the other slots staying 0. Ace to five carries
        // 5 and so ranks below a straight to the six, although it holds an ace.
        if (nStraightTop) nValue = slot == 0 ? nStraightTop : 0;
        else if (static_cast<size_t>(slot) < groups.size()) nValue = groups[static_cast<size_t>(slot)].second;
        nKey = nKey << 4 | static_cast<unsigned>(nValue);
    }
    return nKey;
}

// The shift drops the five value slots of four bits each, so it must change together with the slot
// count in ShHandKey.
ShHandCategory ShCategoryOf(unsigned nKey) { return static_cast<ShHandCategory>(nKey >> 20); }

int ShCompareHands(const BYTE* pFirst, const BYTE* pNext, int nCount) {
    const unsigned nFirst = ShHandKey(pFirst, nCount), nNext = ShHandKey(pNext, nCount);
    return nFirst > nNext ? 1 : nFirst < nNext ? -1 : 0;
}

// Both chairs must show the same number of cards, four at most. When the ranking ties, each side's
// highest single card by value and then colour decides; should even those be equal, chair 0 opens.
WORD ShOpeningChair(const BYTE pUp[SH_CHAIR_COUNT][SH_HAND_CARDS - 1], int nCount) {
    const int nOrder = ShCompareHands(pUp[0], pUp[1], nCount);
    if (nOrder != 0) return nOrder > 0 ? 0 : 1;
    int nBest[SH_CHAIR_COUNT] = {};
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c)
        for (int i = 0; i < nCount; ++i) nBest[c] = std::max(nBest[c], CardOrder(pUp[c][i]));
    return nBest[1] > nBest[0] ? 1 : 0;
}

// ---- the dealer ----------------------------------------------------------------------------------------

constexpr int ShTableGame::kRoundLimitBases[4];

ShTableGame::ShTableGame(WORD wTableCount, const RoomGameOptions& options, RoomGameHost& host)
    : TableGame(wTableCount, SH_CHAIR_COUNT, options, host), m_Hands(wTableCount) {}

WORD ShTableGame::GetActingChair(WORD wTableID) const {
    return wTableID < m_Hands.size() ? m_Hands[wTableID].wActing : SH_NO_CHAIR;
}

// Closing a round only moves lRound into lTable, so the sum does not change there. Finish leaves
// both fields alone, which keeps the last hand's stake readable until StartHand resets the record.
int64 ShTableGame::GetStake(WORD wTableID, WORD wChairID) const {
    if (wTableID >= m_Hands.size() || wChairID >= SH_CHAIR_COUNT) return 0;
    return m_Hands[wTableID].lTable[wChairID] + m_Hands[wTableID].lRound[wChairID];
}

int ShTableGame::GetDealtCount(WORD wTableID) const { return wTableID < m_Hands.size() ? m_Hands[wTableID].nDealt : 0; }

bool ShTableGame::RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const { return ShRequestSizeOk(wSubCmdID, wDataSize); }

// The game has no banker, so nothing is asked for the bank; a player needs the base.
int64 ShTableGame::ScoreToPlay(int, bool bBank) const { return bBank ? 0 : m_Options.lTableStake; }

// A player stakes up to his limit: his score, at most the table's limit.
int64 ShTableGame::MostToLose(int, int64 lScore) const {
    return std::min(lScore, Times(m_Options.lTableStake, kStakeLimitBases));
}

int64 ShTableGame::RoundLimit(const Hand& hand) const {
    // Two dealt cards give the first limit and five the last. With a base of 100 the limits are
    // 1000, 2000, 5000 and 10000.
    const int nRound = std::max(0, std::min(3, hand.nDealt - 2));
    return hand.lBase * kRoundLimitBases[nRound];
}

void ShTableGame::StartHand(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    // Clears stakes, flags and look counts of the table's last hand; the scores and cards below
    // fill it anew.
    hand = Hand();
    const std::vector<BYTE> deck = DealCards(table, {});
    hand.lBase = m_Options.lTableStake;
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) {
        // All five cards of both chairs are set here, chair 0 from deck places 0 to 4 and chair 1
        // from 5 to 9. Later deals only uncover them by raising nDealt. Card 0 is the face-down
        // one.
        for (int k = 0; k < SH_HAND_CARDS; ++k) hand.cbCards[c][k] = deck[static_cast<size_t>(c * SH_HAND_CARDS + k)];
        hand.lLimit[c] = std::min(table.startScores[c], hand.lBase * kStakeLimitBases);
        // The base counts towards the limit. With a base of 100 and a score of 400, lLimit is 400
        // and lTable 100, which leaves 300 to bet.
        hand.lTable[c] = std::min(hand.lBase, hand.lLimit[c]);
        hand.bAllIn[c] = hand.lTable[c] >= hand.lLimit[c];  // a score of no more than the base
    }
    hand.nDealt = 2;
    hand.lRoundLimit = RoundLimit(hand);
    BYTE cbUp[SH_CHAIR_COUNT][SH_HAND_CARDS - 1] = {{hand.cbCards[0][1]}, {hand.cbCards[1][1]}};
    hand.wActing = ShOpeningChair(cbUp, 1);
    // With one player at his limit already, there is nothing to bet: no chair acts, and CloseRound
    // below deals the rest and goes to the showdown.
    const bool bBetting = !hand.bAllIn[0] && !hand.bAllIn[1];
    if (!bBetting) hand.wActing = SH_NO_CHAIR;

    SH_CMD_S_GameStart Start;
    std::memset(&Start, 0, sizeof(Start));
    Start.wActingUser = hand.wActing;
    Start.lStakeLimit = hand.lBase * kStakeLimitBases;
    Start.lRoundLimit = hand.lRoundLimit;
    Start.lFollowScore = 0;
    Start.lBaseScore = hand.lBase;
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) Start.cbFaceUpCard[c] = hand.cbCards[c][1];
    for (DWORD dwUserID : table.viewers) {
        // Cleared for each viewer, because the record is reused: without this, one who holds no
        // chair would receive the face-down card of the player served before him.
        Start.cbHiddenCard = 0;
        for (WORD c = 0; c < SH_CHAIR_COUNT; ++c)
            if (table.players[c] == dwUserID) Start.cbHiddenCard = hand.cbCards[c][0];
        const std::vector<BYTE> bytes = ShEncode(Start);
        SendGame(dwUserID, SH_SUB_S_GAME_START, bytes.data(), bytes.size());
    }
    SetPhase(table, PHASE_BET, kActMs + kLateMs);
    if (!bBetting) {
        CloseRound(table);
        return;
    }
    // PlanTurn comes last, since it may end the whole hand at once when the player to act has
    // left.
    PlanTurn(table, 0);
}

// Sets the turn going for a chair that will not act by itself: a player who has left gives up
// immediately, a bot is scheduled with nExtraMs on top. For a person nothing is done here; his
// request or the phase clock ends the turn.
void ShTableGame::PlanTurn(Table& table, int nExtraMs) {
    const Hand& hand = m_Hands[table.wTableID];
    const WORD wActing = hand.wActing;
    if (!IsPlayer(table, wActing)) return;
    if (table.gone[wActing]) {
        ActForPlayer(table, wActing);
        return;
    }
    if (IsBotPlayer(table, wActing)) PlanBotTurn(table, wActing, nExtraMs);
}

// lStake is the player's whole stake in this round, not the amount he adds. It may not fall below
// what he has already put in, nor take his total over lLimit.
bool ShTableGame::StakeOk(const Hand& hand, WORD wChairID, int64 lStake, bool* pShowHand) const {
    const int64 lTable = hand.lTable[wChairID], lLimit = hand.lLimit[wChairID];
    const int64 lAllIn = lLimit - lTable;
    if (lStake < hand.lRound[wChairID] || lStake > lAllIn) return false;
    bool bOk = false;
    if (hand.bShowHand) {
        bOk = lStake == lAllIn;  // only a show hand answers a show hand
    } else if (lStake == lAllIn && (hand.nDealt >= 3 || lAllIn < hand.lFollow)) {
        bOk = true;  // show hand, or all he has when he cannot follow
    } else if (lStake == hand.lFollow) {
        bOk = true;  // follow (a pass while nobody has bet)
    } else {
        // The round limit binds the total, closed rounds included. With a base of 100, 100 in
        // closed rounds, a limit of 1000 and 800 to follow, 900 passes (100 + 900) and 1000 is
        // refused.
        for (int k = 1; k <= 3 && !bOk; ++k)
            bOk = lStake == hand.lFollow + k * hand.lBase && lTable + lStake <= hand.lRoundLimit;
    }
    // An add or a follow that lands exactly on the limit is a show hand too, even with two cards
    // dealt: with 300 left and a base of 100, an opening add of three bases sets the mark.
    if (pShowHand) *pShowHand = bOk && lStake == lAllIn;
    return bOk;
}

void ShTableGame::Stake(Table& table, WORD wChairID, int64 lStake) {
    Hand& hand = m_Hands[table.wTableID];
    bool bShowHand = false;
    // A stake that arrives late or out of turn is dropped without an answer.
    if (table.nPhase != PHASE_BET || wChairID != hand.wActing) return;
    if (!StakeOk(hand, wChairID, lStake, &bShowHand)) {
        AnswerRefused(table, wChairID);
        return;
    }
    const WORD wOther = static_cast<WORD>(1 - wChairID);
    hand.lRound[wChairID] = lStake;
    hand.bActed[wChairID] = true;
    if (bShowHand) {
        hand.bAllIn[wChairID] = true;
        hand.bShowHand = true;
    }
    // The maximum is needed because a show hand for less may lie below the stake to follow, which
    // must not shrink.
    hand.lFollow = std::max(hand.lFollow, lStake);
    // An all-in stake closes the round when the other is all in too or has already put in as much:
    // 200 against 500 closes it. Otherwise both must have acted with equal stakes, so that a first
    // pass still gives the other his turn.
    bool bClosed;
    if (hand.bAllIn[wChairID])
        bClosed = hand.bAllIn[wOther] || hand.lRound[wOther] >= lStake;
    else
        bClosed = hand.bActed[wOther] && hand.lRound[wOther] == lStake;
    // Set before the record is built, since the record names the next player. When the round
    // closes it names nobody, and the deal that follows tells who opens.
    hand.wActing = bClosed ? SH_NO_CHAIR : wOther;

    SH_CMD_S_AddScore Action;
    std::memset(&Action, 0, sizeof(Action));
    Action.wBetUser = wChairID;
    Action.wActingUser = hand.wActing;
    Action.lRoundStake = lStake;
    Action.lFollowScore = hand.lFollow;
    Action.cbShowHand = hand.bShowHand ? 1 : 0;
    const std::vector<BYTE> bytes = ShEncode(Action);
    Broadcast(table, SH_SUB_S_ADD_SCORE, bytes.data(), bytes.size());
    SetPhase(table, PHASE_BET, kActMs + kLateMs);  // the clients' clocks start anew
    if (bClosed)
        CloseRound(table);
    else
        PlanTurn(table, 0);
}

// Changes nothing in the hand: the same chair stays to act, with a fresh clock.
void ShTableGame::AnswerRefused(Table& table, WORD wChairID) {
    const Hand& hand = m_Hands[table.wTableID];
    // His view hid its panel when it sent the stake; an action record naming him to act brings it
    // back. It restates his round stake, or the other's show hand, which keeps its mark.
    const WORD wBetUser = hand.bShowHand ? static_cast<WORD>(1 - wChairID) : wChairID;
    SH_CMD_S_AddScore Action;
    std::memset(&Action, 0, sizeof(Action));
    Action.wBetUser = wBetUser;
    Action.wActingUser = wChairID;
    Action.lRoundStake = hand.lRound[wBetUser];
    Action.lFollowScore = hand.lFollow;
    Action.cbShowHand = hand.bShowHand ? 1 : 0;
    const std::vector<BYTE> bytes = ShEncode(Action);
    Broadcast(table, SH_SUB_S_ADD_SCORE, bytes.data(), bytes.size());
    SetPhase(table, PHASE_BET, kActMs + kLateMs);  // both views' clocks start anew
}

void ShTableGame::CloseRound(Table& table) {
    Hand& hand = m_Hands[table.wTableID];
    // The round stakes move to the closed ones before Finish or the next bets, as StakeOk measures
    // what a player has left from lTable.
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) {
        hand.lTable[c] += hand.lRound[c];
        hand.lRound[c] = 0;
        hand.bActed[c] = false;
    }
    hand.lFollow = 0;
    if (hand.nDealt >= SH_HAND_CARDS) {
        Finish(table, SH_NO_CHAIR);
        return;
    }
    // Also covers a player short of the other's stake, where only one of the two is all in. From
    // two cards, the loop deals two and then one.
    if (hand.bAllIn[0] || hand.bAllIn[1]) {
        // No more betting: the rest of the cards, two at most a deal, then the showdown.
        while (hand.nDealt < SH_HAND_CARDS) Deal(table, std::min(SH_MAX_SEND_COUNT, SH_HAND_CARDS - hand.nDealt), false);
        Finish(table, SH_NO_CHAIR);
        return;
    }
    Deal(table, 1, true);
    // The deal animation takes a moment before the bot's thinking starts.
    PlanTurn(table, 300);
}

// Uncovers the next nCount cards of each chair; the caller must keep nDealt + nCount within five.
// The best hand is worked out twice: before the new cards for the order of dealing, and after them
// for who opens the betting.
void ShTableGame::Deal(Table& table, int nCount, bool bBetting) {
    Hand& hand = m_Hands[table.wTableID];
    BYTE cbUp[SH_CHAIR_COUNT][SH_HAND_CARDS - 1] = {};
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c)
        for (int i = 1; i < hand.nDealt; ++i) cbUp[c][i - 1] = hand.cbCards[c][i];
    const WORD wFirst = ShOpeningChair(cbUp, hand.nDealt - 1);  // the deal begins with the best hand

    SH_CMD_S_SendCard Send;
    std::memset(&Send, 0, sizeof(Send));
    Send.wLastMostUser = wFirst;
    Send.cbSendCount = static_cast<BYTE>(nCount);
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c)
        for (int i = 0; i < nCount; ++i) Send.cbCardData[c][i] = hand.cbCards[c][hand.nDealt + i];
    // Raised only after the new cards were copied, which are read from the old nDealt, and before
    // the round limit and the opener, which depend on the new one.
    hand.nDealt += nCount;
    hand.lRoundLimit = RoundLimit(hand);
    WORD wActing = SH_NO_CHAIR;
    if (bBetting) {
        for (WORD c = 0; c < SH_CHAIR_COUNT; ++c)
            for (int i = 1; i < hand.nDealt; ++i) cbUp[c][i - 1] = hand.cbCards[c][i];
        wActing = ShOpeningChair(cbUp, hand.nDealt - 1);
    }
    hand.wActing = wActing;
    Send.lRoundLimit = hand.lRoundLimit;
    Send.wActingUser = wActing;
    const std::vector<BYTE> bytes = ShEncode(Send);
    Broadcast(table, SH_SUB_S_SEND_CARD, bytes.data(), bytes.size());
}

// Does not ask whose turn it is, so that a player who leaves can be given up at any moment of the
// betting. Requests are held to the turn in OnPlayerRequest.
void ShTableGame::GiveUp(Table& table, WORD wChairID) {
    if (table.nPhase != PHASE_BET || !IsPlayer(table, wChairID)) return;
    SH_CMD_S_GiveUp Record;
    Record.wGiveUpUser = wChairID;
    const std::vector<BYTE> bytes = ShEncode(Record);
    Broadcast(table, SH_SUB_S_GIVE_UP, bytes.data(), bytes.size());
    Finish(table, wChairID);
}

void ShTableGame::Finish(Table& table, WORD wGaveUp) {
    Hand& hand = m_Hands[table.wTableID];
    // From here on the phase clock, stakes and bot turns find no chair to act and do nothing.
    hand.wActing = SH_NO_CHAIR;
    int64 lStaked[SH_CHAIR_COUNT];
    // A give-up can come in mid-round, so the open round's stakes count as well.
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) lStaked[c] = hand.lTable[c] + hand.lRound[c];
    std::vector<Payment> payments;
    if (wGaveUp != SH_NO_CHAIR) {
        const WORD wWinner = static_cast<WORD>(1 - wGaveUp);
        // Only the matched part changes hands: with 300 staked by the one who gives up and 600 by
        // the other, 300 is paid; the other way round it is 300 too.
        payments.push_back({wGaveUp, wWinner, std::min(lStaked[wGaveUp], lStaked[wWinner])});
    } else {
        const int nOrder = ShCompareHands(hand.cbCards[0], hand.cbCards[1], SH_HAND_CARDS);
        // Equal hands make no payment, so each keeps his stake.
        if (nOrder != 0) {
            const WORD wWinner = nOrder > 0 ? 0 : 1, wLoser = static_cast<WORD>(1 - wWinner);
            payments.push_back({wLoser, wWinner, std::min(lStaked[wLoser], lStaked[wWinner])});
        }
    }
    // The callback gets its own copy of results and wGaveUp, but refers to the table and to the
    // hand in m_Hands, which must stay in place until it has run.
    const std::vector<int64> results = PayOut(table, payments);
    // The scores reach the clients before the result.
    SettleHand(table, results, [this, &table, &hand, wGaveUp, results] {
        SH_CMD_S_GameEnd End;
        std::memset(&End, 0, sizeof(End));
        for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) {
            End.lResultScore[c] = results[c];
            // A give-up ends the hand unseen: the face-down cards stay hidden.
            End.cbHiddenCard[c] = wGaveUp == SH_NO_CHAIR ? hand.cbCards[c][0] : 0;
        }
        const std::vector<BYTE> bytes = ShEncode(End);
        Broadcast(table, SH_SUB_S_GAME_END, bytes.data(), bytes.size());
        EndHand(table);
    });
}

void ShTableGame::OnPhaseTimeout(Table& table) {
    const WORD wActing = m_Hands[table.wTableID].wActing;
    if (wActing != SH_NO_CHAIR) ActForPlayer(table, wActing);
}

void ShTableGame::ActForPlayer(Table& table, WORD wChairID) { GiveUp(table, wChairID); }

int64 ShTableGame::BotChoice(Table& table, WORD wChairID) {
    const Hand& hand = m_Hands[table.wTableID];
    const WORD wOther = static_cast<WORD>(1 - wChairID);
    const unsigned nOwn = ShHandKey(hand.cbCards[wChairID], hand.nDealt);
    // Skips the other's face-down card, so the bot judges by what its opponent shows. The keys
    // compare although one covers a card less, as an empty slot counts 0.
    const unsigned nSeen = ShHandKey(hand.cbCards[wOther] + 1, hand.nDealt - 1);
    const int nStrength = ShCategoryOf(nOwn);
    const bool bBeaten = nSeen > nOwn;  // the other's face-up cards alone beat all of ours
    const int64 lAllIn = hand.lLimit[wChairID] - hand.lTable[wChairID];
    std::vector<int64> choices;
    if (hand.bShowHand) {
        if (!bBeaten && (nStrength >= SH_ONE_PAIR || BotRandomBelow(3) == 0)) choices.push_back(lAllIn);
    } else {
        const bool bToPay = hand.lFollow > hand.lRound[wChairID];
        // Gives up only when staying in costs something; a free pass is never thrown away.
        if (bBeaten && bToPay && BotRandomBelow(2) == 0) return -1;
        if (nStrength >= SH_TWO_PAIRS && hand.nDealt >= 3 && BotRandomBelow(3) == 0) choices.push_back(lAllIn);
        // One base for a pair, two for two pairs, three for anything better. With a pair, 100 to
        // follow and a base of 100, it tries 200, then 100.
        int nRaise = std::min(3, nStrength);
        if (nRaise == 0 && !bBeaten && BotRandomBelow(4) == 0) nRaise = 1;
        for (int k = nRaise; k >= 1; --k) choices.push_back(hand.lFollow + k * hand.lBase);
        choices.push_back(hand.lFollow);
        choices.push_back(lAllIn);  // all he has when he cannot follow
    }
    // The list runs from the boldest choice down and the first one the rules accept is played.
    // Without a show hand one always fits: the follow, or all he has when that is less. An empty
    // list answers a show hand by giving up.
    for (int64 lStake : choices)
        if (StakeOk(hand, wChairID, lStake, nullptr)) return lStake;
    return -1;
}

void ShTableGame::OnBotTurn(Table& table, WORD wChairID) {
    if (table.nPhase != PHASE_BET || wChairID != m_Hands[table.wTableID].wActing) return;
    const int64 lStake = BotChoice(table, wChairID);
    if (lStake < 0)
        GiveUp(table, wChairID);
    else
        Stake(table, wChairID, lStake);
}

void ShTableGame::OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case SH_SUB_C_ADD_SCORE: {
            const auto Request = ShReadAddScoreRequest(pData, wDataSize);
            if (Request) Stake(table, wChairID, Request->lRoundStake);
            break;
        }
        case SH_SUB_C_GIVE_UP:
            // Not his turn: his view's clock ran out on the other's.
            if (wChairID == m_Hands[table.wTableID].wActing) GiveUp(table, wChairID);
            break;
        case SH_SUB_C_OPEN_CARD: {
            // Each look is told to the table: a player's looks of a hand are capped, the rest dropped.
            int& nLooks = m_Hands[table.wTableID].nLooks[wChairID < SH_CHAIR_COUNT ? wChairID : 0];
            // For a chair out of range the reference above falls back to chair 0 only to stay
            // within the array; this test leaves before that count is touched.
            if (wChairID >= SH_CHAIR_COUNT || nLooks >= kMaxLooksPerHand) break;
            ++nLooks;
            SH_CMD_S_ShowCard Look;
            Look.wLookUser = wChairID;
            const std::vector<BYTE> bytes = ShEncode(Look);
            Broadcast(table, SH_SUB_S_SHOW_CARD, bytes.data(), bytes.size());
            break;
        }
        default: break;
    }
}

void ShTableGame::SendTableScene(Table& table, DWORD dwUserID, WORD /*wChairID*/) {
    if (table.nPhase == PHASE_FREE) {
        SendOptionAndScene(dwUserID, SH_GS_FREE, nullptr, 0);
        return;
    }
    const std::vector<BYTE> scene(SH_PLAY_SCENE_SIZE, 0);
    SendOptionAndScene(dwUserID, SH_GS_PLAYING, scene.data(), scene.size());
}

}  // namespace hallserver
