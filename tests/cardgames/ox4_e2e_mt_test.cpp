// The four-player banker bull-bull game end to end: the application against our lobby and room
// servers on 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock,
// which only the test moves. A remembered account logs in, enters the room of kind 0 and sits;
// the dealer's bots take the other chairs. One hand is played by hand (pass, stake, open), its
// result and the gold agree with the ledger; a second hand runs in auto mode; then the player
// leaves the game and the room.
#include <gtest/gtest.h>

#include <string>

#include "../hall/game_road_support.h"
#include "CommonFunction.h"
#include "Ox4GameViewLayer.h"
#include "OxTableGames.h"
#include "card_view_support.h"

using namespace cocos2d;
using namespace screentest;
using gameroad::kDemo01;
using gameroad::kFrame;

namespace {

const WORD kKind = 0;
const WORD kTable = 0;
const WORD kChair = 1;
const int64 kStartScore = 20000;
const BYTE kReady = 3;  // the room's "ready" user status
typedef Ox4GameViewLayer V;

class Ox4EndToEndTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        store.SetGameScore(kDemo01, kKind, kStartScore);
        config.wKindID = kKind;
        config.wTableCount = 4;
        config.wChairCount = 4;
        config.strName = "四人一号房";
        config.gameOptions.bDealTables = true;
        config.gameOptions.nSeed = 10;
        config.gameOptions.bManualClock = true;
        config.gameOptions.lTableStake = 100;
        StartServers(config);
        room = rooms.empty() ? nullptr : rooms[0].get();
    }

    template <class F>
    auto Game(F f) -> decltype(f(std::declval<hallserver::Ox4TableGame&>())) {
        decltype(f(std::declval<hallserver::Ox4TableGame&>())) result{};
        room->WithGame([&](hallserver::RoomGame* p) { result = f(*static_cast<hallserver::Ox4TableGame*>(p)); });
        return result;
    }
    int ServerPhase() { return Game([](hallserver::Ox4TableGame& g) { return g.GetPhase(kTable); }); }
    bool OwnActed() { return Game([](hallserver::Ox4TableGame& g) { return g.HasActed(kTable, kChair); }); }
    V* View() { return GameView<V>(); }
    void TapButton(int nTag) {
        CCMenu* pMenu = View()->Button(nTag);
        ASSERT_NE(pMenu, nullptr);
        ASSERT_TRUE(pMenu->isVisible()) << nTag;
        Tap(Centre(static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0))));
    }
    // The bots' turns of the running phase.
    void BotsAct() { room->AdvanceGameClock(config.gameOptions.nBotThinkMaxMs + hallserver::Ox4TableGame::kDealMs); }
    bool OwnStatus(BYTE cbStatus) {
        hallserver::RoomUser self;
        return room->GetUser(kDemo01, &self) && self.cbUserStatus == cbStatus;
    }
    // From the own ready to the call of a new hand.
    void StartHand() {
        ASSERT_TRUE(Settle([&] { return OwnStatus(kReady); }));
        BotsAct();
        ASSERT_TRUE(Settle([&] { return View()->m_nGamePhase == V::PHASE_CALL; }));
    }

    hallserver::RoomConfig config;
    hallserver::RoomServer* room = nullptr;
};

