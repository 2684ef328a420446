// Who the lobby's requests and the rooms' logons may act for, shared by the lobby and the rooms of
// one process.
//
// A logon or a registration on the lobby opens a session for the user from the peer address of
// that connection. The client's later user-service requests come on fresh connections that never
// log on and only name the user: they may act for him when they come from the address of his
// live session. The session a registration opened also carries the user's room ticket: the
// client forgets the password after a registration and logs on to rooms with the digest of the
// empty password for the rest of his session, which a room accepts only from the address of such
// a session, for one room connection at a time (held by it until it closes: the client's next
// entry and its reconnect after a lost link take it again), never in place of a room connection
// of his. The ticket lives as long as the session: it ends when he logs on with his password (or
// registers again), or after kIdleLifetime without a use.
//
// A session ends when the user logs on or registers again (the new one replaces it, from any
// address) or after kIdleLifetime without a use. A registration's ticket ends with it, and also
// when the client that registered logs on or registers as another user: the same address and
// the same device identifier, which the client sends with both (clients started with the same
// data folder share one, and are one client here; a client without one is not told apart from the
// others of its address, and ends no ticket). A use is a lobby request acting for the user or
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
#include <utility>

#include "AccessGuard.h"
#include "BaseTypes.h"

namespace hallserver {

typedef unsigned int ConnId;  // a packet server's connection (PacketServer.h)

class Sessions {
public:
    typedef std::chrono::steady_clock Clock;
    static constexpr std::chrono::hours kIdleLifetime{12};
    static constexpr size_t kMaxLogLines = 20;

    enum class Origin { Logon, Registration };

    Sessions();

    // A test's clock; null restores the steady clock.
    void SetClock(std::function<Clock::time_point()> clock);

    // The user logged on or registered from that address (IPv4, host order), from the client of
    // that device identifier (empty: none).
    void Open(DWORD dwUserID, uint32_t dwAddress, Origin eOrigin, const std::string& device = std::string());
    // True when the user has a live session from that address; the use keeps it alive.
    bool Use(DWORD dwUserID, uint32_t dwAddress);
    // A room's logon of the user from that address with the empty password's digest: true when
    // his registration's ticket admits it (see the header); the room's connection then holds the
    // ticket until it gives it back.
    bool TakeRegistrationTicket(DWORD dwUserID, uint32_t dwAddress, const void* pRoom, ConnId roomLink);
    void GiveBackTicket(DWORD dwUserID, const void* pRoom, ConnId roomLink);
    // Live sessions.
    size_t GetCount() const;

    // What the rooms and the lobby of the process allow one person (AccessGuard.h).
    AccessGuard& GetGuard() { return m_Guard; }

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
        std::string device;
        Origin eOrigin = Origin::Logon;
        bool bTicketEnded = false;  // its client logged on or registered as another user
        Clock::time_point lastUse;
        // A registration's ticket: the room connection that holds it (none when pTicketRoom is null).
        const void* pTicketRoom = nullptr;
        ConnId ticketLink = 0;
    };

    Clock::time_point NowLocked() const;
    // The user's live session from that address, or null; an ended one is forgotten.
    Session* FindLiveLocked(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now);
    void SweepLocked(Clock::time_point now);

    AccessGuard m_Guard;
    mutable std::mutex m_Mutex;
    std::function<Clock::time_point()> m_Clock;
    std::function<void(const std::string& line)> m_LogWriter;
    std::map<DWORD, Session> m_Sessions;
    std::map<std::pair<uint32_t, std::string>, DWORD> m_ClientUsers;  // the user a client (address, device) opened last
    size_t m_nOpensSinceSweep = 0;
    size_t m_nRefusals = 0;
    Clock::time_point m_LogWindowStart;
    size_t m_nLinesInWindow = 0;
    size_t m_nUnlogged = 0;  // refusals not logged since the last line
};

}  // namespace hallserver
