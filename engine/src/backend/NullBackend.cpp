// The backend for tests and CI: draws nothing, plays nothing, records what it was asked.
#include <chrono>
#include <cstdio>
#include "EngineBackend.h"

NS_CC_BEGIN
namespace backend {

namespace {
// A static inside a function is built at its first use, so the slot is ready even for a caller
// that runs during static initialisation.
std::unique_ptr<Backend>& activeSlot() {
    static std::unique_ptr<Backend> slot;
    return slot;
}
}  // namespace

// An empty slot is filled with a NullBackend, so this never returns null. The slot keeps
// ownership.
Backend* activeBackend() {
    std::unique_ptr<Backend>& slot = activeSlot();
    if (!slot) slot.reset(new NullBackend());
    return slot.get();
}

// Destroys the previous backend, so pointers got from activeBackend before this are dead. Passing
// null empties the slot, and the next activeBackend makes a new NullBackend.
void setActiveBackend(std::unique_ptr<Backend> backend) { activeSlot() = std::move(backend); }

// Null when the active backend is of another type.
NullBackend* nullBackend() { return dynamic_cast<NullBackend*>(activeBackend()); }

NullBackend::NullBackend() {}

bool NullBackend::openWindow(const std::string&, int width, int height) {
    // A refused size leaves the earlier frame as it was.
    if (width <= 0 || height <= 0) return false;
    m_frame = CCSize((float)width, (float)height);
    return true;
}

void NullBackend::pollInput(std::vector<InputEvent>& out) {
    // Swap first: an event handler may queue more input, which waits for the next poll.
    std::vector<InputEvent> pending;
    pending.swap(m_pending);
    // Appended after whatever the caller's list already holds.
    out.insert(out.end(), pending.begin(), pending.end());
}

TextureId NullBackend::loadTexture(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    // A failure returns 0 before an id is used up or the outputs are written.
    if (!readImageSize(path, &w, &h)) return 0;
    if (width) *width = w;
    if (height) *height = h;
    ++m_nextTexture;
    // A JPEG has no alpha: drawing knows it covers what lies under it, as on screen.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char sig[2] = {0, 0};
        // Goes by the file's first two bytes, not its extension.
        if (std::fread(sig, 1, 2, f) == 2 && sig[0] == 0xff && sig[1] == 0xd8) m_opaque.insert(m_nextTexture);
        std::fclose(f);
    }
    return m_nextTexture;
}

TextureId NullBackend::createTexture(const Image& image) {
    ++m_nextTexture;
    // A buffer too short for its size counts as not opaque, which also keeps the loop below within
    // it: 2 x 2 needs 16 bytes, with alpha at 3, 7, 11 and 15.
    bool opaque = image.width > 0 && image.height > 0 && image.rgba.size() >= (size_t)image.width * image.height * 4;
    for (size_t i = 3; opaque && i < (size_t)image.width * image.height * 4; i += 4) opaque = image.rgba[i] == 255;
    if (opaque) m_opaque.insert(m_nextTexture);
    return m_nextTexture;
}

bool NullBackend::isOpaque(TextureId id) const { return m_opaque.count(id) != 0; }

unsigned int NullBackend::playEffect(const std::string& path, bool loop, float volume) {
    sounds.push_back(SoundRecord{SoundRecord::Effect, path, loop, volume});
    // Skips 0 when the counter wraps round, so no effect gets 0 as its id.
    if (++m_nextEffect == 0) ++m_nextEffect;
    return m_nextEffect;
}

// The id isn't recorded: the record tells that an effect was stopped, not which.
void NullBackend::stopEffect(unsigned int) { sounds.push_back(SoundRecord{SoundRecord::StopEffect, "", false, 0}); }
void NullBackend::stopAllEffects() { sounds.push_back(SoundRecord{SoundRecord::StopAllEffects, "", false, 0}); }
void NullBackend::pauseAllEffects() { sounds.push_back(SoundRecord{SoundRecord::PauseEffects, "", false, 0}); }
void NullBackend::resumeAllEffects() { sounds.push_back(SoundRecord{SoundRecord::ResumeEffects, "", false, 0}); }
void NullBackend::preloadEffect(const std::string& path) {
    sounds.push_back(SoundRecord{SoundRecord::Preload, path, false, 0});
}

void NullBackend::playMusic(const std::string& path, bool loop, float volume) {
    sounds.push_back(SoundRecord{SoundRecord::Music, path, loop, volume});
    m_musicPlaying = true;
    // A new tune replaces a paused one, so a later resume has nothing to bring back.
    m_musicPaused = false;
}

void NullBackend::stopMusic() {
    sounds.push_back(SoundRecord{SoundRecord::StopMusic, "", false, 0});
    m_musicPlaying = false;
    m_musicPaused = false;
}

// A paused tune is not "playing"; resuming brings back only a tune that was paused.
void NullBackend::pauseMusic() {
    sounds.push_back(SoundRecord{SoundRecord::PauseMusic, "", false, 0});
    if (m_musicPlaying) {
        m_musicPlaying = false;
        m_musicPaused = true;
    }
}

void NullBackend::resumeMusic() {
    // Recorded even when nothing is paused: the list holds the requests, the flags their outcome.
    sounds.push_back(SoundRecord{SoundRecord::ResumeMusic, "", false, 0});
    if (m_musicPaused) {
        m_musicPlaying = true;
        m_musicPaused = false;
    }
}

double NullBackend::now() const {
    // Time counts from the first call, which returns about 0, and is shared by all instances.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace backend
NS_CC_END
