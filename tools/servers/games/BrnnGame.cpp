/*
 * Runs one table of a banker card game as a loop of free, betting and opening phases, with
 * requests and clock ticks acting on the same members between phase changes. The free phase
 * settles who holds the seat, the betting phase fixes the banker's score and collects bets into
 * m_Bets and m_lAreaTotal, and the opening turns cards and bets into one list of score changes.
 * That list goes to SettleRound, whose callback updates the road and the banker's totals and sends
 * the results. MaxJetton ties the phases together: a bet is accepted only while ten times the
 * stakes stays covered on both sides.
 */
#include "BrnnGame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ServerProtocol.h"

namespace hallserver {

namespace {

// 128 bits hold the product of a 64-bit score and a multiple, and sums of these, so limits and
// results are worked out exactly and narrowed once at the end.
typedef __int128 Wide;

const BYTE GS_FREE = 0;
const BYTE GS_PLAYING = 100;
const BYTE GS_PLAYING_2 = 101;


// Narrows by saturating: a value beyond the int64 range becomes the nearest end of it instead of
// wrapping to the other sign.
int64 Clamp64(Wide v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64>(v);
}

}  // namespace

// PlaceBet looks for an exact match in this list, which also refuses zero, negative and in-between
// amounts such as 300.
const int64 BrnnGame::kChipValues[7] = {100, 1000, 10000, 100000, 1000000, 5000000, 10000000};

BrnnGame::BrnnGame(WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host)
    : BetRoundGame(wChairCount, options, host) {}

// Works in units of possible loss, ten times a bet, and divides back at the end. With usable 5000,
// own bets 100, limit 1000, table bets 1700 and a banker score of 20000, the player has 5000 -
// 1000 = 4000 left and the banker 20000 - 17000 = 3000, so 3000 / 10 = 300 may be added. Index 0
// of both arrays is not read.
int64 BrnnGame::MaxJetton(int64 lUsable, int64 lLimit, const int64 lOwnBets[BRNN_AREA_COUNT + 1],
                          const int64 lAreaTotals[BRNN_AREA_COUNT + 1], int64 lBankerScore) {
    Wide ownPart = 0, tablePart = 0;
    for (int a = 1; a <= BRNN_AREA_COUNT; ++a) {
        ownPart += Wide(lOwnBets[a]) * kMostMultiple;
        tablePart += Wide(lAreaTotals[a]) * kMostMultiple;
    }
    const Wide bankerRoom = Wide(lBankerScore) - tablePart;
    Wide userRoom = Wide(lUsable) - ownPart;
    // The limit is scaled by ten as well, so that it can be compared with the banker's room in the
    // next step.
    if (userRoom / kMostMultiple > Wide(lLimit)) userRoom = Wide(lLimit) * kMostMultiple;
    const Wide result = std::min(userRoom, bankerRoom) / kMostMultiple;
    // Cover that is used up, or overdrawn on either side, gives 0 and not a negative limit.
    return result <= 0 ? 0 : Clamp64(result);
}

// ---- clock and phases ---------------------------------------------------------------------------

void BrnnGame::EnterFirstPhase() { EnterFree(); }

void BrnnGame::OnClock() {
    if (m_ePhase == PHASE_BET) FireBotBets();
}

// The default branch leads from the opening back to the free phase, and would do the same from
// PHASE_NONE.
void BrnnGame::NextPhase() {
    switch (m_ePhase) {
        case PHASE_FREE: EnterBet(); break;
        case PHASE_BET: EnterOpen(); break;
        default: EnterFree(); break;
    }
}

void BrnnGame::EnterFree() {
    // Must be read before the phase is overwritten: it tells ClearRound whether a round has just
    // been opened or the game is only starting.
    const bool bAfterRound = m_ePhase == PHASE_OPEN;
    m_ePhase = PHASE_FREE;
    BeginPhase(m_Options.nFreeMs);

    ClearRound(bAfterRound);
    m_dwHeldBanker = 0;
    // A qualifying bot is queued first if nobody is waiting, so that RotateBanker has a candidate.
    // The second call refills the queue to two after the rotation may have taken its front entry.
    BotsApply(1);
    RotateBanker();
    BotsApply(2);

    BRNN_CMD_S_GameFree Free;
    // Zeroing the whole record also clears any padding, so no leftover stack bytes are sent to
    // clients.
    std::memset(&Free, 0, sizeof(Free));
    Free.cbTimeLeft = TimeLeftSeconds();
    Broadcast(BRNN_SUB_S_GAME_FREE, &Free, sizeof(Free));
}

void BrnnGame::EnterBet() {
    m_ePhase = PHASE_BET;
    BeginPhase(m_Options.nBetMs);
    // The new slot has to exist before HoldStake, which books the banker's stake under
    // RoundSlot().
    NewRoundSlot();
    // The banker's whole score is held for the round: the table bets against no more.
    m_lBankerScore = m_dwBanker != 0 ? m_Host.RefreshScore(m_dwBanker) : 0;
    // If the hold fails the banker stays in the seat with a score of 0. MaxJetton then finds no
    // banker room, so the round runs without bets.
    if (m_lBankerScore > 0 && !m_Host.HoldStake(RoundSlot(), m_dwBanker, m_lBankerScore)) m_lBankerScore = 0;
    if (m_lBankerScore > 0) m_dwHeldBanker = m_dwBanker;

    BRNN_CMD_S_GameStart Start;
    std::memset(&Start, 0, sizeof(Start));
    Start.wBankerUser = m_dwBanker != 0 ? ChairOf(m_dwBanker) : BRNN_NO_CHAIR;
    Start.lBankerScore = m_lBankerScore;
    Start.cbTimeLeft = TimeLeftSeconds();
    // The first callback supplies a user's usable score, the second sends him the start record.
    // The banker gets the score read before the hold; one Start record serves everybody, with just
    // lSelfUsableScore rewritten per user.
    OpenBetting(
        [this](DWORD dwUserID) { return dwUserID == m_dwBanker ? m_lBankerScore : m_Host.RefreshScore(dwUserID); },
        [this, &Start](DWORD dwUserID, int64 lScore) {
            Start.lSelfUsableScore = lScore;
            SendGame(dwUserID, BRNN_SUB_S_GAME_START, &Start, sizeof(Start));
        },
        BotBetPlan{m_dwBanker, 0, 4, {100, 1000, 1000, 10000, 10000, 100000, 1000000}});
}

void BrnnGame::EnterOpen() {
    m_ePhase = PHASE_OPEN;
    BeginPhase(m_Options.nOpenMs);
    CountRound();

    DealCards(m_cbTableCards);
    // Collected in locals and copied into the callback below, because settling may finish later
    // than this method. m_LastResult keeps the previous round until then.
    RoundResult result;
    std::memcpy(result.cbTableCards, m_cbTableCards, sizeof(m_cbTableCards));
    result.dwBankerUserID = m_dwBanker;
    tagServerGameRecord record;
    for (int a = 1; a <= BRNN_AREA_COUNT; ++a) {
        BYTE cbMultiple = 1;
        // The banker's hand is passed first, so a return of 1 means the area's hand beats it; any
        // other value counts as a loss for the area.
        result.bAreaWin[a] = m_Logic.CompareCard(m_cbTableCards[0], BRNN_CARDS_PER_HAND, m_cbTableCards[a],
                                                 BRNN_CARDS_PER_HAND, &cbMultiple) == 1;
        result.cbMultiple[a] = cbMultiple;
        // The road record counts areas from 0, while bets and results count from 1.
        record.cbAreaWin[a - 1] = result.bAreaWin[a] ? 1 : 0;
    }

    // Example: a lone bettor has 100 on a winning area with multiple 3 and 1000 on a losing one
    // with multiple 2. His delta is 300 - 2000 = -1700 and the banker's is +1700.
    Wide bankerDelta = 0;
    for (const auto& entry : m_Bets) {
        Wide delta = 0;
        for (int a = 1; a <= BRNN_AREA_COUNT; ++a) {
            const Wide won = Wide(entry.second[a]) * result.cbMultiple[a];
            delta += result.bAreaWin[a] ? won : -won;
        }
        result.deltas[entry.first] = Clamp64(delta);
        // Takes the unclamped delta, so that the banker's sum is the exact opposite of all the
        // players' results before it is narrowed.
        bankerDelta -= delta;
    }
    result.lBankerDelta = Clamp64(bankerDelta);
    std::vector<SettleEntry> entries;
    for (const auto& entry : result.deltas) entries.push_back({entry.first, entry.second});
    // The banker cannot bet, so he is normally missing from deltas and is added here, with 0 if
    // nobody bet. The count check keeps a user from being entered twice.
    if (m_dwBanker != 0 && result.deltas.count(m_dwBanker) == 0) entries.push_back({m_dwBanker, result.lBankerDelta});
    if (m_dwHeldBanker != 0 && m_dwHeldBanker != m_dwBanker && result.deltas.count(m_dwHeldBanker) == 0)
        entries.push_back({m_dwHeldBanker, 0});
    // Shown once stored (or durably owed): the road too.
    SettleRound(entries, [this, result, record] {
        m_Records.push_back(record);
        while (m_Records.size() > kMaxRecords) m_Records.pop_front();
        // RotateBanker compares this round count with nBankerMaxRounds, so a round counts towards
        // the banker's term once its result has been stored.
        if (m_dwBanker != 0) {
            m_lBankerTotal = Clamp64(Wide(m_lBankerTotal) + result.lBankerDelta);
            ++m_nBankerRounds;
        }
        m_LastResult = result;

        BRNN_CMD_S_GameEnd End;
        std::memset(&End, 0, sizeof(End));
        End.cbTimeLeft = TimeLeftSeconds();
        std::memcpy(End.cbTableCards, m_cbTableCards, sizeof(m_cbTableCards));
        End.lBankerTotalScore = m_lBankerTotal;
        End.nBankerRounds = m_nBankerRounds;
        End.lSettleUpperRight = result.lBankerDelta;
        // The fields set above are the same for everybody; the ones set in the loop are
        // overwritten for each watcher before sending. A watcher without bets gets 0 for both
        // stake and result.
        for (DWORD dwUserID : Watchers()) {
            int64 lOwnBet = 0, lOwnResult = 0;
            auto bets = m_Bets.find(dwUserID);
            if (bets != m_Bets.end())
                for (int a = 1; a <= BRNN_AREA_COUNT; ++a) lOwnBet += bets->second[a];
            auto delta = result.deltas.find(dwUserID);
            if (delta != result.deltas.end()) lOwnResult = delta->second;
            // The banker's result is kept outside deltas, so it has to be filled in separately.
            if (dwUserID == m_dwBanker) lOwnResult = result.lBankerDelta;
            End.lSettleLowerLeft = lOwnBet;
            End.lSelfScore = lOwnResult;
            End.lSettleLowerRight = ScoreOf(dwUserID);
            SendGame(dwUserID, BRNN_SUB_S_GAME_END, &End, sizeof(End));
        }
    });
}

void BrnnGame::DealCards(BYTE cbCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND]) {
    // Preset cards serve one opening: the flag is cleared here and the next deal shuffles again.
    if (m_bPresetCards) {
        std::memcpy(cbCards, m_cbPresetCards, sizeof(m_cbPresetCards));
        m_bPresetCards = false;
        return;
    }
    std::vector<BYTE> deck;
    // A card byte has the colour in the high four bits and the value in the low four: colour 2
    // with value 11 is 0x2B. With the two jokers the deck has 54 cards.
    for (BYTE colour = 0; colour < 4; ++colour)
        for (BYTE value = 1; value <= 13; ++value) deck.push_back(static_cast<BYTE>(colour << 4 | value));
    deck.push_back(BRNN_SMALL_JOKER);
    deck.push_back(BRNN_BIG_JOKER);
    std::shuffle(deck.begin(), deck.end(), m_Random);
    // Hands are consecutive runs of the shuffled deck, so no card is dealt twice in a round.
    for (int h = 0; h < BRNN_TABLE_HANDS; ++h)
        for (int k = 0; k < BRNN_CARDS_PER_HAND; ++k) cbCards[h][k] = deck[h * BRNN_CARDS_PER_HAND + k];
}

