// Arbitrary payloads into the readers of the three table bull-bull games' messages and scenes,
// and the card bytes they carry into the games' rules classes (cards come from the server, so
// any byte is possible).
//
// Byte 0 picks the game (0 four-player banker, 1 two-player banker, 2 compare-all) and whether
// a game message or a scene is read; byte 1 picks the sub id (an index into the game's sub ids
// below 8, else the byte itself) or the game status. The rest is the payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Ox2GameLogic.h"
#include "Ox4GameLogic.h"
#include "Ox4TbGameLogic.h"
#include "OxTableMessages.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

template <class Logic>
void RunHand(const Logic& logic, const BYTE* pHand) {
    const BYTE cbType = logic.GetCardType(pHand, OX_TABLE_CARDS);
    Check(cbType <= OX_BOMB);
    BYTE cbLaid[OX_TABLE_CARDS];
    std::memcpy(cbLaid, pHand, OX_TABLE_CARDS);
    logic.GetOxCardEx(cbLaid, OX_TABLE_CARDS);
    int nCount[256] = {0};
    for (int i = 0; i < OX_TABLE_CARDS; ++i) ++nCount[pHand[i]], --nCount[cbLaid[i]];
    for (int i = 0; i < 256; ++i) Check(nCount[i] == 0);
}

// The record of a payload of exactly its size, and nothing else.
template <class Record>
bool Reads(const BYTE* pData, WORD wSize) {
    return ReadGameRecord<Record>(pData, wSize).has_value();
}

void RunOx4(WORD wSub, const BYTE* p, WORD wSize) {
    const bool bRule = Ox4GameMessageSizeOk(wSub, wSize);
    Ox4GameLogic logic;
    switch (wSub) {
        case OX4_SUB_S_GAME_START: {
            const auto r = ReadGameRecord<OX4_CMD_S_GameStart>(p, wSize);
            Check(r.has_value() == bRule);
            if (r)
                for (int k = 0; k < 4; ++k) OxBankerStake(r->lMaxStake, k);
            break;
        }
        case OX4_SUB_S_ADD_SCORE: Check(Reads<OX4_CMD_S_AddScore>(p, wSize) == bRule); break;
        case OX4_SUB_S_SEND_CARD: {
            const auto r = ReadGameRecord<OX4_CMD_S_SendCard>(p, wSize);
            Check(r.has_value() == bRule);
            if (r)
                for (int c = 0; c < OX4_CHAIRS; ++c) RunHand(logic, r->cbCards[c]);
            break;
        }
        case OX4_SUB_S_GAME_END: Check(Reads<OX4_CMD_S_GameEnd>(p, wSize) == bRule); break;
        case OX4_SUB_S_OPEN_CARD: Check(Reads<OX4_CMD_S_OpenCard>(p, wSize) == bRule); break;
        case OX4_SUB_S_CALL_BANKER: Check(Reads<OX4_CMD_S_CallBanker>(p, wSize) == bRule); break;
        default: Check(bRule); break;
    }
}

void RunOx2(WORD wSub, const BYTE* p, WORD wSize) {
    const bool bRule = Ox2GameMessageSizeOk(wSub, wSize);
    Ox2GameLogic logic;
    switch (wSub) {
        case OX2_SUB_S_GAME_START: Check(Reads<OX2_CMD_S_GameStart>(p, wSize) == bRule); break;
        case OX2_SUB_S_ADD_SCORE: Check(Reads<OX2_CMD_S_AddScore>(p, wSize) == bRule); break;
        case OX2_SUB_S_SEND_CARD: {
            const auto r = ReadGameRecord<OX2_CMD_S_SendCard>(p, wSize);
            Check(r.has_value() == bRule);
            if (r)
                for (int c = 0; c < OX2_CHAIRS; ++c) RunHand(logic, r->cbCards[c]);
            break;
        }
        case OX2_SUB_S_GAME_END: Check(Reads<OX2_CMD_S_GameEnd>(p, wSize) == bRule); break;
        case OX2_SUB_S_OPEN_CARD: Check(Reads<OX2_CMD_S_OpenCard>(p, wSize) == bRule); break;
        case OX2_SUB_S_CALL_BANKER: Check(Reads<OX2_CMD_S_CallBanker>(p, wSize) == bRule); break;
        default: Check(bRule); break;
    }
}

