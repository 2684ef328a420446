// Arbitrary payloads into every reader of the hundred-player bull-bull messages, and the card
// bytes they carry into the card rules (cards come from the server, so any byte is possible).
//
// Byte 0 picks the kind: 0 a server message, 1 a game scene, 2 a client request (as the room
// server reads it), 3 five hands straight into the card rules. Byte 1 picks the sub id (an
// index into the game's sub ids below 10, else the byte itself) or the game status. The rest
// is the payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BRNNGameLogic.h"
#include "BRNNMessages.h"
#include "Ox2GameLogic.h"
#include "Ox4GameLogic.h"
#include "Ox4TbGameLogic.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

bool SameCards(const BYTE* a, const BYTE* b) {
    int nCount[256] = {0};
    for (int i = 0; i < 5; ++i) ++nCount[a[i]], --nCount[b[i]];
    for (int i = 0; i < 256; ++i) {
        if (nCount[i] != 0) return false;
    }
    return true;
}

template <class Logic>
void RunTableRules(const Logic& logic, const BYTE* pHand) {
    const BYTE cbType = logic.GetCardType(pHand, 5);
    Check(cbType <= OX_BOMB);
    BYTE cbLaid[5];
    std::memcpy(cbLaid, pHand, 5);
    logic.GetOxCardEx(cbLaid, 5);
    Check(SameCards(pHand, cbLaid));
}

// The table as the view shows it: every hand typed and laid out, the banker's hand compared
// with each area's.
void RunTableCards(const BYTE cbTableCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND]) {
    BRNNGameLogic logic;
    for (int h = 0; h < BRNN_TABLE_HANDS; ++h) {
        BYTE cbLaid[5];
        const BYTE cbType = logic.GetCardType(cbTableCards[h], 5, cbLaid);
        Check(cbType >= BRNN_VALUE_NONE && cbType <= BRNN_BOMB && cbType != 2);
        Check(SameCards(cbTableCards[h], cbLaid));
        if (h == 0) continue;
        BYTE cbMultiple = 0xEE;
        const int nResult = logic.CompareCard(cbTableCards[0], 5, cbTableCards[h], 5, &cbMultiple);
        Check(nResult == 1 || nResult == -1);
        Check(cbMultiple == 0xEE || (cbMultiple >= 1 && cbMultiple <= 10));
        RunTableRules(Ox2GameLogic(), cbTableCards[h]);
        RunTableRules(Ox4GameLogic(), cbTableCards[h]);
        RunTableRules(Ox4TbGameLogic(), cbTableCards[h]);
    }
}

template <class Record>
bool Read(const BYTE* pData, WORD wSize) {
    return ReadGameRecord<Record>(pData, wSize).has_value();
}

void RunServerMessage(WORD wSub, const BYTE* pData, WORD wSize) {
    const bool bRule = BRNNGameMessageSizeOk(wSub, wSize);
    switch (wSub) {
        case BRNN_SUB_S_GAME_FREE: Check(Read<BRNN_CMD_S_GameFree>(pData, wSize) == bRule); break;
        case BRNN_SUB_S_GAME_START: Check(Read<BRNN_CMD_S_GameStart>(pData, wSize) == bRule); break;
        case BRNN_SUB_S_PLACE_JETTON: Check(Read<BRNN_CMD_S_PlaceJetton>(pData, wSize) == bRule); break;
        case BRNN_SUB_S_GAME_END: {
            const auto end = ReadGameRecord<BRNN_CMD_S_GameEnd>(pData, wSize);
            Check(end.has_value() == bRule);
            if (end) RunTableCards(end->cbTableCards);
            break;
        }
        case BRNN_SUB_S_APPLY_BANKER:
        case BRNN_SUB_S_COMPETE_BANKER: Check(Read<BRNN_CMD_S_ApplyBanker>(pData, wSize) == bRule); break;
        case BRNN_SUB_S_CHANGE_BANKER: Check(Read<BRNN_CMD_S_ChangeBanker>(pData, wSize) == bRule); break;
        case BRNN_SUB_S_CANCEL_BANKER: Check(Read<BRNN_CMD_S_CancelBanker>(pData, wSize) == bRule); break;
        case BRNN_SUB_S_SEND_RECORD: {
            std::vector<tagServerGameRecord> road;
            Check(BRNNReadGameRecords(pData, wSize, road) == bRule);
            Check(road.size() == (bRule ? wSize / sizeof(tagServerGameRecord) : 0));
            break;
        }
        default: break;
    }
}

