// Commands and record layouts of the lobby and room conversations, as our servers speak them.
// Records are built and read byte by byte at their wire offsets (packed, little-endian).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "NetCommands.h"
#include "PacketCodec.h"

namespace hallserver {

// The command numbers, the client's request records and the values both sides share are the
// client's (NetCommands.h); what follows is our servers' own.

// ---- lobby ------------------------------------------------------------------------------------
const size_t LOGON_REQUEST_SIZE = sizeof(CMD_MB_LogonRequest);
const size_t REGISTER_REQUEST_SIZE = sizeof(CMD_MB_RegisterRequest);
const size_t LOGON_ACK_SIZE = sizeof(CMD_GP_LogonAck);
const size_t LOGON_SUCCESS_SIZE = LOGON_SUCCESS_MIN_SIZE;
const size_t ENTER_ROOM_SIZE = 60;       // address text at 28, 32 bytes
const size_t SECURITY_INFO_SIZE = 57;    // text at 24, 33 bytes

// Logon error codes of our lobby (9, 10 and 11 have their own meaning for the client).
const DWORD LOGON_ERROR_UNKNOWN_ACCOUNT = 1;
const DWORD LOGON_ERROR_WRONG_PASSWORD = 2;
const DWORD LOGON_ERROR_BAD_ACCOUNT = 3;
const DWORD LOGON_ERROR_BAD_PASSWORD = 4;
const DWORD LOGON_ERROR_ACCOUNT_TAKEN = 5;
const DWORD LOGON_ERROR_STORE_FAILED = 6;  // the new account could not be stored
const DWORD LOGON_ERROR_REGISTRATIONS = 7;  // the address has registered its accounts of the hour
const DWORD LOGON_ERROR_TRY_LATER = 8;      // a password check's turn is another's, or the server is full

// The lobby's texts.
extern const char* const kTextUnknownAccount;
extern const char* const kTextWrongPassword;
extern const char* const kTextBadAccount;
extern const char* const kTextBadPassword;
extern const char* const kTextAccountTaken;
extern const char* const kTextTooManyRegistrations;
// Refusals of the lobby and the rooms alike: another request has the next check of the password
// (AccessGuard); the server has no room for another connection (PacketServer).
extern const char* const kTextServerFull;

// ---- room ---------------------------------------------------------------------------------------
const size_t ROOM_LOGON_REQUEST_SIZE = sizeof(CMD_GR_RoomLogonRequest);
const size_t SIT_DOWN_REQUEST_SIZE = sizeof(CMD_GR_SitDownRequest);
const size_t CLIENT_INFO_SIZE = sizeof(CMD_GF_ClientInfo);
const size_t SERVER_CONFIG_SIZE = SERVER_CONFIG_MIN_SIZE;
const size_t USER_SCORE_SIZE = USER_SCORE_MIN_SIZE;
const size_t USER_STATUS_SIZE = USER_STATUS_MIN_SIZE;
const size_t TABLE_STATUS_SIZE = 4;

// Room logon error codes: 0 asks the client to collect its scores (no text shown).
const WORD ROOM_ERROR_NO_SCORE = 0;
const WORD ROOM_ERROR_BAD_LOGON = 1;
const WORD ROOM_ERROR_TRY_LATER = 2;  // kTextServerFull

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
