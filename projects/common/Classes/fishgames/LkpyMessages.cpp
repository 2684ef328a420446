/*
 * Holds the size rules of the fish-shooting messages, the reader of new-fish records and the few
 * conversions that depend on game kind, bullet multiple or screen space. Size checks come before
 * any copy, and the configuration record is the one whose length varies with the game kind.
 */
#include "LkpyMessages.h"

int LkpyFishKindCount(int nGameKind) {
    switch (nGameKind) {
    case 2010: return 40;
    case 2011:
    case 2012: return 41;
    default: return 0;
    }
}

size_t LkpyConfigSize(int nGameKind) {
    // Five tables hold one int32_t per fish kind, so the 41st kind adds 20 bytes: 892 becomes 912.
    return nGameKind == 2010 ? sizeof(CMD_S_GameConfig_Lkpy) : sizeof(CMD_S_GameConfig);
}

// Each limit opens the next class: 99 gives 0 and 100 gives 1. Zero and negative multiples fall
// into class 0.
int LkpyBulletClass(int nMultiple) {
    if (nMultiple < 100) return 0;
    if (nMultiple < 1000) return 1;
    if (nMultiple < 5000) return 2;
    return 3;
}

bool LkpyGameMessageSizeOk(int nGameKind, WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
    case LKPY_SUB_S_GAME_CONFIG: return wDataSize == LkpyConfigSize(nGameKind);
    case LKPY_SUB_S_FISH_TRACE: return wDataSize % sizeof(CMD_S_FishTrace) == 0;
    case LKPY_SUB_S_EXCHANGE_FISHSCORE: return wDataSize == sizeof(CMD_S_ExchangeFishScore);
    case LKPY_SUB_S_USER_FIRE: return wDataSize == sizeof(CMD_S_UserFire);
    case LKPY_SUB_S_CATCH_FISH: return wDataSize == sizeof(CMD_S_CatchFish);
    case LKPY_SUB_S_BULLET_ION_TIMEOUT: return wDataSize == sizeof(CMD_S_BulletIonTimeout);
    case LKPY_SUB_S_STOP_FREEZE: return true;
    case LKPY_SUB_S_RETURN_BULLET_SCORE: return wDataSize == sizeof(CMD_S_ReturnBulletScore);
    case LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT: return wDataSize == sizeof(CMD_S_CatchSweepFishResult);
    case LKPY_SUB_S_HIT_FISH_LK: return wDataSize == sizeof(CMD_S_HitFishLK);
    case LKPY_SUB_S_SWITCH_SCENE: return wDataSize == sizeof(CMD_S_SwitchScene);
    case LKPY_SUB_S_CATCH_SWEEP_FISH: return wDataSize == sizeof(CMD_S_CatchSweepFish);
    default: return true;
    }
}

bool LkpySceneSizeOk(BYTE cbGameStatus, WORD wDataSize) {
    // True here means only that no size rule applies, so test the status before copying a
    // CMD_S_GameStatus.
    if (cbGameStatus != LKPY_STATUS_FREE && cbGameStatus != LKPY_STATUS_PLAY) return true;
    return wDataSize == sizeof(CMD_S_GameStatus);
}

bool LkpyRequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
    case LKPY_SUB_C_EXCHANGE_FISHSCORE: return wDataSize == sizeof(CMD_C_ExchangeFishScore);
    case LKPY_SUB_C_USER_FIRE: return wDataSize == sizeof(CMD_C_UserFire);
    case LKPY_SUB_C_CATCH_FISH: return wDataSize == sizeof(CMD_C_CatchFish);
    // The sweep record has a fixed length: 1210 bytes whether it lists one fish or 300.
    case LKPY_SUB_C_CATCH_SWEEP_FISH: return wDataSize == sizeof(CMD_C_CatchSweepFish);
    case LKPY_SUB_C_HIT_FISH_LK: return wDataSize == sizeof(CMD_C_HitFishLK);
    default: return false;
    }
}

bool LkpyReadFishTraces(const void* pData, WORD wDataSize, std::vector<CMD_S_FishTrace>& traces) {
    if (wDataSize % sizeof(CMD_S_FishTrace) != 0) return false;
    const size_t nCount = wDataSize / sizeof(CMD_S_FishTrace);
    if (nCount == 0) return true;
    if (pData == nullptr) return false;
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    // Records are appended after whatever the caller's vector holds; 112 bytes add two. The false
    // returns all come earlier, leaving the vector untouched.
    traces.reserve(traces.size() + nCount);
    for (size_t i = 0; i < nCount; ++i) {
        CMD_S_FishTrace trace;
        // Copying bytes avoids reading through a pointer that may be misaligned for the record's
        // fields.
        std::memcpy(&trace, pBytes + i * sizeof(trace), sizeof(trace));
        traces.push_back(trace);
    }
    return true;
}

void LkpyServerToScreen(float fServerX, float fServerY, float& fScreenX, float& fScreenY) {
    const float fScale = LKPY_SCREEN_WIDTH / LKPY_SERVER_WIDTH;  // one float division
    fScreenX = fServerX * fScale;
    // Both spaces are 768 high, so y is only flipped while x shrinks: (683, 100) becomes about
    // (640, 668).
    fScreenY = LKPY_SCREEN_HEIGHT - fServerY * 1.0f;
}
