// The desktop window over the whole application, on the SDL backend drawing off-screen, with
// the window's events as the window system sends them: focus moving to another window changes
// nothing (the frames, actions and timers go on); minimising is the background and restoring
// the foreground, after which the client runs at once, without waiting for the focus, and a
// dialog opened then opens and closes.
#include <SDL.h>
#include <gtest/gtest.h>

#include "AppDelegate.h"
#include "ClientSocketSink.h"
#include "ScreenshotSupport.h"
#include "SetUILayer.h"
#include "core_test_util.h"

using namespace cocos2d;
using coretest::CoreTest;
using testsupport::tick;

namespace {

const float kFrame = 1.0f / 33;

void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

class DesktopWindowTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        testsupport::installOffscreenBackend("window");
    }
    void TearDown() override {
        ClientSocketSink::GetInstance()->m_bInGame = false;
        CoreTest::TearDown();
        testsupport::restoreNullBackend();
    }
    // A node turning a full circle a second stands for the screens' animations.
    CCNode* Spinner(CCNode* pScene) {
        CCNode* pSpinner = CCNode::create();
        pScene->addChild(pSpinner);
        pSpinner->runAction(CCRepeatForever::create(CCRotateBy::create(1, 360)));
        tick(kFrame);
        return pSpinner;
    }
    static std::vector<SetUILayer*> Dialogs(CCNode* pScene) { return testsupport::ChildrenOf<SetUILayer>(pScene); }
};

TEST_F(DesktopWindowTest, AnotherWindowTakingTheFocusChangesNothing) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    tick(kFrame, 3);
    CCDirector* pDirector = CCDirector::sharedDirector();
    CCNode* pSpinner = Spinner(pDirector->getRunningScene());

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    const float fBefore = pSpinner->getRotation();
    tick(0.1f, 5);
    EXPECT_FALSE(pDirector->isPaused());
    EXPECT_TRUE(pDirector->isAnimating());
    EXPECT_NEAR(pSpinner->getRotation() - fBefore, 180, 1);
    EXPECT_NEAR(pDirector->getAnimationInterval(), 1.0 / 33, 1e-9);

    // A dialog opens and closes with its animations while the focus is elsewhere.
    SetUILayer::Show(pDirector->getRunningScene());
    tick(kFrame, 15);
    ASSERT_EQ(Dialogs(pDirector->getRunningScene()).size(), 1u);
    EXPECT_FLOAT_EQ(Dialogs(pDirector->getRunningScene())[0]->getScale(), 1);
    Dialogs(pDirector->getRunningScene())[0]->CloseLayer();
    tick(kFrame, 15);
    EXPECT_TRUE(Dialogs(pDirector->getRunningScene()).empty());
}

TEST_F(DesktopWindowTest, MinimisedIsTheBackgroundAndRestoredRunsAtOnce) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    tick(kFrame, 3);
    CCDirector* pDirector = CCDirector::sharedDirector();
    CCNode* pScene = pDirector->getRunningScene();
    CCNode* pSpinner = Spinner(pScene);

    // Minimised (the window system takes the focus away too): no frames while it stays so.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    tick(kFrame);
    EXPECT_FALSE(pDirector->isAnimating());
    const float fMinimised = pSpinner->getRotation();
    const unsigned int nFrames = pDirector->getTotalFrames();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pDirector->mainLoop());
    EXPECT_EQ(pDirector->getTotalFrames(), nFrames);
    EXPECT_EQ(pSpinner->getRotation(), fMinimised);

    // Restored, the focus not back yet: the next turn of the main loop draws a frame.
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(pDirector->mainLoop());
    EXPECT_TRUE(pDirector->isAnimating());
    EXPECT_FALSE(pDirector->isPaused());
    ASSERT_TRUE(pDirector->mainLoop());
    EXPECT_GT(pDirector->getTotalFrames(), nFrames);

    // A dialog opened now grows in, and its close animation runs and removes it.
    const float fRestored = pSpinner->getRotation();
    SetUILayer::Show(pScene);
    tick(kFrame, 15);
    ASSERT_EQ(Dialogs(pScene).size(), 1u);
    EXPECT_FLOAT_EQ(Dialogs(pScene)[0]->getScale(), 1);
    Dialogs(pScene)[0]->CloseLayer();
    tick(kFrame, 15);
    EXPECT_TRUE(Dialogs(pScene).empty());
    EXPECT_GT(pSpinner->getRotation(), fRestored + 90);
}

}  // namespace
