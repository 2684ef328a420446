// Image headers, the null backend's records, the renderer's batching/clipping/targets, and the
// SDL backend drawing off-screen and turning SDL events into input.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "CCRenderer.h"
#include "EngineBackend.h"
#include "EngineTestSupport.h"
#include "../../engine/src/backend/MixerLibrary.h"
#include "../../engine/src/backend/TurnedPictures.h"

using namespace cocos2d;
using backend::InputKind;

namespace {

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("HALL_WRITABLE_PATH");
    return std::string(dir && *dir ? dir : "/tmp/") + name;
}

std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = tempPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

typedef std::vector<unsigned char> Bytes;
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}
Bytes str(const char* s) { return Bytes(s, s + strlen(s)); }

const Bytes kPngSig = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
Bytes png(unsigned w, unsigned h, const char* chunk = "IHDR") {
    Bytes b = cat({kPngSig, {0, 0, 0, 13}, str(chunk)});
    for (unsigned v : {w, h}) b.insert(b.end(), {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v});
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // depth, colour type, ..., CRC
    return b;
}

// SOI, a JFIF APP0, a DQT and a DHT (neither is a frame), fill bytes, then the frame.
Bytes jpeg(unsigned char sof, unsigned w, unsigned h) {
    Bytes app0 = {0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    Bytes dqt = {0xff, 0xdb, 0, 5, 0, 1, 2};
    Bytes dht = {0xff, 0xc4, 0, 6, 0x10, 1, 2, 3};
    Bytes frame = {0xff, 0xff, 0xff, sof, 0, 11, 8, (unsigned char)(h >> 8), (unsigned char)h,
                   (unsigned char)(w >> 8), (unsigned char)w, 1, 1, 0x11, 0};
    return cat({{0xff, 0xd8}, app0, dqt, dht, frame, {0xff, 0xd9}});
}

Bytes bmp(int w, int h, unsigned headerSize = 40) {
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    auto le32 = [&b](unsigned v) { b.insert(b.end(), {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)}); };
    le32(headerSize);
    if (headerSize == 12) {
        b.insert(b.end(), {(unsigned char)w, (unsigned char)(w >> 8), (unsigned char)h, (unsigned char)(h >> 8), 1, 0, 24, 0});
    } else {
        le32((unsigned)w);
        le32((unsigned)h);
        b.insert(b.end(), {1, 0, 32, 0});
    }
    return b;
}

Bytes webp(const char* kind, Bytes payload) {
    return cat({str("RIFF"), {100, 0, 0, 0}, str("WEBP"), str(kind), {(unsigned char)payload.size(), 0, 0, 0}, payload});
}

}  // namespace

TEST(ReadImageSize, HeadersOfEveryFormatTruncatedAndCorrupt) {
    // VP8: frame tag, start code, 14-bit sizes. VP8L: signature, 14+14 bits of size-1.
    Bytes vp8 = {0x30, 0x01, 0x00, 0x9d, 0x01, 0x2a, 0x40, 0x01, 0xf0, 0x00};          // 320 x 240
    unsigned l = (200 - 1) | ((100 - 1) << 14);
    Bytes vp8l = {0x2f, (unsigned char)l, (unsigned char)(l >> 8), (unsigned char)(l >> 16), (unsigned char)(l >> 24)};
    Bytes vp8x = {0x10, 0, 0, 0, 0xff, 0x03, 0x00, 0x1f, 0x00, 0x00};                  // 1024 x 32
    Bytes badStart = vp8;
    badStart[3] = 0x00;
    Bytes longSegment = {0xff, 0xd8, 0xff, 0xe1, 0xff, 0xf0, 1, 2, 3};                  // runs past the end
    Bytes zeroLength = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x00, 0xff, 0xc0};
    Bytes scanFirst = {0xff, 0xd8, 0xff, 0xda, 0x00, 0x08, 1, 2, 3, 4, 5, 6};
    Bytes notMarker = {0xff, 0xd8, 0x12, 0x34, 0x56};

    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        int w, h;
    } cases[] = {
        {"png", png(300, 200), true, 300, 200},
        {"png-truncated", cut(png(300, 200), 23), false, 0, 0},
        {"png-not-ihdr", png(300, 200, "IDAT"), false, 0, 0},
        {"png-zero-width", png(0, 200), false, 0, 0},
        {"png-too-wide", png(0x80000000u, 5), false, 0, 0},
        {"jpeg-baseline", jpeg(0xc0, 640, 480), true, 640, 480},
        {"jpeg-progressive", jpeg(0xc2, 17, 4000), true, 17, 4000},
        {"jpeg-truncated-frame", cut(jpeg(0xc0, 640, 480), 40), false, 0, 0},
        {"jpeg-long-segment", longSegment, false, 0, 0},
        {"jpeg-zero-length", zeroLength, false, 0, 0},
        {"jpeg-scan-before-frame", scanFirst, false, 0, 0},
        {"jpeg-garbage-after-soi", notMarker, false, 0, 0},
        {"jpeg-soi-only", {0xff, 0xd8}, false, 0, 0},
        {"gif89", cat({str("GIF89a"), {0x10, 0x00, 0x09, 0x00, 0xf7}}), true, 16, 9},
        {"gif87-truncated", cat({str("GIF87a"), {0x10, 0x00, 0x09}}), false, 0, 0},
        {"gif-bad-version", cat({str("GIF88a"), {0x10, 0x00, 0x09, 0x00}}), false, 0, 0},
        {"bmp-bottom-up", bmp(100, 50), true, 100, 50},
        {"bmp-top-down", bmp(100, -50), true, 100, 50},
        {"bmp-v5", bmp(7, 3, 124), true, 7, 3},
        {"bmp-core", bmp(33, 44, 12), true, 33, 44},
        {"bmp-negative-width", bmp(-1, 50), false, 0, 0},
        {"bmp-int-min-height", bmp(5, (int)0x80000000u), false, 0, 0},
        {"bmp-truncated", cut(bmp(100, 50), 24), false, 0, 0},
        {"bmp-bad-header-size", bmp(100, 50, 3), false, 0, 0},
        {"webp-lossy", webp("VP8 ", vp8), true, 320, 240},
        {"webp-lossless", webp("VP8L", vp8l), true, 200, 100},
        {"webp-extended", webp("VP8X", vp8x), true, 1024, 32},
        {"webp-bad-start-code", webp("VP8 ", badStart), false, 0, 0},
        {"webp-truncated", cut(webp("VP8 ", vp8), 27), false, 0, 0},
        {"webp-unknown-chunk", webp("VP9 ", vp8), false, 0, 0},
        {"riff-wave", cat({str("RIFF"), {4, 0, 0, 0}, str("WAVEfmt ")}), false, 0, 0},
        {"empty", {}, false, 0, 0},
        {"one-byte", {0x89}, false, 0, 0},
        {"text", str("hello, this is not an image"), false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = writeFile(std::string("size-") + c.name, c.bytes);
        int w = -7, h = -7;
        EXPECT_EQ(backend::readImageSize(path, &w, &h), c.ok) << c.name;
        EXPECT_EQ(w, c.ok ? c.w : -7) << c.name;  // untouched on failure
        EXPECT_EQ(h, c.ok ? c.h : -7) << c.name;
    }
    int w = 0, h = 0;
    EXPECT_FALSE(backend::readImageSize(tempPath("no-such-image.png"), &w, &h));
    EXPECT_FALSE(backend::readImageSize(std::getenv("HALL_WRITABLE_PATH") ? std::getenv("HALL_WRITABLE_PATH") : "/tmp", &w, &h));
}

TEST(ReadImageSize, AgreesWithFilesWrittenByTheImageLibrary) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 37, 23, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
    std::string pngPath = tempPath("real.png"), jpgPath = tempPath("real.jpg");
    ASSERT_EQ(IMG_SavePNG(s, pngPath.c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(s, jpgPath.c_str(), 80), 0);
    SDL_FreeSurface(s);
    for (const std::string& p : {pngPath, jpgPath}) {
        int w = 0, h = 0;
        EXPECT_TRUE(backend::readImageSize(p, &w, &h)) << p;
        EXPECT_EQ(w, 37) << p;
        EXPECT_EQ(h, 23) << p;
    }
}

TEST(NullBackend, TexturesSoundsAndUrlsAreRecorded) {
    backend::NullBackend nb;
    std::string path = writeFile("tex.gif", cat({str("GIF89a"), {0x20, 0x00, 0x10, 0x00, 0}}));
    int w = 0, h = 0;
    backend::TextureId a = nb.loadTexture(path, &w, &h);
    backend::TextureId b = nb.loadTexture(path, &w, &h);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(nb.loadTexture(tempPath("missing.png"), &w, &h), 0u);
    EXPECT_EQ(nb.loadTexture(writeFile("broken.png", cut(png(4, 4), 12)), &w, &h), 0u);

    unsigned e1 = nb.playEffect("a.mp3", true, 0.5f);
    unsigned e2 = nb.playEffect("b.mp3", false, 1);
    EXPECT_NE(e1, 0u);
    EXPECT_NE(e1, e2);
    ASSERT_EQ(nb.sounds.size(), 2u);
    EXPECT_EQ(nb.sounds[0].kind, backend::SoundRecord::Effect);
    EXPECT_EQ(nb.sounds[0].path, "a.mp3");
    EXPECT_TRUE(nb.sounds[0].loop);
    EXPECT_EQ(nb.sounds[0].volume, 0.5f);

    EXPECT_FALSE(nb.isMusicPlaying());
    nb.playMusic("m.mp3", true, 1);
    EXPECT_TRUE(nb.isMusicPlaying());
    nb.pauseMusic();
    EXPECT_FALSE(nb.isMusicPlaying());
    nb.resumeMusic();
    EXPECT_TRUE(nb.isMusicPlaying());
    nb.stopMusic();
    nb.resumeMusic();  // nothing paused: stays stopped
    EXPECT_FALSE(nb.isMusicPlaying());

    nb.openURL("http://127.0.0.1/x");
    ASSERT_EQ(nb.openedURLs.size(), 1u);
    double t0 = nb.now();
    EXPECT_GE(nb.now(), t0);
}

// ---- the renderer against a recording backend ------------------------------------------

namespace {

struct Call {
    backend::TextureId texture;
    std::vector<backend::Vertex> vertices;
};

class RecordingBackend : public backend::NullBackend {
public:
    std::vector<Call> calls;
    std::vector<std::string> log;  // clip and target changes, in order
    void drawTriangles(backend::TextureId t, const backend::Vertex* v, int count) override {
        calls.push_back(Call{t, std::vector<backend::Vertex>(v, v + count)});
        NullBackend::drawTriangles(t, v, count);
    }
    void setClipRect(const CCRect* r) override {
        char buf[96];
        if (r) std::snprintf(buf, sizeof buf, "clip %g %g %g %g", r->origin.x, r->origin.y, r->size.width, r->size.height);
        else std::snprintf(buf, sizeof buf, "clip none");
        log.push_back(buf);
    }
    void setRenderTarget(backend::TextureId t) override { log.push_back("target " + std::to_string(t)); }
    std::vector<std::string> frames;  // how each frame began
    void beginFrame() override { frames.push_back("begin"); }
    void beginCoveredFrame() override { frames.push_back("begin covered"); }
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(rec = new RecordingBackend()));
        r = CCRenderer::sharedRenderer();
        r->setScreenSize(CCSize(1280, 768));
        r->beginFrame();
        rec->log.clear();
    }
    void TearDown() override { backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend())); }
    void quad(backend::TextureId t, float x, float y, float w = 10, float h = 10) {
        r->drawQuad(t, CCRect(x, y, w, h), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    }
    RecordingBackend* rec = nullptr;
    CCRenderer* r = nullptr;
};

}  // namespace

