/*
 * Holds the payload size rules of three table games and the stake calculation of the banker games,
 * all as pure functions. Each size rule maps a sub id or game status to the one size it accepts,
 * mostly the sizeof of a packed record, so changing a record changes its rule too. Unknown ids
 * pass among the server's messages but are refused among requests.
 */
#include "OxTableMessages.h"

bool Ox4GameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4_SUB_S_GAME_START: return wDataSize == sizeof(OX4_CMD_S_GameStart);
        case OX4_SUB_S_ADD_SCORE: return wDataSize == sizeof(OX4_CMD_S_AddScore);
        case OX4_SUB_S_SEND_CARD: return wDataSize == sizeof(OX4_CMD_S_SendCard);
        case OX4_SUB_S_GAME_END: return wDataSize == sizeof(OX4_CMD_S_GameEnd);
        case OX4_SUB_S_OPEN_CARD: return wDataSize == sizeof(OX4_CMD_S_OpenCard);
        case OX4_SUB_S_CALL_BANKER: return wDataSize == sizeof(OX4_CMD_S_CallBanker);
        default: return true;
    }
}

bool Ox2GameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX2_SUB_S_GAME_START: return wDataSize == sizeof(OX2_CMD_S_GameStart);
        case OX2_SUB_S_ADD_SCORE: return wDataSize == sizeof(OX2_CMD_S_AddScore);
        case OX2_SUB_S_SEND_CARD: return wDataSize == sizeof(OX2_CMD_S_SendCard);
        case OX2_SUB_S_GAME_END: return wDataSize == sizeof(OX2_CMD_S_GameEnd);
        case OX2_SUB_S_OPEN_CARD: return wDataSize == sizeof(OX2_CMD_S_OpenCard);
        case OX2_SUB_S_CALL_BANKER: return wDataSize == sizeof(OX2_CMD_S_CallBanker);
        default: return true;
    }
}

bool Ox4TbGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4TB_SUB_S_GAME_START: return wDataSize == sizeof(OX4TB_CMD_S_GameStart);
        case OX4TB_SUB_S_SEND_CARD: return wDataSize == sizeof(OX4TB_CMD_S_SendCard);
        case OX4TB_SUB_S_GAME_END: return wDataSize == sizeof(OX4TB_CMD_S_GameEnd);
        case OX4TB_SUB_S_OPEN_CARD: return wDataSize == sizeof(OX4TB_CMD_S_OpenCard);
        // This game has no rule for 101 or 106, which the banker games use, so both pass here with
        // any size.
        default: return true;
    }
}

bool Ox4SceneSizeOk(BYTE cbGameStatus, WORD wDataSize) {
    switch (cbGameStatus) {
        case OX_STATUS_CALL: return wDataSize == sizeof(OX4_CMD_S_StatusCall);
        case OX_STATUS_SCORE: return wDataSize == sizeof(OX4_CMD_S_StatusScore);
        case OX_STATUS_PLAY: return wDataSize == sizeof(OX4_CMD_S_StatusPlay);
        default: return true;
    }
}

bool Ox2SceneSizeOk(BYTE cbGameStatus, WORD wDataSize) {
    switch (cbGameStatus) {
        // The calling scene has no record of its own: it carries the same 2-byte record as the
        // call-banker message.
        case OX_STATUS_CALL: return wDataSize == sizeof(OX2_CMD_S_CallBanker);
        case OX_STATUS_SCORE: return wDataSize == sizeof(OX2_CMD_S_StatusScore);
        case OX_STATUS_PLAY: return wDataSize == sizeof(OX2_CMD_S_StatusPlay);
        default: return true;
    }
}

bool Ox4RequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4_SUB_C_CALL_BANKER: return wDataSize == sizeof(OX4_CMD_C_CallBanker);
        case OX4_SUB_C_ADD_SCORE: return wDataSize == sizeof(OX4_CMD_C_AddScore);
        // This request has no payload, so even a single byte makes it fail, whereas the other two
        // games send one byte.
        case OX4_SUB_C_OPEN_CARD: return wDataSize == 0;
        default: return false;
    }
}

bool Ox2RequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX2_SUB_C_CALL_BANKER: return wDataSize == sizeof(OX2_CMD_C_CallBanker);
        case OX2_SUB_C_ADD_SCORE: return wDataSize == sizeof(OX2_CMD_C_AddScore);
        case OX2_SUB_C_OPEN_CARD: return wDataSize == sizeof(OX2_CMD_C_OpenCard);
        default: return false;
    }
}

bool Ox4TbRequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4TB_SUB_C_ADD_SCORE: return wDataSize == sizeof(OX4TB_CMD_C_AddScore);
        case OX4TB_SUB_C_OPEN_CARD: return wDataSize == sizeof(OX4TB_CMD_C_OpenCard);
        default: return false;
    }
}

int64 OxBankerStake(int64 lMaxStake, int nChoice) {
    // In 128 bits: M * 4 must not overflow for a large M.
    const __int128 m = lMaxStake;
    // Choice 0, like any number outside 1 to 3, keeps the full stake.
    __int128 stake = m;
    switch (nChoice) {
        // Multiplying before dividing loses less to truncation: 9 gives 36 / 5 = 7, while 9 / 5 *
        // 4 would give 4.
        case 1: stake = m * 4 / 5; break;
        case 2: stake = m / 2; break;
        case 3: stake = m / 5; break;
        default: break;
    }
    // A small stake can truncate to 0, as 4 / 5 does for choice 3, and becomes 1. The cast back
    // loses nothing, since no choice gives a magnitude above that of the largest stake, except for
    // this 1.
    return stake == 0 ? 1 : static_cast<int64>(stake);
}
