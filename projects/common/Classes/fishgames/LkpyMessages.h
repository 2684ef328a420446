// Game messages of the fish-shooting game (room main command 200) and its scene record, shared
// by the game view and our room server. Records are packed and little-endian, exactly as on the
// wire; every reader checks a payload's size against the record's rule before copying anything.
// Fields of a packed record may be misaligned: read them by value, never through a pointer.
#pragma once

#include <cstddef>
#include <vector>

#include "BaseTypes.h"
#include "GameRecord.h"

const int LKPY_CHAIR_COUNT = 8;           // seats 0..7, the server's chairs
const int LKPY_MAX_FISH_KIND = 41;        // per-kind tables hold this many entries
const int LKPY_BULLET_KIND_COUNT = 8;     // 0..3 normal bullets by class, 4..7 ion bullets
const int LKPY_MAX_TRACE_POINTS = 5;
const int LKPY_MAX_SWEEP_FISH = 300;
const int LKPY_MAX_SCENE_FISH = 300;

// The server's fish space (y down) and the screen's (y up).
const float LKPY_SERVER_WIDTH = 1366.0f;
const float LKPY_SERVER_HEIGHT = 768.0f;
const float LKPY_SCREEN_WIDTH = 1280.0f;
const float LKPY_SCREEN_HEIGHT = 768.0f;

// Server to client.
const WORD LKPY_SUB_S_GAME_CONFIG = 100;
const WORD LKPY_SUB_S_FISH_TRACE = 101;
const WORD LKPY_SUB_S_EXCHANGE_FISHSCORE = 102;
const WORD LKPY_SUB_S_USER_FIRE = 103;
const WORD LKPY_SUB_S_CATCH_FISH = 104;
const WORD LKPY_SUB_S_BULLET_ION_TIMEOUT = 105;
const WORD LKPY_SUB_S_STOP_FREEZE = 106;             // payload not read
const WORD LKPY_SUB_S_RETURN_BULLET_SCORE = 107;
const WORD LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT = 108;
const WORD LKPY_SUB_S_HIT_FISH_LK = 109;
const WORD LKPY_SUB_S_SWITCH_SCENE = 110;
const WORD LKPY_SUB_S_CATCH_SWEEP_FISH = 115;

// Client to server.
const WORD LKPY_SUB_C_EXCHANGE_FISHSCORE = 1;
const WORD LKPY_SUB_C_USER_FIRE = 2;
const WORD LKPY_SUB_C_CATCH_FISH = 3;
const WORD LKPY_SUB_C_CATCH_SWEEP_FISH = 4;
const WORD LKPY_SUB_C_HIT_FISH_LK = 5;

// Game statuses whose scene carries CMD_S_GameStatus.
const BYTE LKPY_STATUS_FREE = 0;
const BYTE LKPY_STATUS_PLAY = 100;

#pragma pack(push, 1)

// LKPY_SUB_S_GAME_CONFIG with N fish kinds: 40 in game kind 2010, 41 in 2011 and 2012.
template <int N>
struct CMD_S_GameConfigOf {
    int32_t exchange_ratio_userscore;
    int32_t exchange_ratio_fishscore;
    int32_t exchange_count;             // fish score bought by one exchange
    int32_t min_bullet_multiple;
    int32_t max_bullet_multiple;
    int32_t bomb_range_width;           // the sweep rectangle of fish kind 22
    int32_t bomb_range_height;
    int32_t fish_multiple[N];
    int32_t fish_speed[N];              // path step per frame
    int32_t fish_bounding_box_width[N];
    int32_t fish_bounding_box_height[N];
    int32_t fish_hit_radius[N];
    int32_t bullet_speed[LKPY_BULLET_KIND_COUNT];
    int32_t net_radius[LKPY_BULLET_KIND_COUNT];
};
typedef CMD_S_GameConfigOf<40> CMD_S_GameConfig_Lkpy;
typedef CMD_S_GameConfigOf<41> CMD_S_GameConfig;

struct tagServerPoint {
    float x;
    float y;
};

// LKPY_SUB_S_FISH_TRACE carries n >= 0 of these back to back, one per new fish.
struct CMD_S_FishTrace {
    tagServerPoint init_pos[LKPY_MAX_TRACE_POINTS];  // server space
    int32_t init_count;                 // 2..5 points are used
    int32_t fish_kind;                  // 0-based
    int32_t fish_id;
    int32_t trace_type;                 // 0 a straight line, otherwise a Bezier curve
};