TEST_F(RendererTest, ConsecutiveQuadsOfOneTextureAreOneBatch) {
    quad(1, 0, 0);
    quad(1, 20, 0);
    quad(2, 40, 0);
    quad(2, 60, 0);
    quad(2, 80, 0);
    quad(1, 100, 0);
    r->endFrame();
    ASSERT_EQ(rec->calls.size(), 3u);
    EXPECT_EQ(rec->calls[0].texture, 1u);
    EXPECT_EQ(rec->calls[0].vertices.size(), 12u);
    EXPECT_EQ(rec->calls[1].texture, 2u);
    EXPECT_EQ(rec->calls[1].vertices.size(), 18u);
    EXPECT_EQ(rec->calls[2].texture, 1u);
    EXPECT_EQ(r->quadsDrawn(), 6u);
    EXPECT_EQ(rec->trianglesDrawn, 12u);
    r->beginFrame();
    EXPECT_EQ(r->quadsDrawn(), 0u);  // counted per frame
}

TEST_F(RendererTest, TransformsPlaceVerticesAndTextureCoordinates) {
    // Scale 2 then move by (100, 50); rotated 90 degrees inside.
    r->pushTransform(CCAffineTransformMake(2, 0, 0, 2, 100, 50));
    r->pushTransform(CCAffineTransformMake(0, 1, -1, 0, 0, 0));
    r->drawQuad(7, CCRect(0, 0, 10, 5), 0.25f, 0, 0.75f, 1, ccc4(10, 20, 30, 40));
    r->popTransform();
    r->drawQuad(7, CCRect(0, 0, 1, 1), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->popTransform();
    r->popTransform();  // one too many: the identity stays
    r->drawQuad(7, CCRect(3, 4, 1, 1), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->flush();
    ASSERT_EQ(rec->calls.size(), 1u);
    const std::vector<backend::Vertex>& v = rec->calls[0].vertices;
    ASSERT_EQ(v.size(), 18u);
    // First triangle: bottom-left, bottom-right, top-right of the rotated quad.
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[0].y, 50);
    EXPECT_FLOAT_EQ(v[1].x, 100);  // (10, 0) rotated to (0, 10), scaled, moved
    EXPECT_FLOAT_EQ(v[1].y, 70);
    EXPECT_FLOAT_EQ(v[2].x, 90);  // (10, 5) -> (-5, 10)
    EXPECT_FLOAT_EQ(v[2].y, 70);
    // v runs down the image: the bottom edge takes v1, the top edge v0.
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 1);
    EXPECT_FLOAT_EQ(v[2].u, 0.75f);
    EXPECT_FLOAT_EQ(v[2].v, 0);
    EXPECT_EQ(v[0].r, 10);
    EXPECT_EQ(v[0].a, 40);
    EXPECT_FLOAT_EQ(v[6].x, 100);  // second quad: scale and move only
    EXPECT_FLOAT_EQ(v[7].x, 102);
    EXPECT_FLOAT_EQ(v[12].x, 3);  // third quad: identity
    EXPECT_FLOAT_EQ(v[12].y, 4);
}

TEST_F(RendererTest, ClipsIntersectCullAndBreakBatches) {
    r->pushTransform(CCAffineTransformMake(1, 0, 0, 1, 100, 100));
    r->pushClip(CCRect(0, 0, 200, 100));       // -> 100,100 200x100
    quad(1, 0, 0);
    r->pushClip(CCRect(150, 50, 100, 100));    // -> 250,150 100x100, cut to 250,150 50x50
    quad(1, 160, 60);                          // inside both
    quad(1, 0, 0);                             // outside the inner box: culled
    r->pushClip(CCRect(-500, -500, 10, 10));   // disjoint: nothing shows
    quad(1, 160, 60);
    r->popClip();
    r->popClip();
    quad(1, 10, 10);
    r->popClip();
    r->popClip();  // unbalanced pop is ignored
    quad(1, 500, 500);  // no clip: not culled
    r->endFrame();
    std::vector<std::string> expected = {"clip 100 100 200 100", "clip 250 150 50 50", "clip 250 150 0 0",
                                         "clip 250 150 50 50", "clip 100 100 200 100", "clip none"};
    EXPECT_EQ(rec->log, expected);
    // Each clip change flushes: one quad per batch here.
    ASSERT_EQ(rec->calls.size(), 4u);
    EXPECT_FLOAT_EQ(rec->calls[1].vertices[0].x, 260);
    EXPECT_EQ(r->quadsDrawn(), 4u);
}

TEST_F(RendererTest, RenderTargetsHaveTheirOwnTransformsAndClips) {
    r->pushTransform(CCAffineTransformMake(1, 0, 0, 1, 30, 40));
    r->pushClip(CCRect(0, 0, 100, 100));
    quad(1, 0, 0);
    r->pushTarget(9, 64, 64);
    quad(1, 0, 0);  // target space: no outer transform, no outer clip
    r->pushClip(CCRect(0, 0, 32, 32));
    r->pushTarget(11, 8, 8);
    quad(2, 1, 1);
    r->popTarget();
    r->popClip();
    r->popTarget();
    quad(1, 0, 0);
    r->endFrame();
    std::vector<std::string> expected = {"clip 30 40 100 100", "target 9",     "clip none",  "clip 0 0 32 32",
                                         "target 11",          "clip none",    "target 9",   "clip 0 0 32 32",
                                         "clip none",          "target 0",     "clip 30 40 100 100"};
    EXPECT_EQ(rec->log, expected);
    ASSERT_EQ(rec->calls.size(), 4u);
    EXPECT_FLOAT_EQ(rec->calls[0].vertices[0].x, 30);
    EXPECT_FLOAT_EQ(rec->calls[1].vertices[0].x, 0);
    EXPECT_FLOAT_EQ(rec->calls[2].vertices[0].x, 1);
    EXPECT_FLOAT_EQ(rec->calls[3].vertices[0].x, 30);  // outer transform restored
}

// What lies outside the screen, or under an opaque quad over the whole screen, never reaches the
// backend; anything that might show does, and the screen is cleared unless covered.
TEST_F(RendererTest, OffScreenAndCoveredQuadsAreNotDrawn) {
    backend::Image opaque, translucent;
    opaque.width = opaque.height = translucent.width = translucent.height = 1;
    opaque.rgba = {9, 9, 9, 255};
    translucent.rgba = {9, 9, 9, 254};
    const backend::TextureId kOpaque = rec->createTexture(opaque), kTranslucent = rec->createTexture(translucent);
    const ccColor4B white = ccc4(255, 255, 255, 255);
    auto under = [&] { r->drawQuad(kTranslucent, CCRect(100, 100, 50, 50), 0, 0, 1, 1, white); };
    auto above = [&] { r->drawQuad(kTranslucent, CCRect(200, 200, 50, 50), 0, 0, 1, 1, white); };
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<float> xs;  // first x of each quad that reaches the backend, in order
        bool covered;
    } cases[] = {
        {"parked to the right", [&] { quad(1, 1280, 0, 1280, 768); quad(1, 1279, 0); }, {1279}, false},
        {"left, below, above", [&] { quad(1, -10, 0); quad(1, 0, -10); quad(1, 0, 768); quad(1, -5, -5); }, {-5}, false},
        {"a background that is off by a pixel",
         [&] { under(); r->drawQuad(kOpaque, CCRect(1, 0, 1280, 768), 0, 0, 1, 1, white); }, {100, 1}, false},
        {"an opaque background",
         [&] { under(); r->drawQuad(kOpaque, CCRect(0, 0, 1280, 768), 0, 0, 1, 1, white); above(); }, {0, 200}, true},
        {"an opaque colour larger than the screen",
         [&] { under(); quad(0, -100, -100, 1500, 1000); above(); }, {-100, 200}, true},
        {"a background at opacity 254",
         [&] { under(); r->drawQuad(kOpaque, CCRect(0, 0, 1280, 768), 0, 0, 1, 1, ccc4(255, 255, 255, 254)); },
         {100, 0}, false},
        {"a translucent background",
         [&] { under(); r->drawQuad(kTranslucent, CCRect(0, 0, 1280, 768), 0, 0, 1, 1, white); }, {100, 0}, false},
        {"a texture not known to be opaque", [&] { under(); quad(77, 0, 0, 1280, 768); }, {100, 0}, false},
        {"a background in a clip",
         [&] {
             under();
             r->pushClip(CCRect(0, 0, 2000, 2000));
             quad(0, 0, 0, 1280, 768);
             r->popClip();
         },
         {100, 0}, false},
        {"a background turned a little",
         [&] {
             under();
             r->pushTransform(CCAffineTransformMake(0.99f, 0.01f, -0.01f, 0.99f, -200, -200));
             quad(0, 0, 0, 2000, 2000);
             r->popTransform();
         },
         {100, -200}, false},
        {"a background inside a render target",
         [&] {
             under();
             r->pushTarget(9, 16, 16);
             quad(0, 0, 0, 16, 16);
             r->popTarget();
             above();
         },
         {100, 0, 200}, false},
        {"a target drawn before the background stays",
         [&] {
             r->pushTarget(9, 16, 16);
             quad(0, 0, 0, 16, 16);
             r->popTarget();
             under();
             quad(0, 0, 0, 1280, 768);
         },
         {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->frames.clear();
        r->setScreenSize(CCSize(1280, 768));
        r->beginFrame();
        c.draw();
        r->endFrame();
        std::vector<float> xs;
        for (const Call& call : rec->calls)
            for (size_t i = 0; i < call.vertices.size(); i += 6) xs.push_back(call.vertices[i].x);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(rec->frames, std::vector<std::string>{c.covered ? "begin covered" : "begin"});
    }
}

TEST_F(RendererTest, TargetLeftOpenIsClosedAtTheEndOfTheFrame) {
    r->pushTarget(5, 16, 16);
    quad(1, 0, 0);
    r->endFrame();
    ASSERT_FALSE(rec->log.empty());
    EXPECT_EQ(rec->log.back(), "target 0");
    EXPECT_EQ(rec->calls.size(), 1u);
}

// ---- the SDL backend off-screen --------------------------------------------------------

namespace {

Uint32 pixelAt(SDL_Surface* s, int x, int y) {
    const Uint8* row = (const Uint8*)s->pixels + (size_t)y * s->pitch;
    Uint32 p = 0;
    std::memcpy(&p, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    return p;
}

struct Rgba {
    Uint8 r, g, b, a;
};
Rgba colourAt(SDL_Surface* s, int x, int y) {
    Rgba c{};
    SDL_GetRGBA(pixelAt(s, x, y), s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

::testing::AssertionResult near(Rgba c, int r, int g, int b) {
    if (std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << (int)c.r << "," << (int)c.g << "," << (int)c.b << " want " << r << ","
                                         << g << "," << b;
}

// A mouse event as the window system queues it (left button).
void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// 24x20 texels, each channel stepping 10 levels a texel; opaque middle, a translucent band and a
// transparent corner.
backend::Image steppedTexels() {
    backend::Image image;
    image.width = 24;
    image.height = 20;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            unsigned char a = x + y < 4 ? 0 : y >= 15 ? 100 : 255;
            unsigned char px[4] = {(unsigned char)(10 * x), (unsigned char)(10 * y),
                                   (unsigned char)(250 - 5 * (x + y)), a};
            image.rgba.insert(image.rgba.end(), px, px + 4);
        }
    return image;
}

// As steppedTexels, in colours far apart from one texel to the next: a picture drawn a fraction of
// a texel off shows.
backend::Image noisyTexels() {
    backend::Image image = steppedTexels();
    unsigned int seed = 11;
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i % 4 != 3) image.rgba[i] = (unsigned char)(seed >> 16);
    }
    return image;
}

// The image as a blended texture of SDL's own renderer, to draw the reference with.
SDL_Texture* referenceTexture(SDL_Renderer* renderer, backend::Image& image) {
    SDL_Surface* texels = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32,
                                                            image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (texels == nullptr) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, texels);
    SDL_FreeSurface(texels);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// Read before any test runs: whether the program came up with the mixer already in it.
const bool s_bMixerAtStart = backend::mixerLibraryLoaded();

class SdlOffscreenTest : public ::testing::Test {
protected:
    void TearDown() override { backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend())); }
    // Runs check (kSize, window, width, height) off-screen and in windows with bars beside and
    // above and below the picture.
    void inEveryDestination(void (SdlOffscreenTest::*check)(int, bool, int, int));
    // The SDL backend, made active, drawing a kSize-square design into a width x height frame:
    // off-screen, or a window (win) of the dummy video driver. Null when it can't be had.
    backend::Backend* openDestination(int kSize, bool window, int width, int height, SDL_Window** win);

public:  // taken by inEveryDestination
    // Draws a table of turned quads into a kSize-square picture of a width x height frame.
    void checkTurnedQuadsAgainstTheRenderer(int kSize, bool window, int width, int height);
    // The same with upright quads, drawn a texel a pixel and scaled.
    void checkUprightQuadsAgainstTheRenderer(int kSize, bool window, int width, int height);
    // Scaled upright quads at random, cut by clip rectangles and the picture's edges.
    void checkCutScaledQuadsAgainstTheRenderer(int kSize, bool window, int width, int height);
};

}  // namespace

