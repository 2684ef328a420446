/*
 * Opens the mixer library with dlopen and fills a table of function pointers from it, trying once
 * per process. The pointers are gathered in a local table and copied to the shared one only when
 * all were found, so a caller gets a complete table or null. The loaded check asks the dynamic
 * loader and doesn't read the flags kept here.
 */
#include "MixerLibrary.h"

#include <dlfcn.h>


NS_CC_BEGIN
namespace backend {

namespace {

const char* const kMixerSoname = "libSDL2_mixer-2.0.so.0";

bool s_bTried = false;
bool s_bLoaded = false;
MixerLibrary s_mixer;

template <typename F>
bool Resolve(void* pLibrary, const char* pszName, F& out) {
    // The function type comes from the table's field, so name and field must match: dlsym checks
    // neither.
    out = reinterpret_cast<F>(dlsym(pLibrary, pszName));
    if (out == nullptr) CCLog("sdl: the sound library has no %s, sound is off", pszName);
    return out != nullptr;
}

}  // namespace

const MixerLibrary* loadMixerLibrary() {
    if (s_bTried) return s_bLoaded ? &s_mixer : nullptr;
    // Set before the attempt, so a failure is remembered too: later calls return null without
    // trying or logging again.
    s_bTried = true;
    // Kept for the life of the process: the mixer's audio thread may run until exit.
    void* pLibrary = dlopen(kMixerSoname, RTLD_NOW | RTLD_LOCAL);
    if (pLibrary == nullptr) {
        CCLog("sdl: can't load %s, sound is off: %s", kMixerSoname, dlerror());
        return nullptr;
    }
    MixerLibrary m;
    // The chain stops at the first missing name, so only that one is logged.
    const bool bAll = Resolve(pLibrary, "Mix_Init", m.Init) && Resolve(pLibrary, "Mix_Quit", m.Quit) &&
                      Resolve(pLibrary, "Mix_OpenAudio", m.OpenAudio) &&
                      Resolve(pLibrary, "Mix_CloseAudio", m.CloseAudio) &&
                      Resolve(pLibrary, "Mix_AllocateChannels", m.AllocateChannels) &&
                      Resolve(pLibrary, "Mix_LoadWAV", m.LoadWAV) && Resolve(pLibrary, "Mix_FreeChunk", m.FreeChunk) &&
                      Resolve(pLibrary, "Mix_PlayChannel", m.PlayChannel) &&
                      Resolve(pLibrary, "Mix_HaltChannel", m.HaltChannel) && Resolve(pLibrary, "Mix_Pause", m.Pause) &&
                      Resolve(pLibrary, "Mix_Resume", m.Resume) && Resolve(pLibrary, "Mix_Volume", m.Volume) &&
                      Resolve(pLibrary, "Mix_LoadMUS", m.LoadMUS) && Resolve(pLibrary, "Mix_FreeMusic", m.FreeMusic) &&
                      Resolve(pLibrary, "Mix_PlayMusic", m.PlayMusic) &&
                      Resolve(pLibrary, "Mix_HaltMusic", m.HaltMusic) &&
                      Resolve(pLibrary, "Mix_PauseMusic", m.PauseMusic) &&
                      Resolve(pLibrary, "Mix_ResumeMusic", m.ResumeMusic) &&
                      Resolve(pLibrary, "Mix_VolumeMusic", m.VolumeMusic) &&
                      Resolve(pLibrary, "Mix_PlayingMusic", m.PlayingMusic) &&
                      Resolve(pLibrary, "Mix_PausedMusic", m.PausedMusic);
    if (!bAll) return nullptr;
    s_mixer = m;
    s_bLoaded = true;
    return &s_mixer;
}

bool mixerLibraryLoaded() {
    // RTLD_NOLOAD never loads anything: it gives a handle only if the library is already in the
    // process.
    void* pLibrary = dlopen(kMixerSoname, RTLD_LAZY | RTLD_NOLOAD);
    if (pLibrary != nullptr) dlclose(pLibrary);  // the look took a reference of its own
    return pLibrary != nullptr;
}

}  // namespace backend
NS_CC_END
