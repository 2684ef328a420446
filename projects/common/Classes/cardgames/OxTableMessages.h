// Game messages (room main command 200) and game-scene records of the three table bull-bull
// games: four players with a banker (OX4_, kind 0), two players with a banker (OX2_, kind 159)
// and four players comparing all hands (OX4TB_, kind 163). Records are packed and
// little-endian, exactly as on the wire; bytes a client does not read are named after what our
// server puts there. The size rules below are checked before anything of a payload is used, and
// a record is read with ReadGameRecord (GameRecord.h).
// Fields of a packed record may be misaligned: read them by value, never through a pointer or
// a reference to them.
#pragma once

#include <cstddef>
#include <cstring>

#include "BaseTypes.h"
#include "GameRecord.h"

const int OX_TABLE_CARDS = 5;

// Game statuses of the two banker games (the option message and the scene).
const BYTE OX_STATUS_FREE = 0;
const BYTE OX_STATUS_CALL = 100;
const BYTE OX_STATUS_SCORE = 101;
const BYTE OX_STATUS_PLAY = 102;

// ---- four players with a banker -----------------------------------------------------------------

const int OX4_CHAIRS = 4;
const BYTE OX4_SMALL_JOKER = 0x4E;   // low nibble 14
const BYTE OX4_BIG_JOKER = 0x4F;     // low nibble 15

const WORD OX4_SUB_S_GAME_START = 100;
const WORD OX4_SUB_S_ADD_SCORE = 101;
const WORD OX4_SUB_S_SEND_CARD = 103;
const WORD OX4_SUB_S_GAME_END = 104;
const WORD OX4_SUB_S_OPEN_CARD = 105;
const WORD OX4_SUB_S_CALL_BANKER = 106;

const WORD OX4_SUB_C_CALL_BANKER = 1;
const WORD OX4_SUB_C_ADD_SCORE = 2;
const WORD OX4_SUB_C_OPEN_CARD = 3;   // no payload

// Codes of OX4_CMD_S_CallBanker: the calling starts; 200 + chair called; 300 + chair passed.
const WORD OX4_CALL_START = 100;
const WORD OX4_CALL_YES = 200;
const WORD OX4_CALL_NO = 300;
// Answers of OX4_CMD_C_CallBanker.
const BYTE OX4_ANSWER_CALL = 1;
const BYTE OX4_ANSWER_PASS = 2;

// ---- two players with a banker -------------------------------------------------------------------

const int OX2_CHAIRS = 2;
const BYTE OX2_SMALL_JOKER = 0x41;
const BYTE OX2_BIG_JOKER = 0x42;

const WORD OX2_SUB_S_GAME_START = 100;
const WORD OX2_SUB_S_ADD_SCORE = 101;
const WORD OX2_SUB_S_SEND_CARD = 103;
const WORD OX2_SUB_S_GAME_END = 104;
const WORD OX2_SUB_S_OPEN_CARD = 105;
const WORD OX2_SUB_S_CALL_BANKER = 106;

const WORD OX2_SUB_C_CALL_BANKER = 1;
const WORD OX2_SUB_C_ADD_SCORE = 2;
const WORD OX2_SUB_C_OPEN_CARD = 3;

const BYTE OX2_ANSWER_PASS = 0;
const BYTE OX2_ANSWER_CALL = 1;

// ---- four players comparing all hands ------------------------------------------------------------

const int OX4TB_CHAIRS = 4;
const BYTE OX4TB_SMALL_JOKER = 0x5A;
const BYTE OX4TB_BIG_JOKER = 0x6A;

const WORD OX4TB_SUB_S_GAME_START = 100;
const WORD OX4TB_SUB_S_SEND_CARD = 103;
const WORD OX4TB_SUB_S_GAME_END = 104;
const WORD OX4TB_SUB_S_OPEN_CARD = 105;

