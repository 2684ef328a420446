// From exec of the client to the first frame that shows the login panel in its window, as a
// person sees it. The client is started as a player starts it, in a window of the display (drawn
// by the SDL software renderer unless SDL_RENDER_DRIVER says otherwise), with a fresh writable
// folder, and says through HALL_LOGIN_FRAME_FD when the first frame with the login panel has been
// handed to the window (proj.linux/main.cpp). It needs a display: run it under a virtual one,
// pinned together with it, e.g.
//   taskset -c 4,5 xvfb-run -a -s "-screen 0 1280x800x24" build/rel/bench_startup_window
// It keeps a connection to the display open while it runs, as the other programs of a desktop
// do: a display server whose last client leaves starts over, which a person's never does.
// Other builds of the client are compared with --client=NAME=PATH (any number of times): every
// round starts each client once, in turn, so all see the same load.
// Counters (those of another client begin with its NAME and "_"): "ms" the median time from exec
// to the login panel's frame, "frame" the most frames a run drew before it (1: the first frame
// shows it), "cpu_ms" the median processor time the client had used by then (all its threads;
// on a loaded machine a steadier measure of the work than the time), "faults" the median of the
// pages it had touched first by then (minor faults), "hwm_mb" the median peak resident memory
// (VmHWM) by that frame, "peak_mb" the median peak by --settle seconds later (default 2: the
// panel has grown and the hall's pictures are decoded), "rss_mb" the median resident memory then.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Client {
    std::string strName;  // empty for the client built with this benchmark
    std::string strPath;
};

std::vector<Client> g_clients;
double g_fSettleSeconds = 2;

struct Run {
    double fMs = 0;
    int nFrame = 0;
    double fCpuMs = 0;
    double fFaults = 0;
    double fHwmMb = 0;   // by the login panel's frame
    double fPeakMb = 0;  // by the end of the settling time
    double fRssMb = 0;
};

int64_t MonotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// A field of /proc/PID/status in MB (kB in the file); 0 when not there.
double StatusMb(pid_t pid, const char* pszField) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(pszField);
    while (std::getline(in, line))
        if (line.compare(0, n, pszField) == 0 && line.size() > n && line[n] == ':')
            return std::atof(line.c_str() + n + 1) / 1024;
    return 0;
}

// The environment of a client: ours, with a fresh writable folder, the report descriptor and,
// unless chosen already, the software renderer.
std::vector<std::string> ClientEnvironment(const std::string& strWritable, int nReportFd) {
    std::vector<std::string> env;
    bool bRenderer = false;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string var = *p;
        const std::string name = var.substr(0, var.find('='));
        if (name == "HALL_WRITABLE_PATH" || name == "HALL_LOGIN_FRAME_FD" || name == "HALL_HEADLESS") continue;
        if (name == "SDL_RENDER_DRIVER") bRenderer = true;
        env.push_back(var);
    }
    if (!bRenderer) env.push_back("SDL_RENDER_DRIVER=software");
    env.push_back("HALL_WRITABLE_PATH=" + strWritable + "/");
    env.push_back("HALL_LOGIN_FRAME_FD=" + std::to_string(nReportFd));
    return env;
}

