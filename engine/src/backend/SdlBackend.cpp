// The desktop backend: SDL2 for the window, drawing and input, SDL2_image for image files,
// SDL2_mixer for sound. Off-screen, it renders in software into a surface (no display needed).
// The design space keeps its aspect in a window of any shape: it is drawn in the largest
// rectangle of that aspect centred in the window, with black bars beside or above it, and
// mouse positions are mapped back through the same rectangle.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include "EngineBackend.h"
#include "../TextRenderer.h"
#include "BlitBands.h"
#include "DisplayLoss.h"
#include "ImageDecode.h"
#include "ImageLibrary.h"
#include "MixerLibrary.h"
#include "PixelMemory.h"
#include "ScaledPictures.h"
#include "TurnedBlit.h"
#include "TurnedPictures.h"

NS_CC_BEGIN
namespace backend {

namespace {

const int kChannels = 32;
const int kMinWindowWidth = 640, kMinWindowHeight = 384;
// The pictures of turned quads kept (see m_pictures): the busiest fish table draws from about
// 6 MB of them a frame.
const size_t kPictureBytes = 16 << 20;
// The pictures of upright quads scaled smoothly kept (see m_scaled): the busiest fish table draws
// from about twenty, of a page or two each; the turntable's water goes through five of about a
// megabyte each.
const size_t kScaledPictureBytes = 8 << 20;

// Set once the X display's connection has broken (the display server ended or went away). X's
// library then ends the process (exit(1)) as soon as our handler returns; what the process tears
// down at exit must not talk to the display again: on a broken connection the window's teardown
// waits for an answer for ever, burning a core, and the process never ends.
std::atomic<bool> s_displayLost{false};

// Whether this thread is the one that warms a window (see m_windowWarmer). X's library may find
// the display lost there, and then ends the process from it (see ~SdlBackend).
thread_local bool t_warmingTheWindow = false;
// See setWindowWarmingProbe.
std::atomic<void (*)()> s_windowWarmingProbe{nullptr};

// Does locking a streaming texture of this renderer give back what was uploaded, twice over?
// The software renderer's does (its textures are surfaces), which the turned-quad blitter
// reads; a renderer that hands out a scratch buffer instead fails.
bool streamingTexturesReadBack(SDL_Renderer* renderer, Uint32 format) {
    SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, 2, 1);
    if (!t) return false;
    const Uint32 probe[2] = {0x12345678u, 0x9abcdef0u};
    bool ok = SDL_UpdateTexture(t, nullptr, probe, (int)sizeof probe) == 0;
    for (int pass = 0; pass < 2 && ok; ++pass) {
        void* pixels = nullptr;
        int pitch = 0;
        ok = SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0;
        if (!ok) break;
        ok = pixels && pitch >= (int)sizeof probe && std::memcmp(pixels, probe, sizeof probe) == 0;
        SDL_UnlockTexture(t);
    }
    SDL_DestroyTexture(t);
    return ok;
}

int toMixVolume(float v) {
    if (!(v >= 0)) v = 0;  // also NaN
    if (v > 1) v = 1;
    return (int)std::lround(v * MIX_MAX_VOLUME);
}

// The width of the rows of a readable texture of texels width wide. Rows a multiple of 4 KB apart
// (a sheet 1024 or 2048 texels wide) all fall in the same few sets of the processor's caches: a
// turned sprite, whose pixels step from row to row of its texels, then finds few of them still
// cached, and costs twice as much. Such a texture is made a cache line wider, its texels at the
// left, so that its rows fall apart. (Opaque ones are backgrounds, copied upright along their
// rows.)
int rowsWidth(int width, bool opaque) {
    const int kPaddedWidths = 1024, kPad = 64 / 4;
    return width + (!opaque && width % kPaddedWidths == 0 ? kPad : 0);
}

class SdlBackend : public Backend {
public:
    explicit SdlBackend(bool offscreen) : m_offscreen(offscreen) {}
    ~SdlBackend() override;

    const char* name() const override { return m_offscreen ? "sdl-offscreen" : "sdl"; }
    bool isHeadless() const override { return m_offscreen; }
    bool openWindow(const std::string& title, int width, int height) override;
    CCSize frameSize() const override { return CCSize((float)m_outW, (float)m_outH); }
    void setDesignSize(const CCSize& size) override {
        if (size.width > 0 && size.height > 0) m_design = size;
        updateViewport();
    }
    void setTextInputActive(bool active) override;
    void pollInput(std::vector<InputEvent>& out) override;

    TextureId loadTexture(const std::string& path, int* width, int* height) override;
    TextureId loadTextureLater(const std::string& path, int* width, int* height) override;
    bool pixelsReady(TextureId id) const override { return m_decodes.count(id) == 0; }
    void prepareTextures(const std::vector<TextureId>& ids) override;
    TextureId createTexture(const Image& image) override;
    void destroyTexture(TextureId id) override;
    bool isOpaque(TextureId id) const override {
        auto it = m_textures.find(id);
        return it != m_textures.end() && it->second.opaque;
    }
    bool wantsPixels() const override { return true; }

    void beginFrame() override { beginFrame(true); }
    void beginCoveredFrame() override { beginFrame(false); }
    void drawTriangles(TextureId texture, const Vertex* vertices, int count) override;
    void setClipRect(const CCRect* rect) override;
    void endFrame() override;
    TextureId createRenderTarget(int width, int height) override;
    void setRenderTarget(TextureId target) override;
    void clearTarget(const ccColor4B& color) override;
    bool saveScreenshot(const std::string& path) override;

    unsigned int playEffect(const std::string& path, bool loop, float volume) override;
    void stopEffect(unsigned int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& path) override;
    void playMusic(const std::string& path, bool loop, float volume) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() const override;

    void openURL(const std::string& url) override;
    double now() const override;

private:
    struct Texture {
        SDL_Texture* texture;
        int width, height;
        bool target;
        bool opaque;  // every texel has full alpha: drawn at full opacity, nothing shows through
        SDL_BlendMode blend;
        bool readable = false;  // its pixels can be read by locking it (see m_blitTurned)
        std::vector<Uint8> clear = {};  // of a readable texture, its clear cells (see clearCells)
        // Of a readable texture, the shapes of the rectangles of texels its quads have shown (see
        // shapeOf), found when first drawn.
        std::unordered_map<Uint64, TexelShape> shapes = {};
        Uint64 serial = 0;  // of a readable texture, a number no other texels get (see m_pictures)
        // Its texels' rows are further apart than its width (see uploadSurface): the renderer,
        // which reads a texture as wide as its rows, draws from a copy of them instead, made
        // when it first does and let go when it hasn't for a while.
        bool padded = false;
        SDL_Texture* copy = nullptr;
        unsigned long long copyDrawn = 0;  // the frame the copy was last drawn in
    };
    void beginFrame(bool clear);
    TextureId addTexture(SDL_Texture* texture, int w, int h, bool target, bool opaque = false,
                         std::vector<Uint8>* clear = nullptr);
    // A texture of the surface's pixels in the format the renderer draws fastest, so no
    // drawing converts pixels. Frees the surface.
    SDL_Texture* textureOf(SDL_Surface* surface, bool opaque);
    // A texture of a surface already in m_textureFormat; one whose pixels stay readable when
    // turned quads are blitted (see m_blitTurned), with rows apart as the blitter reads them
    // fastest unless opaque. The surface is left to the caller.
    SDL_Texture* uploadSurface(SDL_Surface* surface, bool opaque);
    // The texture the renderer is to draw the texels of: the texture itself, or for a padded one
    // its copy (made now if need be); null when there is none.
    SDL_Texture* forRenderer(TextureId id, Texture& texture);
    bool isReadable(SDL_Texture* texture) const;
    // Marks whether the texture is readable and, if so, finds its clear cells, unless they are
    // given (found as its pixels were decoded; taken from *clear).
    void markReadable(Texture& texture, std::vector<Uint8>* clear = nullptr);
    // What blitTriangles is given: triangles; upright quads (six vertices each, see
    // drawTriangles) that areCopies takes for copies; or one upright quad that scaledCopyOf takes
    // for a scaled copy.
    enum class Quads { Turned, Copies, Scaled };
    // Draws the triangles (textured with a readable texture, one colour each, into the
    // frame) straight into the frame's pixels, after what the renderer has queued.
    // False when any of them can't be drawn that way: then nothing was drawn.
    bool blitTriangles(Texture& texture, const Vertex* vertices, int count, Quads quads = Quads::Turned);
    // The renderer's smooth copy of the upright quad (six vertices, see drawTriangles): the
    // texels it shows, from, and the pixels it fills, to; false when it would show none, or
    // mirrored, or the quad isn't in one colour.
    bool scaledCopyOf(const Texture& texture, const Vertex* quad, SDL_Rect* from, SDL_Rect* to);
    // The shape of the texels whose texel coordinates lie from minU, minV to maxU, maxV, read
    // from texels (the texture locked); null where it isn't worth knowing.
    const TexelShape* shapeOf(Texture& texture, const Uint8* texels, int pitch, double minU, double minV,
                              double maxU, double maxV);
    // Queues the quad of six vertices from quad (its corners' c, then the fourth, see blitTriangles)
    // as a copy of its picture, if it is to be drawn so and has one (see m_pictures).
    bool drawPicture(Texture& texture, const BlitPixels& bp, const Vertex* quad, const BlitCorner c[3],
                     const BlitCorner& fourth);
    // Are the upright quads (six vertices each, see drawTriangles) copies: each one colour,
    // as many pixels across and down, where blitTriangles puts its corners, as it shows texels?
    bool areCopies(const Texture& texture, const Vertex* quads, int count);
    // Draws the turned triangles queued by blitTriangles and lets go of their textures. Called
    // before anything else draws, changes the frame or a queued texture.
    void drawQueued();
    // The surface the software renderer draws the frame into: the off-screen one or the
    // window's. Null when there is none to draw into directly.
    SDL_Surface* frameSurface();

