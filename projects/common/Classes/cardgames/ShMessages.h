// Game messages of Show Hand (room main command 200) and its scene rule. Two chairs, 0 and 1;
// arrays of two in a record are indexed by chair. Records are packed and little-endian, and
// several of their 16- and 64-bit fields lie at odd offsets: the readers take each field from
// its offset one by one (never through a pointer to a packed member), after checking the
// payload's size and every chair and count the record carries. The encoders write the same
// layout for the server side.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "BaseTypes.h"

const WORD SH_CHAIR_COUNT = 2;
const WORD SH_NO_CHAIR = 0xFFFF;        // nobody (an acting chair only)
const int SH_MAX_SEND_COUNT = 2;        // face-up cards per chair in one deal
const WORD SH_PLAY_SCENE_SIZE = 81;     // the scene of a running game (not read by the view)

// Server to client.
const WORD SH_SUB_S_GAME_START = 100;
const WORD SH_SUB_S_ADD_SCORE = 101;
const WORD SH_SUB_S_GIVE_UP = 102;
const WORD SH_SUB_S_SEND_CARD = 103;
const WORD SH_SUB_S_GAME_END = 104;
const WORD SH_SUB_S_SHOW_CARD = 107;

// Client to server.
const WORD SH_SUB_C_ADD_SCORE = 1;      // int64 lRoundStake
const WORD SH_SUB_C_GIVE_UP = 2;        // no payload
const WORD SH_SUB_C_OPEN_CARD = 18;     // no payload

// Game status of the frame while a game runs.
const BYTE SH_GS_FREE = 0;
const BYTE SH_GS_PLAYING = 100;

#pragma pack(push, 1)

// SH_SUB_S_GAME_START: a new game, two cards to each player, the first betting round.
struct SH_CMD_S_GameStart {
    BYTE cbReserved[40];
    BYTE cbHiddenCard;                  // the receiving player's face-down card
    WORD wActingUser;                   // acts first
    int64 lStakeLimit;                  // highest total stake of a player in the game
    int64 lRoundLimit;                  // highest total stake by the end of this betting round
    int64 lFollowScore;                 // round stake needed to follow
    int64 lBaseScore;                   // put in by everyone; the unit of the raises
    BYTE cbFaceUpCard[SH_CHAIR_COUNT];  // per chair: the first face-up card
};

// SH_SUB_S_ADD_SCORE: one player's action in a betting round.
struct SH_CMD_S_AddScore {
    WORD wBetUser;                      // acted
    WORD wActingUser;                   // acts next (SH_NO_CHAIR: nobody)
    int64 lRoundStake;                  // wBetUser's stake in this round after the action; 0 = pass
    int64 lFollowScore;                 // round stake needed to follow from now on
    BYTE cbShowHand;                    // bit 0: the action was a show hand
    BYTE cbReserved;
};

// SH_SUB_S_GIVE_UP.
struct SH_CMD_S_GiveUp {
    WORD wGiveUpUser;
};

// SH_SUB_S_SEND_CARD: the next deal and the start of a betting round.
struct SH_CMD_S_SendCard {
    int64 lRoundLimit;
    BYTE cbReserved[8];
    WORD wActingUser;                   // acts first in the new round (SH_NO_CHAIR: nobody)
    WORD wLastMostUser;                 // the chair the deal begins with
    BYTE cbSendCount;                   // 1..SH_MAX_SEND_COUNT cards per chair
    BYTE cbCardData[SH_CHAIR_COUNT][SH_MAX_SEND_COUNT];  // chair-major, in dealing order
    BYTE cbReserved2;
};

// SH_SUB_S_GAME_END: the result.
struct SH_CMD_S_GameEnd {
    BYTE cbReserved[40];
    int64 lResultScore[SH_CHAIR_COUNT]; // above 0: won
    BYTE cbReserved2[16];
    BYTE cbHiddenCard[SH_CHAIR_COUNT];  // the face-down cards, turned up at the end
    BYTE cbReserved3[3];
};

// SH_SUB_S_SHOW_CARD: a player looked at his face-down card.
struct SH_CMD_S_ShowCard {
    WORD wLookUser;
};

// SH_SUB_C_ADD_SCORE.
struct SH_CMD_C_AddScore {
    int64 lRoundStake;
};

#pragma pack(pop)

