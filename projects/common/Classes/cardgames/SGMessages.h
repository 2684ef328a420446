// Game messages of San Gong (room main command 200) and its scene rule. Four chairs a table,
// three cards a hand; arrays of four in a record are indexed by the server's chair. Records are
// packed and little-endian, exactly as on the wire; a payload is checked against its record's
// size, and then against the values that would index past the table (chairs above 3, card
// bytes without a card), before anything is read into the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseTypes.h"
#include "GameRecord.h"

const WORD SG_GAME_PLAYER = 4;
const int SG_HAND_CARDS = 3;

// Game status of the frame: waiting for players, or a hand is being played.
const BYTE SG_GS_FREE = 0;
const BYTE SG_GS_PLAYING = 100;
// The scene of a hand being played; the view does not read its contents.
const WORD SG_STATUS_PLAY_SIZE = 81;

// Server to client.
const WORD SG_SUB_S_SCORE_INFO = 101;
const WORD SG_SUB_S_BANKER_USER = 102;
const WORD SG_SUB_S_CHANGE_INFO = 103;
const WORD SG_SUB_S_GAME_BANKER = 104;
const WORD SG_SUB_S_USER_CHIPIN = 201;
const WORD SG_SUB_S_SEND_CARD = 202;
const WORD SG_SUB_S_GAME_END = 203;
const WORD SG_SUB_S_OPEN_CARD = 204;

// Client to server.
const WORD SG_SUB_C_CHIPIN = 1;
const WORD SG_SUB_C_OPEN_CARD = 2;     // no payload
const WORD SG_SUB_C_GRAB_BANKER = 3;

// Hand types of the open-card and end records: 1 an ordinary hand shown by its point, 2 and 3
// the two special hands; any other type has no hand mark.
const BYTE SG_TYPE_POINT = 1;
const BYTE SG_TYPE_SPECIAL = 2;
const BYTE SG_TYPE_SPECIAL_HIGH = 3;

// Why grabbing the bank (re)starts.
const BYTE SG_REASON_NONE = 0;
const BYTE SG_REASON_JOINED = 1;
const BYTE SG_REASON_LEFT = 2;
const BYTE SG_REASON_ZERO_BANKER = 3;

// Why a hand ended.
const BYTE SG_END_NORMAL = 0;
const BYTE SG_END_USER_FLED = 1;
const BYTE SG_END_BANKER_LEFT = 2;

#pragma pack(push, 1)

// SG_SUB_S_GAME_BANKER: grabbing the bank starts.
struct SG_CMD_S_GameBanker {
    BYTE cbTimeLeave;                       // seconds on the table clock
    BYTE cbPlayStatus[SG_GAME_PLAYER];      // nonzero: the chair plays this hand
    BYTE cbReason;                          // SG_REASON_...
};

// SG_SUB_S_CHANGE_INFO: one player's choice.
struct SG_CMD_S_ChangeInfo {
    BYTE cbGrab;                            // 1 grabs, anything else passes
    BYTE cbReserved;
    WORD wChairID;
};

// SG_SUB_S_BANKER_USER: the banker of the hand.
struct SG_CMD_S_BankerUser {
    BYTE cbReserved1[4];
    std::int32_t lReserved2;
    std::int32_t lReserved3;
    WORD wBankerUser;
    BYTE cbReserved4[2];
};

// SG_SUB_S_SCORE_INFO: putting chips in starts.
struct SG_CMD_S_ScoreInfo {
    std::int32_t lMaxChip;                  // the most a player may put in this hand
    std::int32_t lMinChip;
    BYTE cbReserved[4];
};

// SG_SUB_S_USER_CHIPIN: one player's chips.
struct SG_CMD_S_UserChipin {
    WORD wChairID;
    BYTE cbPadding[2];
    DWORD lChipinScore;                     // unsigned
};

// SG_SUB_S_SEND_CARD: every hand, chair by chair; 0 is no card.
struct SG_CMD_S_SendCard {
    BYTE cbCardData[SG_GAME_PLAYER][SG_HAND_CARDS];
};