TEST_F(SdlOffscreenTest, DrawsQuadsTexturesClipsAndTargetsIntoTheScreenshot) {
    backend::Backend* sdl = testsupport::activateOffscreenBackend(128, 64, 64, 32);  // stretched 2x over the frame
    ASSERT_NE(sdl, nullptr);
    EXPECT_FALSE(sdl->saveScreenshot(tempPath("none.png")));  // no frame yet

    backend::Image blue;
    blue.width = blue.height = 2;
    blue.rgba = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    backend::TextureId tex = sdl->createTexture(blue);
    ASSERT_NE(tex, 0u);
    backend::TextureId target = sdl->createRenderTarget(8, 8);
    ASSERT_NE(target, 0u);

    CCRenderer* r = CCRenderer::sharedRenderer();
    // Into the target first: green over its whole 8x8 space.
    r->pushTarget(target, 8, 8);
    sdl->clearTarget(ccc4(0, 0, 0, 0));
    r->drawQuad(0, CCRect(0, 0, 8, 8), 0, 0, 1, 1, ccc4(0, 255, 0, 255));
    r->popTarget();

    r->beginFrame();
    r->drawQuad(0, CCRect(0, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 0, 0, 255));        // red, bottom-left
    r->drawQuad(tex, CCRect(16, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 128)); // half-transparent blue
    r->pushClip(CCRect(40, 0, 4, 32));
    r->drawQuad(0, CCRect(32, 0, 32, 32), 0, 0, 1, 1, ccc4(255, 255, 0, 255));     // yellow, clipped to a strip
    r->popClip();
    r->drawQuad(target, CCRect(48, 16, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));  // the green target, top-right
    // A red|blue texture mirrored: u runs backwards.
    backend::Image pair;
    pair.width = 2;
    pair.height = 1;
    pair.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    backend::TextureId rb = sdl->createTexture(pair);
    r->drawQuad(rb, CCRect(16, 16, 16, 16), 1, 0, 0, 1, ccc4(255, 255, 255, 255));
    r->endFrame();

    std::string shot = tempPath("offscreen.png");
    ASSERT_TRUE(sdl->saveScreenshot(shot));
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr) << IMG_GetError();
    EXPECT_EQ(img->w, 128);
    EXPECT_EQ(img->h, 64);
    // Design y is up: the bottom-left design square is at the bottom of the picture.
    EXPECT_TRUE(near(colourAt(img, 10, 54), 255, 0, 0));
    EXPECT_TRUE(near(colourAt(img, 10, 10), 0, 0, 0));
    EXPECT_TRUE(near(colourAt(img, 48, 54), 0, 0, 128));   // blue at half opacity over black
    EXPECT_TRUE(near(colourAt(img, 84, 54), 255, 255, 0)); // inside the strip (x 80..88)
    EXPECT_TRUE(near(colourAt(img, 70, 54), 0, 0, 0));     // outside it
    EXPECT_TRUE(near(colourAt(img, 110, 10), 0, 255, 0));  // the target's content
    EXPECT_TRUE(near(colourAt(img, 33, 16), 0, 0, 255));   // mirrored: blue on the left
    EXPECT_TRUE(near(colourAt(img, 62, 16), 255, 0, 0));
    SDL_FreeSurface(img);
    EXPECT_EQ(sdl->frameSize().width, 128);
}

// Pictures of kinds our own decoder doesn't read (a BMP here) come through the image library,
// which is loaded only then: decoded at once and put off until a frame draws them; and the
// screenshot is written through it too.
TEST_F(SdlOffscreenTest, PicturesOfOtherKindsComeThroughTheImageLibrary) {
    backend::Backend* sdl = testsupport::activateOffscreenBackend(64, 32);
    ASSERT_NE(sdl, nullptr);
    SDL_Surface* halves = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(halves, nullptr);
    const Uint8 texels[6] = {250, 10, 20, 30, 240, 40};  // red | green
    std::memcpy(halves->pixels, texels, sizeof texels);
    const std::string path = tempPath("halves.bmp");
    ASSERT_EQ(SDL_SaveBMP(halves, path.c_str()), 0);
    SDL_FreeSurface(halves);

    int w = 0, h = 0;
    const backend::TextureId now = sdl->loadTexture(path, &w, &h);
    ASSERT_NE(now, 0u);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    w = h = 0;
    const backend::TextureId later = sdl->loadTextureLater(path, &w, &h);
    ASSERT_NE(later, 0u);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);

    CCRenderer* r = CCRenderer::sharedRenderer();
    r->beginFrame();
    r->drawQuad(now, CCRect(0, 0, 32, 32), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->drawQuad(later, CCRect(32, 0, 32, 32), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->endFrame();
    EXPECT_TRUE(sdl->pixelsReady(later));
    const std::string shot = tempPath("halves.png");
    ASSERT_TRUE(sdl->saveScreenshot(shot));
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr) << IMG_GetError();
    for (int x0 : {0, 32}) {
        EXPECT_TRUE(near(colourAt(img, x0 + 2, 16), 250, 10, 20)) << x0;
        EXPECT_TRUE(near(colourAt(img, x0 + 29, 16), 30, 240, 40)) << x0;
    }
    SDL_FreeSurface(img);
}

