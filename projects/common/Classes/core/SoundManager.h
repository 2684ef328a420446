// The process-wide sound helper for code that is not a layer: effects and background music by
// sound name (a path without extension; ".mp3" is appended), the two volumes of the audio
// module, and the vibration hook of the settings dialog. It keeps no state of its own.
#pragma once

class CSoundManager {
public:
    // Created on first use, never destroyed.
    static CSoundManager* getInstance();

    void PreloadEffect(const char* pszName);
    // The effect's id is not kept: a looping effect stops only with StopAllEffects.
    void PlayEffect(const char* pszName, bool bLoop);
    // Sets the music volume to the global state's sound (effect) volume first, then plays.
    void PlayBackMusic(const char* pszName, bool bLoop);
    void StopBackMusic();
    // Volumes of the audio module, which clamps them to 0..1.
    void SetEffectsVolume(float fVolume);
    void SetBackMusicVolume(float fVolume);
    void StopAllEffects();
    // Reads the vibration switch; this platform has nothing to vibrate.
    void Vibrate(int nValue);

private:
    CSoundManager() = default;
};
