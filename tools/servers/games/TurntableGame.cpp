/*
 * Drives the turntable's rounds: NextPhase leads from the free phase to betting, to the result and
 * back, and clients' requests change bets only while betting is open. EnterBet fixes the multiples
 * that the draw, the scenes and the settlement all read. PlaceBet and ClearBets change the table's
 * bets together with the ledger's holds, and m_Held remembers who was held until the next free
 * phase. EnterResult draws the outcome, turns each player's bets into one net figure and hands the
 * figures to SettleRound; history and clients learn the outcome only in its callback.
 */
#include "TurntableGame.h"

#include <algorithm>
#include <cstring>

#include "ServerProtocol.h"

namespace hallserver {

namespace {

// 128 bits hold a 64-bit stake times an int multiple, summed over all areas, without overflow;
// only the end result is cut back to 64 bits.
typedef __int128 Wide;

// Saturates instead of wrapping: the comparisons run in 128 bits, so the cast sees only values
// that fit.
int64 Clamp64(Wide v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64>(v);
}

bool IsShark(int nKind) { return nKind == JSYS_AREA_SILVER_SHARK || nKind == JSYS_AREA_GOLD_SHARK; }

}  // namespace

TurntableGame::TurntableGame(WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host)
    : BetRoundGame(wChairCount, options, host) {}

// Adds up the runs that win the area. With a gold shark on both runs, a multiple of 48 and a prize
// of 70, the gold shark's area pays 70 + 48 = 118. nSecondSlot counts only with bSecondRun,
// because its resting value 0 is also a real slot of the ring.
int TurntableGame::AreaPayout(int nArea, const std::array<int, JSYS_AREA_COUNT>& nMultiple, int nFirstSlot,
                              int nSecondSlot, bool bSecondRun, int nGoldPrizeMultiple) {
    if (nArea < 0 || nArea >= JSYS_AREA_COUNT) return 0;
    JSYSGameLogic logic;
    int nPays = 0;
    // The prize takes the place of the area's multiple for the first run only; a prize of 0 falls
    // back to the multiple.
    if (logic.AreaWins(logic.TurnTableAnimal(nFirstSlot), nArea))
        nPays += nArea == JSYS_AREA_GOLD_SHARK && nGoldPrizeMultiple > 0 ? nGoldPrizeMultiple : nMultiple[nArea];
    if (bSecondRun && logic.AreaWins(logic.TurnTableAnimal(nSecondSlot), nArea)) nPays += nMultiple[nArea];
    return nPays;
}

// Payouts include the stake, hence nPays - 1. With 1000 on an area that pays 8 and 2000 on one
// that pays 0, the result is 7000 - 2000 = 5000.
int64 TurntableGame::Settle(const Bets& bets, const std::array<int, JSYS_AREA_COUNT>& nMultiple, int nFirstSlot,
                            int nSecondSlot, bool bSecondRun, int nGoldPrizeMultiple) {
    Wide delta = 0;
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        if (bets[a] <= 0) continue;
        const int nPays = AreaPayout(a, nMultiple, nFirstSlot, nSecondSlot, bSecondRun, nGoldPrizeMultiple);
        delta += Wide(bets[a]) * (nPays - 1);
    }
    return Clamp64(delta);
}

// ---- clock and phases ---------------------------------------------------------------------------

void TurntableGame::EnterFirstPhase() { EnterFree(); }

// The default takes both the end of the result phase and PHASE_NONE to the free phase.
void TurntableGame::NextPhase() {
    switch (m_ePhase) {
        case PHASE_FREE: EnterBet(); break;
        case PHASE_BET: EnterResult(); break;
        default: EnterFree(); break;
    }
}

void TurntableGame::OnClock() {
    if (m_ePhase == PHASE_BET) FireBotBets();
}

void TurntableGame::EnterFree() {
    // Read before m_ePhase is overwritten. It is false on the very first entry, when no round lies
    // behind.
    const bool bAfterRound = m_ePhase == PHASE_RESULT;
    m_ePhase = PHASE_FREE;
    BeginPhase(m_Options.nFreeMs);
    ClearRound(bAfterRound);
    // A name left here would put a zero entry for that player into the next round's settlement.
    m_Held.clear();

    JSYS_CMD_S_GameFree Free;
    Free.cbTimeLeft = TimeLeftSeconds();
    Broadcast(JSYS_SUB_S_GAME_FREE, &Free, sizeof(Free));
}

