// The hundred-player game end to end: the application against our lobby and room servers on
// 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock, which only
// the test moves. A remembered account logs in, enters the room of kind 165 and takes a seat,
// applies for the banker seat and cancels, bets on two areas, watches the deal and the
// settlement, and ends the round with the gold the server wrote to the ledger; then leaves the
// game and the room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../hall/game_road_support.h"
#include "BrnnGame.h"
#include "CommonFunction.h"
#include "brnn_view_support.h"

using namespace cocos2d;
using namespace screentest;
using gameroad::kDemo01;
using gameroad::kFrame;
using testsupport::advance;
using testsupport::tick;

namespace {

const WORD kKind = 165;
const int64 kStartScore = 5000000;

class BRNNEndToEndTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        store.SetGameScore(kDemo01, kKind, kStartScore);
        config.wKindID = kKind;
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.strName = "百人一号房";
        hallserver::RoomGameOptions& game = config.gameOptions;
        game.nSeed = 165;
        game.bManualClock = true;
        game.nBotCount = 4;
        game.nFreeMs = 5000;
        game.nBetMs = 15000;
        game.nOpenMs = 15000;
        game.lApplyBankerCondition = 1000000;
        game.lUserLimitScore = 10000000;
        StartServers(config);
        room = rooms.empty() ? nullptr : rooms[0].get();
        if (room != nullptr) room->AdvanceGameClock(0);  // the bots sit down, the first free phase begins
    }

    // The game's state under the room's lock.
    template <class F>
    auto Game(F f) -> decltype(f(std::declval<hallserver::BrnnGame&>())) {
        decltype(f(std::declval<hallserver::BrnnGame&>())) result{};
        room->WithGame([&](hallserver::RoomGame* p) { result = f(*static_cast<hallserver::BrnnGame*>(p)); });
        return result;
    }
    int64 Ledger() { return GameRoadTest::Ledger(kKind); }
    BRNNGameViewLayer* View() { return GameView<BRNNGameViewLayer>(); }
    // Taps a button of the view where it is drawn.
    void TapButton(int nTag) {
        CCMenu* pMenu = View()->ButtonByTag(nTag);
        ASSERT_NE(pMenu, nullptr);
        ASSERT_TRUE(pMenu->isVisible()) << nTag;
        Tap(Centre(static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0))));
    }

    hallserver::RoomConfig config;
    hallserver::RoomServer* room = nullptr;
};

