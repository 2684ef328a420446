/*
 * Matches payload sizes against the packed records of this game and unpacks the road of past
 * rounds. Three stateless predicates turn a sub id or game status into the size it demands and
 * never look at the bytes. The record reader repeats the size test itself, so it does not rely on
 * a predicate having run first.
 */
#include "BRNNMessages.h"

bool BRNNGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case BRNN_SUB_S_GAME_FREE: return wDataSize == sizeof(BRNN_CMD_S_GameFree);
        case BRNN_SUB_S_GAME_START: return wDataSize == sizeof(BRNN_CMD_S_GameStart);
        case BRNN_SUB_S_PLACE_JETTON: return wDataSize == sizeof(BRNN_CMD_S_PlaceJetton);
        case BRNN_SUB_S_GAME_END: return wDataSize == sizeof(BRNN_CMD_S_GameEnd);
        case BRNN_SUB_S_APPLY_BANKER:
        case BRNN_SUB_S_COMPETE_BANKER: return wDataSize == sizeof(BRNN_CMD_S_ApplyBanker);
        case BRNN_SUB_S_CHANGE_BANKER: return wDataSize == sizeof(BRNN_CMD_S_ChangeBanker);
        // The road has no fixed length: 0, 4 or 12 bytes pass as 0, 1 or 3 records, while 6 bytes
        // do not.
        case BRNN_SUB_S_SEND_RECORD: return wDataSize % sizeof(tagServerGameRecord) == 0;
        case BRNN_SUB_S_CANCEL_BANKER: return wDataSize == sizeof(BRNN_CMD_S_CancelBanker);
        case BRNN_SUB_S_GRAB_BANKER: return wDataSize == sizeof(WORD);
        default: return true;
    }
}

bool BRNNSceneSizeOk(BYTE cbGameStatus, WORD wDataSize) {
    switch (cbGameStatus) {
        case 0: return wDataSize == sizeof(BRNN_CMD_S_StatusFree);
        case 100:
        case 101: return wDataSize == sizeof(BRNN_CMD_S_StatusPlay);
        default: return true;
    }
}

bool BRNNRequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case BRNN_SUB_C_PLACE_JETTON: return wDataSize == sizeof(BRNN_CMD_C_PlaceJetton);
        case BRNN_SUB_C_APPLY_BANKER:
        case BRNN_SUB_C_CANCEL_BANKER:
        case BRNN_SUB_C_GRAB_BANKER: return wDataSize == 0;
        default: return false;
    }
}

bool BRNNReadGameRecords(const void* pData, WORD wDataSize, std::vector<tagServerGameRecord>& records) {
    if (wDataSize % sizeof(tagServerGameRecord) != 0) return false;
    const size_t nCount = wDataSize / sizeof(tagServerGameRecord);
    // Tested before the pointer, so an empty road succeeds even when pData is null.
    if (nCount == 0) return true;
    if (pData == nullptr) return false;
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    // Earlier entries stay in front of the new ones; a caller wanting only this payload passes an
    // empty vector.
    records.reserve(records.size() + nCount);
    for (size_t i = 0; i < nCount; ++i) {
        tagServerGameRecord record;
        std::memcpy(&record, pBytes + i * sizeof(record), sizeof(record));
        records.push_back(record);
    }
    return true;
}