TEST_F(SdlOffscreenTest, AnyTurnOrMirrorKeepsThePictureTheRightWayRound) {
    backend::Backend* sdl = testsupport::activateOffscreenBackend(128, 128);
    ASSERT_NE(sdl, nullptr);
    // Quarters: red, green on top; blue, white below.
    backend::Image quarters;
    quarters.width = quarters.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            static const unsigned char colours[4][4] = {
                {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
            const unsigned char* c = colours[(y >= 32) * 2 + (x >= 32)];
            quarters.rgba.insert(quarters.rgba.end(), c, c + 4);
        }
    backend::TextureId tex = sdl->createTexture(quarters);
    ASSERT_NE(tex, 0u);
    struct Corner {
        float x, y;
        int r, g, b;
    } corners[] = {{-16, 16, 255, 0, 0}, {16, 16, 0, 255, 0}, {-16, -16, 0, 0, 255}, {16, -16, 255, 255, 255}};
    struct Case {
        const char* name;
        float degrees, sx, sy;
    } cases[] = {{"upright", 0, 1, 1},    {"30", 30, 1, 1},          {"90", 90, 1, 1},
                 {"180", 180, 1, 1},      {"270", 270, 1, 1},        {"mirrored x", 0, -1, 1},
                 {"mirrored y", 0, 1, -1}, {"90 mirrored", 90, -1, 1}, {"stretched 90", 90, 1.5f, 0.75f}};
    CCRenderer* r = CCRenderer::sharedRenderer();
    for (const Case& c : cases) {
        float rad = c.degrees * 3.14159265f / 180, cs = std::cos(rad), sn = std::sin(rad);
        // Scale, then turn anticlockwise, then move to the middle of the frame.
        CCAffineTransform t = CCAffineTransformMake(cs * c.sx, sn * c.sx, -sn * c.sy, cs * c.sy, 64, 64);
        r->beginFrame();
        r->pushTransform(t);
        r->drawQuad(tex, CCRect(-32, -32, 64, 64), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
        r->popTransform();
        r->endFrame();
        std::string shot = tempPath("turned.png");
        ASSERT_TRUE(sdl->saveScreenshot(shot));
        SDL_Surface* img = IMG_Load(shot.c_str());
        ASSERT_NE(img, nullptr);
        for (const Corner& k : corners) {
            CCPoint p = CCPointApplyAffineTransform(CCPoint(k.x, k.y), t);
            Rgba got = colourAt(img, (int)p.x, 127 - (int)p.y);
            EXPECT_TRUE(std::abs(got.r - k.r) < 40 && std::abs(got.g - k.g) < 40 && std::abs(got.b - k.b) < 40)
                << c.name << " at " << k.x << "," << k.y << ": got " << (int)got.r << "," << (int)got.g << ","
                << (int)got.b;
        }
        SDL_FreeSurface(img);
    }
}

// Turned and scaled quads as the software renderer's own triangle filling draws them and as
// the backend draws them must agree: each pixel equal within
// a few levels, or (at edges, where sampling may fall a texel or a pixel apart) equal to one of
// the reference's pixels next to it. A wrong turn, mirror, colour, opacity, blend or clip fails.
// The window the SDL backend opened (the only one there is).
static SDL_Window* openedWindow() {
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// Turned quads drawn by the backend against the same triangles filled by SDL's own software
// renderer, into the off-screen frame and into a window drawn by the software renderer (the
// display-less "dummy" driver's, whose surface has no alpha), with bars beside or above the
// picture.
// The two tests of the sound library's loading need a process that has not loaded it yet: each
// is the only test of its suite, and ctest runs each suite (or each test) in a process of its
// own. Run after another test that made a sound, they have nothing to check and are skipped.
using SdlFirstSoundTest = SdlOffscreenTest;
using SdlFirstFrameSoundTest = SdlOffscreenTest;
#define SKIP_IF_AN_EARLIER_TEST_LOADED_THE_MIXER()                                       \
    if (!s_bMixerAtStart && backend::mixerLibraryLoaded())                               \
    GTEST_SKIP() << "an earlier test of this process loaded the sound library; run alone"

// The sound library comes with the first sound of a window, not with the program, the window or
// its first frame; an off-screen frame never loads it.
TEST_F(SdlFirstSoundTest, TheMixerIsLoadedWithTheFirstSoundOfAWindowOnly) {
    EXPECT_FALSE(s_bMixerAtStart);
    SKIP_IF_AN_EARLIER_TEST_LOADED_THE_MIXER();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "off-screen");
        if (window) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::unique_ptr<backend::Backend> owned = backend::createSdlBackend(!window);
        backend::Backend* sdl = owned.get();
        ASSERT_TRUE(sdl->openWindow("test", 64, 64));
        backend::setActiveBackend(std::move(owned));
        sdl->beginFrame();
        sdl->endFrame();
        sdl->stopAllEffects();
        sdl->setMusicVolume(0.5f);
        EXPECT_FALSE(sdl->isMusicPlaying());
        EXPECT_FALSE(backend::mixerLibraryLoaded());
        sdl->playEffect("no-such-sound.wav", false, 1.0f);
        EXPECT_EQ(backend::mixerLibraryLoaded(), window);
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
}

// Opening the sound device, with the mixer, takes longer than building the first screen: effects
// preloaded before the first frame wait for it to be shown, and are then loaded with the device
// beside the frames; the next sound asked for finds them.
TEST_F(SdlFirstFrameSoundTest, EffectsPreloadedBeforeTheFirstFrameWaitForIt) {
    EXPECT_FALSE(s_bMixerAtStart);
    SKIP_IF_AN_EARLIER_TEST_LOADED_THE_MIXER();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A WAV file of a tenth of a second of silence: 16-bit mono at 8 kHz.
    Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0x40, 0x06, 0, 0};
    wav.resize(wav.size() + 1600, 0);
    wav[4] = (unsigned char)((wav.size() - 8) & 0xff);
    wav[5] = (unsigned char)((wav.size() - 8) >> 8);
    const std::string path = writeFile("silence.wav", wav);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::unique_ptr<backend::Backend> owned = backend::createSdlBackend(false);
    backend::Backend* sdl = owned.get();
    ASSERT_TRUE(sdl->openWindow("test", 64, 64));
    backend::setActiveBackend(std::move(owned));
    sdl->stopAllEffects();
    sdl->preloadEffect(path);
    sdl->setEffectsVolume(0.5f);
    sdl->setMusicVolume(0.5f);
    EXPECT_FALSE(sdl->isMusicPlaying());
    EXPECT_FALSE(backend::mixerLibraryLoaded()) << "nothing of the sound before the first frame";
    sdl->beginFrame();
    sdl->endFrame();
    EXPECT_NE(sdl->playEffect(path, false, 1.0f), 0u) << "the preloaded effect plays";
    EXPECT_TRUE(backend::mixerLibraryLoaded());
    backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

void SdlOffscreenTest::inEveryDestination(void (SdlOffscreenTest::*check)(int, bool, int, int)) {
    const int kSize = 128;
    struct Destination {
        const char* name;
        bool window;
        int width, height;
    } destinations[] = {
        {"off-screen", false, kSize, kSize},
        {"window with bars beside", true, kSize + 40, kSize},
        {"window with bars above and below", true, kSize, kSize + 30},
    };
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (const Destination& dest : destinations) {
        SCOPED_TRACE(dest.name);
        (this->*check)(kSize, dest.window, dest.width, dest.height);
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
}

backend::Backend* SdlOffscreenTest::openDestination(int kSize, bool window, int width, int height, SDL_Window** win) {
    if (window) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::unique_ptr<backend::Backend> owned = backend::createSdlBackend(!window);
    backend::Backend* sdl = owned.get();
    if (!sdl->openWindow("test", width, height)) return nullptr;
    sdl->setDesignSize(CCSize(kSize, kSize));
    backend::setActiveBackend(std::move(owned));
    *win = window ? openedWindow() : nullptr;
    return window && !*win ? nullptr : sdl;
}

TEST_F(SdlOffscreenTest, TurnedQuadsMatchTheRenderersOwnFilling) {
    inEveryDestination(&SdlOffscreenTest::checkTurnedQuadsAgainstTheRenderer);
}

void SdlOffscreenTest::checkTurnedQuadsAgainstTheRenderer(int kSize, bool window, int width, int height) {
    SDL_Window* win = nullptr;
    backend::Backend* sdl = openDestination(kSize, window, width, height, &win);
    ASSERT_NE(sdl, nullptr);
    if (window) {
        SDL_RendererInfo info;
        ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(win), &info), 0);
        ASSERT_TRUE(info.flags & SDL_RENDERER_SOFTWARE);
    }
    // The picture's corner in the frame: the bars share what the design's shape leaves over.
    const int ox = (width - kSize) / 2, oy = (height - kSize) / 2;
    backend::Image image = steppedTexels();
    backend::TextureId tex = sdl->createTexture(image);
    ASSERT_NE(tex, 0u);

    // The reference has a pixel more on every side, so what lies next to the frame's edge can be
    // compared too: its pixel (x + 1, y + 1) is the frame's (x, y).
    SDL_Surface* ref = SDL_CreateRGBSurfaceWithFormat(0, kSize + 2, kSize + 2, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* refRenderer = SDL_CreateSoftwareRenderer(ref);
    ASSERT_NE(refRenderer, nullptr);
    SDL_Texture* refTex = referenceTexture(refRenderer, image);
    ASSERT_NE(refTex, nullptr);

    struct Case {
        const char* name;
        float degrees, sx, sy, cx, cy;  // scale, turn anticlockwise, centre (design, y up)
        Uint8 r, g, b, a;
        int clip[4];  // x, y (pixels, y down), w, h; w 0 for none
    } cases[] = {
        {"30", 30, 1, 1, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"45 twice as big", 45, 2, 2, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"90", 90, 1, 1, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"137 half size", 137, 0.5f, 0.5f, 60, 70, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"200 stretched", 200, 2.5f, 0.8f, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"-75 mirrored", -75, -1.5f, 1.5f, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"20 at half opacity", 20, 2, 2, 64, 64, 255, 255, 255, 128, {0, 0, 0, 0}},
        {"70 tinted", 70, 2, 2, 64, 64, 255, 128, 0, 255, {0, 0, 0, 0}},
        {"110 tinted, faint", 110, 2, 2, 64, 64, 100, 200, 255, 60, {0, 0, 0, 0}},
        {"33 clipped", 33, 3, 3, 64, 64, 255, 255, 255, 255, {40, 50, 30, 25}},
        {"250 clipped at an edge", 250, 3, 3, 64, 64, 255, 255, 255, 200, {0, 0, 64, 128}},
        {"15 over the left edge", 15, 3, 3, 5, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"160 over a corner", 160, 4, 4, 120, 124, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"80 huge", 80, 40, 40, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"10 wholly off", 10, 2, 2, -200, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"60 wholly below", 60, 2, 2, 64, 300, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"zero scale", 30, 0, 0, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"zero height", 30, 2, 0, 64, 64, 255, 255, 255, 255, {0, 0, 0, 0}},
        {"a tiny speck", 30, 0.01f, 0.01f, 64.5f, 64.5f, 255, 255, 255, 255, {0, 0, 0, 0}},
    };
    const Uint8 bg[4] = {40, 80, 120, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rad = c.degrees * 3.14159265f / 180, cs = std::cos(rad), sn = std::sin(rad);
        const float hw = image.width / 2.0f, hh = image.height / 2.0f;
        // Bottom-left, bottom-right, top-right, top-left, as the engine sends a quad.
        const float qx[4] = {-hw, hw, hw, -hw}, qy[4] = {-hh, -hh, hh, hh}, qu[4] = {0, 1, 1, 0}, qv[4] = {1, 1, 0, 0};
        backend::Vertex corner[4];
        for (int k = 0; k < 4; ++k) {
            float x = qx[k] * c.sx, y = qy[k] * c.sy;
            corner[k] =
                backend::Vertex{cs * x - sn * y + c.cx, sn * x + cs * y + c.cy, qu[k], qv[k], c.r, c.g, c.b, c.a};
        }
        backend::Vertex quad[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
        backend::Vertex back[4];
        const float bx[4] = {0, (float)kSize, (float)kSize, 0}, by[4] = {0, 0, (float)kSize, (float)kSize};
        for (int k = 0; k < 4; ++k) back[k] = backend::Vertex{bx[k], by[k], 0, 0, bg[0], bg[1], bg[2], bg[3]};
        backend::Vertex backQuad[6] = {back[0], back[1], back[2], back[0], back[2], back[3]};

        sdl->beginFrame();
        sdl->drawTriangles(0, backQuad, 6);
        const bool clipped = c.clip[2] > 0;
        CCRect clipRect((float)c.clip[0], (float)(kSize - c.clip[1] - c.clip[3]), (float)c.clip[2], (float)c.clip[3]);
        if (clipped) sdl->setClipRect(&clipRect);
        sdl->drawTriangles(tex, quad, 6);
        sdl->setClipRect(nullptr);
        sdl->endFrame();
        SDL_Surface* got = nullptr;
        if (window) {
            SDL_Surface* shown = SDL_GetWindowSurface(win);
            ASSERT_NE(shown, nullptr);
            ASSERT_FALSE(SDL_ISPIXELFORMAT_ALPHA(shown->format->format));  // as a window's surface usually is
            got = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0);
        } else {
            std::string shot = tempPath("turned_blit.png");
            ASSERT_TRUE(sdl->saveScreenshot(shot));
            SDL_Surface* loaded = IMG_Load(shot.c_str());
            ASSERT_NE(loaded, nullptr);
            got = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
        ASSERT_NE(got, nullptr);
        int barsDrawn = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (x >= ox && x < ox + kSize && y >= oy && y < oy + kSize) continue;
                Rgba b = colourAt(got, x, y);
                if (b.r || b.g || b.b) ++barsDrawn;
            }
        EXPECT_EQ(barsDrawn, 0) << "pixels drawn into the bars";

        SDL_RenderSetClipRect(refRenderer, nullptr);
        SDL_SetRenderDrawBlendMode(refRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(refRenderer, bg[0], bg[1], bg[2], bg[3]);
        SDL_RenderClear(refRenderer);
        SDL_Rect clip{c.clip[0] + 1, c.clip[1] + 1, c.clip[2], c.clip[3]};
        if (clipped) SDL_RenderSetClipRect(refRenderer, &clip);
        auto toSdl = [&](const backend::Vertex& v) {
            SDL_Vertex o;
            o.position = SDL_FPoint{v.x + 1, kSize - v.y + 1};
            o.color = SDL_Color{v.r, v.g, v.b, v.a};
            o.tex_coord = SDL_FPoint{v.u, v.v};
            return o;
        };
        std::vector<SDL_Vertex> fan;
        for (const backend::Vertex& v : quad) fan.push_back(toSdl(v));
        // At a right angle the renderer would take the two triangles for a plain copy: a corner
        // a thousandth of a pixel off keeps it filling them.
        for (SDL_Vertex& v : fan)
            if (v.tex_coord.x == 0 && v.tex_coord.y == 0) v.position.x += 0.001f;
        SDL_RenderGeometry(refRenderer, refTex, fan.data(), (int)fan.size(), nullptr, 0);
        SDL_RenderFlush(refRenderer);

        auto diff = [](SDL_Surface* a, int ax, int ay, SDL_Surface* b, int bx, int by) {
            Rgba p = colourAt(a, ax, ay), q = colourAt(b, bx, by);
            return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        };
        const int kLevels = 3;
        int drawn = 0, shifted = 0, wrong = 0;
        std::string firstWrong;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                Rgba r = colourAt(ref, x + 1, y + 1);
                if (r.r != bg[0] || r.g != bg[1] || r.b != bg[2]) ++drawn;
                if (diff(got, x + ox, y + oy, ref, x + 1, y + 1) <= kLevels) continue;
                bool nextTo = false;
                for (int dy = -1; dy <= 1 && !nextTo; ++dy)
                    for (int dx = -1; dx <= 1 && !nextTo; ++dx) {
                        nextTo = diff(got, x + ox, y + oy, ref, x + 1 + dx, y + 1 + dy) <= kLevels;
                    }
                if (nextTo) {
                    ++shifted;
                } else if (wrong++ == 0) {
                    Rgba g = colourAt(got, x + ox, y + oy), r2 = colourAt(ref, x + 1, y + 1);
                    firstWrong = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(g.r) + "," +
                                 std::to_string(g.g) + "," + std::to_string(g.b) + " want " + std::to_string(r2.r) +
                                 "," + std::to_string(r2.g) + "," + std::to_string(r2.b);
                }
            }
        EXPECT_EQ(wrong, 0) << "first at " << firstWrong;
        // Off by a pixel at the edges only: a small share of what was drawn.
        EXPECT_LE(shifted, drawn / 4 + 8) << "of " << drawn;
        SDL_FreeSurface(got);
    }
    SDL_DestroyTexture(refTex);
    SDL_DestroyRenderer(refRenderer);
    SDL_FreeSurface(ref);
}

// Upright quads against SDL's own copy of the same texels: drawn a texel a pixel they join the
// blitter's queue and must show every texel where the copy puts it, blended within a few levels;
// scaled ones must show what the renderer's smooth copy of the same quad shows, within as few.
// Several quads of one call (a label's glyphs) between drawings of other kinds keep their order.
TEST_F(SdlOffscreenTest, UprightQuadsMatchTheRenderersOwnCopy) {
    inEveryDestination(&SdlOffscreenTest::checkUprightQuadsAgainstTheRenderer);
}

void SdlOffscreenTest::checkUprightQuadsAgainstTheRenderer(int kSize, bool window, int width, int height) {
    SDL_Window* win = nullptr;
    backend::Backend* sdl = openDestination(kSize, window, width, height, &win);
    ASSERT_NE(sdl, nullptr);
    // The picture's corner in the frame: the bars share what the design's shape leaves over.
    const int ox = (width - kSize) / 2, oy = (height - kSize) / 2;
    backend::Image image = noisyTexels();
    backend::TextureId tex = sdl->createTexture(image);
    ASSERT_NE(tex, 0u);

    // The reference is drawn in as large a frame, into the same rectangle of it: the renderer
    // clips at that rectangle's edges otherwise than at the frame's.
    SDL_Surface* ref = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* refRenderer = SDL_CreateSoftwareRenderer(ref);
    ASSERT_NE(refRenderer, nullptr);
    const SDL_Rect viewport{ox, oy, kSize, kSize};
    SDL_RenderSetViewport(refRenderer, &viewport);
    SDL_Texture* refTex = referenceTexture(refRenderer, image);
    ASSERT_NE(refTex, nullptr);
    SDL_SetTextureScaleMode(refTex, SDL_ScaleModeLinear);

    struct Copy {
        float x, y;          // the quad's bottom-left corner (design, y up)
        int sx, sy, sw, sh;  // the texels shown (x, y down)
        float scale;
        Uint8 r, g, b, a;
        float scaleY = 0;    // down, where not scale
        float nudge0 = 0, nudge1 = 0;  // texels added to the texel coordinates of the first and last texels
    };
    struct Case {
        const char* name;
        std::vector<Copy> copies;  // drawn in one call
        bool turnedBetween;        // a turned quad drawn between this call and the one before
        SDL_Rect clip = {0, 0, 0, 0};  // pixels, y down; none where empty
    } cases[] = {
        {"whole, at whole pixels", {{30, 40, 0, 0, 24, 20, 1, 255, 255, 255, 255}}, false},
        {"whole, between pixels", {{30.6f, 40.3f, 0, 0, 24, 20, 1, 255, 255, 255, 255}}, false},
        {"a frame of a sheet", {{50, 60, 3, 5, 17, 12, 1, 255, 255, 255, 255}}, false},
        {"a row of glyphs", {{10, 90, 0, 0, 8, 20, 1, 255, 255, 255, 255}, {18, 90, 8, 0, 8, 20, 1, 255, 255, 255, 255},
                             {26, 90, 16, 0, 8, 20, 1, 255, 255, 255, 255}}, true},
        {"tinted and faint", {{64, 20, 0, 0, 24, 20, 1, 255, 128, 40, 120}}, false},
        {"over the left and top edges", {{-10, 118, 0, 0, 24, 20, 1, 255, 255, 255, 255}}, true},
        {"twice as big: the smooth copy", {{20, 20, 0, 0, 24, 20, 2, 255, 255, 255, 255}}, false},
        {"copies and smooth copies among them, each over the one before",
         {{10, 10, 0, 0, 24, 20, 1, 255, 255, 255, 255}, {20, 15, 0, 0, 24, 20, 1.5f, 255, 255, 255, 255},
          {30, 25, 3, 5, 17, 12, 1, 255, 200, 100, 200}, {40, 30, 0, 0, 24, 20, 1, 255, 255, 255, 255},
          {45, 35, 3, 5, 17, 12, 2, 255, 255, 255, 255}, {50, 40, 0, 0, 8, 20, 1, 255, 255, 255, 255}},
         true},
        {"scaled by fractions, between pixels", {{20.4f, 30.7f, 0, 0, 24, 20, 1.37f, 255, 255, 255, 255}}, true},
        {"shrunk, stretched unevenly", {{60.5f, 70.2f, 3, 5, 17, 12, 0.6f, 255, 255, 255, 255, 1.9f}}, false},
        {"scaled, tinted and faint", {{30.25f, 50.5f, 0, 0, 24, 20, 1.3f, 200, 100, 255, 90}}, true},
        {"a few texels scaled up many times", {{40, 40, 10, 13, 3, 3, 13.3f, 255, 255, 255, 255}}, false},
        {"scaled, its texel coordinates off whole texels",
         {{30.5f, 40.5f, 3, 5, 17, 12, 1.55f, 255, 255, 255, 255, 0, 0.9f, 0.1f},
          {70, 40, 3, 5, 17, 12, 1.55f, 255, 255, 255, 255, 0, -0.001f, -0.001f}},
         false},
        {"scaled over the right and bottom edges", {{110.5f, 3.5f, 0, 0, 24, 20, 1.25f, 255, 255, 255, 255}}, true},
        {"scaled in a clip, and cut by it on every side",
         {{30, 30, 0, 0, 24, 20, 1.8f, 255, 255, 255, 255}, {75.3f, 30, 3, 5, 17, 12, 1.63f, 255, 200, 100, 255},
          {12.6f, 60, 0, 0, 24, 20, 1.37f, 255, 255, 255, 255}, {40, 95.2f, 2, 1, 20, 18, 1.71f, 255, 255, 255, 255},
          {50, 10.7f, 0, 0, 24, 20, 1.45f, 255, 255, 255, 255}},
         true, {20, 20, 70, 90}},
        {"a row of scaled glyphs, one past the edge, over copies and turned quads",
         {{10, 60, 0, 0, 8, 20, 1.5f, 255, 255, 255, 255}, {22, 60, 8, 0, 8, 20, 1.5f, 255, 255, 255, 255},
          {-6, 62, 16, 0, 8, 20, 1.5f, 255, 255, 255, 255}, {2, 64, 0, 0, 8, 20, 1.5f, 255, 255, 255, 255},
          {58, 62, 0, 0, 24, 20, 1, 255, 255, 255, 255}, {64, 60, 8, 0, 8, 20, 1.5f, 128, 255, 255, 200}},
         true},
    };
    const Uint8 bg[4] = {40, 80, 120, 255};
    auto quadOf = [&](const Copy& c, backend::Vertex out[6]) {
        const float w = c.sw * c.scale, h = c.sh * (c.scaleY ? c.scaleY : c.scale);
        const float u0 = (c.sx + c.nudge0) / image.width, u1 = (c.sx + c.sw + c.nudge1) / image.width;
        const float v0 = (c.sy + c.nudge0) / image.height, v1 = (c.sy + c.sh + c.nudge1) / image.height;
        const backend::Vertex bl{c.x, c.y, u0, v1, c.r, c.g, c.b, c.a}, br{c.x + w, c.y, u1, v1, c.r, c.g, c.b, c.a},
            tr{c.x + w, c.y + h, u1, v0, c.r, c.g, c.b, c.a}, tl{c.x, c.y + h, u0, v0, c.r, c.g, c.b, c.a};
        const backend::Vertex q[6] = {bl, br, tr, bl, tr, tl};
        std::copy(q, q + 6, out);
    };
    // A small turned quad over the middle of the first copy of a case, drawn before the case.
    backend::Vertex turned[6];
    {
        const float cx = 64, cy = 64, r = 6;
        const backend::Vertex a{cx, cy - r, 0, 1, 255, 255, 255, 255}, b{cx + r, cy, 1, 1, 255, 255, 255, 255},
            c{cx, cy + r, 1, 0, 255, 255, 255, 255}, d{cx - r, cy, 0, 0, 255, 255, 255, 255};
        const backend::Vertex q[6] = {a, b, c, a, c, d};
        std::copy(q, q + 6, turned);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<backend::Vertex> quads(6 * c.copies.size());
        for (size_t k = 0; k < c.copies.size(); ++k) quadOf(c.copies[k], &quads[6 * k]);
        backend::Vertex back[6];
        {
            const backend::Vertex bl{0, 0, 0, 0, bg[0], bg[1], bg[2], bg[3]}, br{(float)kSize, 0, 0, 0, bg[0], bg[1], bg[2], bg[3]},
                tr{(float)kSize, (float)kSize, 0, 0, bg[0], bg[1], bg[2], bg[3]}, tl{0, (float)kSize, 0, 0, bg[0], bg[1], bg[2], bg[3]};
            const backend::Vertex q[6] = {bl, br, tr, bl, tr, tl};
            std::copy(q, q + 6, back);
        }
        sdl->beginFrame();
        sdl->drawTriangles(0, back, 6);
        if (c.turnedBetween) sdl->drawTriangles(tex, turned, 6);
        const bool clipped = c.clip.w > 0;
        const CCRect clipRect((float)c.clip.x, (float)(kSize - c.clip.y - c.clip.h), (float)c.clip.w, (float)c.clip.h);
        if (clipped) sdl->setClipRect(&clipRect);
        sdl->drawTriangles(tex, quads.data(), (int)quads.size());
        sdl->setClipRect(nullptr);
        sdl->endFrame();
        SDL_Surface* got = nullptr;
        if (window) {
            SDL_Surface* shown = SDL_GetWindowSurface(win);
            ASSERT_NE(shown, nullptr);
            got = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0);
        } else {
            std::string shot = tempPath("upright_copy.png");
            ASSERT_TRUE(sdl->saveScreenshot(shot));
            SDL_Surface* loaded = IMG_Load(shot.c_str());
            ASSERT_NE(loaded, nullptr);
            got = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
        ASSERT_NE(got, nullptr);

        // The reference: the background, the turned quad as the backend drew it (its own
        // pixels, compared elsewhere), then each copy by the renderer at the whole pixels the
        // quad's corners fall in.
        SDL_SetRenderDrawBlendMode(refRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(refRenderer, bg[0], bg[1], bg[2], bg[3]);
        SDL_RenderClear(refRenderer);
        SDL_RenderFlush(refRenderer);
        std::vector<bool> turnedPixel(kSize * kSize, false);
        if (c.turnedBetween) {
            // The turned quad's pixels are taken from the backend's frame where no copy covers
            // them, and left out of the comparison.
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const int dx = std::abs(x - 64), dy = std::abs(y - 64);
                    if (dx + dy <= 8) turnedPixel[y * kSize + x] = true;
                }
        }
        if (clipped) SDL_RenderSetClipRect(refRenderer, &c.clip);
        for (const Copy& k : c.copies) {
            if (k.scale != 1) {
                // The renderer's own copy of the quad, given as the backend used to give it.
                backend::Vertex q[6];
                quadOf(k, q);
                SDL_Vertex v[4];
                for (int j = 0; j < 4; ++j) {
                    const backend::Vertex& from = q[j < 3 ? j : 5];
                    v[j].position = SDL_FPoint{from.x, kSize - from.y};
                    v[j].color = SDL_Color{from.r, from.g, from.b, from.a};
                    v[j].tex_coord = SDL_FPoint{from.u, from.v};
                }
                const int indices[6] = {0, 1, 3, 1, 2, 3};
                SDL_RenderGeometry(refRenderer, refTex, v, 4, indices, 6);
                continue;
            }
            SDL_Rect src{k.sx, k.sy, k.sw, k.sh};
            SDL_Rect dst{(int)std::floor(k.x), (int)std::floor(kSize - (k.y + k.sh)), k.sw, k.sh};
            SDL_SetTextureColorMod(refTex, k.r, k.g, k.b);
            SDL_SetTextureAlphaMod(refTex, k.a);
            SDL_RenderCopy(refRenderer, refTex, &src, &dst);
        }
        SDL_RenderFlush(refRenderer);
        SDL_RenderSetClipRect(refRenderer, nullptr);

        int drawn = 0, wrong = 0;
        std::string firstWrong;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (turnedPixel[y * kSize + x]) continue;
                const Rgba g = colourAt(got, x + ox, y + oy), r = colourAt(ref, x + ox, y + oy);
                if (r.r != bg[0] || r.g != bg[1] || r.b != bg[2]) ++drawn;
                if (std::max({std::abs(g.r - r.r), std::abs(g.g - r.g), std::abs(g.b - r.b)}) <= 3) continue;
                if (wrong++ == 0)
                    firstWrong = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(g.r) + "," +
                                 std::to_string(g.g) + "," + std::to_string(g.b) + " want " + std::to_string(r.r) +
                                 "," + std::to_string(r.g) + "," + std::to_string(r.b);
            }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(wrong, 0) << "first at " << firstWrong << " of " << drawn << " drawn";
        SDL_FreeSurface(got);
    }
    SDL_DestroyTexture(refTex);
    SDL_DestroyRenderer(refRenderer);
    SDL_FreeSurface(ref);
}

// Scaled quads that a clip rectangle, the picture's edge or the frame's edge cuts: the renderer
// scales only the part left of such a quad, from the texels it keeps, and the backend must draw
// what the renderer draws, within a few levels, whichever way it draws them.
TEST_F(SdlOffscreenTest, CutScaledQuadsMatchTheRenderersOwnCopy) {
    inEveryDestination(&SdlOffscreenTest::checkCutScaledQuadsAgainstTheRenderer);
}

void SdlOffscreenTest::checkCutScaledQuadsAgainstTheRenderer(int kSize, bool window, int width, int height) {
    SDL_Window* win = nullptr;
    backend::Backend* sdl = openDestination(kSize, window, width, height, &win);
    ASSERT_NE(sdl, nullptr);
    const int ox = (width - kSize) / 2, oy = (height - kSize) / 2;
    backend::Image image = noisyTexels();
    backend::TextureId tex = sdl->createTexture(image);
    ASSERT_NE(tex, 0u);
    SDL_Surface* ref = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* refRenderer = SDL_CreateSoftwareRenderer(ref);
    ASSERT_NE(refRenderer, nullptr);
    const SDL_Rect viewport{ox, oy, kSize, kSize};
    SDL_RenderSetViewport(refRenderer, &viewport);
    SDL_Texture* refTex = referenceTexture(refRenderer, image);
    ASSERT_NE(refTex, nullptr);
    SDL_SetTextureScaleMode(refTex, SDL_ScaleModeLinear);

    unsigned int seed = 5;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)n);
    };
    const Uint8 bg[4] = {40, 80, 120, 255};
    const int kFrames = 40, kQuads = 6;
    for (int frame = 0; frame < kFrames; ++frame) {
        struct Quad {
            backend::Vertex v[6];
            SDL_Rect clip;  // pixels, y down; none where empty
        } quads[kQuads];
        for (Quad& q : quads) {
            // Texels of the texture, scaled by 0.4 to 3.2 across and down, anywhere over the picture.
            const int tx = next(20), ty = next(16), tw = 1 + next(24 - tx), th = 1 + next(20 - ty);
            const float w = tw * (0.4f + next(281) / 100.0f), h = th * (0.4f + next(281) / 100.0f);
            const float x = next(kSize + 40) - 30 + next(100) / 100.0f, y = next(kSize + 40) - 30 + next(100) / 100.0f;
            const bool tinted = next(3) == 0;
            const Uint8 r = tinted ? (Uint8)next(256) : 255, g = tinted ? (Uint8)next(256) : 255,
                        b = tinted ? (Uint8)next(256) : 255, a = tinted ? (Uint8)(40 + next(216)) : 255;
            const float u0 = (float)tx / image.width, u1 = (float)(tx + tw) / image.width;
            const float v0 = (float)ty / image.height, v1 = (float)(ty + th) / image.height;
            const backend::Vertex bl{x, y, u0, v1, r, g, b, a}, br{x + w, y, u1, v1, r, g, b, a},
                tr{x + w, y + h, u1, v0, r, g, b, a}, tl{x, y + h, u0, v0, r, g, b, a};
            const backend::Vertex six[6] = {bl, br, tr, bl, tr, tl};
            std::copy(six, six + 6, q.v);
            q.clip = SDL_Rect{0, 0, 0, 0};
            if (next(4) != 0) {
                q.clip.x = next(kSize - 8);
                q.clip.y = next(kSize - 8);
                q.clip.w = 1 + next(kSize - q.clip.x);
                q.clip.h = 1 + next(kSize - q.clip.y);
            }
        }
        backend::Vertex back[6];
        {
            const backend::Vertex bl{0, 0, 0, 0, bg[0], bg[1], bg[2], bg[3]},
                br{(float)kSize, 0, 0, 0, bg[0], bg[1], bg[2], bg[3]},
                tr{(float)kSize, (float)kSize, 0, 0, bg[0], bg[1], bg[2], bg[3]},
                tl{0, (float)kSize, 0, 0, bg[0], bg[1], bg[2], bg[3]};
            const backend::Vertex q[6] = {bl, br, tr, bl, tr, tl};
            std::copy(q, q + 6, back);
        }
        sdl->beginFrame();
        sdl->drawTriangles(0, back, 6);
        for (const Quad& q : quads) {
            const CCRect clipRect((float)q.clip.x, (float)(kSize - q.clip.y - q.clip.h), (float)q.clip.w,
                                  (float)q.clip.h);
            sdl->setClipRect(q.clip.w > 0 ? &clipRect : nullptr);
            sdl->drawTriangles(tex, q.v, 6);
        }
        sdl->setClipRect(nullptr);
        sdl->endFrame();
        SDL_Surface* got = nullptr;
        if (window) {
            SDL_Surface* shown = SDL_GetWindowSurface(win);
            ASSERT_NE(shown, nullptr);
            got = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0);
        } else {
            std::string shot = tempPath("cut_scaled.png");
            ASSERT_TRUE(sdl->saveScreenshot(shot));
            SDL_Surface* loaded = IMG_Load(shot.c_str());
            ASSERT_NE(loaded, nullptr);
            got = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
        ASSERT_NE(got, nullptr);

        // The reference: black bars, the background, then each quad given to the renderer as the
        // backend used to give it.
        SDL_RenderSetClipRect(refRenderer, nullptr);
        SDL_SetRenderDrawBlendMode(refRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(refRenderer, 0, 0, 0, 255);
        SDL_RenderClear(refRenderer);
        SDL_SetRenderDrawColor(refRenderer, bg[0], bg[1], bg[2], bg[3]);
        SDL_RenderFillRect(refRenderer, nullptr);
        for (const Quad& q : quads) {
            SDL_RenderSetClipRect(refRenderer, q.clip.w > 0 ? &q.clip : nullptr);
            SDL_Vertex v[4];
            for (int j = 0; j < 4; ++j) {
                const backend::Vertex& from = q.v[j < 3 ? j : 5];
                v[j].position = SDL_FPoint{from.x, kSize - from.y};
                v[j].color = SDL_Color{from.r, from.g, from.b, from.a};
                v[j].tex_coord = SDL_FPoint{from.u, from.v};
            }
            const int indices[6] = {0, 1, 3, 1, 2, 3};
            SDL_RenderGeometry(refRenderer, refTex, v, 4, indices, 6);
        }
        SDL_RenderFlush(refRenderer);

        int wrong = 0;
        std::string firstWrong;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgba g = colourAt(got, x, y), r = colourAt(ref, x, y);
                if (std::max({std::abs(g.r - r.r), std::abs(g.g - r.g), std::abs(g.b - r.b)}) <= 3) continue;
                if (wrong++ == 0)
                    firstWrong = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(g.r) + "," +
                                 std::to_string(g.g) + "," + std::to_string(g.b) + " want " + std::to_string(r.r) +
                                 "," + std::to_string(r.g) + "," + std::to_string(r.b);
            }
        EXPECT_EQ(wrong, 0) << "frame " << frame << ", first at " << firstWrong;
        SDL_FreeSurface(got);
    }
    SDL_DestroyTexture(refTex);
    SDL_DestroyRenderer(refRenderer);
    SDL_FreeSurface(ref);
}

