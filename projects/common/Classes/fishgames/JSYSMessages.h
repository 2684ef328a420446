// Game messages of the turntable betting game (room main command 200) and its three game-scene
// records. Records are packed and little-endian, exactly as on the wire; the readers check a
// payload's size against the record's rule before copying anything. Fields of a packed record
// may be misaligned: read them by value, never through a pointer or a reference to them.
#pragma once

#include <cstddef>

#include "BaseTypes.h"
#include "GameRecord.h"
#include "JSYSGameLogic.h"

// Server to client.
const WORD JSYS_SUB_S_GAME_FREE = 101;
const WORD JSYS_SUB_S_GAME_START = 102;
const WORD JSYS_SUB_S_GAME_END = 103;
const WORD JSYS_SUB_S_PLAY_BET = 104;
const WORD JSYS_SUB_S_BET_CLEAR = 106;

// Client to server.
const WORD JSYS_SUB_C_PLACE_BET = 102;
const WORD JSYS_SUB_C_CLEAR_BET = 103;   // no payload

// Game statuses of the scene.
const BYTE JSYS_STATUS_FREE = 0;
const BYTE JSYS_STATUS_PLAY = 100;
const BYTE JSYS_STATUS_END = 101;

#pragma pack(push, 1)

// JSYS_SUB_S_GAME_FREE: the free phase begins.
struct JSYS_CMD_S_GameFree {
    BYTE cbTimeLeft;
};

// JSYS_SUB_S_GAME_START: betting opens.
struct JSYS_CMD_S_GameStart {
    int32_t nAreaMultiple[JSYS_AREA_COUNT];
    int64 lUserGold;
    BYTE cbTimeLeft;
};

// JSYS_SUB_S_GAME_END: betting closes with the round's result.
struct JSYS_CMD_S_GameEnd {
    int64 lUserWin;            // shown after the last run of the light
    int64 lRollingFigure;
    BYTE cbUnused;
    int32_t nSecondRun;        // non-zero: a second run of the light follows
    BYTE cbFirstSlot;          // 0..27
    BYTE cbSecondSlot;         // 0..27, run after a shark
    int32_t nGoldPrizeMultiple;
};

// JSYS_SUB_S_PLAY_BET: a bet was accepted.
struct JSYS_CMD_S_PlayBet {
    WORD wChairID;
    int32_t nArea;             // 0..11
    int64 lAmount;
};

// JSYS_SUB_S_BET_CLEAR: a player's bets were taken back.
struct JSYS_CMD_S_BetClear {
    WORD wChairID;
    int64 lAreaAmount[JSYS_AREA_COUNT];
};

// Scene of game status 0 (free).
struct JSYS_CMD_S_StatusFree {
    int64 lUserScore;
    int64 lAreaLimit;          // 0: none
    int64 lUserAreaLimit;      // 0: none
    int32_t nHistorySlot[JSYS_HISTORY_COUNT];   // oldest first, JSYS_NO_SLOT: empty
    BYTE cbTimeLeft;
};

// Scene of game status 100 (betting) and 101 (result).
struct JSYS_CMD_S_StatusPlay {
    int64 lUserScore;
    int64 lUserGold;
    int64 lAreaLimit;
    int64 lUserAreaLimit;
    int32_t nAreaMultiple[JSYS_AREA_COUNT];
    int64 lAreaTotal[JSYS_AREA_COUNT];
    int64 lUserBet[JSYS_AREA_COUNT];
    int32_t nHistorySlot[JSYS_HISTORY_COUNT];
    BYTE cbTimeLeft;
};
typedef JSYS_CMD_S_StatusPlay JSYS_CMD_S_StatusEnd;

// JSYS_SUB_C_PLACE_BET.
struct JSYS_CMD_C_PlaceBet {
    int32_t nArea;
    int64 lAmount;
};

#pragma pack(pop)

static_assert(sizeof(JSYS_CMD_S_GameFree) == 1, "JSYS_CMD_S_GameFree is 1 byte on the wire");
static_assert(sizeof(JSYS_CMD_S_GameStart) == 57, "JSYS_CMD_S_GameStart is 57 bytes on the wire");
static_assert(offsetof(JSYS_CMD_S_GameStart, lUserGold) == 48, "JSYS_CMD_S_GameStart layout");
static_assert(offsetof(JSYS_CMD_S_GameStart, cbTimeLeft) == 56, "JSYS_CMD_S_GameStart layout");
static_assert(sizeof(JSYS_CMD_S_GameEnd) == 27, "JSYS_CMD_S_GameEnd is 27 bytes on the wire");
static_assert(offsetof(JSYS_CMD_S_GameEnd, nSecondRun) == 17, "JSYS_CMD_S_GameEnd layout");
static_assert(offsetof(JSYS_CMD_S_GameEnd, cbFirstSlot) == 21, "JSYS_CMD_S_GameEnd layout");
static_assert(offsetof(JSYS_CMD_S_GameEnd, cbSecondSlot) == 22, "JSYS_CMD_S_GameEnd layout");
static_assert(offsetof(JSYS_CMD_S_GameEnd, nGoldPrizeMultiple) == 23, "JSYS_CMD_S_GameEnd layout");
static_assert(sizeof(JSYS_CMD_S_PlayBet) == 14, "JSYS_CMD_S_PlayBet is 14 bytes on the wire");
static_assert(offsetof(JSYS_CMD_S_PlayBet, lAmount) == 6, "JSYS_CMD_S_PlayBet layout");
static_assert(sizeof(JSYS_CMD_S_BetClear) == 98, "JSYS_CMD_S_BetClear is 98 bytes on the wire");
static_assert(sizeof(JSYS_CMD_S_StatusFree) == 69, "JSYS_CMD_S_StatusFree is 69 bytes on the wire");
static_assert(offsetof(JSYS_CMD_S_StatusFree, nHistorySlot) == 24, "JSYS_CMD_S_StatusFree layout");
static_assert(offsetof(JSYS_CMD_S_StatusFree, cbTimeLeft) == 68, "JSYS_CMD_S_StatusFree layout");
static_assert(sizeof(JSYS_CMD_S_StatusPlay) == 317, "JSYS_CMD_S_StatusPlay is 317 bytes on the wire");
static_assert(offsetof(JSYS_CMD_S_StatusPlay, nAreaMultiple) == 32, "JSYS_CMD_S_StatusPlay layout");
static_assert(offsetof(JSYS_CMD_S_StatusPlay, lAreaTotal) == 80, "JSYS_CMD_S_StatusPlay layout");
static_assert(offsetof(JSYS_CMD_S_StatusPlay, lUserBet) == 176, "JSYS_CMD_S_StatusPlay layout");
static_assert(offsetof(JSYS_CMD_S_StatusPlay, nHistorySlot) == 272, "JSYS_CMD_S_StatusPlay layout");
static_assert(offsetof(JSYS_CMD_S_StatusPlay, cbTimeLeft) == 316, "JSYS_CMD_S_StatusPlay layout");
static_assert(sizeof(JSYS_CMD_C_PlaceBet) == 12, "JSYS_CMD_C_PlaceBet is 12 bytes on the wire");

// Size rules. Unlike the other games, a server message of a sub id the game does not know is
// refused, and so is a scene of a status it does not know.
bool JSYSGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
bool JSYSSceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
// Requests the server receives; an unknown sub id is refused.
bool JSYSRequestSizeOk(WORD wSubCmdID, WORD wDataSize);

// The slots of a game end name slots of the ring: the first always, the second when the first
// is a shark (the light runs a second time).
bool JSYSGameEndSlotsOk(const JSYS_CMD_S_GameEnd& end);
