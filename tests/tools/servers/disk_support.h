// A small disk of a test's own that it fills up and frees again, and hallserverd started as a
// second process on a store (with the file locks failing, if need be), to serve one until it is
// stopped or killed, or to audit one, for the tests of our servers' store.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProgramPaths.h"

namespace servertest {

// The server's executable: $HALLSERVERD, else the one this test program was built with.
inline const char* ServerPath() {
    const char* pszPath = std::getenv("HALLSERVERD");
    return pszPath && *pszPath ? pszPath : kHallServerdPath;
}

// A tmpfs of pszSize ("4m") on a new folder, in a mount namespace of this process's own (the rest
// of the machine never sees it; the children started from now on do). Needs root (or the right to
// make namespaces) and a process of one thread; false, nothing done, otherwise.
inline bool MountSmallDisk(const char* pszSize, std::string* pDir) {
    char szDir[] = "/tmp/hall-disk-XXXXXX";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !mkdtemp(szDir))
        return false;
    const std::string options = std::string("size=") + pszSize;
    if (mount("halltest", szDir, "tmpfs", 0, options.c_str()) != 0) {
        rmdir(szDir);
        return false;
    }
    *pDir = szDir;
    return true;
}

inline void UnmountSmallDisk(const std::string& dir) {
    umount2(dir.c_str(), MNT_DETACH);
    rmdir(dir.c_str());
}

// The disk's last byte taken by a file in dir; FreeDisk gives them back.
inline void FillDisk(const std::string& dir) {
    std::FILE* pFill = std::fopen((dir + "/filler").c_str(), "ab");
    if (!pFill) return;
    const std::string block(65536, 'x');
    for (size_t n : {block.size(), size_t(4096), size_t(1)})
        while (std::fwrite(block.data(), 1, n, pFill) == n && std::fflush(pFill) == 0) {
        }
    std::fclose(pFill);
}

inline void FreeDisk(const std::string& dir) { std::remove((dir + "/filler").c_str()); }

// What fails for the process that installs it (and the programs it runs), through a seccomp filter
// of its own: nothing; every flock (ENOLCK, as when the kernel has no lock records left); or the
// unnamed files and the renames that replace nothing of file systems that have neither (O_TMPFILE
// fails with EOPNOTSUPP, renameat2 with EINVAL).
enum class Fault { None, Flock, NoUnnamedFiles };

inline bool InstallFault(Fault eFault) {
    if (eFault == Fault::None) return true;
#if defined(__x86_64__)
    const unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    const unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    const unsigned kFlagsLow = offsetof(seccomp_data, args) + 2 * sizeof(__u64);  // openat's flags, little-endian
    const unsigned kUnnamed = O_TMPFILE & ~O_DIRECTORY;
    const sock_filter allowOthers[] = {
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    if (eFault == Fault::Flock) {
        filter.insert(filter.end(), {
                                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
                                        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
                                    });
    } else {
        filter.insert(filter.end(), {
                                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
                                        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
                                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
                                        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsLow),
                                        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
                                        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
                                    });
    }
    filter.insert(filter.end(), allowOthers, allowOthers + 1);
    sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// hallserverd started on the store at statePath while another process may serve it: its exit code
// (-1 when it did not exit by itself within a few seconds; it is killed then, and 126 when the
// fault could not be installed) and its output.
inline int RunSecondServer(const std::string& statePath, std::string* pOutput, Fault eFault = Fault::None) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        if (!InstallFault(eFault)) _exit(126);
        execl(ServerPath(), ServerPath(), "--host", "127.0.0.1", "--lobby-port", "0", "--state", statePath.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // A server that does start never closes its output: the read is bounded in time.
    char buffer[4096];
    bool bClosed = false;
    for (int nWaits = 0; nWaits < 100 && !bClosed; ++nWaits) {
        // poll, not select: a test with thousands of connections open has descriptors past
        // select's 1,024.
        pollfd readable = {fds[0], POLLIN, 0};
        const int n = poll(&readable, 1, 100);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        const ssize_t nRead = read(fds[0], buffer, sizeof(buffer));
        if (nRead > 0) pOutput->append(buffer, static_cast<size_t>(nRead));
        bClosed = nRead <= 0;
    }
    close(fds[0]);
    if (!bClosed) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return bClosed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// hallserverd serving the store at statePath as a child process, with one room and no bots, until
// Stop (SIGTERM: a clean stop) or Kill (SIGKILL: as a crash leaves the store); killed when the test
// ends first.
class ServerChild {
public:
    ~ServerChild() { Kill(); }
    // Starts it and reads its output until "ready": false, with what it printed and its exit code,
    // when it stops before or is not ready within ten seconds (it is killed then).
    bool Start(const std::string& statePath, std::string* pOutput) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        m_Pid = fork();
        if (m_Pid < 0) return false;
        if (m_Pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            execl(ServerPath(), ServerPath(), "--host", "127.0.0.1", "--lobby-port", "0", "--room", "163", "--bots",
                  "0", "--state", statePath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        m_nOut = fds[0];
        std::string text;
        for (int nWaits = 0; nWaits < 100 && text.find("\nready\n") == std::string::npos; ++nWaits) {
            pollfd readable = {m_nOut, POLLIN, 0};
            const int n = poll(&readable, 1, 100);
            if (n <= 0) continue;
            char buffer[4096];
            const ssize_t nRead = read(m_nOut, buffer, sizeof(buffer));
            if (nRead <= 0) break;
            text.append(buffer, static_cast<size_t>(nRead));
        }
        if (pOutput) *pOutput = text;
        unsigned port = 0;
        const size_t lobby = text.find("lobby 127.0.0.1:");
        if (text.find("\nready\n") == std::string::npos || lobby == std::string::npos ||
            std::sscanf(text.c_str() + lobby, "lobby 127.0.0.1:%u", &port) != 1) {
            const int nExit = Kill();
            if (pOutput) *pOutput += "(not ready; exit " + std::to_string(nExit) + ")";
            return false;
        }
        m_wLobbyPort = static_cast<unsigned short>(port);
        return true;
    }
    unsigned short LobbyPort() const { return m_wLobbyPort; }
    // SIGTERM, and its exit code once it has stopped (-1: it did not exit by itself).
    int Stop() { return End(SIGTERM); }
    // SIGKILL: the exit code when it had stopped before, else -1.
    int Kill() { return End(SIGKILL); }

private:
    int End(int nSignal) {
        if (m_Pid <= 0) return -1;
        kill(m_Pid, nSignal);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        close(m_nOut);
        m_nOut = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_Pid = -1;
    int m_nOut = -1;
    unsigned short m_wLobbyPort = 0;
};

// `hallserverd --audit path`: its exit code and what it printed (an audit that has not ended
// within 20 s is killed: 137).
inline int RunAudit(const std::string& path, std::string* pOutput) {
    const std::string command = "timeout -s KILL 20 " + std::string(ServerPath()) + " --audit '" + path + "' 2>&1";
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pPipe)) > 0) pOutput->append(buffer, n);
    const int status = pclose(pPipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace servertest
