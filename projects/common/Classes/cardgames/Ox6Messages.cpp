/*
 * Decides which payload sizes and card bytes the six-chair game accepts, using pure functions that
 * keep no state.
 */
#include "Ox6Messages.h"

bool Ox6GameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX6_SUB_S_GAME_START: return wDataSize == sizeof(OX6_CMD_S_GameStart);
        case OX6_SUB_S_SEND_CARD: return wDataSize == sizeof(OX6_CMD_S_SendCard);
        case OX6_SUB_S_GAME_END: return wDataSize == sizeof(OX6_CMD_S_GameEnd);
        case OX6_SUB_S_OPEN_CARD: return wDataSize == sizeof(OX6_CMD_S_OpenCard);
        default: return true;
    }
}

bool Ox6SceneSizeOk(BYTE, WORD) { return true; }

bool Ox6RequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX6_SUB_C_ADD_SCORE: return wDataSize == sizeof(OX6_CMD_C_AddScore);
        case OX6_SUB_C_OPEN_CARD: return wDataSize == sizeof(OX6_CMD_C_OpenCard);
        default: return false;
    }
}

bool Ox6CardOk(BYTE cbCard) {
    // The jokers are tested first because their high nibbles, 5 and 6, would fail the colour check
    // below. There 0x3D passes as colour 3, value 13, while 0x3E fails with value 14.
    if (cbCard == OX6_SMALL_JOKER || cbCard == OX6_BIG_JOKER) return true;
    const BYTE cbValue = cbCard & 0x0F;
    return (cbCard >> 4) <= 3 && cbValue >= 1 && cbValue <= 13;
}