TEST_F(Ox4EndToEndTest, LogInSitPlayAHandByHandAnotherInAutoModeAndLeave) {
    StartAndLogIn();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    SitAt(kTable, kChair, 4);
    ASSERT_TRUE(Settle([&] { return View() != nullptr && View()->IsButtonShown(V::BTN_START); }));
    V* pView = View();
    // The dealer's bots sit at two of the other chairs; the view shows three heads.
    ASSERT_TRUE(Settle([&] {
        int nHeads = 0;
        for (int s = 0; s < 4; ++s) nHeads += pView->getChildByTag(pView->TagHead(s)) != nullptr;
        return nHeads == 3;
    }));
    EXPECT_EQ(2u, Game([](hallserver::Ox4TableGame& g) { return g.GetTableBots(kTable).size(); }));

    // ---- a hand by hand ----
    TapButton(V::BTN_START);
    StartHand();
    TapButton(V::BTN_CALL_CANCEL);
    ASSERT_TRUE(Settle([&] { return OwnActed(); }));
    BotsAct();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_STAKE; }));
    const WORD wBanker = Game([](hallserver::Ox4TableGame& g) { return g.GetBankerChair(kTable); });
    EXPECT_EQ(wBanker, pView->m_wBankerChair);
    if (wBanker != kChair) {
        ASSERT_NE(nullptr, pView->getChildByTag(pView->TagChip(0)));
        Tap(CCPoint(320, 250));  // the largest stake
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        EXPECT_EQ(100, Game([](hallserver::Ox4TableGame& g) { return g.GetStake(kTable, kChair); }));
    }
    BotsAct();
    ASSERT_TRUE(Settle([&] { return pView->m_nOwnShownCount == 5 && pView->IsButtonShown(V::BTN_OPEN); }));
    TapButton(V::BTN_OPEN);
    ASSERT_TRUE(Settle([&] { return OwnActed(); }));
    BotsAct();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_END; }));

    // The result: the ledger, the room and the client agree.
    const std::vector<int64> result = Game([](hallserver::Ox4TableGame& g) { return g.GetLastResult(kTable); });
    const int64 lFirst = result.at(kChair);
    EXPECT_EQ(kStartScore + lFirst, Ledger(kKind));
    ASSERT_TRUE(Settle([&] { return ClientSocketSink::GetInstance()->GetSelfUserItem()->lScore == Ledger(kKind); }));
    char szText[40];
    std::snprintf(szText, sizeof(szText), lFirst > 0 ? "+%lld" : "%lld", static_cast<long long>(lFirst));
    EXPECT_EQ(szText, cardviewtest::Text(pView->getChildByTag(pView->TagPlate(2)), -1));
    FormatThousands(Ledger(kKind), szText);
    ASSERT_TRUE(Settle([&] { return cardviewtest::Text(pView, pView->TagGold(2)) == szText; }));

    // ---- a hand in auto mode, the largest stake ----
    TapButton(V::BTN_AUTO_ON);
    TapButton(V::BTN_TG_MAX);
    ASSERT_TRUE(pView->m_bAutoMode);
    TapButton(V::BTN_START);
    StartHand();
    ASSERT_TRUE(Settle([&] { return OwnActed(); }));  // auto mode passes after a second
    BotsAct();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_STAKE; }));
    if (Game([](hallserver::Ox4TableGame& g) { return g.GetBankerChair(kTable); }) != kChair) {
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        EXPECT_EQ(100, Game([](hallserver::Ox4TableGame& g) { return g.GetStake(kTable, kChair); }));
    }
    BotsAct();
    ASSERT_TRUE(Settle([&] { return ServerPhase() == hallserver::Ox4TableGame::PHASE_OPEN && OwnActed(); }));
    EXPECT_FALSE(pView->IsButtonShown(V::BTN_OPEN));
    // The bots open; the clock stops with the hand, before any bot gets ready again, so that no
    // third hand starts while the player leaves.
    for (int nMs = 0; nMs < 3000 && ServerPhase() != hallserver::TableGame::PHASE_FREE; nMs += 100)
        room->AdvanceGameClock(100);
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_END; }));
    const int64 lSecond = Game([](hallserver::Ox4TableGame& g) { return g.GetLastResult(kTable); }).at(kChair);
    EXPECT_EQ(kStartScore + lFirst + lSecond, Ledger(kKind));
    ASSERT_TRUE(Settle([&] { return ClientSocketSink::GetInstance()->GetSelfUserItem()->lScore == Ledger(kKind); }));
    // Auto mode gets ready by itself.
    ASSERT_TRUE(Settle([&] { return OwnStatus(kReady); }));
    EXPECT_EQ(2, Game([](hallserver::Ox4TableGame& g) { return g.GetHandCount(kTable); }));

    // Leaving: no hand runs, so the plain question; the bots go with the player. The client has
    // the room's last word on the player first: an own status that came after the game view had
    // gone would open it again (the room sink enters the game on it).
    ASSERT_TRUE(Settle([&] { return ClientSocketSink::GetInstance()->GetSelfUserItem()->cbUserStatus == kReady; }));
    TapButton(V::BTN_RETURN);
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "您确定要退出游戏吗？");
    ConfirmQuestion();
    // The view goes at its next action update, which may come a frame later under load.
    ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
    LeaveTableAndRoom();
    EXPECT_TRUE(Game([](hallserver::Ox4TableGame& g) { return g.GetTableBots(kTable).empty(); }));
    ExpectNoPlaceholder();
}

}  // namespace
