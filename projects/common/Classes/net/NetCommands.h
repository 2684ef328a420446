// Command numbers of the lobby and room conversations and the requests the client sends.
// Every request record is packed and little-endian and is sent with exactly its size.
#pragma once

#include <cstddef>

#include "BaseTypes.h"

// ---- lobby --------------------------------------------------------------------------------
const WORD LOBBY_SERVER_PORT = 8300;

const WORD MAINID_GP_LOGON = 1;
const WORD MAINID_GP_USER_SERVICE = 3;
const WORD MAINID_GP_MOBILE = 5;
const WORD MAINID_MB_LOGON = 100;
const WORD MAINID_MB_SERVER_LIST = 101;

// Logon conversation (main 1 or 100).
const WORD SUBID_MB_LOGON_ACCOUNTS = 2;     // client: CMD_MB_LogonRequest (main 100)
const WORD SUBID_MB_REGISTER_ACCOUNTS = 3;  // client: CMD_MB_RegisterRequest (main 100)
const WORD SUBID_GP_LOGON_ACK = 5;          // client: CMD_GP_LogonAck (main 1)
const WORD SUBID_GP_LOGON_SUCCESS = 100;
const WORD SUBID_GP_LOGON_ERROR = 101;
const WORD SUBID_GP_LOGON_FINISH = 102;
const WORD SUBID_GP_ENTER_HALL = 103;
const WORD SUBID_GP_ENTER_ROOM = 106;
const WORD SUBID_GP_REGISTER_SUCCESS = 107;
const WORD SUBID_GP_SHOW_FUNCTIONS = 201;
const WORD SUBID_GP_HIDE_FUNCTIONS = 202;
const WORD SUBID_GP_LOGON_EXTRA1 = 203;
const WORD SUBID_GP_LOGON_EXTRA2 = 204;
const WORD SUBID_GP_INSURE_PASS = 301;

// Server list (main 101).
const WORD SUBID_MB_LIST_TYPE = 100;
const WORD SUBID_MB_LIST_KIND = 101;
const WORD SUBID_MB_LIST_SERVER = 103;
const WORD SUBID_MB_LIST_FINISH = 105;

// User services (main 3): requests and replies of the bank, free coins, gifts and rank.
const WORD SUBID_GP_SERVICE_NOTIFY = 100;
const WORD SUBID_GP_SERVICE_MESSAGE = 206;
const WORD SUBID_GP_REFRESH_SCORE = 304;        // client: CMD_GP_RefreshScore
const WORD SUBID_GP_FREEGOLD_QUERY = 305;       // client: CMD_GP_UserRequest
const WORD SUBID_GP_SIGNIN_INFO = 306;
const WORD SUBID_GP_FREEGOLD_INFO_QUERY = 307;  // client: CMD_GP_FreeGoldInfoQuery
const WORD SUBID_GP_FREEGOLD_INFO = 308;
const WORD SUBID_GP_SIGNIN = 309;               // client: CMD_GP_FreeGoldRequest
const WORD SUBID_GP_SIGNIN_RESULT = 310;
const WORD SUBID_GP_FREEGOLD_TASK = 311;        // client: CMD_GP_FreeGoldRequest
const WORD SUBID_GP_FREEGOLD_TASK_RESULT = 312;
const WORD SUBID_GP_QUERY_BANK = 404;           // client: CMD_GP_QueryBank
const WORD SUBID_GP_TRANSFER_SUCCESS = 405;
const WORD SUBID_GP_TRANSFER_FAILURE = 406;
const WORD SUBID_GP_LOOKUP_FAILURE = 408;
const WORD SUBID_GP_GIFT_RECORD = 410;
const WORD SUBID_GP_GIFT_RECORD_END = 411;
const WORD SUBID_GP_BANK_PASS_OK = 413;
const WORD SUBID_GP_BANK_PASS_ERROR = 414;
const WORD SUBID_GP_GAME_SCORE_QUERY = 415;     // client: CMD_GP_QueryGameScore
const WORD SUBID_GP_GAME_SCORE = 416;
const WORD SUBID_GP_GIFT_SUCCESS = 417;
const WORD SUBID_GP_SCORE_TO_BANK = 500;        // client: CMD_GP_SaveScore
const WORD SUBID_GP_SCORE_TO_GAME = 501;        // client: CMD_GP_TakeScore
const WORD SUBID_GP_GIFT_SCORE = 502;           // client: CMD_GP_TransferScore
const WORD SUBID_GP_LOOKUP_USER = 507;          // client: CMD_GP_QueryNickName
const WORD SUBID_GP_QUERY_GIFT_RECORDS = 509;   // client: CMD_GP_UserRequest
const WORD SUBID_GP_NOTICE_LIST = 510;
const WORD SUBID_GP_CHECK_BANK_PASS = 512;      // client: CMD_GP_VerifyInsurePass
const WORD SUBID_GP_CHANGE_BANK_PASS = 513;     // client: CMD_GP_ModifyInsurePass
const WORD SUBID_GP_QUERY_RANK = 514;           // client: no data; the reply has the same sub
const WORD SUBID_GP_SIGNATURE_RESULT = 515;
const WORD SUBID_GP_CHANGE_PASS_OK = 900;
const WORD SUBID_GP_CHANGE_PASS_ERROR = 901;
const WORD SUBID_GP_SCORE_CHANGED = 902;