void TurntableGame::EnterBet() {
    m_ePhase = PHASE_BET;
    BeginPhase(m_Options.nBetMs);
    NewRoundSlot();
    // Fixed until the next EnterBet, so players are settled by the multiples they were shown.
    m_nMultiple = TurntableOdds::DrawMultiples(m_Random);

    JSYS_CMD_S_GameStart Start;
    // The struct goes out as raw bytes, so padding and unset fields must not carry leftovers of
    // the stack.
    std::memset(&Start, 0, sizeof(Start));
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) Start.nAreaMultiple[a] = m_nMultiple[a];
    Start.cbTimeLeft = TimeLeftSeconds();
    // One Start record serves every player, with only lUserGold changed before each send. The
    // callback holds it by reference and so may run only during this call.
    OpenBetting([this](DWORD dwUserID) { return m_Host.RefreshScore(dwUserID); },
                [this, &Start](DWORD dwUserID, int64 lScore) {
                    Start.lUserGold = lScore;
                    SendGame(dwUserID, JSYS_SUB_S_GAME_START, &Start, sizeof(Start));
                },
                BotBetPlan{0, 1, 3, {1000, 1000, 10000, 10000, 100000}});
}

// Draws a full result first and lets a preset replace parts of it; the second run and the prize
// are then worked out again from the final first slot.
void TurntableGame::DrawResult(RoundResult& result) {
    const TurntableOdds::Result drawn = TurntableOdds::DrawResult(m_Random, m_nMultiple);
    result.nFirstSlot = drawn.nFirstSlot;
    result.nSecondSlot = drawn.nSecondSlot;
    result.nGoldPrizeMultiple = drawn.nGoldPrizeMultiple;
    if (m_bPresetResult) {
        // Dropped before use, so a preset serves exactly one round.
        m_bPresetResult = false;
        if (JSYSGameLogic::IsSlot(m_nPresetFirst)) result.nFirstSlot = m_nPresetFirst;
        if (JSYSGameLogic::IsSlot(m_nPresetSecond)) result.nSecondSlot = m_nPresetSecond;
        if (m_nPresetPrize > 0) result.nGoldPrizeMultiple = m_nPresetPrize;
        // The draw leaves the prize at 0 unless it hit the gold shark itself. A preset gold shark
        // without a prize therefore gets the smallest one, 48; for other first slots it is set
        // back to 0 below.
        if (result.nGoldPrizeMultiple == 0) result.nGoldPrizeMultiple = TurntableOdds::kMinPrizeMultiple;
    }
    const int nFirst = m_Logic.TurnTableAnimal(result.nFirstSlot);
    // Taken from the final slot and not from the draw, since a preset may have turned an animal
    // into a shark or the reverse.
    result.bSecondRun = IsShark(nFirst);
    if (!result.bSecondRun) result.nSecondSlot = 0;
    if (nFirst != JSYS_AREA_GOLD_SHARK) result.nGoldPrizeMultiple = 0;
}

