// Our servers under hostile peers, each case for the lobby (the shared packet server) and the web
// host: descriptors run out and accept fails, silent and half-open connections, and many
// connections from one address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "ConnectionLimits.h"
#include "LobbyServer.h"
#include "WebHost.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

typedef std::chrono::steady_clock Clock;

enum class Kind { Lobby, Web };
const Kind kKinds[] = {Kind::Lobby, Kind::Web};
const char* Name(Kind kind) { return kind == Kind::Lobby ? "lobby" : "web host"; }

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A client of either server: the lobby's speaks the packet protocol, the web host's HTTP.
class Client {
public:
    explicit Client(Kind kind) : m_Kind(kind) {}
    ~Client() { Close(); }

    bool Connect(WORD wPort, const std::string& from = "") {
        if (m_Kind == Kind::Lobby) return m_Lobby.Connect("127.0.0.1", wPort, kWaitMs, from);
        m_nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        if (m_nFd < 0) return false;
        if (!from.empty()) {
            inet_pton(AF_INET, from.c_str(), &sa.sin_addr);
            if (bind(m_nFd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) return false;
        }
        sa.sin_port = htons(wPort);
        inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        return connect(m_nFd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    }
    // Asks something and reads the whole answer; the connection stays open.
    bool Ask() {
        if (m_Kind == Kind::Lobby) {
            return m_Lobby.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")) &&
                   m_Lobby.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs);
        }
        const std::string request = "GET /download HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n";
        if (send(m_nFd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return false;
        std::string in;
        char buf[4096];
        for (;;) {
            const size_t headEnd = in.find("\r\n\r\n");
            const size_t at = in.find("Content-Length: ");
            if (headEnd != std::string::npos && at != std::string::npos &&
                in.size() >= headEnd + 4 + std::strtoul(in.c_str() + at + 16, nullptr, 10))
                return in.compare(0, 12, "HTTP/1.0 200") == 0;
            pollfd p = {m_nFd, POLLIN, 0};
            if (poll(&p, 1, kWaitMs) != 1) return false;
            const ssize_t n = recv(m_nFd, buf, sizeof(buf), 0);
            if (n <= 0) return false;
            in.append(buf, size_t(n));
        }
    }
    // The start of a request that never ends.
    bool SendPart() {
        if (m_Kind == Kind::Lobby) return m_Lobby.SendRaw("\x02\x00", 2);
        return send(m_nFd, "GET /download HTTP/1.0\r\n", 24, MSG_NOSIGNAL) == 24;
    }
    // True when the server closes the connection within the wait.
    bool ClosedWithin(int nTimeoutMs) {
        if (m_Kind == Kind::Lobby) return m_Lobby.WaitForClose(nTimeoutMs) == RecvResult::Closed;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
        char buf[4096];
        for (;;) {
            const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p = {m_nFd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, int(left)) != 1) return false;
            const ssize_t n = recv(m_nFd, buf, sizeof(buf), 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
            if (n < 0) return false;
        }
    }
    void Close() {
        m_Lobby.Close();
        if (m_nFd >= 0) close(m_nFd);
        m_nFd = -1;
    }

private:
    Kind m_Kind;
    RawTestClient m_Lobby;
    int m_nFd = -1;
};

class ServerLimitsTest : public ::testing::Test {
protected:
    void Start(Kind kind, const ConnectionLimits& limits) {
        lobby.reset();
        web.reset();
        store.AddDemoAccounts();
        if (kind == Kind::Lobby) {
            lobby.reset(new LobbyServer(store));
            lobby->SetConnectionLimits(limits);
            ASSERT_TRUE(lobby->Start("127.0.0.1", 0));
            port = lobby->GetPort();
        } else {
            web.reset(new hallweb::WebHost());
            web->SetConnectionLimits(limits);
            ASSERT_TRUE(web->Start("127.0.0.1", 0));
            port = web->GetPort();
        }
    }
    size_t AcceptFailures() const { return lobby ? lobby->GetAcceptFailures() : web->GetAcceptFailures(); }

    AccountStore store;
    std::unique_ptr<LobbyServer> lobby;
    std::unique_ptr<hallweb::WebHost> web;
    WORD port = 0;
};

// Lowers the process's descriptor limit and takes every free descriptor but nKeep; gives them
// back and restores the limit when it goes.
class DescriptorFamine {
public:
    explicit DescriptorFamine(int nKeep) {
        getrlimit(RLIMIT_NOFILE, &m_Old);
        int nHighest = 0;
        if (DIR* dir = opendir("/proc/self/fd")) {
            while (dirent* entry = readdir(dir)) nHighest = std::max(nHighest, std::atoi(entry->d_name));
            closedir(dir);
        }
        rlimit low = m_Old;
        low.rlim_cur = rlim_t(nHighest + 1 + 32);
        m_bLowered = setrlimit(RLIMIT_NOFILE, &low) == 0;
        for (;;) {
            const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            m_Held.push_back(fd);
        }
        for (int i = 0; i < nKeep && !m_Held.empty(); ++i) {
            close(m_Held.back());
            m_Held.pop_back();
        }
    }
    ~DescriptorFamine() {
        End();
        if (m_bLowered) setrlimit(RLIMIT_NOFILE, &m_Old);
    }
    bool Holds() const { return m_bLowered && !m_Held.empty(); }
    void End() {
        for (int fd : m_Held) close(fd);
        m_Held.clear();
    }

private:
    rlimit m_Old{};
    bool m_bLowered = false;
    std::vector<int> m_Held;
};

// With no descriptor left, a waiting connection cannot be accepted: the server rests between
// tries instead of waking at once for ever (k failures take at least k - 1 rests), and serves
// the client once descriptors are back.
TEST_F(ServerLimitsTest, AcceptRestsWhileDescriptorsRunOutAndServesWhenTheyAreBack) {
    ConnectionLimits limits;
    limits.nAcceptBackoffMs = 40;
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        Start(kind, limits);
        {
            // Served once before the famine: the sanitizers' first checks of the server's
            // types need descriptors of their own.
            Client warm(kind);
            ASSERT_TRUE(warm.Connect(port));
            ASSERT_TRUE(warm.Ask());
            // Its descriptor on the server's side is closed before the famine starts.
            if (lobby) {
                warm.Close();
                ASSERT_TRUE(lobby->WaitForConnectionCount(0, kWaitMs));
            } else {
                web->CloseIdleConnections();
            }
        }
        Client client(kind);
        const Clock::time_point start = Clock::now();
        const size_t kFailures = 4;
        bool bStarved = false, bConnected = false;
        size_t nFailures = 0;
        long long nElapsedMs = 0;
        {
            // Nothing in here may need a descriptor, the test's own reports included: the
            // results are checked once the famine is over.
            DescriptorFamine famine(1);  // the client's socket
            bStarved = famine.Holds();
            bConnected = bStarved && client.Connect(port);  // the kernel completes it; the server cannot take it
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
            while (bConnected && AcceptFailures() < kFailures && Clock::now() < deadline) {
                pollfd none = {-1, 0, 0};
                poll(&none, 0, 1);  // looks at the count every millisecond until the deadline
            }
            nFailures = AcceptFailures();
            nElapsedMs = MsSince(start);
        }
        ASSERT_TRUE(bStarved);
        ASSERT_TRUE(bConnected);
        ASSERT_GE(nFailures, kFailures);
        EXPECT_LE(nFailures, size_t(1 + nElapsedMs / limits.nAcceptBackoffMs)) << nElapsedMs << " ms";
        EXPECT_TRUE(client.Ask());
    }
}

// A connection that says nothing, one whose first request never ends, and one gone silent
// after an answer are dropped after their time-outs, and not before.
TEST_F(ServerLimitsTest, SilentAndHalfOpenConnectionsAreDropped) {
    ConnectionLimits limits;
    limits.nHandshakeTimeoutMs = 60;
    limits.nIdleTimeoutMs = 120;
    const struct {
        const char* pszCase;
        bool bPart, bAsk;
        int nAfterMs;
    } cases[] = {
        {"silent", false, false, limits.nHandshakeTimeoutMs},
        {"half a request", true, false, limits.nHandshakeTimeoutMs},
        {"idle after an answer", false, true, limits.nIdleTimeoutMs},
    };
    for (const Kind kind : kKinds) {
        Start(kind, limits);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(kind)) + ": " + c.pszCase);
            Client client(kind);
            // The server counts from a moment after this one: the connection or the request.
            Clock::time_point quiet = Clock::now();
            ASSERT_TRUE(client.Connect(port));
            if (c.bAsk) {
                quiet = Clock::now();
                ASSERT_TRUE(client.Ask());
            }
            if (c.bPart) ASSERT_TRUE(client.SendPart());
            EXPECT_TRUE(client.ClosedWithin(kWaitMs));
            EXPECT_GE(MsSince(quiet), c.nAfterMs);
        }
    }
}