    // A file decoded into the pixels of its texture. Put off (loadTextureLater), it waits for a
    // frame to be shown and is then handed to the worker, unless a frame draws it first.
    struct Decode {
        std::string path;
        int width = 0, height = 0;  // as the file's header promised
        // Where the pixels go: a streaming texture made for them on the main thread (see
        // makeTarget), its texels at pixels, pitch bytes a row; or, without one, a surface of the
        // texture format that the decoding makes.
        SDL_Texture* target = nullptr;
        Uint8* pixels = nullptr;
        int pitch = 0;
        SDL_Surface* surface = nullptr;
        uintptr_t prepared = 0;  // the target's pixel block, written beforehand (see makeTarget)
        bool decoded = false;    // all the pixels are there
        bool opaque = false;
        std::vector<Uint8> clear;  // of a target with translucent pixels, its clear cells
        // Under m_decodeMutex once a worker may have it: waiting for a frame, queued for the
        // worker, its target's block being written, waiting for its target, being decoded, done.
        enum class Stage { Unstarted, Queued, Preparing, WantsTarget, Decoding, Done } stage = Stage::Unstarted;
        bool cancelled = false;  // its texture was let go of
    };
    // Decodes the file into the decode's target, or without one into a surface of format (any
    // thread).
    static void decode(Decode& d, Uint32 format);
    // Makes the decode's target (main thread): a streaming texture of its size, whose texels stay
    // where locking found them (see m_blitTurned); none where textures aren't read so or it can't
    // be made. SDL zeroes a texture's pixels as it makes it: their pages are best written
    // beforehand, by another thread (prepareTarget), where writing a page for the first time is
    // dear.
    void makeTarget(Decode& d);
    void prepareTarget(Decode& d);
    static size_t pixelBytes(const Decode& d) { return (size_t)rowsWidth(d.width, d.opaque) * (size_t)d.height * 4; }
    // Lets go of the decode's target, surface and prepared block (main thread).
    void discard(Decode& d);
    // Without its size known beforehand: any file SDL_image reads.
    TextureId loadTextureOfAnyKind(const std::string& path, int* width, int* height);
    void workerLoop();
    // Gives every finished decode's pixels to its texture and makes the targets the worker waits
    // for; or, with id, makes that texture's pixels ready first.
    void uploadDecoded(TextureId id = 0);
    void upload(TextureId id, Decode& d);
    std::unordered_map<TextureId, std::shared_ptr<Decode>> m_decodes;  // textures without pixels yet
    std::vector<std::shared_ptr<Decode>> m_unstarted;  // waiting for a frame to be shown
    std::deque<std::shared_ptr<Decode>> m_queue;       // the worker's, under m_decodeMutex
    // Decodes of textures let go of while the worker wrote their targets: discarded when done.
    std::vector<std::shared_ptr<Decode>> m_orphans;
    std::mutex m_decodeMutex;
    std::condition_variable m_decodeChanged;
    std::thread m_worker;
    bool m_stopWorker = false;
    // SDL shares one description per pixel format. Those the worker's images come in are made
    // here, before it starts, so it only ever reads them.
    std::vector<SDL_PixelFormat*> m_sharedFormats;
    void updateOutputSize();
    // The rectangle of the window that shows the design space (in output pixels).
    void updateViewport();
    // Design units to pixels of the current target (y down).
    void targetScale(float* sx, float* sy, float* designH) const;
    void applyClip();
    // Opens the sound device on this thread, the first time only.
    void openAudio();
    Mix_Chunk* chunkFor(const std::string& path);
    // Opening the device, with the mixer and the libraries it pulls in, takes longer than
    // building the first screen: effects preloaded before the first frame has been shown wait
    // in m_preloads, and once it has, a thread of their own opens the device and loads them.
    // Every sound call first waits for that thread (main thread only).
    void startAudioOpener();
    void waitForAudio() const;
    // Stops the decoding worker, dropping what it has not begun.
    void stopWorker();
    // A window position (mouse coordinates) in design space, y up; false when it lies in a bar.
    bool toDesign(int x, int y, CCPoint* out) const;

    bool m_offscreen;
    bool m_videoInited = false, m_eventsInited = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_surface = nullptr;  // the off-screen frame
    // The software renderer fills turned triangles slowly (about 20 us for a 32x32 quad). Drawing
    // into the off-screen frame or a window with that renderer, turned quads are blitted into the
    // frame's pixels by our own code instead, read from streaming textures, which this renderer
    // keeps as plain surfaces: no second copy of the pixels. On only where a probe showed that
    // locking such a texture gives back its pixels.
    bool m_blitTurned = false;
    bool m_softwareWindow = false;  // a window drawn by the software renderer into its surface
    // Of such a window: its pixels are first written, and shown once (black, as the window is
    // until the first frame), by a thread of their own while the first screen is built and its
    // pictures decoded. A page written for the first time, here and in the display server that
    // reads the window's pixels, is dear on some machines (virtual ones), and these are a few
    // megabytes of pages that the first frame would otherwise wait for (made present in one go,
    // see pixelmemory::WritePagesNow, then written). Joined before anything
    // else reaches the window (main thread only); no input is read before it is done, as a
    // resize would give the window other pixels.
    std::thread m_windowWarmer;
    std::atomic<bool> m_windowWarmed{true};
    void finishWarmingTheWindow();
    // Turned triangles wait here until something else draws, then are drawn by several threads.
    std::unique_ptr<BlitBands> m_bands;
    // Turned quads of solid sprites drawn again the same way are copied upright from pictures
    // kept of them: most of such a copy goes by eights all opaque or all clear, which a copy
    // takes whole, where turned rows blend every pixel. (Translucent ones, nets and glows, cost
    // as much either way, and their pictures would only crowd the caches.)
    std::unique_ptr<TurnedPictures> m_pictures;
    // Upright quads scaled smoothly are copied from pictures scaled as the renderer scales them:
    // queued with the rest, rather than drawn by the renderer once all that lies under them is.
    std::unique_ptr<ScaledPictures> m_scaled;
    // The shape shapeOf found last: of the texture numbered serial (never another's), its key.
    struct LastShape {
        Uint64 serial;
        Uint64 key;
        const TexelShape* shape;
    } m_lastShape = {0, 0, nullptr};
    Uint64 m_lastSerial = 0;
    struct LockedTexels {
        SDL_Texture* texture;
        const Uint8* texels;
        int pitch;
    };
    std::vector<LockedTexels> m_lockedTexels;  // the textures queued triangles read, locked till drawn
    std::vector<TextureId> m_copied;  // the padded textures with copies for the renderer
    unsigned long long m_frames = 0;  // the frames ended
    SDL_Rect m_clipPixels{0, 0, 0, 0};  // the clip rectangle in the current target's pixels
    Uint32 m_textureFormat = SDL_PIXELFORMAT_ARGB8888;
    SDL_BlendMode m_drawBlend = SDL_BLENDMODE_BLEND;
    int m_outW = 0, m_outH = 0;
    SDL_Rect m_viewport{0, 0, 0, 0};
    CCSize m_design{1280, 768};
    std::unordered_map<TextureId, Texture> m_textures;
    TextureId m_nextTexture = 0;
    TextureId m_target = 0;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    bool m_clipOn = false;
    CCRect m_clip;
    bool m_clipEmpty = false;
    bool m_inFrame = false, m_hasFrame = false;
    bool m_pressed = false, m_minimized = false;