// A sprite sheet 1024 or 2048 texels wide is kept with its rows a little further apart than its
// width, which the renderer can't read. Such a texture draws the very pixels of one whose rows
// lie close (an opaque one, whose texels are the same where both are shown) every way it is
// drawn, at the right end of its rows too, next to what lies past them: turned quads, copies and
// scaled copies by the blitter, and quads the renderer draws itself (colours blended across a
// quad), also after the copy the renderer reads has been let go, unused for a while, and made
// again.
TEST_F(SdlOffscreenTest, TexturesWithRowsApartDrawTheirOwnTexelsEveryWay) {
    const int kSize = 128;
    backend::Backend* sdl = testsupport::activateOffscreenBackend(kSize, kSize);
    ASSERT_NE(sdl, nullptr);
    // Blocks of 24 columns, each in a blue of its own, red and green stepping within; the same
    // with one clear texel, far from every quad, which makes the texture one with rows apart.
    backend::Image opaque, apart;
    opaque.width = 1024;
    opaque.height = 24;
    for (int y = 0; y < opaque.height; ++y)
        for (int x = 0; x < opaque.width; ++x)
            opaque.rgba.insert(opaque.rgba.end(), {(Uint8)(x % 24 * 10), (Uint8)(y * 10), (Uint8)(x / 24 * 37), 255});
    apart = opaque;
    apart.rgba[(10 * 1024 + 500) * 4 + 3] = 0;
    const backend::TextureId textures[2] = {sdl->createTexture(opaque), sdl->createTexture(apart)};
    ASSERT_NE(textures[0], 0u);
    ASSERT_NE(textures[1], 0u);

    struct Case {
        const char* name;
        int texel;             // the first of the 24 columns shown, all rows
        float degrees, scale;  // turned anticlockwise about the middle of the picture
        bool blended;          // its corners' colours differ: drawn by the renderer
    } cases[] = {
        {"copied at the right end", 1000, 0, 1, false},
        {"copied at the left end", 0, 0, 1, false},
        {"scaled at the right end", 1000, 0, 2.5f, false},
        {"turned at the right end", 1000, 30, 2, false},
        {"turned steeply", 300, 110, 3, false},
        {"blended at the right end", 1000, 0, 2, true},
        {"blended and turned", 1000, 60, 2, true},
    };
    auto draw = [&](const Case& c, backend::TextureId tex) {
        const float rad = c.degrees * 3.14159265f / 180, cs = std::cos(rad), sn = std::sin(rad), h = 12 * c.scale;
        const float qx[4] = {-h, h, h, -h}, qy[4] = {-h, -h, h, h};
        const float u0 = c.texel / 1024.0f, u1 = (c.texel + 24) / 1024.0f, qu[4] = {u0, u1, u1, u0},
                    qv[4] = {1, 1, 0, 0};
        backend::Vertex corner[4];
        for (int k = 0; k < 4; ++k) {
            const Uint8 shade = c.blended && k == 2 ? 90 : 255;
            corner[k] = backend::Vertex{cs * qx[k] - sn * qy[k] + 64, sn * qx[k] + cs * qy[k] + 64, qu[k], qv[k],
                                        255, shade, 255, 255};
        }
        const backend::Vertex quad[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
        const backend::Vertex bl{0, 0, 0, 0, 40, 80, 120, 255}, br{(float)kSize, 0, 0, 0, 40, 80, 120, 255},
            tr{(float)kSize, (float)kSize, 0, 0, 40, 80, 120, 255}, tl{0, (float)kSize, 0, 0, 40, 80, 120, 255};
        const backend::Vertex back[6] = {bl, br, tr, bl, tr, tl};
        sdl->beginFrame();
        sdl->drawTriangles(0, back, 6);
        sdl->drawTriangles(tex, quad, 6);
        sdl->endFrame();
        std::string shot = tempPath("rows_apart.png");
        EXPECT_TRUE(sdl->saveScreenshot(shot));
        return IMG_Load(shot.c_str());
    };
    auto compare = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        SDL_Surface* shots[2] = {draw(c, textures[0]), draw(c, textures[1])};
        ASSERT_NE(shots[0], nullptr);
        ASSERT_NE(shots[1], nullptr);
        int drawn = 0, differing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                drawn += !near(colourAt(shots[0], x, y), 40, 80, 120);
                differing += pixelAt(shots[0], x, y) != pixelAt(shots[1], x, y);
            }
        EXPECT_GT(drawn, 400);
        EXPECT_EQ(differing, 0);
        SDL_FreeSurface(shots[0]);
        SDL_FreeSurface(shots[1]);
    };
    for (const Case& c : cases) compare(c);
    // Frames without the renderer drawing it let its copy go; then it is drawn again.
    for (int frame = 0; frame < 40; ++frame) SDL_FreeSurface(draw(cases[3], textures[1]));
    compare(cases[6]);
    sdl->destroyTexture(textures[1]);  // with its copy
}

