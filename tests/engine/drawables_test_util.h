// Helpers for the sprite, sheet, label and particle tests: files in the writable folder,
// a backend that records what was drawn, and a fixture with empty texture and frame caches.
#pragma once
#include <zlib.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "EngineTestSupport.h"
#include "cocos2d.h"

namespace drawtest {

// Writes a file into the writable folder and returns its full path.
inline std::string writeFile(const std::string& name, const std::string& content) {
    std::string path = cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    return path;
}

inline void putBe32(std::string& s, unsigned long v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back((char)((v >> shift) & 0xFF));
}

// A PNG of the given size that holds only its header chunk: enough for the null backend,
// which reads the size and nothing else.
inline std::string writePng(const std::string& name, unsigned long w, unsigned long h) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr = "IHDR";
    putBe32(ihdr, w);
    putBe32(ihdr, h);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    putBe32(png, 13);
    png += ihdr;
    putBe32(png, crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), (uInt)ihdr.size()));
    putBe32(png, 0);
    png += "IEND";
    putBe32(png, crc32(0, reinterpret_cast<const Bytef*>("IEND"), 4));
    return writeFile(name, png);
}

// A null backend that also keeps every triangle batch, clip rectangle and target switch.
struct RecordingBackend : cocos2d::backend::NullBackend {
    struct Batch {
        cocos2d::backend::TextureId texture;
        cocos2d::backend::TextureId target;
        std::vector<cocos2d::backend::Vertex> vertices;
    };
    std::vector<Batch> batches;
    std::vector<cocos2d::CCRect> clips;
    cocos2d::backend::TextureId target = 0;
    int clears = 0;

    void drawTriangles(cocos2d::backend::TextureId texture, const cocos2d::backend::Vertex* v, int count) override {
        NullBackend::drawTriangles(texture, v, count);
        batches.push_back(Batch{texture, target, std::vector<cocos2d::backend::Vertex>(v, v + count)});
    }
    void setRenderTarget(cocos2d::backend::TextureId t) override { target = t; }
    void setClipRect(const cocos2d::CCRect* r) override {
        if (r) clips.push_back(*r);
    }
    void clearTarget(const cocos2d::ccColor4B&) override { ++clears; }
    std::vector<cocos2d::backend::Vertex> allVertices() const {
        std::vector<cocos2d::backend::Vertex> out;
        for (const Batch& b : batches) out.insert(out.end(), b.vertices.begin(), b.vertices.end());
        return out;
    }
};

// Installs a recording backend for its lifetime, then a fresh null backend.
class ScopedRecordingBackend {
public:
    ScopedRecordingBackend() {
        std::unique_ptr<RecordingBackend> b(new RecordingBackend());
        m_backend = b.get();
        cocos2d::backend::setActiveBackend(std::move(b));
    }
    ~ScopedRecordingBackend() {
        cocos2d::backend::setActiveBackend(std::unique_ptr<cocos2d::backend::Backend>(new cocos2d::backend::NullBackend()));
    }
    RecordingBackend* operator->() { return m_backend; }
    RecordingBackend& get() { return *m_backend; }

private:
    RecordingBackend* m_backend;
};

inline void purgeDrawableCaches() {
    cocos2d::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    cocos2d::CCTextureCache::purgeSharedTextureCache();
    cocos2d::CCLabelBMFont::purgeCachedData();
    cocos2d::CCTexture2D::setDefaultAlphaPixelFormat(cocos2d::kCCTexture2DPixelFormat_RGBA8888);
}

class DrawablesTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        purgeDrawableCaches();
    }
    void TearDown() override {
        EngineTest::TearDown();
        purgeDrawableCaches();
    }
    // Quads the renderer was given in the last frame.
    static unsigned int quadsLastFrame() { return cocos2d::CCRenderer::sharedRenderer()->quadsDrawn(); }
};

}  // namespace drawtest