// One address holds at most its cap of connections: one more is closed at once, another
// address is still served, and a place given back is taken again.
TEST_F(ServerLimitsTest, ConnectionsPerAddressAreCapped) {
    ConnectionLimits limits;
    limits.nMaxPerAddress = 3;
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        Start(kind, limits);
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.emplace_back(new Client(kind));
            ASSERT_TRUE(clients.back()->Connect(port));
            ASSERT_TRUE(clients.back()->Ask()) << i;
        }
        Client extra(kind);
        ASSERT_TRUE(extra.Connect(port));
        EXPECT_TRUE(extra.ClosedWithin(kWaitMs));
        Client other(kind);
        ASSERT_TRUE(other.Connect(port, "127.0.0.2"));
        EXPECT_TRUE(other.Ask());

        clients[0]->Close();
        // The place comes back when the server has seen the close: a later client gets it.
        bool bServed = false;
        for (int attempt = 0; attempt < 100 && !bServed; ++attempt) {
            Client again(kind);
            ASSERT_TRUE(again.Connect(port));
            bServed = again.Ask();
        }
        EXPECT_TRUE(bServed);
        for (size_t i = 1; i < clients.size(); ++i) EXPECT_TRUE(clients[i]->Ask()) << i;
    }
}

}  // namespace
