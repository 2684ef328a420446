/*
 * Plays music and effects by passing requests to the active backend. File names first go through
 * resolve, which yields an empty string only for a null or empty name, so callers test just for
 * that. The engine itself keeps the two volumes and the last music path with its loop flag,
 * because the backend takes them as arguments on each play and rewinding has to repeat the last
 * request.
 */
#include "SimpleAudioEngine.h"
#include "CCResourceAudit.h"
#include "CCFileUtils.h"
#include "EngineBackend.h"

using cocos2d::CCFileUtils;
using cocos2d::backend::activeBackend;

namespace CocosDenshion {

static SimpleAudioEngine* s_sharedEngine = nullptr;

static float clampVolume(float volume) {
    // Written as a negated test because a comparison with NaN is false, which sends NaN to 0 as
    // well.
    if (!(volume > 0)) return 0;  // NaN too
    return volume > 1 ? 1 : volume;
}

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    if (!s_sharedEngine) s_sharedEngine = new SimpleAudioEngine();
    return s_sharedEngine;
}

void SimpleAudioEngine::end() {
    if (!s_sharedEngine) return;
    // Sound is stopped through the backend, which isn't owned here, before the engine goes. A
    // later sharedEngine call builds a new object, so volumes and music path set earlier are lost.
    activeBackend()->stopMusic();
    activeBackend()->stopAllEffects();
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
}

// A file that is not found is still handed to the backend under its own name: the window's
// backend then plays nothing (it cannot load it) and the null backend records the request, so
// what the program asked to hear does not depend on which sound files are installed.
std::string SimpleAudioEngine::resolve(const char* pszFilePath) {
    if (!pszFilePath || !*pszFilePath) return std::string();
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::string full = files->fullPathForFilename(pszFilePath);
    // Both tests must pass; otherwise the name is reported as missing and returned as it was
    // given.
    if (files->isAbsolutePath(full) && files->isFileExist(full)) return full;
    cocos2d::CCLogOnce((std::string("sound:") + pszFilePath).c_str(), "sound not found: %s", pszFilePath);
    cocos2d::noteMissingResource("sound", pszFilePath);
    return pszFilePath;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath) {
    // Called only for its report of a missing file; the path is dropped.
    resolve(pszFilePath);  // the backend loads music when it starts playing
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop) {
    std::string path = resolve(pszFilePath);
    if (path.empty()) return;
    // Remembered for rewindBackgroundMusic, which has no file argument of its own.
    m_musicPath = path;
    m_musicLoop = bLoop;
    activeBackend()->playMusic(path, bLoop, m_musicVolume);
}

void SimpleAudioEngine::stopBackgroundMusic(bool bReleaseData) {
    activeBackend()->stopMusic();
    // Without bReleaseData the path stays, so a later rewind starts the stopped music again; with
    // it, rewind does nothing.
    if (bReleaseData) m_musicPath.clear();
}

void SimpleAudioEngine::pauseBackgroundMusic() { activeBackend()->pauseMusic(); }

void SimpleAudioEngine::resumeBackgroundMusic() { activeBackend()->resumeMusic(); }

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (m_musicPath.empty()) return;
    // Rewinding is a stop and a fresh play, using the volume current now rather than the one the
    // music began with.
    activeBackend()->stopMusic();
    activeBackend()->playMusic(m_musicPath, m_musicLoop, m_musicVolume);
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() { return activeBackend()->isMusicPlaying(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // Stored as well as sent on, so music started later gets the same volume.
    m_musicVolume = clampVolume(volume);
    activeBackend()->setMusicVolume(m_musicVolume);
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume);
    activeBackend()->setEffectsVolume(m_effectsVolume);
}

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop) {
    std::string path = resolve(pszFilePath);
    // 0 stands for no sound; stopEffect ignores it, so callers can pass the result back unchecked.
    if (path.empty()) return 0;
    return activeBackend()->playEffect(path, bLoop, m_effectsVolume);
}

void SimpleAudioEngine::pauseEffect(unsigned int) {}

void SimpleAudioEngine::pauseAllEffects() { activeBackend()->pauseAllEffects(); }

void SimpleAudioEngine::resumeEffect(unsigned int) {}

void SimpleAudioEngine::resumeAllEffects() { activeBackend()->resumeAllEffects(); }

void SimpleAudioEngine::stopEffect(unsigned int nSoundId) {
    if (nSoundId) activeBackend()->stopEffect(nSoundId);
}

void SimpleAudioEngine::stopAllEffects() { activeBackend()->stopAllEffects(); }

void SimpleAudioEngine::preloadEffect(const char* pszFilePath) {
    std::string path = resolve(pszFilePath);
    if (!path.empty()) activeBackend()->preloadEffect(path);
}

void SimpleAudioEngine::unloadEffect(const char*) {}

}  // namespace CocosDenshion
