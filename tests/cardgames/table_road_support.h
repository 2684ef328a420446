// The road into a bull-bull table game, end to end: a room of the kind whose tables our dealer
// runs on a game clock that only the test moves, the application logged in, and helpers to tap
// the view's buttons, read the dealer's state and let the dealer's bots act.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../hall/game_road_support.h"
#include "OxTableGames.h"
#include "OxTableViewLayer.h"

namespace tableroad {

const BYTE kReady = 3;  // the room's "ready" user status

template <class View, class Game>
class TableRoadTest : public gameroad::GameRoadTest {
protected:
    // A room of the kind with four tables; the player's score in it.
    void StartRoom(WORD wKind, WORD wChairs, int64 lStartScore, std::uint32_t nSeed) {
        m_wKind = wKind;
        store.SetGameScore(gameroad::kDemo01, wKind, lStartScore);
        config.wKindID = wKind;
        config.wTableCount = 4;
        config.wChairCount = wChairs;
        config.gameOptions.bDealTables = true;
        config.gameOptions.nSeed = nSeed;
        config.gameOptions.bManualClock = true;
        config.gameOptions.lTableStake = 100;
        StartServers(config);
        room = rooms.empty() ? nullptr : rooms[0].get();
    }

    // The dealer's state under the room's lock.
    template <class F>
    auto WithGame(F f) -> decltype(f(std::declval<Game&>())) {
        decltype(f(std::declval<Game&>())) result{};
        room->WithGame([&](hallserver::RoomGame* p) { result = f(*static_cast<Game*>(p)); });
        return result;
    }
    int ServerPhase() { return WithGame([this](Game& g) { return g.GetPhase(m_wTable); }); }
    bool OwnActed() { return WithGame([this](Game& g) { return g.HasActed(m_wTable, m_wChair); }); }
    int64 LastResult() { return WithGame([this](Game& g) { return g.GetLastResult(m_wTable).at(m_wChair); }); }
    int64 Ledger() { return GameRoadTest::Ledger(m_wKind); }
    View* TheView() { return GameView<View>(); }

    void TapButton(int nTag) {
        cocos2d::CCMenu* pMenu = TheView()->Button(nTag);
        ASSERT_NE(pMenu, nullptr);
        ASSERT_TRUE(pMenu->isVisible()) << nTag;
        Tap(screentest::Centre(static_cast<cocos2d::CCNode*>(pMenu->getChildren()->objectAtIndex(0))));
    }
    bool OwnStatus(BYTE cbStatus) {
        hallserver::RoomUser self;
        return room->GetUser(gameroad::kDemo01, &self) && self.cbUserStatus == cbStatus;
    }
    // The bots' turns of the running phase.
    void BotsAct() {
        room->AdvanceGameClock(config.gameOptions.nBotThinkMaxMs + 1500);
    }
    // The clock runs until the hand is over, and stops before any bot gets ready again, so that
    // no new hand starts by itself.
    void BotsFinishHand() {
        for (int nMs = 0; nMs < 4000 && ServerPhase() != hallserver::TableGame::PHASE_FREE; nMs += 100)
            room->AdvanceGameClock(100);
    }

    // Logs in, enters the room and sits at the chair; the view's start button shows.
    void SitDown(WORD wTable, WORD wChair) {
        m_wTable = wTable;
        m_wChair = wChair;
        StartAndLogIn();
        TapKind(m_wKind);
        TapRoomAndWaitForTables();
        SitAt(wTable, wChair, config.wChairCount);
        ASSERT_TRUE(Settle([&] { return TheView() != nullptr && TheView()->IsButtonShown(OxTableViewLayer::BTN_START); }));
    }
    // Once the own five cards are in, the open button; then the bots finish the hand.
    void OpenAndFinishHand() {
        View* pView = TheView();
        ASSERT_TRUE(Settle([&] { return pView->m_nOwnShownCount == 5 && pView->IsButtonShown(View::BTN_OPEN); }));
        TapButton(View::BTN_OPEN);
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        BotsFinishHand();
        ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == View::PHASE_END; }));
    }
    // From the start button to the first message of a new hand.
    void Ready() {
        TapButton(OxTableViewLayer::BTN_START);
        ASSERT_TRUE(Settle([&] { return OwnStatus(kReady); }));
        BotsAct();
        ASSERT_TRUE(Settle([&] { return ServerPhase() != hallserver::TableGame::PHASE_FREE; }));
    }
    // The hand is over: the ledger has the dealer's result, and the player's gold shows it.
    void ExpectSettled(int64 lBefore) {
        const int64 lResult = LastResult();
        EXPECT_EQ(lBefore + lResult, Ledger());
        ASSERT_TRUE(Settle([&] { return ClientSocketSink::GetInstance()->GetSelfUserItem()->lScore == Ledger(); }));
    }
    // The return button, yes, then out of the room; the dealer's bots go with the player.
    void Leave() {
        // The client has the room's last word on the player first: an own status that came after
        // the game view had gone would open it again (the room sink enters the game on it).
        ASSERT_TRUE(Settle([&] {
            hallserver::RoomUser self;
            return room->GetUser(gameroad::kDemo01, &self) &&
                   ClientSocketSink::GetInstance()->GetSelfUserItem()->cbUserStatus == self.cbUserStatus;
        }));
        TapButton(OxTableViewLayer::BTN_RETURN);
        ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
        EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "您确定要退出游戏吗？");
        ConfirmQuestion();
        ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
        LeaveTableAndRoom();
        EXPECT_TRUE(WithGame([this](Game& g) { return g.GetTableBots(m_wTable).empty(); }));
        ExpectNoPlaceholder();
    }

    hallserver::RoomConfig config;
    hallserver::RoomServer* room = nullptr;
    WORD m_wKind = 0;
    WORD m_wTable = 0;
    WORD m_wChair = 0;
};

}  // namespace tableroad
