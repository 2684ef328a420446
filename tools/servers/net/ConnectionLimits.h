// What keeps our servers serving when peers misbehave or descriptors run out, shared by the
// packet servers (lobby, rooms) and the web host: accepting without spinning when accept fails,
// a cap on the connections of one address, and the time-outs of silent connections.
//
// Every local player comes from 127.0.0.1, so a cap per address must not let connections held
// from there lock players out. The packet servers count under the address only the connections
// that have not logged on; one over the cap takes the place of the oldest of them. Logged-on
// connections are bounded per user instead, and all of a server's connections by one bound. At
// the web host nobody logs on: one over either takes the place of the oldest connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace hallserver {

struct ConnectionLimits {
    // After accept fails for want of descriptors or memory, the listening socket rests this long
    // (a connection waiting there would otherwise wake the loop again at once, for ever).
    int nAcceptBackoffMs = 250;
    // A connection that has not completed its first packet (or request) within this is dropped;
    // 0: never.
    int nHandshakeTimeoutMs = 10000;
    // A connection from which nothing has arrived for this long is dropped; 0: never.
    int nIdleTimeoutMs = 300000;
    // Open connections from one address that have not logged on (the web host's are never
    // logged on). One more is closed at once, unless the server makes room for it (our servers
    // close the oldest of them). 0: no cap.
    size_t nMaxPerAddress = 64;
    // Packet servers: the logged-on connections of one user; one more closes his oldest. 0: no cap.
    size_t nMaxPerUser = 8;
    // All open connections; one more takes the place of the oldest that has not logged on, or is
    // closed at once when every other one has (a packet server's). 0: no cap.
    size_t nMaxConnections = 1024;
};

typedef std::chrono::steady_clock LimitClock;

// Lowers *pWaitMs (a poll time-out, -1 for none) so that the loop wakes at due.
void WakeBy(LimitClock::time_point now, LimitClock::time_point due, int* pWaitMs);

// Accepting on a non-blocking listening socket; used by one loop thread (the failure count may
// be read from any thread).
class Acceptor {
public:
    struct Accepted {
        int fd;
        uint32_t dwAddress;  // the peer's IPv4 address, host order
    };

    void SetLimits(const ConnectionLimits& limits) { m_Limits = limits; }
    const ConnectionLimits& GetLimits() const { return m_Limits; }

    // Whether the listening socket is to be polled now; when it rests, *pWaitMs is lowered to
    // the end of the rest.
    bool IsListening(LimitClock::time_point now, int* pWaitMs) const;
    // Asked to make room under an address's cap: closes one connection counted under that
    // address and Releases it; false when there is none to close.
    typedef std::function<bool(uint32_t dwAddress)> MakeRoom;

    // Accepts the waiting connections (non-blocking, close-on-exec), a bounded number per call so
    // that a peer connecting without pause cannot starve the loop. One over the cap of its
    // address is closed at once unless makeRoom frees a place; a failure for want of descriptors
    // or memory starts a rest. Each returned connection is counted under its address.
    std::vector<Accepted> AcceptAll(int nListenFd, LimitClock::time_point now, const MakeRoom& makeRoom = nullptr);
    // A connection AcceptAll returned no longer counts under its address: it has closed or
    // logged on.
    void Release(uint32_t dwAddress);
    // Forgets the open connections and the rest (the server stopped).
    void Reset();
    // Accept calls that failed for want of descriptors or memory.
    size_t GetFailures() const { return m_nFailures.load(); }

private:
    ConnectionLimits m_Limits;
    LimitClock::time_point m_RestUntil;
    std::map<uint32_t, size_t> m_OpenPerAddress;
    std::atomic<size_t> m_nFailures{0};
};

}  // namespace hallserver
