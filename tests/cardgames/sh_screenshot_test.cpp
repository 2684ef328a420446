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

    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, 1, 50000, 2000, 0, 500, 0x21, 0x0A)));
    advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 500, 500)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, SH_NO_CHAIR, 500, 500)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(6000, 1, 1, 1, 0x05, 0x3C)));
    advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 1000, 1000)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, 1, 2000, 2000)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, SH_NO_CHAIR, 2000, 2000)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(20000, 1, 1, 1, 0x19, 0x4F)));
    advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 1500, 1500)));
    advance(0.5f);
    testsupport::saveScreenshot(m_dir + "showhand_mid_hand.png");

    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, SH_NO_CHAIR, 1500, 1500)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(20000, SH_NO_CHAIR, 1, 1, 0x2B, 0x33)));
    advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(5500, -5500, 0x3D, 0x07)));
    advance(0.2f);
    testsupport::saveScreenshot(m_dir + "showhand_result.png");
}

}  // namespace
