// The far end of a TcpClientSocket in tests: a listening socket on the loopback interface and
// bounded reads and writes on the accepted connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <vector>

#include "BaseTypes.h"

namespace loopback {

const int kWaitMs = 3000;  // upper bound of every wait; passing tests never reach it

class Listener {
public:
    // nRecvBuffer > 0 shrinks the receive buffer of the connections it accepts.
    explicit Listener(bool bIPv6 = false, int nRecvBuffer = 0) {
        m_nFd = socket(bIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_nFd < 0) return;
        if (nRecvBuffer > 0) setsockopt(m_nFd, SOL_SOCKET, SO_RCVBUF, &nRecvBuffer, sizeof(nRecvBuffer));
        sockaddr_storage addr{};
        socklen_t len;
        if (bIPv6) {
            auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
            a6->sin6_family = AF_INET6;
            a6->sin6_addr = in6addr_loopback;
            len = sizeof(sockaddr_in6);
        } else {
            auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
            a4->sin_family = AF_INET;
            a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof(sockaddr_in);
        }
        if (bind(m_nFd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(m_nFd, 8) != 0 ||
            getsockname(m_nFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            close(m_nFd);
            m_nFd = -1;
            return;
        }
        m_wPort = ntohs(bIPv6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    }
    ~Listener() {
        if (m_nFd >= 0) close(m_nFd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Ok() const { return m_nFd >= 0; }
    WORD Port() const { return m_wPort; }
    // The next connection, or -1 when none comes within the wait.
    int Accept() const {
        pollfd p = {m_nFd, POLLIN, 0};
        if (poll(&p, 1, kWaitMs) != 1) return -1;
        return accept4(m_nFd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int m_nFd = -1;
    WORD m_wPort = 0;
};

// An address that neither accepts nor refuses: a listener whose accept queue is full (one
// connection never accepted), so further connects wait for an answer that does not come.
class BlackHole {
public:
    // On the loopback address given, on the port given (0: any).
    explicit BlackHole(const char* pszAddress = "127.0.0.1", WORD wPort = 0) {
        m_nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(wPort);
        inet_pton(AF_INET, pszAddress, &a.sin_addr);
        socklen_t len = sizeof(a);
        if (m_nFd < 0 || bind(m_nFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(m_nFd, 0) != 0 ||
            getsockname(m_nFd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            Close();
            return;
        }
        m_wPort = ntohs(a.sin_port);
        // The one connection the queue takes.
        m_nFiller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_nFiller < 0 || connect(m_nFiller, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) Close();
    }
    ~BlackHole() { Close(); }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;

    bool Ok() const { return m_nFd >= 0; }
    WORD Port() const { return m_wPort; }

private:
    void Close() {
        if (m_nFiller >= 0) close(m_nFiller);
        if (m_nFd >= 0) close(m_nFd);
        m_nFiller = m_nFd = -1;
    }
    int m_nFd = -1;
    int m_nFiller = -1;
    WORD m_wPort = 0;
};

// Reads exactly n bytes (at most nChunk per recv), or fewer when the peer closes or the wait
// runs out.
inline std::vector<BYTE> ReadExactly(int fd, size_t n, int nWaitMs = kWaitMs, size_t nChunk = 4096) {
    std::vector<BYTE> out;
    std::vector<BYTE> buf(nChunk);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        const ssize_t r = recv(fd, buf.data(), std::min(buf.size(), n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + r);
    }
    return out;
}

inline bool NothingToRead(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

// True when the connection reports end of stream or a reset within the wait.
inline bool SeesClose(int fd) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) != 1) return false;
    BYTE b;
    return recv(fd, &b, 1, 0) <= 0;
}

inline bool WriteAll(int fd, const std::vector<BYTE>& data) {
    return send(fd, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size());
}

inline std::vector<BYTE> Concat(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace loopback