// Mobile services (main 5): tasks, rank, scores, gift records and switches.
const WORD SUBID_GP_TASK_LIST = 100;
const WORD SUBID_GP_TASK_PROGRESS = 101;
const WORD SUBID_GP_TASK_SUCCESS = 102;
const WORD SUBID_GP_TASK_ERROR = 103;
const WORD SUBID_GP_RANK_LIST = 200;
const WORD SUBID_GP_MOBILE_ITEMS = 303;
const WORD SUBID_GP_SCORE_RESULT = 500;
const WORD SUBID_GP_RECEIVER_RESULT = 501;
const WORD SUBID_GP_QUERY_SCORE = 502;          // client: CMD_GP_QueryScore; the reply has the same sub
const WORD SUBID_GP_GIFT_RECORDS = 503;         // client: CMD_GP_QueryScore; the reply has the same sub
const WORD SUBID_GP_BANK_RESULT = 504;
const WORD SUBID_GP_BANK_RESULT_QUIET = 506;
const WORD SUBID_GP_FUNCTION_SWITCH = 507;
const WORD SUBID_GP_SECURITY_INFO = 508;        // client: CMD_GP_UserRequest; the reply has the same sub
const WORD SUBID_GP_SECURITY_RESULT = 509;

// Sizes of the lobby's records that the client reads.
const size_t LOGON_SUCCESS_MIN_SIZE = 99;  // CMD_MB_LogonSuccess
const size_t LOGON_ERROR_MIN_SIZE = 4;     // CMD_GP_LogonError: int32 code, text from 4
const size_t REGISTER_SUCCESS_SIZE = 71;   // CMD_S_GP_RegisterSuccess
const size_t INSURE_PASS_MIN_SIZE = 33;    // CMD_MB_InsurePass
// Main 3 and 5: the bytes each reply's handler reads (a shorter reply is ignored), and the
// records of the counted lists. Texts run from their offset to their NUL or the payload's end.
const size_t SERVICE_TEXT_OFFSET = 4;        // 406, 408, 414, 900, 901
const size_t SERVICE_MESSAGE_OFFSET = 8;     // 206
const size_t SIGNIN_INFO_SIZE = 35;          // 31 day bytes, u32 day index
const size_t FREEGOLD_INFO_SIZE = 8;
const size_t SIGNIN_RESULT_SIZE = 268;       // char[256] text, u32 result, i64 bank
const size_t FREEGOLD_TASK_RESULT_SIZE = 140;  // char[128] text, u32 result, i64 bank
const size_t TRANSFER_SUCCESS_SIZE = 20;
const size_t GIFT_RECORD_WIRE_SIZE = 96;
const size_t GAME_SCORE_SIZE = 16;
const size_t GIFT_SUCCESS_SIZE = 16;
const size_t SIGNATURE_RESULT_OFFSET = 8;
const size_t SCORE_CHANGED_SIZE = 8;
const size_t NOTICE_TEXT_SIZE = 250;         // one announcement slot of 510
const size_t TASK_PROGRESS_RECORD_SIZE = 7;  // u16 task id, u8 status, i32 progress
const size_t MOBILE_ITEMS_OFFSET = 4;        // 303: records start after u16 count and 2 bytes
const size_t SCORE_RESULT_SIZE = 9;
const size_t QUERY_SCORE_SIZE = 20;
const size_t BANK_RESULT_SIZE = 17;
const size_t SECURITY_INFO_TEXT_OFFSET = 24;
// The gift-record list takes a record while it holds at most this many.
const size_t GIFT_RECORD_KEEP_LIMIT = 20;

