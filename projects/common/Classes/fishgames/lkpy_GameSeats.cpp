// The fish game view's side of the seats and locks: the own shot's request.
#include <cmath>

#include "LkpyMessages.h"
#include "lkpy_GameManager.h"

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
