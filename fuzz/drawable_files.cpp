// Resource files read by the drawables: the same bytes are loaded as a sprite sheet, a
// bitmap font and a particle system. None may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cocos2d.h"

using namespace cocos2d;

static const std::string& scratchFile() {
    static std::string path;
    if (path.empty()) {
        setenv("HALL_HEADLESS", "1", 1);
        char tmpl[] = "/tmp/hall-fuzz-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (!dir) std::abort();
        path = std::string(dir) + "/input";
    }
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = scratchFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(path.c_str());
    if (frames->count() > size) std::abort();  // every frame needs bytes of its own
    frames->removeSpriteFramesFromFile(path.c_str());
    if (frames->count() != 0) std::abort();

    CCLabelBMFont* label = CCLabelBMFont::create("0123 x", path.c_str(), 20, kCCTextAlignmentCenter);
    label->setString("98 7654");

    CCParticleSystemQuad* particles = CCParticleSystemQuad::create(path.c_str());
    for (int i = 0; i < 3; ++i) particles->update(0.5f);
    if (particles->getParticleCount() > particles->getTotalParticles()) std::abort();

    CCPoolManager::sharedPoolManager()->pop();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCLabelBMFont::purgeCachedData();
    return 0;
}
