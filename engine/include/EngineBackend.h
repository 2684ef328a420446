// The narrow interface between the engine and the machine. Everything that touches the
// window, the GPU, image files, sound devices, the clock or input goes through a Backend.
// Two implementations: the null backend (tests, CI) and the SDL backend (the window).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>
#include "CCGeometry.h"

NS_CC_BEGIN
namespace backend {

typedef unsigned int TextureId;  // 0 is "no texture": draws plain white, tinted

// Straight-alpha RGBA8888 pixels, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// One vertex in design space (GL orientation: x right, y up), with texture coordinates
// (v = 0 is the top row of the image) and a colour that multiplies the texture.
struct Vertex {
    float x, y;
    float u, v;
    uint8_t r, g, b, a;
};

enum class InputKind {
    TouchBegan, TouchMoved, TouchEnded, TouchCancelled,  // id, x, y (design space, y up)
    InsertText,                                         // text (UTF-8; "\n" for the return key)
    DeleteBackward,
    KeyBack, KeyMenu,
    EnterBackground, EnterForeground,
    ResignActive, BecomeActive,
    Quit,
};

struct InputEvent {
    InputKind kind;
    int id = 0;
    float x = 0, y = 0;
    std::string text;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    virtual bool isHeadless() const = 0;

    // --- window ---------------------------------------------------------------------
    // Opens the window (or, headless, just remembers the size). Frame size in pixels.
    virtual bool openWindow(const std::string& title, int width, int height) = 0;
    virtual CCSize frameSize() const = 0;
    // The design space that is stretched over the whole window (exact fit).
    virtual void setDesignSize(const CCSize& size) = 0;
    virtual void setTextInputActive(bool active) = 0;
    virtual void pollInput(std::vector<InputEvent>& out) = 0;

    // --- textures ---------------------------------------------------------------------
    // Loads an image file. On success returns a texture and its size in pixels.
    // The null backend reads only the size from the file's header.
    virtual TextureId loadTexture(const std::string& path, int* width, int* height) = 0;
    // Like loadTexture, but only the size is read now: the pixels are decoded after a frame
    // has been shown, away from the frame, and drawing the texture before then waits for them.
    virtual TextureId loadTextureLater(const std::string& path, int* width, int* height) {
        return loadTexture(path, width, height);
    }
    // Are the texture's pixels there (false while a later load is still on its way)?
    virtual bool pixelsReady(TextureId) const { return true; }
    // The textures a frame is about to draw: those whose pixels are still to be decoded are
    // decoded now, side by side, rather than one after another as the drawing reaches them.
    virtual void prepareTextures(const std::vector<TextureId>& ids) {}
    virtual TextureId createTexture(const Image& image) = 0;
    virtual void destroyTexture(TextureId id) = 0;
    // Is every pixel of the texture fully opaque? False when not known.
    virtual bool isOpaque(TextureId) const { return false; }
    // Does this backend need pixels at all (text rasterising can be skipped when not)?
    virtual bool wantsPixels() const = 0;

    // --- drawing ----------------------------------------------------------------------
    virtual void beginFrame() = 0;
    // Begins a frame whose whole design space will be covered by opaque drawing: the screen
    // need not be cleared first.
    virtual void beginCoveredFrame() { beginFrame(); }
    // Triangles (count a multiple of 3) with the given texture, alpha-blended.
    virtual void drawTriangles(TextureId texture, const Vertex* vertices, int count) = 0;
    // Clip rectangle in design space of the current target; nullptr for none.
    virtual void setClipRect(const CCRect* rect) = 0;
    virtual void endFrame() = 0;

    // Off-screen targets: a texture that can be drawn into. Its design space is w x h.
    virtual TextureId createRenderTarget(int width, int height) = 0;
    virtual void setRenderTarget(TextureId target) = 0;  // 0: the screen
    virtual void clearTarget(const ccColor4B& color) = 0;
    // Writes the last finished frame as a PNG file. False on failure or when headless.
    virtual bool saveScreenshot(const std::string& path) = 0;

