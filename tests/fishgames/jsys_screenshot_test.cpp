// Pictures of the turntable game drawn off-screen by the window's renderer with our generated
// art: the betting phase with the tank swimming, the light running, the result and a shark show.
// Only when HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScreenshotSupport.h"
#include "jsys_view_support.h"

using namespace jsystest;
using viewtest::AddRoomUser;
using viewtest::ClearRoom;
using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

class JSYSScreenshotTest : public testsupport::SourceArtScreenshotTest {
protected:
    JSYSScreenshotTest() : SourceArtScreenshotTest("jsys") {}
    void ClearTable() override { ClearRoom(); }
};

TEST_F(JSYSScreenshotTest, BettingTheLightAndASharkShow) {
    g_GlobalUnits.m_UserData.dwUserID = 1;
    tagRoomUserData* pSelf = AddRoomUser(1, "演示玩家一", 5, 4986000);
    ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
    AddRoomUser(2, "牛气冲天", 99, 48750000);
    std::srand(7);
    RecordingJSYSView* pView = RecordingJSYSView::create(m_pScene);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(pView->Scene(0, FreeScene(4986000, {5, 12, 0, 19, 27, 4, 9, 16, 23}, 5)));
    advance(5.0f);
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_START, GameStart(4986000, 20)));
    const int64 amounts[] = {1000, 10000, 100000, 1000};
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(99, i % 12, amounts[i % 4])));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(5, 3, 10000)));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(5, 11, 1000)));
    pView->SelectChip(10000);
    advance(12.0f);  // fish swim in
    Shot("jsys_betting.png");

    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(16, 0, 12000, false, 0, 4321000)));
    advance(3.5f, 0.05f);
    Shot("jsys_light_running.png");
    advance(4.5f, 0.05f);
    Shot("jsys_result.png");

    advance(10.0f, 0.05f);
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_FREE, GameFree(5)));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_START, GameStart(4998000, 20)));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(4, 19, 60000, true, 77)));
    advance(5.0f, 0.05f);
    Shot("jsys_shark_show.png");
    advance(7.0f + 7.6f + 4.5f, 0.05f);
    Shot("jsys_gold_prize.png");
}

}  // namespace
