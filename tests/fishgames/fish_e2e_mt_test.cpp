// The fish game end to end: the application against our lobby and a fish room of kind 2010 on
// 127.0.0.1, the room's game clock moved only by the test. A remembered account logs in, taps
// the fish kind, the room and a chair; fish arrive from the server, the worker builds their
// paths and they swim frame by frame and leave; the sea is topped up; a scene switch slides
// the next background in and its formation swims; score is exchanged in and out and the own
// seat panel's fish score follows the server's; leaving puts the fish score back into the
// ledger, and the hall's gold follows it.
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

    // The own seat panel's fish score and the text of its label.
    int64 SeatScore() { return lkpy_UserInfoManager::getInstance()->GetScore(kChair); }
    std::string SeatLabel() {
        lkpy_UserInfo* pSeat = lkpy_UserInfoManager::getInstance()->GetUserInfo(kChair);
        if (pSeat == nullptr || pSeat->GetScoreLabel() == nullptr) return "(no label)";
        return pSeat->GetScoreLabel()->getString();
    }
    // The hall's copy of the player's gold: the room's user record that the client keeps.
    int64 GoldShown() {
        const tagRoomUserData* pSelf = ClientSocketSink::GetInstance()->GetSelfUserItem();
        return pSelf != nullptr ? pSelf->lScore : -1;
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

    // Exchange score in twice, out, and in again (the request the exchange buttons send): the
    // own seat panel's fish score and its label follow the server's seat, and the ledger and
    // the hall's copy of the gold pay at once.
    const int64 kCount = hallserver::FishGame::kExchangeCount;
    struct Step {
        BYTE cbIn;
        int64 lSeat;  // the seat's fish score after the step
    };
    for (const Step& step : {Step{1, kCount}, Step{1, 2 * kCount}, Step{0, 0}, Step{1, kCount}}) {
        SCOPED_TRACE(::testing::Message() << "exchange " << int(step.cbIn) << " to " << step.lSeat);
        CMD_C_ExchangeFishScore request = {step.cbIn};
        pView->SendGameData(LKPY_SUB_C_EXCHANGE_FISHSCORE, &request, sizeof(request));
        ASSERT_TRUE(Settle([&] {
            return Game([](hallserver::FishGame& g) { return g.GetFishScore(kDemo01); }) == step.lSeat &&
                   SeatScore() == step.lSeat && GoldShown() == Ledger(kKind);
        })) << SeatScore();
        EXPECT_EQ(std::to_string(step.lSeat), SeatLabel());
        EXPECT_EQ(kStartScore - step.lSeat, Ledger(kKind));
    }

    // Leaving (the back key's question): the fish score goes back to the ledger, and the hall's
    // copy of the gold follows it.
    testsupport::pressBack();
    testsupport::tick(kFrame);
    ConfirmQuestion();
    ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
    // The ledger and the hall's copy agree before the leave is settled too: wait for the sum.
    ASSERT_TRUE(Settle([&] { return Ledger(kKind) == kStartScore && GoldShown() == Ledger(kKind); }))
        << Ledger(kKind) << " " << GoldShown();
    LeaveTableAndRoom();
    EXPECT_EQ(kStartScore, Ledger(kKind));
    EXPECT_EQ(nullptr, lkpy_FishManager::peekInstance());
    ExpectNoPlaceholder();
}

}  // namespace
