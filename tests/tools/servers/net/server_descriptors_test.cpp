// hallserverd under a small descriptor limit: idle connections held to the lobby from many
// addresses, up to each address's cap, take no more than the lobby's share of the process's
// descriptors, so the rooms (which share the process) still let players in, and so does the lobby.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

    bool Start(rlim_t nDescriptors) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const rlimit limit = {nDescriptors, nDescriptors};
            setrlimit(RLIMIT_NOFILE, &limit);
            dup2(out[1], 1);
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

}  // namespace