const WORD OX4TB_SUB_C_ADD_SCORE = 2;
const WORD OX4TB_SUB_C_OPEN_CARD = 3;

#pragma pack(push, 1)

struct OX4_CMD_S_CallBanker {
    WORD wCallBankerCode;
};

struct OX4_CMD_S_GameStart {
    int64 lMaxStake;
    WORD wBankerChair;
    BYTE cbReserved[6];
};

struct OX4_CMD_S_AddScore {
    WORD wStakeChair;
    BYTE cbReserved[6];
    int64 lStake;
};

struct OX4_CMD_S_SendCard {
    BYTE cbCards[OX4_CHAIRS][OX_TABLE_CARDS];   // 0: no card
};

struct OX4_CMD_S_OpenCard {
    WORD wOpenChair;
    BYTE cbReserved[2];
};

struct OX4_CMD_S_GameEnd {
    int64 lGameTax[OX4_CHAIRS];
    int64 lResult[OX4_CHAIRS];
    BYTE cbReserved[8];
};

// Scene of OX_STATUS_CALL.
struct OX4_CMD_S_StatusCall {
    WORD wReserved;
    BYTE cbWatching;                 // not 0: the receiver only watches this hand
    BYTE cbPlaying[OX4_CHAIRS];
    BYTE cbReserved;
};

// Scene of OX_STATUS_SCORE.
struct OX4_CMD_S_StatusScore {
    BYTE cbPlaying[OX4_CHAIRS];
    BYTE cbWatching;
    BYTE cbReserved[3];
    int64 lMaxStake;
    int64 lStakes[OX4_CHAIRS];
    WORD wBankerChair;
    BYTE cbReserved2[6];
};

// Scene of OX_STATUS_PLAY.
struct OX4_CMD_S_StatusPlay {
    BYTE cbPlaying[OX4_CHAIRS];
    BYTE cbWatching;
    BYTE cbReserved[3];
    int64 lMaxStake;
    int64 lStakes[OX4_CHAIRS];
    WORD wBankerChair;
    BYTE cbOpened[OX4_CHAIRS];
    BYTE cbReserved2[26];
};

struct OX4_CMD_C_CallBanker {
    BYTE cbCallAnswer;
};

struct OX4_CMD_C_AddScore {
    int64 lBetScore;
};

struct OX2_CMD_S_CallBanker {
    WORD wAskedChair;
};

struct OX2_CMD_S_GameStart {
    int64 lMaxStake;
    WORD wBankerChair;
};

struct OX2_CMD_S_AddScore {
    WORD wStakeChair;
    int64 lStake;
};

struct OX2_CMD_S_SendCard {
    BYTE cbCards[OX2_CHAIRS][OX_TABLE_CARDS];
};

struct OX2_CMD_S_OpenCard {
    WORD wOpenChair;
    BYTE cbHasBull;
};

struct OX2_CMD_S_GameEnd {
    int64 lGameTax[OX2_CHAIRS];
    int64 lResult[OX2_CHAIRS];
    BYTE cbCards[OX2_CHAIRS][OX_TABLE_CARDS];
    BYTE cbReserved[25];
};

// Scene of OX_STATUS_SCORE.
struct OX2_CMD_S_StatusScore {
    int64 lMaxStake;
    int64 lStakes[OX2_CHAIRS];
    WORD wBankerChair;
};

// Scene of OX_STATUS_PLAY.
struct OX2_CMD_S_StatusPlay {
    int64 lMaxStake;
    int64 lStakes[OX2_CHAIRS];
    WORD wBankerChair;
    BYTE cbOpened[OX2_CHAIRS];
    BYTE cbReserved[42];
};

struct OX2_CMD_C_CallBanker {
    BYTE cbCallAnswer;
};

struct OX2_CMD_C_AddScore {
    int64 lBetScore;
};

struct OX2_CMD_C_OpenCard {
    BYTE cbHasBull;
};

struct OX4TB_CMD_S_GameStart {
    int64 lBaseScore;
    WORD wDealFirstChair;
};

