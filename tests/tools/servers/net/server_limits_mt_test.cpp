// Our servers under hostile peers, each case for the lobby (the shared packet server) and the web
// host: descriptors run out and accept fails, silent and half-open connections, and many
// connections from one address; and the lobby and rooms held by throw-away accounts from a few or
// many machines.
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "ConnectionLimits.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "RoomServer.h"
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

// Receives until one of the two commands comes: true for the first; *pLast is the last packet.
bool Answered(RawTestClient& link, WORD wMain, WORD wYes, WORD wNo, ClientPacket* pLast = nullptr) {
    ClientPacket p;
    while (link.Receive(p, kWaitMs) == RecvResult::Packet) {
        if (pLast) *pLast = p;
        if (p.wMainCmdID == wMain && (p.wSubCmdID == wYes || p.wSubCmdID == wNo)) return p.wSubCmdID == wYes;
    }
    return false;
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
    // Asks something that names nobody and reads the whole answer; the connection stays open.
    bool Ask() {
        if (m_Kind == Kind::Lobby) {
            return m_Lobby.Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK) &&
                   m_Lobby.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK, nullptr, kWaitMs);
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
    // The lobby's logon of demo01.
    bool LogOn() {
        return m_Lobby.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")) &&
               m_Lobby.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs);
    }
    // Bytes as they are (the lobby's).
    bool SendRaw(const void* pData, size_t nSize) { return m_Lobby.SendRaw(pData, nSize); }
    // The answer to a rank query whose packet was sent raw (the lobby's): some bytes come.
    bool WaitForAnswer() {
        ClientPacket packet;
        return m_Lobby.Receive(packet, kWaitMs) != RecvResult::Timeout;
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

    ledgertest::AuditedStore store;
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
            if (c.bPart) {
                ASSERT_TRUE(client.SendPart());
            }
            EXPECT_TRUE(client.ClosedWithin(kWaitMs));
            EXPECT_GE(MsSince(quiet), c.nAfterMs);
        }
    }
}

// With no descriptor left in the process, a new connection takes the place of the oldest one that
// has not logged on (its descriptor closed at once) and is served; a logged-on player keeps his.
TEST_F(ServerLimitsTest, WithoutDescriptorsANewConnectionTakesTheOldestIdleOnesPlace) {
    Start(Kind::Lobby, ConnectionLimits());
    Client player(Kind::Lobby);
    ASSERT_TRUE(player.Connect(port));
    ASSERT_TRUE(player.LogOn());  // also the sanitizers' first checks, before the famine
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.emplace_back(new Client(Kind::Lobby));
        ASSERT_TRUE(idle.back()->Connect(port));
        ASSERT_TRUE(idle.back()->Ask()) << i;  // accepted and keyed, never logged on
    }
    Client newcomer(Kind::Lobby);
    bool bStarved = false, bConnected = false, bServed = false;
    {
        // Nothing in here may need a descriptor: the results are checked after the famine.
        DescriptorFamine famine(1);  // the newcomer's socket
        bStarved = famine.Holds();
        bConnected = bStarved && newcomer.Connect(port);
        bServed = bConnected && newcomer.Ask();
    }
    ASSERT_TRUE(bStarved);
    ASSERT_TRUE(bConnected);
    EXPECT_TRUE(bServed);
    EXPECT_TRUE(idle[0]->ClosedWithin(kWaitMs));
    EXPECT_TRUE(player.Ask());
    EXPECT_TRUE(idle[2]->Ask());
}

