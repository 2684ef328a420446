// The desktop shell: picks the backend, opens the window (it stands for the phone's window
// and view) and runs the application. Minimising and restoring the window reach the
// application as entering the background and returning to the foreground.
//   hallclient                               a window (SDL)
//   HALL_HEADLESS=1 hallclient               no window, no sound (the null backend)
//   hallclient --screenshot out.png [--frames N]
//                                            renders N frames (default 30) off-screen,
//                                            writes the last one as a PNG and exits
//   HALL_LOGIN_FRAME_FD=N hallclient         a window; once the first frame that shows the
//                                            login panel has been handed to the window, writes
//                                            "T F C P\n" to the open descriptor N (3 or more): T
//                                            the monotonic clock then in nanoseconds, F the
//                                            frame's number from 1, C the processor time the
//                                            process had used in nanoseconds, P the pages it had
//                                            touched first (minor faults) (bench/startup_window.cpp)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include "AppDelegate.h"
#include "LoginLayer.h"
#include "cocos2d.h"

USING_NS_CC;

// The one application object, registered as the shared application before main runs.
static AppDelegate s_sharedApplication;

namespace {

// Is the node drawn: in the running scene, and it and every node above it visible?
bool IsDrawn(CCNode* pNode) {
    if (pNode == nullptr || !pNode->isRunning()) return false;
    for (CCNode* p = pNode; p != nullptr; p = p->getParent())
        if (!p->isVisible()) return false;
    return true;
}

// The frame hook of HALL_LOGIN_FRAME_FD: the context is the descriptor.
void ReportLoginFrame(void* pContext) {
    if (g_pLoginLayer == nullptr || !IsDrawn(g_pLoginLayer->getChildByTag(g_pLoginLayer->m_nLoginPanelTag))) return;
    timespec now, cpu;
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    char szLine[128];
    const int nLength = snprintf(szLine, sizeof szLine, "%" PRId64 " %u %" PRId64 " %ld\n",
                                 (int64_t)now.tv_sec * 1000000000 + now.tv_nsec,
                                 CCDirector::sharedDirector()->getTotalFrames(),
                                 (int64_t)cpu.tv_sec * 1000000000 + cpu.tv_nsec, usage.ru_minflt);
    const int fd = (int)(intptr_t)pContext;
    while (write(fd, szLine, (size_t)nLength) < 0 && errno == EINTR) {
    }
    close(fd);
    CCDirector::sharedDirector()->setFrameShownHook(nullptr, nullptr);
}

}  // namespace

static int usage() {
    fprintf(stderr, "usage: hallclient [--screenshot out.png [--frames N]]\n");
    return 2;
}

int main(int argc, char** argv) {
    std::string screenshot;
    int frames = 30;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--screenshot") && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (!strcmp(argv[i], "--frames") && i + 1 < argc) {
            char* end = nullptr;
            long n = strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 100000) return usage();
            frames = (int)n;
        } else {
            return usage();
        }
    }

    const char* headlessEnv = getenv("HALL_HEADLESS");
    bool headless = headlessEnv && !strcmp(headlessEnv, "1");
    std::unique_ptr<backend::Backend> chosen;
    if (!screenshot.empty()) {
        chosen = backend::createSdlBackend(true);
    } else if (headless) {
        chosen.reset(new backend::NullBackend());
    } else {
        chosen = backend::createSdlBackend(false);
    }
    if (!chosen) {
        fprintf(stderr, "hallclient: no backend could be started\n");
        return 1;
    }
    backend::setActiveBackend(std::move(chosen));
    backend::Backend* be = backend::activeBackend();
    if (!be->openWindow("游戏大厅", 1280, 768)) {
        fprintf(stderr, "hallclient: cannot open the window\n");
        return 1;
    }
    CCSize frame = be->frameSize();
    CCEGLView::sharedOpenGLView()->setFrameSize(frame.width, frame.height);

    if (screenshot.empty()) {
        const char* pszReportFd = getenv("HALL_LOGIN_FRAME_FD");
        if (pszReportFd != nullptr && *pszReportFd != '\0') {
            char* end = nullptr;
            const long fd = strtol(pszReportFd, &end, 10);
            if (*end == '\0' && fd >= 3 && fd <= 1024)
                CCDirector::sharedDirector()->setFrameShownHook(ReportLoginFrame, (void*)(intptr_t)fd);
        }
        return CCApplication::sharedApplication()->run();
    }

    if (!s_sharedApplication.applicationDidFinishLaunching()) return 1;
    CCDirector* director = CCDirector::sharedDirector();
    for (int i = 0; i < frames; ++i) director->drawFrame(1.0f / 33);
    if (!be->saveScreenshot(screenshot)) {
        fprintf(stderr, "hallclient: cannot write %s\n", screenshot.c_str());
        return 1;
    }
    printf("%s\n", screenshot.c_str());
    return 0;
}
