/*
 * Passes each request straight to the CocosDenshion audio engine, turning sound names into file
 * names on the way. Playing and preloading ignore a null name. The settings are read from outside
 * when needed: the global volume on starting music, the setup flag on vibrating.
 */
#include "SoundManager.h"

#include <string>

#include "GlobalUnits.h"
#include "LocalData.h"
#include "SimpleAudioEngine.h"

using CocosDenshion::SimpleAudioEngine;

namespace {

// "buttonMusic" becomes "buttonMusic.mp3". The name must not be null, which is why callers test it
// first.
std::string SoundFile(const char* pszName) { return std::string(pszName) + ".mp3"; }

}  // namespace

CSoundManager* CSoundManager::getInstance() {
    static CSoundManager* s_pInstance = new CSoundManager();
    return s_pInstance;
}

void CSoundManager::PreloadEffect(const char* pszName) {
    if (pszName == nullptr) return;
    // The temporary string lives until the end of the full call, so its c_str() is valid for the
    // engine only that long.
    SimpleAudioEngine::sharedEngine()->preloadEffect(SoundFile(pszName).c_str());
}

void CSoundManager::PlayEffect(const char* pszName, bool bLoop) {
    if (pszName == nullptr) return;
    SimpleAudioEngine::sharedEngine()->playEffect(SoundFile(pszName).c_str(), bLoop);
}

void CSoundManager::PlayBackMusic(const char* pszName, bool bLoop) {
    if (pszName == nullptr) return;
    SimpleAudioEngine* pAudio = SimpleAudioEngine::sharedEngine();
    pAudio->setBackgroundMusicVolume(g_GlobalUnits.m_fSoundVolume);
    pAudio->playBackgroundMusic(SoundFile(pszName).c_str(), bLoop);
}

void CSoundManager::StopBackMusic() { SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(); }

void CSoundManager::SetEffectsVolume(float fVolume) { SimpleAudioEngine::sharedEngine()->setEffectsVolume(fVolume); }

void CSoundManager::SetBackMusicVolume(float fVolume) {
    SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(fVolume);
}

void CSoundManager::StopAllEffects() { SimpleAudioEngine::sharedEngine()->stopAllEffects(); }

void CSoundManager::Vibrate(int nValue) {
    if (!GetSetupFlag(0)) return;
    // The switch is on, but there is no vibration motor to drive here.
}
