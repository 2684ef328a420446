// Arbitrary payloads into every reader of the turntable game's messages, and the slots and
// areas they carry into the turntable's tables (they come from the server, so any value is
// possible).
//
// Byte 0 picks the kind: 0 a server message, 1 a game scene, 2 a client request (as the room
// server reads it). Byte 1 picks the sub id (an index into the game's sub ids below 8, else the
// byte itself) or the game status (0, 100, 101 mostly, else the byte). The rest is the payload.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "JSYSGameLogic.h"
#include "JSYSMessages.h"

namespace {

const WORD kServerSubs[] = {101, 102, 103, 104, 106, 105, 100, 107};
const WORD kClientSubs[] = {102, 103, 101, 104, 1, 2, 0, 106};
const BYTE kStatuses[] = {0, 100, 101};

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

void RunSlot(int nSlot) {
    JSYSGameLogic logic;
    const int nKind = logic.TurnTableAnimal(nSlot);
    Check(JSYSGameLogic::IsSlot(nSlot) == (nKind >= 0 && nKind < JSYS_KIND_COUNT));
    const cocos2d::CCPoint p = logic.SlotPosition(nSlot);
    Check(p.x >= 0 && p.x <= 1280 && p.y >= 0 && p.y <= 768);
    Check(logic.AnimalName(nKind) != nullptr && logic.AnimalSound(nKind) != nullptr);
    Check(logic.FlickerName(logic.TurnTableAnimalType(nSlot)) != nullptr);
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) logic.AreaWins(nKind, a);
}

void RunServerMessage(WORD wSub, const BYTE* pData, WORD wSize) {
    const bool bRule = JSYSGameMessageSizeOk(wSub, wSize);
    switch (wSub) {
        case JSYS_SUB_S_GAME_FREE: {
            const auto r = ReadGameRecord<JSYS_CMD_S_GameFree>(pData, wSize);
            Check(r.has_value() == bRule);
            break;
        }
        case JSYS_SUB_S_GAME_START: {
            const auto r = ReadGameRecord<JSYS_CMD_S_GameStart>(pData, wSize);
            Check(r.has_value() == bRule);
            break;
        }
        case JSYS_SUB_S_GAME_END: {
            const auto r = ReadGameRecord<JSYS_CMD_S_GameEnd>(pData, wSize);
            Check(r.has_value() == bRule);
            if (bRule && JSYSGameEndSlotsOk(*r)) {
                RunSlot(r->cbFirstSlot);
                RunSlot(r->cbSecondSlot);
            }
            break;
        }
        case JSYS_SUB_S_PLAY_BET: {
            const auto r = ReadGameRecord<JSYS_CMD_S_PlayBet>(pData, wSize);
            Check(r.has_value() == bRule);
            break;
        }
        case JSYS_SUB_S_BET_CLEAR: {
            const auto r = ReadGameRecord<JSYS_CMD_S_BetClear>(pData, wSize);
            Check(r.has_value() == bRule);
            break;
        }
        default: Check(!bRule); break;
    }
}

void RunScene(BYTE cbStatus, const BYTE* pData, WORD wSize) {
    const bool bRule = JSYSSceneSizeOk(cbStatus, wSize);
    if (cbStatus == JSYS_STATUS_FREE) {
        const auto r = ReadGameRecord<JSYS_CMD_S_StatusFree>(pData, wSize);
        Check(r.has_value() == bRule);
        if (bRule)
            for (int i = 0; i < JSYS_HISTORY_COUNT; ++i) RunSlot(r->nHistorySlot[i]);
    } else if (cbStatus == JSYS_STATUS_PLAY || cbStatus == JSYS_STATUS_END) {
        const auto r = ReadGameRecord<JSYS_CMD_S_StatusPlay>(pData, wSize);
        Check(r.has_value() == bRule);
        if (bRule)
            for (int i = 0; i < JSYS_HISTORY_COUNT; ++i) RunSlot(r->nHistorySlot[i]);
    } else {
        Check(!bRule);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 2) return 0;
    const BYTE cbKind = pData[0] % 3;
    const BYTE cbPick = pData[1];
    std::vector<BYTE> payload(pData + 2, pData + nSize);  // exactly its size
    const BYTE* p = payload.empty() ? nullptr : payload.data();
    const WORD wSize = static_cast<WORD>(payload.size() > 0xFFFF ? 0xFFFF : payload.size());
    if (cbKind == 0) {
        RunServerMessage(cbPick < 8 ? kServerSubs[cbPick] : cbPick, p, wSize);
    } else if (cbKind == 1) {
        RunScene(cbPick < 240 ? kStatuses[cbPick % 3] : cbPick, p, wSize);
    } else {
        const WORD wSub = cbPick < 8 ? kClientSubs[cbPick] : cbPick;
        const bool bRule = JSYSRequestSizeOk(wSub, wSize);
        if (wSub == JSYS_SUB_C_PLACE_BET) {
            const auto r = ReadGameRecord<JSYS_CMD_C_PlaceBet>(p, wSize);
            Check(r.has_value() == bRule);
        }
    }
    return 0;
}