// SG_SUB_S_OPEN_CARD: one player shows the hand.
struct SG_CMD_S_OpenCard {
    WORD wChairID;
    BYTE cbCardPoint;                       // 0..9
    BYTE cbCardType;                        // SG_TYPE_...
};

// SG_SUB_S_GAME_END: the result of the hand.
struct SG_CMD_S_GameEnd {
    BYTE cbReserved[16];
    std::int32_t lResultScore[SG_GAME_PLAYER];  // above 0 won, else lost
    BYTE cbCardPoint[SG_GAME_PLAYER];
    BYTE cbCardType[SG_GAME_PLAYER];
    BYTE cbEndReason;                       // SG_END_...
    BYTE cbPadding[3];
};

// SG_SUB_C_CHIPIN.
struct SG_CMD_C_Chipin {
    DWORD lChipinScore;                     // the low 32 bits of the chosen chip
};

// SG_SUB_C_GRAB_BANKER.
struct SG_CMD_C_GrabBanker {
    BYTE cbGrab;                            // 1 grab, 0 pass
};

#pragma pack(pop)

static_assert(sizeof(SG_CMD_S_GameBanker) == 6, "SG_CMD_S_GameBanker is 6 bytes on the wire");
static_assert(sizeof(SG_CMD_S_ChangeInfo) == 4, "SG_CMD_S_ChangeInfo is 4 bytes on the wire");
static_assert(offsetof(SG_CMD_S_ChangeInfo, wChairID) == 2, "SG_CMD_S_ChangeInfo layout");
static_assert(sizeof(SG_CMD_S_BankerUser) == 16, "SG_CMD_S_BankerUser is 16 bytes on the wire");
static_assert(offsetof(SG_CMD_S_BankerUser, wBankerUser) == 12, "SG_CMD_S_BankerUser layout");
static_assert(sizeof(SG_CMD_S_ScoreInfo) == 12, "SG_CMD_S_ScoreInfo is 12 bytes on the wire");
static_assert(sizeof(SG_CMD_S_UserChipin) == 8, "SG_CMD_S_UserChipin is 8 bytes on the wire");
static_assert(offsetof(SG_CMD_S_UserChipin, lChipinScore) == 4, "SG_CMD_S_UserChipin layout");
static_assert(sizeof(SG_CMD_S_SendCard) == 12, "SG_CMD_S_SendCard is 12 bytes on the wire");
static_assert(sizeof(SG_CMD_S_OpenCard) == 4, "SG_CMD_S_OpenCard is 4 bytes on the wire");
static_assert(sizeof(SG_CMD_S_GameEnd) == 44, "SG_CMD_S_GameEnd is 44 bytes on the wire");
static_assert(offsetof(SG_CMD_S_GameEnd, lResultScore) == 16, "SG_CMD_S_GameEnd layout");
static_assert(offsetof(SG_CMD_S_GameEnd, cbCardPoint) == 32, "SG_CMD_S_GameEnd layout");
static_assert(offsetof(SG_CMD_S_GameEnd, cbCardType) == 36, "SG_CMD_S_GameEnd layout");
static_assert(offsetof(SG_CMD_S_GameEnd, cbEndReason) == 40, "SG_CMD_S_GameEnd layout");
static_assert(sizeof(SG_CMD_C_Chipin) == 4, "SG_CMD_C_Chipin is 4 bytes on the wire");
static_assert(sizeof(SG_CMD_C_GrabBanker) == 1, "SG_CMD_C_GrabBanker is 1 byte on the wire");

// A card of the deck: colour 0..3 and value 1..13.
bool SGIsCard(BYTE cbCard);

// Size rules. A server message of a sub id the game does not know is accepted (and ignored).
bool SGGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
// Status 100 exactly SG_STATUS_PLAY_SIZE; a scene of any other status is not read.
bool SGSceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
// Requests the server receives; an unknown sub id is refused.
bool SGRequestSizeOk(WORD wSubCmdID, WORD wDataSize);

// The whole check of a server message before anything is read into the game: its size, and
// that every chair it names is 0..3 and every card byte is 0 (no card) or a card of the deck.
// Unknown sub ids pass.
bool SGGameMessageOk(WORD wSubCmdID, const void* pData, WORD wDataSize);
