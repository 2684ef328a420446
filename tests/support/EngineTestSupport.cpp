/*
 * Drives the engine by hand for the tests: input is queued on the null backend and a frame is then
 * turned to deliver it. The touch, text and key helpers all go through queue() and tick(0), so no
 * time passes for running actions. The fixture empties the engine's shared state around each test.
 */
#include "EngineTestSupport.h"

#include <memory>

using namespace cocos2d;

namespace testsupport {

backend::NullBackend* nullBackend() {
    backend::activeBackend();  // installs the null backend when none is there
    backend::NullBackend* nb = backend::nullBackend();
    EXPECT_NE(nb, nullptr) << "tests expect the null backend";
    return nb;
}

backend::Backend* activateOffscreenBackend(int width, int height, float designWidth, float designHeight) {
    std::unique_ptr<backend::Backend> owned = backend::createSdlBackend(true);
    // The plain pointer is taken before ownership moves to the active backend; it is valid only as
    // long as that backend stays active.
    backend::Backend* sdl = owned.get();
    if (sdl == nullptr || !sdl->openWindow("test", width, height)) {
        ADD_FAILURE() << "the off-screen window can't be opened";
        return nullptr;
    }
    sdl->setDesignSize(CCSize(designWidth > 0 ? designWidth : (float)width,
                              designHeight > 0 ? designHeight : (float)height));
    backend::setActiveBackend(std::move(owned));
    return sdl;
}

void tick(float dt, int n) {
    for (int i = 0; i < n; ++i) CCDirector::sharedDirector()->drawFrame(dt);
}

void advance(float seconds, float dt) {
    // Rounds to the nearest whole frame, as the division may fall just short: 1 second at 1/33
    // gives 33 frames, not 32.
    int frames = (int)(seconds / dt + 0.5f);
    tick(dt, frames);
}

static void queue(backend::InputKind kind, float x, float y, int id, const std::string& text = std::string()) {
    backend::InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.id = id;
    e.text = text;
    nullBackend()->queueInput(e);
}

void tap(float x, float y, int id) {
    queue(backend::InputKind::TouchBegan, x, y, id);
    queue(backend::InputKind::TouchEnded, x, y, id);
    // Both events are waiting when the one frame is turned, so the touch begins and ends within
    // it.
    tick(0);
}

void touchDown(float x, float y, int id) {
    queue(backend::InputKind::TouchBegan, x, y, id);
    tick(0);
}

void touchMove(float x, float y, int id) {
    queue(backend::InputKind::TouchMoved, x, y, id);
    tick(0);
}

void touchUp(float x, float y, int id) {
    queue(backend::InputKind::TouchEnded, x, y, id);
    tick(0);
}

void typeText(const std::string& utf8) {
    queue(backend::InputKind::InsertText, 0, 0, 0, utf8);
    tick(0);
}

void backspace() {
    queue(backend::InputKind::DeleteBackward, 0, 0, 0);
    tick(0);
}

void pressBack() {
    queue(backend::InputKind::KeyBack, 0, 0, 0);
    tick(0);
}

// Caches are dropped too, so no test sees frames, textures or animations of an earlier one.
static void purgeEngine() {
    CCDirector::sharedDirector()->purgeForTests();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCLabelBMFont::purgeCachedData();
}

void EngineTest::SetUp() {
    // Purged here as well as in TearDown, since a test without this fixture may have run before.
    purgeEngine();
    // Comes after the purge, so whatever the purge itself caused to be recorded is dropped too.
    nullBackend()->clearRecords();
}

void EngineTest::TearDown() { purgeEngine(); }

CCScene* EngineTest::runScene() {
    CCScene* scene = CCScene::create();
    // The director takes hold of the autoreleased scene before the frame below can release it.
    CCDirector::sharedDirector()->runWithScene(scene);
    tick(0);
    return scene;
}

}  // namespace testsupport
