// The settings dialog: three rows, every change applied and persisted at once, and touches
// that stop at the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlobalUnits.h"
#include "LocalData.h"
#include "SetUILayer.h"
#include "core_test_util.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using backend::SoundRecord;
using coretest::CoreTest;
using testsupport::advance;
using testsupport::tap;
using testsupport::tick;

namespace {

// Counts the touches that got past the dialog to Below. It outlives a single test, so SetUp sets
// it back to 0 before the test body runs.
int g_belowTouches = 0;

// What lies below the settings dialog: a hall dialog that swallows at -256.
class Below : public GameLayer {
public:
    explicit Below(CCNode* pOwner) : GameLayer(pOwner) {}
    static Below* create(CCNode* pOwner) {
        Below* p = FinishCreate(new Below(pOwner));
        p->setTouchEnabled(true);
        return p;
    }
    void registerWithTouchDispatcher() override {
        // Cocos2d serves smaller priority numbers first, so this layer at -256 comes after the
        // dialog's controls, which are expected at -513. The last argument makes it swallow the
        // touches it claims.
        CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, -256, true);
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        // Counted at the start of a touch, so one tap adds exactly one, whatever follows it.
        ++g_belowTouches;
        return true;
    }
};

// The dialog's pictures; the slider track is 300 points long.
const float kTrackWidth = 300;

// Gives the dialog picture files of known size to load, a running scene to open on, and helpers
// that find a row's control and turn a slider value into a screen point.
class SettingsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        g_belowTouches = 0;
        // The seven widths add up to 1795 and the tallest picture is 85, so they fit side by side
        // in the 2048 by 128 sheet. The count passed to SheetPlist has to follow the array when a
        // picture is added.
        const coretest::Frame set[] = {{"set_title.png", 300, 60},       {"set_line_bg.png", 775, 85},
                                       {"sound_start.png", 40, 40},      {"sound_end.png", 40, 40},
                                       {"set_sound_empty.png", 300, 20}, {"set_sound_full.png", 300, 20},
                                       {"set_sound_point.png", 40, 40}};
        coretest::WriteBytes(m_resources + "SetLayer.plist", coretest::SheetPlist("SetLayer.png", set, 7));
        coretest::WriteBytes(m_resources + "SetLayer.png", coretest::PngHeader(2048, 128));
        const coretest::Frame frame[] = {{"unified_ui_bg1.png", 849, 504}, {"bt_task_close_normal.png", 60, 60}};
        coretest::WriteBytes(m_resources + "dialog.plist", coretest::SheetPlist("dialog.png", frame, 2));
        coretest::WriteBytes(m_resources + "dialog.png", coretest::PngHeader(1024, 512));
        // The frame sheet is put into the cache here, while SetLayer.plist is only written to
        // disk. Its frames must come from opening the dialog, which the close button test relies
        // on.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("dialog.plist");
        coretest::WriteBytes(m_resources + "switch-mask.png", coretest::PngHeader(120, 50));
        coretest::WriteBytes(m_resources + "switch-on.png", coretest::PngHeader(190, 50));
        coretest::WriteBytes(m_resources + "switch-off.png", coretest::PngHeader(190, 50));
        coretest::WriteBytes(m_resources + "switch-thumb.png", coretest::PngHeader(50, 50));

        // The settings live in a global object that outlasts the test, so they are saved before
        // LoadVolumes overwrites them and put back in TearDown.
        m_saved[0] = g_GlobalUnits.m_fMusicVolume;
        m_saved[1] = g_GlobalUnits.m_fSoundVolume;
        m_savedVibrate = g_GlobalUnits.m_bVibrate;
        LoadVolumes();
        m_scene = runScene();
    }
    void TearDown() override {
        g_GlobalUnits.m_fMusicVolume = m_saved[0];
        g_GlobalUnits.m_fSoundVolume = m_saved[1];
        g_GlobalUnits.m_bVibrate = m_savedVibrate;
        CoreTest::TearDown();
    }

    // What the login screen does at start.
    static void LoadVolumes() {
        // Copies the stored values into the globals. With nothing stored, a volume reads as its
        // default of 5.0, beyond the slider's range of 0 to 1.
        g_GlobalUnits.m_fMusicVolume = GetBackMusicVolume();
        g_GlobalUnits.m_fSoundVolume = GetSoundVolume();
    }

    SetUILayer* Open() {
        SetUILayer* pDialog = SetUILayer::Show(m_scene);
        // A plain EXPECT, because a fatal gtest assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(pDialog, nullptr);
        // Runs one frame without letting time pass, so that the dialog is ready but no timed
        // action has moved on.
        tick(0);
        return pDialog;
    }

    static CCNode* Control(SetUILayer* pDialog, unsigned int nRow, int nTag) {
        // A row that has no cell at the moment gives null, which is passed on instead of being
        // dereferenced. Callers therefore assert on the result before using it.
        CCTableViewCell* pCell = pDialog->GetTableView()->cellAtIndex(nRow);
        return pCell != nullptr ? pCell->getChildByTag(nTag) : nullptr;
    }

    // A point on the slider's track for a value of 0..1, in the screen's coordinates.
    static CCPoint TrackPoint(CCNode* pSlider, float fValue) {
        // For example, 0.3 gives x = 90 on the 300 point track, at half the slider's height, and
        // is then converted from the slider's own coordinates to the screen's.
        return pSlider->convertToWorldSpace(CCPoint(fValue * kTrackWidth, pSlider->getContentSize().height / 2));
    }

    CCScene* m_scene = nullptr;
    float m_saved[2] = {};
    bool m_savedVibrate = false;
};

