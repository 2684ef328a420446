// The fish game view's shots: every seat's shot as the server announces it (the seat's cannon,
// score and lock, the bullet), and the reports of what the own seat's bullets and nets caught.
#include <cmath>
#include <cstring>

#include "Fish.h"
#include "lkpy_BulletManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_UserInfo.h"

using namespace cocos2d;

namespace {

const double kPi = 3.14159265358979323846;
const float kOtherShotSoundCooldown = 2.0f;

}  // namespace

bool lkpy_GameManager::OnSubUserFire(const void* pData, WORD wDataSize) {
    const auto Fire = ReadGameRecord<CMD_S_UserFire>(pData, wDataSize);
    if (!Fire) return false;
    if (m_bLeaving || IsExiting() || m_bClosedSeason) return true;
    const WORD wChair = Fire->chair_id;
    const int nKind = Fire->bullet_kind;
    // A seat or a bullet kind the game does not have indexes no table and fires nothing.
    if (wChair >= LKPY_CHAIR_COUNT || nKind < 0 || nKind >= LKPY_BULLET_KIND_COUNT) return true;

    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    const CCPoint cannon = pSeats->GetCannonPos(wChair);
    // A heading that is not a number points the cannon and the shot straight out of its seat;
    // one of many turns is folded, so that the cannon's degrees are a float.
    float fAngle = lkpy_BulletManager::ShotHeading(wChair, Fire->angle);
    int nLock = Fire->lock_fishid;
    pLock->SetLockFishId(wChair, nLock);
    if (nLock <= 0) {
        pLock->ClearLock(wChair);
    } else if (Fish* pFish = lkpy_FishManager::getInstance()->FindFish(nLock)) {
        pLock->SetLockMark(wChair, pFish->fish_kind());
        const CCPoint p = pFish->GetPosition();
        if (lkpy_FishManager::IsOnScreen(p)) {
            pLock->SetLockTarget(wChair, p.x, p.y);
            fAngle = CPathMath::DirectionAngle(p.x, p.y, cannon.x, cannon.y);
        } else {
            nLock = 0;  // the seat keeps its lock; the bullet flies straight
        }
    } else {
        // The bullet still carries the lock: it hits nothing before its first bounce.
        pLock->SetLockFishId(wChair, 0);
        pLock->SetLockMark(wChair, m_nFishKindCount);
        pLock->ClearLock(wChair);
    }

    const bool bOwn = wChair == GetSelfChairID();
    // The own shot was paid when it was fired.
    if (bOwn)
        ApplyOwnShotEcho(Fire->fish_score);
    else
        pSeats->AddScore(wChair, Fire->fish_score);
    pSeats->SetCannon(wChair, Fire->bullet_mulriple, nKind < 4 ? CANNON_STATE_NORMAL : CANNON_STATE_ION);
    pSeats->SetCannonAngle(wChair, static_cast<float>(fAngle * 180.0 / kPi));
    pSeats->PlayFireAnimation(wChair, Fire->bullet_id, Fire->lock_fishid);
    lkpy_BulletManager::getInstance()->Fire(nKind, Fire->bullet_id, Fire->bullet_mulriple, wChair,
                                            Fire->android_chairid, nLock, cannon, fAngle, m_fBulletSpeed[nKind],
                                            m_fNetRadius[nKind]);
    if (!bOwn && m_bOtherShotSoundReady) {
        m_bOtherShotSoundReady = false;
        m_fOtherShotSoundCooldown = kOtherShotSoundCooldown;
        PlayGameEffect("fire");
    }
    return true;
}

void lkpy_GameManager::SendCatchFish(int fishId, WORD chair, int bulletId, int bulletKind, int bulletMultiple) {
    CMD_C_CatchFish record;
    std::memset(&record, 0, sizeof(record));
    record.chair_id = chair;
    record.fish_id = fishId;
    record.bullet_kind = bulletKind;  // the record keeps the kind before the id
    record.bullet_id = bulletId;
    record.bullet_mulriple = bulletMultiple;
    SendGameData(LKPY_SUB_C_CATCH_FISH, &record, sizeof(record));
}

void lkpy_GameManager::SendHitFishLK(WORD chair, int fishId) {
    CMD_C_HitFishLK record;
    std::memset(&record, 0, sizeof(record));
    record.fish_id = fishId;  // the chair is the sender's, known to the server
    SendGameData(LKPY_SUB_C_HIT_FISH_LK, &record, sizeof(record));
}
