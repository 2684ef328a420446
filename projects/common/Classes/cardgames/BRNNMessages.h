// Game messages of the hundred-player banker bull-bull game (room main command 200) and its
// two game-scene records. Records are packed and little-endian, exactly as on the wire; the
// readers check a payload's size against the record's rule before copying anything. Fields
// of a packed record may be misaligned: read them by value, never through a pointer or a
// reference to them.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "BaseTypes.h"
#include "GameRecord.h"

const int BRNN_AREA_COUNT = 4;        // betting areas 1..4
const int BRNN_TABLE_HANDS = 5;       // hand 0 the banker's, hands 1..4 those of the areas
const int BRNN_CARDS_PER_HAND = 5;
const WORD BRNN_NO_CHAIR = 0xFFFF;    // no banker

// Server to client.
const WORD BRNN_SUB_S_GAME_FREE = 99;
const WORD BRNN_SUB_S_GAME_START = 100;
const WORD BRNN_SUB_S_PLACE_JETTON = 101;
const WORD BRNN_SUB_S_GAME_END = 102;
const WORD BRNN_SUB_S_APPLY_BANKER = 103;
const WORD BRNN_SUB_S_CHANGE_BANKER = 104;
const WORD BRNN_SUB_S_SEND_RECORD = 106;
const WORD BRNN_SUB_S_CANCEL_BANKER = 108;
const WORD BRNN_SUB_S_GRAB_BANKER = 112;
const WORD BRNN_SUB_S_COMPETE_BANKER = 115;

// Client to server.
const WORD BRNN_SUB_C_PLACE_JETTON = 1;
const WORD BRNN_SUB_C_APPLY_BANKER = 2;     // no payload
const WORD BRNN_SUB_C_CANCEL_BANKER = 3;    // no payload
const WORD BRNN_SUB_C_GRAB_BANKER = 8;      // no payload

#pragma pack(push, 1)

// BRNN_SUB_S_GAME_FREE: the free phase of a new round begins.
struct BRNN_CMD_S_GameFree {
    BYTE cbTimeLeft;
    BYTE cbReserved[16];
};

// BRNN_SUB_S_GAME_START: the betting phase begins.
struct BRNN_CMD_S_GameStart {
    WORD wBankerUser;           // BRNN_NO_CHAIR: none
    int64 lBankerScore;
    int64 lSelfUsableScore;
    BYTE cbTimeLeft;
    BYTE cbReserved[5];
};

// BRNN_SUB_S_PLACE_JETTON: a player placed a bet.
struct BRNN_CMD_S_PlaceJetton {
    WORD wChairID;
    BYTE cbJettonArea;          // 1..4 in a sound message
    int64 lJettonScore;
    BYTE cbReserved[2];
};

// BRNN_SUB_S_GAME_END: the cards are opened and the round is settled.
struct BRNN_CMD_S_GameEnd {
    BYTE cbTimeLeft;
    BYTE cbTableCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND];
    BYTE cbUnused;
    BYTE cbReserved;
    int64 lSettleLowerLeft;
    int64 lBankerTotalScore;
    int32_t nBankerRounds;
    int64 lSelfScore;
    int64 lSettleUpperRight;
    int64 lSettleLowerRight;
};

// BRNN_SUB_S_APPLY_BANKER and BRNN_SUB_S_COMPETE_BANKER.
struct BRNN_CMD_S_ApplyBanker {
    WORD wApplyUser;
};

// BRNN_SUB_S_CANCEL_BANKER.
struct BRNN_CMD_S_CancelBanker {
    WORD wCancelUser;
};

// BRNN_SUB_S_CHANGE_BANKER.
struct BRNN_CMD_S_ChangeBanker {
    WORD wBankerUser;           // BRNN_NO_CHAIR: nobody
    int64 lBankerScore;
};

// One round of the road (BRNN_SUB_S_SEND_RECORD carries any number, oldest first): nonzero
// when that area's hand beat the banker's.
struct tagServerGameRecord {
    BYTE cbAreaWin[BRNN_AREA_COUNT];
};

// BRNN_SUB_C_PLACE_JETTON.
struct BRNN_CMD_C_PlaceJetton {
    BYTE cbJettonArea;          // 1..4
    int64 lJettonScore;
};

// Scene of game status 0 (free).
struct BRNN_CMD_S_StatusFree {
    BYTE cbTimeLeft;
    int64 lSelfUsableScore;
    WORD wBankerUser;
    WORD wBankerRounds;
    int64 lBankerTotalScore;
    int64 lBankerScore;
    BYTE cbUnused;
    int64 lGrabExtraScore;
    int64 lApplyBankerCondition;
    int64 lSelfLimitScore;
    int64 lUnused;
    BYTE cbReserved[292];
};

// Scene of game status 100 (betting) or 101 (opening).
struct BRNN_CMD_S_StatusPlay {
    int64 lAreaTotalUnused;     // index 0 of the area totals
    int64 lAreaTotalScore[BRNN_AREA_COUNT];
    BYTE cbReserved1[40];
    int64 lSelfUsableScore;
    int64 lApplyBankerCondition;
    int64 lSelfLimitScore;
    BYTE cbTableCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND];
    WORD wBankerUser;
    WORD wBankerRounds;
    int64 lBankerTotalScore;
    int64 lBankerScore;
    BYTE cbUnused;
    int64 lGrabExtraScore;
    BYTE cbReserved2[32];
    int64 lUnused;
    BYTE cbTimeLeft;
    BYTE cbGameStatus;
};