// Logon error codes with a meaning of their own.
const int LOGON_ERROR_EXTRA = 9;
const int LOGON_ERROR_VERSION_LOW = 10;
const int LOGON_ERROR_VERSION_OLD = 11;

// The client's version and kind in the logon and registration requests.
const DWORD LOGON_CLIENT_VERSION = 1000002;
const BYTE LOGON_CLIENT_KIND = 64;
const DWORD REGISTER_CLIENT_VERSION = 101056515;
const BYTE REGISTER_CLIENT_KIND = 16;

// Account types of a registration.
const BYTE ACCOUNT_TYPE_NORMAL = 1;
const BYTE ACCOUNT_TYPE_GUEST = 4;

// The client's channel identifier in the logon and registration requests.
extern const char* const kLobbyChannelID;

#pragma pack(push, 1)

// SUBID_MB_LOGON_ACCOUNTS.
struct CMD_MB_LogonRequest {
    WORD wFixedZero;
    DWORD dwClientVersion;  // LOGON_CLIENT_VERSION
    BYTE cbClientKind;      // LOGON_CLIENT_KIND
    char szPasswordMD5[33];
    char szAccount[32];
    char szDeviceMD5[33];  // zero without a device identifier
    char szChannel[12];
};

// SUBID_MB_REGISTER_ACCOUNTS.
struct CMD_MB_RegisterRequest {
    WORD wFixedZero;
    DWORD dwClientVersion;  // REGISTER_CLIENT_VERSION
    BYTE cbClientKind;      // REGISTER_CLIENT_KIND
    char szPasswordMD5[33];
    char szSecondPasswordMD5[33];
    WORD wFaceID;   // 0-11
    BYTE cbGender;  // 0 or 1
    char szAccount[32];
    char szNickName[32];  // the account again
    char szDeviceMD5[33];
    char szChannel[12];
    char szChannel2[19];  // the channel again, zero-filled
    char szNumber[32];    // "0" when the form's number field is empty
};

// SUBID_GP_LOGON_ACK.
struct CMD_GP_LogonAck {
    DWORD dwUserID;
    WORD wReserved;
};

// SUBID_GP_REFRESH_SCORE.
struct CMD_GP_RefreshScore {
    DWORD dwGameID;
};

// SUBID_GP_FREEGOLD_QUERY, SUBID_GP_QUERY_GIFT_RECORDS and the mobile SUBID_GP_SECURITY_INFO.
struct CMD_GP_UserRequest {
    DWORD dwUserID;
};

// SUBID_GP_FREEGOLD_INFO_QUERY: sent by the lobby sink itself after the sign-in data.
struct CMD_GP_FreeGoldInfoQuery {
    char szMachineID[33];  // "111111111111" and a decimal number
    DWORD dwUserID;
};

// SUBID_GP_SIGNIN and SUBID_GP_FREEGOLD_TASK.
struct CMD_GP_FreeGoldRequest {
    char szDeviceMD5[33];  // zero without a device identifier
    DWORD dwUserID;
};

// SUBID_GP_QUERY_BANK.
struct CMD_GP_QueryBank {
    DWORD dwUserID;
    WORD wReserved;
};

// SUBID_GP_GAME_SCORE_QUERY.
struct CMD_GP_QueryGameScore {
    DWORD dwUserID;
    WORD wKindID;
};

// SUBID_GP_SCORE_TO_BANK: score of a game into the bank.
struct CMD_GP_SaveScore {
    DWORD dwUserID;
    WORD wKindID;
    int64 lScore;
    char szReserved[33];
};

// SUBID_GP_SCORE_TO_GAME: bank score into a game.
struct CMD_GP_TakeScore {
    DWORD dwUserID;
    WORD wKindID;
    int64 lScore;
    char szInsurePass[66];  // the accepted bank-password digest
};

// SUBID_GP_GIFT_SCORE: bank score to another player.
struct CMD_GP_TransferScore {
    DWORD dwUserID;
    BYTE cbReserved;  // 0
    int64 lScore;
    char szInsurePass[33];
    char szTargetID[65];  // the receiver's game id as typed
};

// SUBID_GP_LOOKUP_USER.
struct CMD_GP_QueryNickName {
    DWORD dwTargetID;
};

// SUBID_GP_CHECK_BANK_PASS.
struct CMD_GP_VerifyInsurePass {
    DWORD dwUserID;
    char szPassMD5[33];
    char szReserved[33];
};

