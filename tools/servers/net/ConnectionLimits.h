// What keeps our servers serving when peers misbehave or descriptors run out, shared by the
// packet servers (lobby, rooms) and the web host: accepting without spinning when accept fails,
// caps on the connections of one address, the time-outs of silent connections, and who a packet
// server admits at its bounds.
//
// An address stands for a machine: every local player comes from 127.0.0.1, so what one address
// holds must not lock players out, and a handful of machines must not fill a server. At the web
// host nobody logs on: one over its cap of an address, or over its bound of all, takes the place of
// the oldest connection. The bounds of the servers of one process together fit its descriptors
// (FitDescriptors).
//
// Who a packet server admits (DecideAdmission, which PacketServer asks for each newcomer). Every
// connection that holds a place counts: the open ones, those closing once their last answer is
// written included (their readers may never read), but those refused for want of room (a few, for
// a moment: PacketServer). A newcomer from an address
//   1. over the cap of that address's connections that have not logged on (nMaxPerAddress) takes
//      the place of one of them, else is refused;
//   2. at the address's share of the server (nMaxPerAddressAll, a 32nd of its bound) takes the
//      place of one of the address's own that has not logged on with a password, else is refused;
//   3. at the server's bound (nMaxConnections) takes the place of a closing connection of any
//      address, else of one of the address that holds the most, when that address holds at least
//      two more than the newcomer's (after the exchange it still holds no fewer: two addresses
//      never push each other out in turn); when none of that address's may go, of the next that
//      holds the most, as long as it holds two more; else it is refused.
// Never pushed out: a connection whose user is in a hand or round (in a room: a person with gold at
// stake in its ledger, a hand's stake, a round's bet or a fish seat; one merely seated goes like
// the rest, RoomServer.h), and an address's first nKeptWaitsPerAddress connections whose
// request waits (held for its turn, arrived and not served yet, or not read since it was accepted:
// its request may have come with it). An address's other waiting connections go like the rest of
// its connections, so that waits from 32 addresses cannot fill a bound (they keep 64 of
// hallserverd's 1,024). Of the connections of an address that may go, the first to go are those
// closing, then those that have not logged on, then those bound to a user by a request, then those
// logged on with the password; the oldest first.
// So throw-away accounts logged on from a few machines hold a few shares, and from 32 machines hold
// the bound only until a newcomer from another machine comes: he takes the place of one of theirs.
// A user's own logged-on connections are bounded apart (nMaxPerUser, PacketServer).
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
    // logged on). One more is closed at once at the web host, which closes the address's oldest
    // first; a packet server admits it as the rules above say. 0: no cap.
    size_t nMaxPerAddress = 32;
    // Packet servers: every connection of one address, logged on or not: its share. 0: no cap.
    size_t nMaxPerAddressAll = 32;
    // Packet servers: the waiting connections of one address that a newcomer never pushes out
    // (its oldest); its others may go.
    size_t nKeptWaitsPerAddress = 2;
    // Packet servers: the logged-on connections of one user (PacketServer::BindUserLocked). 0: no cap.
    size_t nMaxPerUser = 8;
    // All open connections. 0: no cap.
    size_t nMaxConnections = 1024;

    // The defaults made to fit nDescriptors descriptors shared by nServers servers (and the rest of
    // the process, which keeps kReservedDescriptors): each server's bound of all connections is its
    // share of them; an address's share of a server is a 32nd of its bound, never fewer than
    // kMinAddressShare (the players of one machine share its address), and the address's cap of
    // connections that have not logged on is no larger than its share.
    static constexpr size_t kReservedDescriptors = 64;
    static constexpr size_t kMinAddressShare = 8;
    static ConnectionLimits FitDescriptors(size_t nDescriptors, size_t nServers);
};

typedef unsigned int ConnId;  // a packet server's connection; 0 is never one

// How a packet server's connection acts for a user.
enum class LinkBinding {
    None,      // it has not logged on
    Request,   // a request of it named the user (the lobby's fresh links of his client)
    Password,  // it logged on with the password
};

typedef std::chrono::steady_clock LimitClock;

// What the admission sees of one connection that holds a place at a packet server.
struct LinkView {
    ConnId id = 0;
    uint32_t dwAddress = 0;  // its peer's IPv4 address, host order: its machine
    LinkBinding eBinding = LinkBinding::None;
    bool bInPlay = false;   // its user is in a hand or round
    bool bWaiting = false;  // a request of it is held, or has arrived whole and is not served yet
    bool bClosing = false;  // it closes once its last answer is written
    bool bRead = false;     // the server has read it since it was accepted
    LimitClock::time_point opened;  // when it was accepted: the oldest goes first (then the lowest id)
};

// The answer for a newcomer: admitted, admitted in place of a connection (which the server closes
// at once), or refused.
struct Admission {
    enum Kind { Admit, Replace, Refuse };
    Kind eKind = Admit;
    ConnId replaced = 0;  // Replace: the connection whose place the newcomer takes
};

// Who a packet server admits: a newcomer from dwAddress, the server's connections that hold a place
// being links (in any order), under limits (see the rules at the top). A pure function: the same
// arguments give the same answer, whatever the order of links.
Admission DecideAdmission(const ConnectionLimits& limits, const std::vector<LinkView>& links, uint32_t dwAddress);

// Raises the process's soft limit of open descriptors to its hard limit; the limit in force.
size_t RaiseDescriptorLimit();

// Lowers *pWaitMs (a poll time-out, -1 for none) so that the loop wakes at due.
void WakeBy(LimitClock::time_point now, LimitClock::time_point due, int* pWaitMs);

// Accepting on a non-blocking listening socket; used by one loop thread (the failure count may
// be read from any thread). The packet servers use it without a cap per address (they admit by
// DecideAdmission), the web host with one.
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

    // Asked for a descriptor when the process has none left: closes one connection at once; false
    // when there is none to close.
    typedef std::function<bool()> FreeDescriptor;

    // Accepts the waiting connections (non-blocking, close-on-exec), a bounded number per call so
    // that a peer connecting without pause cannot starve the loop. One over the cap of its
    // address is closed at once unless makeRoom frees a place. When the process has no descriptor
    // left, freeDescriptor is asked for one and the accept tried again; without one, the failure
    // starts a rest (as does a failure for want of memory). With a cap, each returned connection
    // is counted under its address.
    std::vector<Accepted> AcceptAll(int nListenFd, LimitClock::time_point now, const MakeRoom& makeRoom = nullptr,
                                    const FreeDescriptor& freeDescriptor = nullptr);
    // A connection AcceptAll returned no longer counts under its address: it has closed.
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