struct OX4TB_CMD_S_SendCard {
    BYTE cbCards[OX4TB_CHAIRS][OX_TABLE_CARDS];
    BYTE cbReserved[4];
};

struct OX4TB_CMD_S_OpenCard {
    WORD wOpenChair;
    BYTE cbReserved;
};

struct OX4TB_CMD_S_GameEnd {
    int64 lGameTax[OX4TB_CHAIRS];
    int64 lResult[OX4TB_CHAIRS];
    BYTE cbCards[OX4TB_CHAIRS][OX_TABLE_CARDS];
    BYTE cbReserved[50];
};

// The scene our server sends in every status (the client reads none of it).
struct OX4TB_CMD_S_StatusFree {
    int64 lBaseScore;
};

struct OX4TB_CMD_C_AddScore {
    int64 lBetScore;
};

struct OX4TB_CMD_C_OpenCard {
    BYTE cbReserved;
};

#pragma pack(pop)

static_assert(sizeof(OX4_CMD_S_CallBanker) == 2, "OX4_CMD_S_CallBanker is 2 bytes on the wire");
static_assert(sizeof(OX4_CMD_S_GameStart) == 16, "OX4_CMD_S_GameStart is 16 bytes on the wire");
static_assert(offsetof(OX4_CMD_S_GameStart, wBankerChair) == 8, "OX4_CMD_S_GameStart layout");
static_assert(sizeof(OX4_CMD_S_AddScore) == 16, "OX4_CMD_S_AddScore is 16 bytes on the wire");
static_assert(offsetof(OX4_CMD_S_AddScore, lStake) == 8, "OX4_CMD_S_AddScore layout");
static_assert(sizeof(OX4_CMD_S_SendCard) == 20, "OX4_CMD_S_SendCard is 20 bytes on the wire");
static_assert(sizeof(OX4_CMD_S_OpenCard) == 4, "OX4_CMD_S_OpenCard is 4 bytes on the wire");
static_assert(sizeof(OX4_CMD_S_GameEnd) == 72, "OX4_CMD_S_GameEnd is 72 bytes on the wire");
static_assert(offsetof(OX4_CMD_S_GameEnd, lResult) == 32, "OX4_CMD_S_GameEnd layout");
static_assert(sizeof(OX4_CMD_S_StatusCall) == 8, "OX4_CMD_S_StatusCall is 8 bytes on the wire");
static_assert(offsetof(OX4_CMD_S_StatusCall, cbPlaying) == 3, "OX4_CMD_S_StatusCall layout");
static_assert(sizeof(OX4_CMD_S_StatusScore) == 56, "OX4_CMD_S_StatusScore is 56 bytes on the wire");
static_assert(offsetof(OX4_CMD_S_StatusScore, lMaxStake) == 8, "OX4_CMD_S_StatusScore layout");
static_assert(offsetof(OX4_CMD_S_StatusScore, lStakes) == 16, "OX4_CMD_S_StatusScore layout");
static_assert(offsetof(OX4_CMD_S_StatusScore, wBankerChair) == 48, "OX4_CMD_S_StatusScore layout");
static_assert(sizeof(OX4_CMD_S_StatusPlay) == 80, "OX4_CMD_S_StatusPlay is 80 bytes on the wire");
static_assert(sizeof(OX4_CMD_C_CallBanker) == 1, "OX4_CMD_C_CallBanker is 1 byte on the wire");
static_assert(sizeof(OX4_CMD_C_AddScore) == 8, "OX4_CMD_C_AddScore is 8 bytes on the wire");

