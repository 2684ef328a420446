// Pictures drawn off-screen by the window's renderer, for the screenshot tests: they run only
// when HALL_SCREENSHOT_DIR names a folder, and write their PNG files there.
#pragma once
#include <string>

namespace testsupport {

// The folder HALL_SCREENSHOT_DIR names, ending in '/'; empty when it is not set.
std::string screenshotDir();

// Drops every texture of the null backend (a texture dropped later would free the renderer's
// texture of the same number) and makes an off-screen 1280x768 window the active backend.
// Records a fatal failure when the window cannot be opened (check HasFatalFailure()).
void installOffscreenBackend(const char* title);

// Drops the window's textures and puts the null backend back.
void restoreNullBackend();

// Turns `frames` frames, saves a picture of the screen at path and checks it reads back whole.
void saveScreenshot(const std::string& path, int frames = 3);

// A tap handed straight to the director: works with the window's renderer as well.
void directTap(float x, float y);

}  // namespace testsupport