// SUBID_GP_CHANGE_BANK_PASS.
struct CMD_GP_ModifyInsurePass {
    DWORD dwUserID;
    char szNewPass[33];
    char szOldPass[33];
};

// Mobile SUBID_GP_QUERY_SCORE and SUBID_GP_GIFT_RECORDS.
struct CMD_GP_QueryScore {
    DWORD dwUserID;
    char szServiceKey[33];
};

#pragma pack(pop)

static_assert(sizeof(CMD_GP_RefreshScore) == 4, "CMD_GP_RefreshScore is 4 bytes on the wire");
static_assert(sizeof(CMD_GP_UserRequest) == 4, "CMD_GP_UserRequest is 4 bytes on the wire");
static_assert(sizeof(CMD_GP_FreeGoldInfoQuery) == 37, "CMD_GP_FreeGoldInfoQuery is 37 bytes on the wire");
static_assert(offsetof(CMD_GP_FreeGoldInfoQuery, dwUserID) == 33, "CMD_GP_FreeGoldInfoQuery layout");
static_assert(sizeof(CMD_GP_FreeGoldRequest) == 37, "CMD_GP_FreeGoldRequest is 37 bytes on the wire");
static_assert(offsetof(CMD_GP_FreeGoldRequest, dwUserID) == 33, "CMD_GP_FreeGoldRequest layout");
static_assert(sizeof(CMD_GP_QueryBank) == 6, "CMD_GP_QueryBank is 6 bytes on the wire");
static_assert(sizeof(CMD_GP_QueryGameScore) == 6, "CMD_GP_QueryGameScore is 6 bytes on the wire");
static_assert(sizeof(CMD_GP_SaveScore) == 47, "CMD_GP_SaveScore is 47 bytes on the wire");
static_assert(offsetof(CMD_GP_SaveScore, lScore) == 6, "CMD_GP_SaveScore layout");
static_assert(offsetof(CMD_GP_SaveScore, szReserved) == 14, "CMD_GP_SaveScore layout");
static_assert(sizeof(CMD_GP_TakeScore) == 80, "CMD_GP_TakeScore is 80 bytes on the wire");
static_assert(offsetof(CMD_GP_TakeScore, szInsurePass) == 14, "CMD_GP_TakeScore layout");
static_assert(sizeof(CMD_GP_TransferScore) == 111, "CMD_GP_TransferScore is 111 bytes on the wire");
static_assert(offsetof(CMD_GP_TransferScore, lScore) == 5, "CMD_GP_TransferScore layout");
static_assert(offsetof(CMD_GP_TransferScore, szInsurePass) == 13, "CMD_GP_TransferScore layout");
static_assert(offsetof(CMD_GP_TransferScore, szTargetID) == 46, "CMD_GP_TransferScore layout");
static_assert(sizeof(CMD_GP_QueryNickName) == 4, "CMD_GP_QueryNickName is 4 bytes on the wire");
static_assert(sizeof(CMD_GP_VerifyInsurePass) == 70, "CMD_GP_VerifyInsurePass is 70 bytes on the wire");
static_assert(offsetof(CMD_GP_VerifyInsurePass, szReserved) == 37, "CMD_GP_VerifyInsurePass layout");
static_assert(sizeof(CMD_GP_ModifyInsurePass) == 70, "CMD_GP_ModifyInsurePass is 70 bytes on the wire");
static_assert(offsetof(CMD_GP_ModifyInsurePass, szOldPass) == 37, "CMD_GP_ModifyInsurePass layout");
static_assert(sizeof(CMD_GP_QueryScore) == 37, "CMD_GP_QueryScore is 37 bytes on the wire");

