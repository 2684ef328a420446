// Commands and record layouts of the lobby and room conversations, as our servers speak them.
// Records are built and read byte by byte at their wire offsets (packed, little-endian).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "PacketCodec.h"

namespace hallserver {

// ---- lobby ------------------------------------------------------------------------------------
const WORD MAINID_GP_LOGON = 1;
const WORD MAINID_GP_USER_SERVICE = 3;
const WORD MAINID_GP_MOBILE = 5;
const WORD MAINID_MB_LOGON = 100;
const WORD MAINID_MB_SERVER_LIST = 101;

// Client to lobby.
const WORD SUBID_MB_LOGON_ACCOUNTS = 2;     // main 100, CMD_MB_LogonRequest
const WORD SUBID_MB_REGISTER_ACCOUNTS = 3;  // main 100, CMD_MB_RegisterRequest
const WORD SUBID_GP_LOGON_ACK = 5;          // main 1, {u32 user id, u16 0}
const WORD SUBID_GP_SECURITY_INFO = 508;    // main 5, {u32 user id}; answered on the same ids

// Lobby to client (main 100; the client takes the same subs on main 1).
const WORD SUBID_GP_LOGON_SUCCESS = 100;
const WORD SUBID_GP_LOGON_ERROR = 101;
const WORD SUBID_GP_LOGON_FINISH = 102;
const WORD SUBID_GP_ENTER_HALL = 103;
const WORD SUBID_GP_ENTER_ROOM = 106;
const WORD SUBID_GP_REGISTER_SUCCESS = 107;

// Server list (main 101).
const WORD SUBID_MB_LIST_TYPE = 100;
const WORD SUBID_MB_LIST_KIND = 101;
const WORD SUBID_MB_LIST_SERVER = 103;

const size_t LOGON_REQUEST_SIZE = 117;
const size_t REGISTER_REQUEST_SIZE = 236;
const size_t LOGON_ACK_SIZE = 6;
const size_t LOGON_SUCCESS_SIZE = 99;
const size_t REGISTER_SUCCESS_SIZE = 71;
const size_t ENTER_ROOM_SIZE = 60;       // address text at 28, 32 bytes
const size_t SECURITY_INFO_SIZE = 57;    // text at 24, 33 bytes

const DWORD LOGON_CLIENT_VERSION = 1000002;
const DWORD REGISTER_CLIENT_VERSION = 101056515;

// Logon error codes of our lobby (9, 10 and 11 have their own meaning for the client).
const DWORD LOGON_ERROR_UNKNOWN_ACCOUNT = 1;
const DWORD LOGON_ERROR_WRONG_PASSWORD = 2;
const DWORD LOGON_ERROR_BAD_ACCOUNT = 3;
const DWORD LOGON_ERROR_BAD_PASSWORD = 4;
const DWORD LOGON_ERROR_ACCOUNT_TAKEN = 5;
const DWORD LOGON_ERROR_STORE_FAILED = 6;  // the new account could not be stored
const DWORD LOGON_ERROR_REGISTRATIONS = 7;  // the address has registered its accounts of the hour

// The lobby's texts.
extern const char* const kTextUnknownAccount;
extern const char* const kTextWrongPassword;
extern const char* const kTextBadAccount;
extern const char* const kTextBadPassword;
extern const char* const kTextAccountTaken;
extern const char* const kTextTooManyRegistrations;

// ---- room ---------------------------------------------------------------------------------------
const WORD MAINID_GR_LOGON = 1;
const WORD MAINID_GR_CONFIG = 2;
const WORD MAINID_GR_USER = 3;
const WORD MAINID_GR_STATUS = 4;
const WORD MAINID_GR_SYSTEM = 1000;
const WORD MAINID_GF_FRAME = 100;
const WORD MAINID_GF_GAME = 200;

// Client to room.
const WORD SUBID_GR_LOGON_USERID = 2;   // main 1, CMD_GR_RoomLogonRequest
const WORD SUBID_GR_USER_SIT_REQ = 14;  // main 3, CMD_GR_SitDownRequest
const WORD SUBID_GF_CLIENT_INFO = 1;    // main 100
const WORD SUBID_GF_USER_READY = 2;     // main 100
const WORD SUBID_GF_LEAVE_GAME = 4;     // main 100
const WORD SUBID_GF_GET_SCENE = 6;      // main 100

// Room to client.
const WORD SUBID_GR_LOGON_SUCCESS = 100;
const WORD SUBID_GR_LOGON_ERROR = 101;
const WORD SUBID_GR_LOGON_FINISH = 102;
const WORD SUBID_GR_SERVER_CONFIG = 101;   // main 2
const WORD SUBID_GR_USER_COME = 100;       // main 3
const WORD SUBID_GR_USER_SCORE = 101;
const WORD SUBID_GR_USER_STATUS = 102;
const WORD SUBID_GR_SIT_FAILED = 103;
const WORD SUBID_GR_TABLE_INFO = 100;      // main 4
const WORD SUBID_GR_TABLE_STATUS = 101;
const WORD SUBID_GR_SYSTEM_MESSAGE = 1;    // main 1000
const WORD SUBID_GF_OPTION = 100;          // main 100
const WORD SUBID_GF_SCENE = 101;
const WORD SUBID_GR_REQUEST_FAILED = 106;  // main 3: text from offset 4; the client shows it in a box
const WORD SUBID_GF_MESSAGE = 200;         // main 100: u16 flags; FRAME_FLAG_CLOSE_GAME: "not enough score"
const WORD SUBID_GF_SYSTEM_MESSAGE = 300;  // main 100: u16 flags, text from offset 4
const WORD FRAME_FLAG_CLOSE_GAME = 0x200;  // the client's box takes the player off the table

const size_t ROOM_LOGON_REQUEST_SIZE = 81;
const size_t SIT_DOWN_REQUEST_SIZE = 37;
const size_t CLIENT_INFO_SIZE = 9;
const size_t SERVER_CONFIG_SIZE = 10;
const size_t USER_SCORE_SIZE = 32;
const size_t USER_STATUS_SIZE = 9;
const size_t TABLE_STATUS_SIZE = 4;

const WORD INVALID_TABLE = 0xFFFF;
const WORD INVALID_CHAIR = 0xFFFF;

// User status values.
const BYTE US_NULL = 0;     // left the room
const BYTE US_FREE = 1;     // in the room, no seat
const BYTE US_SIT = 2;      // seated
const BYTE US_READY = 3;
const BYTE US_PLAYING = 4;

const WORD SYSTEM_FLAG_LOGGED_ELSEWHERE = 0x100;

// Room logon error codes: 0 asks the client to collect its scores (no text shown).
const WORD ROOM_ERROR_NO_SCORE = 0;
const WORD ROOM_ERROR_BAD_LOGON = 1;

extern const char* const kTextRoomBadLogon;
extern const char* const kTextSeatTaken;
extern const char* const kTextNoSuchSeat;
extern const char* const kTextNoFreeSeat;
extern const char* const kTextTablePassword;

// ---- building and reading records ---------------------------------------------------------------

// A zero-filled record written at fixed offsets; writes outside it are ignored.
class RecordWriter {
public:
    explicit RecordWriter(size_t nSize) : m_Data(nSize, 0) {}
    RecordWriter& U8(size_t off, BYTE v) {
        if (off < m_Data.size()) m_Data[off] = v;
        return *this;
    }
    RecordWriter& U16(size_t off, WORD v) {
        if (off + 2 <= m_Data.size()) WriteWordLE(&m_Data[off], v);
        return *this;
    }
    RecordWriter& U32(size_t off, DWORD v) {
        if (off + 4 <= m_Data.size()) WriteDwordLE(&m_Data[off], v);
        return *this;
    }
    RecordWriter& I64(size_t off, int64 v) {
        if (off + 8 <= m_Data.size()) {
            WriteDwordLE(&m_Data[off], static_cast<DWORD>(static_cast<std::uint64_t>(v)));
            WriteDwordLE(&m_Data[off + 4], static_cast<DWORD>(static_cast<std::uint64_t>(v) >> 32));
        }
        return *this;
    }
    // A text in a field of nWidth bytes; cut to nWidth - 1 bytes so that it keeps its NUL,
    // never in the middle of a UTF-8 character.
    RecordWriter& Text(size_t off, size_t nWidth, const std::string& text) {
        if (nWidth == 0 || off + nWidth > m_Data.size()) return *this;
        size_t n = text.size();
        if (n > nWidth - 1) {
            n = nWidth - 1;
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        }
        std::memcpy(&m_Data[off], text.data(), n);
        return *this;
    }
    const std::vector<BYTE>& Data() const { return m_Data; }
    const BYTE* Bytes() const { return m_Data.data(); }
    size_t Size() const { return m_Data.size(); }

private:
    std::vector<BYTE> m_Data;
};

inline int64 ReadInt64LE(const BYTE* p) {
    const std::uint64_t v = static_cast<std::uint64_t>(ReadDwordLE(p)) |
                            (static_cast<std::uint64_t>(ReadDwordLE(p + 4)) << 32);
    return static_cast<int64>(v);
}

}  // namespace hallserver
