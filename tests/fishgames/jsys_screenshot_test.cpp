// Pictures of the turntable game drawn off-screen by the window's renderer with our generated
// art: the betting phase at its busiest with the tank swimming, the light running, the result
// (also through the free time after it, beside the clock), a shark show and a gold prize.
// Only when HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
    BusyBetting(pView, 5, 99);
    advance(12.0f);  // fish swim in
    Shot("jsys_betting.png");

    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(16, 0, 12000, false, 0, 4321000)));
    advance(3.5f, 0.05f);
    Shot("jsys_light_running.png");
    advance(4.5f, 0.05f);
    Shot("jsys_result.png");
    // The result stays through the free time, beside the clock.
    advance(6.0f, 0.05f);
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_FREE, GameFree(5)));
    advance(1.0f, 0.05f);
    Shot("jsys_result_free_time.png");
    EXPECT_EQ(std::vector<std::string>{}, ClockAndResultOverlaps(pView));

    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_START, GameStart(4998000, 20)));
    ASSERT_TRUE(pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(4, 19, 60000, true, 77)));
    advance(5.0f, 0.05f);
    Shot("jsys_shark_show.png");
    advance(7.0f + 7.6f + 4.5f, 0.05f);
    Shot("jsys_gold_prize.png");
}

}  // namespace
