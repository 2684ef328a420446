#include "ConnectionLimits.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

namespace hallserver {

namespace {
// Connections taken in one call: a peer that keeps connecting must not keep the loop from the
// connections it already has.
const int kMaxAcceptsPerCall = 32;
}  // namespace

ConnectionLimits ConnectionLimits::FitDescriptors(size_t nDescriptors, size_t nServers) {
    ConnectionLimits limits;
    const size_t nShare =
        nDescriptors > kReservedDescriptors && nServers > 0 ? (nDescriptors - kReservedDescriptors) / nServers : 1;
    limits.nMaxConnections = std::max<size_t>(1, std::min(limits.nMaxConnections, nShare));
    // An address holds a 32nd of a server, and no more than a quarter of it before logging on.
    limits.nMaxPerAddressAll =
        std::min(limits.nMaxConnections, std::max(kMinAddressShare, limits.nMaxConnections / 32));
    limits.nMaxPerAddress = std::max<size_t>(
        1, std::min({limits.nMaxPerAddress, limits.nMaxConnections / 4, limits.nMaxPerAddressAll}));
    return limits;
}

namespace {

// Which of an address's connections goes first: those closing, then those that have not logged
// on, then those bound by a request, then those logged on with the password.
int LeaveRank(const LinkView& link) {
    if (link.bClosing) return 0;
    switch (link.eBinding) {
    case LinkBinding::None:
        return 1;
    case LinkBinding::Request:
        return 2;
    case LinkBinding::Password:
        break;
    }
    return 3;
}

bool IsOlder(const LinkView& a, const LinkView& b) { return a.opened != b.opened ? a.opened < b.opened : a.id < b.id; }

// Whether a goes before b: by rank, then the oldest.
bool GoesBefore(const LinkView& a, const LinkView& b) {
    const int nRankA = LeaveRank(a), nRankB = LeaveRank(b);
    return nRankA != nRankB ? nRankA < nRankB : IsOlder(a, b);
}

}  // namespace

Admission DecideAdmission(const ConnectionLimits& limits, const std::vector<LinkView>& links, uint32_t dwAddress) {
    // What each address holds, and holds not logged on: its addresses sorted, counted by range (one
    // decision per newcomer, over up to a server's bound of connections).
    std::vector<uint32_t> held, notLoggedOn;
    std::vector<const LinkView*> waits;
    held.reserve(links.size());
    for (const LinkView& link : links) {
        held.push_back(link.dwAddress);
        if (link.eBinding == LinkBinding::None) notLoggedOn.push_back(link.dwAddress);
        if (!link.bClosing && !link.bInPlay && (link.bWaiting || !link.bRead)) waits.push_back(&link);
    }
    std::sort(held.begin(), held.end());
    std::sort(notLoggedOn.begin(), notLoggedOn.end());
    const auto count = [](const std::vector<uint32_t>& sorted, uint32_t dwKey) {
        const auto range = std::equal_range(sorted.begin(), sorted.end(), dwKey);
        return static_cast<size_t>(range.second - range.first);
    };
    // Each address keeps its oldest waits.
    std::sort(waits.begin(), waits.end(), [](const LinkView* a, const LinkView* b) {
        return a->dwAddress != b->dwAddress ? a->dwAddress < b->dwAddress : IsOlder(*a, *b);
    });
    std::vector<ConnId> kept;
    for (size_t i = 0, nInAddress = 0; i < waits.size(); ++i) {
        nInAddress = i > 0 && waits[i - 1]->dwAddress == waits[i]->dwAddress ? nInAddress + 1 : 0;
        if (nInAddress < limits.nKeptWaitsPerAddress) kept.push_back(waits[i]->id);
    }
    std::sort(kept.begin(), kept.end());
    // A closing connection may always go.
    const auto mayGo = [&](const LinkView& link) {
        return link.bClosing || (!link.bInPlay && !std::binary_search(kept.begin(), kept.end(), link.id));
    };
    // The newcomer takes the place of the first of those that may go, else is refused.
    const auto placeOf = [&](const std::function<bool(const LinkView&)>& among) {
        const LinkView* pFirst = nullptr;
        for (const LinkView& link : links)
            if (among(link) && mayGo(link) && (!pFirst || GoesBefore(link, *pFirst))) pFirst = &link;
        Admission admission;
        admission.eKind = pFirst ? Admission::Replace : Admission::Refuse;
        admission.replaced = pFirst ? pFirst->id : 0;
        return admission;
    };
    const size_t nHere = count(held, dwAddress);
    if (limits.nMaxPerAddress > 0 && count(notLoggedOn, dwAddress) >= limits.nMaxPerAddress)
        return placeOf([&](const LinkView& link) {
            return link.dwAddress == dwAddress && link.eBinding == LinkBinding::None;
        });
    if (limits.nMaxPerAddressAll > 0 && nHere >= limits.nMaxPerAddressAll)
        return placeOf([&](const LinkView& link) {
            return link.dwAddress == dwAddress && (link.bClosing || link.eBinding != LinkBinding::Password);
        });
    if (limits.nMaxConnections == 0 || links.size() < limits.nMaxConnections) return Admission();
    const Admission closing = placeOf([](const LinkView& link) { return link.bClosing; });
    if (closing.eKind == Admission::Replace) return closing;
    // Of the addresses holding at least two more than the newcomer's, the one holding the most
    // that has a connection that may go.
    size_t nMost = 0;
    for (const LinkView& link : links) {
        const size_t nThere = count(held, link.dwAddress);
        if (nThere >= nHere + 2 && nThere > nMost && mayGo(link)) nMost = nThere;
    }
    if (nMost == 0) {
        Admission refused;
        refused.eKind = Admission::Refuse;
        return refused;
    }
    return placeOf([&](const LinkView& link) { return count(held, link.dwAddress) == nMost; });
}

size_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? static_cast<size_t>(-1) : static_cast<size_t>(limit.rlim_cur);
}