// One address holds at most its cap of connections that have not logged on: one more takes the
// place of the oldest. At the lobby logging on gives the place back; at the web host, where
// nobody logs on, a place given back by a close is taken again and nobody goes. Another address
// is served meanwhile.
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
        std::unique_ptr<Client> extra(new Client(kind));
        ASSERT_TRUE(extra->Connect(port));
        EXPECT_TRUE(extra->Ask());
        EXPECT_TRUE(clients[0]->ClosedWithin(kWaitMs));
        clients[0] = std::move(extra);
        Client other(kind);
        ASSERT_TRUE(other.Connect(port, "127.0.0.2"));
        EXPECT_TRUE(other.Ask());

        if (kind == Kind::Web) {
            // The place comes back once the host has seen the close, which is queued before the
            // next request it answers.
            clients[0]->Close();
            clients.erase(clients.begin());
            ASSERT_TRUE(clients[0]->Ask());
        } else {
            // Logged on, a connection counts no more.
            ASSERT_TRUE(clients[0]->LogOn());
        }
        Client again(kind);
        ASSERT_TRUE(again.Connect(port));
        EXPECT_TRUE(again.Ask());
        for (size_t i = 0; i < clients.size(); ++i) EXPECT_TRUE(clients[i]->Ask()) << i;
    }
}

// Five hundred connections at once, from ten addresses under their cap, meet the bound of all: as
// every address then holds as many as the others, those past the bound are refused, so the server
// holds no more than its bound; a player logged on before is still served, and a new player from
// his machine, which holds fewer, logs on. One user's logged-on connections are bounded too: his
// oldest go.
TEST_F(ServerLimitsTest, AFloodAndOneUsersConnectionsAreBounded) {
    ConnectionLimits limits;
    limits.nMaxConnections = 200;
    Start(Kind::Lobby, limits);
    Client early(Kind::Lobby);
    ASSERT_TRUE(early.Connect(port));
    ASSERT_TRUE(early.LogOn());

    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 500; ++i) {
        flood.emplace_back(new Client(Kind::Lobby));
        ASSERT_TRUE(flood.back()->Connect(port, "127.0.1." + std::to_string(1 + i % 10))) << i;
    }
    // Once the server has taken the whole flood, those it refused run up to the newest.
    EXPECT_TRUE(flood[flood.size() - limits.nMaxConnections]->ClosedWithin(kWaitMs));
    EXPECT_TRUE(flood.back()->ClosedWithin(kWaitMs));
    Client newcomer(Kind::Lobby);
    ASSERT_TRUE(newcomer.Connect(port));
    EXPECT_TRUE(newcomer.LogOn());
    EXPECT_TRUE(early.Ask());
    EXPECT_LE(lobby->GetConnectionCount(), limits.nMaxConnections);
    flood.clear();

    // demo01 is logged on twice already; more logons close his oldest connections.
    std::vector<std::unique_ptr<Client>> more;
    for (size_t i = 0; i < limits.nMaxPerUser; ++i) {
        more.emplace_back(new Client(Kind::Lobby));
        ASSERT_TRUE(more.back()->Connect(port));
        ASSERT_TRUE(more.back()->LogOn()) << i;
    }
    EXPECT_TRUE(early.ClosedWithin(kWaitMs));
    EXPECT_TRUE(newcomer.ClosedWithin(kWaitMs));
    for (size_t i = 0; i < more.size(); ++i) EXPECT_TRUE(more[i]->Ask()) << i;
    EXPECT_TRUE(lobby->WaitForConnectionCount(limits.nMaxPerUser, kWaitMs));
}

// The web host, where nobody logs on, under five hundred connections from ten addresses and
// then more than its cap from the players' own: the oldest make room for the newest, so a
// local player opening a connection after all of them is served.
TEST_F(ServerLimitsTest, TheWebHostTakesFloodsAndHeldLocalConnectionsInTurn) {
    ConnectionLimits limits;
    limits.nMaxConnections = 200;
    Start(Kind::Web, limits);
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 500; ++i) {
        flood.emplace_back(new Client(Kind::Web));
        ASSERT_TRUE(flood.back()->Connect(port, "127.0.1." + std::to_string(1 + i % 10))) << i;
    }
    EXPECT_TRUE(flood[flood.size() - limits.nMaxConnections - 1]->ClosedWithin(kWaitMs));
    EXPECT_TRUE(flood.front()->ClosedWithin(kWaitMs));
    EXPECT_TRUE(flood.back()->Ask());

    std::vector<std::unique_ptr<Client>> held;
    for (size_t i = 0; i < limits.nMaxPerAddress + 10; ++i) {
        held.emplace_back(new Client(Kind::Web));
        ASSERT_TRUE(held.back()->Connect(port)) << i;
    }
    EXPECT_TRUE(held[held.size() - limits.nMaxPerAddress - 1]->ClosedWithin(kWaitMs));
    Client player(Kind::Web);
    ASSERT_TRUE(player.Connect(port));
    EXPECT_TRUE(player.Ask());
    EXPECT_TRUE(held.back()->Ask());
}