static_assert(sizeof(CMD_MB_LogonRequest) == 117, "CMD_MB_LogonRequest is 117 bytes on the wire");
static_assert(offsetof(CMD_MB_LogonRequest, szPasswordMD5) == 7, "CMD_MB_LogonRequest layout");
static_assert(offsetof(CMD_MB_LogonRequest, szAccount) == 40, "CMD_MB_LogonRequest layout");
static_assert(offsetof(CMD_MB_LogonRequest, szDeviceMD5) == 72, "CMD_MB_LogonRequest layout");
static_assert(offsetof(CMD_MB_LogonRequest, szChannel) == 105, "CMD_MB_LogonRequest layout");
static_assert(sizeof(CMD_MB_RegisterRequest) == 236, "CMD_MB_RegisterRequest is 236 bytes on the wire");
static_assert(offsetof(CMD_MB_RegisterRequest, wFaceID) == 73, "CMD_MB_RegisterRequest layout");
static_assert(offsetof(CMD_MB_RegisterRequest, szAccount) == 76, "CMD_MB_RegisterRequest layout");
static_assert(offsetof(CMD_MB_RegisterRequest, szDeviceMD5) == 140, "CMD_MB_RegisterRequest layout");
static_assert(offsetof(CMD_MB_RegisterRequest, szChannel) == 173, "CMD_MB_RegisterRequest layout");
static_assert(offsetof(CMD_MB_RegisterRequest, szChannel2) == 185, "CMD_MB_RegisterRequest layout");
static_assert(offsetof(CMD_MB_RegisterRequest, szNumber) == 204, "CMD_MB_RegisterRequest layout");
static_assert(sizeof(CMD_GP_LogonAck) == 6, "CMD_GP_LogonAck is 6 bytes on the wire");

// Fills the logon request: the password and the device identifier (null or empty: the field
// stays zero) are sent as MD5 digests; the account is cut to its field.
void BuildLogonRequest(CMD_MB_LogonRequest& Request, const char* pszAccount, const char* pszPassword,
                       const char* pszDeviceID);
// Fills the registration request with a random face (0-11) and gender (0 or 1); an empty or
// null number becomes "0".
void BuildRegisterRequest(CMD_MB_RegisterRequest& Request, const char* pszAccount, const char* pszPassword,
                          const char* pszNumber, const char* pszDeviceID);

// Requests of mains 3 and 5 whose fields need more than a copy. Every record is zeroed first;
// digests are MD5 texts; texts are cut to their fields.
// SUBID_GP_FREEGOLD_INFO_QUERY: "111111111111" followed by nNumber in decimal.
void BuildFreeGoldInfoQuery(CMD_GP_FreeGoldInfoQuery& Request, DWORD dwUserID, unsigned int nNumber);
// SUBID_GP_SIGNIN and SUBID_GP_FREEGOLD_TASK: the digest of the device identifier (a null or
// empty one leaves the field zero).
void BuildFreeGoldRequest(CMD_GP_FreeGoldRequest& Request, DWORD dwUserID, const char* pszDeviceID);
void BuildSaveScore(CMD_GP_SaveScore& Request, DWORD dwUserID, WORD wKindID, int64 lScore);
// pszInsurePass: the stored bank-password digest, as it is.
void BuildTakeScore(CMD_GP_TakeScore& Request, DWORD dwUserID, WORD wKindID, int64 lScore, const char* pszInsurePass);
void BuildTransferScore(CMD_GP_TransferScore& Request, DWORD dwUserID, int64 lScore, const char* pszInsurePass,
                        const char* pszTargetID);
// The digest of the typed bank password.
void BuildVerifyInsurePass(CMD_GP_VerifyInsurePass& Request, DWORD dwUserID, const char* pszPassword);
void BuildModifyInsurePass(CMD_GP_ModifyInsurePass& Request, DWORD dwUserID, const char* pszNewPassword,
                           const char* pszOldPassword);
void BuildQueryScore(CMD_GP_QueryScore& Request, DWORD dwUserID, const char* pszServiceKey);

// ---- room ---------------------------------------------------------------------------------
const WORD MAINID_GR_LOGON = 1;
const WORD MAINID_GR_CONFIG = 2;
const WORD MAINID_GR_USER = 3;
const WORD MAINID_GR_STATUS = 4;
const WORD MAINID_GR_MOBILE = 5;
const WORD MAINID_GR_IGNORED = 11;
const WORD MAINID_GF_FRAME = 100;
const WORD MAINID_GF_IGNORED = 102;
const WORD MAINID_GF_GAME = 200;
const WORD MAINID_GR_SYSTEM = 1000;

// Client to room.
const WORD SUBID_GR_LOGON_USERID = 2;   // main 1
const WORD SUBID_GR_USER_SIT_REQ = 14;  // main 3
const WORD SUBID_GF_CLIENT_INFO = 1;    // main 100
const WORD SUBID_GF_USER_READY = 2;     // main 100
const WORD SUBID_GF_LEAVE_GAME = 4;     // main 100
const WORD SUBID_GF_GET_SCENE = 6;      // main 100