    bool m_audioTried = false, m_audioOk = false;
    const MixerLibrary* m_pMix = nullptr;  // loaded with the first sound
    std::vector<std::string> m_preloads;  // effects preloaded before the first frame was shown
    mutable std::thread m_audioOpener;  // see startAudioOpener
    std::unordered_map<std::string, Mix_Chunk*> m_chunks;
    std::vector<unsigned int> m_channelOwner;
    unsigned int m_nextEffect = 0;
    Mix_Music* m_music = nullptr;
};

SdlBackend::~SdlBackend() {
    if (t_warmingTheWindow) {
        // X's library found the display lost while this thread showed the window's first pixels,
        // and the teardown of the process it ends (exit(1)) came back here: X's own handler ran
        // (ours ends the process before that, see onDisplayLost). This thread cannot wait for
        // itself, nor let go of its own handle, which the main thread stored after the thread
        // began and may be waiting on: the process ends at once, with X's status. What is left
        // of the teardown goes undone; none of it may talk to the display anyway.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    finishWarmingTheWindow();
    if (s_displayLost) {
        // The process ends (see s_displayLost): only our own threads are stopped.
        m_bands.reset();
        m_pictures.reset();
        m_scaled.reset();
        stopWorker();
        waitForAudio();
        return;
    }
    drawQueued();
    m_bands.reset();  // its helpers make what pictures are left to make first
    m_pictures.reset();
    m_scaled.reset();
    stopWorker();
    for (auto& d : m_decodes) discard(*d.second);
    for (auto& d : m_orphans) discard(*d);
    for (SDL_PixelFormat* f : m_sharedFormats) SDL_FreeFormat(f);
    waitForAudio();
    if (m_audioOk) {
        m_pMix->HaltChannel(-1);
        m_pMix->HaltMusic();
        for (auto& c : m_chunks)
            if (c.second) m_pMix->FreeChunk(c.second);
        if (m_music) m_pMix->FreeMusic(m_music);
        m_pMix->CloseAudio();
        m_pMix->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (auto& t : m_textures) {
        if (t.second.texture) SDL_DestroyTexture(t.second.texture);
        if (t.second.copy) SDL_DestroyTexture(t.second.copy);
    }
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoInited) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_eventsInited) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// ---- window ------------------------------------------------------------------------

bool SdlBackend::openWindow(const std::string& title, int width, int height) {
    if (m_renderer) return true;
    if (width <= 0 || height <= 0) return false;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) m_eventsInited = true;
    if (m_offscreen) {
        // No display is needed: a software renderer draws into a plain surface. The video
        // subsystem is brought up only where one of the display-less drivers exists.
        for (const char* driver : {"offscreen", "dummy"}) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                m_videoInited = true;
                break;
            }
        }
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!m_surface) {
            CCLog("sdl: can't create a %dx%d surface: %s", width, height, SDL_GetError());
            return false;
        }
        m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    } else {
        // Bringing up the video mostly waits for the display: the font is opened meanwhile, so
        // that the first screen's texts find it open.
        std::thread fontOpener([] {
            text::openFont();
            SDL_TLSCleanup();  // what SDL kept for this thread (a thread SDL didn't start)
        });
        const bool bVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        fontOpener.join();
        if (!bVideo) {
            CCLog("sdl: no video: %s", SDL_GetError());
            return false;
        }
        m_videoInited = true;
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!m_window) {
            CCLog("sdl: can't open a window: %s", SDL_GetError());
            return false;
        }
        // Half the design size: below it the buttons and texts become too small to use.
        SDL_SetWindowMinimumSize(m_window, std::min(width, kMinWindowWidth), std::min(height, kMinWindowHeight));
        // Under X a software renderer's window surface is otherwise shown through an OpenGL
        // texture: without a GPU that loads a software OpenGL (tens of megabytes, a compiler
        // among them) and has it copy every frame once more. X shows the surface as it is.
        // (Elsewhere SDL may have no other way to show it.) Whoever sets the hint decides.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) {
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
            watchForTheDisplaysLoss();
        }
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        SDL_StopTextInput();  // on only while a text field is attached
    }
    if (!m_renderer) {
        CCLog("sdl: no renderer: %s", SDL_GetError());
        return false;
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    m_drawBlend = SDL_BLENDMODE_BLEND;
    // Textures take the format the frame is drawn in: the software renderer then copies
    // pixels without converting each one at every draw. Elsewhere the renderer's first choice.
    SDL_RendererInfo info;
    if (m_surface) {
        m_textureFormat = m_surface->format->format;
    } else if (SDL_GetRendererInfo(m_renderer, &info) == 0) {
        m_softwareWindow = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (m_softwareWindow) m_textureFormat = SDL_GetWindowPixelFormat(m_window);
        else if (info.num_texture_formats > 0) m_textureFormat = info.texture_formats[0];
    }
    // Only formats with an alpha channel: translucent images need it.
    if (!SDL_ISPIXELFORMAT_ALPHA(m_textureFormat) || SDL_BITSPERPIXEL(m_textureFormat) != 32)
        m_textureFormat = SDL_PIXELFORMAT_ARGB8888;
    for (Uint32 f : {m_textureFormat, (Uint32)SDL_PIXELFORMAT_RGBA32, (Uint32)SDL_PIXELFORMAT_BGRA32,
                     (Uint32)SDL_PIXELFORMAT_ARGB32, (Uint32)SDL_PIXELFORMAT_ABGR32, (Uint32)SDL_PIXELFORMAT_RGB24,
                     (Uint32)SDL_PIXELFORMAT_BGR24, (Uint32)SDL_PIXELFORMAT_RGB888, (Uint32)SDL_PIXELFORMAT_BGR888})
        if (SDL_PixelFormat* held = SDL_AllocFormat(f)) m_sharedFormats.push_back(held);
    const Uint32 frameFormat = m_surface ? m_surface->format->format
                               : m_softwareWindow ? SDL_GetWindowPixelFormat(m_window)
                                                  : (Uint32)SDL_PIXELFORMAT_UNKNOWN;
    BlitOrder order;
    m_blitTurned = blitOrder(frameFormat, m_textureFormat, &order) &&
                   streamingTexturesReadBack(m_renderer, m_textureFormat);
    if (m_blitTurned) {
        m_bands.reset(new BlitBands(BlitBands::helpersForThisMachine()));
        m_pictures.reset(new TurnedPictures(kPictureBytes));
        m_scaled.reset(new ScaledPictures(kScaledPictureBytes));
        // Pictures are made by the helpers once the frame is drawn, while the next one is put
        // together, rather than by this thread as it goes: they draw from the frame they are
        // made by. They read the texels where locking found them, which a streaming texture
        // keeps there until it goes.
        BlitBands* bands = m_bands.get();
        m_pictures->makeWith([bands](std::function<void()> make) { bands->post(std::move(make)); });
    }
    updateOutputSize();
    SDL_Surface* windowPixels = m_softwareWindow ? SDL_GetWindowSurface(m_window) : nullptr;
    if (windowPixels != nullptr && !SDL_MUSTLOCK(windowPixels)) {
        SDL_Window* window = m_window;
        m_windowWarmed = false;
        m_windowWarmer = std::thread([this, window, windowPixels] {
            t_warmingTheWindow = true;
            const size_t bytes = (size_t)windowPixels->h * (size_t)windowPixels->pitch;
            pixelmemory::WritePagesNow(windowPixels->pixels, bytes);
            std::memset(windowPixels->pixels, 0, bytes);
            if (void (*pfnProbe)() = s_windowWarmingProbe.load()) pfnProbe();
            SDL_UpdateWindowSurface(window);
            SDL_TLSCleanup();  // what SDL kept for this thread (a thread SDL didn't start)
            m_windowWarmed = true;
        });
    }
    return true;
}

void SdlBackend::stopWorker() {
    if (!m_worker.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_decodeMutex);
        m_stopWorker = true;
        m_queue.clear();
    }
    m_decodeChanged.notify_all();
    m_worker.join();
}

void SdlBackend::finishWarmingTheWindow() {
    if (m_windowWarmer.joinable()) m_windowWarmer.join();
}

void SdlBackend::updateOutputSize() {
    drawQueued();  // into the surface they were queued for
    if (m_surface) {
        m_outW = m_surface->w;
        m_outH = m_surface->h;
    } else if (m_renderer) {
        SDL_Texture* target = SDL_GetRenderTarget(m_renderer);
        if (target) SDL_SetRenderTarget(m_renderer, nullptr);
        SDL_GetRendererOutputSize(m_renderer, &m_outW, &m_outH);
        if (target) SDL_SetRenderTarget(m_renderer, target);
    }
    updateViewport();
}

void SdlBackend::updateViewport() {
    if (m_outW <= 0 || m_outH <= 0) {
        m_viewport = SDL_Rect{0, 0, 0, 0};
        return;
    }
    // The largest rectangle of the design's aspect; a side within a pixel of the window's
    // takes the window's, so a window of the design's shape has no bars.
    const double scale = std::min(m_outW / (double)m_design.width, m_outH / (double)m_design.height);
    int w = (int)std::lround(m_design.width * scale), h = (int)std::lround(m_design.height * scale);
    if (std::abs(w - m_outW) <= 1) w = m_outW;
    if (std::abs(h - m_outH) <= 1) h = m_outH;
    w = std::max(1, std::min(w, m_outW));
    h = std::max(1, std::min(h, m_outH));
    m_viewport = SDL_Rect{(m_outW - w) / 2, (m_outH - h) / 2, w, h};
    if (m_renderer && m_target == 0) {
        SDL_RenderSetViewport(m_renderer, &m_viewport);
        applyClip();
    }
}

void SdlBackend::setTextInputActive(bool active) {
    if (!m_window) return;
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
}

bool SdlBackend::toDesign(int x, int y, CCPoint* out) const {
    // Mouse positions are in window units, which a high-density display maps to more pixels.
    int w = m_outW, h = m_outH;
    if (m_window) SDL_GetWindowSize(m_window, &w, &h);
    if (w <= 0 || h <= 0 || m_viewport.w <= 0 || m_viewport.h <= 0) return false;
    const double px = (x + 0.5) * m_outW / w - 0.5, py = (y + 0.5) * m_outH / h - 0.5;
    const double dx = (px - m_viewport.x) * m_design.width / m_viewport.w;
    const double dy = (py - m_viewport.y) * m_design.height / m_viewport.h;
    const bool inside = dx >= 0 && dy >= 0 && dx <= m_design.width && dy <= m_design.height;
    *out = CCPoint((float)std::min<double>(std::max(dx, 0.0), m_design.width),
                   (float)(m_design.height - std::min<double>(std::max(dy, 0.0), m_design.height)));
    return inside;
}