void StopClient(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Starts the client once; false (with the reason) when it showed no login panel.
bool StartOnce(const Client& client, Run* pRun, std::string* pError) {
    char szWritable[] = "/tmp/hall-startup-XXXXXX";
    if (mkdtemp(szWritable) == nullptr) return *pError = "no temporary folder", false;
    const int kReportFd = 3;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return *pError = "no pipe", false;
    // Both ends above the report's number, so that moving the write end there clears its
    // close-on-exec flag.
    int readFd = fcntl(pipeFds[0], F_DUPFD_CLOEXEC, 10), writeFd = fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10);
    close(pipeFds[0]);
    close(pipeFds[1]);

    std::vector<std::string> env = ClientEnvironment(szWritable, kReportFd);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::string path = client.strPath;
    char* argv[] = {&path[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeFd, kReportFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const int64_t begin = MonotonicNs();
    pid_t child = 0;
    const int rc = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(writeFd);
    bool bOk = false;
    if (rc != 0) {
        *pError = "can't start " + client.strPath;
    } else {
        char szLine[128] = {0};
        size_t got = 0;
        pollfd pfd{readFd, POLLIN, 0};
        while (got + 1 < sizeof szLine && std::memchr(szLine, '\n', got) == nullptr && poll(&pfd, 1, 20000) == 1) {
            const ssize_t n = read(readFd, szLine + got, sizeof szLine - 1 - got);
            if (n <= 0) break;
            got += (size_t)n;
        }
        long long shownNs = 0, cpuNs = 0, faults = 0;
        int nFrame = 0;
        // A build older than the processor time and faults reports only "T F": those stay 0.
        if (std::sscanf(szLine, "%lld %d %lld %lld", &shownNs, &nFrame, &cpuNs, &faults) >= 2 && shownNs >= begin) {
            pRun->fMs = (double)(shownNs - begin) / 1e6;
            pRun->nFrame = nFrame;
            pRun->fCpuMs = (double)cpuNs / 1e6;
            pRun->fFaults = (double)faults;
            pRun->fHwmMb = StatusMb(child, "VmHWM");
            std::this_thread::sleep_for(std::chrono::duration<double>(g_fSettleSeconds));
            pRun->fPeakMb = StatusMb(child, "VmHWM");
            pRun->fRssMb = StatusMb(child, "VmRSS");
            bOk = pRun->fPeakMb > 0;
            if (!bOk) *pError = client.strPath + " ended before it settled";
        } else {
            *pError = client.strPath + " showed no login panel (is there a display?)";
        }
        StopClient(child);
    }
    close(readFd);
    std::error_code ignored;
    std::filesystem::remove_all(szWritable, ignored);
    return bOk;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ExecToLoginPanelShown(benchmark::State& state) {
    if (getenv("DISPLAY") == nullptr && getenv("WAYLAND_DISPLAY") == nullptr)
        return state.SkipWithError("no display: run under xvfb-run");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("can't reach the display");
    std::vector<std::vector<Run>> runs(g_clients.size());
    size_t nRound = 0;
    for (auto _ : state) {
        // Each round in another order, so no client always follows the same one.
        for (size_t k = 0; k < g_clients.size(); ++k) {
            const size_t c = (k + nRound) % g_clients.size();
            Run run;
            std::string error;
            if (!StartOnce(g_clients[c], &run, &error)) return state.SkipWithError(error.c_str());
            runs[c].push_back(run);
        }
        ++nRound;
    }
    for (size_t c = 0; c < g_clients.size(); ++c) {
        const std::string prefix = g_clients[c].strName.empty() ? "" : g_clients[c].strName + "_";
        std::vector<double> ms, cpu, faults, hwm, peak, rss;
        int nFrame = 0;
        for (const Run& r : runs[c]) {
            ms.push_back(r.fMs);
            cpu.push_back(r.fCpuMs);
            faults.push_back(r.fFaults);
            hwm.push_back(r.fHwmMb);
            peak.push_back(r.fPeakMb);
            rss.push_back(r.fRssMb);
            nFrame = std::max(nFrame, r.nFrame);
        }
        state.counters[prefix + "ms"] = Median(ms);
        state.counters[prefix + "frame"] = nFrame;
        state.counters[prefix + "cpu_ms"] = Median(cpu);
        state.counters[prefix + "faults"] = Median(faults);
        state.counters[prefix + "hwm_mb"] = Median(hwm);
        state.counters[prefix + "peak_mb"] = Median(peak);
        state.counters[prefix + "rss_mb"] = Median(rss);
    }
}
BENCHMARK(BM_ExecToLoginPanelShown)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    g_clients.push_back(Client{"", HALLCLIENT_PATH});
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, 9, "--client=") == 0 && arg.find('=', 9) != std::string::npos) {
            const size_t split = arg.find('=', 9);
            g_clients.push_back(Client{arg.substr(9, split - 9), arg.substr(split + 1)});
        } else if (arg.compare(0, 9, "--settle=") == 0 && std::atof(arg.c_str() + 9) >= 0) {
            g_fSettleSeconds = std::atof(arg.c_str() + 9);
        } else {
            std::fprintf(stderr, "usage: %s [--client=NAME=PATH]... [--settle=SECONDS] [benchmark flags]\n", argv[0]);
            return 2;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
