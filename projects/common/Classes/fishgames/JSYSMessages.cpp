/*
 * Checks turntable payloads before they are read: the size must equal that of the packed record
 * chosen by sub id or status. Size says nothing of contents, so the slots of a game end are
 * checked separately on the record itself.
 */
#include "JSYSMessages.h"

bool JSYSGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case JSYS_SUB_S_GAME_FREE: return wDataSize == sizeof(JSYS_CMD_S_GameFree);
        case JSYS_SUB_S_GAME_START: return wDataSize == sizeof(JSYS_CMD_S_GameStart);
        case JSYS_SUB_S_GAME_END: return wDataSize == sizeof(JSYS_CMD_S_GameEnd);
        case JSYS_SUB_S_PLAY_BET: return wDataSize == sizeof(JSYS_CMD_S_PlayBet);
        case JSYS_SUB_S_BET_CLEAR: return wDataSize == sizeof(JSYS_CMD_S_BetClear);
        default: return false;
    }
}

bool JSYSSceneSizeOk(BYTE cbGameStatus, WORD wDataSize) {
    switch (cbGameStatus) {
        case JSYS_STATUS_FREE: return wDataSize == sizeof(JSYS_CMD_S_StatusFree);
        case JSYS_STATUS_PLAY:
        case JSYS_STATUS_END: return wDataSize == sizeof(JSYS_CMD_S_StatusPlay);
        default: return false;
    }
}

// Kept apart from the server's table because the ids overlap: 102 is a bet here but a game start
// there.
bool JSYSRequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case JSYS_SUB_C_PLACE_BET: return wDataSize == sizeof(JSYS_CMD_C_PlaceBet);
        case JSYS_SUB_C_CLEAR_BET: return wDataSize == 0;
        default: return false;
    }
}

bool JSYSGameEndSlotsOk(const JSYS_CMD_S_GameEnd& end) {
    JSYSGameLogic logic;
    const int nFirst = end.cbFirstSlot;
    if (!JSYSGameLogic::IsSlot(nFirst)) return false;
    const int nGroup = logic.TurnTableAnimalType(nFirst);
    const bool bShark = nGroup == JSYS_GROUP_GOLD_SHARK || nGroup == JSYS_GROUP_SILVER_SHARK;
    // With any other group the second slot is not checked, so a true result does not make it
    // usable as a ring index.
    return !bShark || JSYSGameLogic::IsSlot(end.cbSecondSlot);
}