void SdlBackend::pollInput(std::vector<InputEvent>& out) {
    if (!m_windowWarmed) return;  // read at the next frame (see m_windowWarmer)
    finishWarmingTheWindow();
    if (!m_eventsInited) return;
    auto push = [&out](InputKind kind) {
        InputEvent e;
        e.kind = kind;
        out.push_back(e);
    };
    // A press in a bar beside the picture begins no touch; a touch that began on the picture
    // follows the mouse into a bar, held at the picture's edge.
    auto touch = [&](InputKind kind, int x, int y) {
        InputEvent e;
        e.kind = kind;
        e.id = 1;
        CCPoint p;
        bool inside = toDesign(x, y, &p);
        if (kind == InputKind::TouchBegan && !inside) return false;
        e.x = p.x;
        e.y = p.y;
        out.push_back(e);
        return true;
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                push(InputKind::Quit);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button == SDL_BUTTON_LEFT && !m_pressed)
                    m_pressed = touch(InputKind::TouchBegan, ev.button.x, ev.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (m_pressed) touch(InputKind::TouchMoved, ev.motion.x, ev.motion.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT && m_pressed) {
                    m_pressed = false;
                    touch(InputKind::TouchEnded, ev.button.x, ev.button.y);
                }
                break;
            case SDL_TEXTINPUT: {
                InputEvent e;
                e.kind = InputKind::InsertText;
                e.text = ev.text.text;
                if (!e.text.empty()) out.push_back(e);
                break;
            }
            case SDL_KEYDOWN:
                switch (ev.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        if (!ev.key.repeat) {
                            InputEvent e;
                            e.kind = InputKind::InsertText;
                            e.text = "\n";
                            out.push_back(e);
                        }
                        break;
                    case SDLK_BACKSPACE:
                        push(InputKind::DeleteBackward);
                        break;
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK:
                        if (!ev.key.repeat) push(InputKind::KeyBack);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_WINDOWEVENT:
                // Minimising is the phone's background, coming back its foreground. Focus
                // moving to another window changes nothing: the game goes on in plain view.
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        if (!m_minimized) {
                            m_minimized = true;
                            push(InputKind::EnterBackground);
                        }
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        // Some window managers restore with only some of these.
                        if (m_minimized) {
                            m_minimized = false;
                            push(InputKind::EnterForeground);
                        }
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (m_pressed) {
                            // The button may be released elsewhere: the touch can't go on.
                            m_pressed = false;
                            int x = 0, y = 0;
                            SDL_GetMouseState(&x, &y);
                            touch(InputKind::TouchCancelled, x, y);
                        }
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        updateOutputSize();
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
}

// ---- textures ----------------------------------------------------------------------

TextureId SdlBackend::addTexture(SDL_Texture* texture, int w, int h, bool target, bool opaque,
                                 std::vector<Uint8>* clear) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    if (++m_nextTexture == 0) ++m_nextTexture;
    Texture& t = m_textures[m_nextTexture];
    t = Texture{texture, w, h, target, opaque, SDL_BLENDMODE_BLEND};
    markReadable(t, clear);
    return m_nextTexture;
}

void SdlBackend::markReadable(Texture& texture, std::vector<Uint8>* clear) {
    texture.readable = isReadable(texture.texture);
    int width = 0;
    texture.padded =
        SDL_QueryTexture(texture.texture, nullptr, nullptr, &width, nullptr) == 0 && width != texture.width;
    texture.serial = ++m_lastSerial;
    texture.clear.clear();
    texture.shapes.clear();
    void* texels = nullptr;
    int pitch = 0;
    if (!texture.readable || texture.opaque) return;
    if (clear != nullptr) {
        texture.clear.swap(*clear);
    } else if (SDL_LockTexture(texture.texture, nullptr, &texels, &pitch) == 0) {
        texture.clear = clearCells((const Uint8*)texels, pitch, texture.width, texture.height);
        SDL_UnlockTexture(texture.texture);
    }
}

bool SdlBackend::isReadable(SDL_Texture* texture) const {
    Uint32 format = 0;
    int access = 0;
    return m_blitTurned && SDL_QueryTexture(texture, &format, &access, nullptr, nullptr) == 0 &&
           access == SDL_TEXTUREACCESS_STREAMING && format == m_textureFormat;
}

SDL_Texture* SdlBackend::uploadSurface(SDL_Surface* surface, bool opaque) {
    if (m_blitTurned && surface->format->format == m_textureFormat && !SDL_MUSTLOCK(surface)) {
        SDL_Texture* t = SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_STREAMING,
                                           rowsWidth(surface->w, opaque), surface->h);
        const SDL_Rect texels{0, 0, surface->w, surface->h};
        if (t && SDL_UpdateTexture(t, &texels, surface->pixels, surface->pitch) == 0) return t;
        if (t) SDL_DestroyTexture(t);
    }
    return SDL_CreateTextureFromSurface(m_renderer, surface);
}

SDL_Texture* SdlBackend::forRenderer(TextureId id, Texture& texture) {
    if (!texture.padded) return texture.texture;
    texture.copyDrawn = m_frames;
    if (!texture.copy) {
        // Not locked here: the queue that reads it has been drawn.
        void* texels = nullptr;
        int pitch = 0;
        SDL_Texture* copy =
            SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_STATIC, texture.width, texture.height);
        if (!copy) return nullptr;
        bool made = SDL_LockTexture(texture.texture, nullptr, &texels, &pitch) == 0;
        if (made) {
            made = SDL_UpdateTexture(copy, nullptr, texels, pitch) == 0;
            SDL_UnlockTexture(texture.texture);
        }
        if (!made) {
            SDL_DestroyTexture(copy);
            return nullptr;
        }
        SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
        texture.copy = copy;
        m_copied.push_back(id);
    }
    SDL_SetTextureBlendMode(texture.copy, texture.blend);
    return texture.copy;
}

namespace {

// Does every pixel of the surface have full alpha (no alpha channel and no colour key, or an
// alpha channel that is 255 throughout)?
bool surfaceIsOpaque(SDL_Surface* s) {
    Uint32 key;
    if (SDL_GetColorKey(s, &key) == 0) return false;
    if (s->format->palette) {
        for (int i = 0; i < s->format->palette->ncolors; ++i)
            if (s->format->palette->colors[i].a != 255) return false;
        return true;
    }
    if (!s->format->Amask) return true;
    if (s->format->BytesPerPixel != 4) return false;  // no such format is decoded; stay safe
    const Uint32 amask = s->format->Amask;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const Uint32* row = (const Uint32*)((const Uint8*)s->pixels + (size_t)y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & amask) != amask) {
                opaque = false;
                break;
            }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

}  // namespace

SDL_Texture* SdlBackend::textureOf(SDL_Surface* surface, bool opaque) {
    SDL_Surface* converted = surface;
    if (surface->format->format != m_textureFormat) {
        converted = SDL_ConvertSurfaceFormat(surface, m_textureFormat, 0);
        SDL_FreeSurface(surface);
        if (!converted) return nullptr;
    }
    SDL_Texture* t = uploadSurface(converted, opaque);
    SDL_FreeSurface(converted);
    return t;
}

namespace {

// Decodes the file, which is to be width x height, into pixels of format (rows pitch bytes apart):
// straight from the file where the format is one that decodeImage writes, else through SDL_image
// (loaded then, see ImageLibrary) and a conversion (other formats, a CMYK JPEG). *opaque: no
// pixel is translucent. False when it can't be read or has another size (the pixels may then be
// partly written). Any thread.
bool decodeInto(const std::string& path, Uint32 format, int width, int height, Uint8* pixels, int pitch,
                bool* opaque) {
    if (format == SDL_PIXELFORMAT_BGRA32 || format == SDL_PIXELFORMAT_RGBA32) {
        const PixelOrder order = format == SDL_PIXELFORMAT_BGRA32 ? PixelOrder::BGRA : PixelOrder::RGBA;
        switch (decodeImageFile(path, width, height, order, pixels, (size_t)pitch, opaque)) {
            case DecodeResult::Done: return true;
            case DecodeResult::Failed: return false;
            case DecodeResult::NotHandled: break;
        }
    }
    SDL_Surface* s = loadImageFile(path.c_str());
    if (s == nullptr) return false;
    bool ok = false;
    if (s->w == width && s->h == height) {
        *opaque = surfaceIsOpaque(s);
        SDL_Surface* converted = s->format->format == format ? s : SDL_ConvertSurfaceFormat(s, format, 0);
        if (converted != nullptr && !SDL_MUSTLOCK(converted)) {
            for (int y = 0; y < height; ++y)
                std::memcpy(pixels + (size_t)y * pitch, (const Uint8*)converted->pixels + (size_t)y * converted->pitch,
                            (size_t)width * 4);
            ok = true;
        }
        if (converted != nullptr && converted != s) SDL_FreeSurface(converted);
    }
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

TextureId SdlBackend::loadTexture(const std::string& path, int* width, int* height) {
    if (!m_renderer) return 0;
    Decode d;
    d.path = path;
    if (!readImageSize(path, &d.width, &d.height, &d.opaque)) return loadTextureOfAnyKind(path, width, height);
    makeTarget(d);
    decode(d, m_textureFormat);
    SDL_Texture* t = nullptr;
    const bool fromTarget = d.decoded && d.target;
    if (fromTarget) std::swap(t, d.target);
    else if (d.decoded && d.surface) t = uploadSurface(d.surface, d.opaque);
    discard(d);
    if (!t) {
        CCLogOnce(("img:" + path).c_str(), "sdl: can't load image %s", path.c_str());
        return 0;
    }
    if (width) *width = d.width;
    if (height) *height = d.height;
    return addTexture(t, d.width, d.height, false, d.opaque, fromTarget ? &d.clear : nullptr);
}

TextureId SdlBackend::loadTextureOfAnyKind(const std::string& path, int* width, int* height) {
    SDL_Surface* s = loadImageFile(path.c_str());
    if (!s) {
        CCLogOnce(("img:" + path).c_str(), "sdl: can't load image %s: %s", path.c_str(), imageLibraryError());
        return 0;
    }
    const int w = s->w, h = s->h;
    const bool opaque = surfaceIsOpaque(s);
    SDL_Texture* t = textureOf(s, opaque);
    if (!t) {
        CCLogOnce(("img:" + path).c_str(), "sdl: can't make a texture of %s: %s", path.c_str(), SDL_GetError());
        return 0;
    }
    if (width) *width = w;
    if (height) *height = h;
    return addTexture(t, w, h, false, opaque);
}

TextureId SdlBackend::loadTextureLater(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    bool opaque = false;
    if (!m_renderer || !readImageSize(path, &w, &h, &opaque)) return loadTexture(path, width, height);
    if (++m_nextTexture == 0) ++m_nextTexture;
    // Known opaque from its header, a picture still to be decoded can hide what lies under it.
    m_textures[m_nextTexture] = Texture{nullptr, w, h, false, opaque, SDL_BLENDMODE_BLEND};
    auto d = std::make_shared<Decode>();
    d->path = path;
    d->width = w;
    d->height = h;
    d->opaque = opaque;  // as its header says, till it is decoded
    m_decodes[m_nextTexture] = d;
    m_unstarted.push_back(d);
    if (width) *width = w;
    if (height) *height = h;
    return m_nextTexture;
}

void SdlBackend::makeTarget(Decode& d) {
    if (m_blitTurned && d.target == nullptr) {
        SDL_Texture* t = SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_STREAMING,
                                           rowsWidth(d.width, d.opaque), d.height);
        void* texels = nullptr;
        int pitch = 0;
        if (t != nullptr && SDL_LockTexture(t, nullptr, &texels, &pitch) == 0) {
            SDL_UnlockTexture(t);
            d.target = t;
            d.pixels = static_cast<Uint8*>(texels);
            d.pitch = pitch;
        } else if (t != nullptr) {
            SDL_DestroyTexture(t);
        }
    }
    pixelmemory::Unprepare(d.prepared);  // if the texture didn't take it
    d.prepared = 0;
}

void SdlBackend::prepareTarget(Decode& d) {
    if (m_blitTurned) d.prepared = pixelmemory::Prepare(pixelBytes(d));
}

void SdlBackend::decode(Decode& d, Uint32 format) {
    if (d.pixels) {
        d.decoded = decodeInto(d.path, format, d.width, d.height, d.pixels, d.pitch, &d.opaque);
        if (d.decoded && !d.opaque) d.clear = clearCells(d.pixels, d.pitch, d.width, d.height);
        return;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, d.width, d.height, 32, format);
    if (s != nullptr && !SDL_MUSTLOCK(s) &&
        decodeInto(d.path, format, d.width, d.height, static_cast<Uint8*>(s->pixels), s->pitch, &d.opaque)) {
        d.surface = s;
        d.decoded = true;
    } else if (s != nullptr) {
        SDL_FreeSurface(s);
    }
}

void SdlBackend::workerLoop() {
    std::unique_lock<std::mutex> lock(m_decodeMutex);
    for (;;) {
        m_decodeChanged.wait(lock, [this] { return m_stopWorker || !m_queue.empty(); });
        if (m_stopWorker) return;
        std::shared_ptr<Decode> d = m_queue.front();
        m_queue.pop_front();
        if (m_blitTurned) {
            // The target's pages are written here; the main thread then makes the target, which
            // takes them, at its next frame or when it draws the texture.
            d->stage = Decode::Stage::Preparing;
            lock.unlock();
            const uintptr_t prepared = pixelmemory::Prepare(pixelBytes(*d));
            lock.lock();
            d->prepared = prepared;
            d->stage = Decode::Stage::WantsTarget;
            m_decodeChanged.notify_all();  // for a frame that waits for it
            m_decodeChanged.wait(lock, [this, &d] {
                return m_stopWorker || d->cancelled || d->stage != Decode::Stage::WantsTarget;
            });
            if (d->stage == Decode::Stage::WantsTarget) {  // let go of, or stopping
                pixelmemory::Unprepare(d->prepared);
                d->prepared = 0;
                d->stage = Decode::Stage::Done;
                if (m_stopWorker) return;
                continue;
            }
        }
        d->stage = Decode::Stage::Decoding;
        lock.unlock();
        decode(*d, m_textureFormat);
        lock.lock();
        d->stage = Decode::Stage::Done;
        m_decodeChanged.notify_all();
    }
}

void SdlBackend::upload(TextureId id, Decode& d) {
    drawQueued();
    auto it = m_textures.find(id);
    SDL_Texture* t = nullptr;
    bool fromTarget = false;
    if (d.decoded && it != m_textures.end()) {
        if (d.target) {
            std::swap(t, d.target);
            fromTarget = true;
        } else if (d.surface) {
            t = uploadSurface(d.surface, d.opaque);
        }
    }
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        it->second.texture = t;
        it->second.opaque = d.opaque;
        markReadable(it->second, fromTarget ? &d.clear : nullptr);
    }
    discard(d);
    if (it != m_textures.end() && !it->second.texture)
        CCLogOnce(("img:" + d.path).c_str(), "sdl: can't load image %s", d.path.c_str());
    m_decodes.erase(id);
}

