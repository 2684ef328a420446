// The fish view's catches: the server's catch of one fish, the own seat's sweep request and
// the sweep's result, for any seat. A chair off the table is ignored before any fish, seat or
// lock changes; sizes were checked by the message switch and are checked again on reading.
#include "LkpyMessages.h"
#include "lkpy_BingoManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_UserInfo.h"

void lkpy_GameManager::SendCatchSweepFish(const CMD_C_CatchSweepFish* pRecord) {
    if (pRecord == nullptr) return;
    SendGameData(LKPY_SUB_C_CATCH_SWEEP_FISH, pRecord, sizeof(*pRecord));
}

bool lkpy_GameManager::IsBigCatchKind(int nFishKind) const {
    if (nFishKind >= 17 && nFishKind <= 20) return true;
    if (nFishKind >= 24 && nFishKind <= 29) return true;
    return nFishKind == 40 && m_nGameKind != 2010;
}

// Handled also while the view is leaving.
bool lkpy_GameManager::OnSubCatchFish(const void* pData, WORD wDataSize) {
    const auto Catch = ReadGameRecord<CMD_S_CatchFish>(pData, wDataSize);
    if (!Catch) return false;
    const WORD wChair = Catch->chair_id;
    if (wChair >= LKPY_CHAIR_COUNT) return true;
    const long long lScore = Catch->fish_score;
    lkpy_FishManager::getInstance()->CatchFish(wChair, Catch->fish_id, lScore);
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    pSeats->AddScore(wChair, lScore);
    if (IsBigCatchKind(Catch->fish_kind)) lkpy_BingoManager::getInstance()->ShowBingo(wChair, lScore);
    // The catching bullet gave the shooter the ion cannon; multiple 0 keeps the seat's multiple.
    if (Catch->bullet_ion & 1) pSeats->SetCannon(wChair, 0, CANNON_STATE_ION);
    return true;
}

bool lkpy_GameManager::OnSubCatSweepFishResult(const void* pData, WORD wDataSize) {
    const auto Result = ReadGameRecord<CMD_S_CatchSweepFishResult>(pData, wDataSize);
    if (!Result) return false;
    const WORD wChair = Result->chair_id;
    if (wChair >= LKPY_CHAIR_COUNT) return true;
    int ids[LKPY_MAX_SWEEP_FISH];
    for (int i = 0; i < LKPY_MAX_SWEEP_FISH; ++i) ids[i] = Result->catch_fish_id[i];
    lkpy_FishManager::getInstance()->CatchSweepFishResult(wChair, Result->fish_id, Result->fish_score, ids,
                                                          Result->catch_fish_count);
    lkpy_UserInfoManager::getInstance()->AddScore(wChair, Result->fish_score);
    return true;
}

bool lkpy_GameManager::OnSubCatSweepFish(const void* pData, WORD wDataSize) {
    const auto Sweep = ReadGameRecord<CMD_S_CatchSweepFish>(pData, wDataSize);
    if (!Sweep) return false;
    const WORD wChair = Sweep->chair_id;
    if (wChair >= LKPY_CHAIR_COUNT || wChair != GetSelfChairID()) return true;
    lkpy_FishManager::getInstance()->CatchSweepFish(wChair, Sweep->fish_id);
    return true;
}