// Copies the cards, so the caller's array need not outlive the call. A second call before the
// opening replaces the first.
void BrnnGame::SetNextCards(const BYTE cbCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND]) {
    std::memcpy(m_cbPresetCards, cbCards, sizeof(m_cbPresetCards));
    m_bPresetCards = true;
}

// ---- banker seat ---------------------------------------------------------------------------------

void BrnnGame::RotateBanker() {
    if (m_dwBanker != 0) {
        GameUserInfo banker;
        // The banker stays only if every condition holds. AtTable comes before the score test
        // because it fills the record that test reads.
        const bool bStays = !m_bBankerLeaving && m_nBankerRounds < m_Options.nBankerMaxRounds &&
                            AtTable(m_dwBanker, &banker) && banker.lScore >= m_Options.lApplyBankerCondition;
        if (bStays) return;
    }
    DWORD dwNext = 0;
    // Takes entries from the front until one qualifies. Entries that fail lose their place for
    // good, and a cancel is announced only for users still at the table, who have a chair to name.
    while (!m_Queue.empty() && dwNext == 0) {
        const DWORD dwUserID = m_Queue.front().dwUserID;
        m_Queue.erase(m_Queue.begin());
        GameUserInfo user;
        if (AtTable(dwUserID, &user) && user.lScore >= m_Options.lApplyBankerCondition)
            dwNext = dwUserID;
        else if (AtTable(dwUserID))
            BroadcastChair(BRNN_SUB_S_CANCEL_BANKER, dwUserID);
    }
    // Remembered before the seat is overwritten: going from no banker to no banker is not
    // announced, but an emptied seat is.
    const bool bHadBanker = m_dwBanker != 0;
    m_dwBanker = dwNext;
    m_nBankerRounds = 0;
    m_lBankerTotal = 0;
    m_bBankerLeaving = false;
    if (dwNext == 0 && !bHadBanker) return;

    BRNN_CMD_S_ChangeBanker Change;
    Change.wBankerUser = dwNext != 0 ? ChairOf(dwNext) : BRNN_NO_CHAIR;
    Change.lBankerScore = dwNext != 0 ? ScoreOf(dwNext) : 0;
    Broadcast(BRNN_SUB_S_CHANGE_BANKER, &Change, sizeof(Change));
}

