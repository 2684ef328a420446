// SDL_mixer, loaded when the first sound is asked for instead of with the program: the mixer and
// the codec and synthesiser libraries it pulls in are a good share of what the dynamic loader
// does before the first frame, and a program that plays nothing never needs them.
#pragma once

#include <SDL_mixer.h>

#include "CCPlatformMacros.h"

NS_CC_BEGIN
namespace backend {

// The mixer's entry points this program uses, named after the mixer's own functions.
struct MixerLibrary {
    decltype(&::Mix_Init) Init;
    decltype(&::Mix_Quit) Quit;
    decltype(&::Mix_OpenAudio) OpenAudio;
    decltype(&::Mix_CloseAudio) CloseAudio;
    decltype(&::Mix_AllocateChannels) AllocateChannels;
    decltype(&::Mix_LoadWAV) LoadWAV;
    decltype(&::Mix_FreeChunk) FreeChunk;
    decltype(&::Mix_PlayChannel) PlayChannel;
    decltype(&::Mix_HaltChannel) HaltChannel;
    decltype(&::Mix_Pause) Pause;
    decltype(&::Mix_Resume) Resume;
    decltype(&::Mix_Volume) Volume;
    decltype(&::Mix_LoadMUS) LoadMUS;
    decltype(&::Mix_FreeMusic) FreeMusic;
    decltype(&::Mix_PlayMusic) PlayMusic;
    decltype(&::Mix_HaltMusic) HaltMusic;
    decltype(&::Mix_PauseMusic) PauseMusic;
    decltype(&::Mix_ResumeMusic) ResumeMusic;
    decltype(&::Mix_VolumeMusic) VolumeMusic;
    decltype(&::Mix_PlayingMusic) PlayingMusic;
    decltype(&::Mix_PausedMusic) PausedMusic;
};

// Loads the mixer on the first call (later calls give the same answer; one thread at a time).
// Null, with the reason logged once, when the library or one of its entry points is missing:
// sound then stays off.
const MixerLibrary* loadMixerLibrary();

// Has the mixer been loaded into this process by loadMixerLibrary?
bool mixerLibraryLoaded();

}  // namespace backend
NS_CC_END
