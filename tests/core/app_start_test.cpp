// Starting the application headless: the director's configuration, the root scene with the
// hall and the login screen, a message box and a waiting overlay on it, and the background
// and foreground relays.
#include <gtest/gtest.h>

#include <cmath>

#include "AlertMessageLayer.h"
#include "AppDelegate.h"
#include "ClientSocketSink.h"
#include "GameScene.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "PlatformBridge.h"
#include "core_test_util.h"

using namespace cocos2d;
using backend::SoundRecord;
using coretest::CoreTest;
using testsupport::tap;
using testsupport::tick;

namespace {

// Counts the direct children whose dynamic type is T or derives from it; deeper descendants are
// left out. Tests therefore have to pass the very node that a dialog is attached to, here the root
// scene.
template <class T>
int CountChildren(CCNode* node) {
    int n = 0;
    // A node that never had a child has no array at all, so the null check makes the count 0 for
    // it.
    if (CCArray* children = node->getChildren())
        for (unsigned int i = 0; i < children->count(); ++i) n += dynamic_cast<T*>(children->objectAtIndex(i)) ? 1 : 0;
    return n;
}

// Searches everything the null backend has logged since its last clearRecords(), so a test has to
// clear the log first if the answer is to speak for a single step.
bool Recorded(SoundRecord::Kind kind) {
    for (const SoundRecord& r : testsupport::nullBackend()->sounds)
        if (r.kind == kind) return true;
    return false;
}

// queueInput() only stores the event; the frame run afterwards lets the application handle it
// before the caller checks the outcome.
void Deliver(backend::InputKind kind) {
    backend::InputEvent e;
    e.kind = kind;
    testsupport::nullBackend()->queueInput(e);
    tick(1.0f / 33);
}

class AppStartTest : public CoreTest {
protected:
    // The two pointers are checked after the base teardown, because that is where the engine and
    // its scene go away; a hall or login screen that outlived them would show here. The in-game
    // flag sits in a singleton that outlives the test, and the relay test ends with it true, so it
    // is put back first.
    void TearDown() override {
        ClientSocketSink::GetInstance()->m_bInGame = false;
        CoreTest::TearDown();
        EXPECT_EQ(CLobbyViewManager::getInstance()->GetLobbyLayer(), nullptr);
        EXPECT_EQ(g_pLoginLayer, nullptr);
    }
};

TEST_F(AppStartTest, StartsTheHallAndShowsAndClosesDialogs) {
    AppDelegate app;
    // Casting both sides to void* compares plain addresses, with no need for a conversion from
    // AppDelegate to its base class.
    EXPECT_EQ(static_cast<void*>(CCApplication::sharedApplication()), static_cast<void*>(&app));
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    tick(1.0f / 33, 3);

    CCDirector* director = CCDirector::sharedDirector();
    EXPECT_EQ(director->getOpenGLView(), CCEGLView::sharedOpenGLView());
    EXPECT_EQ(director->getWinSize().width, 1280);
    EXPECT_EQ(director->getWinSize().height, 768);
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_NEAR(director->getAnimationInterval(), 1.0 / 33, 1e-9);
    const std::vector<std::string>& paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    // Fatal on purpose, since the next line indexes the list. Search paths are tried in order, so
    // the entry at index 0 takes precedence over the others.
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], m_resources + "ipad/");

    // The root scene holds the hall and, above it, the login screen.
    GameScene* scene = dynamic_cast<GameScene*>(director->getRunningScene());
    ASSERT_NE(scene, nullptr);
    LobbyLayer* hall = CLobbyViewManager::getInstance()->GetLobbyLayer();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->getParent(), scene);
    ASSERT_NE(g_pLoginLayer, nullptr);
    EXPECT_EQ(g_pLoginLayer->getParent(), scene);
    EXPECT_GT(g_pLoginLayer->getZOrder(), hall->getZOrder());
    // CoreTest::Restart() sets this flag to true during SetUp, so the check fails unless something
    // clears it afterwards.
    EXPECT_FALSE(g_GlobalUnits.m_bSingleMode);
    EXPECT_EQ(g_GlobalUnits.m_fSoundVolume, 5.0f);

    // A message box over the login screen, closed with its button.
    AlertMessageLayer::ShowMessage(hall, "网络连接失败", 3);
    tick(1.0f / 33);
    EXPECT_EQ(CountChildren<AlertMessageLayer>(scene), 1);
    // Touch is switched off by hand so that the check after the tap can tell a hall that was
    // switched on again from one that was never switched off.
    hall->setTouchEnabled(false);
    tap(640, 329);
    EXPECT_EQ(CountChildren<AlertMessageLayer>(scene), 0);
    EXPECT_TRUE(hall->isTouchEnabled());  // the hall's own confirm switches touch on again

    // A waiting overlay, removed by its static operation.
    LoadLayer::Show(scene);
    tick(1.0f / 33, 5);
    EXPECT_EQ(CountChildren<LoadLayer>(scene), 1);
    LoadLayer::Remove(scene);
    tick(1.0f / 33);
    EXPECT_EQ(CountChildren<LoadLayer>(scene), 0);

    // A seat request unanswered for ten seconds.
    LoadLayer::Show(scene);
    CLobbyViewManager::getInstance()->StartEnterGameTimer();
    // The two steps bracket the limit: at 9.9 s no box may be up yet, and at 10.1 s the waiting
    // overlay must have given way to exactly one message box.
    testsupport::advance(9.9f);
    EXPECT_EQ(CountChildren<AlertMessageLayer>(scene), 0);
    testsupport::advance(0.2f);
    EXPECT_EQ(CountChildren<LoadLayer>(scene), 0);
    EXPECT_EQ(CountChildren<AlertMessageLayer>(scene), 1);

    // The platform hand-offs are accepted and do nothing; the desktop keeps what it was handed.
    ClearPlatformCalls();
    SendPlatformMessage(302, "android");
    CPlatformCommand::getInstance()->Execute(202, "http://127.0.0.1/");
    CThirdLoginBridge::getInstance()->RequestLogin(5);
    SendPlatformMessage(100, nullptr);
    const std::vector<PlatformCall>& calls = GetPlatformCalls();
    // The entries come in call order. bCommand is true only for the one made through Execute(),
    // RequestLogin(5) is logged as a message with code 307 and no text, and a null text is stored
    // as an empty string.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(!calls[0].bCommand && calls[0].nCode == 302 && calls[0].strText == "android");
    EXPECT_TRUE(calls[1].bCommand && calls[1].nCode == 202 && calls[1].strText == "http://127.0.0.1/");
    EXPECT_TRUE(!calls[2].bCommand && calls[2].nCode == 307 && calls[2].strText.empty());
    EXPECT_TRUE(!calls[3].bCommand && calls[3].nCode == 100 && calls[3].strText.empty());
    // A long run keeps only the newest.
    for (int i = 0; i < 1000; ++i) SendPlatformMessage(i, "x");
    // After codes 0 to 999 at most 64 entries may remain, and the last one must be 999: new calls
    // go to the back and older ones are dropped.
    EXPECT_LE(GetPlatformCalls().size(), 64u);
    EXPECT_EQ(GetPlatformCalls().back().nCode, 999);
    ClearPlatformCalls();
}

