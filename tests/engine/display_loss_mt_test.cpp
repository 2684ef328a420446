// The SDL backend and a lost X display: the handler X's library calls is looked up by name, and
// a display lost while a new window's first pixels are shown, on the thread that shows them, ends
// the client as a loss found elsewhere does. (The client on a real display that goes away:
// tests/platform/display_loss_test.cpp.)
#include <gtest/gtest.h>
#include <SDL.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "EngineBackend.h"
#include "../../engine/src/backend/DisplayLoss.h"

using namespace cocos2d;

namespace {

// A function that nothing in the process defines stands for an X library that SDL loaded out of
// the process's sight: nothing is installed, and the client says so rather than leaving a lost
// display unhandled without a word.
TEST(SdlDisplayLossTest, AHandlerThatCannotBeInstalledIsSaidOnStderr) {
    testing::internal::CaptureStderr();
    const bool bInstalled = backend::watchForTheDisplaysLoss("XSetIOErrorHandlerOfNoLibrary");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bInstalled);
    EXPECT_NE(said.find("no XSetIOErrorHandlerOfNoLibrary found"), std::string::npos) << said;
}

int s_nWarmedFd = -1;  // the write end of the pipe the probe tells the test through

// X's library finding the display gone on the thread that warms the window: it calls the
// handler installed (ours, or without one its own, which only says so) and, when that returns,
// ends the process from that thread.
void FindTheDisplayLost(bool bOurHandler) {
    const char c = 1;
    if (write(s_nWarmedFd, &c, 1) != 1) std::abort();
    if (bOurHandler) backend::onDisplayLost(nullptr);
    std::exit(1);
}
void LoseTheDisplayToOurHandler() { FindTheDisplayLost(true); }
void LoseTheDisplayToXsOwnHandler() { FindTheDisplayLost(false); }

// Ends the process with status 3: the process's teardown at exit ran.
void TeardownRan() { std::_Exit(3); }

// The client's road to its first frame, on a display that X's library finds lost while the
// window warms: the backend is held as the client holds it (it goes at exit). The test then
// waits, touching nothing of the backend, for the warming thread to find the loss (a window
// warmed by no thread finds none: this returns), and for the end of the process. With
// bTeardownTold, a teardown at exit (which would run while the main thread goes on) says so.
void WarmAWindowWhoseDisplayIsLost(void (*pfnLose)(), bool bTeardownTold) {
    int warmed[2];
    if (pipe(warmed) != 0) std::abort();
    s_nWarmedFd = warmed[1];
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    backend::setWindowWarmingProbe(pfnLose);
    backend::setActiveBackend(backend::createSdlBackend(false));
    if (bTeardownTold) std::atexit(TeardownRan);
    if (!backend::activeBackend()->openWindow("test", 64, 64)) std::abort();
    pollfd p = {warmed[0], POLLIN, 0};
    if (poll(&p, 1, 30000) != 1) return;
    for (;;) pause();
}

// The process ends with X's status 1 rather than aborting. Our handler says why and ends it
// before any teardown; after X's own handler the teardown runs on the warming thread, and must
// not wait for that thread from itself.
TEST(SdlDisplayLossTest, ALossFoundWhileTheWindowWarmsEndsTheClient) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(WarmAWindowWhoseDisplayIsLost(LoseTheDisplayToOurHandler, true), ::testing::ExitedWithCode(1),
                "the connection to the display is lost");
    EXPECT_EXIT(WarmAWindowWhoseDisplayIsLost(LoseTheDisplayToXsOwnHandler, false), ::testing::ExitedWithCode(1), "");
}

}  // namespace
