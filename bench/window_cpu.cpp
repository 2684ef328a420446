// The main thread's share of a core while a screen runs in a window at the program's frame
// rate (the SDL window backend, whatever renderer SDL picks: under a display without a GPU set
// SDL_RENDER_DRIVER=software). Not a microbenchmark: run it as
//   bench_window_cpu login|hall|game|fish [seconds]
// The login screen is the program's own start; the hall is reached by closing the login screen
// as a logon does; the game is the hundred-player game while bets pour in; fish is the fish game
// (the second theme) at a full table firing all the time: the own seat on auto fire, the others'
// volleys, catches and the largest formation topped up every second. Prints the share of one
// core the main thread used over the measured seconds (after two seconds of warm-up), the whole
// process's, and the process's peak resident memory from its start.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
#include "bench_backend.h"
#include "brnn_scene.h"
#include "cocos2d.h"
#include "../tests/fishgames/fish_busy_table.h"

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

// User plus system time of the whole process, in seconds.
double ProcessCpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The process's peak resident memory so far, in MB.
double PeakResidentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// Called once a second of frames, to keep a screen as busy as it should be.
void (*g_pTopUp)() = nullptr;

// Frames at the program's rate for the given seconds; the number of frames drawn.
int Run(double seconds) {
    CCDirector* director = CCDirector::sharedDirector();
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    Clock::time_point next = Clock::now();
    int frames = 0;
    while (Clock::now() < end && director->mainLoop()) {
        if (++frames % 33 == 0 && g_pTopUp != nullptr) g_pTopUp();
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 33));
        Clock::time_point now = Clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        else next = now;
    }
    return frames;
}

// The fish table: every seat taken, the largest formation, the own seat on auto fire.
using FishView = benchbackend::SilentView<lkpy_GameManager>;
fishbusy::BusyTable* g_pFishTable = nullptr;
const WORD kOwnChair = 4;

void TopUpFishTable() {
    const fishbusy::BusyCounts now = fishbusy::CountBusy();
    if (now.nOnScreen < 100 && !lkpy_SceneManager::getInstance()->IsSwitching())
        g_pFishTable->SwitchToLargestFormation();
    if (now.nCoins < 50) g_pFishTable->CatchForCoins(10);
    if (now.nLocks < LKPY_CHAIR_COUNT) g_pFishTable->LockEverySeat();
    if (now.nBullets < 150) g_pFishTable->Fire(150 - now.nBullets);
}

bool OpenFishTable() {
    CCScene* scene = CCScene::create();
    CCDirector::sharedDirector()->replaceScene(scene);
    Run(0.2);
    fishbusy::SeatEveryone(kOwnChair);
    CLobbyViewManager::getInstance()->SetKindID(2011);
    FishView* view = FishView::create(scene);
    if (view == nullptr) return false;
    static fishbusy::BusyTable table(view);
    g_pFishTable = &table;
    if (!table.Open()) return false;
    view->GetTraceWorker().WaitIdle();
    Run(1);
    view->SetAutoFire(true);
    g_pTopUp = TopUpFishTable;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string screen = argc > 1 ? argv[1] : "login";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    if (screen != "login" && screen != "hall" && screen != "game" && screen != "fish") {
        std::fprintf(stderr, "usage: bench_window_cpu login|hall|game|fish [seconds]\n");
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
    } else if (screen == "fish") {
        if (!OpenFishTable()) return 1;
    }
    Run(2);
    const double cpu0 = ThreadCpu(), processCpu0 = ProcessCpu();
    const auto t0 = std::chrono::steady_clock::now();
    const int frames = Run(seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ThreadCpu() - cpu0, processCpu = ProcessCpu() - processCpu0;
    std::printf("%s: main thread %.0f%% of a core, the process %.0f%%, %.1f frames/s over %.1f s, "
                "peak resident %.0f MB\n",
                screen.c_str(), 100 * cpu / wall, 100 * processCpu / wall, frames / wall, wall, PeakResidentMb());
    std::fflush(stdout);
    _exit(0);
}