TEST_F(BRNNEndToEndTest, LogInBetApplyWatchTheDealAndLeave) {
    StartAndLogIn();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    EnterHundredPlayerGame();
    ASSERT_TRUE(Settle([&] { return View() != nullptr && View()->m_pTimeBack->isVisible(); }));
    BRNNGameViewLayer* pView = View();
    hallserver::RoomUser self;
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(0, self.wTableID);
    const WORD wChair = self.wChairID;
    EXPECT_EQ(wChair, pView->GetSelfChairID());
    EXPECT_EQ(0, pView->GetGameStatus());
    EXPECT_EQ(brnntest::Text(pView, BRNNGameViewLayer::TAG_SELF_SCORE), "5,000,000");
    // A bot holds the banker seat; the view names him.
    const DWORD dwBanker = Game([](hallserver::BrnnGame& g) { return g.GetBankerUserID(); });
    ASSERT_NE(0u, dwBanker);
    hallserver::RoomUser banker;
    ASSERT_TRUE(room->GetUser(dwBanker, &banker));
    EXPECT_EQ(banker.wChairID, pView->m_wBankerChair);
    EXPECT_EQ(brnntest::Text(pView, BRNNGameViewLayer::TAG_BANKER_NAME), banker.strNickName);

    // Apply for the banker seat, then cancel: the server's queue and the buttons follow.
    TapButton(BRNNGameViewLayer::BTN_CALL_BANKER);
    ASSERT_TRUE(Settle([&] { return pView->ButtonByTag(BRNNGameViewLayer::BTN_CANCEL_BANKER)->isVisible(); }));
    auto queued = [&] {
        return Game([](hallserver::BrnnGame& g) {
            for (const auto& e : g.GetBankerQueue())
                if (e.dwUserID == kDemo01) return true;
            return false;
        });
    };
    EXPECT_TRUE(queued());
    EXPECT_FALSE(pView->ButtonByTag(BRNNGameViewLayer::BTN_CALL_BANKER)->isVisible());
    ASSERT_EQ(pView->m_vecBankerQueue.size(), Game([](hallserver::BrnnGame& g) { return g.GetBankerQueue().size(); }));
    EXPECT_EQ(std::string(pView->m_vecBankerQueue.back().szName), "演示玩家一");
    TapButton(BRNNGameViewLayer::BTN_CANCEL_BANKER);
    ASSERT_TRUE(Settle([&] { return pView->ButtonByTag(BRNNGameViewLayer::BTN_CALL_BANKER)->isVisible(); }));
    EXPECT_FALSE(queued());
    EXPECT_FALSE(pView->ButtonByTag(BRNNGameViewLayer::BTN_CANCEL_BANKER)->isVisible());

    // Betting opens: pick the 1000 chip and bet on areas 1 and 3 while the bots bet too.
    room->AdvanceGameClock(config.gameOptions.nFreeMs);
    ASSERT_TRUE(Settle([&] { return pView->GetGameStatus() == 100; }));
    TapButton(BRNNGameViewLayer::BTN_CHIP_FIRST + 1);
    ASSERT_EQ(1000, pView->m_nSelectedChip);
    Tap(CCPoint(237, 466));
    Tap(CCPoint(237, 466));
    Tap(CCPoint(778, 424));
    ASSERT_TRUE(Settle([&] { return pView->m_lSelfBet[1] == 2000 && pView->m_lSelfBet[3] == 1000; }));
    for (int i = 0; i < 6; ++i) room->AdvanceGameClock(2000);  // the bots' bets
    auto tableMatches = [&] {
        for (int a = 1; a <= 4; ++a) {
            const int64 lServer = Game([a](hallserver::BrnnGame& g) { return g.GetAreaTotal(a); });
            if (pView->m_lAreaTotal[a] != lServer) return false;
            if (pView->m_lSelfBet[a] != Game([a](hallserver::BrnnGame& g) { return g.GetUserBet(kDemo01, a); }))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(Settle(tableMatches));
    EXPECT_EQ(2000, Game([](hallserver::BrnnGame& g) { return g.GetUserBet(kDemo01, 1); }));
    EXPECT_EQ(1000, Game([](hallserver::BrnnGame& g) { return g.GetUserBet(kDemo01, 3); }));
    int nPiles = 0;
    for (int a = 0; a < 4; ++a) nPiles += brnntest::ChildrenWithTag(pView, BRNNGameViewLayer::TAG_PILE + a).size();
    EXPECT_GE(nPiles, 3);
    EXPECT_EQ((std::vector<std::string>{"m2.png", "m0.png", "m0.png", "m0.png"}),
              brnntest::FrameNames(pView, BRNNGameViewLayer::TAG_SELF_BET));

    // The opening: the deal takes about seven seconds of frames; the road gets the server's round.
    room->AdvanceGameClock(config.gameOptions.nBetMs - 12000);
    ASSERT_TRUE(Settle([&] { return pView->GetGameStatus() == 101; }));
    const hallserver::BrnnGame::RoundResult result = Game([](hallserver::BrnnGame& g) { return g.GetLastResult(); });
    EXPECT_EQ(0, std::memcmp(pView->m_cbTableCards, result.cbTableCards, 25));
    advance(7.5f, kFrame);
    int nCards = 0;
    for (int h = 0; h < 5; ++h) nCards += brnntest::ChildrenWithTag(pView, BRNNGameViewLayer::TAG_HAND_CARDS + h).size();
    EXPECT_EQ(25, nCards);
    EXPECT_EQ(5u, brnntest::ChildrenWithTag(pView, BRNNGameViewLayer::TAG_CARD_TYPE).size());
    ASSERT_FALSE(pView->m_vecGameRecords.empty());
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(result.bAreaWin[a + 1], pView->m_vecGameRecords.back().cbAreaWin[a] != 0) << a;

    // The settlement: the ledger, the room and the client agree on the player's gold.
    const int64 lDelta = result.deltas.at(kDemo01);
    EXPECT_EQ(kStartScore + lDelta, Ledger());
    ASSERT_TRUE(room->GetUser(kDemo01, &self));
    EXPECT_EQ(Ledger(), self.lScore);
    ASSERT_TRUE(Settle([&] { return ClientSocketSink::GetInstance()->GetSelfUserItem()->lScore == Ledger(); }));
    EXPECT_EQ(lDelta, pView->m_lSettle[0]);
    room->AdvanceGameClock(config.gameOptions.nOpenMs);
    char szGold[32];
    FormatThousands(Ledger(), szGold);
    // The own panel shows the new gold once the player is back from playing; the free phase
    // shows the settlement and clears the table.
    ASSERT_TRUE(Settle([&] {
        return brnntest::Text(pView, BRNNGameViewLayer::TAG_SELF_SCORE) == szGold &&
               pView->getChildByTag(BRNNGameViewLayer::TAG_SETTLEMENT) != nullptr;
    }));
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(0, pView->m_lAreaTotal[a]);

    // Leaving the game (yes to the question), then the room.
    TapButton(BRNNGameViewLayer::BTN_RETURN);
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "您确定要退出游戏吗？");
    ConfirmQuestion();
    LeaveTableAndRoom();
    EXPECT_EQ(kStartScore + lDelta, Ledger());
    ExpectNoPlaceholder();
}

}  // namespace