// Uses a different stored value for each slider, so that a dialog mixing up the two volumes would
// show it.
TEST_F(SettingsTest, OpensWithThreeRowsShowingTheStoredValuesAndChangesNothing) {
    SetSoundVolume(0.4f);
    LoadVolumes();  // music stays at the default 5.0
    // Drops what was recorded so far, so that the later check for no sounds speaks only of opening
    // the dialog.
    testsupport::nullBackend()->clearRecords();
    SetUILayer* pDialog = Open();

    EXPECT_EQ(pDialog->getZOrder(), 4);
    EXPECT_EQ(pDialog->GetLayerID(), 5);
    EXPECT_EQ(pDialog->numberOfCellsInTableView(pDialog->GetTableView()), 3u);
    EXPECT_EQ(pDialog->GetTableView()->getViewSize().height, 260);
    // Three rows of 85 make 255, less than the view height of 260, so the whole list fits and each
    // row has a cell to look at.
    EXPECT_EQ(pDialog->GetTableView()->getContentSize().height, 3 * 85);
    EXPECT_EQ(pDialog->GetTableView()->getPosition().x, 252);
    EXPECT_EQ(pDialog->GetTableView()->getPosition().y, 324);

    const char* const titles[] = {"背景音乐", "声音", "震动"};
    for (unsigned int row = 0; row < 3; ++row) {
        CCTableViewCell* pCell = pDialog->GetTableView()->cellAtIndex(row);
        ASSERT_NE(pCell, nullptr) << row;
        bool found = false;
        // The title is recognised by its text among the cell's children, so its place in the child
        // list does not matter.
        for (unsigned int i = 0; i < pCell->getChildrenCount(); ++i) {
            CCLabelTTF* pLabel = dynamic_cast<CCLabelTTF*>(pCell->getChildren()->objectAtIndex(i));
            if (pLabel != nullptr && std::string(pLabel->getString()) == titles[row]) found = true;
        }
        EXPECT_TRUE(found) << row;
    }
    CCControlSlider* pMusic = dynamic_cast<CCControlSlider*>(Control(pDialog, 0, kSetMusicSliderTag));
    CCControlSlider* pSound = dynamic_cast<CCControlSlider*>(Control(pDialog, 1, kSetSoundSliderTag));
    CCControlSwitch* pSwitch = dynamic_cast<CCControlSwitch*>(Control(pDialog, 2, kSetVibrateSwitchTag));
    ASSERT_NE(pMusic, nullptr);
    ASSERT_NE(pSound, nullptr);
    ASSERT_NE(pSwitch, nullptr);
    EXPECT_FLOAT_EQ(pMusic->getValue(), 1.0f);  // 5.0 shows full
    EXPECT_FLOAT_EQ(pSound->getValue(), 0.4f);
    EXPECT_FALSE(pSwitch->isOn());
    for (CCControl* pControl :
         {static_cast<CCControl*>(pMusic), static_cast<CCControl*>(pSound), static_cast<CCControl*>(pSwitch)})
        EXPECT_EQ(pControl->getTouchPriority(), -513);

    // Nothing was applied or persisted by opening.
    EXPECT_EQ(g_GlobalUnits.m_fMusicVolume, 5.0f);
    EXPECT_EQ(g_GlobalUnits.m_fSoundVolume, 0.4f);
    EXPECT_TRUE(testsupport::nullBackend()->sounds.empty());
    // After the restart the values come from storage. Had opening written back what the music
    // slider shows, the volume would now read 1.0 instead of 5.0.
    Restart();
    EXPECT_EQ(GetBackMusicVolume(), 5.0f);
    EXPECT_FALSE(GetSetupFlag(0));
}

