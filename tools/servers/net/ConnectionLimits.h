// What keeps our servers serving when peers misbehave or descriptors run out, shared by the
// packet servers (lobby, rooms) and the web host: accepting without spinning when accept fails,
// a cap on the connections of one address, and the time-outs of silent connections.
//
// Every local player comes from 127.0.0.1, so a cap per address must not let connections held
// from there lock players out. The packet servers count under the address the connections that
// have not logged on; one over that cap takes the place of the oldest of them that has had its
// say (see PacketServer). Everything an address holds, logged on or not, has a larger bound, a
// user's logged-on connections one of their own, and all of a server's connections one bound;
// one over those takes the place of the oldest that has not logged on and has had its say, else
// it is refused: nobody who logged on with his password, nor a request waiting to be served, is
// pushed out for a newcomer (see PacketServer). At the web host nobody logs on: one over any takes
// the place of the oldest connection. The bounds of the servers of one process together fit its
// descriptors (FitDescriptors).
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
    // close the oldest of them that may go) or refuses it with a message (the packet servers).
    // 0: no cap.
    size_t nMaxPerAddress = 32;
    // Packet servers: every open connection of one address, logged on or not. 0: no cap.
    size_t nMaxPerAddressAll = 256;
    // Packet servers: the logged-on connections of one user (PacketServer::BindUserLocked). 0: no cap.
    size_t nMaxPerUser = 8;
    // All open connections. 0: no cap.
    size_t nMaxConnections = 1024;

    // The defaults made to fit nDescriptors descriptors shared by nServers servers (and the rest of
    // the process, which keeps kReservedDescriptors): each server's bound of all connections is its
    // share, and the caps of an address follow it.
    static constexpr size_t kReservedDescriptors = 64;
    static ConnectionLimits FitDescriptors(size_t nDescriptors, size_t nServers);
};

// Raises the process's soft limit of open descriptors to its hard limit; the limit in force.
size_t RaiseDescriptorLimit();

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
        bool bOverCap;       // over the cap of its address, nobody made room: to be refused, not counted
    };

    void SetLimits(const ConnectionLimits& limits) { m_Limits = limits; }
    const ConnectionLimits& GetLimits() const { return m_Limits; }

    // Whether the listening socket is to be polled now; when it rests, *pWaitMs is lowered to
    // the end of the rest.
    bool IsListening(LimitClock::time_point now, int* pWaitMs) const;
    // Asked to make room under an address's cap: closes one connection counted under that
    // address and Releases it; false when there is none to close.
    typedef std::function<bool(uint32_t dwAddress)> MakeRoom;

    // Asked for a descriptor when the process has none left: closes one connection at once; false
    // when there is none to close.
    typedef std::function<bool()> FreeDescriptor;

    // Accepts the waiting connections (non-blocking, close-on-exec), a bounded number per call so
    // that a peer connecting without pause cannot starve the loop. One over the cap of its
    // address is closed at once unless makeRoom frees a place (with bKeepOverCap it is returned
    // marked bOverCap instead, for the server to refuse). When the process has no descriptor
    // left, freeDescriptor is asked for one and the accept tried again; without one, the failure
    // starts a rest (as does a failure for want of memory). Each returned connection but those
    // over the cap is counted under its address.
    std::vector<Accepted> AcceptAll(int nListenFd, LimitClock::time_point now, const MakeRoom& makeRoom = nullptr,
                                    const FreeDescriptor& freeDescriptor = nullptr, bool bKeepOverCap = false);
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
