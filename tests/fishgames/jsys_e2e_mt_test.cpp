// The turntable game end to end: the application against our lobby and room servers on
// 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock, which only
// the test moves. A remembered account logs in, enters the room of kind 2003, bets on an animal
// and on a group, takes the bets back and bets again, watches the light run and land, renews
// the bets in the next round and sees a shark's two runs; after each round the gold the view
// shows is the ledger's. Then it leaves the game and the room.
#include <gtest/gtest.h>

#include <vector>

#include "../hall/game_road_support.h"
#include "JSYSGameViewLayer.h"
#include "TurntableGame.h"

using namespace cocos2d;
using namespace screentest;
using gameroad::kDemo01;
using gameroad::kFrame;
using testsupport::advance;

namespace {

const WORD kKind = 2003;
const int64 kStartScore = 5000000;

class JSYSEndToEndTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        store.SetGameScore(kDemo01, kKind, kStartScore);
        config.wKindID = kKind;
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.strName = "金鲨一号房";
        hallserver::RoomGameOptions& game = config.gameOptions;
        game.nSeed = 2003;
        game.bManualClock = true;
        game.nBotCount = 4;
        game.nFreeMs = 5000;
        game.nBetMs = 15000;
        game.nOpenMs = 15000;
        game.lUserLimitScore = 10000000;
        game.lAreaLimitScore = 0;
        StartServers(config);
        room = rooms.empty() ? nullptr : rooms[0].get();
        if (room != nullptr) room->AdvanceGameClock(0);  // the bots sit down, the first free phase begins
    }

    template <class F>
    auto Game(F f) -> decltype(f(std::declval<hallserver::TurntableGame&>())) {
        decltype(f(std::declval<hallserver::TurntableGame&>())) result{};
        room->WithGame([&](hallserver::RoomGame* p) { result = f(*static_cast<hallserver::TurntableGame*>(p)); });
        return result;
    }
    int64 Ledger() { return GameRoadTest::Ledger(kKind); }
    JSYSGameViewLayer* View() { return GameView<JSYSGameViewLayer>(); }
    void TapMenu(CCMenu* pMenu) {
        ASSERT_NE(pMenu, nullptr);
        Tap(Centre(static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0))));
    }
    // The server's and the view's bets of the round agree, and the own ones are as given.
    bool BetsAre(const std::vector<int64>& own) {
        JSYSGameViewLayer* pView = View();
        for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
            const int64 lOwn = a < static_cast<int>(own.size()) ? own[a] : 0;
            if (pView->m_State.lOwnBet[a] != lOwn) return false;
            if (Game([a](hallserver::TurntableGame& g) { return g.GetUserBet(kDemo01, a); }) != lOwn) return false;
            if (Game([a](hallserver::TurntableGame& g) { return g.GetAreaTotal(a); }) != pView->m_State.lAreaTotal[a])
                return false;
        }
        return true;
    }
    std::vector<int> LitSlots() {
        std::vector<int> out;
        for (int s = 0; s < JSYS_SLOT_COUNT; ++s)
            if (View()->m_Lamps[s].first->isVisible()) out.push_back(s);
        return out;
    }
    // Betting opens; the view shows the ledger's gold.
    void ToBetting() {
        room->AdvanceGameClock(Game([](hallserver::TurntableGame& g) { return g.GetPhaseLeftMs(); }));
        ASSERT_TRUE(Settle([&] { return View()->m_State.cbPhase == JSYS_PHASE_BET; }));
        EXPECT_EQ(Ledger(), View()->m_State.lOwnGold);
        EXPECT_EQ(Ledger(), ClientSocketSink::GetInstance()->GetSelfUserItem()->lScore);
    }
    // Betting closes on the given result.
    void ToResult(int nFirst, int nSecond) {
        Game([&](hallserver::TurntableGame& g) {
            g.SetNextResult(nFirst, nSecond, 60);
            return 0;
        });
        room->AdvanceGameClock(Game([](hallserver::TurntableGame& g) { return g.GetPhaseLeftMs(); }));
        ASSERT_TRUE(Settle([&] { return View()->m_State.cbPhase == JSYS_PHASE_RESULT; }));
    }
    // The result phase ends; the free phase begins.
    void ToFree() {
        room->AdvanceGameClock(Game([](hallserver::TurntableGame& g) { return g.GetPhaseLeftMs(); }));
        ASSERT_TRUE(Settle([&] { return View()->m_State.cbPhase == JSYS_PHASE_FREE; }));
    }

    hallserver::RoomConfig config;
    hallserver::RoomServer* room = nullptr;
};