void SdlBackend::discard(Decode& d) {
    if (d.target) SDL_DestroyTexture(d.target);
    d.target = nullptr;
    d.pixels = nullptr;
    if (d.surface) SDL_FreeSurface(d.surface);
    d.surface = nullptr;
    pixelmemory::Unprepare(d.prepared);
    d.prepared = 0;
}

void SdlBackend::prepareTextures(const std::vector<TextureId>& ids) {
    // Only files put off until a frame is shown wait here; those on the worker are on their way.
    std::vector<std::shared_ptr<Decode>> wanted;
    for (TextureId id : ids) {
        auto it = m_decodes.find(id);
        if (it == m_decodes.end()) continue;
        auto unstarted = std::find(m_unstarted.begin(), m_unstarted.end(), it->second);
        if (unstarted == m_unstarted.end()) continue;
        wanted.push_back(it->second);
        m_unstarted.erase(unstarted);
    }
    if (wanted.empty()) return;
    // Side by side, a thread a file beside this one: first their targets' pages are written, then
    // the targets are made here and the files decoded into them.
    auto sideBySide = [&wanted](const std::function<void(Decode&)>& step) {
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < wanted.size(); ++i)
            helpers.emplace_back([&step, d = wanted[i]] {
                step(*d);
                SDL_TLSCleanup();
            });
        step(*wanted[0]);
        for (std::thread& t : helpers) t.join();
    };
    sideBySide([this](Decode& d) { prepareTarget(d); });
    for (auto& d : wanted) makeTarget(*d);
    const Uint32 format = m_textureFormat;
    sideBySide([format](Decode& d) { decode(d, format); });
    std::lock_guard<std::mutex> lock(m_decodeMutex);
    for (auto& d : wanted) d->stage = Decode::Stage::Done;
}

void SdlBackend::uploadDecoded(TextureId id) {
    if (!m_orphans.empty()) {
        std::lock_guard<std::mutex> lock(m_decodeMutex);
        for (size_t i = 0; i < m_orphans.size();)
            if (m_orphans[i]->stage == Decode::Stage::Done) {
                discard(*m_orphans[i]);
                m_orphans[i] = m_orphans.back();
                m_orphans.pop_back();
            } else {
                ++i;
            }
    }
    if (m_decodes.empty()) return;
    if (id) {
        auto it = m_decodes.find(id);
        if (it == m_decodes.end()) return;
        std::shared_ptr<Decode> d = it->second;
        std::unique_lock<std::mutex> lock(m_decodeMutex);
        auto unstarted = std::find(m_unstarted.begin(), m_unstarted.end(), d);
        auto queued = std::find(m_queue.begin(), m_queue.end(), d);
        if (unstarted != m_unstarted.end() || queued != m_queue.end()) {
            // Not begun: decoded here and now, not after every file before it.
            if (unstarted != m_unstarted.end()) m_unstarted.erase(unstarted);
            if (queued != m_queue.end()) m_queue.erase(queued);
            lock.unlock();
            makeTarget(*d);
            decode(*d, m_textureFormat);
            lock.lock();
            d->stage = Decode::Stage::Done;
        } else {
            m_decodeChanged.wait(lock, [&d] {
                return d->stage == Decode::Stage::WantsTarget || d->stage == Decode::Stage::Done;
            });
            if (d->stage == Decode::Stage::WantsTarget) {
                lock.unlock();
                makeTarget(*d);
                lock.lock();
                d->stage = Decode::Stage::Decoding;
                m_decodeChanged.notify_all();
                m_decodeChanged.wait(lock, [&d] { return d->stage == Decode::Stage::Done; });
            }
        }
        lock.unlock();
        upload(id, *d);
        return;
    }
    std::vector<std::pair<TextureId, std::shared_ptr<Decode>>> done, wanting;
    {
        std::lock_guard<std::mutex> lock(m_decodeMutex);
        for (auto& kv : m_decodes) {
            if (kv.second->stage == Decode::Stage::Done) done.push_back(kv);
            else if (kv.second->stage == Decode::Stage::WantsTarget) wanting.push_back(kv);
        }
    }
    for (auto& kv : wanting) makeTarget(*kv.second);  // the worker waits: it doesn't touch them
    if (!wanting.empty()) {
        std::lock_guard<std::mutex> lock(m_decodeMutex);
        for (auto& kv : wanting) kv.second->stage = Decode::Stage::Decoding;
        m_decodeChanged.notify_all();
    }
    for (auto& kv : done) upload(kv.first, *kv.second);
}

TextureId SdlBackend::createTexture(const Image& image) {
    if (!m_renderer || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < (size_t)image.width * image.height * 4)
        return 0;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom((void*)image.rgba.data(), image.width, image.height, 32,
                                                        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return 0;
    const bool opaque = surfaceIsOpaque(s);
    SDL_Texture* t = textureOf(s, opaque);
    if (!t) return 0;
    return addTexture(t, image.width, image.height, false, opaque);
}

void SdlBackend::destroyTexture(TextureId id) {
    auto it = m_textures.find(id);
    if (it == m_textures.end()) return;
    if (m_target == id) setRenderTarget(0);
    auto pending = m_decodes.find(id);
    if (pending != m_decodes.end()) {
        std::shared_ptr<Decode> d = pending->second;
        m_decodes.erase(pending);
        m_unstarted.erase(std::remove(m_unstarted.begin(), m_unstarted.end(), d), m_unstarted.end());
        std::lock_guard<std::mutex> lock(m_decodeMutex);
        m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), d), m_queue.end());
        d->cancelled = true;
        switch (d->stage) {
            case Decode::Stage::Preparing:
            case Decode::Stage::WantsTarget:
                m_decodeChanged.notify_all();  // the worker lets go of it
                break;
            case Decode::Stage::Decoding:
                m_orphans.push_back(d);  // the worker writes its target
                break;
            default:
                discard(*d);
                break;
        }
    }
    drawQueued();
    if (m_pictures) m_pictures->finishMaking(it->second.serial);  // pictures being made may read its texels
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    if (it->second.copy) {
        SDL_DestroyTexture(it->second.copy);
        m_copied.erase(std::find(m_copied.begin(), m_copied.end(), id));
    }
    m_textures.erase(it);
}

// ---- drawing -----------------------------------------------------------------------

void SdlBackend::beginFrame(bool clear) {
    if (!m_renderer) return;
    finishWarmingTheWindow();
    drawQueued();
    m_inFrame = true;
    setRenderTarget(0);
    updateOutputSize();
    uploadDecoded();
    // A covered frame still clears the bars beside the picture.
    if (clear || m_viewport.x != 0 || m_viewport.y != 0 || m_viewport.w != m_outW || m_viewport.h != m_outH) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
    }
    setClipRect(nullptr);
}

void SdlBackend::targetScale(float* sx, float* sy, float* designH) const {
    auto it = m_target ? m_textures.find(m_target) : m_textures.end();
    if (it != m_textures.end()) {
        // A render target's design space is its own size in pixels.
        *sx = *sy = 1;
        *designH = (float)it->second.height;
    } else {
        *sx = m_viewport.w / m_design.width;
        *sy = m_viewport.h / m_design.height;
        *designH = m_design.height;
    }
}