TEST_F(SettingsTest, DraggingASliderAppliesAndPersistsEveryStep) {
    SetUILayer* pDialog = Open();
    CocosDenshion::SimpleAudioEngine* pAudio = CocosDenshion::SimpleAudioEngine::sharedEngine();

    // Music: down to 0.3 in two steps, each applied and stored at once.
    CCNode* pMusic = Control(pDialog, 0, kSetMusicSliderTag);
    ASSERT_NE(pMusic, nullptr);
    CCPoint p = TrackPoint(pMusic, 0.8f);
    // Touching the track is enough to set the value, before any movement: 0.8 lies at x = 240.
    testsupport::touchDown(p.x, p.y);
    // The value has gone through coordinate conversions both ways, hence the small tolerance.
    EXPECT_NEAR(g_GlobalUnits.m_fMusicVolume, 0.8f, 1e-4);
    EXPECT_NEAR(pAudio->getBackgroundMusicVolume(), 0.8f, 1e-4);
    p = TrackPoint(pMusic, 0.3f);
    testsupport::touchMove(p.x, p.y);
    EXPECT_NEAR(g_GlobalUnits.m_fMusicVolume, 0.3f, 1e-4);
    // Read while the finger is still down, which proves that storing does not wait for the end of
    // the touch.
    EXPECT_NEAR(GetBackMusicVolume(), 0.3f, 1e-4);
    testsupport::touchUp(p.x, p.y);
    EXPECT_NEAR(pAudio->getBackgroundMusicVolume(), 0.3f, 1e-4);
    EXPECT_NEAR(testsupport::nullBackend()->musicVolume, 0.3f, 1e-4);
    EXPECT_EQ(g_GlobalUnits.m_fSoundVolume, 5.0f);  // the other slider is untouched

    // Sound: to 0.
    CCNode* pSound = Control(pDialog, 1, kSetSoundSliderTag);
    ASSERT_NE(pSound, nullptr);
    p = TrackPoint(pSound, 0.0f);
    tap(p.x, p.y);
    // Compared exactly, since the left end of the track has to give true silence and not a very
    // small volume.
    EXPECT_EQ(g_GlobalUnits.m_fSoundVolume, 0.0f);
    EXPECT_EQ(pAudio->getEffectsVolume(), 0.0f);

    // Both read back after a restart.
    Restart();
    EXPECT_NEAR(GetBackMusicVolume(), 0.3f, 1e-4);
    EXPECT_EQ(GetSoundVolume(), 0.0f);
}

