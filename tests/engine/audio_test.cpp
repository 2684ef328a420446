/*
 * Checks the audio engine by what reaches the null backend, so no sound device is needed. A test
 * calls the shared engine, which resolves file names against a temporary resource folder, clamps
 * volumes and passes requests on; the backend appends them to its sounds list, and the test
 * compares kinds, paths, loop flags and volumes there. The engine, the file utilities, the backend
 * and the HALL_RESOURCES variable are process-wide, so the fixture resets them before a test and
 * puts the variable back after it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include "CCFileUtils.h"
#include "EngineBackend.h"
#include "SimpleAudioEngine.h"

using namespace cocos2d;
using CocosDenshion::SimpleAudioEngine;
using backend::SoundRecord;

namespace {

// A resource folder holding "sound/hit.mp3" and "music.mp3" (the null backend never reads
// them, so any bytes will do).
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hall-audio-XXXXXX";
        // mkdtemp writes the generated name over the X's, so the template must be a writable
        // array, not a string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = std::string(tmpl) + "/";
        mkdir((m_root + "sound").c_str(), 0755);
        std::ofstream(m_root + "sound/hit.mp3") << "ID3";
        std::ofstream(m_root + "music.mp3") << "ID3";
        const char* old = getenv("HALL_RESOURCES");
        m_hadOld = old != nullptr;
        // Copied, because the setenv below may invalidate the pointer getenv returned.
        if (old) m_old = old;
        setenv("HALL_RESOURCES", m_root.c_str(), 1);
        // Must follow the setenv: the shared file utilities are dropped so that later lookups use
        // the new folder.
        CCFileUtils::purgeFileUtils();
        SimpleAudioEngine::end();
        m_null = backend::nullBackend();
        ASSERT_NE(m_null, nullptr);
        // Comes after end(), which itself records a StopAllEffects; otherwise sounds[0] would not
        // be the test's own first call.
        m_null->clearRecords();
        m_audio = SimpleAudioEngine::sharedEngine();
    }
    void TearDown() override {
        SimpleAudioEngine::end();
        if (m_hadOld) setenv("HALL_RESOURCES", m_old.c_str(), 1);
        else unsetenv("HALL_RESOURCES");
        // Purged again once the variable is restored, so the next user does not look in the folder
        // removed below.
        CCFileUtils::purgeFileUtils();
        ASSERT_EQ(system(("rm -rf '" + m_root + "'").c_str()), 0);
    }
    std::string m_root, m_old;
    // Tells an unset variable from one set to an empty string, which m_old alone could not.
    bool m_hadOld = false;
    // Borrowed from the backend; the fixture never deletes it.
    backend::NullBackend* m_null = nullptr;
    SimpleAudioEngine* m_audio = nullptr;
};

TEST_F(AudioTest, VolumesAreClampedToZeroToOne) {
    // The defaults hold here only because SetUp ended any earlier engine.
    EXPECT_EQ(m_audio->getBackgroundMusicVolume(), 1.0f);
    EXPECT_EQ(m_audio->getEffectsVolume(), 1.0f);
    const struct {
        float in, out;
    } cases[] = {{0.5f, 0.5f}, {5.0f, 1.0f}, {100.0f, 1.0f}, {-0.1f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f},
                 {NAN, 0.0f}, {INFINITY, 1.0f}, {-INFINITY, 0.0f}};
    for (const auto& c : cases) {
        m_audio->setBackgroundMusicVolume(c.in);
        m_audio->setEffectsVolume(c.in);
        EXPECT_EQ(m_audio->getBackgroundMusicVolume(), c.out) << c.in;
        EXPECT_EQ(m_audio->getEffectsVolume(), c.out) << c.in;
        // The backend must receive the clamped value too: 5.0 arrives as 1.0, and NAN as 0.0.
        EXPECT_EQ(m_null->musicVolume, c.out) << c.in;
        EXPECT_EQ(m_null->effectsVolume, c.out) << c.in;
    }
}

TEST_F(AudioTest, EffectsPlayResolvedFilesAtTheEffectsVolume) {
    m_audio->setEffectsVolume(5.0f);
    unsigned int a = m_audio->playEffect("sound/hit.mp3", true);
    // Changed between the two plays to show that a record keeps the volume of its own moment: 1.0
    // (clamped from 5.0), then 0.25.
    m_audio->setEffectsVolume(0.25f);
    unsigned int b = m_audio->playEffect("sound/hit.mp3");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_EQ(m_null->sounds.size(), 2u);
    EXPECT_EQ(m_null->sounds[0].kind, SoundRecord::Effect);
    EXPECT_EQ(m_null->sounds[0].path, m_root + "sound/hit.mp3");
    EXPECT_TRUE(m_null->sounds[0].loop);
    EXPECT_EQ(m_null->sounds[0].volume, 1.0f);
    EXPECT_FALSE(m_null->sounds[1].loop);
    EXPECT_EQ(m_null->sounds[1].volume, 0.25f);

    m_null->clearRecords();
    m_audio->preloadEffect("sound/hit.mp3");
    m_audio->pauseAllEffects();
    m_audio->resumeAllEffects();
    m_audio->stopEffect(a);
    m_audio->stopAllEffects();
    std::vector<SoundRecord::Kind> kinds;
    for (const SoundRecord& r : m_null->sounds) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<SoundRecord::Kind>{SoundRecord::Preload, SoundRecord::PauseEffects,
                                                     SoundRecord::ResumeEffects, SoundRecord::StopEffect,
                                                     SoundRecord::StopAllEffects}));
    EXPECT_EQ(m_null->sounds[0].path, m_root + "sound/hit.mp3");
}

TEST_F(AudioTest, MissingFilesAreAskedForByName) {
    // The backend decides: the window's plays nothing, the null one records the name.
    m_audio->playEffect("sound/missing.mp3", true);
    EXPECT_EQ(m_audio->playEffect(""), 0u);
    EXPECT_EQ(m_audio->playEffect(nullptr), 0u);
    m_audio->playBackgroundMusic("missing.mp3", true);
    // Two records from four calls: the empty and null names returned 0 and never reached the
    // backend.
    ASSERT_EQ(m_null->sounds.size(), 2u);
    EXPECT_EQ(m_null->sounds[0].path, "sound/missing.mp3");
    EXPECT_EQ(m_null->sounds[1].kind, SoundRecord::Music);
    EXPECT_EQ(m_null->sounds[1].path, "missing.mp3");
}

TEST_F(AudioTest, BackgroundMusicPlaysPausesRewindsAndStops) {
    m_audio->setBackgroundMusicVolume(0.5f);
    m_audio->playBackgroundMusic("music.mp3", true);
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());
    m_audio->pauseBackgroundMusic();
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    m_audio->resumeBackgroundMusic();
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());
    // Rewinding shows up as a StopMusic followed by a new Music, the fourth and fifth records
    // below.
    m_audio->rewindBackgroundMusic();
    m_audio->stopBackgroundMusic();
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());

    std::vector<SoundRecord::Kind> kinds;
    for (const SoundRecord& r : m_null->sounds) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<SoundRecord::Kind>{SoundRecord::Music, SoundRecord::PauseMusic,
                                                     SoundRecord::ResumeMusic, SoundRecord::StopMusic,
                                                     SoundRecord::Music, SoundRecord::StopMusic}));
    // Record 0 is the first play and record 4 the rewind, which must repeat the same path, loop
    // flag and volume.
    for (int i : {0, 4}) {
        EXPECT_EQ(m_null->sounds[i].path, m_root + "music.mp3");
        EXPECT_TRUE(m_null->sounds[i].loop);
        EXPECT_EQ(m_null->sounds[i].volume, 0.5f);
    }
    // Once its data is released there is nothing to rewind.
    m_audio->stopBackgroundMusic(true);
    // Drops the records so far, so that an empty list afterwards can only mean the rewind asked
    // for nothing.
    m_null->clearRecords();
    m_audio->rewindBackgroundMusic();
    EXPECT_TRUE(m_null->sounds.empty());
}

TEST_F(AudioTest, EndStopsEverythingAndResetsTheVolumes) {
    // Any value other than the default 1.0 will do, so that the reset is visible.
    m_audio->setEffectsVolume(0.1f);
    m_audio->playBackgroundMusic("music.mp3");
    SimpleAudioEngine::end();
    EXPECT_FALSE(m_null->isMusicPlaying());
    EXPECT_EQ(m_null->sounds.back().kind, SoundRecord::StopAllEffects);
    EXPECT_EQ(SimpleAudioEngine::sharedEngine()->getEffectsVolume(), 1.0f);
}

}  // namespace
