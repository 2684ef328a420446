// Image files whose pixels the SDL backend decodes on a worker after a frame has been shown:
// whenever they are first drawn they show their pixels, and dropping or failing ones is safe.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CCRenderer.h"
#include "EngineBackend.h"
#include "EngineTestSupport.h"
#include "../../engine/src/TextRenderer.h"

using namespace cocos2d;

namespace {

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("HALL_WRITABLE_PATH");
    return std::string(dir && *dir ? dir : "/tmp/") + name;
}

// A 16x16 PNG of one colour.
std::string writePng(const std::string& name, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    std::string path = tempPath(name);
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    return path;
}

std::vector<char> readBytes(const std::string& path) {
    std::vector<char> bytes(4096);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    bytes.resize(in != nullptr ? std::fread(bytes.data(), 1, bytes.size(), in) : 0);
    if (in != nullptr) std::fclose(in);
    return bytes;
}

// The colour of the last frame's pixel at x, 8 (the off-screen frame's screenshot).
unsigned pixelAt(backend::Backend* sdl, int x) {
    std::string shot = tempPath("later.png");
    EXPECT_TRUE(sdl->saveScreenshot(shot));
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    Uint8* p = (Uint8*)s->pixels + 8 * s->pitch + x * 4;
    unsigned rgb = (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
    SDL_FreeSurface(s);
    return rgb;
}

class LaterTest : public ::testing::Test {
protected:
    void TearDown() override { backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend())); }
};

}  // namespace

