// The X display's loss, for the SDL backend and its tests. When the display's connection breaks
// (the display server ended or went away), X's library calls a handler and then ends the process
// (exit(1)) from the thread that found the loss. Found by the main thread, the teardown at exit
// then stops only the backend's own threads; found by the thread that warms a new window, the
// process ends at once, with the same status (SdlBackend.cpp).
#pragma once

#include "CCPlatformMacros.h"

NS_CC_BEGIN
namespace backend {

// The handler X's library calls: says so on stderr, and notes the loss for the teardown at exit
// or, on the thread that warms a window, ends the process (status 1).
int onDisplayLost(void* pDisplay);

// Has X's library call onDisplayLost when the display's connection breaks, through its function
// of that name looked up in the process. False, said on stderr, when there is no such function
// (an SDL that loads X's library out of the process's sight): X's library still ends the process
// when the display goes, but the window's teardown at exit may then wait for ever.
bool watchForTheDisplaysLoss(const char* pszSetter = "XSetIOErrorHandler");

// Tests: a function that the thread warming a new window calls once it has written the window's
// pixels, just before it shows them, where X would first find a lost display (null for none).
void setWindowWarmingProbe(void (*pfnProbe)());

}  // namespace backend
NS_CC_END