#pragma pack(pop)

static_assert(sizeof(BRNN_CMD_S_GameFree) == 17, "BRNN_CMD_S_GameFree is 17 bytes on the wire");
static_assert(sizeof(BRNN_CMD_S_GameStart) == 24, "BRNN_CMD_S_GameStart is 24 bytes on the wire");
static_assert(offsetof(BRNN_CMD_S_GameStart, lSelfUsableScore) == 10, "BRNN_CMD_S_GameStart layout");
static_assert(offsetof(BRNN_CMD_S_GameStart, cbTimeLeft) == 18, "BRNN_CMD_S_GameStart layout");
static_assert(sizeof(BRNN_CMD_S_PlaceJetton) == 13, "BRNN_CMD_S_PlaceJetton is 13 bytes on the wire");
static_assert(offsetof(BRNN_CMD_S_PlaceJetton, lJettonScore) == 3, "BRNN_CMD_S_PlaceJetton layout");
static_assert(sizeof(BRNN_CMD_S_GameEnd) == 72, "BRNN_CMD_S_GameEnd is 72 bytes on the wire");
static_assert(offsetof(BRNN_CMD_S_GameEnd, lSettleLowerLeft) == 28, "BRNN_CMD_S_GameEnd layout");
static_assert(offsetof(BRNN_CMD_S_GameEnd, nBankerRounds) == 44, "BRNN_CMD_S_GameEnd layout");
static_assert(offsetof(BRNN_CMD_S_GameEnd, lSelfScore) == 48, "BRNN_CMD_S_GameEnd layout");
static_assert(offsetof(BRNN_CMD_S_GameEnd, lSettleLowerRight) == 64, "BRNN_CMD_S_GameEnd layout");
static_assert(sizeof(BRNN_CMD_S_ApplyBanker) == 2, "BRNN_CMD_S_ApplyBanker is 2 bytes on the wire");
static_assert(sizeof(BRNN_CMD_S_CancelBanker) == 2, "BRNN_CMD_S_CancelBanker is 2 bytes on the wire");
static_assert(sizeof(BRNN_CMD_S_ChangeBanker) == 10, "BRNN_CMD_S_ChangeBanker is 10 bytes on the wire");
static_assert(sizeof(tagServerGameRecord) == 4, "tagServerGameRecord is 4 bytes on the wire");
static_assert(sizeof(BRNN_CMD_C_PlaceJetton) == 9, "BRNN_CMD_C_PlaceJetton is 9 bytes on the wire");
static_assert(sizeof(BRNN_CMD_S_StatusFree) == 354, "BRNN_CMD_S_StatusFree is 354 bytes on the wire");
static_assert(offsetof(BRNN_CMD_S_StatusFree, wBankerRounds) == 11, "BRNN_CMD_S_StatusFree layout");
static_assert(offsetof(BRNN_CMD_S_StatusFree, lGrabExtraScore) == 30, "BRNN_CMD_S_StatusFree layout");
static_assert(offsetof(BRNN_CMD_S_StatusFree, lSelfLimitScore) == 46, "BRNN_CMD_S_StatusFree layout");
static_assert(offsetof(BRNN_CMD_S_StatusFree, cbReserved) == 62, "BRNN_CMD_S_StatusFree layout");
static_assert(sizeof(BRNN_CMD_S_StatusPlay) == 200, "BRNN_CMD_S_StatusPlay is 200 bytes on the wire");
static_assert(offsetof(BRNN_CMD_S_StatusPlay, lSelfUsableScore) == 80, "BRNN_CMD_S_StatusPlay layout");
static_assert(offsetof(BRNN_CMD_S_StatusPlay, cbTableCards) == 104, "BRNN_CMD_S_StatusPlay layout");
static_assert(offsetof(BRNN_CMD_S_StatusPlay, wBankerUser) == 129, "BRNN_CMD_S_StatusPlay layout");
static_assert(offsetof(BRNN_CMD_S_StatusPlay, lBankerScore) == 141, "BRNN_CMD_S_StatusPlay layout");
static_assert(offsetof(BRNN_CMD_S_StatusPlay, lGrabExtraScore) == 150, "BRNN_CMD_S_StatusPlay layout");
static_assert(offsetof(BRNN_CMD_S_StatusPlay, lUnused) == 190, "BRNN_CMD_S_StatusPlay layout");
static_assert(offsetof(BRNN_CMD_S_StatusPlay, cbTimeLeft) == 198, "BRNN_CMD_S_StatusPlay layout");

// Size rules. A server message of a sub id the game does not know is accepted (and ignored).
bool BRNNGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
// Scene records: status 0 exactly BRNN_CMD_S_StatusFree, 100 and 101 exactly
// BRNN_CMD_S_StatusPlay; a scene of any other status is accepted without being read.
bool BRNNSceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
// Requests the server receives; an unknown sub id is refused.
bool BRNNRequestSizeOk(WORD wSubCmdID, WORD wDataSize);

// Appends the records of a BRNN_SUB_S_SEND_RECORD payload (any whole number of records, none
// included); false (nothing appended) when the size is not a multiple of the record.
bool BRNNReadGameRecords(const void* pData, WORD wDataSize, std::vector<tagServerGameRecord>& records);