TEST_F(SettingsTest, TheSwitchPersistsVibration) {
    SetUILayer* pDialog = Open();
    CCNode* pSwitch = Control(pDialog, 2, kSetVibrateSwitchTag);
    ASSERT_NE(pSwitch, nullptr);
    const CCPoint centre = pSwitch->convertToWorldSpace(
        CCPoint(pSwitch->getContentSize().width / 2, pSwitch->getContentSize().height / 2));
    // Vibration starts switched off, so the first tap turns it on. The three taps end on true,
    // which differs from the initial state and so makes the check after reopening meaningful.
    for (bool bExpected : {true, false, true}) {
        tap(centre.x, centre.y);
        EXPECT_EQ(g_GlobalUnits.m_bVibrate, bExpected);
        // Forces the flag to be read back from storage after each tap, while the dialog stays open
        // for the next one.
        Restart();
        EXPECT_EQ(GetSetupFlag(0), bExpected);
    }
    pDialog->RemoveLayer(pDialog);
    // Lets a frame pass between removal and reopening, so that the second dialog does not meet the
    // first one.
    tick(0);
    // Opened again, the switch shows the stored state.
    SetUILayer* pAgain = Open();
    CCControlSwitch* pShown = dynamic_cast<CCControlSwitch*>(Control(pAgain, 2, kSetVibrateSwitchTag));
    ASSERT_NE(pShown, nullptr);
    EXPECT_TRUE(pShown->isOn());
}

TEST_F(SettingsTest, TouchesStopAtTheDialogUnlessItIsHidden) {
    Below::create(m_scene);
    SetUILayer* pDialog = Open();
    // The first tap misses the frame and the second hits the list. Both must be stopped by the
    // dialog, or the counter would rise.
    tap(100, 100);  // outside the frame
    tap(640, 500);  // on the list
    EXPECT_EQ(g_belowTouches, 0);
    pDialog->setVisible(false);
    // The same point as the first tap, now with the dialog hidden but still in the scene. Only its
    // visibility can explain that Below gets the touch.
    tap(100, 100);
    EXPECT_EQ(g_belowTouches, 1);
}

TEST_F(SettingsTest, CloseButtonShrinksTheDialogAwayWithoutAClick) {
    SetUILayer* pDialog = Open();
    testsupport::nullBackend()->clearRecords();
    // Makes sure the sheet is loaded while the dialog is open. Without this, the null lookup at
    // the end would also pass if it had never been loaded.
    EXPECT_TRUE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("set_line_bg.png") != nullptr);
    tap(1050, 630);
    EXPECT_EQ(pDialog->getParent(), m_scene);  // still shrinking
    // The 0.3 s let the shrinking finish. After that the scene must have no children, so the
    // dialog leaves nothing behind.
    advance(0.3f);
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
    EXPECT_TRUE(testsupport::nullBackend()->sounds.empty());
    // Its sheet went with it.
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("set_line_bg.png"), nullptr);
}

TEST_F(SettingsTest, ShowOnAnOwnerThatIsNotRunningEntersOnceWithTheOwner) {
    CCScene* pLater = CCScene::create();
    SetUILayer* pDialog = SetUILayer::Show(pLater);
    ASSERT_NE(pDialog, nullptr);
    // The table is not built by Show but only once the owner enters the stage, so code that opens
    // a dialog early must expect null here.
    EXPECT_EQ(pDialog->GetTableView(), nullptr);
    // The director changes scenes at a frame boundary, so the following tick is needed before the
    // dialog has entered.
    CCDirector::sharedDirector()->replaceScene(pLater);
    tick(0);
    ASSERT_NE(pDialog->GetTableView(), nullptr);
    EXPECT_EQ(pDialog->GetLayerID(), 5);
    unsigned int nTables = 0;
    // Each child that is a table adds 1. A second entry that built the list again would give 2.
    for (unsigned int i = 0; i < pDialog->getChildrenCount(); ++i)
        nTables += dynamic_cast<CCTableView*>(pDialog->getChildren()->objectAtIndex(i)) != nullptr;
    EXPECT_EQ(nTables, 1u);
    EXPECT_EQ(SetUILayer::Show(nullptr), nullptr);
}

}  // namespace