static_assert(sizeof(OX2_CMD_S_CallBanker) == 2, "OX2_CMD_S_CallBanker is 2 bytes on the wire");
static_assert(sizeof(OX2_CMD_S_GameStart) == 10, "OX2_CMD_S_GameStart is 10 bytes on the wire");
static_assert(sizeof(OX2_CMD_S_AddScore) == 10, "OX2_CMD_S_AddScore is 10 bytes on the wire");
static_assert(offsetof(OX2_CMD_S_AddScore, lStake) == 2, "OX2_CMD_S_AddScore layout");
static_assert(sizeof(OX2_CMD_S_SendCard) == 10, "OX2_CMD_S_SendCard is 10 bytes on the wire");
static_assert(sizeof(OX2_CMD_S_OpenCard) == 3, "OX2_CMD_S_OpenCard is 3 bytes on the wire");
static_assert(sizeof(OX2_CMD_S_GameEnd) == 67, "OX2_CMD_S_GameEnd is 67 bytes on the wire");
static_assert(offsetof(OX2_CMD_S_GameEnd, lResult) == 16, "OX2_CMD_S_GameEnd layout");
static_assert(sizeof(OX2_CMD_S_StatusScore) == 26, "OX2_CMD_S_StatusScore is 26 bytes on the wire");
static_assert(offsetof(OX2_CMD_S_StatusScore, lStakes) == 8, "OX2_CMD_S_StatusScore layout");
static_assert(offsetof(OX2_CMD_S_StatusScore, wBankerChair) == 24, "OX2_CMD_S_StatusScore layout");
static_assert(sizeof(OX2_CMD_S_StatusPlay) == 70, "OX2_CMD_S_StatusPlay is 70 bytes on the wire");
static_assert(sizeof(OX2_CMD_C_CallBanker) == 1, "OX2_CMD_C_CallBanker is 1 byte on the wire");
static_assert(sizeof(OX2_CMD_C_AddScore) == 8, "OX2_CMD_C_AddScore is 8 bytes on the wire");
static_assert(sizeof(OX2_CMD_C_OpenCard) == 1, "OX2_CMD_C_OpenCard is 1 byte on the wire");

static_assert(sizeof(OX4TB_CMD_S_GameStart) == 10, "OX4TB_CMD_S_GameStart is 10 bytes on the wire");
static_assert(sizeof(OX4TB_CMD_S_SendCard) == 24, "OX4TB_CMD_S_SendCard is 24 bytes on the wire");
static_assert(sizeof(OX4TB_CMD_S_OpenCard) == 3, "OX4TB_CMD_S_OpenCard is 3 bytes on the wire");
static_assert(sizeof(OX4TB_CMD_S_GameEnd) == 134, "OX4TB_CMD_S_GameEnd is 134 bytes on the wire");
static_assert(offsetof(OX4TB_CMD_S_GameEnd, lResult) == 32, "OX4TB_CMD_S_GameEnd layout");
static_assert(sizeof(OX4TB_CMD_C_AddScore) == 8, "OX4TB_CMD_C_AddScore is 8 bytes on the wire");
static_assert(sizeof(OX4TB_CMD_C_OpenCard) == 1, "OX4TB_CMD_C_OpenCard is 1 byte on the wire");

// Size rules of the server's messages: a known sub id needs exactly its record's size; an
// unknown one is accepted (and ignored).
bool Ox4GameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
bool Ox2GameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
bool Ox4TbGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
// Size rules of the scenes, by game status: the banker games need exactly the record of
// status 100, 101 and 102 and accept any size otherwise; the compare-all game reads no scene.
bool Ox4SceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
bool Ox2SceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
// Requests the server receives; an unknown sub id is refused.
bool Ox4RequestSizeOk(WORD wSubCmdID, WORD wDataSize);
bool Ox2RequestSizeOk(WORD wSubCmdID, WORD wDataSize);
bool Ox4TbRequestSizeOk(WORD wSubCmdID, WORD wDataSize);

// The four stakes offered from the hand's largest stake M: M, M*4/5, M/2, M/5 (truncating
// toward zero), each at least 1. Shared by the banker views and our server.
int64 OxBankerStake(int64 lMaxStake, int nChoice);
