// From starting a process to its first login frame drawn off-screen by the SDL software
// renderer: the benchmark starts itself again with --first-login-frame; that child starts the
// program as the desktop shell does, draws one frame and says so on its standard output, with
// how often it opened the font file and whether the sound library was loaded. The time runs
// from the start of the child to that word (loading, initialisation, the program's launch, the
// frame), not to the child's exit. The counters: "ms" the median of the runs, "font_opens" the
// most opens of the font in one run, "mixer_loaded" the runs that had the sound library loaded
// by their first frame (it comes with the first sound of a window, so 0 here).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../engine/src/TextRenderer.h"
#include "../engine/src/backend/MixerLibrary.h"
#include "AppDelegate.h"
#include "cocos2d.h"

extern char** environ;

using namespace cocos2d;

namespace {

char g_self[4096];

int FirstLoginFrame() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
    if (!sdl->openWindow("bench", 1280, 768)) return 1;
    backend::setActiveBackend(std::move(sdl));
    CCSize frame = backend::activeBackend()->frameSize();
    CCEGLView::sharedOpenGLView()->setFrameSize(frame.width, frame.height);
    static AppDelegate app;
    if (!app.applicationDidFinishLaunching()) return 1;
    CCDirector::sharedDirector()->drawFrame(1.0f / 33);
    std::printf("frame %d %d\n", text::fontOpenCount(), backend::mixerLibraryLoaded() ? 1 : 0);
    std::fflush(stdout);
    _exit(0);  // what happens after the frame is not measured
}

void BM_StartToFirstLoginFrame(benchmark::State& state) {
    std::vector<double> runs;
    int nFontOpens = 0;
    int nMixerLoaded = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) return state.SkipWithError("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char arg[] = "--first-login-frame";
        char* argv[] = {g_self, arg, nullptr};
        const auto begin = std::chrono::steady_clock::now();
        pid_t child = 0;
        int rc = posix_spawn(&child, g_self, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            return state.SkipWithError("can't start the child");
        }
        char word[32] = {0};
        ssize_t got = read(out[0], word, sizeof word - 1);
        const auto end = std::chrono::steady_clock::now();
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got <= 0 || std::strncmp(word, "frame ", 6) != 0) return state.SkipWithError("no first frame");
        runs.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        char* pszAfter = nullptr;
        nFontOpens = std::max(nFontOpens, static_cast<int>(std::strtol(word + 6, &pszAfter, 10)));
        nMixerLoaded += std::atoi(pszAfter);
    }
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    state.counters["ms"] = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
    state.counters["font_opens"] = nFontOpens;
    state.counters["mixer_loaded"] = nMixerLoaded;
}
BENCHMARK(BM_StartToFirstLoginFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--first-login-frame") == 0) return FirstLoginFrame();
    ssize_t n = readlink("/proc/self/exe", g_self, sizeof g_self - 1);
    if (n <= 0) return 1;
    g_self[n] = '\0';
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
