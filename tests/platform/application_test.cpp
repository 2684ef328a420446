/*
 * Checks the application object and the view against the null backend, which records what it is
 * asked to do instead of doing it. The tests share the director, the view and the backend as
 * singletons, so they clear or set what they rely on.
 */
#include <gtest/gtest.h>
#include "CCApplication.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "EngineBackend.h"

using namespace cocos2d;

namespace {

class TestApp : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(Application, RegistersItselfWhileItLives) {
    // Holds only while no other application object is alive, so each test keeps its own in a local
    // scope.
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
    {
        TestApp app;
        EXPECT_EQ(CCApplication::sharedApplication(), &app);
    }
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
}

TEST(Application, OpenURLIsHandedToTheBackend) {
    backend::NullBackend* nb = backend::nullBackend();
    ASSERT_NE(nb, nullptr);
    nb->clearRecords();
    TestApp app;
    CCApplication::sharedApplication()->OpenURL("http://127.0.0.1/help?a=1&b=中文");
    app.OpenURL("");
    app.OpenURL(nullptr);
    // Only the first call is recorded, its text unchanged; the empty and the null URL never reach
    // the backend.
    EXPECT_EQ(nb->openedURLs, std::vector<std::string>{"http://127.0.0.1/help?a=1&b=中文"});
}

TEST(Application, ViewSetsTheDesignSizeAndTheKeyboard) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    CCDirector::sharedDirector()->setOpenGLView(view);
    view->setDesignResolutionSize(1280, 768, kResolutionExactFit);
    // A width of 0 leaves the earlier 1280 x 768 in place.
    view->setDesignResolutionSize(0, 768, kResolutionExactFit);  // ignored
    EXPECT_EQ(CCDirector::sharedDirector()->getWinSize().width, 1280);
    EXPECT_EQ(CCDirector::sharedDirector()->getWinSize().height, 768);

    view->setIMEKeyboardState(true);
    EXPECT_TRUE(backend::nullBackend()->textInputActive);
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(backend::nullBackend()->textInputActive);
}

}  // namespace