static_assert(sizeof(SH_CMD_S_GameStart) == 77, "SH_CMD_S_GameStart is 77 bytes on the wire");
static_assert(offsetof(SH_CMD_S_GameStart, wActingUser) == 41, "SH_CMD_S_GameStart layout");
static_assert(offsetof(SH_CMD_S_GameStart, lStakeLimit) == 43, "SH_CMD_S_GameStart layout");
static_assert(offsetof(SH_CMD_S_GameStart, lBaseScore) == 67, "SH_CMD_S_GameStart layout");
static_assert(offsetof(SH_CMD_S_GameStart, cbFaceUpCard) == 75, "SH_CMD_S_GameStart layout");
static_assert(sizeof(SH_CMD_S_AddScore) == 22, "SH_CMD_S_AddScore is 22 bytes on the wire");
static_assert(offsetof(SH_CMD_S_AddScore, lFollowScore) == 12, "SH_CMD_S_AddScore layout");
static_assert(offsetof(SH_CMD_S_AddScore, cbShowHand) == 20, "SH_CMD_S_AddScore layout");
static_assert(sizeof(SH_CMD_S_GiveUp) == 2, "SH_CMD_S_GiveUp is 2 bytes on the wire");
static_assert(sizeof(SH_CMD_S_SendCard) == 26, "SH_CMD_S_SendCard is 26 bytes on the wire");
static_assert(offsetof(SH_CMD_S_SendCard, wActingUser) == 16, "SH_CMD_S_SendCard layout");
static_assert(offsetof(SH_CMD_S_SendCard, cbSendCount) == 20, "SH_CMD_S_SendCard layout");
static_assert(offsetof(SH_CMD_S_SendCard, cbCardData) == 21, "SH_CMD_S_SendCard layout");
static_assert(sizeof(SH_CMD_S_GameEnd) == 77, "SH_CMD_S_GameEnd is 77 bytes on the wire");
static_assert(offsetof(SH_CMD_S_GameEnd, lResultScore) == 40, "SH_CMD_S_GameEnd layout");
static_assert(offsetof(SH_CMD_S_GameEnd, cbHiddenCard) == 72, "SH_CMD_S_GameEnd layout");
static_assert(sizeof(SH_CMD_S_ShowCard) == 2, "SH_CMD_S_ShowCard is 2 bytes on the wire");
static_assert(sizeof(SH_CMD_C_AddScore) == 8, "SH_CMD_C_AddScore is 8 bytes on the wire");

// Size rule of the server's messages; a sub id the game does not know is accepted (and ignored).
bool ShGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize);
// Scene rule: a running game (SH_GS_PLAYING) exactly SH_PLAY_SCENE_SIZE bytes; any other status
// any size (its data is not read).
bool ShSceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
// Requests the server receives; an unknown sub id is refused.
bool ShRequestSizeOk(WORD wSubCmdID, WORD wDataSize);

// A chair of a player: 0 or 1.
inline bool ShIsChair(WORD wChair) { return wChair < SH_CHAIR_COUNT; }
// A chair that acts next: a player's chair or SH_NO_CHAIR.
inline bool ShIsActingChair(WORD wChair) { return ShIsChair(wChair) || wChair == SH_NO_CHAIR; }

// Readers: the record when the payload has exactly the record's size and its chairs and counts
// are within the game (see each record); nothing otherwise. Bytes marked reserved are copied as
// they are.
std::optional<SH_CMD_S_GameStart> ShReadGameStart(const void* pData, WORD wDataSize);
std::optional<SH_CMD_S_AddScore> ShReadAddScore(const void* pData, WORD wDataSize);
std::optional<SH_CMD_S_GiveUp> ShReadGiveUp(const void* pData, WORD wDataSize);
// wLastMostUser a chair, wActingUser a chair or nobody, cbSendCount 1..SH_MAX_SEND_COUNT.
std::optional<SH_CMD_S_SendCard> ShReadSendCard(const void* pData, WORD wDataSize);
std::optional<SH_CMD_S_GameEnd> ShReadGameEnd(const void* pData, WORD wDataSize);
std::optional<SH_CMD_S_ShowCard> ShReadShowCard(const void* pData, WORD wDataSize);
std::optional<SH_CMD_C_AddScore> ShReadAddScoreRequest(const void* pData, WORD wDataSize);

// Encoders: the record's wire bytes, field by field.
std::vector<BYTE> ShEncode(const SH_CMD_S_GameStart& record);
std::vector<BYTE> ShEncode(const SH_CMD_S_AddScore& record);
std::vector<BYTE> ShEncode(const SH_CMD_S_GiveUp& record);
std::vector<BYTE> ShEncode(const SH_CMD_S_SendCard& record);
std::vector<BYTE> ShEncode(const SH_CMD_S_GameEnd& record);
std::vector<BYTE> ShEncode(const SH_CMD_S_ShowCard& record);
std::vector<BYTE> ShEncode(const SH_CMD_C_AddScore& record);