TEST_F(SdlOffscreenTest, EventsBecomeInput) {
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
    ASSERT_TRUE(sdl->openWindow("test", 640, 384));
    sdl->setDesignSize(CCSize(1280, 768));
    std::vector<backend::InputEvent> drain;
    sdl->pollInput(drain);

    auto mouse = pushMouse;
    auto key = [](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    };
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    mouse(SDL_MOUSEMOTION, 5, 5);  // not pressed: no touch
    mouse(SDL_MOUSEBUTTONDOWN, 320, 96);
    mouse(SDL_MOUSEMOTION, 330, 100);
    mouse(SDL_MOUSEBUTTONUP, 0, 384);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "中文");
    SDL_PushEvent(&text);
    key(SDLK_RETURN);
    key(SDLK_BACKSPACE);
    key(SDLK_ESCAPE);
    key(SDLK_a);  // letters arrive as text, not as keys
    // Minimised is the background, restored the foreground (once each); focus moving away and
    // back changes nothing.
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_HIDDEN);
    window(SDL_WINDOWEVENT_RESTORED);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Focus lost while the button is down cancels the touch.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    mouse(SDL_MOUSEBUTTONUP, 100, 100);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    std::vector<backend::InputEvent> in;
    sdl->pollInput(in);
    std::vector<InputKind> kinds;
    for (const backend::InputEvent& e : in) kinds.push_back(e.kind);
    std::vector<InputKind> expected = {InputKind::TouchBegan,   InputKind::TouchMoved,     InputKind::TouchEnded,
                                       InputKind::InsertText,   InputKind::InsertText,     InputKind::DeleteBackward,
                                       InputKind::KeyBack,      InputKind::EnterBackground, InputKind::EnterForeground,
                                       InputKind::TouchBegan,   InputKind::TouchCancelled, InputKind::Quit};
    ASSERT_EQ(kinds, expected);
    // Window pixels to design space, y up.
    EXPECT_EQ(in[0].id, 1);
    EXPECT_FLOAT_EQ(in[0].x, 640);
    EXPECT_FLOAT_EQ(in[0].y, 768 - 192);
    EXPECT_FLOAT_EQ(in[1].x, 660);
    EXPECT_FLOAT_EQ(in[2].x, 0);
    EXPECT_FLOAT_EQ(in[2].y, 0);
    EXPECT_EQ(in[3].text, "中文");
    EXPECT_EQ(in[4].text, "\n");
}

