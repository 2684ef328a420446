/*
 * Answers yes or no on whether San Gong messages are well formed, keeping no state and changing
 * nothing. A game message goes through SGGameMessageOk, which tests the size first and only then
 * reads the record for its chair or cards. Scene messages and the player's requests are judged by
 * size alone.
 */
#include "SGMessages.h"

#include "SGGameLogic.h"

namespace {

// WORD is unsigned, so this one comparison also refuses 0xFFFF.
bool ChairOk(WORD wChairID) { return wChairID < SG_GAME_PLAYER; }

}  // namespace

// Colour must be 0 to 3 and value 1 to 13, so a value of 0 or 14 is no card.
bool SGIsCard(BYTE cbCard) {
    const BYTE cbValue = SGGameLogic::GetCardValue(cbCard);
    return SGGameLogic::GetCardColor(cbCard) <= 3 && cbValue >= 1 && cbValue <= 13;
}

// Sizes must match exactly: a longer record fails just as a short one does. An unlisted command
// passes with any size, whereas SGRequestSizeOk refuses it.
bool SGGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case SG_SUB_S_SCORE_INFO: return wDataSize == sizeof(SG_CMD_S_ScoreInfo);
        case SG_SUB_S_BANKER_USER: return wDataSize == sizeof(SG_CMD_S_BankerUser);
        case SG_SUB_S_CHANGE_INFO: return wDataSize == sizeof(SG_CMD_S_ChangeInfo);
        case SG_SUB_S_GAME_BANKER: return wDataSize == sizeof(SG_CMD_S_GameBanker);
        case SG_SUB_S_USER_CHIPIN: return wDataSize == sizeof(SG_CMD_S_UserChipin);
        case SG_SUB_S_SEND_CARD: return wDataSize == sizeof(SG_CMD_S_SendCard);
        case SG_SUB_S_GAME_END: return wDataSize == sizeof(SG_CMD_S_GameEnd);
        case SG_SUB_S_OPEN_CARD: return wDataSize == sizeof(SG_CMD_S_OpenCard);
        default: return true;
    }
}

// Only the playing status has a required size.
bool SGSceneSizeOk(BYTE cbGameStatus, WORD wDataSize) {
    return cbGameStatus != SG_GS_PLAYING || wDataSize == SG_STATUS_PLAY_SIZE;
}

bool SGRequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case SG_SUB_C_CHIPIN: return wDataSize == sizeof(SG_CMD_C_Chipin);
        // This request carries no data, so even one byte fails.
        case SG_SUB_C_OPEN_CARD: return wDataSize == 0;
        case SG_SUB_C_GRAB_BANKER: return wDataSize == sizeof(SG_CMD_C_GrabBanker);
        default: return false;
    }
}

bool SGGameMessageOk(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    if (!SGGameMessageSizeOk(wSubCmdID, wDataSize)) return false;
    switch (wSubCmdID) {
        case SG_SUB_S_CHANGE_INFO: {
            const auto Info = ReadGameRecord<SG_CMD_S_ChangeInfo>(pData, wDataSize);
            return Info && ChairOk(Info->wChairID);
        }
        case SG_SUB_S_BANKER_USER: {
            const auto Banker = ReadGameRecord<SG_CMD_S_BankerUser>(pData, wDataSize);
            return Banker && ChairOk(Banker->wBankerUser);
        }
        case SG_SUB_S_USER_CHIPIN: {
            const auto Chipin = ReadGameRecord<SG_CMD_S_UserChipin>(pData, wDataSize);
            return Chipin && ChairOk(Chipin->wChairID);
        }
        case SG_SUB_S_OPEN_CARD: {
            const auto Open = ReadGameRecord<SG_CMD_S_OpenCard>(pData, wDataSize);
            return Open && ChairOk(Open->wChairID);
        }
        case SG_SUB_S_SEND_CARD: {
            const auto Cards = ReadGameRecord<SG_CMD_S_SendCard>(pData, wDataSize);
            if (!Cards) return false;
            // Zero passes without asking SGIsCard; a single other bad byte in any hand refuses the
            // whole message.
            for (const auto& hand : Cards->cbCardData)
                for (BYTE cbCard : hand)
                    if (cbCard != 0 && !SGIsCard(cbCard)) return false;
            return true;
        }
        // Beyond the size, only the pointer is tested here; the fields of these records are not
        // examined.
        case SG_SUB_S_SCORE_INFO:
        case SG_SUB_S_GAME_BANKER:
        case SG_SUB_S_GAME_END: return pData != nullptr;
        default: return true;
    }
}
