// The hall's screens while they slide between the room list and the table list, end to end
// against our lobby and room on 127.0.0.1: the list that is leaving stays where its buttons are
// drawn for half a second, and a tap on it must not start another room entry or a seat request.
// A second logon on the room connection is never answered (the room ignores it), so its connect
// time-out would close the room that works; a seat asked for after leaving the room goes to no
// room, and its time-out would tell the player that the game could not be entered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_road_support.h"
#include "AlertMessageLayer.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "LobbyViewManager.h"
#include "NetCommands.h"
#include "OxTableViewLayer.h"
#include "RoomServer.h"
#include "TcpClientThread.h"
#include "hall_test_support.h"
#include "screens_test_support.h"

using namespace cocos2d;
using gameroad::kDemo01;
using gameroad::kFrame;
using testsupport::advance;
using testsupport::tick;

namespace {

const WORD kKind = 163;
const float kTimeout = 10.0f;  // the hall's room-connect and enter-game time-outs

class RoomEntryTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        hallserver::RoomConfig config;
        config.wKindID = kKind;
        config.wTableCount = 6;
        config.wChairCount = 4;
        config.strName = "通比一号房";
        config.wBotCount = 0;
        StartServers(config);
        StartAndLogIn();
    }

    // Messages of that command the room has received from the player.
    size_t Received(WORD wMainCmdID, WORD wSubCmdID) {
        size_t n = 0;
        for (const hallserver::ReceivedMessage& r : Room().GetReceived())
            n += r.wMainCmdID == wMainCmdID && r.wSubCmdID == wSubCmdID ? 1 : 0;
        return n;
    }

    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const halltest::Box& box : halltest::Boxes(m_pScene)) texts.push_back(box.text);
        return texts;
    }
};

// A tap on the room list while the table list slides in over it: the room's enter button again
// (another logon on the room connection), or the room list's back button (the kinds over a room
// that is logged on). Either leaves the player in the room with the table list in view, also
// after the room-connect time-out.
TEST_F(RoomEntryTest, TheRoomListIsDeadWhileTheTablesSlideIn) {
    const struct {
        const char* pszWhat;
        int nTag;
    } cases[] = {{"the room again", 1000}, {"the room list's back button", 3}};
    TapKind(kKind);
    GameRoom* pRoom = m->GetGameRoom();
    GameTable* pTable = m->GetGameTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Room().ClearReceived();
        ASSERT_TRUE(screentest::TapItem(pRoom, 1000));
        ASSERT_TRUE(Settle([&] { return m->GetLobbyState() == LOBBY_STATE_ROOM; }));
        ASSERT_FALSE(nettest::HasLoadLayer(m_pScene));
        ASSERT_GT(pRoom->getPositionX(), -640);  // most of the room list is still in view
        ASSERT_TRUE(screentest::TapItem(pRoom, c.nTag));
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));

        advance(0.6f);
        EXPECT_EQ(pTable->getPositionX(), 0);
        EXPECT_EQ(pRoom->getPositionX(), -1280);
        EXPECT_EQ(m->GetGameKind()->getPositionX(), -1280);
        EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_ROOM));

        // Past the room-connect time-out (game time on purpose: nothing is awaited from the
        // room): the room connection and the player's place in the room are still there.
        advance(kTimeout + 0.5f);
        EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
        EXPECT_TRUE(ClientSocketSink::GetClientThread()->IsConnected());
        EXPECT_EQ(Received(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID), 1u);
        hallserver::RoomUser self;
        EXPECT_TRUE(Settle([&] { return Self(&self); }));
        // The room still answers: a chair gives the seat.
        ASSERT_TRUE(screentest::TapItem(pTable, GameTable::kChairTagBase + 1));
        EXPECT_TRUE(Settle([&] { return Self(&self) && self.wTableID == 0 && self.wChairID == 1; }));
        ASSERT_TRUE(WaitForView());
        EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());

        // Out of the game (its leave button, yes) and the room, back at the room list.
        ASSERT_TRUE(screentest::TapItem(m->GetGameView(), OxTableViewLayer::BTN_RETURN));
        ConfirmQuestion();
        ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
        LeaveTableAndRoom();
        advance(0.6f);
        ASSERT_EQ(pRoom->getPositionX(), 0);
        RemoveAlertMessageLayers(m_pScene);
    }
}

// Taps on the table list while it slides out after the player has left the room: a chair, the
// quick-enter button. Neither asks for a seat nor waits for one: no overlay, and no "进入游戏失败"
// box after the enter-game time-out.
TEST_F(RoomEntryTest, TheTableListIsDeadOnceTheRoomIsLeft) {
    const struct {
        const char* pszWhat;
        int nTag;
    } cases[] = {{"a chair", GameTable::kChairTagBase + 2}, {"quick enter", GameTable::kQuickEnterTag}};
    TapKind(kKind);
    GameRoom* pRoom = m->GetGameRoom();
    GameTable* pTable = m->GetGameTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        TapRoomAndWaitForTables();
        ASSERT_TRUE(screentest::TapItem(pTable, GameTable::kBackTag));
        tick(kFrame);
        tick(kFrame);
        ASSERT_GT(pTable->getPositionX(), 0);
        ASSERT_LT(pTable->getPositionX(), 640);
        ASSERT_TRUE(screentest::TapItem(pTable, c.nTag));
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));

        advance(0.6f);
        EXPECT_EQ(pRoom->getPositionX(), 0);
        EXPECT_EQ(pTable->getPositionX(), 1280);
        advance(kTimeout + 0.5f);
        EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
        EXPECT_EQ(Received(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ), 0u);
        ASSERT_TRUE(Settle([&] { return !Self(nullptr); }));
        RemoveAlertMessageLayers(m_pScene);
    }
}

}  // namespace
