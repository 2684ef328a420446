// Who the lobby's requests and the rooms' logons may act for, shared by the lobby and the rooms of
// one process.
//
// A logon or a registration on the lobby opens a session for the user from the peer address of
// that connection. The client's later user-service requests come on fresh connections that never
// log on and only name the user: they may act for him when they come from the address of his
// live session. The session a registration opened is also the user's room ticket: the client
// forgets the password after a registration and logs on to rooms with the digest of the empty
// password, which a room accepts only from the address of such a session, until the user logs on
// with his password (which replaces it).
//
// A session ends when the user logs on or registers again (the new one replaces it, from any
// address) or after kIdleLifetime without a use. A use is a lobby request acting for the user or
// a room logon of the user from the session's address.
//
// Refusals are logged here, one line each, at most kMaxLogLines a minute for the lobby and its
// rooms together.
//
// Every operation may be called from any thread; no other lock is taken under this one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "BaseTypes.h"

namespace hallserver {

class Sessions {
public:
    typedef std::chrono::steady_clock Clock;
    static constexpr std::chrono::hours kIdleLifetime{12};
    static constexpr size_t kMaxLogLines = 20;

    enum class Origin { Logon, Registration };

    Sessions();

    // A test's clock; null restores the steady clock.
    void SetClock(std::function<Clock::time_point()> clock);

    // The user logged on or registered from that address (IPv4, host order).
    void Open(DWORD dwUserID, uint32_t dwAddress, Origin eOrigin);
    // True when the user has a live session from that address; the use keeps it alive.
    bool Use(DWORD dwUserID, uint32_t dwAddress);
    // True when the user has a live session from that address that his registration opened;
    // the use keeps it alive.
    bool UseRegistrationTicket(DWORD dwUserID, uint32_t dwAddress);
    // Live sessions.
    size_t GetCount() const;

    // Whether a room logon's digest is that of the empty password (what the client sends after a
    // registration).
    static bool IsEmptyPasswordDigest(const std::string& digest);

    // Logs "refused: <what>" within the rate; every refusal is counted.
    void LogRefusal(const std::string& what);
    // Where the log's lines go (a test's); null restores stderr.
    void SetLogWriter(std::function<void(const std::string& line)> writer);
    size_t GetRefusalCount() const;

    // "a.b.c.d" of an address in host order.
    static std::string AddressText(uint32_t dwAddress);

    Sessions(const Sessions&) = delete;
    Sessions& operator=(const Sessions&) = delete;

private:
    struct Session {
        uint32_t dwAddress = 0;
        Origin eOrigin = Origin::Logon;
        Clock::time_point lastUse;
    };

    Clock::time_point NowLocked() const;
    // The user's live session from that address, or null; an ended one is forgotten.
    Session* FindLiveLocked(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now);
    void SweepLocked(Clock::time_point now);

    mutable std::mutex m_Mutex;
    std::function<Clock::time_point()> m_Clock;
    std::function<void(const std::string& line)> m_LogWriter;
    std::map<DWORD, Session> m_Sessions;
    size_t m_nOpensSinceSweep = 0;
    size_t m_nRefusals = 0;
    Clock::time_point m_LogWindowStart;
    size_t m_nLinesInWindow = 0;
    size_t m_nUnlogged = 0;  // refusals not logged since the last line
};

}  // namespace hallserver
