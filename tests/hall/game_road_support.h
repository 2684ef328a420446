// The road into a game, end to end: our lobby and game rooms on 127.0.0.1, the application as
// the desktop shell starts it, a remembered account (demo01) that logs in, and taps where the
// buttons are drawn to reach a kind, a room, a table and a chair. Every game's end-to-end test
// starts from this fixture. Waiting on the servers goes through Settle, whose game time never
// runs ahead of the wall clock; a test that means to reach a client time-out ticks through it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../net/net_sink_support.h"
#include "AppDelegate.h"
#include "CCResourceAudit.h"
#include "ClientSocketSink.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "LedgerAuditSupport.h"
#include "LobbyLayer.h"
#include "LobbyServer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "RoomServer.h"
#include "hall_test_support.h"
#include "screens_test_support.h"

namespace gameroad {

const float kFrame = 1.0f / 33;
const DWORD kDemo01 = 10001;

class GameRoadTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        cocos2d::clearMissingResourceNames();
        nettest::ResetNetState();
        m_wLobbyPort = LobbySocketSink::GetServerPort();
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i)
            m_Addresses.push_back(LobbySocketSink::GetServerAddress(i));
        store.AddDemoAccounts();
        g_GlobalUnits.m_vecNotice.clear();
        g_GlobalUnits.m_bBankUnlocked = false;
        halltest::Remember({halltest::Account("demo01", "123456", true)});
    }

    void TearDown() override {
        ClientSocketSink::GetInstance()->m_bInGame = false;
        nettest::ResetNetState();
        if (lobby) lobby->ClearServerList();
        lobby.reset();
        rooms.clear();
        for (size_t i = 0; i < m_Addresses.size(); ++i)
            LobbySocketSink::SetServerAddress(static_cast<int>(i), m_Addresses[i].c_str());
        LobbySocketSink::SetServerPort(m_wLobbyPort);
        halltest::Remember({});
        g_GlobalUnits.m_vecKindScore.clear();
        g_GlobalUnits.m_bTransferring = false;
        g_GlobalUnits.m_nPendingTransfer = 0;
        std::memset(g_GlobalUnits.m_szTablePass, 0, sizeof(g_GlobalUnits.m_szTablePass));
        EngineTest::TearDown();
        cocos2d::CCFileUtils::purgeFileUtils();
    }

    // Starts a room of each configuration (in the lobby's list in this order) and the lobby,
    // and points the client's built-in lobby addresses at it.
    void StartServers(const std::vector<hallserver::RoomConfig>& configs) {
        std::string error;
        lobby.reset(new hallserver::LobbyServer(store));
        for (size_t i = 0; i < configs.size(); ++i) {
            ASSERT_TRUE(hallserver::RoomServer::CheckConfig(configs[i], &error)) << error;
            rooms.emplace_back(new hallserver::RoomServer(store, configs[i]));
            ASSERT_TRUE(rooms.back()->Start("127.0.0.1", 0, &error)) << error;
            ASSERT_TRUE(lobby->AddRoom(*rooms.back(), static_cast<WORD>(i + 1)));
        }
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) LobbySocketSink::SetServerAddress(i, "127.0.0.1");
        LobbySocketSink::SetServerPort(lobby->GetPort());
    }
    void StartServers(const hallserver::RoomConfig& config) { StartServers(std::vector<hallserver::RoomConfig>{config}); }
    hallserver::RoomServer& Room(size_t n = 0) { return *rooms.at(n); }

    // The application as the desktop shell starts it; the remembered account logs in.
    void StartAndLogIn() {
        m_pApp.reset(new AppDelegate());
        ASSERT_TRUE(m_pApp->applicationDidFinishLaunching());
        testsupport::advance(0.6f);
        m_pScene = cocos2d::CCDirector::sharedDirector()->getRunningScene();
        m = CLobbyViewManager::getInstance();
        ASSERT_NE(g_pLoginLayer, nullptr);
        ASSERT_STREQ(g_pLoginLayer->m_pAccountField->GetInputText(), "demo01");
        halltest::TapAt(halltest::ButtonCentre(g_pLoginLayer->getChildByTag(g_pLoginLayer->m_nLoginPanelTag),
                                               kLoginButtonTag));
        ASSERT_TRUE(Settle([] { return g_GlobalUnits.m_bHallEntered && g_pLoginLayer == nullptr; }));
        testsupport::advance(0.3f);
        ASSERT_EQ(g_GlobalUnits.GetUserID(), kDemo01);
    }

    // Taps the icon of the kind on the kind screen; the room list slides in.
    void TapKind(WORD wKind) {
        GameKind* pKinds = m->GetGameKind();
        cocos2d::CCNode* pIcon = nullptr;
        for (unsigned int i = 0; i < pKinds->m_pCellArray->count(); ++i) {
            auto* pCell = static_cast<cocos2d::CCNode*>(pKinds->m_pCellArray->objectAtIndex(i));
            auto* pFirst = static_cast<cocos2d::CCNode*>(pCell->getChildren()->objectAtIndex(0));
            if (GameKind::KindOfIconTag(pFirst->getTag()) == wKind) pIcon = pFirst;
        }
        ASSERT_NE(pIcon, nullptr) << "no icon of kind " << wKind;
        Tap(screentest::Centre(pIcon));
        testsupport::advance(0.6f);
        ASSERT_EQ(m->GetGameRoom()->getPositionX(), 0);
    }

    // Taps the enter button of the n-th room of the list and waits for its table list.
    void TapRoomAndWaitForTables(int nRoom = 0) {
        ASSERT_TRUE(screentest::TapItem(m->GetGameRoom(), 1000 + nRoom));
        ASSERT_TRUE(Settle(
            [&] { return m->GetLobbyState() == LOBBY_STATE_ROOM && m->GetGameTable()->getPositionX() == 0; }));
        ASSERT_FALSE(nettest::HasLoadLayer(m_pScene));
    }

    // Taps a chair of the table list (tables with 2 to 8 chairs) and waits for the game view.
    void SitAt(WORD wTable, WORD wChair, WORD wChairCount) {
        ASSERT_TRUE(screentest::TapItem(m->GetGameTable(), GameTable::kChairTagBase + wTable * wChairCount + wChair));
        ASSERT_TRUE(WaitForView());
    }
    // The enter button of a hundred-player room's table screen; waits for the game view.
    void EnterHundredPlayerGame() {
        ASSERT_TRUE(screentest::TapItem(m->GetGameTable(), GameTable::kBREnterTag));
        ASSERT_TRUE(WaitForView());
    }
    bool WaitForView() {
        return Settle([&] { return m->GetGameView() != nullptr && !nettest::HasLoadLayer(m_pScene); });
    }
    // The open game view as its class, or null.
    template <class View>
    View* GameView() {
        return dynamic_cast<View*>(m->GetGameView());
    }

    // Yes (the left button) to the message box on the screen.
    void ConfirmQuestion() {
        ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
        testsupport::tap(kAlertButtonPos[0].x, kAlertButtonPos[0].y);
        testsupport::tick(kFrame);
    }
    // After the game view has gone: the room stands the player up, then the table list's back
    // button leaves the room.
    void LeaveTableAndRoom(size_t nRoom = 0) {
        ASSERT_EQ(m->GetGameView(), nullptr);
        ASSERT_TRUE(m->GetGameTable()->isVisible());
        hallserver::RoomUser self;
        ASSERT_TRUE(Settle([&] { return Room(nRoom).GetUser(kDemo01, &self) && self.wTableID == 0xFFFF; }));
        ASSERT_TRUE(screentest::TapItem(m->GetGameTable(), GameTable::kBackTag));
        ASSERT_TRUE(Settle([&] { return !Room(nRoom).GetUser(kDemo01, nullptr); }));
    }

    // Frames (game time following the wall clock) until the condition holds.
    bool Settle(const std::function<bool()>& done, int nMaxMs = 5000) {
        return nettest::TickUntil(done, kFrame, nMaxMs);
    }
    void Tap(const cocos2d::CCPoint& p) { testsupport::tap(p.x, p.y); }

    // The player's score of a kind in the ledger (-1 when there is none).
    int64 Ledger(WORD wKind, DWORD dwUserID = kDemo01) {
        int64 lScore = -1;
        store.GetGameScore(dwUserID, wKind, &lScore);
        return lScore;
    }
    // The room's copy of the player (false when he is not in the room).
    bool Self(hallserver::RoomUser* pOut, size_t nRoom = 0) { return Room(nRoom).GetUser(kDemo01, pOut); }

    // Every picture and sound that was asked for was found: no placeholder was drawn.
    void ExpectNoPlaceholder() {
        const std::set<std::string> missing = cocos2d::missingResourceNames();
        EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    }

    ledgertest::AuditedStore store;
    std::vector<std::unique_ptr<hallserver::RoomServer>> rooms;
    std::unique_ptr<hallserver::LobbyServer> lobby;
    std::unique_ptr<AppDelegate> m_pApp;
    cocos2d::CCScene* m_pScene = nullptr;
    CLobbyViewManager* m = nullptr;

private:
    WORD m_wLobbyPort = 0;
    std::vector<std::string> m_Addresses;
};

}  // namespace gameroad
