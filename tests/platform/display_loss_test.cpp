// The client in a window on an X display that goes away (its display server ends): the client
// ends at once, as X's library ends it, rather than hanging in its window's teardown with a core
// burning. Needs Xvfb (scripts/setup installs it); skipped without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramPaths.h"

extern char** environ;

namespace {

const char* const kXvfb = "/usr/bin/Xvfb";

// A child process started with posix_spawn, killed and reaped when it goes out of scope unless
// it has been reaped already.
struct Child {
    pid_t pid = -1;
    int status = 0;
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Waits up to nMs for the child to end (its pidfd becomes readable); true, status set, if it did.
    bool WaitForEnd(int nMs) {
        const int fd = (int)syscall(SYS_pidfd_open, pid, 0);
        if (fd < 0) return false;
        pollfd p = {fd, POLLIN, 0};
        const bool bEnded = poll(&p, 1, nMs) == 1 && waitpid(pid, &status, 0) == pid;
        close(fd);
        if (bEnded) pid = -1;
        return bEnded;
    }
};

// Reads from fd until a newline or nMs have passed; what was read.
std::string ReadLine(int fd, int nMs) {
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    char c;
    while (text.find('\n') == std::string::npos) {
        const int nLeft = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now()).count();
        pollfd p = {fd, POLLIN, 0};
        if (nLeft <= 0 || poll(&p, 1, nLeft) != 1) break;
        if (read(fd, &c, 1) != 1) break;
        text += c;
    }
    return text;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

}  // namespace

TEST(DisplayLossTest, AClientWhoseDisplayGoesAwayEnds) {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no " << kXvfb;
    const char* pszWritable = std::getenv("HALL_WRITABLE_PATH");
    ASSERT_NE(pszWritable, nullptr);

    // A display of our own: Xvfb picks a free number and writes it to the descriptor given.
    int display[2];
    ASSERT_EQ(pipe2(display, O_CLOEXEC), 0);
    Child xvfb;
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, display[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {kXvfb, "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
        ASSERT_EQ(posix_spawn(&xvfb.pid, kXvfb, &actions, nullptr, Pointers(args).data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    close(display[1]);
    const std::string number = ReadLine(display[0], 30000);
    close(display[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";

    // The client on it, as a player starts it; it says when the login panel is shown.
    int shown[2];
    ASSERT_EQ(pipe2(shown, O_CLOEXEC), 0);
    const std::string log = std::string(pszWritable) + "client.log";
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string var = *p;
        const std::string name = var.substr(0, var.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "HALL_HEADLESS" || name == "SDL_VIDEODRIVER" ||
            name == "ASAN_OPTIONS")
            continue;
        env.push_back(var);
    }
    env.push_back("DISPLAY=:" + number.substr(0, number.find('\n')));
    env.push_back("SDL_RENDER_DRIVER=software");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("HALL_LOGIN_FRAME_FD=3");
    // The process ends through exit() with what it holds (the window is beyond freeing by then).
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    Child client;
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, shown[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> args = {kHallClientPath};
        ASSERT_EQ(posix_spawn(&client.pid, kHallClientPath, &actions, nullptr, Pointers(args).data(),
                              Pointers(env).data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }
    close(shown[1]);
    const std::string report = ReadLine(shown[0], 120000);
    close(shown[0]);
    ASSERT_FALSE(report.empty()) << "the login panel was not shown";

    // The display server ends.
    kill(xvfb.pid, SIGKILL);
    ASSERT_TRUE(xvfb.WaitForEnd(30000));

    ASSERT_TRUE(client.WaitForEnd(30000)) << "the client did not end once its display had gone";
    std::stringstream said;
    said << std::ifstream(log).rdbuf();
    EXPECT_TRUE(WIFEXITED(client.status) && WEXITSTATUS(client.status) == 1) << "status " << client.status;
    EXPECT_NE(said.str().find("the connection to the display is lost"), std::string::npos) << said.str();
}