void RunScene(BYTE cbStatus, const BYTE* pData, WORD wSize) {
    const bool bRule = BRNNSceneSizeOk(cbStatus, wSize);
    if (cbStatus == 0) {
        Check(Read<BRNN_CMD_S_StatusFree>(pData, wSize) == bRule);
    } else if (cbStatus == 100 || cbStatus == 101) {
        const auto play = ReadGameRecord<BRNN_CMD_S_StatusPlay>(pData, wSize);
        Check(play.has_value() == bRule);
        if (play) RunTableCards(play->cbTableCards);
    } else {
        Check(bRule);
    }
}

void RunRequest(WORD wSub, const BYTE* pData, WORD wSize) {
    const bool bRule = BRNNRequestSizeOk(wSub, wSize);
    if (wSub == BRNN_SUB_C_PLACE_JETTON) Check(Read<BRNN_CMD_C_PlaceJetton>(pData, wSize) == bRule);
}

void RunHands(const BYTE* pData, size_t nSize) {
    BYTE cbTable[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND] = {};
    if (nSize > 0) std::memcpy(cbTable, pData, nSize < sizeof(cbTable) ? nSize : sizeof(cbTable));
    RunTableCards(cbTable);
    // Odd counts are refused without touching anything.
    BRNNGameLogic logic;
    BYTE cbLaid[5] = {1, 2, 3, 4, 5};
    BYTE cbMultiple = 0xEE;
    const BYTE cbCount = nSize > 0 ? pData[0] : 0;
    if (cbCount != 5) {
        Check(logic.GetCardType(cbTable[0], cbCount, cbLaid) == 0 && cbLaid[0] == 1);
        Check(logic.CompareCard(cbTable[0], cbCount, cbTable[1], 5, &cbMultiple) == 0 && cbMultiple == 0xEE);
        Check(!Ox2GameLogic().GetOxCardEx(cbLaid, cbCount) && cbLaid[0] == 1);
    }
}

const WORD kServerSubs[] = {
    BRNN_SUB_S_GAME_FREE,      BRNN_SUB_S_GAME_START,     BRNN_SUB_S_PLACE_JETTON,   BRNN_SUB_S_GAME_END,
    BRNN_SUB_S_APPLY_BANKER,   BRNN_SUB_S_CHANGE_BANKER,  BRNN_SUB_S_SEND_RECORD,    BRNN_SUB_S_CANCEL_BANKER,
    BRNN_SUB_S_GRAB_BANKER,    BRNN_SUB_S_COMPETE_BANKER,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 2) return 0;
    const BYTE cbKind = pData[0] % 4, cbPick = pData[1];
    // The payload in a buffer of exactly its size, so a read past it is caught.
    const size_t nPayload = nSize - 2 > 0xFFFF ? 0xFFFF : nSize - 2;
    std::vector<BYTE> payload(pData + 2, pData + 2 + nPayload);
    const BYTE* p = payload.empty() ? nullptr : payload.data();
    const WORD wSize = static_cast<WORD>(nPayload);
    const WORD wSub = cbPick < 10 ? kServerSubs[cbPick] : cbPick;
    switch (cbKind) {
        case 0: RunServerMessage(wSub, p, wSize); break;
        case 1: RunScene(cbPick, p, wSize); break;
        case 2: RunRequest(cbPick, p, wSize); break;
        default: RunHands(payload.data(), nPayload); break;
    }
    return 0;
}