void WakeBy(LimitClock::time_point now, LimitClock::time_point due, int* pWaitMs) {
    long long ms = 0;
    if (due > now) ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
    if (*pWaitMs < 0 || ms < *pWaitMs) *pWaitMs = static_cast<int>(ms);
}

bool Acceptor::IsListening(LimitClock::time_point now, int* pWaitMs) const {
    if (now >= m_RestUntil) return true;
    WakeBy(now, m_RestUntil, pWaitMs);
    return false;
}

std::vector<Acceptor::Accepted> Acceptor::AcceptAll(int nListenFd, LimitClock::time_point now,
                                                    const MakeRoom& makeRoom, const FreeDescriptor& freeDescriptor) {
    std::vector<Accepted> accepted;
    for (int nTaken = 0; nTaken < kMaxAcceptsPerCall; ++nTaken) {
        sockaddr_in peer{};
        socklen_t len = sizeof(peer);
        const int fd = accept4(nListenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;  // that one is gone
            const bool bNoDescriptor = errno == EMFILE || errno == ENFILE;
            if (bNoDescriptor) ++m_nFailures;
            if (bNoDescriptor && freeDescriptor && freeDescriptor()) continue;  // tried again with the one freed
            if (bNoDescriptor || errno == ENOBUFS || errno == ENOMEM) {
                if (!bNoDescriptor) ++m_nFailures;
                m_RestUntil = now + std::chrono::milliseconds(m_Limits.nAcceptBackoffMs);
            }
            return accepted;  // nothing more waiting, or resting
        }
        const uint32_t dwAddress = len >= sizeof(peer) && peer.sin_family == AF_INET ? ntohl(peer.sin_addr.s_addr) : 0;
        if (m_Limits.nMaxPerAddress > 0) {
            if (m_OpenPerAddress[dwAddress] >= m_Limits.nMaxPerAddress && !(makeRoom && makeRoom(dwAddress))) {
                close(fd);
                continue;
            }
            ++m_OpenPerAddress[dwAddress];
        }
        accepted.push_back({fd, dwAddress});
    }
    return accepted;  // the rest wait for the next pass
}

void Acceptor::Release(uint32_t dwAddress) {
    const auto it = m_OpenPerAddress.find(dwAddress);
    if (it == m_OpenPerAddress.end()) return;
    if (--it->second == 0) m_OpenPerAddress.erase(it);
}

void Acceptor::Reset() {
    m_OpenPerAddress.clear();
    m_RestUntil = LimitClock::time_point();
}

}  // namespace hallserver
