// Game messages (room main command 200) of the six-player compare-all bull-bull game (kind 166).
// Records are packed and little-endian, exactly as on the wire; bytes the client does not read
// are named after what our server puts there. Every size rule below is checked before anything
// of a payload is used, and nothing read from a payload (chair, card byte) is trusted as an
// index: use Ox6ChairOk before indexing by a chair. Fields of a packed record may be misaligned:
// read them by value, never through a pointer or a reference to them.
#pragma once

#include <cstddef>

#include "BaseTypes.h"
#include "OxTableMessages.h"

const int OX6_CHAIRS = 6;
const BYTE OX6_SMALL_JOKER = 0x5A;
const BYTE OX6_BIG_JOKER = 0x6A;

// Game statuses of the option message; the client reads no scene payload.
const BYTE OX6_STATUS_FREE = 0;
const BYTE OX6_STATUS_PLAYING = 100;
const BYTE OX6_STATUS_PLAYING_2 = 101;
const BYTE OX6_STATUS_PLAYING_3 = 102;

const WORD OX6_SUB_S_GAME_START = 100;
const WORD OX6_SUB_S_SEND_CARD = 103;
const WORD OX6_SUB_S_GAME_END = 104;
const WORD OX6_SUB_S_OPEN_CARD = 105;

const WORD OX6_SUB_C_ADD_SCORE = 2;
const WORD OX6_SUB_C_OPEN_CARD = 3;

#pragma pack(push, 1)

struct OX6_CMD_S_GameStart {
    int64 lStakeScore;  // shown on every seat and sent back unchanged
    WORD wStartChair;   // each pass of the deal begins here
};

struct OX6_CMD_S_SendCard {
    BYTE cbCardData[OX6_CHAIRS][OX_TABLE_CARDS];  // 0: not dealt
    BYTE cbPlaying[OX6_CHAIRS];                   // our server: 1 for a chair in the hand
};

struct OX6_CMD_S_OpenCard {
    WORD wChairID;
    BYTE cbReserved;
};

struct OX6_CMD_S_GameEnd {
    int64 lGameTax[OX6_CHAIRS];           // our server: none
    int64 lResultScore[OX6_CHAIRS];       // 1 or more: a win
    BYTE cbCardData[OX6_CHAIRS][OX_TABLE_CARDS];  // our server: the hands
    BYTE cbCardType[OX6_CHAIRS];          // our server: their types
    BYTE cbReserved[68];
};

// The scene our server sends in every status (the client reads none of it): the stake.
struct OX6_CMD_S_Status {
    int64 lStakeScore;
};

struct OX6_CMD_C_AddScore {
    int64 lStakeScore;
};

struct OX6_CMD_C_OpenCard {
    BYTE cbReserved;  // always 0
};

#pragma pack(pop)

static_assert(sizeof(OX6_CMD_S_GameStart) == 10, "OX6_CMD_S_GameStart is 10 bytes on the wire");
static_assert(offsetof(OX6_CMD_S_GameStart, wStartChair) == 8, "OX6_CMD_S_GameStart layout");
static_assert(sizeof(OX6_CMD_S_SendCard) == 36, "OX6_CMD_S_SendCard is 36 bytes on the wire");
static_assert(sizeof(OX6_CMD_S_OpenCard) == 3, "OX6_CMD_S_OpenCard is 3 bytes on the wire");
static_assert(sizeof(OX6_CMD_S_GameEnd) == 200, "OX6_CMD_S_GameEnd is 200 bytes on the wire");
static_assert(offsetof(OX6_CMD_S_GameEnd, lResultScore) == 48, "OX6_CMD_S_GameEnd layout");
static_assert(offsetof(OX6_CMD_S_GameEnd, cbCardData) == 96, "OX6_CMD_S_GameEnd layout");
static_assert(sizeof(OX6_CMD_C_AddScore) == 8, "OX6_CMD_C_AddScore is 8 bytes on the wire");
static_assert(sizeof(OX6_CMD_C_OpenCard) == 1, "OX6_CMD_C_OpenCard is 1 byte on the wire");

// A known server message needs exactly its record's size; an unknown sub id (101 and 102 among
// them) is accepted and ignored.
bool Ox6GameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
// The scene is never read: every size is taken.
bool Ox6SceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
// Requests our server receives; an unknown sub id is refused.
bool Ox6RequestSizeOk(WORD wSubCmdID, WORD wDataSize);
// A chair read from the wire that may index the six chairs' tables.
inline bool Ox6ChairOk(WORD wChairID) { return wChairID < OX6_CHAIRS; }
// A card byte the game deals: colours 0-3 with values 1-13, or one of its two jokers.
bool Ox6CardOk(BYTE cbCard);