    // --- sound --------------------------------------------------------------------------
    virtual unsigned int playEffect(const std::string& path, bool loop, float volume) = 0;  // 0 on failure
    virtual void stopEffect(unsigned int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop, float volume) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual bool isMusicPlaying() const = 0;

    // --- desktop --------------------------------------------------------------------
    virtual void openURL(const std::string& url) = 0;
    // Seconds from an arbitrary start, monotonic.
    virtual double now() const = 0;
};

// What the null backend was asked to do, for tests to assert on.
struct SoundRecord {
    enum Kind { Effect, Music, StopMusic, StopEffect, StopAllEffects, PauseMusic, ResumeMusic,
                PauseEffects, ResumeEffects, Preload } kind;
    std::string path;
    bool loop = false;
    float volume = 0;
};

class NullBackend : public Backend {
public:
    NullBackend();
    // Queued input, delivered at the next pollInput (tests inject touches and text here).
    void queueInput(const InputEvent& event) { m_pending.push_back(event); }
    std::vector<SoundRecord> sounds;
    std::vector<std::string> openedURLs;
    bool textInputActive = false;
    float musicVolume = 1, effectsVolume = 1;
    unsigned long trianglesDrawn = 0;
    void clearRecords() { sounds.clear(); openedURLs.clear(); }

    const char* name() const override { return "null"; }
    bool isHeadless() const override { return true; }
    bool openWindow(const std::string& title, int width, int height) override;
    CCSize frameSize() const override { return m_frame; }
    void setDesignSize(const CCSize&) override {}
    void setTextInputActive(bool active) override { textInputActive = active; }
    void pollInput(std::vector<InputEvent>& out) override;
    TextureId loadTexture(const std::string& path, int* width, int* height) override;
    TextureId createTexture(const Image& image) override;
    bool isOpaque(TextureId id) const override;
    void destroyTexture(TextureId) override {}
    bool wantsPixels() const override { return false; }
    void beginFrame() override {}
    void drawTriangles(TextureId, const Vertex*, int count) override { trianglesDrawn += (unsigned long)count / 3; }
    void setClipRect(const CCRect*) override {}
    void endFrame() override {}
    TextureId createRenderTarget(int, int) override { return ++m_nextTexture; }
    void setRenderTarget(TextureId) override {}
    void clearTarget(const ccColor4B&) override {}
    bool saveScreenshot(const std::string&) override { return false; }
    unsigned int playEffect(const std::string& path, bool loop, float volume) override;
    void stopEffect(unsigned int) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override { effectsVolume = volume; }
    void preloadEffect(const std::string& path) override;
    void playMusic(const std::string& path, bool loop, float volume) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override { musicVolume = volume; }
    bool isMusicPlaying() const override { return m_musicPlaying; }
    void openURL(const std::string& url) override { openedURLs.push_back(url); }
    double now() const override;

private:
    CCSize m_frame{1280, 768};
    std::vector<InputEvent> m_pending;
    TextureId m_nextTexture = 0;
    std::unordered_set<TextureId> m_opaque;  // JPEG files and images with no translucent pixel
    unsigned int m_nextEffect = 0;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
};

// Creates the SDL backend: a window, or, when offscreen is true, rendering in software
// without a display (for screenshots and benchmarks).
std::unique_ptr<Backend> createSdlBackend(bool offscreen);

// The backend in use. Until one is installed, a NullBackend is created on first use.
Backend* activeBackend();
void setActiveBackend(std::unique_ptr<Backend> backend);
// The active backend as a NullBackend, or null when another backend is installed.
NullBackend* nullBackend();

// Reads the pixel size of a PNG, JPEG, GIF, BMP or WebP file from its header; *opaque (when
// given) tells whether the file says that no pixel is transparent: a JPEG, or a grey or RGB PNG
// without a transparency chunk (false for any other, which may still have no clear pixel).
bool readImageSize(const std::string& path, int* width, int* height, bool* opaque = nullptr);

}  // namespace backend
NS_CC_END
