// The audio module: background music and sound effects, played by the active backend.
// File names are resolved through CCFileUtils; a file that isn't there is logged once and
// handed to the backend under its own name: the window's backend cannot load it and plays
// nothing, the null backend records the request. Volumes are clamped to 0..1.
#pragma once
#include <string>

namespace CocosDenshion {

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* sharedEngine();
    // Stops all sound and drops the shared engine (volumes return to 1).
    static void end();

    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
    void stopBackgroundMusic(bool bReleaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Starts the current music again from its beginning.
    void rewindBackgroundMusic();
    // Whether another program's audio would keep the music from playing: never here.
    bool willPlayBackgroundMusic() { return false; }
    bool isBackgroundMusicPlaying();

    float getBackgroundMusicVolume() const { return m_musicVolume; }
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume() const { return m_effectsVolume; }
    void setEffectsVolume(float volume);

    // Returns the effect's id, or 0 when nothing plays.
    unsigned int playEffect(const char* pszFilePath, bool bLoop = false);
    // The backend pauses and resumes effects only all together: one effect's pause and
    // resume do nothing.
    void pauseEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int nSoundId);
    void resumeAllEffects();
    void stopEffect(unsigned int nSoundId);
    void stopAllEffects();
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);

private:
    SimpleAudioEngine() {}
    // The full path of an existing sound file, or "" (logged once) when there is none.
    static std::string resolve(const char* pszFilePath);

    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    std::string m_musicPath;
    bool m_musicLoop = false;
};

}  // namespace CocosDenshion
