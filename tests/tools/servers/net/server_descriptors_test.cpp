// hallserverd under a small descriptor limit: idle connections held to the lobby from many
// addresses, up to each address's cap, take no more than the lobby's share of the process's
// descriptors, so the rooms (which share the process) still let players in, and so does the lobby.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConnectionLimits.h"
#include "LobbyServer.h"
#include "../disk_support.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

// hallserverd started with a soft and hard limit of nDescriptors open files; stopped when it goes.
struct LimitedServer {
    pid_t pid = -1;
    WORD wLobbyPort = 0, wRoomPort = 0;  // the lobby's, and the first card room's (kind 163)
    std::string output;                  // what it wrote until it was ready, its errors too

    bool Start(rlim_t nDescriptors) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const rlimit limit = {nDescriptors, nDescriptors};
            setrlimit(RLIMIT_NOFILE, &limit);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            execl(ServerPath(), ServerPath(), "--lobby-port", "0", "--bots", "0", "--keepalive", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char buffer[1024];
        pollfd p = {out[0], POLLIN, 0};
        while (text.find("\nready\n") == std::string::npos && poll(&p, 1, 60000) == 1) {
            const ssize_t n = read(out[0], buffer, sizeof(buffer));
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        output = text;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            unsigned kind = 0, port = 0;
            if (std::sscanf(line.c_str(), "lobby 127.0.0.1:%u", &port) == 1) wLobbyPort = WORD(port);
            if (std::sscanf(line.c_str(), "room %u 127.0.0.1:%u", &kind, &port) == 2 && kind == 163) wRoomPort = WORD(port);
        }
        return wLobbyPort != 0 && wRoomPort != 0;
    }
    ~LimitedServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

TEST(ServerDescriptorsTest, IdleLobbyConnectionsLeaveTheRoomsAndTheLobbyTheirPlayers) {
    ASSERT_TRUE(ServerPath() && *ServerPath()) << "set HALLSERVERD to the server's path";
    const rlim_t kLimit = 256;
    LimitedServer server;
    ASSERT_TRUE(server.Start(kLimit));
    // Connections from eight addresses, each under its cap of those that have not logged on, more
    // than the process could hold; each asks for the rank list (the lobby has taken it once it is
    // answered, or closed to make room) and then says nothing.
    std::vector<std::unique_ptr<RawTestClient>> idle;
    for (int i = 0; i < int(kLimit); ++i) {
        idle.emplace_back(new RawTestClient());
        const std::string from = "127.0.3." + std::to_string(1 + i % 8);
        ASSERT_TRUE(idle.back()->Connect("127.0.0.1", server.wLobbyPort, kWaitMs, from)) << i;
        ASSERT_TRUE(idle.back()->Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK)) << i;
        ClientPacket answer;
        idle.back()->Receive(answer, 2000);
    }
    // The three demo players enter a room, and log on to the lobby.
    RawTestClient players[3];
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_TRUE(players[i].Connect("127.0.0.1", server.wRoomPort));
        ASSERT_TRUE(players[i].Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID,
                                    RoomLogonRequest(AccountStore::kFirstUserID + i, "123456")));
    }
    for (RawTestClient& player : players)
        EXPECT_TRUE(player.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
    RawTestClient lobby;
    ASSERT_TRUE(lobby.Connect("127.0.0.1", server.wLobbyPort));
    ASSERT_TRUE(lobby.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo02", "123456")));
    EXPECT_TRUE(lobby.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
}

// Persons with gold at stake are never pushed out for a newcomer, so a room whose chairs for
// players are more than a quarter of its bound could be held whole by them: the start says which
// rooms, and the limit of open files that lets every player in. Under 256 open files every room
// is such a room (bounds of 13 connections); under 8,192, none is.
TEST(ServerDescriptorsTest, AStartSaysWhichRoomsPersonsWithGoldAtStakeCouldHoldWhole) {
    ASSERT_TRUE(ServerPath() && *ServerPath()) << "set HALLSERVERD to the server's path";
    rlimit hard = {};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &hard));
    for (const rlim_t nLimit : {rlim_t(256), rlim_t(8192)}) {
        SCOPED_TRACE(std::to_string(nLimit) + " open files");
        if (nLimit > hard.rlim_max) {
            std::printf("[ skipped  ] the hard limit of open files here is %llu\n",
                        static_cast<unsigned long long>(hard.rlim_max));
            continue;
        }
        LimitedServer server;
        ASSERT_TRUE(server.Start(nLimit)) << server.output;
        std::map<unsigned, std::pair<size_t, size_t>> told;  // room kind: chairs, the limit that lets all in
        std::istringstream lines(server.output);
        for (std::string line; std::getline(lines, line);) {
            unsigned kind = 0;
            size_t nChairs = 0, nNeeded = 0;
            const size_t at = line.find("ulimit -Hn");
            if (std::sscanf(line.c_str(), "hallserverd: room %u: its %zu chairs for players", &kind, &nChairs) == 2 &&
                at != std::string::npos && std::sscanf(line.c_str() + line.rfind("a hard limit of "),
                                                       "a hard limit of %zu", &nNeeded) == 1)
                told[kind] = {nChairs, nNeeded};
        }
        if (nLimit > 1000) {
            EXPECT_TRUE(told.empty()) << server.output;
            continue;
        }
        const struct {
            unsigned nKind;
            size_t nChairs;
        } expected[] = {{165, 100}, {2003, 100}, {2011, 80}, {163, 40}, {160, 20}};
        for (const auto& e : expected) {
            ASSERT_EQ(1u, told.count(e.nKind)) << e.nKind << "\n" << server.output;
            EXPECT_EQ(e.nChairs, told[e.nKind].first) << e.nKind;
            // Under that limit its bound holds four times its chairs.
            const size_t nServers = (told[e.nKind].second - ConnectionLimits::kReservedDescriptors) / (4 * e.nChairs);
            EXPECT_LE(4 * e.nChairs, ConnectionLimits::FitDescriptors(told[e.nKind].second, nServers).nMaxConnections);
        }
    }
}

}  // namespace