TEST_F(JSYSEndToEndTest, BetClearRenewWatchTheLightAndLeave) {
    StartAndLogIn();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    EnterHundredPlayerGame();
    ASSERT_TRUE(Settle([&] { return View() != nullptr && View()->m_pClock->isVisible(); }));
    JSYSGameViewLayer* pView = View();
    EXPECT_EQ(JSYS_PHASE_FREE, pView->m_State.cbPhase);
    EXPECT_EQ(kStartScore, pView->m_State.lOwnGold);

    // Round one: 1000 on the lion and 10000 on all birds, taken back, then the rabbit and all
    // beasts; the light lands on a rabbit.
    ToBetting();
    TapMenu(pView->m_pChipButtons[0]);
    TapMenu(pView->m_pAreaButtons[JSYS_AREA_LION]);
    TapMenu(pView->m_pChipButtons[1]);
    TapMenu(pView->m_pAreaButtons[JSYS_AREA_BIRD]);
    ASSERT_TRUE(Settle([&] { return BetsAre({1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10000}); }));
    EXPECT_EQ(kStartScore - 11000, pView->m_State.lOwnGold);
    TapMenu(pView->m_pCancelButton);
    ASSERT_TRUE(Settle([&] { return BetsAre({}); }));
    EXPECT_EQ(kStartScore, pView->m_State.lOwnGold);
    TapMenu(pView->m_pChipButtons[0]);
    TapMenu(pView->m_pAreaButtons[JSYS_AREA_RABBIT]);
    TapMenu(pView->m_pAreaButtons[JSYS_AREA_BEAST]);
    TapMenu(pView->m_pAreaButtons[JSYS_AREA_BEAST]);
    ASSERT_TRUE(Settle([&] { return BetsAre({0, 0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 2000}); }));
    for (int i = 0; i < 6; ++i) room->AdvanceGameClock(1000);  // the bots' bets
    ASSERT_TRUE(Settle([&] { return BetsAre({0, 0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 2000}); }));

    ToResult(16, 0);
    const hallserver::TurntableGame::RoundResult first =
        Game([](hallserver::TurntableGame& g) { return g.GetLastResult(); });
    const int64 lFirst = first.deltas.at(kDemo01);
    EXPECT_EQ(-3000 + 1000 * first.nMultiple[JSYS_AREA_RABBIT] + 2000 * first.nMultiple[JSYS_AREA_BEAST], lFirst);
    EXPECT_EQ(kStartScore + lFirst, Ledger());
    advance(7.8f, kFrame);  // the light runs its 7.5 s and lands
    EXPECT_EQ(std::vector<int>{16}, LitSlots());
    EXPECT_EQ(lFirst, pView->m_State.lShownWin);
    EXPECT_TRUE(pView->m_pPlateLayer->isVisible());
    EXPECT_NE(nullptr, pView->m_pPulsing[JSYS_AREA_RABBIT]);
    EXPECT_NE(nullptr, pView->m_pPulsing[JSYS_AREA_BEAST]);
    ASSERT_TRUE(Settle([&] { return ClientSocketSink::GetInstance()->GetSelfUserItem()->lScore == Ledger(); }));
    advance(4.6f, kFrame);  // the display's last step, as within the server's result phase

    // Round two: the renewal bets round one's bets again; a silver shark runs the light twice.
    ToFree();
    ToBetting();
    EXPECT_TRUE(LitSlots().empty());
    TapMenu(pView->m_pRenewalButton);
    ASSERT_TRUE(Settle([&] { return BetsAre({0, 0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 2000}); }));
    ToResult(22, 12);  // silver shark, then the monkey
    const hallserver::TurntableGame::RoundResult second =
        Game([](hallserver::TurntableGame& g) { return g.GetLastResult(); });
    const int64 lSecond = second.deltas.at(kDemo01);
    EXPECT_TRUE(second.bSecondRun);
    EXPECT_EQ(-3000 + 2000 * second.nMultiple[JSYS_AREA_BEAST], lSecond);
    EXPECT_EQ(kStartScore + lFirst + lSecond, Ledger());
    advance(12.0f + 7.8f, kFrame);  // the shark show, then the first run lands on the shark
    EXPECT_EQ(std::vector<int>{22}, LitSlots());
    EXPECT_EQ(0, pView->m_State.lShownWin);
    advance(4.5f + 4.2f, kFrame);  // the second run lands on the monkey
    EXPECT_EQ((std::vector<int>{12, 22}), LitSlots());
    EXPECT_EQ(lSecond, pView->m_State.lShownWin);
    ToFree();
    ToBetting();  // the gold shown is the ledger's again

    // Leaving the game (yes to the question), then the room.
    TapMenu(pView->m_pCloseButton);
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "您确定要退出游戏吗？");
    ConfirmQuestion();
    LeaveTableAndRoom();
    EXPECT_EQ(kStartScore + lFirst + lSecond, Ledger());
    ExpectNoPlaceholder();
}

}  // namespace
