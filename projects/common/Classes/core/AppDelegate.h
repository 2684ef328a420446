// The engine application of the client: configures the director and the resource paths,
// creates the root scene with the hall on it, and relays background and foreground.
// Exactly one instance exists; constructing it registers it as the shared application.
#pragma once

#include "cocos2d.h"

class AppDelegate : private cocos2d::CCApplication {
public:
    AppDelegate();
    ~AppDelegate() override;

    // Design size 1280 x 768 (exact fit), search paths, scale factor, 1/33 s frames, then
    // the root scene with the hall layer, which the director starts running.
    bool applicationDidFinishLaunching() override;
    // Stops the animation and pauses music and effects.
    void applicationDidEnterBackground() override;
    // Resumes them; outside a game the background music is then stopped.
    void applicationWillEnterForeground() override;
};