struct CMD_S_ExchangeFishScore {
    WORD chair_id;
    int64 swap_fish_score;              // change of the seat's fish score
    int64 exchange_fish_score;          // the chair's exchanged fish score in total
};

struct CMD_S_UserFire {
    int32_t bullet_kind;
    int32_t bullet_id;
    WORD chair_id;
    WORD android_chairid;               // the chair whose client reports this bullet's hits
    float angle;                        // radians
    int32_t bullet_mulriple;
    int32_t lock_fishid;                // 0 or less: none
    int64 fish_score;                   // score change of the shooter's seat
};

struct CMD_S_CatchFish {
    WORD chair_id;
    int32_t fish_id;
    int32_t fish_kind;
    BYTE bullet_ion;                    // bit 0: the catch gives the ion cannon
    int64 fish_score;
    BYTE cbReserved[4];                 // the record is 23 bytes; these are not read
};

struct CMD_S_BulletIonTimeout {
    WORD chair_id;
};

struct CMD_S_ReturnBulletScore {
    WORD chair_id;
    BYTE cbReserved[2];
    int64 reason_score;                 // score returned to the seat
};

struct CMD_S_CatchSweepFishResult {
    WORD chair_id;
    int32_t fish_id;                    // the sweep fish
    int64 fish_score;
    int32_t catch_fish_count;
    int32_t catch_fish_id[LKPY_MAX_SWEEP_FISH];
};

struct CMD_S_HitFishLK {
    WORD chair_id;
    int32_t fish_id;
    int32_t fish_mulriple;
};

struct CMD_S_SwitchScene {
    int32_t scene_kind;                 // 0..4
    int32_t fish_count;
    int32_t fish_kind[LKPY_MAX_SCENE_FISH];
    int32_t fish_id[LKPY_MAX_SCENE_FISH];
};

struct CMD_S_CatchSweepFish {
    WORD chair_id;
    int32_t fish_id;
};

// The scene record of statuses 0 and 100.
struct CMD_S_GameStatus {
    BYTE cbReserved[4];
    int64 fish_score[LKPY_CHAIR_COUNT];         // seat fish score per chair
    int64 exchange_fish_score[LKPY_CHAIR_COUNT];
    int64 user_score;                           // the own user's score, user-score units
    int32_t closed_season_seconds;              // 0 or less: none
};

struct CMD_C_ExchangeFishScore {
    BYTE increase;                      // 1 exchange in, 0 out
};

struct CMD_C_UserFire {
    int32_t bullet_kind;
    float angle;                        // radians
    int32_t bullet_mulriple;
    int32_t lock_fishid;
};

struct CMD_C_CatchFish {
    WORD chair_id;
    int32_t fish_id;
    int32_t bullet_kind;
    int32_t bullet_id;
    int32_t bullet_mulriple;
};

struct CMD_C_CatchSweepFish {
    WORD chair_id;
    int32_t fish_id;
    int32_t catch_fish_count;
    int32_t catch_fish_id[LKPY_MAX_SWEEP_FISH];
};

struct CMD_C_HitFishLK {
    int32_t fish_id;
};

#pragma pack(pop)