TEST_F(AppStartTest, BackgroundPausesAndForegroundStopsTheMusicOutsideAGame) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    tick(1.0f / 33);
    CCDirector* director = CCDirector::sharedDirector();

    // Each pass goes to the background and back, so the director is animating again when the next
    // pass starts.
    for (bool inGame : {false, true}) {
        ClientSocketSink::GetInstance()->m_bInGame = inGame;
        testsupport::nullBackend()->clearRecords();
        Deliver(backend::InputKind::EnterBackground);
        EXPECT_FALSE(director->isAnimating());
        EXPECT_TRUE(Recorded(SoundRecord::PauseMusic));
        EXPECT_TRUE(Recorded(SoundRecord::PauseEffects));
        EXPECT_FALSE(Recorded(SoundRecord::StopMusic));

        // Cleared again so that the pause records of the first half cannot mix with what the
        // return to the foreground logs.
        testsupport::nullBackend()->clearRecords();
        Deliver(backend::InputKind::EnterForeground);
        EXPECT_TRUE(director->isAnimating());
        EXPECT_TRUE(Recorded(SoundRecord::ResumeMusic));
        EXPECT_TRUE(Recorded(SoundRecord::ResumeEffects));
        // Outside a game a StopMusic record must exist, and inside one it must not. The streamed
        // flag tells which pass failed.
        EXPECT_EQ(Recorded(SoundRecord::StopMusic), !inGame) << inGame;
    }
}

}  // namespace
