// Pictures of Show Hand drawn off-screen by the window's renderer with our generated art: a hand
// in its third betting round with the chips, the pot, a tip and the own action panel, and the
// result with both face-down cards turned up. Only when HALL_SCREENSHOT_DIR names a folder; the
// PNG files are written there.
#include <gtest/gtest.h>

#include <string>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "ScreenshotSupport.h"
#include "sh_view_support.h"

using namespace shtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

class ShScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        EngineTest::SetUp();
        testsupport::installOffscreenBackend("showhand");
        if (HasFatalFailure()) return;
        m_pScene = runScene();
        ClearRoom();
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    }
    void TearDown() override {
        if (m_dir.empty()) return;
        if (m_pScene != nullptr) {
            RemoveAlertMessageLayers(m_pScene);
            m_pScene->removeAllChildrenWithCleanup(true);
        }
        ClearRoom();
        EngineTest::TearDown();
        testsupport::restoreNullBackend();
    }

    std::string m_dir;
    CCScene* m_pScene = nullptr;
};

TEST_F(ShScreenshotTest, MidHandAndResult) {
    g_GlobalUnits.m_UserData.dwUserID = 1001;
    tagRoomUserData* pSelf = AddRoomUser(1001, "演示玩家一", 0, 1234567);
    pSelf->wFaceID = 2;
    ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
    AddRoomUser(2002, "机器人", 1, 880000)->wFaceID = 1;
    RecordingShView* v = RecordingShView::create(m_pScene);
    ASSERT_NE(v, nullptr);

    PlayToTheThirdRound(v);
    if (HasFatalFailure()) return;
    testsupport::saveScreenshot(m_dir + "showhand_mid_hand.png");

    PlayToTheResult(v);
    if (HasFatalFailure()) return;
    advance(0.2f);
    testsupport::saveScreenshot(m_dir + "showhand_result.png");
}

}  // namespace