// The loop tests the queue's real length and does not count calls, because Apply can refuse a bot
// without adding it.
void BrnnGame::BotsApply(size_t nQueueWanted) {
    std::vector<DWORD> candidates;
    for (DWORD dwBot : m_Bots)
        if (dwBot != m_dwBanker && QueueIndex(dwBot) < 0 && ScoreOf(dwBot) >= m_Options.lApplyBankerCondition)
            candidates.push_back(dwBot);
    std::shuffle(candidates.begin(), candidates.end(), m_BotRandom);
    for (size_t i = 0; i < candidates.size() && m_Queue.size() < nQueueWanted; ++i) Apply(candidates[i]);
}

// The request allowance is tested last, so an application refused for being a duplicate or for too
// low a score does not reach it.
void BrnnGame::Apply(DWORD dwUserID) {
    if (dwUserID == m_dwBanker || QueueIndex(dwUserID) >= 0) return;
    if (ScoreOf(dwUserID) < m_Options.lApplyBankerCondition) return;
    if (!TakeRequest(dwUserID, kRequestBanker, kMaxBankerRequestsPerRound)) return;
    m_Queue.push_back({dwUserID, false});
    BroadcastChair(BRNN_SUB_S_APPLY_BANKER, dwUserID);
}

// Serves both a waiting player and the sitting banker; for anybody else it does nothing.
void BrnnGame::Cancel(DWORD dwUserID) {
    const int nIndex = QueueIndex(dwUserID);
    if (nIndex >= 0) {
        m_Queue.erase(m_Queue.begin() + nIndex);
        BroadcastChair(BRNN_SUB_S_CANCEL_BANKER, dwUserID);
        return;
    }
    if (dwUserID != m_dwBanker) return;
    // The banker leaves the seat in the free phase, otherwise when the round is over.
    m_bBankerLeaving = true;
    if (m_ePhase == PHASE_FREE) RotateBanker();
}

