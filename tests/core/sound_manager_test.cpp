// The sound helper: names become ".mp3" files, music starts at the sound volume, and the
// volumes it sets are the audio module's only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameLayer.h"
#include "GlobalUnits.h"
#include "LocalData.h"
#include "SoundManager.h"
#include "core_test_util.h"

using namespace cocos2d;
using backend::SoundRecord;
using coretest::CoreTest;

namespace {

// Reads the results from the null audio backend, which records the requests in order, and restores
// the global volumes that the tests change.
class SoundManagerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_null = testsupport::nullBackend();
        m_null->clearRecords();
        m_savedSound = g_GlobalUnits.m_fSoundVolume;
        m_savedMusic = g_GlobalUnits.m_fMusicVolume;
    }
    void TearDown() override {
        g_GlobalUnits.m_fSoundVolume = m_savedSound;
        g_GlobalUnits.m_fMusicVolume = m_savedMusic;
        CoreTest::TearDown();
    }
    // Reduces the records to their kinds, so that a test can compare the whole order of requests
    // at once.
    std::vector<SoundRecord::Kind> Kinds() const {
        std::vector<SoundRecord::Kind> kinds;
        for (const SoundRecord& r : m_null->sounds) kinds.push_back(r.kind);
        return kinds;
    }
    backend::NullBackend* m_null = nullptr;
    float m_savedSound = 0, m_savedMusic = 0;
};

TEST_F(SoundManagerTest, EffectsAreAskedForByFileNameWithTheLoopFlag) {
    CSoundManager* pSound = CSoundManager::getInstance();
    EXPECT_EQ(pSound, CSoundManager::getInstance());
    pSound->SetEffectsVolume(0.5f);
    pSound->PreloadEffect("sound/hello");
    pSound->PlayEffect("sound/hello", true);   // no such file: still asked for by name
    pSound->PlayEffect("buttonMusic", false);  // present in the resources
    // A null name must leave no record. Setting the volume leaves none either, so the six calls
    // give four records.
    pSound->PlayEffect(nullptr, false);
    pSound->StopAllEffects();

    EXPECT_EQ(Kinds(), (std::vector<SoundRecord::Kind>{SoundRecord::Preload, SoundRecord::Effect, SoundRecord::Effect,
                                                       SoundRecord::StopAllEffects}));
    EXPECT_EQ(m_null->sounds[0].path, "sound/hello.mp3");
    EXPECT_EQ(m_null->sounds[1].path, "sound/hello.mp3");
    EXPECT_TRUE(m_null->sounds[1].loop);
    // The effect carries the volume set before it was started.
    EXPECT_EQ(m_null->sounds[1].volume, 0.5f);
    // A file that exists is passed on with its full resource path, while the missing one above
    // keeps its relative name.
    EXPECT_EQ(m_null->sounds[2].path, m_resources + "buttonMusic.mp3");
    EXPECT_FALSE(m_null->sounds[2].loop);
}

TEST_F(SoundManagerTest, MusicStartsAtTheSoundVolumeNotTheMusicVolume) {
    struct Case {
        float sound;
        float expected;
    };
    // Volumes within 0 to 1 pass unchanged, and larger ones are cut to 1, as with 5.0 and 100.
    const Case cases[] = {{0.0f, 0.0f}, {0.3f, 0.3f}, {5.0f, 1.0f}, {100.0f, 1.0f}};
    for (const Case& c : cases) {
        m_null->clearRecords();
        g_GlobalUnits.m_fSoundVolume = c.sound;
        g_GlobalUnits.m_fMusicVolume = 1.0f;
        // The music volume is put to full just before playing, so a start at 0 or 0.3 can only
        // come from the sound volume.
        CSoundManager::getInstance()->SetBackMusicVolume(g_GlobalUnits.m_fMusicVolume);
        CSoundManager::getInstance()->PlayBackMusic("JSYS/sound/TURN_TABLE", true);
        ASSERT_EQ(m_null->sounds.size(), 1u) << c.sound;
        EXPECT_EQ(m_null->sounds[0].kind, SoundRecord::Music);
        EXPECT_EQ(m_null->sounds[0].path, "JSYS/sound/TURN_TABLE.mp3");
        EXPECT_TRUE(m_null->sounds[0].loop);
        EXPECT_EQ(m_null->sounds[0].volume, c.expected) << c.sound;
        EXPECT_EQ(m_null->musicVolume, c.expected) << c.sound;
    }
}

TEST_F(SoundManagerTest, AfterTheSharkGameLaterGameMusicKeepsItsSilence) {
    // Login: sound 0, music 1.
    g_GlobalUnits.m_fSoundVolume = 0;
    g_GlobalUnits.m_fMusicVolume = 1;
    CSoundManager::getInstance()->SetEffectsVolume(g_GlobalUnits.m_fSoundVolume);
    CSoundManager::getInstance()->SetBackMusicVolume(g_GlobalUnits.m_fMusicVolume);

    CCScene* pScene = runScene();
    GameLayer* pGame = new GameLayer(pScene);
    // The test gives up its own reference but goes on using pGame, so the layer depends on the
    // scene it was given to stay alive.
    pGame->release();
    pGame->PlayBackMusic("BRNN/sound/BACK_GROUND", true);                        // a card game: full volume
    CSoundManager::getInstance()->PlayBackMusic("JSYS/sound/TURN_TABLE", true);  // the shark game
    pGame->PlayBackMusic("BRNN/sound/BACK_GROUND", true);                        // the next card game: silent

    ASSERT_EQ(m_null->sounds.size(), 3u);
    // The layer's call plays at the current music volume, 1. The manager's call then sets it to
    // the sound volume, 0, and the layer's second call starts with what it finds, so it stays
    // silent.
    EXPECT_EQ(m_null->sounds[0].volume, 1.0f);
    EXPECT_EQ(m_null->sounds[1].volume, 0.0f);
    EXPECT_EQ(m_null->sounds[2].volume, 0.0f);
}

TEST_F(SoundManagerTest, HallSoundButtonVolumeIsClampedAndNotPersisted) {
    g_GlobalUnits.m_fSoundVolume = 100;
    CSoundManager::getInstance()->SetEffectsVolume(g_GlobalUnits.m_fSoundVolume);
    EXPECT_EQ(m_null->effectsVolume, 1.0f);
    EXPECT_EQ(CocosDenshion::SimpleAudioEngine::sharedEngine()->getEffectsVolume(), 1.0f);
    // The manager changes only the running audio module. After the restart the stored sound volume
    // is still the default, not 100 or 1.
    Restart();
    EXPECT_EQ(GetSoundVolume(), kDefaultVolume);
}

}  // namespace
