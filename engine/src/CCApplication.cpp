// The application object and its main loop. OpenURL and GetDeviceID belong to the desktop
// shell (proj.linux/platform).
#include "CCApplication.h"
#include <chrono>
#include <thread>
#include "CCDirector.h"

NS_CC_BEGIN

CCApplication* CCApplication::sm_pSharedApplication = nullptr;

CCApplication::CCApplication() { sm_pSharedApplication = this; }

CCApplication::~CCApplication() {
    if (sm_pSharedApplication == this) sm_pSharedApplication = nullptr;
}

CCApplication* CCApplication::sharedApplication() { return sm_pSharedApplication; }

void CCApplication::setAnimationInterval(double interval) {
    CCDirector::sharedDirector()->setAnimationInterval(interval);
}

int CCApplication::run() {
    if (!applicationDidFinishLaunching()) return 1;
    CCDirector* director = CCDirector::sharedDirector();
    typedef std::chrono::steady_clock Clock;
    Clock::time_point next = Clock::now();
    while (director->mainLoop()) {
        // Frames come at the director's animation interval; a late frame is not made up.
        next += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(director->getAnimationInterval()));
        Clock::time_point now = Clock::now();
        if (next > now) {
            std::this_thread::sleep_until(next);
        } else {
            next = now;
        }
    }
    return 0;
}

NS_CC_END