TEST_F(SdlOffscreenTest, MissingFilesGiveNothingAndNoCrash) {
    std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
    ASSERT_TRUE(sdl->openWindow("test", 32, 32));
    int w = -1, h = -1;
    EXPECT_EQ(sdl->loadTexture(tempPath("absent.png"), &w, &h), 0u);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(sdl->loadTexture(writeFile("corrupt.png", cut(png(4, 4), 30)), &w, &h), 0u);
    // An image written by the image library loads with its size.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 32, SDL_PIXELFORMAT_RGBA32);
    std::string ok = tempPath("small.png");
    ASSERT_EQ(IMG_SavePNG(s, ok.c_str()), 0);
    SDL_FreeSurface(s);
    EXPECT_NE(sdl->loadTexture(ok, &w, &h), 0u);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    // Off-screen there is no sound device and no browser: nothing plays, nothing opens.
    EXPECT_EQ(sdl->playEffect(tempPath("absent.mp3"), false, 1), 0u);
    sdl->playMusic(tempPath("absent.mp3"), true, 1);
    EXPECT_FALSE(sdl->isMusicPlaying());
    sdl->openURL("http://127.0.0.1/");
    backend::Image bad;
    bad.width = 4;
    bad.height = 4;
    bad.rgba.resize(10);  // fewer bytes than the size says
    EXPECT_EQ(sdl->createTexture(bad), 0u);
}

// A window of another shape than the design shows the whole design space at its aspect, in the
// middle, with black bars beside or above it; mouse positions are mapped through the same
// rectangle, and a press on a bar begins no touch.
TEST_F(SdlOffscreenTest, KeepsTheDesignAspectWithBarsAndMapsTouchesThrough) {
    struct Case {
        int w, h;
        SDL_Rect picture;  // where the design space lands, in pixels
    } cases[] = {
        {1280, 768, {0, 0, 1280, 768}},   // the design's own shape: no bars
        {640, 384, {0, 0, 640, 384}},     // smaller, same shape
        {1000, 768, {0, 84, 1000, 600}},  // narrower: bars above and below
        {1600, 768, {160, 0, 1280, 768}}, // wider: bars left and right
        {641, 600, {0, 107, 641, 385}},   // odd sizes round to whole pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
        ASSERT_TRUE(sdl->openWindow("test", c.w, c.h));
        sdl->setDesignSize(CCSize(1280, 768));
        std::vector<backend::InputEvent> in;
        sdl->pollInput(in);

        // The whole design space in white, and a red square in its top-left design corner.
        sdl->beginFrame();
        auto quad = [&](float x0, float y0, float x1, float y1, Uint8 g) {
            backend::Vertex v[6] = {{x0, y0, 0, 1, 255, g, g, 255}, {x1, y0, 1, 1, 255, g, g, 255},
                                    {x1, y1, 1, 0, 255, g, g, 255}, {x0, y0, 0, 1, 255, g, g, 255},
                                    {x1, y1, 1, 0, 255, g, g, 255}, {x0, y1, 0, 0, 255, g, g, 255}};
            sdl->drawTriangles(0, v, 6);
        };
        quad(0, 0, 1280, 768, 255);
        quad(0, 668, 100, 768, 0);
        // A clip is in design space too: a full quad clipped to the bottom-right corner.
        const CCRect corner(1180, 0, 100, 100);
        sdl->setClipRect(&corner);
        backend::Vertex blue[6] = {{0, 0, 0, 1, 0, 0, 255, 255},      {1280, 0, 1, 1, 0, 0, 255, 255},
                                   {1280, 768, 1, 0, 0, 0, 255, 255}, {0, 0, 0, 1, 0, 0, 255, 255},
                                   {1280, 768, 1, 0, 0, 0, 255, 255}, {0, 768, 0, 0, 0, 0, 255, 255}};
        sdl->drawTriangles(0, blue, 6);
        sdl->setClipRect(nullptr);
        sdl->endFrame();
        const std::string shot = tempPath("aspect.png");
        ASSERT_TRUE(sdl->saveScreenshot(shot));
        SDL_Surface* img = IMG_Load(shot.c_str());
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(img->w, c.w);
        ASSERT_EQ(img->h, c.h);
        const SDL_Rect& r = c.picture;
        EXPECT_TRUE(near(colourAt(img, r.x + r.w / 2, r.y + r.h / 2), 255, 255, 255));
        EXPECT_TRUE(near(colourAt(img, r.x + r.w - 2, r.y + r.h - 2), 0, 0, 255));
        EXPECT_TRUE(near(colourAt(img, r.x + r.w - 2, r.y + r.h / 2), 255, 255, 255));
        EXPECT_TRUE(near(colourAt(img, r.x + 2, r.y + 2), 255, 0, 0));  // the picture's corner, not the window's
        if (r.x > 0) {
            EXPECT_TRUE(near(colourAt(img, r.x - 1, c.h / 2), 0, 0, 0));
            EXPECT_TRUE(near(colourAt(img, r.x + r.w, c.h / 2), 0, 0, 0));
        }
        if (r.y > 0) {
            EXPECT_TRUE(near(colourAt(img, c.w / 2, r.y - 1), 0, 0, 0));
            EXPECT_TRUE(near(colourAt(img, c.w / 2, r.y + r.h), 0, 0, 0));
        }
        SDL_FreeSurface(img);

        auto mouse = pushMouse;
        // A press on a bar (or on the edge of a window without bars) begins nothing.
        mouse(SDL_MOUSEBUTTONDOWN, r.x > 0 ? r.x / 2 : c.w / 2, r.y > 0 ? r.y / 2 : -1);
        mouse(SDL_MOUSEBUTTONUP, 0, 0);
        // The picture's centre is the design's centre; its corners are the design's corners;
        // a drag out over a bar stays on the picture's edge.
        mouse(SDL_MOUSEBUTTONDOWN, r.x + r.w / 2, r.y + r.h / 2);
        mouse(SDL_MOUSEMOTION, r.x, r.y + r.h - 1);
        mouse(SDL_MOUSEMOTION, c.w + 50, -50);
        mouse(SDL_MOUSEBUTTONUP, r.x + r.w - 1, r.y);
        in.clear();
        sdl->pollInput(in);
        ASSERT_EQ(in.size(), 4u);
        EXPECT_EQ(in[0].kind, InputKind::TouchBegan);
        const double px = 1.5 * 1280.0 / r.w, py = 1.5 * 768.0 / r.h;  // a pixel and a half
        EXPECT_NEAR(in[0].x, 640, px);
        EXPECT_NEAR(in[0].y, 384, py);
        EXPECT_NEAR(in[1].x, 0, px);
        EXPECT_NEAR(in[1].y, 0, py);
        EXPECT_FLOAT_EQ(in[2].x, 1280);
        EXPECT_FLOAT_EQ(in[2].y, 768);
        EXPECT_EQ(in[3].kind, InputKind::TouchEnded);
        EXPECT_NEAR(in[3].x, 1280, px);
        EXPECT_NEAR(in[3].y, 768, py);
    }
}

