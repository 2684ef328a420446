// Our servers restart under a player at the hundred-player table: the lobby and the room come
// back on the ports they had, from the same state file. The client, which keeps the room list
// it got at logon, reconnects to its room without logging out (the retry button of the game),
// the player enters the game again and plays a round that the ledger settles, and the room list
// and the lobby's requests work as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AlertMessageLayer.h"
#include "BRNNGameViewLayer.h"
#include "FrameGameView.h"
#include "BrnnGame.h"
#include "GlobalUnits.h"
#include "game_road_support.h"
#include "LedgerAuditSupport.h"

using namespace cocos2d;
using gameroad::kDemo01;
using gameroad::kFrame;
using testsupport::advance;

namespace {

const WORD kKind = 165;
const int64 kStartScore = 5000000;

class ServerRestartTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        m_strState = CCFileUtils::sharedFileUtils()->getWritablePath() + "restart_servers.json";
        std::remove(m_strState.c_str());
        std::string error;
        ASSERT_TRUE(store.Open(m_strState, &error)) << error;
        store.SetGameScore(kDemo01, kKind, kStartScore);
        config.wKindID = kKind;
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.strName = "百人牛牛";
        hallserver::RoomGameOptions& game = config.gameOptions;
        game.nSeed = 7;
        game.bManualClock = true;
        game.nBotCount = 3;
        game.nFreeMs = 5000;
        game.nBetMs = 15000;
        game.nOpenMs = 15000;
        StartServers(config);
        if (!rooms.empty()) Room().AdvanceGameClock(0);
    }

    // Both servers go down; they come back from the state file on the ports they had.
    void StopServers() {
        m_wLobbyPort = lobby->GetPort();
        m_wRoomPort = Room().GetPort();
        lobby.reset();
        rooms.clear();
    }
    void StartServersAgain() {
        std::string error;
        ASSERT_TRUE(m_Restarted.Open(m_strState, &error)) << error;
        rooms.emplace_back(new hallserver::RoomServer(m_Restarted, config));
        ASSERT_TRUE(Room().Start("127.0.0.1", m_wRoomPort, &error)) << error;
        lobby.reset(new hallserver::LobbyServer(m_Restarted));
        ASSERT_TRUE(lobby->AddRoom(Room(), 1));
        ASSERT_TRUE(lobby->Start("127.0.0.1", m_wLobbyPort, &error)) << error;
        Room().AdvanceGameClock(0);
    }

    BRNNGameViewLayer* View() { return GameView<BRNNGameViewLayer>(); }
    void TapViewButton(int nTag) {
        CCMenu* pMenu = View()->ButtonByTag(nTag);
        ASSERT_NE(pMenu, nullptr);
        Tap(screentest::Centre(static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0))));
    }
    // The retry button of the game's reconnect notice, or null.
    CCNode* RetryButton() {
        FrameGameView* pView = m->GetGameView();
        if (pView == nullptr || pView->getChildren() == nullptr) return nullptr;
        for (unsigned int i = 0; i < pView->getChildren()->count(); ++i) {
            auto* pMenu = dynamic_cast<CCMenu*>(pView->getChildren()->objectAtIndex(i));
            if (pMenu != nullptr && pMenu->getTag() == RECONNECT_NOTICE_TAG)
                return static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0));
        }
        return nullptr;
    }
    // The single-button message box's button.
    void ConfirmMessage() {
        ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
        testsupport::tap(kAlertButtonPos[2].x, kAlertButtonPos[2].y);
        testsupport::tick(kFrame);
        ASSERT_TRUE(halltest::Boxes(m_pScene).empty());
    }
    int64 Ledger() {
        int64 lScore = -1;
        m_Restarted.GetGameScore(kDemo01, kKind, &lScore);
        return lScore;
    }

    hallserver::RoomConfig config;
    ledgertest::AuditedStore m_Restarted;
    std::string m_strState;
    WORD m_wLobbyPort = 0, m_wRoomPort = 0;
};

