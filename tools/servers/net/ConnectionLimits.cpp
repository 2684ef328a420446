#include "ConnectionLimits.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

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
    // An address holds at most a quarter of a server's share before logging on, half in all.
    limits.nMaxPerAddress = std::max<size_t>(1, std::min(limits.nMaxPerAddress, limits.nMaxConnections / 4));
    limits.nMaxPerAddressAll = std::max<size_t>(1, std::min(limits.nMaxPerAddressAll, limits.nMaxConnections / 2));
    return limits;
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
                                                    const MakeRoom& makeRoom, const FreeDescriptor& freeDescriptor,
                                                    bool bKeepOverCap) {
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
        if (m_Limits.nMaxPerAddress > 0 && m_OpenPerAddress[dwAddress] >= m_Limits.nMaxPerAddress &&
            !(makeRoom && makeRoom(dwAddress))) {
            if (bKeepOverCap)
                accepted.push_back({fd, dwAddress, true});
            else
                close(fd);
            continue;
        }
        ++m_OpenPerAddress[dwAddress];
        accepted.push_back({fd, dwAddress, false});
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