void BrnnGame::Grab(DWORD dwUserID) {
    if (dwUserID == m_dwBanker) return;
    // Added in 128 bits, so large option values cannot overflow and let a grab through.
    if (Wide(ScoreOf(dwUserID)) < Wide(m_Options.lApplyBankerCondition) + m_Options.lGrabExtraScore) return;
    if (!TakeRequest(dwUserID, kRequestBanker, kMaxBankerRequestsPerRound)) return;
    // Looked up after the request has been accepted, so a refused grab leaves an existing queue
    // place alone.
    const int nIndex = QueueIndex(dwUserID);
    if (nIndex >= 0) m_Queue.erase(m_Queue.begin() + nIndex);
    // Behind entry 0 and behind those who grabbed before.
    size_t nAt = m_Queue.size();
    // Finds the first entry after the front that did not grab. With A, B (grabbed) and C waiting,
    // a grab by D gives A, B, D, C. In an empty queue the newcomer goes to the front.
    for (size_t i = 1; i < m_Queue.size(); ++i) {
        if (!m_Queue[i].bPriority) {
            nAt = i;
            break;
        }
    }
    m_Queue.insert(m_Queue.begin() + static_cast<std::ptrdiff_t>(nAt), QueueEntry{dwUserID, true});
    BroadcastChair(BRNN_SUB_S_COMPETE_BANKER, dwUserID);
}