TEST_F(ServerRestartTest, ReconnectAfterARestartAndPlayOnWithoutLoggingOut) {
    StartAndLogIn();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    EnterHundredPlayerGame();
    ASSERT_TRUE(Settle([&] { return View() != nullptr && View()->m_pTimeBack->isVisible(); }));

    // The servers go down: the game says it is reconnecting, and the first attempt fails.
    StopServers();
    ASSERT_TRUE(Settle([&] { return View() != nullptr && View()->IsReconnectNoticeShown(); }));
    ASSERT_TRUE(Settle([&] { return !halltest::Boxes(m_pScene).empty(); }));
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "网络连接失败");
    ConfirmMessage();

    // They come back on their ports; the player taps the game's retry button once it shows.
    StartServersAgain();
    ASSERT_TRUE(Settle([&] { return RetryButton() != nullptr; }, 8000));
    Tap(screentest::Centre(RetryButton()));
    ASSERT_TRUE(Settle([&] { return Room().GetUser(kDemo01, nullptr); }));
    ASSERT_TRUE(Settle([&] { return m->GetLobbyState() == LOBBY_STATE_ROOM && !nettest::HasLoadLayer(m_pScene); }));
    EXPECT_TRUE(halltest::Boxes(m_pScene).empty());

    // The restarted room has no seat for him: he leaves the old table and enters the game again.
    if (View() != nullptr) {
        TapViewButton(BRNNGameViewLayer::BTN_RETURN);
        if (!halltest::Boxes(m_pScene).empty()) ConfirmQuestion();
        ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
    }
    advance(0.6f, kFrame);
    EnterHundredPlayerGame();
    ASSERT_TRUE(Settle([&] { return View() != nullptr && View()->m_pTimeBack->isVisible(); }));
    BRNNGameViewLayer* pView = View();

    // A round: bet 1000 on area 1, the deal, the settlement in the ledger of the state file.
    Room().AdvanceGameClock(config.gameOptions.nFreeMs);
    ASSERT_TRUE(Settle([&] { return pView->GetGameStatus() == 100; }));
    TapViewButton(BRNNGameViewLayer::BTN_CHIP_FIRST + 1);
    Tap(CCPoint(237, 466));
    ASSERT_TRUE(Settle([&] { return pView->m_lSelfBet[1] == 1000; }));
    Room().AdvanceGameClock(config.gameOptions.nBetMs);
    ASSERT_TRUE(Settle([&] { return pView->GetGameStatus() == 101; }));
    hallserver::BrnnGame::RoundResult result;
    Room().WithGame([&](hallserver::RoomGame* p) { result = static_cast<hallserver::BrnnGame*>(p)->GetLastResult(); });
    EXPECT_EQ(kStartScore + result.deltas.at(kDemo01), Ledger());
    ASSERT_TRUE(Settle([&] { return ClientSocketSink::GetInstance()->GetSelfUserItem()->lScore == Ledger(); }));

    // Out of the game and the room, and in again: the room list works, and the road the room
    // sends on entering has the round played.
    TapViewButton(BRNNGameViewLayer::BTN_RETURN);
    ConfirmQuestion();
    LeaveTableAndRoom();
    TapRoomAndWaitForTables();
    EnterHundredPlayerGame();
    ASSERT_TRUE(Settle([&] { return View() != nullptr && View()->m_vecGameRecords.size() == 1; }));
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(result.bAreaWin[a + 1], View()->m_vecGameRecords[0].cbAreaWin[a] != 0) << a;
    TapViewButton(BRNNGameViewLayer::BTN_RETURN);
    ConfirmQuestion();
    LeaveTableAndRoom();

    // The lobby answers as before.
    g_GlobalUnits.ClearRankList();
    m->GetLobbyLayer()->ShowRank();
    ASSERT_TRUE(Settle([&] { return !g_GlobalUnits.m_vecRankList[0].empty(); }));
    EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
    ExpectNoPlaceholder();
}

}  // namespace
