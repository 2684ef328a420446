// The fish game view's side of the seats and locks: the own shot's request, the server's
// exchange, ion time-out and returned-score messages, and the seats emptied when a user leaves.
#include <cmath>

#include "ClientSocketSink.h"
#include "LkpyMessages.h"
#include "UserManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_UserInfo.h"

bool lkpy_GameManager::SendUserFire(int nBulletKind, float fAngleDegrees, int nBulletMultiple, int nLockFishId) {
    CMD_C_UserFire fire;
    std::memset(&fire, 0, sizeof(fire));
    fire.bullet_kind = nBulletKind;
    // The division in float, the product in double, stored as a float.
    fire.angle = static_cast<float>(static_cast<double>(fAngleDegrees / 180.0f) * M_PI);
    fire.bullet_mulriple = nBulletMultiple;
    fire.lock_fishid = nLockFishId;
    return SendGameData(LKPY_SUB_C_USER_FIRE, &fire, sizeof(fire));
}

void lkpy_GameManager::ApplyOwnShotEcho(int64 lChange) {
    // Paid at the shot: the seat moves only by what the room charged otherwise. An echo with no
    // shot unanswered (an exchange record answered them all first) is the room's change alone.
    if (!m_dqUnansweredShots.empty()) {
        lChange = SeatScoreSum(lChange, m_dqUnansweredShots.front());
        m_dqUnansweredShots.pop_front();
    }
    if (lChange != 0) lkpy_UserInfoManager::getInstance()->AddScore(GetSelfChairID(), lChange);
}

bool lkpy_GameManager::OnSubExchangeFishScore(const void* pData, WORD wDataSize) {
    const auto Exchange = ReadGameRecord<CMD_S_ExchangeFishScore>(pData, wDataSize);
    if (!Exchange) return false;
    const WORD wChair = Exchange->chair_id;
    if (wChair >= LKPY_CHAIR_COUNT) return true;
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    if (wChair == GetSelfChairID()) {
        // The own requests changed the own seat and exchanged total already, by what this view
        // expected. The room's record holds: it answers an own exchange (or refuses it), and it
        // is also the room's answer to a refused shot. The seat moves by the difference of the
        // exchanged totals and takes back the cost of every shot still unanswered, so that it
        // shows the room's value: an echoed exchange counts once, a refused shot or exchange is
        // given back, and a shot echoed later is charged by its echo.
        int64 lChange = SeatScoreDifference(Exchange->exchange_fish_score, m_lExchangedScore[wChair]);
        for (int64 lCost : m_dqUnansweredShots) lChange = SeatScoreSum(lChange, lCost);
        m_dqUnansweredShots.clear();
        pSeats->AddScore(wChair, lChange);
    } else {
        pSeats->AddScore(wChair, Exchange->swap_fish_score);
    }
    m_lExchangedScore[wChair] = Exchange->exchange_fish_score;
    if (wChair == GetSelfChairID()) UpdateSelfScore();
    return true;
}

bool lkpy_GameManager::OnSubBulletIonTimeout(const void* pData, WORD wDataSize) {
    const auto Timeout = ReadGameRecord<CMD_S_BulletIonTimeout>(pData, wDataSize);
    if (!Timeout) return false;
    const WORD wChair = Timeout->chair_id;
    if (wChair >= LKPY_CHAIR_COUNT) return true;
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    if (wChair == GetSelfChairID()) {
        m_nOwnBulletKind = LkpyBulletClass(m_nOwnBulletMultiple);
        pSeats->SetCannon(wChair, m_nOwnBulletMultiple, CANNON_STATE_NORMAL);
    } else {
        pSeats->SetCannon(wChair, 0, CANNON_STATE_NORMAL);
    }
    return true;
}

bool lkpy_GameManager::OnSubReturnScore(const void* pData, WORD wDataSize) {
    const auto Returned = ReadGameRecord<CMD_S_ReturnBulletScore>(pData, wDataSize);
    if (!Returned) return false;
    if (Returned->chair_id < LKPY_CHAIR_COUNT)
        lkpy_UserInfoManager::getInstance()->AddScore(Returned->chair_id, Returned->reason_score);
    return true;
}

void lkpy_GameManager::ResetEmptySeats() {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    for (WORD wChair = 0; wChair < LKPY_CHAIR_COUNT; ++wChair) {
        const tagRoomUserData* pSelf = pSink->GetSelfUserItem();
        if (pSelf == nullptr) break;
        if (pSink->GetUserManager().FindUserByTableChair(pSelf->wTableID, wChair) != nullptr) continue;
        pSeats->SetCannon(wChair, m_nMinBulletMultiple, CANNON_STATE_NORMAL);
        pSeats->SetScore(wChair, 0);
        // A lock left behind would keep turning the empty seat's cannon away from its base.
        pLock->ClearLock(wChair);
        pSeats->ResetCannonAngle(wChair);
        pSeats->SetSeatState(wChair, 0);
    }
}