static_assert(sizeof(CMD_S_GameConfig_Lkpy) == 892, "CMD_S_GameConfig_Lkpy is 892 bytes on the wire");
static_assert(offsetof(CMD_S_GameConfig_Lkpy, fish_speed) == 188, "CMD_S_GameConfig_Lkpy layout");
static_assert(offsetof(CMD_S_GameConfig_Lkpy, fish_hit_radius) == 668, "CMD_S_GameConfig_Lkpy layout");
static_assert(offsetof(CMD_S_GameConfig_Lkpy, net_radius) == 860, "CMD_S_GameConfig_Lkpy layout");
static_assert(sizeof(CMD_S_GameConfig) == 912, "CMD_S_GameConfig is 912 bytes on the wire");
static_assert(offsetof(CMD_S_GameConfig, fish_bounding_box_width) == 356, "CMD_S_GameConfig layout");
static_assert(offsetof(CMD_S_GameConfig, fish_bounding_box_height) == 520, "CMD_S_GameConfig layout");
static_assert(offsetof(CMD_S_GameConfig, bullet_speed) == 848, "CMD_S_GameConfig layout");
static_assert(sizeof(CMD_S_FishTrace) == 56, "CMD_S_FishTrace is 56 bytes on the wire");
static_assert(offsetof(CMD_S_FishTrace, init_count) == 40, "CMD_S_FishTrace layout");
static_assert(offsetof(CMD_S_FishTrace, trace_type) == 52, "CMD_S_FishTrace layout");
static_assert(sizeof(CMD_S_ExchangeFishScore) == 18, "CMD_S_ExchangeFishScore is 18 bytes on the wire");
static_assert(sizeof(CMD_S_UserFire) == 32, "CMD_S_UserFire is 32 bytes on the wire");
static_assert(offsetof(CMD_S_UserFire, angle) == 12, "CMD_S_UserFire layout");
static_assert(offsetof(CMD_S_UserFire, fish_score) == 24, "CMD_S_UserFire layout");
static_assert(sizeof(CMD_S_CatchFish) == 23, "CMD_S_CatchFish is 23 bytes on the wire");
static_assert(offsetof(CMD_S_CatchFish, fish_score) == 11, "CMD_S_CatchFish layout");
static_assert(sizeof(CMD_S_BulletIonTimeout) == 2, "CMD_S_BulletIonTimeout is 2 bytes on the wire");
static_assert(sizeof(CMD_S_ReturnBulletScore) == 12, "CMD_S_ReturnBulletScore is 12 bytes on the wire");
static_assert(sizeof(CMD_S_CatchSweepFishResult) == 1218, "CMD_S_CatchSweepFishResult is 1218 bytes on the wire");
static_assert(offsetof(CMD_S_CatchSweepFishResult, catch_fish_id) == 18, "CMD_S_CatchSweepFishResult layout");
static_assert(sizeof(CMD_S_HitFishLK) == 10, "CMD_S_HitFishLK is 10 bytes on the wire");
static_assert(sizeof(CMD_S_SwitchScene) == 2408, "CMD_S_SwitchScene is 2408 bytes on the wire");
static_assert(offsetof(CMD_S_SwitchScene, fish_id) == 1208, "CMD_S_SwitchScene layout");
static_assert(sizeof(CMD_S_CatchSweepFish) == 6, "CMD_S_CatchSweepFish is 6 bytes on the wire");
static_assert(sizeof(CMD_S_GameStatus) == 144, "CMD_S_GameStatus is 144 bytes on the wire");
static_assert(offsetof(CMD_S_GameStatus, exchange_fish_score) == 68, "CMD_S_GameStatus layout");
static_assert(offsetof(CMD_S_GameStatus, user_score) == 132, "CMD_S_GameStatus layout");
static_assert(sizeof(CMD_C_ExchangeFishScore) == 1, "CMD_C_ExchangeFishScore is 1 byte on the wire");
static_assert(sizeof(CMD_C_UserFire) == 16, "CMD_C_UserFire is 16 bytes on the wire");
static_assert(sizeof(CMD_C_CatchFish) == 18, "CMD_C_CatchFish is 18 bytes on the wire");
static_assert(sizeof(CMD_C_CatchSweepFish) == 1210, "CMD_C_CatchSweepFish is 1210 bytes on the wire");
static_assert(sizeof(CMD_C_HitFishLK) == 4, "CMD_C_HitFishLK is 4 bytes on the wire");

// Fish kinds of a game kind: 40 in 2010, 41 in 2011 and 2012, 0 for any other kind.
int LkpyFishKindCount(int nGameKind);
// The size of the configuration record of a game kind (892 in 2010, 912 otherwise).
size_t LkpyConfigSize(int nGameKind);
// Bullet class of a multiple: 0 below 100, 1 below 1000, 2 below 5000, 3 from 5000.
int LkpyBulletClass(int nMultiple);

// Size rules of the server's messages for a view of that game kind. A sub id the game does not
// know, and the stop-freeze message, are accepted whatever their size.
bool LkpyGameMessageSizeOk(int nGameKind, WORD wSubCmdID, WORD wDataSize);
// Scenes of status 0 and 100 carry exactly CMD_S_GameStatus; any other status is not read.
bool LkpySceneSizeOk(BYTE cbGameStatus, WORD wDataSize);
// Requests the server receives; an unknown sub id is refused.
bool LkpyRequestSizeOk(WORD wSubCmdID, WORD wDataSize);

// The new-fish records of a LKPY_SUB_S_FISH_TRACE payload (any whole number, none included);
// false (nothing read) when the size is not a multiple of the record.
bool LkpyReadFishTraces(const void* pData, WORD wDataSize, std::vector<CMD_S_FishTrace>& traces);

// A server point (1366 x 768, y down) in screen space (1280 x 768, y up).
void LkpyServerToScreen(float fServerX, float fServerY, float& fScreenX, float& fScreenY);