// More than a user's cap of fresh links that name him from his own address (his client's road, or
// a program's on that address) push out only links bound the same way: his link that logged on
// with the password stays and is served.
TEST(PacketServerLimitsTest, LinksNamingAUserNeverPushOutHisLogon) {
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    LobbyServer lobby(store);
    ASSERT_TRUE(lobby.Start("127.0.0.1", 0));
    const DWORD kDemo01 = AccountStore::kFirstUserID;
    RawTestClient player;
    ASSERT_TRUE(player.Connect("127.0.0.1", lobby.GetPort()));
    ASSERT_TRUE(player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
    ASSERT_TRUE(player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    RecordWriter query(SCORE_QUERY_REQUEST_SIZE);
    query.U32(0, kDemo01);
    const size_t nPerUser = ConnectionLimits().nMaxPerUser;
    std::vector<std::unique_ptr<RawTestClient>> fresh;
    for (size_t i = 0; i < 2 * nPerUser; ++i) {
        fresh.emplace_back(new RawTestClient());
        ASSERT_TRUE(fresh.back()->Connect("127.0.0.1", lobby.GetPort())) << i;
        ASSERT_TRUE(fresh.back()->Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_BANK, query.Data()));
        ASSERT_TRUE(fresh.back()->WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE, nullptr, kWaitMs)) << i;
    }
    EXPECT_EQ(RecvResult::Closed, fresh.front()->WaitForClose(kWaitMs));
    ASSERT_TRUE(player.Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_BANK, query.Data()));
    EXPECT_TRUE(player.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE, nullptr, kWaitMs));
}

// Connections whose requests wait (here half of a rank query each) cost about what they sent: the
// receive buffer takes what arrives, not room for the largest packets; and once served they keep
// no more.
TEST_F(ServerLimitsTest, AWaitingRequestCostsAboutItsSize) {
    Start(Kind::Lobby, ConnectionLimits());
    const size_t kLinks = 64;
    std::vector<std::unique_ptr<Client>> links;
    std::vector<std::vector<BYTE>> rests;
    for (size_t i = 0; i < kLinks; ++i) {
        // The first packet of a link as its client would send it, its first half sent now.
        CClientPacketCodec codec;
        std::vector<BYTE> wire(TCP_WORK_BUFFER);
        const std::vector<BYTE> padding(200, 0);  // a request of 208 bytes, its data ignored
        wire.resize(codec.EncodePacket(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK, padding.data(), padding.size(),
                                       wire.data(), wire.size()));
        ASSERT_GT(wire.size(), 200u);
        links.emplace_back(new Client(Kind::Lobby));
        ASSERT_TRUE(links.back()->Connect(port, "127.0.2." + std::to_string(1 + i)));
        ASSERT_TRUE(links.back()->SendRaw(wire.data(), 100));
        rests.emplace_back(wire.begin() + 100, wire.end());
    }
    // The lobby has read them all once a later request is answered.
    Client probe(Kind::Lobby);
    ASSERT_TRUE(probe.Connect(port));
    ASSERT_TRUE(probe.Ask());
    const size_t kReadOnce = 2 * TCP_MAX_PACKET;  // the one buffer every read goes through
    EXPECT_LE(lobby->GetReceiveBufferBytes(), kReadOnce + kLinks * 200);
    for (size_t i = 0; i < kLinks; ++i) ASSERT_TRUE(links[i]->SendRaw(rests[i].data(), rests[i].size()));
    for (size_t i = 0; i < kLinks; ++i) EXPECT_TRUE(links[i]->WaitForAnswer()) << i;
    EXPECT_LE(lobby->GetReceiveBufferBytes(), kReadOnce + kLinks * 256);
}