void TurntableGame::EnterResult() {
    m_ePhase = PHASE_RESULT;
    CountRound();
    RoundResult result;
    DrawResult(result);
    result.nMultiple = m_nMultiple;
    const int nFirst = m_Logic.TurnTableAnimal(result.nFirstSlot);
    const int nShowMs = nFirst == JSYS_AREA_GOLD_SHARK     ? kGoldSharkShowMs
                        : nFirst == JSYS_AREA_SILVER_SHARK ? kSilverSharkShowMs
                                                           : kAnimalShowMs;
    // nOpenMs already covers an animal's show, so only the extra time is added: 0 for an animal,
    // 28000 - 7500 = 20500 for the silver shark, 37000 - 7500 = 29500 for the gold one.
    BeginPhase(m_Options.nOpenMs + nShowMs - kAnimalShowMs);

    // Every bettor's result to the ledger in one group, whether or not he is still here; one who
    // cleared his bets gets his hold back.
    std::vector<SettleEntry> entries;
    for (const auto& entry : m_Bets) {
        const int64 lDelta = Settle(entry.second, result.nMultiple, result.nFirstSlot, result.nSecondSlot,
                                    result.bSecondRun, result.nGoldPrizeMultiple);
        result.deltas[entry.first] = lDelta;
        entries.push_back({entry.first, lDelta});
    }
    // ClearBets removes a player from m_Bets but not from m_Held, which is how he is found here.
    // One who cleared and bet again is in both and has his entry from the loop above.
    for (DWORD dwUserID : m_Held)
        if (m_Bets.count(dwUserID) == 0) entries.push_back({dwUserID, 0});
    // Shown once stored (or durably owed).
    SettleRound(entries, [this, result] {
        // result is captured by value, as this may run after EnterResult has returned.
        m_LastResult = result;
        m_History.push_back(result.nFirstSlot);
        while (m_History.size() > static_cast<size_t>(JSYS_HISTORY_COUNT)) m_History.pop_front();

        JSYS_CMD_S_GameEnd End;
        std::memset(&End, 0, sizeof(End));
        // Multiplied in 128 bits, so a huge limit saturates instead of overflowing; a negative
        // limit counts as 0.
        End.lRollingFigure = Clamp64(Wide(TurntableOdds::kMaxPrizeMultiple) * std::max<int64>(0, m_Options.lUserLimitScore));
        End.nSecondRun = result.bSecondRun ? 1 : 0;
        End.cbFirstSlot = static_cast<BYTE>(result.nFirstSlot);
        End.cbSecondSlot = static_cast<BYTE>(result.nSecondSlot);
        End.nGoldPrizeMultiple = result.nGoldPrizeMultiple;
        // Watchers without a bet are told 0. End is shared, so lUserWin must be set anew on each
        // pass.
        for (DWORD dwUserID : Watchers()) {
            auto delta = result.deltas.find(dwUserID);
            End.lUserWin = delta != result.deltas.end() ? delta->second : 0;
            SendGame(dwUserID, JSYS_SUB_S_GAME_END, &End, sizeof(End));
        }
    });
}

void TurntableGame::SetNextResult(int nFirstSlot, int nSecondSlot, int nGoldPrizeMultiple) {
    m_bPresetResult = true;
    m_nPresetFirst = nFirstSlot;
    m_nPresetSecond = nSecondSlot;
    m_nPresetPrize = nGoldPrizeMultiple;
}

// ---- bets ----------------------------------------------------------------------------------------------

int TurntableGame::GetAreaMultiple(int nArea) const {
    return nArea >= 0 && nArea < JSYS_AREA_COUNT ? m_nMultiple[nArea] : 0;
}

// Cheap checks come first, then the ledger's hold; only a held bet is noted and broadcast. IsArea
// must stay ahead of the limit check, which indexes m_lAreaTotal.
bool TurntableGame::PlaceBet(DWORD dwUserID, int nArea, int64 lAmount) {
    if (!IsArea(nArea) || lAmount < kMinBet) return false;
    if (!JSYSGameLogic::BetWithinLimits(lAmount, UsableOf(dwUserID), OwnTotal(dwUserID), GetUserBet(dwUserID, nArea),
                                        m_lAreaTotal[nArea], m_Options.lAreaLimitScore, m_Options.lUserLimitScore))
        return false;
    // The ledger holds the bet.
    if (!TakeBet(dwUserID, nArea, lAmount, lAmount)) return false;
    m_Held.insert(dwUserID);

    JSYS_CMD_S_PlayBet Bet;
    Bet.wChairID = ChairOf(dwUserID);
    Bet.nArea = nArea;
    Bet.lAmount = lAmount;
    Broadcast(JSYS_SUB_S_PLAY_BET, &Bet, sizeof(Bet));
    return true;
}

void TurntableGame::ClearBets(DWORD dwUserID) {
    auto it = m_Bets.find(dwUserID);
    // The bets are looked up first, so a clear without any bets does not use up one of the round's
    // clears.
    if (it == m_Bets.end() || !TakeRequest(dwUserID, kRequestClear, kMaxClearsPerRound)) return;
    JSYS_CMD_S_BetClear Clear;
    std::memset(&Clear, 0, sizeof(Clear));
    Clear.wChairID = ChairOf(dwUserID);
    // Must run before the erase, as it reads the amounts through the iterator. Subtracting exactly
    // the player's own amounts leaves the others' totals right.
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        Clear.lAreaAmount[a] = it->second[a];
        m_lAreaTotal[a] -= it->second[a];
    }
    m_Bets.erase(it);
    m_Host.VoidStakes(RoundSlot(), {dwUserID});
    Broadcast(JSYS_SUB_S_BET_CLEAR, &Clear, sizeof(Clear));
}

// ---- the room's calls -------------------------------------------------------------------------------