// Images are drawn the same whatever form they arrive in: an opaque file (RGB PNG, JPEG, a
// palette), opaque and translucent pixels built in memory, at full and at half opacity, over a
// coloured background. Each pixel of the frame is the source blended over the background as
// straight alpha says, within one level where nothing shows through.
TEST_F(SdlOffscreenTest, EveryImageFormDrawsItsOwnPixelsOverTheBackground) {
    const int W = 64, H = 32;
    backend::Backend* sdl = testsupport::activateOffscreenBackend(W, H);
    ASSERT_NE(sdl, nullptr);

    // A pattern with every channel varying, so swapped or lost channels show.
    auto pattern = [&](bool translucent) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Uint8* p = (Uint8*)s->pixels + (size_t)y * s->pitch + x * 4;
                p[0] = (Uint8)(x * 4);
                p[1] = (Uint8)(y * 8);
                p[2] = (Uint8)(255 - x * 2 - y);
                p[3] = translucent ? (Uint8)((x + y) * 255 / (W + H - 2)) : 255;
            }
        return s;
    };
    auto toRgba = [](SDL_Surface* s) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        return c;
    };
    auto image = [](SDL_Surface* s) {
        backend::Image img;
        img.width = s->w;
        img.height = s->h;
        for (int y = 0; y < s->h; ++y) {
            const Uint8* row = (const Uint8*)s->pixels + (size_t)y * s->pitch;
            img.rgba.insert(img.rgba.end(), row, row + s->w * 4);
        }
        return img;
    };

    struct Case {
        const char* name;
        SDL_Surface* expected;  // RGBA32, as the texture should show
        backend::TextureId texture;
    };
    std::vector<Case> cases;
    {
        SDL_Surface* source = pattern(false);
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(source);
        std::string path = tempPath("opaque-rgb.png");
        ASSERT_EQ(IMG_SavePNG(rgb, path.c_str()), 0);
        int w = 0, h = 0;
        cases.push_back(Case{"RGB PNG", toRgba(rgb), sdl->loadTexture(path, &w, &h)});
    }
    {
        SDL_Surface* source = pattern(false);
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(source);
        std::string path = tempPath("opaque.jpg");
        ASSERT_EQ(IMG_SaveJPG(rgb, path.c_str(), 90), 0);
        SDL_FreeSurface(rgb);
        int w = 0, h = 0;
        cases.push_back(Case{"JPEG", toRgba(IMG_Load(path.c_str())), sdl->loadTexture(path, &w, &h)});
    }
    {
        // Four colours in a palette, one of them the transparent key.
        SDL_Surface* pal = SDL_CreateRGBSurfaceWithFormat(0, W, H, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_Color colours[4] = {{200, 30, 60, 255}, {10, 220, 90, 255}, {250, 250, 5, 255}, {0, 0, 0, 255}};
        SDL_SetPaletteColors(pal->format->palette, colours, 0, 4);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) ((Uint8*)pal->pixels)[y * pal->pitch + x] = (Uint8)((x / 8 + y / 8) % 4);
        SDL_SetColorKey(pal, SDL_TRUE, 3);
        std::string path = tempPath("palette.png");
        ASSERT_EQ(IMG_SavePNG(pal, path.c_str()), 0);
        SDL_FreeSurface(pal);
        int w = 0, h = 0;
        cases.push_back(Case{"keyed palette PNG", toRgba(IMG_Load(path.c_str())), sdl->loadTexture(path, &w, &h)});
    }
    for (bool translucent : {false, true}) {
        SDL_Surface* s = pattern(translucent);
        cases.push_back(Case{translucent ? "translucent pixels" : "opaque pixels", s, sdl->createTexture(image(s))});
    }

    const int bg[3] = {40, 90, 200};
    for (const Case& c : cases) {
        ASSERT_NE(c.texture, 0u) << c.name;
        ASSERT_NE(c.expected, nullptr) << c.name;
        for (int opacity : {255, 128}) {
            SCOPED_TRACE(std::string(c.name) + " at opacity " + std::to_string(opacity));
            CCRenderer* r = CCRenderer::sharedRenderer();
            r->beginFrame();
            r->drawQuad(0, CCRect(0, 0, W, H), 0, 0, 1, 1, ccc4(bg[0], bg[1], bg[2], 255));
            r->drawQuad(c.texture, CCRect(0, 0, W, H), 0, 0, 1, 1, ccc4(255, 255, 255, (GLubyte)opacity));
            r->endFrame();
            std::string shot = tempPath("forms.png");
            ASSERT_TRUE(sdl->saveScreenshot(shot));
            SDL_Surface* got = IMG_Load(shot.c_str());
            ASSERT_NE(got, nullptr);
            int worst = 0, badX = -1, badY = -1;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Uint8* e = (const Uint8*)c.expected->pixels + (size_t)y * c.expected->pitch + x * 4;
                    Rgba g = colourAt(got, x, y);
                    const double a = e[3] / 255.0 * opacity / 255.0;
                    const int gc[3] = {g.r, g.g, g.b};
                    for (int k = 0; k < 3; ++k) {
                        int want = (int)std::lround(e[k] * a + bg[k] * (1 - a));
                        if (std::abs(gc[k] - want) > worst) {
                            worst = std::abs(gc[k] - want);
                            badX = x;
                            badY = y;
                        }
                    }
                }
            // Where the image covers the background it must be its own pixels; blending may
            // round a little.
            const bool covers = opacity == 255 && std::string(c.name).find("translucent") == std::string::npos &&
                                std::string(c.name).find("palette") == std::string::npos;
            EXPECT_LE(worst, covers ? 1 : 3) << "worst at " << badX << "," << badY;
            SDL_FreeSurface(got);
        }
    }
    for (const Case& c : cases) SDL_FreeSurface(c.expected);
}

// A frame whose covered and off-screen parts are left out, and whose screen is not cleared under
// its opaque background, looks exactly like the same frame drawn in full, after any earlier
// frame, with or without bars beside the picture.
TEST_F(SdlOffscreenTest, LeavingOutWhatCannotBeSeenChangesNoPixel) {
    const int W = 64, H = 32;
    backend::Image bg, sprite;
    bg.width = W;
    bg.height = H;
    for (int i = 0; i < W * H; ++i) bg.rgba.insert(bg.rgba.end(), {(Uint8)(i * 7), (Uint8)(i / 8), 90, 255});
    sprite.width = sprite.height = 8;
    for (int i = 0; i < 64; ++i) sprite.rgba.insert(sprite.rgba.end(), {250, (Uint8)(i * 4), 10, (Uint8)(i * 4)});
    auto frame = [&](backend::TextureId bgTex, backend::TextureId spriteTex) {
        CCRenderer* r = CCRenderer::sharedRenderer();
        r->drawQuad(spriteTex, CCRect(4, 4, 8, 8), 0, 0, 1, 1, ccc4(255, 255, 255, 255));     // covered
        r->drawQuad(0, CCRect(10, 10, 30, 10), 0, 0, 1, 1, ccc4(255, 0, 0, 128));           // covered
        r->drawQuad(bgTex, CCRect(0, 0, W, H), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
        r->drawQuad(spriteTex, CCRect(W - 4, 20, 8, 8), 0, 0, 1, 1, ccc4(255, 255, 255, 255));  // half off
        r->drawQuad(spriteTex, CCRect(W, 20, 8, 8), 0, 0, 1, 1, ccc4(255, 255, 255, 255));      // off
        r->drawQuad(spriteTex, CCRect(20, 8, 8, 8), 0, 0, 1, 1, ccc4(255, 255, 255, 200));
    };
    for (int width : {W, W + 30}) {
        SCOPED_TRACE("window width " + std::to_string(width));
        SDL_Surface* shots[2] = {nullptr, nullptr};
        for (int culled = 0; culled < 2; ++culled) {
            backend::Backend* sdl = testsupport::activateOffscreenBackend(width, H, W, H);
            ASSERT_NE(sdl, nullptr);
            backend::TextureId bgTex = sdl->createTexture(bg), spriteTex = sdl->createTexture(sprite);
            CCRenderer* r = CCRenderer::sharedRenderer();
            // An earlier frame in white, which nothing of the next may show.
            r->beginFrame();
            r->drawQuad(0, CCRect(0, 0, W, H), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
            r->endFrame();
            if (culled) r->setScreenSize(CCSize(W, H));  // without it, everything is drawn
            r->beginFrame();
            frame(bgTex, spriteTex);
            r->endFrame();
            EXPECT_EQ(r->quadsSubmitted(), culled ? 3u : 6u);
            std::string shot = tempPath("culled.png");
            ASSERT_TRUE(sdl->saveScreenshot(shot));
            shots[culled] = IMG_Load(shot.c_str());
            ASSERT_NE(shots[culled], nullptr);
        }
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < width; ++x) differing += pixelAt(shots[0], x, y) != pixelAt(shots[1], x, y);
        EXPECT_EQ(differing, 0);
        // The bars stay black.
        if (width > W) {
            EXPECT_TRUE(near(colourAt(shots[1], 2, 2), 0, 0, 0));
        }
        SDL_FreeSurface(shots[0]);
        SDL_FreeSurface(shots[1]);
    }
}

// Solid sprites turned the same way frame after frame are copied from pictures of them: every
// frame the same as when each is turned anew. A sprite swimming straight on by whole and by half
// pixels, one faint and tinted, one over the frame's left edge, one over a clipped corner, an
// opaque image, and a net-like translucent one, which keeps being turned.
TEST_F(SdlOffscreenTest, SpritesDrawnAgainFromPicturesAreTheSameAsTurnedAnew) {
    const int W = 160, H = 120;
    backend::Image solid, faint, opaque;
    solid.width = faint.width = opaque.width = 48;
    solid.height = faint.height = opaque.height = 40;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            const double dx = (x + 0.5 - 24) / 22, dy = (y + 0.5 - 20) / 18, r = dx * dx + dy * dy;
            const Uint8 a = r < 0.7 ? 255 : r < 1 ? (Uint8)(40 + x * 4) : 0;
            solid.rgba.insert(solid.rgba.end(), {(Uint8)(x * 5), (Uint8)(y * 6), (Uint8)(200 - x - y), a});
            faint.rgba.insert(faint.rgba.end(), {(Uint8)(y * 6), 200, (Uint8)(x * 5), (Uint8)(r < 1 ? 40 : 0)});
            opaque.rgba.insert(opaque.rgba.end(), {(Uint8)(x * 5), 90, (Uint8)(y * 6), 255});
        }
    auto quad = [](float cx, float cy, float degrees, float scale, const Uint8 c[4], backend::Vertex out[6]) {
        const float rad = degrees * 3.14159265f / 180, cs = std::cos(rad), sn = std::sin(rad);
        const float qx[4] = {-24, 24, 24, -24}, qy[4] = {-20, -20, 20, 20}, qu[4] = {0, 1, 1, 0}, qv[4] = {1, 1, 0, 0};
        backend::Vertex v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = backend::Vertex{cs * qx[k] * scale - sn * qy[k] * scale + cx, sn * qx[k] * scale + cs * qy[k] * scale + cy,
                                   qu[k], qv[k], c[0], c[1], c[2], c[3]};
        const backend::Vertex six[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        std::copy(six, six + 6, out);
    };
    const int kFrames = 12;
    std::vector<std::vector<Uint32>> shots[2];
    unsigned long long copied = 0;
    for (int pictures = 0; pictures < 2; ++pictures) {
        SCOPED_TRACE(pictures ? "from pictures" : "turned anew");
        const bool was = backend::TurnedPictures::use(pictures == 1);
        backend::Backend* sdl = testsupport::activateOffscreenBackend(W, H);
        ASSERT_NE(sdl, nullptr);
        const backend::TextureId solidTex = sdl->createTexture(solid), faintTex = sdl->createTexture(faint),
                                 opaqueTex = sdl->createTexture(opaque);
        const unsigned long long before = backend::TurnedPictures::copies();
        for (int f = 0; f < kFrames; ++f) {
            const Uint8 plain[4] = {255, 255, 255, 255}, tint[4] = {255, 140, 60, 110}, bg[4] = {30, 60, 90, 255};
            backend::Vertex back[6], v[6];
            quad(W / 2.0f, H / 2.0f, 0, 4, bg, back);
            sdl->beginFrame();
            sdl->drawTriangles(0, back, 6);
            quad(30.0f + 2 * f, 40.0f + f, 30, 1, plain, v);  // by whole pixels
            sdl->drawTriangles(solidTex, v, 6);
            quad(60.0f + 1.5f * f, 70.0f, 130, 1.3f, plain, v);  // by half pixels
            sdl->drawTriangles(solidTex, v, 6);
            quad(100.0f - 2 * f, 60.0f, -40, 0.9f, tint, v);
            sdl->drawTriangles(solidTex, v, 6);
            quad(12.0f + f, 70.0f, 37, 2.5f, plain, v);  // over the left edge
            sdl->drawTriangles(solidTex, v, 6);
            const CCRect clip(100, 10, 50, 40);
            sdl->setClipRect(&clip);
            quad(140.0f, 50.0f - f, 15, 1.2f, plain, v);
            sdl->drawTriangles(solidTex, v, 6);
            sdl->setClipRect(nullptr);
            quad(80.0f + f, 30.0f, 200, 1.5f, plain, v);
            sdl->drawTriangles(faintTex, v, 6);
            quad(120.0f, 95.0f + f, 50, 0.8f, plain, v);  // an opaque image
            sdl->drawTriangles(opaqueTex, v, 6);
            sdl->endFrame();
            const std::string shot = tempPath("pictures.png");
            ASSERT_TRUE(sdl->saveScreenshot(shot));
            SDL_Surface* got = IMG_Load(shot.c_str());
            ASSERT_NE(got, nullptr);
            std::vector<Uint32> pixels;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) pixels.push_back(pixelAt(got, x, y));
            SDL_FreeSurface(got);
            shots[pictures].push_back(pixels);
        }
        if (pictures) copied = backend::TurnedPictures::copies() - before;
        backend::TurnedPictures::use(was);
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    }
    // Four sprites moved by whole pixels, from about their third frame on, and the half-pixel one
    // in every other frame later on; not the one over the edge, nor the translucent one. (Made at
    // once, 45 or more; made by the helpers, a picture is drawn from a frame or more later.)
    EXPECT_GE(copied, 25u);
    for (int f = 0; f < kFrames; ++f) {
        int differing = 0;
        for (size_t i = 0; i < shots[0][f].size(); ++i) differing += shots[0][f][i] != shots[1][f][i];
        EXPECT_EQ(differing, 0) << "frame " << f;
    }
}
