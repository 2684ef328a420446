// The main thread's share of a core while a screen runs in a window at the program's frame
// rate (the SDL window backend, whatever renderer SDL picks: under a display without a GPU set
// SDL_RENDER_DRIVER=software). Not a microbenchmark: run it as
//   bench_window_cpu login|hall|game [seconds]
// The login screen is the program's own start; the hall is reached by closing the login screen
// as a logon does; the game is the hundred-player game while bets pour in. Prints the share of
// one core the main thread used over the measured seconds (after two seconds of warm-up).
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "AppDelegate.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "brnn_scene.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

// User plus system time of this thread, in seconds.
double ThreadCpu() {
    std::ifstream in("/proc/self/task/" + std::to_string((long)syscall(SYS_gettid)) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// Frames at the program's rate for the given seconds; the number of frames drawn.
int Run(double seconds) {
    CCDirector* director = CCDirector::sharedDirector();
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    Clock::time_point next = Clock::now();
    int frames = 0;
    while (Clock::now() < end && director->mainLoop()) {
        ++frames;
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 33));
        Clock::time_point now = Clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        else next = now;
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string screen = argc > 1 ? argv[1] : "login";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    if (screen != "login" && screen != "hall" && screen != "game") {
        std::fprintf(stderr, "usage: bench_window_cpu login|hall|game [seconds]\n");
        return 2;
    }
    backend::setActiveBackend(backend::createSdlBackend(false));
    if (!backend::activeBackend()->openWindow("游戏大厅", 1280, 768)) return 1;
    CCSize frame = backend::activeBackend()->frameSize();
    CCEGLView::sharedOpenGLView()->setFrameSize(frame.width, frame.height);
    static AppDelegate app;
    if (!app.applicationDidFinishLaunching()) return 1;
    Run(0.5);
    if (screen == "hall") {
        if (g_pLoginLayer == nullptr) return 1;
        g_pLoginLayer->CloseLogin();
        tagSelfUserData& self = g_GlobalUnits.m_UserData;
        std::strcpy(self.szNickName, "演示玩家一");
        self.dwGameID = 510001;
        self.lBankScore = 100000;
        Run(0.5);
        if (LobbyLayer* hall = CLobbyViewManager::getInstance()->GetLobbyLayer()) hall->OnLogonSuccess();
    } else if (screen == "game") {
        CCScene* scene = CCScene::create();
        CCDirector::sharedDirector()->replaceScene(scene);
        Run(0.2);
        benchscene::BusyBrnnView(scene);
    }
    Run(2);
    const double cpu0 = ThreadCpu();
    const auto t0 = std::chrono::steady_clock::now();
    const int frames = Run(seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ThreadCpu() - cpu0;
    std::printf("%s: main thread %.0f%% of a core, %.1f frames/s over %.1f s\n", screen.c_str(), 100 * cpu / wall,
                frames / wall, wall);
    std::fflush(stdout);
    _exit(0);
}
