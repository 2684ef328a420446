// Pictures drawn off-screen by the window's renderer, for the screenshot tests: they run only
// when HALL_SCREENSHOT_DIR names a folder, and write their PNG files there.
#pragma once
#include <string>

#include "EngineTestSupport.h"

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

// A test drawing pictures of a scene with the art of this source tree: skipped unless
// HALL_SCREENSHOT_DIR is set; HALL_RESOURCES points at the tree's Resources folder for the test
// and gets its old value back after; the window is off-screen and m_pScene runs in it.
class SourceArtScreenshotTest : public EngineTest {
protected:
    explicit SourceArtScreenshotTest(const char* pszTitle) : m_pszTitle(pszTitle) {}
    void SetUp() override;
    void TearDown() override;
    // Saves a picture of the screen as it stands, without turning a frame first.
    void Shot(const std::string& name) { saveScreenshot(m_dir + name, 0); }
    // Empties what the test's room holds: once the scene runs, and before the scene goes.
    virtual void ClearTable() {}

    std::string m_dir;
    cocos2d::CCScene* m_pScene = nullptr;

private:
    const char* m_pszTitle;
    bool m_hadResources = false;
    std::string m_oldResources;
};

}  // namespace testsupport