// ---- bets ----------------------------------------------------------------------------------------------

int64 BrnnGame::GetMaxBet(DWORD dwUserID) const {
    if (m_ePhase != PHASE_BET || m_dwBanker == 0 || dwUserID == m_dwBanker) return 0;
    // Stands in for a player without bets, who is counted as having zero on each area.
    const Bets none = {};
    auto it = m_Bets.find(dwUserID);
    const Bets& own = it != m_Bets.end() ? it->second : none;
    return MaxJetton(UsableOf(dwUserID), m_Options.lUserLimitScore, own.data(), m_lAreaTotal.data(), m_lBankerScore);
}

// TakeBet comes last because it commits the stake; the tests before it leave nothing to undo. The
// largest chip times ten is 100000000, well within int64.
bool BrnnGame::PlaceBet(DWORD dwUserID, int nArea, int64 lAmount) {
    if (!IsArea(nArea)) return false;
    if (std::find(std::begin(kChipValues), std::end(kChipValues), lAmount) == std::end(kChipValues)) return false;
    if (lAmount > GetMaxBet(dwUserID)) return false;
    // The ledger holds what the bet can cost.
    if (!TakeBet(dwUserID, nArea, lAmount, lAmount * kMostMultiple)) return false;

    BRNN_CMD_S_PlaceJetton Bet;
    std::memset(&Bet, 0, sizeof(Bet));
    Bet.wChairID = ChairOf(dwUserID);
    Bet.cbJettonArea = static_cast<BYTE>(nArea);
    Bet.lJettonScore = lAmount;
    Broadcast(BRNN_SUB_S_PLACE_JETTON, &Bet, sizeof(Bet));
    return true;
}

// ---- the room's calls -------------------------------------------------------------------------------

bool BrnnGame::OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    // False is returned for a malformed request: a wrong size or an unreadable record. A
    // well-formed request that the rules refuse, such as a bet outside the betting phase, is
    // dropped with true.
    if (!BRNNRequestSizeOk(wSubCmdID, wDataSize)) return false;
    EnsureStarted();
    if (!IsWatching(dwUserID) || !AtTable(dwUserID)) return true;  // not at the game
    switch (wSubCmdID) {
        case BRNN_SUB_C_PLACE_JETTON: {
            const auto Request = ReadGameRecord<BRNN_CMD_C_PlaceJetton>(pData, wDataSize);
            if (!Request) return false;
            if (m_ePhase == PHASE_BET) PlaceBet(dwUserID, Request->cbJettonArea, Request->lJettonScore);
            return true;
        }
        case BRNN_SUB_C_APPLY_BANKER: Apply(dwUserID); return true;
        case BRNN_SUB_C_CANCEL_BANKER: Cancel(dwUserID); return true;
        case BRNN_SUB_C_GRAB_BANKER: Grab(dwUserID); return true;
        default: return true;
    }
}

void BrnnGame::OnUserLeaving(DWORD dwUserID) {
    // Told while the user still sits, so that clients can still name him.
    const int nIndex = QueueIndex(dwUserID);
    if (nIndex >= 0) {
        BroadcastChair(BRNN_SUB_S_CANCEL_BANKER, dwUserID);
        m_Queue.erase(m_Queue.begin() + nIndex);
    }
    LeaveRound(dwUserID);
    if (dwUserID == m_dwBanker) {
        // Outside the free phase the seat is kept until the round is settled, since its result
        // still needs this banker; the next EnterFree then replaces him.
        m_bBankerLeaving = true;
        if (m_ePhase == PHASE_FREE) RotateBanker();
    }
    // Bets already placed stay on the table and are settled.
}

