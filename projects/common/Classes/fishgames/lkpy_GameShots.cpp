// The fish game view's shots: the reports of what the own seat's bullets and nets caught.
#include <cstring>

#include "lkpy_GameManager.h"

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
