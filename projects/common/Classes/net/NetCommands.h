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

// Mobile requests (main 5) that the client sends itself.
const WORD SUBID_GP_SECURITY_INFO = 508;

// Sizes of the lobby's records that the client reads.
const size_t LOGON_SUCCESS_MIN_SIZE = 99;  // CMD_MB_LogonSuccess
const size_t LOGON_ERROR_MIN_SIZE = 4;     // CMD_GP_LogonError: int32 code, text from 4
const size_t REGISTER_SUCCESS_SIZE = 71;   // CMD_S_GP_RegisterSuccess
const size_t INSURE_PASS_MIN_SIZE = 33;    // CMD_MB_InsurePass

// Logon error codes with a meaning of their own.
const int LOGON_ERROR_EXTRA = 9;
const int LOGON_ERROR_VERSION_LOW = 10;
const int LOGON_ERROR_VERSION_OLD = 11;

// Account types of a registration.
const BYTE ACCOUNT_TYPE_NORMAL = 1;
const BYTE ACCOUNT_TYPE_GUEST = 4;

// The client's channel identifier in the logon and registration requests.
extern const char* const kLobbyChannelID;

#pragma pack(push, 1)

// SUBID_MB_LOGON_ACCOUNTS.
struct CMD_MB_LogonRequest {
    WORD wFixedZero;
    DWORD dwClientVersion;  // 1000002
    BYTE cbClientKind;      // 64
    char szPasswordMD5[33];
    char szAccount[32];
    char szDeviceMD5[33];  // zero without a device identifier
    char szChannel[12];
};

// SUBID_MB_REGISTER_ACCOUNTS.
struct CMD_MB_RegisterRequest {
    WORD wFixedZero;
    DWORD dwClientVersion;  // 101056515
    BYTE cbClientKind;      // 16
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

#pragma pack(pop)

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
