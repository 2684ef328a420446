// What the frame benchmarks share: the backend a frame is drawn on (the null backend, or the SDL
// renderer off-screen at the design size, optionally its software renderer) and a game view
// whose requests go nowhere.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "EngineBackend.h"
#include "cocos2d.h"

namespace benchbackend {

// A texture is known by the number its backend gave it, which means another picture, or none, to
// any other backend. The engine's caches of earlier runs are emptied before a backend takes over,
// so that every run loads and draws its own pictures (a view built on the SDL backend after
// another run otherwise showed that run's label stretched over the table in place of its felt).
inline void DropCachedPictures() {
    cocos2d::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    cocos2d::CCAnimationCache::purgeSharedAnimationCache();
    cocos2d::CCLabelBMFont::purgeCachedData();
    cocos2d::CCTextureCache::purgeSharedTextureCache();
}

inline void UseNullBackend() {
    DropCachedPictures();
    setenv("HALL_HEADLESS", "1", 1);
    cocos2d::backend::setActiveBackend(std::unique_ptr<cocos2d::backend::Backend>(new cocos2d::backend::NullBackend()));
}

// False, with the benchmark skipped, when there is no such renderer.
inline bool UseSdlOffscreen(benchmark::State& state, bool bSoftware) {
    DropCachedPictures();
    setenv("HALL_HEADLESS", "0", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (bSoftware) setenv("SDL_RENDER_DRIVER", "software", 1);
    std::unique_ptr<cocos2d::backend::Backend> sdl = cocos2d::backend::createSdlBackend(true);
    if (sdl == nullptr || !sdl->openWindow("bench", 1280, 768)) {
        state.SkipWithError("no off-screen SDL renderer");
        return false;
    }
    sdl->setDesignSize(cocos2d::CCSize(1280, 768));
    cocos2d::backend::setActiveBackend(std::move(sdl));
    return true;
}

// A game view whose requests and commands to the room go nowhere.
template <class View>
class SilentView : public View {
public:
    explicit SilentView(cocos2d::CCNode* pOwner) : View(pOwner) {}
    static SilentView* create(cocos2d::CCNode* pOwner) { return View::FinishCreate(new SilentView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
    bool SendGameCmd(WORD) override { return true; }
};

}  // namespace benchbackend