// Throw-away accounts logged on many times from two machines fill what one machine may keep and
// then the whole lobby. A player from the machine at its share is refused, told that the lobby is
// full: every link of his machine logged on with the password. A player from a third machine takes
// the place of the oldest link of the machine that holds the most; then a newcomer from the second
// machine, which holds but one fewer than that one, is refused: two machines never push each other
// out in turn. Nothing holds more than its bound.
TEST_F(ServerLimitsTest, AtTheBoundANewcomerTakesThePlaceOfALinkOfTheMachineHoldingTheMost) {
    ConnectionLimits limits;
    limits.nMaxPerAddressAll = 6;
    limits.nMaxPerUser = 3;
    limits.nMaxConnections = 10;
    Start(Kind::Lobby, limits);
    lobby->GetSessions().GetGuard().SetRules(NoWaits());
    for (int i = 0; i < 5; ++i) {
        const std::string name = "throwaway" + std::to_string(i);
        ASSERT_EQ(RegisterCheck::Ok, store.Register(name, Digest("123456"), Digest("123456"), name, 0, 0, nullptr));
    }
    // The first answer to a logon: its finish, or the refusal's code and text.
    const auto logOn = [&](RawTestClient& link, const std::string& account, const std::string& from,
                           std::string* pRefusal = nullptr) {
        if (!link.Connect("127.0.0.1", port, kWaitMs, from) ||
            !link.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "123456")))
            return false;
        ClientPacket p;
        if (link.Receive(p, kWaitMs) != RecvResult::Packet) return false;
        if (p.wSubCmdID == SUBID_GP_LOGON_ERROR && pRefusal) {
            *pRefusal = std::to_string(U32(p.data, 0)) + " " + Text(p.data, 4, 256);
            return false;
        }
        return p.wSubCmdID == SUBID_GP_LOGON_SUCCESS &&
               link.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs);
    };
    const auto served = [](RawTestClient& link) {
        return link.Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK) &&
               link.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK, nullptr, kWaitMs);
    };
    const std::string full = std::to_string(LOGON_ERROR_TRY_LATER) + " " + kTextServerFull;
    // Two accounts, three links each, from 127.0.0.5: what the machine may keep; two more accounts
    // from 127.0.0.6, two links each, fill the lobby.
    std::vector<std::unique_ptr<RawTestClient>> held;
    for (int i = 0; i < 10; ++i) {
        held.emplace_back(new RawTestClient());
        const bool bFirstMachine = i < 6;
        const std::string account = "throwaway" + std::to_string(bFirstMachine ? i / 3 : 2 + (i - 6) / 2);
        ASSERT_TRUE(logOn(*held.back(), account, bFirstMachine ? "127.0.0.5" : "127.0.0.6")) << i;
    }
    const struct {
        const char* pszCase;
        const char* pszAccount;
        const char* pszFrom;
        bool bIn;
        size_t nPushedOut;  // the link whose place it takes; held.size() for none
    } newcomers[] = {
        {"a player from the machine at its share", "demo01", "127.0.0.5", false, held.size()},
        {"a player from a third machine", "demo02", "127.0.0.7", true, 0},
        {"a newcomer from the machine holding one fewer", "throwaway4", "127.0.0.6", false, held.size()},
    };
    std::vector<std::unique_ptr<RawTestClient>> in;
    for (const auto& c : newcomers) {
        SCOPED_TRACE(c.pszCase);
        std::unique_ptr<RawTestClient> link(new RawTestClient());
        std::string refusal;
        EXPECT_EQ(c.bIn, logOn(*link, c.pszAccount, c.pszFrom, &refusal));
        if (c.bIn) {
            EXPECT_TRUE(served(*link));
            in.push_back(std::move(link));
        } else {
            EXPECT_EQ(full, refusal);
            EXPECT_EQ(RecvResult::Closed, link->WaitForClose(kWaitMs));
        }
        if (c.nPushedOut < held.size()) {
            EXPECT_EQ(RecvResult::Closed, held[c.nPushedOut]->WaitForClose(kWaitMs));
            held.erase(held.begin() + std::ptrdiff_t(c.nPushedOut));
        }
    }
    for (size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(served(*held[i])) << i;
    EXPECT_EQ(limits.nMaxConnections, lobby->GetConnectionCount());
}