void SdlBackend::drawTriangles(TextureId texture, const Vertex* vertices, int count) {
    if (!m_renderer || m_clipEmpty || count < 3) return;
    count -= count % 3;
    // Blending costs most of the drawing in software. Where nothing can show through (an opaque
    // image or a plain colour, every vertex at full alpha) the pixels are copied instead: the
    // result is the same.
    bool solid = true;
    for (int k = 0; k < count && solid; ++k) solid = vertices[k].a == 255;
    SDL_Texture* t = nullptr;
    Texture* textured = nullptr;
    if (texture) {
        auto it = m_textures.find(texture);
        if (it == m_textures.end()) return;
        if (it->second.texture == nullptr) uploadDecoded(texture);
        if (it->second.texture == nullptr) return;
        if (it->first == m_target) return;  // a target can't be drawn into itself
        t = it->second.texture;
        textured = &it->second;
        SDL_BlendMode mode = solid && it->second.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (mode != it->second.blend) {
            SDL_SetTextureBlendMode(t, mode);
            it->second.blend = mode;
        }
    } else {
        SDL_BlendMode mode = solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (mode != m_drawBlend) {
            SDL_SetRenderDrawBlendMode(m_renderer, mode);
            m_drawBlend = mode;
        }
    }
    float sx, sy, dh;
    targetScale(&sx, &sy, &dh);
    auto convert = [&](const Vertex& v) {
        SDL_Vertex o;
        o.position.x = v.x * sx;
        o.position.y = (dh - v.y) * sy;
        o.color = SDL_Color{v.r, v.g, v.b, v.a};
        o.tex_coord.x = v.u;
        o.tex_coord.y = v.v;
        return o;
    };
    // Quads arrive as two triangles (bottom-left, bottom-right, top-right; bottom-left,
    // top-right, top-left). A run of upright quads drawn a texel a pixel joins the turned
    // triangles queued for the blitter (the same texels as SDL's copy, and no flush of the queue
    // between them). Any other run of upright quads goes as four shared vertices each, indexed
    // around the other diagonal: SDL's software renderer then copies each as a rectangle, far
    // faster than filling triangles, and scales it smoothly. Where the blitter can, it copies
    // such a quad instead from a picture of it scaled the same way.
    // That renderer also takes any two triangles covering an axis-aligned rectangle for a plain
    // copy, which draws a quad turned by a right angle the wrong way round. Such a quad (turned
    // or mirrored) goes as four triangles around its centre instead, which it fills correctly.
    auto isQuad = [&](int i) {
        return i + 6 <= count && std::memcmp(&vertices[i], &vertices[i + 3], sizeof(Vertex)) == 0 &&
               std::memcmp(&vertices[i + 2], &vertices[i + 4], sizeof(Vertex)) == 0;
    };
    auto isUpright = [&](int i) {
        const Vertex* q = vertices + i;
        return isQuad(i) && q[0].y == q[1].y && q[1].x == q[2].x && q[0].x < q[1].x && q[2].y > q[1].y;
    };
    auto isAxisAligned = [&](int i) {
        const Vertex* q = vertices + i;
        return (q[0].y == q[1].y && q[1].x == q[2].x) || (q[0].x == q[1].x && q[1].y == q[2].y);
    };
    int i = 0;
    while (i < count) {
        m_vertices.clear();
        if (isUpright(i)) {
            // The copies among them (a run of them at a time, in order) go to the blitter; the
            // others, up to the next copy, to the renderer (and all of them where the blitter
            // can't take the copies).
            int copies = i;
            while (copies < count && isUpright(copies) && textured && areCopies(*textured, vertices + copies, 6))
                copies += 6;
            if (copies > i && blitTriangles(*textured, vertices + i, copies - i, Quads::Copies)) {
                i = copies;
                continue;
            }
            const bool all = copies > i;
            m_indices.clear();
            for (; i < count && isUpright(i) && (all || !textured || !areCopies(*textured, vertices + i, 6)); i += 6) {
                SDL_Rect from, to;
                if (!all && textured && m_scaled && scaledCopyOf(*textured, vertices + i, &from, &to)) {
                    if (!m_vertices.empty()) break;  // those before it go first
                    if (blitTriangles(*textured, vertices + i, 6, Quads::Scaled)) continue;
                }
                int base = (int)m_vertices.size();
                for (int k : {0, 1, 2, 5}) m_vertices.push_back(convert(vertices[i + k]));
                for (int k : {0, 1, 3, 1, 2, 3}) m_indices.push_back(base + k);
            }
            if (m_vertices.empty()) continue;
            drawQueued();
            if (textured && !(t = forRenderer(texture, *textured))) continue;
            SDL_RenderGeometry(m_renderer, t, m_vertices.data(), (int)m_vertices.size(), m_indices.data(),
                               (int)m_indices.size());
            continue;
        }
        if (textured) {
            int end = i;
            while (end < count && !isUpright(end)) end += isQuad(end) && isAxisAligned(end) ? 6 : 3;
            if (blitTriangles(*textured, vertices + i, end - i)) {
                i = end;
                continue;
            }
        }
        while (i < count && !isUpright(i)) {
            if (isQuad(i) && isAxisAligned(i)) {
                const Vertex* q = vertices + i;
                const Vertex* corners[4] = {&q[0], &q[1], &q[2], &q[5]};
                Vertex c = q[0];
                c.x = (q[0].x + q[2].x) / 2;
                c.y = (q[0].y + q[2].y) / 2;
                c.u = (q[0].u + q[2].u) / 2;
                c.v = (q[0].v + q[2].v) / 2;
                for (int k = 0; k < 4; ++k) {
                    m_vertices.push_back(convert(*corners[k]));
                    m_vertices.push_back(convert(*corners[(k + 1) % 4]));
                    m_vertices.push_back(convert(c));
                }
                i += 6;
            } else {
                for (int k = 0; k < 3; ++k) m_vertices.push_back(convert(vertices[i + k]));
                i += 3;
            }
        }
        drawQueued();
        if (textured && !(t = forRenderer(texture, *textured))) continue;
        SDL_RenderGeometry(m_renderer, t, m_vertices.data(), (int)m_vertices.size(), nullptr, 0);
    }
}

SDL_Surface* SdlBackend::frameSurface() {
    if (m_surface) return m_surface;
    // The same surface the renderer draws into: a window keeps one until it is resized, and
    // then both this and the renderer take the new one.
    return m_softwareWindow && m_window ? SDL_GetWindowSurface(m_window) : nullptr;
}

const TexelShape* SdlBackend::shapeOf(Texture& texture, const Uint8* texels, int pitch, double minU, double minV,
                                      double maxU, double maxV) {
    // Sprites too small to trim much (kLeastShapedTexels); coordinates off the texture, whose
    // texels are held at its edges (see blitTriangle), where a hull doesn't hold.
    // Rectangles a texture keeps shapes for: a quad showing ever other parts of a texture (a bar
    // filling up) finds no more shapes past that, and is drawn whole.
    const size_t kMostShapes = 1024;
    if (texture.opaque || !(minU >= 0 && minV >= 0 && maxU <= texture.width && maxV <= texture.height) ||
        texture.width > 65535 || texture.height > 65535)
        return nullptr;
    const int x0 = (int)std::max(0.0, std::floor(minU));
    const int x1 = (int)std::min<double>(texture.width, std::floor(maxU) + 1);
    const int y0 = (int)std::max(0.0, std::floor(minV));
    const int y1 = (int)std::min<double>(texture.height, std::floor(maxV) + 1);
    if ((x1 - x0) * (y1 - y0) < kLeastShapedTexels) return nullptr;
    const Uint64 key = (Uint64)x0 << 48 | (Uint64)y0 << 32 | (Uint64)x1 << 16 | (Uint64)y1;
    // A quad's triangles, and quads of one frame of a sheet one after another, ask for one shape
    // again and again.
    if (m_lastShape.shape && m_lastShape.serial == texture.serial && m_lastShape.key == key) return m_lastShape.shape;
    auto it = texture.shapes.find(key);
    if (it == texture.shapes.end()) {
        if (texture.shapes.size() >= kMostShapes) return nullptr;
        const bool core = std::min(x1 - x0, y1 - y0) >= kLeastCoreSide;
        it = texture.shapes
                 .emplace(key, texelShape(texels, pitch, texture.width, texture.height, x0, y0, x1, y1, core))
                 .first;
    }
    m_lastShape = LastShape{texture.serial, key, &it->second};
    return &it->second;
}

