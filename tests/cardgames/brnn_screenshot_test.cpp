// Pictures of the hundred-player game drawn off-screen by the window's renderer with our
// generated art: the betting phase with chips on every area, the opening half-way through the
// deal and at its end, and the road of results after several rounds. Only when
// HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CommonFunction.h"
#include "ScreenshotSupport.h"
#include "brnn_view_support.h"

using namespace brnntest;
using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

class BRNNScreenshotTest : public testsupport::SourceArtScreenshotTest {
protected:
    BRNNScreenshotTest() : SourceArtScreenshotTest("brnn") {}
    void SetUp() override {
        SourceArtScreenshotTest::SetUp();
        // The own head comes from the hall's sheet, which the hall has loaded when a game opens.
        if (!m_dir.empty()) LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    }
    void ClearTable() override { ClearRoom(); }
};

TEST_F(BRNNScreenshotTest, BettingAndTheDeal) {
    g_GlobalUnits.m_UserData.dwUserID = 1;
    tagRoomUserData* pSelf = AddRoomUser(1, "演示玩家一", 5, 4986000);
    pSelf->wFaceID = 2;
    ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
    AddRoomUser(2, "牛气冲天", 99, 48750000);
    AddRoomUser(3, "好运来", 98, 52000000);
    AddRoomUser(4, "财神到", 97, 50000000);
    RecordingBRNNView* pView = RecordingBRNNView::create(m_pScene);
    ASSERT_NE(pView, nullptr);

    FreeScene scene;
    scene.lUsable = 4986000;
    scene.wBanker = 99;
    scene.lBankerScore = 48750000;
    scene.lCondition = 1000000;
    scene.lLimit = 10000000;
    ASSERT_TRUE(pView->Scene(0, scene.Data()));
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_APPLY_BANKER, Chair(98)));
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_APPLY_BANKER, Chair(97)));
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_SEND_RECORD,
                            Records({{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}})));
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_GAME_START, GameStart(99, 48750000, 4986000, 15)));
    std::srand(5);
    const int64 amounts[] = {100, 1000, 10000, 100000, 1000000, 1000, 100};
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(WORD(97 + i % 3), BYTE(1 + i % 4), amounts[i % 7])));
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(5, 1, 1000)));
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_PLACE_JETTON, PlaceJetton(5, 3, 10000)));
    pView->SelectChip(1000);
    pView->ShowBankerList();
    advance(1.0f);
    Shot("brnn_betting.png");

    // The opening: the third circuit under way, then every hand typed.
    const BYTE cards[25] = {0x0A, 0x14, 0x16, 0x23, 0x25, 0x3D, 0x3C, 0x3B, 0x25, 0x35, 0x03, 0x17, 0x0D,
                            0x22, 0x25, 0x09, 0x19, 0x29, 0x39, 0x01, 0x11, 0x12, 0x24, 0x26, 0x39};
    pView->HideBankerList();
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_GAME_END, GameEnd(15, cards, 9000, 11000, -9000, 4995000, -9000, 1)));
    advance(3.9f);
    Shot("brnn_dealing.png");
    advance(4.0f);
    EXPECT_EQ(5u, ChildrenWithTag(pView, BRNNGameViewLayer::TAG_CARD_TYPE).size());
    Shot("brnn_dealt.png");
    // The road panel, slid down, lies over the areas' hands: a look at them without it.
    pView->m_pRoadBack->setVisible(false);
    tick(1.0f / 33);
    Shot("brnn_dealt_hands.png");
    pView->m_pRoadBack->setVisible(true);
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(5)));
    advance(0.5f);
    Shot("brnn_settlement.png");
}

// The road slid up after several rounds: the rounds the room sent on entering, then three
// played here (the last one's deal cut short by the free phase).
TEST_F(BRNNScreenshotTest, TheRoadAfterSeveralRounds) {
    g_GlobalUnits.m_UserData.dwUserID = 1;
    tagRoomUserData* pSelf = AddRoomUser(1, "演示玩家一", 5, 4986000);
    ClientSocketSink::GetInstance()->m_pSelfUserItem = pSelf;
    AddRoomUser(2, "牛气冲天", 99, 48750000);
    // The portraits come from the hall's sheets, which the hall keeps loaded.
    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("DaTing/datingui2.plist", kCCTexture2DPixelFormat_RGBA8888);
    RecordingBRNNView* pView = RecordingBRNNView::create(m_pScene);
    ASSERT_NE(pView, nullptr);
    FreeScene scene;
    scene.lUsable = 4986000;
    scene.wBanker = 99;
    scene.lBankerScore = 48750000;
    ASSERT_TRUE(pView->Scene(0, scene.Data()));
    ASSERT_TRUE(pView->Feed(BRNN_SUB_S_SEND_RECORD, Records({{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 0, 1},
                                                             {1, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}})));
    const BYTE rounds[3][25] = {
        {0x0A, 0x14, 0x16, 0x23, 0x25, 0x3D, 0x3C, 0x3B, 0x25, 0x35, 0x03, 0x17, 0x0D,
         0x22, 0x25, 0x09, 0x19, 0x29, 0x39, 0x01, 0x11, 0x12, 0x24, 0x26, 0x39},
        {0x01, 0x02, 0x03, 0x04, 0x05, 0x1A, 0x1B, 0x1C, 0x1D, 0x11, 0x21, 0x22, 0x23,
         0x24, 0x25, 0x31, 0x32, 0x33, 0x34, 0x35, 0x0B, 0x0C, 0x0D, 0x1B, 0x2B},
        {0x3D, 0x2D, 0x1D, 0x0D, 0x01, 0x02, 0x12, 0x22, 0x32, 0x03, 0x04, 0x14, 0x24,
         0x34, 0x05, 0x06, 0x16, 0x26, 0x36, 0x07, 0x08, 0x18, 0x28, 0x38, 0x09},
    };
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(pView->Feed(BRNN_SUB_S_GAME_START, GameStart(99, 48750000, 4986000, 15)));
        ASSERT_TRUE(pView->Feed(BRNN_SUB_S_GAME_END, GameEnd(15, rounds[r], 0, 1000 * r, -1000 * r, 500 * r)));
        advance(r < 2 ? 8.0f : 2.0f);
        ASSERT_TRUE(pView->Feed(BRNN_SUB_S_GAME_FREE, GameFree(5)));
        advance(0.2f);
    }
    ASSERT_EQ(10u, pView->m_vecGameRecords.size());
    pView->RemoveChildrenByTag(BRNNGameViewLayer::TAG_SETTLEMENT);
    CCMenu* pSlide = pView->ButtonByTag(BRNNGameViewLayer::BTN_ROAD_SLIDE);
    ASSERT_NE(pSlide, nullptr);
    pView->OnButton(pSlide->getChildren()->objectAtIndex(0));
    advance(0.5f);
    Shot("brnn_road.png");
}

}  // namespace