TEST_F(LaterTest, PixelsArriveWhenFirstDrawnWhateverTheMoment) {
    backend::Backend* sdl = testsupport::activateOffscreenBackend(64, 16);
    ASSERT_NE(sdl, nullptr);
    CCRenderer* r = CCRenderer::sharedRenderer();

    const std::string red = writePng("red.png", 255, 0, 0), green = writePng("green.png", 0, 255, 0),
                      blue = writePng("blue.png", 0, 0, 255);
    // A file that is whole up to its header and cut short after it.
    std::string cut = tempPath("cut.png");
    {
        std::FILE* in = std::fopen(red.c_str(), "rb");
        std::vector<char> bytes(4096);
        size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        std::FILE* out = std::fopen(cut.c_str(), "wb");
        std::fwrite(bytes.data(), 1, n < 40 ? n : 40, out);
        std::fclose(out);
    }
    int w = 0, h = 0;
    EXPECT_EQ(sdl->loadTextureLater(tempPath("absent.png"), &w, &h), 0u);
    backend::TextureId early = sdl->loadTextureLater(red, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    backend::TextureId late = sdl->loadTextureLater(green, &w, &h);
    backend::TextureId dropped = sdl->loadTextureLater(blue, &w, &h);
    backend::TextureId droppedBefore = sdl->loadTextureLater(blue, &w, &h);
    backend::TextureId broken = sdl->loadTextureLater(cut, &w, &h);
    const std::string yellow = writePng("yellow.png", 255, 255, 0);
    backend::TextureId earlyToo = sdl->loadTextureLater(yellow, &w, &h);
    backend::TextureId brokenEarly = sdl->loadTextureLater(cut, &w, &h);
    for (backend::TextureId id : {early, late, dropped, droppedBefore, broken, earlyToo, brokenEarly}) {
        ASSERT_NE(id, 0u);
        EXPECT_FALSE(sdl->pixelsReady(id));
    }
    sdl->destroyTexture(droppedBefore);

    auto pixel = [&](int x) { return pixelAt(sdl, x); };
    // Before any frame is shown: what the frame draws is decoded on the spot, side by side.
    r->beginFrame();
    r->drawQuad(early, CCRect(0, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->drawQuad(brokenEarly, CCRect(16, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->drawQuad(earlyToo, CCRect(48, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->endFrame();
    EXPECT_TRUE(sdl->pixelsReady(early));
    EXPECT_TRUE(sdl->pixelsReady(earlyToo));
    EXPECT_TRUE(sdl->pixelsReady(brokenEarly));
    EXPECT_EQ(pixel(8), 0xff0000u);
    EXPECT_EQ(pixel(24), 0x000000u);
    EXPECT_EQ(pixel(56), 0xffff00u);
    sdl->destroyTexture(brokenEarly);
    sdl->destroyTexture(earlyToo);
    EXPECT_FALSE(sdl->pixelsReady(late));  // only what is drawn is waited for
    sdl->destroyTexture(dropped);          // perhaps being decoded right now
    // After: whatever the worker has got to, the frame shows the pixels.
    r->beginFrame();
    r->drawQuad(late, CCRect(16, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->drawQuad(broken, CCRect(32, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->endFrame();
    EXPECT_TRUE(sdl->pixelsReady(late));
    EXPECT_TRUE(sdl->pixelsReady(broken));  // given up: draws nothing
    EXPECT_EQ(pixel(24), 0x00ff00u);
    EXPECT_EQ(pixel(40), 0x000000u);
    sdl->destroyTexture(broken);
}

// Before its pixels are there, a picture whose file says it has no transparency already counts
// as opaque (so it can hide what lies under it in the first frame); any other does not yet.
TEST_F(LaterTest, OpaqueFromTheFileBeforeThePixelsAre) {
    std::unique_ptr<backend::Backend> owned = backend::createSdlBackend(true);
    backend::Backend* sdl = owned.get();
    ASSERT_TRUE(sdl->openWindow("test", 64, 16));
    backend::setActiveBackend(std::move(owned));
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 10, 20, 30));
    const std::string jpg = tempPath("opaque.jpg"), rgbPng = tempPath("opaque.png");
    ASSERT_EQ(IMG_SaveJPG(rgb, jpg.c_str(), 90), 0);
    ASSERT_EQ(IMG_SavePNG(rgb, rgbPng.c_str()), 0);
    SDL_FreeSurface(rgb);
    const std::string rgbaPng = writePng("rgba.png", 10, 20, 30);  // opaque pixels, but it has alpha
    const struct {
        std::string path;
        bool opaque;
    } cases[] = {{jpg, true}, {rgbPng, true}, {rgbaPng, false}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        bool opaque = !c.opaque;
        EXPECT_TRUE(backend::readImageSize(c.path, &w, &h, &opaque)) << c.path;
        EXPECT_EQ(opaque, c.opaque) << c.path;
        backend::TextureId id = sdl->loadTextureLater(c.path, &w, &h);
        ASSERT_NE(id, 0u);
        EXPECT_FALSE(sdl->pixelsReady(id));
        EXPECT_EQ(sdl->isOpaque(id), c.opaque) << c.path;
        sdl->destroyTexture(id);
    }
}

// A picture first drawn while the worker is still on files put off before it is decoded there and
// then, not after them (the frame would stand still meanwhile). Here the worker is held on a
// file that can't be read until a writer comes (a pipe put in the place of a picture whose size
// was read), and the writer comes only once the frame is drawn, or after ten seconds.
TEST_F(LaterTest, APictureDrawnFirstIsNotLeftBehindTheWorkersQueue) {
    backend::Backend* sdl = testsupport::activateOffscreenBackend(64, 16);
    ASSERT_NE(sdl, nullptr);
    CCRenderer* r = CCRenderer::sharedRenderer();
    const std::string held = writePng("held.png", 0, 255, 0), red = writePng("drawn.png", 255, 0, 0);
    const std::vector<char> heldBytes = readBytes(held);
    int w = 0, h = 0;
    const backend::TextureId heldId = sdl->loadTextureLater(held, &w, &h);
    const backend::TextureId drawn = sdl->loadTextureLater(red, &w, &h);
    ASSERT_NE(heldId, 0u);
    ASSERT_NE(drawn, 0u);
    ASSERT_EQ(unlink(held.c_str()), 0);
    ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);  // the worker may close the pipe before it is written

    std::mutex m;
    std::condition_variable changed;
    bool frameDrawn = false, writerCameFirst = false;
    std::thread writer([&] {
        {
            std::unique_lock<std::mutex> lock(m);
            writerCameFirst = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return frameDrawn; });
        }
        const int fd = open(held.c_str(), O_WRONLY);  // when the worker opens it to read
        if (fd >= 0) {
            ssize_t ignored = write(fd, heldBytes.data(), heldBytes.size());
            (void)ignored;
            close(fd);
        }
    });
    r->beginFrame();  // the first frame is shown: both files go to the worker, the held one first
    r->endFrame();
    r->beginFrame();
    r->drawQuad(drawn, CCRect(0, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->endFrame();
    {
        std::lock_guard<std::mutex> lock(m);
        frameDrawn = true;
    }
    changed.notify_all();
    EXPECT_EQ(pixelAt(sdl, 8), 0xff0000u);
    // Drawing the held one waits for it.
    r->beginFrame();
    r->drawQuad(heldId, CCRect(16, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
    r->endFrame();
    writer.join();
    sigaction(SIGPIPE, &before, nullptr);
    EXPECT_FALSE(writerCameFirst) << "the frame waited for the file before it";
    EXPECT_TRUE(sdl->pixelsReady(heldId));
    EXPECT_EQ(pixelAt(sdl, 24), 0x00ff00u);
    sdl->destroyTexture(heldId);
    sdl->destroyTexture(drawn);
}

// Pictures let go of at every step of their decoding: while the worker writes one (its texture
// goes once it is done), queued behind it, while the worker waits for the main thread, and with
// the backend itself going meanwhile. Nothing is written after it is freed (the sanitizers) and
// the frames go on. The worker is held on a pipe as above until the first is let go of.
TEST_F(LaterTest, PicturesLetGoOfWhileTheyAreDecodedLeaveNothingBehind) {
    backend::Backend* sdl = testsupport::activateOffscreenBackend(64, 16);
    ASSERT_NE(sdl, nullptr);
    CCRenderer* r = CCRenderer::sharedRenderer();
    const std::string held = writePng("held2.png", 0, 255, 0), queued = writePng("queued.png", 0, 0, 255),
                      last = writePng("last.png", 255, 255, 0), shown = writePng("shown.png", 255, 0, 0);
    const std::vector<char> heldBytes = readBytes(held);
    int w = 0, h = 0;
    const backend::TextureId heldId = sdl->loadTextureLater(held, &w, &h);
    const backend::TextureId queuedId = sdl->loadTextureLater(queued, &w, &h);
    const backend::TextureId lastId = sdl->loadTextureLater(last, &w, &h);
    const backend::TextureId shownId = sdl->loadTexture(shown, &w, &h);
    ASSERT_NE(heldId, 0u);
    ASSERT_NE(shownId, 0u);
    ASSERT_EQ(unlink(held.c_str()), 0);
    ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);

    std::mutex m;
    std::condition_variable changed;
    bool reading = false, letGo = false;
    std::thread writer([&] {
        const int fd = open(held.c_str(), O_WRONLY);  // when the worker opens it to read
        {
            std::unique_lock<std::mutex> lock(m);
            reading = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return letGo; });
        }
        if (fd >= 0) {
            ssize_t ignored = write(fd, heldBytes.data(), heldBytes.size());
            (void)ignored;
            close(fd);
        }
    });
    // Frames until the worker reads the held file (its texture made for it by a frame).
    auto frame = [&] {
        r->beginFrame();
        r->drawQuad(shownId, CCRect(0, 0, 16, 16), 0, 0, 1, 1, ccc4(255, 255, 255, 255));
        r->endFrame();
    };
    {
        std::unique_lock<std::mutex> lock(m);
        for (int i = 0; i < 1000 && !reading; ++i) {
            lock.unlock();
            frame();
            lock.lock();
            changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return reading; });
        }
        ASSERT_TRUE(reading);
    }
    sdl->destroyTexture(heldId);    // being written by the worker
    sdl->destroyTexture(queuedId);  // still queued behind it
    {
        std::lock_guard<std::mutex> lock(m);
        letGo = true;
    }
    changed.notify_all();
    writer.join();
    sigaction(SIGPIPE, &before, nullptr);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(pixelAt(sdl, 8), 0xff0000u);
    // The last one is the worker's now; the backend goes with it wherever the worker is.
    (void)lastId;
}

// A window's video comes up while another thread opens the font: once the window is open the font
// is open, once, and the first text measured needs no other opening. (In a process of its own, as
// ctest runs each test: the font opens once a process.)
TEST(WindowStart, TheFontIsOpenedBesideTheVideo) {
    if (text::fontOpenCount() != 0) GTEST_SKIP() << "the font was opened before: run the test on its own";
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::unique_ptr<backend::Backend> owned = backend::createSdlBackend(false);
    ASSERT_TRUE(owned->openWindow("test", 64, 64));
    EXPECT_EQ(text::fontOpenCount(), 1);
    CCSize size;
    EXPECT_TRUE(text::renderText("大厅 Hall", "", 20, CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop,
                                 false, nullptr, &size));
    EXPECT_GT(size.width, 40);
    EXPECT_TRUE(text::openFont()) << "open already";
    EXPECT_EQ(text::fontOpenCount(), 1);
    owned.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}