// Room to client.
const WORD SUBID_GR_LOGON_SUCCESS = 100;  // main 1
const WORD SUBID_GR_LOGON_ERROR = 101;
const WORD SUBID_GR_LOGON_FINISH = 102;
const WORD SUBID_GR_SERVER_CONFIG = 101;  // main 2
const WORD SUBID_GR_USER_COME = 100;      // main 3
const WORD SUBID_GR_USER_SCORE = 101;
const WORD SUBID_GR_USER_STATUS = 102;
const WORD SUBID_GR_SIT_FAILED = 103;
const WORD SUBID_GR_REQUEST_FAILED = 106;
const WORD SUBID_GR_TABLE_INFO = 100;  // main 4
const WORD SUBID_GR_TABLE_STATUS = 101;
const WORD SUBID_GR_TASK_SUCCESS = 102;  // main 5
const WORD SUBID_GR_TASK_ERROR = 103;
const WORD SUBID_GR_MOBILE_ERROR = 104;
const WORD SUBID_GR_SYSTEM_MESSAGE = 1;  // main 1000

// Frame messages (main 100), room to client.
const WORD SUBID_GF_OPTION = 100;
const WORD SUBID_GF_SCENE = 101;
const WORD SUBID_GF_FRAME_VALUES = 103;
const WORD SUBID_GF_MESSAGE = 200;
const WORD SUBID_GF_SYSTEM_MESSAGE = 300;
const WORD SUBID_GF_USER_CHAT = 400;

// Mobile requests that go to the room rather than to the lobby.
const WORD SUBID_GR_MOBILE_TASK = 102;
const WORD SUBID_GR_MOBILE_REWARD = 301;

// Sizes of the room's records that the client reads.
const size_t ROOM_LOGON_ERROR_MIN_SIZE = 2;
const size_t SERVER_CONFIG_MIN_SIZE = 10;
const size_t USER_SCORE_MIN_SIZE = 32;
const size_t USER_STATUS_MIN_SIZE = 9;
const size_t TASK_SUCCESS_SIZE = 2;
const size_t TASK_ERROR_SIZE = 130;
const size_t MOBILE_ERROR_SIZE = 132;
const size_t GF_OPTION_SIZE = 2;
const size_t GF_USER_CHAT_HEAD_SIZE = 51;

const WORD INVALID_TABLE = 0xFFFF;
const WORD INVALID_CHAIR = 0xFFFF;

// User status values.
const BYTE US_NULL = 0;  // left the room
const BYTE US_FREE = 1;  // in the room, no seat
const BYTE US_SIT = 2;   // seated
const BYTE US_READY = 3;
const BYTE US_PLAYING = 4;
const BYTE US_OFFLINE = 5;  // a change from 1 to 5 at the own seat while playing re-enters the game

// Flags of the room's system message and of the frame's messages.
const WORD SYSTEM_FLAG_LOGGED_ELSEWHERE = 0x100;
const WORD FRAME_FLAG_CLOSE_GAME = 0x200;

const DWORD CLIENT_INFO_STAMP = 0x06060003;

#pragma pack(push, 1)

// SUBID_GR_LOGON_USERID.
struct CMD_GR_RoomLogonRequest {
    WORD wReserved1;
    DWORD dwReserved2;
    BYTE cbReserved3;
    DWORD dwReserved4;
    DWORD dwUserID;
    char szPassMD5[33];
    char szPassword[33];
};

// SUBID_GR_USER_SIT_REQ.
struct CMD_GR_SitDownRequest {
    WORD wTableID;
    WORD wChairID;
    char szPassword[33];  // the table password; all zero without one
};

// SUBID_GF_CLIENT_INFO.
struct CMD_GF_ClientInfo {
    BYTE cbFlags;
    DWORD dwClientStamp;
    DWORD dwReserved;
};

#pragma pack(pop)

static_assert(sizeof(CMD_GR_RoomLogonRequest) == 81, "CMD_GR_RoomLogonRequest is 81 bytes on the wire");
static_assert(offsetof(CMD_GR_RoomLogonRequest, dwUserID) == 11, "CMD_GR_RoomLogonRequest layout");
static_assert(offsetof(CMD_GR_RoomLogonRequest, szPassMD5) == 15, "CMD_GR_RoomLogonRequest layout");
static_assert(offsetof(CMD_GR_RoomLogonRequest, szPassword) == 48, "CMD_GR_RoomLogonRequest layout");
static_assert(sizeof(CMD_GR_SitDownRequest) == 37, "CMD_GR_SitDownRequest is 37 bytes on the wire");
static_assert(sizeof(CMD_GF_ClientInfo) == 9, "CMD_GF_ClientInfo is 9 bytes on the wire");