bool SdlBackend::blitTriangles(Texture& texture, const Vertex* vertices, int count, Quads quads) {
    if (!m_blitTurned || m_target != 0 || !texture.readable || texture.width <= 0 || texture.height <= 0)
        return false;
    // Far outside any frame, or not numbers: left to the renderer, which copes.
    const double kFar = 1e6;
    for (int k = 0; k < count; ++k) {
        const Vertex& v = vertices[k];
        if (!(std::fabs(v.x) < kFar && std::fabs(v.y) < kFar && std::fabs(v.u) < 64 && std::fabs(v.v) < 64))
            return false;
        if (k % 3 && std::memcmp(&v.r, &vertices[k - k % 3].r, 4) != 0) return false;  // colours blended across
    }
    // The clip box: the picture's rectangle, within it the clip rectangle, within the frame.
    SDL_Rect box = m_viewport;
    if (m_clipOn) {
        SDL_Rect clip{m_viewport.x + m_clipPixels.x, m_viewport.y + m_clipPixels.y, m_clipPixels.w, m_clipPixels.h};
        if (!SDL_IntersectRect(&box, &clip, &box)) return true;
    }

    SDL_RenderFlush(m_renderer);  // what was drawn before lies under these
    SDL_Surface* surface = frameSurface();
    BlitOrder order;
    if (!surface || !blitOrder(surface->format->format, m_textureFormat, &order)) return false;
    SDL_Rect frame{0, 0, surface->w, surface->h};
    if (!SDL_IntersectRect(&box, &frame, &box)) return true;
    // A frame that must be locked is drawn into at once, while locked.
    const bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock) drawQueued();
    auto locked = std::find_if(m_lockedTexels.begin(), m_lockedTexels.end(),
                               [&](const LockedTexels& l) { return l.texture == texture.texture; });
    if (locked == m_lockedTexels.end()) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture.texture, nullptr, &pixels, &pitch) != 0) return false;
        m_lockedTexels.push_back(LockedTexels{texture.texture, (const Uint8*)pixels, pitch});
        locked = m_lockedTexels.end() - 1;
    }
    const Uint8* texels = locked->texels;
    const int texelPitch = locked->pitch;
    if (mustLock && SDL_LockSurface(surface) != 0) {
        drawQueued();
        return false;
    }
    BlitPixels bp{(Uint8*)surface->pixels, surface->pitch, (const Uint8*)texels, texelPitch,
                  texture.width,         texture.height,  box.x,                 box.y,
                  box.x + box.w,         box.y + box.h,   order};
    if (!texture.clear.empty()) {
        bp.clear = texture.clear.data();
        bp.clearPitch = (texture.width + (1 << kClearCellShift) - 1) >> kClearCellShift;
    }
    float sx, sy, dh;
    targetScale(&sx, &sy, &dh);
    auto corner = [&](const Vertex& v) {
        // As the renderer's vertices are made, moved by the picture's corner. The pixels match the
        // renderer's own filling of triangles: corners on whole pixels, texture coordinates
        // spread over one texel fewer than the texture has.
        return BlitCorner{std::floor((double)(v.x * sx)) + m_viewport.x,
                          std::floor((double)((dh - v.y) * sy)) + m_viewport.y, (double)v.u * (texture.width - 1),
                          (double)v.v * (texture.height - 1)};
    };
    if (quads == Quads::Scaled) {
        // As the renderer clips: a copy over the frame's edge, or one not scaled, is scaled whole
        // and then copied as far as the clip box lets it; one the box cuts within the frame is cut
        // first, and the part left scaled as a copy of its own.
        SDL_Rect from, to, partFrom, part;
        const Picture* p = nullptr;
        bool drawn = false;
        if (scaledCopyOf(texture, vertices, &from, &to)) {
            partFrom = from;
            part = to;
            const bool within = to.x >= box.x && to.y >= box.y && to.x + to.w <= box.x + box.w &&
                                to.y + to.h <= box.y + box.h;
            const bool whole = within || to.x < 0 || to.y < 0 || to.x + to.w > surface->w ||
                               to.y + to.h > surface->h || (to.w == from.w && to.h == from.h);
            if (whole || cutScaledCopy(from, to, box, texture.width, texture.height, &partFrom, &part))
                p = m_scaled->picture(texture.serial, texels, texelPitch, texture.width, texture.height,
                                      m_textureFormat, partFrom, part.w, part.h);
            else
                drawn = true;  // cut away whole
        }
        if (!p && !drawn) {
            if (mustLock) {
                drawQueued();
                SDL_UnlockSurface(surface);
            }
            return false;
        }
        if (p) m_bands->addPicture(bp, *p, part.x, part.y, &vertices[0].r);
    } else if (quads == Quads::Copies) {
        // Each from its top-left texel, the pixels its corners fall in across and down.
        for (int k = 0; k + 6 <= count; k += 6) {
            const Vertex* q = vertices + k;  // bottom left, bottom right, top right
            const int x0 = (int)std::floor((double)(q[0].x * sx)) + m_viewport.x;
            const int x1 = (int)std::floor((double)(q[1].x * sx)) + m_viewport.x;
            const int y0 = (int)std::floor((double)((dh - q[2].y) * sy)) + m_viewport.y;
            const int y1 = (int)std::floor((double)((dh - q[0].y) * sy)) + m_viewport.y;
            const double u0 = (double)q[0].u * texture.width, v0 = (double)q[2].v * texture.height;
            const TexelShape* shape =
                shapeOf(texture, texels, texelPitch, u0 + 0.5, v0 + 0.5, u0 + (x1 - x0) - 0.5, v0 + (y1 - y0) - 0.5);
            m_bands->addRect(bp, x0, y0, x1, y1, u0, v0, &q[0].r, shape);
        }
    } else {
        for (int k = 0; k + 3 <= count; k += 3) {
            const BlitCorner c[3] = {corner(vertices[k]), corner(vertices[k + 1]), corner(vertices[k + 2])};
            if (k + 6 <= count && drawPicture(texture, bp, vertices + k, c, corner(vertices[k + 5]))) {
                k += 3;  // the quad's second triangle too
                continue;
            }
            const TexelShape* shape =
                shapeOf(texture, texels, texelPitch, std::min({c[0].u, c[1].u, c[2].u}),
                        std::min({c[0].v, c[1].v, c[2].v}), std::max({c[0].u, c[1].u, c[2].u}),
                        std::max({c[0].v, c[1].v, c[2].v}));
            m_bands->add(bp, c[0], c[1], c[2], &vertices[k].r, shape);
        }
    }
    if (mustLock) {
        drawQueued();
        SDL_UnlockSurface(surface);
    }
    return true;
}

bool SdlBackend::drawPicture(Texture& texture, const BlitPixels& bp, const Vertex* quad, const BlitCorner c[3],
                             const BlitCorner& fourth) {
    // A quad (see drawTriangles) in one colour, whose pixels the clip box's left edge doesn't
    // cut: a row cut there reads its texels from where it is cut, not from where it starts.
    if (!m_pictures || std::memcmp(&quad[0], &quad[3], sizeof(Vertex)) != 0 ||
        std::memcmp(&quad[2], &quad[4], sizeof(Vertex)) != 0 || std::memcmp(&quad[5].r, &quad[0].r, 4) != 0)
        return false;
    const BlitCorner q[4] = {c[0], c[1], c[2], fourth};
    if (std::min({q[0].x, q[1].x, q[2].x, q[3].x}) < bp.x0) return false;
    if (!texture.opaque) {
        const TexelShape* shape = shapeOf(texture, bp.texels, bp.texelPitch, std::min({q[0].u, q[1].u, q[2].u, q[3].u}),
                                          std::min({q[0].v, q[1].v, q[2].v, q[3].v}),
                                          std::max({q[0].u, q[1].u, q[2].u, q[3].u}),
                                          std::max({q[0].v, q[1].v, q[2].v, q[3].v}));
        if (!shape || shape->core.empty()) return false;  // not solid
    }
    const Picture* p = m_pictures->picture(texture.serial, bp, q);
    if (!p) return false;
    m_bands->addPicture(bp, *p, (int)q[0].x + p->left, (int)q[0].y + p->top, &quad[0].r);
    return true;
}

bool SdlBackend::scaledCopyOf(const Texture& texture, const Vertex* quad, SDL_Rect* from, SDL_Rect* to) {
    for (int j = 1; j < 6; ++j)
        if (std::memcmp(&quad[j].r, &quad[0].r, 4) != 0) return false;
    // As the renderer takes the quad (its vertices made as drawTriangles makes them) for a copy:
    // its first pixel, width and height each cut to a whole number, and as many texels from the
    // first one the top-left corner falls in as lie from it to the one the bottom-right falls in.
    float sx, sy, dh;
    targetScale(&sx, &sy, &dh);
    const float left = quad[0].x * sx, right = quad[1].x * sx;  // bottom left, bottom right
    const float top = (dh - quad[2].y) * sy, bottom = (dh - quad[0].y) * sy;  // top right
    const float u0 = quad[0].u * texture.width, u1 = quad[1].u * texture.width;
    const float v0 = quad[2].v * texture.height, v1 = quad[0].v * texture.height;
    const float kFar = 1 << 24;
    if (!(left >= 0 && top >= 0 && right < kFar && bottom < kFar && u0 >= 0 && v0 >= 0 && u1 <= texture.width &&
          v1 <= texture.height))
        return false;
    *to = SDL_Rect{(int)((float)m_viewport.x + left), (int)((float)m_viewport.y + top), (int)(right - left),
                   (int)(bottom - top)};
    *from = SDL_Rect{(int)u0, (int)v0, (int)u1 - (int)u0, (int)v1 - (int)v0};
    return to->w > 0 && to->h > 0 && from->w > 0 && from->h > 0;
}

bool SdlBackend::areCopies(const Texture& texture, const Vertex* quads, int count) {
    float sx, sy, dh;
    targetScale(&sx, &sy, &dh);
    for (int k = 0; k + 6 <= count; k += 6) {
        const Vertex* q = quads + k;  // bottom left, bottom right, top right, its first again, ...
        for (int j = 1; j < 6; ++j)
            if (std::memcmp(&q[j].r, &q[0].r, 4) != 0) return false;
        const double w = std::floor((double)(q[1].x * sx)) - std::floor((double)(q[0].x * sx));
        const double h = std::floor((double)((dh - q[0].y) * sy)) - std::floor((double)((dh - q[2].y) * sy));
        if (!(std::fabs(w - (double)(q[1].u - q[0].u) * texture.width) < 0.01 &&
              std::fabs(h - (double)(q[0].v - q[2].v) * texture.height) < 0.01))
            return false;
    }
    return true;
}

void SdlBackend::drawQueued() {
    if (m_bands) m_bands->draw();
    for (const LockedTexels& l : m_lockedTexels) SDL_UnlockTexture(l.texture);
    m_lockedTexels.clear();
}

void SdlBackend::setClipRect(const CCRect* rect) {
    m_clipOn = rect != nullptr;
    if (rect) m_clip = *rect;
    applyClip();
}

void SdlBackend::applyClip() {
    m_clipEmpty = false;
    if (!m_renderer) return;
    if (!m_clipOn) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    float sx, sy, dh;
    targetScale(&sx, &sy, &dh);
    long x0 = std::lround(m_clip.getMinX() * sx), x1 = std::lround(m_clip.getMaxX() * sx);
    long y0 = std::lround((dh - m_clip.getMaxY()) * sy), y1 = std::lround((dh - m_clip.getMinY()) * sy);
    if (x1 <= x0 || y1 <= y0) {
        // SDL reads an empty rectangle as "no clipping"; nothing may be drawn instead.
        m_clipEmpty = true;
        return;
    }
    SDL_Rect r{(int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0)};
    m_clipPixels = r;
    SDL_RenderSetClipRect(m_renderer, &r);
}

