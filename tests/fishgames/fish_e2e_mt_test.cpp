// The fish game end to end: the application against our lobby and a fish room of kind 2010 on
// 127.0.0.1, the room's game clock moved only by the test. A remembered account logs in, taps
// the fish kind, the room and a chair; fish arrive from the server, the worker builds their
// paths and they swim frame by frame and leave; the sea is topped up; a scene switch slides
// the next background in and its formation swims; score is exchanged in and the view's count
// equals the server's; leaving puts the fish score back into the ledger.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../hall/game_road_support.h"
#include "FishGame.h"
#include "fish_view_support.h"

using namespace cocos2d;
using gameroad::kDemo01;
using gameroad::kFrame;

namespace {

const WORD kKind = 2010;
const int64 kStartScore = 50000;
const WORD kChair = 3;

class FishEndToEndTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        store.SetGameScore(kDemo01, kKind, kStartScore);
        config.wKindID = kKind;
        config.wTableCount = 2;
        config.wChairCount = 8;
        config.sceneData.assign(144, 0);
        config.gameOptions.nSeed = 2010;
        config.gameOptions.bManualClock = true;
        config.gameOptions.nFishSceneMs = 600000;  // the test switches the scene itself
        config.gameOptions.nFishSpawnMs = 500;
        StartServers(config);
        room = rooms.empty() ? nullptr : rooms[0].get();
    }
    template <class F>
    auto Game(F f) -> decltype(f(std::declval<hallserver::FishGame&>())) {
        decltype(f(std::declval<hallserver::FishGame&>())) result{};
        room->WithGame([&](hallserver::RoomGame* p) { result = f(*static_cast<hallserver::FishGame*>(p)); });
        return result;
    }
    lkpy_GameManager* View() { return GameView<lkpy_GameManager>(); }
    const std::list<Fish*>& Fishes() { return lkpy_FishManager::getInstance()->GetFishes(); }
    size_t AliveFish() {
        size_t n = 0;
        for (Fish* f : Fishes()) n += f->GetStatus() == FISH_ALIVE ? 1 : 0;
        return n;
    }

    hallserver::RoomConfig config;
    hallserver::RoomServer* room = nullptr;
};

TEST_F(FishEndToEndTest, WatchTheSeaSwitchTheSceneExchangeAndLeave) {
    StartAndLogIn();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    SitAt(0, kChair, 8);
    ASSERT_NE(View(), nullptr);
    lkpy_GameManager* pView = View();
    EXPECT_EQ(kKind, pView->GetKindID());
    EXPECT_EQ(kChair, pView->GetSelfChairID());
    // The configuration and the first shoal: the worker builds their paths.
    ASSERT_TRUE(Settle([&] { return pView->GetMinBulletMultiple() == hallserver::FishGame::kMinBulletMultiple; }));
    ASSERT_TRUE(Settle([&] { return AliveFish() == 8; }));
    EXPECT_EQ(kStartScore, pView->GetOwnScoreBase());

    // They swim one path point per frame, turned to their heading.
    std::map<Fish*, int> index;
    for (Fish* f : Fishes()) index[f] = f->GetTraceIndex();
    testsupport::tick(kFrame, 5);
    for (Fish* f : Fishes()) {
        ASSERT_TRUE(index.count(f));
        EXPECT_EQ(index[f] + 5, f->GetTraceIndex());
        const TracePoint& p = f->GetTracePoints()[f->GetTraceIndex()];
        EXPECT_EQ(p.x, f->GetPosition().x);
        EXPECT_NEAR(-p.angle * 180 / M_PI, f->GetRotation(), 1e-2);
    }

    // The server tops the sea up; a fish that reaches the end of its path leaves.
    room->AdvanceGameClock(2000);
    ASSERT_TRUE(Settle([&] { return AliveFish() >= 20; }));
    Fish* first = Fishes().front();
    const int nFirstId = first->GetFishId();
    const int nLeft = static_cast<int>(first->GetTracePoints().size()) - first->GetTraceIndex();
    testsupport::tick(kFrame, nLeft + 1);
    for (Fish* f : Fishes()) ASSERT_NE(nFirstId, f->GetFishId());

    // A scene switch: the next background slides in behind the waves; the old fish are cleared
    // when it has arrived, and the formation swims.
    room->WithGame([](hallserver::RoomGame* p) { static_cast<hallserver::FishGame*>(p)->SwitchScene(0); });
    lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
    ASSERT_TRUE(Settle([&] { return pScene->IsSwitching(); }));
    EXPECT_FALSE(pView->IsFireEnabled());
    ASSERT_TRUE(Settle([&] { return !pScene->IsSwitching(); }, 8000));
    EXPECT_EQ(1, pScene->GetCurrentIndex());
    ASSERT_EQ(210u, Fishes().size());
    testsupport::tick(kFrame, 3);
    for (Fish* f : Fishes()) {
        ASSERT_EQ(FISH_ALIVE, f->GetStatus());
        ASSERT_GE(f->GetTraceIndex(), 2);
    }

    // Exchange score in twice (the controls come with the seats; the request is the same):
    // the view's exchanged count follows the server's, the ledger pays at once.
    CMD_C_ExchangeFishScore in = {1};
    pView->SendGameData(LKPY_SUB_C_EXCHANGE_FISHSCORE, &in, sizeof(in));
    pView->SendGameData(LKPY_SUB_C_EXCHANGE_FISHSCORE, &in, sizeof(in));
    const int64 lExchanged = 2 * hallserver::FishGame::kExchangeCount;
    ASSERT_TRUE(Settle([&] { return pView->GetExchangedScore(kChair) == lExchanged; }));
    EXPECT_EQ(lExchanged, Game([](hallserver::FishGame& g) { return g.GetFishScore(kDemo01); }));
    EXPECT_EQ(kStartScore - lExchanged, Ledger(kKind));
    // The own seat's panel shows the fish score the server holds.
    lkpy_UserInfo* pSeat = lkpy_UserInfoManager::getInstance()->GetUserInfo(kChair);
    ASSERT_NE(nullptr, pSeat);
    EXPECT_EQ(lExchanged, pSeat->GetScore());
    EXPECT_EQ(std::to_string(lExchanged), pSeat->GetScoreLabel()->getString());

    // Leaving (the back key's question): the fish score goes back to the ledger.
    testsupport::pressBack();
    testsupport::tick(kFrame);
    ConfirmQuestion();
    ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
    LeaveTableAndRoom();
    EXPECT_EQ(kStartScore, Ledger(kKind));
    EXPECT_EQ(nullptr, lkpy_FishManager::peekInstance());
    ExpectNoPlaceholder();
}

}  // namespace