// Connections held open from the players' own address lock no player out, whatever they do:
// silent, speaking without logging on, or logged on as other users. A player logged on before
// keeps being served, and a new player from that address logs on, at the lobby and in a room.
TEST(PacketServerLimitsTest, HeldLocalConnectionsLockNoPlayerOut) {
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    RoomConfig config;
    config.wKindID = 163;
    config.wTableCount = 3;
    config.wChairCount = 4;
    LobbyServer lobby(store);
    RoomServer room(store, config);
    ASSERT_TRUE(lobby.Start("127.0.0.1", 0));
    ASSERT_TRUE(room.Start("127.0.0.1", 0));
    const size_t kHeld = ConnectionLimits().nMaxPerAddress;
    const DWORD kDemo01 = AccountStore::kFirstUserID;

    const auto askRank = [](RawTestClient& c) {
        return c.Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK) &&
               c.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK, nullptr, kWaitMs);
    };
    // Each server: how a client logs on, and a request that names nobody with its answer.
    struct Server {
        const char* pszName;
        PacketServer* pServer;
        WORD wPort;
        std::function<bool(RawTestClient&, DWORD)> logOn;
        std::function<bool(RawTestClient&)> speak;  // true once the server has read it
        std::function<bool(RawTestClient&)> serve;  // a request a logged-on player gets answered
    };
    const Server servers[] = {
        {"lobby", &lobby, lobby.GetPort(),
         [](RawTestClient& c, DWORD dwUserID) {
             const std::string account = "demo0" + std::to_string(dwUserID - kDemo01 + 1);
             return c.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "123456")) &&
                    c.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs);
         },
         askRank, askRank},
        {"room", &room, room.GetPort(),
         [](RawTestClient& c, DWORD dwUserID) {
             return c.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "123456")) &&
                    c.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs);
         },
         [&room](RawTestClient& c) {
             // A control packet: a sign of life that logs nobody on.
             room.ClearReceived();
             return c.Send(MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE) &&
                    room.WaitForReceived(0, MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, kWaitMs);
         },
         [](RawTestClient& c) {
             return c.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0xFFFF, 0xFFFF)) &&
                    c.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, nullptr, kWaitMs);
         }},
    };
    enum class Hold { Silent, Speaking, LoggedOn };
    const struct {
        const char* pszName;
        Hold eHold;
    } holds[] = {{"silent", Hold::Silent}, {"speaking", Hold::Speaking}, {"logged on", Hold::LoggedOn}};

    for (const Server& server : servers) {
        for (const auto& hold : holds) {
            SCOPED_TRACE(std::string(server.pszName) + ", held connections " + hold.pszName);
            RawTestClient early;
            ASSERT_TRUE(early.Connect("127.0.0.1", server.wPort));
            ASSERT_TRUE(server.logOn(early, kDemo01));

            std::vector<std::unique_ptr<RawTestClient>> held;
            for (size_t i = 0; i < kHeld + 1; ++i) {
                held.emplace_back(new RawTestClient());
                ASSERT_TRUE(held.back()->Connect("127.0.0.1", server.wPort)) << i;
                if (hold.eHold == Hold::Speaking) {
                    ASSERT_TRUE(server.speak(*held.back())) << i;
                }
                if (hold.eHold == Hold::LoggedOn) {
                    ASSERT_TRUE(server.logOn(*held.back(), kDemo01 + 1 + i % 2)) << i;
                }
            }

            EXPECT_TRUE(server.serve(early));
            RawTestClient newcomer;
            ASSERT_TRUE(newcomer.Connect("127.0.0.1", server.wPort));
            EXPECT_TRUE(server.logOn(newcomer, kDemo01 + 2));
            EXPECT_TRUE(server.serve(newcomer));
            // What the held connections took is bounded: they hold no more than the cap.
            EXPECT_LE(server.pServer->GetConnectionCount(), kHeld + 2);

            held.clear();
            early.Close();
            newcomer.Close();
            ASSERT_TRUE(server.pServer->WaitForConnectionCount(0, kWaitMs));
        }
    }
}