void BrnnGame::SendScene(DWORD dwUserID) {
    EnsureStarted();
    GameUserInfo user;
    if (!AtTable(dwUserID, &user)) {
        // Not this game's table: an empty free scene.
        const std::vector<BYTE> scene(sizeof(BRNN_CMD_S_StatusFree), 0);
        SendFrameScene(dwUserID, GS_FREE, scene.data(), scene.size());
        return;
    }
    Watch(dwUserID);
    // Somebody who arrives during betting has no usable score yet and gets his current one. An
    // existing entry is kept, so asking for the scene again does not reset his limit.
    if (m_ePhase == PHASE_BET && m_Usable.count(dwUserID) == 0) m_Usable[dwUserID] = user.lScore;

    const WORD wBankerChair = m_dwBanker != 0 ? ChairOf(m_dwBanker) : BRNN_NO_CHAIR;
    // In the free phase the current score is shown. Later it is the figure fixed when betting
    // opened, which the bet limit is worked out from.
    const int64 lBankerScore = m_ePhase == PHASE_FREE ? (m_dwBanker != 0 ? ScoreOf(m_dwBanker) : 0) : m_lBankerScore;
    if (m_ePhase == PHASE_FREE) {
        BRNN_CMD_S_StatusFree Scene;
        std::memset(&Scene, 0, sizeof(Scene));
        Scene.cbTimeLeft = TimeLeftSeconds();
        Scene.lSelfUsableScore = user.lScore;
        Scene.wBankerUser = wBankerChair;
        Scene.wBankerRounds = static_cast<WORD>(m_nBankerRounds);
        Scene.lBankerTotalScore = m_lBankerTotal;
        Scene.lBankerScore = lBankerScore;
        Scene.lGrabExtraScore = m_Options.lGrabExtraScore;
        Scene.lApplyBankerCondition = m_Options.lApplyBankerCondition;
        Scene.lSelfLimitScore = m_Options.lUserLimitScore;
        SendFrameScene(dwUserID, StatusByte(), &Scene, sizeof(Scene));
    } else {
        BRNN_CMD_S_StatusPlay Scene;
        std::memset(&Scene, 0, sizeof(Scene));
        // The scene's array starts at 0 for area 1.
        for (int a = 1; a <= BRNN_AREA_COUNT; ++a) Scene.lAreaTotalScore[a - 1] = m_lAreaTotal[a];
        Scene.lSelfUsableScore = UsableOf(dwUserID);
        Scene.lApplyBankerCondition = m_Options.lApplyBankerCondition;
        Scene.lSelfLimitScore = m_Options.lUserLimitScore;
        // Cards of a round whose result waits for the store are not shown yet.
        if (m_ePhase == PHASE_OPEN && !IsWaitingForStore())
            std::memcpy(Scene.cbTableCards, m_cbTableCards, sizeof(m_cbTableCards));
        Scene.wBankerUser = wBankerChair;
        Scene.wBankerRounds = static_cast<WORD>(m_nBankerRounds);
        Scene.lBankerTotalScore = m_lBankerTotal;
        Scene.lBankerScore = lBankerScore;
        Scene.lGrabExtraScore = m_Options.lGrabExtraScore;
        Scene.cbTimeLeft = TimeLeftSeconds();
        Scene.cbGameStatus = StatusByte();
        SendFrameScene(dwUserID, StatusByte(), &Scene, sizeof(Scene));
    }

    // The road and the queue as the table knows them.
    std::vector<BYTE> road;
    // One byte per area, oldest round first; a full road of 100 rounds with four areas makes 400
    // bytes.
    for (const tagServerGameRecord& record : m_Records)
        road.insert(road.end(), record.cbAreaWin, record.cbAreaWin + BRNN_AREA_COUNT);
    SendGame(dwUserID, BRNN_SUB_S_SEND_RECORD, road.data(), road.size());
    // Replayed front to back, so that the receiver can rebuild the order. The message kind tells
    // grabs from plain applications.
    for (const QueueEntry& entry : m_Queue) {
        BRNN_CMD_S_ApplyBanker Apply;
        Apply.wApplyUser = ChairOf(entry.dwUserID);
        SendGame(dwUserID, entry.bPriority ? BRNN_SUB_S_COMPETE_BANKER : BRNN_SUB_S_APPLY_BANKER, &Apply,
                 sizeof(Apply));
    }
}

// ---- helpers -------------------------------------------------------------------------------------------

void BrnnGame::BroadcastChair(WORD wSubCmdID, DWORD dwUserID) {
    BRNN_CMD_S_ApplyBanker Record;
    Record.wApplyUser = ChairOf(dwUserID);
    Broadcast(wSubCmdID, &Record, sizeof(Record));
}

// The first match is enough: Apply refuses a user already queued and Grab removes his old entry
// before inserting the new one.
int BrnnGame::QueueIndex(DWORD dwUserID) const {
    for (size_t i = 0; i < m_Queue.size(); ++i)
        if (m_Queue[i].dwUserID == dwUserID) return static_cast<int>(i);
    return -1;
}

// PHASE_NONE is reported as free, like the free phase itself.
BYTE BrnnGame::StatusByte() const {
    switch (m_ePhase) {
        case PHASE_BET: return GS_PLAYING;
        case PHASE_OPEN: return GS_PLAYING_2;
        default: return GS_FREE;
    }
}

}  // namespace hallserver
