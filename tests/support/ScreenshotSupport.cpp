/*
 * Switches the engine between its null backend and an off-screen SDL window, and saves what the
 * window shows as PNG files that are loaded again to check their size. The fixture sets the
 * resource folder before the engine starts and opens the window after it, then runs the scene; its
 * teardown empties the room, stops the engine, and only then puts back the backend and the
 * environment.
 */
#include "ScreenshotSupport.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "EngineTestSupport.h"
#include "ProgramPaths.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace testsupport {

namespace {
const int kWidth = 1280;
const int kHeight = 768;

// Sprite frames hold references to their textures, so they go before the texture cache. Popping
// the pool releases autoreleased objects that could still keep a texture alive past the change of
// backend.
void purgeTextures() {
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCPoolManager::sharedPoolManager()->pop();
}
}  // namespace

std::string screenshotDir() {
    const char* dir = std::getenv("HALL_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return std::string();
    std::string out = dir;
    if (out.back() != '/') out += '/';
    return out;
}

void installOffscreenBackend(const char* title) {
    // The last argument 0 keeps a driver that the environment already names.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    purgeTextures();
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
    ASSERT_NE(sdl, nullptr);
    ASSERT_TRUE(sdl->openWindow(title, kWidth, kHeight));
    sdl->setDesignSize(CCSize(kWidth, kHeight));
    // Reached only with an open window: a failed check above returns early and leaves the earlier
    // backend active.
    backend::setActiveBackend(std::move(sdl));
}

void restoreNullBackend() {
    purgeTextures();
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
}

void saveScreenshot(const std::string& path, int frames) {
    tick(1.0f / 33, frames);
    EXPECT_TRUE(backend::activeBackend()->saveScreenshot(path)) << path;
    SDL_Surface* pShot = IMG_Load(path.c_str());
    // Fatal, unlike the check on saving, because the size checks below read through the pointer.
    ASSERT_NE(pShot, nullptr) << path;
    EXPECT_EQ(pShot->w, kWidth);
    EXPECT_EQ(pShot->h, kHeight);
    SDL_FreeSurface(pShot);
}

void directTap(float x, float y) {
    // Both events carry the same id and place, so the end belongs to the touch that began.
    for (backend::InputKind kind : {backend::InputKind::TouchBegan, backend::InputKind::TouchEnded}) {
        backend::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.id = 1;
        CCDirector::sharedDirector()->dispatchInput(e);
    }
    tick(0);
}

void SourceArtScreenshotTest::SetUp() {
    m_dir = screenshotDir();
    if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
    const char* old = std::getenv("HALL_RESOURCES");
    // Kept apart from the value, so that teardown can tell a variable that was unset from one that
    // was empty.
    m_hadResources = old != nullptr;
    if (old) m_oldResources = old;
    const std::string resources = std::string(kSourceRoot) + "/Resources/";
    setenv("HALL_RESOURCES", resources.c_str(), 1);
    CCFileUtils::purgeFileUtils();
    EngineTest::SetUp();
    installOffscreenBackend(m_pszTitle);
    // A fatal check inside a called function returns from that function alone, so the failure has
    // to be looked for here before a scene runs without its window.
    if (::testing::Test::HasFatalFailure()) return;
    m_pScene = runScene();
    ClearTable();
}

void SourceArtScreenshotTest::TearDown() {
    // GoogleTest calls TearDown after a skip in SetUp too, and then the engine was never set up
    // and no variable was changed.
    if (m_dir.empty()) return;
    ClearTable();
    EngineTest::TearDown();
    restoreNullBackend();
    if (m_hadResources)
        setenv("HALL_RESOURCES", m_oldResources.c_str(), 1);
    else
        unsetenv("HALL_RESOURCES");
    CCFileUtils::purgeFileUtils();
}

}  // namespace testsupport