// Throw-away accounts log on from a few machines (4) and from many (32), each machine as many links
// as the server keeps, to the lobby and to a room (kind 160, where they also take every seat), with
// hallserverd's bounds made small (a server keeps 256): a player from another machine gets in at
// once, and a fresh lobby link of his asks for his bank.
TEST(PacketServerLimitsTest, ThrowAwayAccountsOnFewOrManyMachinesLeaveAPlayerRoom) {
    const size_t kServers = 13;
    const ConnectionLimits limits =
        ConnectionLimits::FitDescriptors(ConnectionLimits::kReservedDescriptors + 256 * kServers, kServers);
    ASSERT_EQ(256u, limits.nMaxConnections);
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    const DWORD kDemo01 = AccountStore::kFirstUserID;
    std::vector<Account> accounts;  // the throw-away accounts, made as the crowds need them
    const auto throwaway = [&](size_t i) {
        while (accounts.size() <= i) {
            const std::string name = "throwaway" + std::to_string(accounts.size());
            Account account;
            EXPECT_EQ(RegisterCheck::Ok,
                      store.Register(name, Digest("123456"), Digest("123456"), name, 0, 0, &account));
            accounts.push_back(account);
        }
        return accounts[i];
    };
    const struct {
        bool bRoom;
        size_t nMachines;
    } cases[] = {{false, 4}, {false, 32}, {true, 4}, {true, 32}};
    for (const auto& c : cases) {
        const std::string where = c.bRoom ? "the room" : "the lobby";
        SCOPED_TRACE(where + ", " + std::to_string(c.nMachines) + " machines");
        Sessions sessions;
        sessions.GetGuard().SetRules(NoWaits());
        std::unique_ptr<PacketServer> server;
        if (c.bRoom) {
            RoomConfig config;
            config.wKindID = 160;
            config.wTableCount = 10;
            config.wChairCount = 2;
            config.gameOptions.bManualClock = true;
            server.reset(new RoomServer(store, config, &sessions));
        } else {
            server.reset(new LobbyServer(store, &sessions));
        }
        server->SetConnectionLimits(limits);
        ASSERT_TRUE(server->Start("127.0.0.1", 0));
        const WORD wPort = server->GetPort();
        // A room takes one link of an account (a second logon closes the first), the lobby its cap.
        const size_t nLinksPerAccount = c.bRoom ? 1 : limits.nMaxPerUser;
        const size_t nTries = limits.nMaxConnections / c.nMachines + 2;
        std::vector<std::unique_ptr<RawTestClient>> crowd;
        size_t nIn = 0;
        for (size_t m = 0; m < c.nMachines; ++m) {
            const std::string from = "127.0." + std::to_string(10 + m) + ".1";
            for (size_t i = 0; i < nTries; ++i) {
                const Account account = throwaway((m * nTries + i) / nLinksPerAccount);
                crowd.emplace_back(new RawTestClient());
                RawTestClient& link = *crowd.back();
                ASSERT_TRUE(link.Connect("127.0.0.1", wPort, kWaitMs, from));
                if (!c.bRoom) {
                    ASSERT_TRUE(link.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS,
                                          LogonRequest(account.strAccount, "123456")));
                    if (Answered(link, MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, SUBID_GP_LOGON_ERROR)) ++nIn;
                    continue;
                }
                ASSERT_TRUE(
                    link.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(account.dwUserID, "123456")));
                if (!Answered(link, MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, SUBID_GR_LOGON_ERROR)) continue;
                ++nIn;
                // Seated at the first free chair, or told there is none.
                ASSERT_TRUE(link.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0xFFFF, 0xFFFF)));
                ClientPacket last;
                while (Answered(link, MAINID_GR_USER, SUBID_GR_USER_STATUS, SUBID_GR_SIT_FAILED, &last) &&
                       U32(last.data, 0) != account.dwUserID) {
                }
            }
        }

        // Many machines hold the whole server; a few, their shares.
        EXPECT_EQ(std::min(limits.nMaxConnections, c.nMachines * limits.nMaxPerAddressAll),
                  server->GetConnectionCount());

        const Clock::time_point start = Clock::now();
        RawTestClient player;
        ASSERT_TRUE(player.Connect("127.0.0.1", wPort));
        bool bIn = false;
        if (c.bRoom) {
            bIn = player.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo01, "123456")) &&
                  Answered(player, MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, SUBID_GR_LOGON_ERROR);
        } else {
            bIn = player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")) &&
                  Answered(player, MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, SUBID_GP_LOGON_ERROR);
        }
        const long long nInMs = MsSince(start);
        std::printf("[ figures  ] %s held by %zu throw-away links on %zu machines: a player %s in %lld ms\n",
                    where.c_str(), nIn, c.nMachines, bIn ? "got in" : "was refused", nInMs);
        EXPECT_TRUE(bIn);
        EXPECT_LT(nInMs, 10000);
        if (!c.bRoom) {
            RawTestClient fresh;
            RecordWriter query(SCORE_QUERY_REQUEST_SIZE);
            query.U32(0, kDemo01);
            ASSERT_TRUE(fresh.Connect("127.0.0.1", wPort));
            ASSERT_TRUE(fresh.Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_BANK, query.Data()));
            EXPECT_TRUE(fresh.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE, nullptr, kWaitMs));
        }
        EXPECT_LE(server->GetConnectionCount(), limits.nMaxConnections);
        server.reset();
    }
}