void RunOx4Tb(WORD wSub, const BYTE* p, WORD wSize) {
    const bool bRule = Ox4TbGameMessageSizeOk(wSub, wSize);
    Ox4TbGameLogic logic;
    switch (wSub) {
        case OX4TB_SUB_S_GAME_START: Check(Reads<OX4TB_CMD_S_GameStart>(p, wSize) == bRule); break;
        case OX4TB_SUB_S_SEND_CARD: {
            const auto r = ReadGameRecord<OX4TB_CMD_S_SendCard>(p, wSize);
            Check(r.has_value() == bRule);
            if (r)
                for (int c = 0; c < OX4TB_CHAIRS; ++c) RunHand(logic, r->cbCards[c]);
            break;
        }
        case OX4TB_SUB_S_GAME_END: Check(Reads<OX4TB_CMD_S_GameEnd>(p, wSize) == bRule); break;
        case OX4TB_SUB_S_OPEN_CARD: Check(Reads<OX4TB_CMD_S_OpenCard>(p, wSize) == bRule); break;
        default: Check(bRule); break;
    }
}

void RunScene(int nGame, BYTE cbStatus, const BYTE* p, WORD wSize) {
    if (nGame == 0) {
        const bool bRule = Ox4SceneSizeOk(cbStatus, wSize);
        if (cbStatus == OX_STATUS_CALL) Check(Reads<OX4_CMD_S_StatusCall>(p, wSize) == bRule);
        else if (cbStatus == OX_STATUS_SCORE) Check(Reads<OX4_CMD_S_StatusScore>(p, wSize) == bRule);
        else if (cbStatus == OX_STATUS_PLAY) Check(Reads<OX4_CMD_S_StatusPlay>(p, wSize) == bRule);
        else Check(bRule);
    } else if (nGame == 1) {
        const bool bRule = Ox2SceneSizeOk(cbStatus, wSize);
        if (cbStatus == OX_STATUS_CALL) Check(Reads<OX2_CMD_S_CallBanker>(p, wSize) == bRule);
        else if (cbStatus == OX_STATUS_SCORE) Check(Reads<OX2_CMD_S_StatusScore>(p, wSize) == bRule);
        else if (cbStatus == OX_STATUS_PLAY) Check(Reads<OX2_CMD_S_StatusPlay>(p, wSize) == bRule);
        else Check(bRule);
    }
    // The compare-all game reads no scene.
}

const WORD kSubs[] = {100, 101, 102, 103, 104, 105, 106, 107};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 2) return 0;
    const int nGame = pData[0] % 3;
    const bool bScene = (pData[0] / 3) % 2 == 1;
    const BYTE cbPick = pData[1];
    // The payload in a buffer of exactly its size, so a read past it is caught.
    const size_t nPayload = nSize - 2 > 0xFFFF ? 0xFFFF : nSize - 2;
    std::vector<BYTE> payload(pData + 2, pData + 2 + nPayload);
    const BYTE* p = payload.empty() ? nullptr : payload.data();
    const WORD wSize = static_cast<WORD>(nPayload);
    if (bScene) {
        RunScene(nGame, cbPick, p, wSize);
        return 0;
    }
    const WORD wSub = cbPick < 8 ? kSubs[cbPick] : cbPick;
    switch (nGame) {
        case 0: RunOx4(wSub, p, wSize); break;
        case 1: RunOx2(wSub, p, wSize); break;
        default: RunOx4Tb(wSub, p, wSize); break;
    }
    return 0;
}