void SdlBackend::endFrame() {
    if (!m_renderer) return;
    setRenderTarget(0);
    drawQueued();
    if (m_pictures) m_pictures->endFrame();
    if (m_scaled) m_scaled->endFrame();
    // Copies of padded textures the renderer hasn't drawn for a while are let go.
    const unsigned long long kKeepCopyFrames = 30;
    ++m_frames;
    for (size_t i = 0; i < m_copied.size();) {
        Texture& copied = m_textures[m_copied[i]];
        if (copied.copyDrawn + kKeepCopyFrames >= m_frames) {
            ++i;
            continue;
        }
        SDL_DestroyTexture(copied.copy);
        copied.copy = nullptr;
        m_copied[i] = m_copied.back();
        m_copied.pop_back();
    }
    if (m_surface) SDL_RenderFlush(m_renderer);
    else SDL_RenderPresent(m_renderer);
    m_inFrame = false;
    m_hasFrame = true;
    if (!m_unstarted.empty()) {
        // A frame is out: the files put off until now go to the worker.
        {
            std::lock_guard<std::mutex> lock(m_decodeMutex);
            for (auto& d : m_unstarted) d->stage = Decode::Stage::Queued;
            m_queue.insert(m_queue.end(), m_unstarted.begin(), m_unstarted.end());
        }
        m_unstarted.clear();
        if (!m_worker.joinable())
            m_worker = std::thread([this] {
                workerLoop();
                SDL_TLSCleanup();  // what SDL kept for this thread (a thread SDL didn't start)
            });
        m_decodeChanged.notify_all();
    }
    if (!m_preloads.empty()) startAudioOpener();
}

TextureId SdlBackend::createRenderTarget(int width, int height) {
    if (!m_renderer || width <= 0 || height <= 0) return 0;
    drawQueued();
    SDL_Texture* t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!t) {
        CCLog("sdl: can't create a %dx%d render target: %s", width, height, SDL_GetError());
        return 0;
    }
    TextureId id = addTexture(t, width, height, true);
    // Start transparent; then back to whatever was being drawn into.
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, t);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    SDL_SetRenderTarget(m_renderer, previous);
    applyClip();
    return id;
}

void SdlBackend::setRenderTarget(TextureId target) {
    if (!m_renderer) return;
    drawQueued();
    auto it = target ? m_textures.find(target) : m_textures.end();
    if (it != m_textures.end() && it->second.target) {
        m_target = target;
        SDL_SetRenderTarget(m_renderer, it->second.texture);
    } else {
        m_target = 0;
        SDL_SetRenderTarget(m_renderer, nullptr);
        SDL_RenderSetViewport(m_renderer, &m_viewport);
    }
    m_clipOn = false;
    applyClip();
}

void SdlBackend::clearTarget(const ccColor4B& color) {
    if (!m_renderer) return;
    drawQueued();
    SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(m_renderer);
}

bool SdlBackend::saveScreenshot(const std::string& path) {
    drawQueued();
    if (!m_surface) {
        CCLog("sdl: screenshots are taken off-screen only");
        return false;
    }
    if (!m_hasFrame || m_inFrame) {
        CCLog("sdl: no finished frame to save");
        return false;
    }
    if (!saveImageAsPng(m_surface, path.c_str())) {
        CCLog("sdl: can't write %s: %s", path.c_str(), imageLibraryError());
        return false;
    }
    return true;
}

// ---- sound -------------------------------------------------------------------------

void SdlBackend::openAudio() {
    if (m_audioTried) return;
    m_audioTried = true;
    // Off-screen there is nobody to hear: no device, and the mixer is never loaded.
    if (m_offscreen) return;
    m_pMix = loadMixerLibrary();
    if (m_pMix == nullptr) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        CCLog("sdl: no audio: %s", SDL_GetError());
        return;
    }
    m_pMix->Init(MIX_INIT_MP3);
    if (m_pMix->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        CCLog("sdl: can't open the audio device, sound is off: %s", Mix_GetError());
        m_pMix->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_pMix->AllocateChannels(kChannels);
    m_channelOwner.assign(kChannels, 0);
    m_audioOk = true;
}

void SdlBackend::startAudioOpener() {
    std::vector<std::string> paths;
    paths.swap(m_preloads);
    m_audioOpener = std::thread([this, paths] {
        openAudio();
        for (const std::string& path : paths) chunkFor(path);
        SDL_TLSCleanup();  // what SDL kept for this thread (a thread SDL didn't start)
    });
}

void SdlBackend::waitForAudio() const {
    if (m_audioOpener.joinable()) m_audioOpener.join();
}

Mix_Chunk* SdlBackend::chunkFor(const std::string& path) {
    openAudio();
    if (!m_audioOk) return nullptr;
    auto it = m_chunks.find(path);
    if (it != m_chunks.end()) return it->second;
    Mix_Chunk* c = m_pMix->LoadWAV(path.c_str());
    if (!c) CCLogOnce(("snd:" + path).c_str(), "sdl: can't load sound %s: %s", path.c_str(), Mix_GetError());
    m_chunks[path] = c;  // a failure is remembered too: no retry, no second log line
    return c;
}

unsigned int SdlBackend::playEffect(const std::string& path, bool loop, float volume) {
    waitForAudio();
    Mix_Chunk* c = chunkFor(path);
    if (!c) return 0;
    int channel = m_pMix->PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= (int)m_channelOwner.size()) return 0;
    m_pMix->Volume(channel, toMixVolume(volume));
    if (++m_nextEffect == 0) ++m_nextEffect;
    m_channelOwner[(size_t)channel] = m_nextEffect;
    return m_nextEffect;
}

void SdlBackend::stopEffect(unsigned int id) {
    waitForAudio();
    if (!m_audioOk || id == 0) return;
    for (size_t ch = 0; ch < m_channelOwner.size(); ++ch)
        if (m_channelOwner[ch] == id) {
            m_pMix->HaltChannel((int)ch);
            m_channelOwner[ch] = 0;
        }
}

void SdlBackend::stopAllEffects() {
    waitForAudio();
    if (!m_audioOk) return;
    m_pMix->HaltChannel(-1);
    std::fill(m_channelOwner.begin(), m_channelOwner.end(), 0u);
}

void SdlBackend::pauseAllEffects() {
    waitForAudio();
    if (m_audioOk) m_pMix->Pause(-1);
}

void SdlBackend::resumeAllEffects() {
    waitForAudio();
    if (m_audioOk) m_pMix->Resume(-1);
}

void SdlBackend::setEffectsVolume(float volume) {
    waitForAudio();
    if (m_audioOk) m_pMix->Volume(-1, toMixVolume(volume));
}

void SdlBackend::preloadEffect(const std::string& path) {
    waitForAudio();
    if (!m_audioTried && !m_hasFrame && !m_offscreen) {
        m_preloads.push_back(path);  // loaded with the device, once a frame has been shown
        return;
    }
    chunkFor(path);
}

void SdlBackend::playMusic(const std::string& path, bool loop, float volume) {
    waitForAudio();
    openAudio();
    if (!m_audioOk) return;
    m_pMix->HaltMusic();
    if (m_music) m_pMix->FreeMusic(m_music);
    m_music = m_pMix->LoadMUS(path.c_str());
    if (!m_music) {
        CCLogOnce(("snd:" + path).c_str(), "sdl: can't load music %s: %s", path.c_str(), Mix_GetError());
        return;
    }
    m_pMix->VolumeMusic(toMixVolume(volume));
    if (m_pMix->PlayMusic(m_music, loop ? -1 : 0) != 0) CCLog("sdl: can't play %s: %s", path.c_str(), Mix_GetError());
}

void SdlBackend::stopMusic() {
    waitForAudio();
    if (m_audioOk) m_pMix->HaltMusic();
}

void SdlBackend::pauseMusic() {
    waitForAudio();
    if (m_audioOk) m_pMix->PauseMusic();
}

void SdlBackend::resumeMusic() {
    waitForAudio();
    if (m_audioOk) m_pMix->ResumeMusic();
}

void SdlBackend::setMusicVolume(float volume) {
    waitForAudio();
    if (m_audioOk) m_pMix->VolumeMusic(toMixVolume(volume));
}

bool SdlBackend::isMusicPlaying() const {
    waitForAudio();
    return m_audioOk && m_pMix->PlayingMusic() && !m_pMix->PausedMusic();
}

// ---- desktop -----------------------------------------------------------------------

void SdlBackend::openURL(const std::string& url) {
    CCLog("openURL: %s", url.c_str());
    if (m_offscreen) return;
    // Never an option to xdg-open, never a shell: the URL is one argument of one program.
    if (url.empty() || url[0] == '-' || url.find('\0') != std::string::npos) return;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        // The grandchild runs the opener; the child exits at once so nothing is left to reap.
        if (fork() == 0) {
            execvp(argv[0], (char* const*)argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

double SdlBackend::now() const {
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int onDisplayLost(void*) {
    s_displayLost = true;
    CCLog("sdl: the connection to the display is lost; the client ends");
    // When this returns, X's library ends the process (exit(1)) from this thread. Found by the
    // thread that warms a new window, that would run the process's teardown there, while the
    // main thread goes on building the first screen out of what the teardown frees, and come
    // back to the warming thread's own handle (see ~SdlBackend): the process ends here instead,
    // with the same status.
    if (t_warmingTheWindow) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return 0;
}

// SDL's X video driver brings X's library in; the function is looked up rather than linked, as
// SDL keeps the display to itself.
bool watchForTheDisplaysLoss(const char* pszSetter) {
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, pszSetter));
    if (set == nullptr) {
        CCLog("sdl: no %s found: a client whose display goes away will hang rather than end", pszSetter);
        return false;
    }
    set(onDisplayLost);
    return true;
}

void setWindowWarmingProbe(void (*pfnProbe)()) { s_windowWarmingProbe = pfnProbe; }

std::unique_ptr<Backend> createSdlBackend(bool offscreen) {
    usePagesOfTheirOwnForPixels();
    return std::unique_ptr<Backend>(new SdlBackend(offscreen));
}

}  // namespace backend
NS_CC_END