bool TurntableGame::OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    // False means a request of the wrong size or one that cannot be read. A well-formed request
    // that is refused, late or from someone not at the game still returns true.
    if (!JSYSRequestSizeOk(wSubCmdID, wDataSize)) return false;
    EnsureStarted();
    if (!IsWatching(dwUserID) || !AtTable(dwUserID)) return true;  // not at the game
    switch (wSubCmdID) {
        case JSYS_SUB_C_PLACE_BET: {
            const auto Request = ReadGameRecord<JSYS_CMD_C_PlaceBet>(pData, wDataSize);
            if (!Request) return false;
            // A zero amount (the renewal sends one for every area), a bet out of the rules or
            // beyond the round's cap is dropped; the client simply never sees it.
            if (m_ePhase == PHASE_BET) PlaceBet(dwUserID, Request->nArea, Request->lAmount);
            return true;
        }
        case JSYS_SUB_C_CLEAR_BET:
            if (m_ePhase == PHASE_BET) ClearBets(dwUserID);
            return true;
        default: return true;
    }
}

void TurntableGame::OnUserLeaving(DWORD dwUserID) { LeaveRound(dwUserID); }

// Fills from the oldest round on; places not yet used hold JSYS_NO_SLOT, because 0 would read as a
// slot.
void TurntableGame::FillHistory(int32_t nHistory[JSYS_HISTORY_COUNT]) const {
    for (int i = 0; i < JSYS_HISTORY_COUNT; ++i)
        nHistory[i] = static_cast<size_t>(i) < m_History.size() ? m_History[i] : JSYS_NO_SLOT;
}

void TurntableGame::SendScene(DWORD dwUserID) {
    EnsureStarted();
    GameUserInfo user;
    if (!AtTable(dwUserID, &user)) {
        // Not this game's table: an empty free scene.
        JSYS_CMD_S_StatusFree Scene;
        std::memset(&Scene, 0, sizeof(Scene));
        FillHistory(Scene.nHistorySlot);
        SendFrameScene(dwUserID, JSYS_STATUS_FREE, &Scene, sizeof(Scene));
        return;
    }
    Watch(dwUserID);
    // One who arrives during betting gets his present score as the amount he may bet. An existing
    // entry stays, since his bets so far are counted against it.
    if (m_ePhase == PHASE_BET && m_Usable.count(dwUserID) == 0) m_Usable[dwUserID] = user.lScore;

    if (m_ePhase == PHASE_FREE) {
        JSYS_CMD_S_StatusFree Scene;
        std::memset(&Scene, 0, sizeof(Scene));
        Scene.lUserScore = user.lScore;
        Scene.lAreaLimit = m_Options.lAreaLimitScore;
        Scene.lUserAreaLimit = m_Options.lUserLimitScore;
        FillHistory(Scene.nHistorySlot);
        Scene.cbTimeLeft = TimeLeftSeconds();
        SendFrameScene(dwUserID, JSYS_STATUS_FREE, &Scene, sizeof(Scene));
        return;
    }
    JSYS_CMD_S_StatusPlay Scene;
    std::memset(&Scene, 0, sizeof(Scene));
    Scene.lUserScore = user.lScore;
    // During betting the free gold is the usable amount less the round's bets: 50000 usable with
    // 3000 bet shows 47000.
    Scene.lUserGold = m_ePhase == PHASE_BET ? UsableOf(dwUserID) - OwnTotal(dwUserID) : user.lScore;
    Scene.lAreaLimit = m_Options.lAreaLimitScore;
    Scene.lUserAreaLimit = m_Options.lUserLimitScore;
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        Scene.nAreaMultiple[a] = m_nMultiple[a];
        Scene.lAreaTotal[a] = m_lAreaTotal[a];
        Scene.lUserBet[a] = GetUserBet(dwUserID, a);
    }
    FillHistory(Scene.nHistorySlot);
    Scene.cbTimeLeft = TimeLeftSeconds();
    // Betting and result share this record, and the status byte tells the client which of the two
    // it is.
    SendFrameScene(dwUserID, StatusByte(), &Scene, sizeof(Scene));
}

BYTE TurntableGame::StatusByte() const {
    switch (m_ePhase) {
        case PHASE_BET: return JSYS_STATUS_PLAY;
        case PHASE_RESULT: return JSYS_STATUS_END;
        default: return JSYS_STATUS_FREE;
    }
}

}  // namespace hallserver