// Sitting down stakes nothing, and keeps no place. Throw-away accounts from 10 machines, 8 each,
// log on to a hundred-player room and to a turntable room (100 chairs at one table) with
// hallserverd's bounds at 1,024 descriptors, and sit down: seated, they hold the room's whole
// bound. Players get in all the same, three from their own machine and three from machines new to
// the room, each in the place of a seated throw-away account, who leaves his chair.
TEST(PacketServerLimitsTest, SeatedThrowAwayAccountsWithoutAStakeKeepNoPlayerOut) {
    const size_t kServers = 14;  // hallserverd's lobby, twelve rooms and web host
    const ConnectionLimits limits = ConnectionLimits::FitDescriptors(1024, kServers);
    ASSERT_LT(limits.nMaxConnections, 8 * 10u);
    ledgertest::AuditedStore store;
    store.AddDemoAccounts();
    const DWORD kDemo01 = AccountStore::kFirstUserID;
    std::vector<DWORD> accounts;  // fresh accounts, made as the crowd and the players need them
    const auto account = [&](size_t i) {
        while (accounts.size() <= i) {
            const std::string name = "throwaway" + std::to_string(accounts.size());
            Account made;
            EXPECT_EQ(RegisterCheck::Ok, store.Register(name, Digest("123456"), Digest("123456"), name, 0, 0, &made));
            accounts.push_back(made.dwUserID);
        }
        return accounts[i];
    };
    const size_t kMachines = 10, kPerMachine = 8, kPlayers = 6;
    for (const WORD wKind : {WORD(165), WORD(2003)}) {
        SCOPED_TRACE("kind " + std::to_string(wKind));
        Sessions sessions;
        sessions.GetGuard().SetRules(NoWaits());
        RoomConfig config;
        config.wKindID = wKind;
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.gameOptions.bManualClock = true;
        RoomServer room(store, config, &sessions);
        room.SetConnectionLimits(limits);
        ASSERT_TRUE(room.Start("127.0.0.1", 0));
        const auto seatedPersons = [&room] {
            size_t n = 0;
            for (const RoomUser& user : room.GetUsers())
                if (!user.bBot && user.wTableID != INVALID_TABLE) ++n;
            return n;
        };
        // Waits until so many persons are seated (a link that goes leaves its chair as it closes).
        const auto waitSeated = [&](size_t nSeated) {
            for (int i = 0; i < 500 && seatedPersons() != nSeated; ++i) room.WaitForConnectionCount(0, 10);
            return seatedPersons() == nSeated;
        };

        std::vector<std::unique_ptr<RawTestClient>> crowd;
        for (size_t m = 0; m < kMachines; ++m) {
            const std::string from = "127.0." + std::to_string(10 + m) + ".1";
            for (size_t i = 0; i < kPerMachine; ++i) {
                const DWORD dwUserID = account(m * kPerMachine + i);
                crowd.emplace_back(new RawTestClient());
                RawTestClient& link = *crowd.back();
                ASSERT_TRUE(link.Connect("127.0.0.1", room.GetPort(), kWaitMs, from));
                ASSERT_TRUE(link.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "123456")));
                if (!Answered(link, MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, SUBID_GR_LOGON_ERROR)) continue;
                ASSERT_TRUE(link.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0xFFFF, 0xFFFF)));
                ClientPacket last;
                while (Answered(link, MAINID_GR_USER, SUBID_GR_USER_STATUS, SUBID_GR_SIT_FAILED, &last) &&
                       U32(last.data, 0) != dwUserID) {
                }
                ASSERT_EQ(SUBID_GR_USER_STATUS, last.wSubCmdID);
            }
        }
        ASSERT_EQ(limits.nMaxConnections, room.GetConnectionCount());
        ASSERT_TRUE(waitSeated(limits.nMaxConnections));

        std::vector<std::unique_ptr<RawTestClient>> players;
        size_t nIn = 0;
        for (size_t i = 0; i < kPlayers; ++i) {
            const bool bOwnMachine = i < kPlayers / 2;
            SCOPED_TRACE("player " + std::to_string(i) + (bOwnMachine ? " from his machine" : " from a new one"));
            const DWORD dwUserID = bOwnMachine ? kDemo01 + DWORD(i) : account(kMachines * kPerMachine + i);
            const std::string from = bOwnMachine ? "127.0.0.1" : "127.0.99." + std::to_string(i);
            players.emplace_back(new RawTestClient());
            RawTestClient& player = *players.back();
            ASSERT_TRUE(player.Connect("127.0.0.1", room.GetPort(), kWaitMs, from));
            ClientPacket answer;
            ASSERT_TRUE(player.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "123456")));
            const bool bIn = Answered(player, MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, SUBID_GR_LOGON_ERROR, &answer);
            EXPECT_TRUE(bIn) << Text(answer.data, 2, answer.data.size());
            if (!bIn) continue;
            ++nIn;
            // One seated throw-away account went for him.
            EXPECT_TRUE(waitSeated(limits.nMaxConnections - nIn));
            EXPECT_EQ(limits.nMaxConnections, room.GetConnectionCount());
        }
        std::printf("[ figures  ] kind %u, bound %zu held by as many seated throw-away accounts on %zu machines: "
                    "%zu of %zu players got in\n",
                    unsigned(wKind), limits.nMaxConnections, kMachines, nIn, kPlayers);
    }
}

}  // namespace
