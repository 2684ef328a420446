// The application end to end against our lobby and room servers on 127.0.0.1, driven only by
// taps where the buttons are drawn: a remembered account logs in, a game kind and a room are
// chosen, the tables show the room's players (bots that come and go), a free chair opens the
// game, leaving it returns to the tables, and the way back leads to the login screen. Then the
// entry of a room that asks for more score than the player carries, and the table passwords.
#include <gtest/gtest.h>
#include <set>
#include "CCResourceAudit.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game_road_support.h"
#include "AlertMessageLayer.h"
#include "AppDelegate.h"
#include "CursorTextField.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "LobbyLayer.h"
#include "LobbyServer.h"
#include "LobbyViewManager.h"
#include "LockPassWord.h"
#include "LoginLayer.h"
#include "MD5.h"
#include "NetCommands.h"
#include "Ox4TbGameViewLayer.h"
#include "PlainGameView.h"
#include "lkpy_GameManager.h"
#include "RoomServer.h"
#include "ServerProtocol.h"
#include "TableLock.h"
#include "hall_test_support.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace screentest;
using hallserver::RoomServer;
using hallserver::RoomUser;
using hallserver::TableState;
using nettest::TickUntil;
using testsupport::advance;
using testsupport::tick;

namespace {

using gameroad::kDemo01;
using gameroad::kFrame;
const WORD kKind = 163;  // four chairs per table

class HallRoadTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        // The accounts this device remembers, the latest first.
        halltest::Remember({halltest::Account("demo02", "123456", true), halltest::Account("demo01", "123456", true)});
        config.wKindID = kKind;
        config.wTableCount = 9;
        config.wChairCount = 4;
        config.strName = "通比一号房";
        config.wBotCount = 12;
        config.dwBotSeed = 2024;
    }

    void StartServers() {
        GameRoadTest::StartServers(config);
        room = rooms.empty() ? nullptr : rooms[0].get();
    }

    // The application as the desktop shell starts it, up to the grown login panel.
    void StartApplication() {
        m_pApp.reset(new AppDelegate());
        ASSERT_TRUE(m_pApp->applicationDidFinishLaunching());
        advance(0.6f);
        m_pScene = CCDirector::sharedDirector()->getRunningScene();
        m = CLobbyViewManager::getInstance();
        ASSERT_NE(m->GetLobbyLayer(), nullptr);
        ASSERT_NE(g_pLoginLayer, nullptr);
    }

    // Picks demo01 from the remembered accounts and logs in.
    void LogInWithRememberedAccount() {
        CCNode* pPanel = g_pLoginLayer->getChildByTag(g_pLoginLayer->m_nLoginPanelTag);
        ASSERT_STREQ(g_pLoginLayer->m_pAccountField->GetInputText(), "demo02");
        halltest::TapAt(halltest::ButtonCentre(pPanel, kLoginDropButtonTag));
        CCNode* pList = m_pScene->getChildByTag(12);
        ASSERT_NE(pList, nullptr);
        halltest::TapAt(halltest::World(pList->getChildByTag(101), CCPoint(100, 25)));
        ASSERT_STREQ(g_pLoginLayer->m_pAccountField->GetInputText(), "demo01");
        halltest::TapAt(halltest::ButtonCentre(pPanel, kLoginButtonTag));
        ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered && g_pLoginLayer == nullptr; }, kFrame));
        advance(0.3f);
        ASSERT_EQ(g_GlobalUnits.GetUserID(), kDemo01);
    }

    // Frames until the client's room users are the server's, then one refresh of the list.
    void FollowRoom() {
        ASSERT_TRUE(TickUntil(
            [&] {
                CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
                if (users.GetUserCount() != room->GetUserCount()) return false;
                for (const RoomUser& u : room->GetUsers()) {
                    const tagRoomUserData* p = users.FindUserByUserID(u.dwUserID);
                    if (p == nullptr || p->wTableID != u.wTableID || p->wChairID != u.wChairID ||
                        p->cbUserStatus != u.cbUserStatus)
                        return false;
                }
                return true;
            },
            kFrame));
        advance(2.05f);
    }

    // Every seated room user is drawn in the row of his table, and nobody else; returns how
    // many are seated.
    size_t ExpectTablesShowTheRoom() {
        GameTable* pTable = m->GetGameTable();
        std::set<std::string> seated;
        for (const RoomUser& u : room->GetUsers()) {
            if (u.wTableID == 0xFFFF) continue;
            seated.insert(u.strNickName);
            CCNode* pRow = static_cast<CCNode*>(pTable->m_pCellArray->objectAtIndex(u.wTableID / 3));
            EXPECT_EQ(LabelsOf(pRow, u.strNickName).size(), 1u) << u.strNickName << " at table " << u.wTableID;
        }
        for (const RoomUser& u : room->GetUsers())
            if (u.wTableID == 0xFFFF && !seated.count(u.strNickName)) {
                EXPECT_TRUE(LabelsOf(pTable, u.strNickName).empty()) << u.strNickName << " stands";
            }
        return seated.size();
    }

    // A free chair of an unlocked table in the first row.
    bool FreeChair(WORD* pTable, WORD* pChair) {
        const std::vector<TableState> tables = room->GetTables();
        for (WORD t = 0; t < 3; ++t) {
            if (tables[t].bLocked) continue;
            for (WORD c = 0; c < 4; ++c) {
                bool bFree = true;
                for (const RoomUser& u : room->GetUsers()) bFree = bFree && !(u.wTableID == t && u.wChairID == c);
                if (bFree) return *pTable = t, *pChair = c, true;
            }
        }
        return false;
    }

    // An empty, unlocked table of the first row.
    bool EmptyTable(WORD* pTable) {
        const std::vector<TableState> tables = room->GetTables();
        for (WORD t = 0; t < 3; ++t) {
            bool bEmpty = !tables[t].bLocked;
            for (const RoomUser& u : room->GetUsers()) bEmpty = bEmpty && u.wTableID != t;
            if (bEmpty) return *pTable = t, true;
        }
        return false;
    }

    // The leave button, then yes to the question (confirm on the left).
    void LeaveGame() {
        FrameGameView* pView = m->GetGameView();
        ASSERT_NE(pView, nullptr);
        ASSERT_TRUE(TapItem(pView, OxTableViewLayer::BTN_RETURN));
        ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
        testsupport::tap(kAlertButtonPos[0].x, kAlertButtonPos[0].y);
        tick(kFrame);
        ASSERT_EQ(m->GetGameView(), nullptr);
        ASSERT_TRUE(m->GetGameTable()->isVisible());
        ASSERT_TRUE(TickUntil(
            [&] {
                RoomUser self;
                return room->GetUser(kDemo01, &self) && self.wTableID == 0xFFFF;
            },
            kFrame));
    }

    RoomUser Self() {
        RoomUser self;
        EXPECT_TRUE(room->GetUser(kDemo01, &self));
        return self;
    }

    // Waits until the room has a seat request with that password text.
    bool SitRequestWithPassword(const std::string& strPassword) {
        return room->WaitForReceived(
            [&](const hallserver::ReceivedMessage& r) {
                return r.wMainCmdID == MAINID_GR_USER && r.wSubCmdID == SUBID_GR_USER_SIT_REQ && r.data.size() == 37 &&
                       std::string(reinterpret_cast<const char*>(&r.data[4])) == strPassword;
            },
            5000);
    }

    // Taps a field open and types the text one key at a time.
    static void TypeInto(CursorTextField* pField, const std::string& strText) {
        const CCPoint p = pField->convertToWorldSpace(CCPoint(20, 10));
        testsupport::tap(p.x, p.y);
        for (char c : strText) testsupport::typeText(std::string(1, c));
    }

    template <class T>
    T* Dialog() {
        std::vector<T*> found = All<T>(m_pScene);
        return found.empty() ? nullptr : found.front();
    }

    hallserver::RoomConfig config;
    RoomServer* room = nullptr;
};

TEST_F(HallRoadTest, MainRoadFromLoginToAGameAndBack) {
    cocos2d::clearMissingResourceNames();
    StartServers();
    StartApplication();
    LogInWithRememberedAccount();
    EXPECT_EQ(m->GetGameKind()->getPositionX(), 0);

    TapKind(kKind);
    GameRoom* pRoom = m->GetGameRoom();
    ASSERT_EQ(pRoom->m_vecRoomList.size(), 1u);
    EXPECT_EQ(LabelsOf(pRoom, "通比一号房").size(), 1u);
    EXPECT_EQ(m->GetGameKind()->getPositionX(), -1280);

    TapRoomAndWaitForTables();
    GameTable* pTable = m->GetGameTable();
    EXPECT_EQ(m->GetKindID(), kKind);
    EXPECT_EQ(pTable->m_pCellArray->count(), 3u);
    EXPECT_EQ(SpritesOf(pTable, "game_tbnn.png").size(), 1u);
    EXPECT_GT(ExpectTablesShowTheRoom(), 3u);

    // The bots come, sit, play and go; the list follows every 2 s.
    room->StepBots(15);
    FollowRoom();
    ExpectTablesShowTheRoom();

    // A free chair: the seat request, the game view over the hidden tables.
    WORD wTable = 0, wChair = 0;
    ASSERT_TRUE(FreeChair(&wTable, &wChair));
    ASSERT_TRUE(TapItem(pTable, 1000 + wTable * 4 + wChair));
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    ASSERT_TRUE(WaitForView());
    EXPECT_NE(dynamic_cast<Ox4TbGameViewLayer*>(m->GetGameView()), nullptr);
    EXPECT_TRUE(m->GetGameView()->isVisible());
    EXPECT_FALSE(pTable->isVisible());
    EXPECT_FALSE(m->GetLobbyLayer()->isVisible());
    EXPECT_EQ(Self().wTableID, wTable);
    EXPECT_EQ(Self().wChairID, wChair);
    EXPECT_TRUE(room->WaitForReceived(0, MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, 5000));
    // The game's messages reach the view while it is open (a sub id the view takes and ignores).
    const BYTE game[2] = {7, 7};
    ASSERT_TRUE(room->SendToUser(kDemo01, MAINID_GF_GAME, 110, game, sizeof(game)));
    advance(0.5f);
    EXPECT_EQ(ClientSocketSink::GetInstance()->GetFrameGameView(), m->GetGameView());

    // Leaving: back at the tables of the same room, which show the room again.
    LeaveGame();
    EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_ROOM));
    EXPECT_EQ(pTable->getPositionX(), 0);
    room->StepBots(5);
    FollowRoom();
    ExpectTablesShowTheRoom();

    // Leaving the room, then the room list, then the hall: the login screen again.
    ASSERT_TRUE(TapItem(pTable, GameTable::kBackTag));
    ASSERT_TRUE(TickUntil([&] { return !room->GetUser(kDemo01, nullptr); }, kFrame));
    advance(0.6f);
    EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_HALL));
    EXPECT_EQ(pRoom->getPositionX(), 0);
    EXPECT_EQ(pTable->getPositionX(), 1280);
    ASSERT_TRUE(TapItem(pRoom, 3));
    advance(0.6f);
    EXPECT_EQ(m->GetGameKind()->getPositionX(), 0);
    ASSERT_TRUE(TapItem(m->GetGameKind(), 1));
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "是否返回登陆界面！");
    testsupport::tap(kAlertButtonPos[0].x, kAlertButtonPos[0].y);
    advance(0.6f);
    EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
    ASSERT_NE(g_pLoginLayer, nullptr);
    EXPECT_FALSE(LobbySocketSink::GetTcpSocket()->IsConnected());
    // Every picture and sound of the road was found: no placeholder was drawn.
    const std::set<std::string> missing = cocos2d::missingResourceNames();
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// After a game the player scrolls the tables and leaves the room. A row is taller than the
// list: scrolled, its upper chairs reach above the list, hidden, under the top bar. The back
// button must take the player out of the room, not ask for the hidden chair's seat and bring a
// game back.
TEST_F(HallRoadTest, BackLeavesTheRoomWithAHiddenChairUnderIt) {
    StartServers();
    StartApplication();
    LogInWithRememberedAccount();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    GameTable* pTable = m->GetGameTable();
    WORD wTable = 0, wChair = 0;
    ASSERT_TRUE(FreeChair(&wTable, &wChair));
    SitAt(wTable, wChair, 4);
    LeaveGame();

    // Table 5's right chair scrolled up under the back button.
    CCTableView* pView = pTable->m_pTableView;
    const CCPoint back = Centre(FindItem(pTable, GameTable::kBackTag));
    pView->setContentOffset(CCPoint(0, pView->minContainerOffset().y + 300), false);
    CCMenuItem* pChair = FindItem(pTable, GameTable::kChairTagBase + 5 * 4 + 3);
    ASSERT_NE(pChair, nullptr);
    pView->setContentOffset(CCPoint(0, pView->getContentOffset().y + back.y - Centre(pChair).y), false);
    advance(2.05f);  // a refresh draws the chairs anew
    pChair = FindItem(pTable, GameTable::kChairTagBase + 5 * 4 + 3);
    ASSERT_NE(pChair, nullptr);
    ASSERT_TRUE(pChair->boundingBox().containsPoint(pChair->getParent()->convertToNodeSpace(back)))
        << "the chair is at " << Pos(Centre(pChair));

    testsupport::tap(back.x, back.y);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    ASSERT_TRUE(TickUntil([&] { return !room->GetUser(kDemo01, nullptr); }, kFrame));
    advance(0.6f);
    EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_HALL));
    EXPECT_EQ(m->GetGameRoom()->getPositionX(), 0);
    EXPECT_EQ(pTable->getPositionX(), 1280);
    EXPECT_EQ(m->GetGameView(), nullptr);
    EXPECT_TRUE(m->GetLobbyLayer()->isVisible());
}

TEST_F(HallRoadTest, ARoomAskingForMoreScoreMovesTheBankIntoItsGame) {
    config.lMinEnterScore = 50000;
    config.wBotCount = 0;
    store.SetGameScore(kDemo01, kKind, 0);
    StartServers();
    StartApplication();
    LogInWithRememberedAccount();
    TapKind(kKind);

    // The room refuses; the hall collects the scores and asks.
    ASSERT_TRUE(TapItem(m->GetGameRoom(), 1000));
    ASSERT_TRUE(TickUntil([&] { return !halltest::Boxes(m_pScene).empty(); }, kFrame));
    ASSERT_EQ(halltest::Boxes(m_pScene)[0].text, "您总共拥有金豆\t\t\t\t\n是否全部取出进入当前游戏房间!");
    hallserver::Account account;
    ASSERT_TRUE(store.FindUser(kDemo01, &account));
    ASSERT_EQ(All<AlertMessageLayer>(m_pScene).size(), 1u);
    EXPECT_EQ(LabelsOf(All<AlertMessageLayer>(m_pScene)[0], std::to_string(account.lBankScore)).size(), 1u);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));

    // Yes (on the right) with the bank password known: the bank goes into the game and the
    // room lets the player in.
    MD5String("123456", g_GlobalUnits.m_szInsurePass);
    testsupport::tap(kAlertButtonPos[1].x, kAlertButtonPos[1].y);
    ASSERT_TRUE(TickUntil([&] { return m->GetLobbyState() == LOBBY_STATE_ROOM; }, kFrame));
    int64 lScore = -1;
    store.GetGameScore(kDemo01, kKind, &lScore);
    EXPECT_EQ(lScore, account.lBankScore);
    ASSERT_TRUE(store.FindUser(kDemo01, &account));
    EXPECT_EQ(account.lBankScore, 0);
    EXPECT_EQ(Self().lScore, lScore);
    std::memset(g_GlobalUnits.m_szInsurePass, 0, sizeof(g_GlobalUnits.m_szInsurePass));
}

TEST_F(HallRoadTest, TablePasswordsLockAndUnlockTables) {
    config.lockedTables = {{1, "8888"}};
    StartServers();
    StartApplication();
    LogInWithRememberedAccount();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    GameTable* pTable = m->GetGameTable();
    CCNode* pRow = static_cast<CCNode*>(pTable->m_pCellArray->objectAtIndex(0));
    EXPECT_EQ(SpritesOf(pRow, "lock.png").size(), 1u);

    // A chair of the locked table: a wrong password is refused by the room, as typed.
    ASSERT_TRUE(TapItem(pTable, 1000 + 1 * 4 + 1));
    ASSERT_NE(Dialog<LockPassWord>(), nullptr);
    TypeInto(Dialog<LockPassWord>()->m_pPassEdit, "1234");
    ASSERT_TRUE(TapItem(Dialog<LockPassWord>(), LockPassWord::kConfirmTag));
    EXPECT_EQ(Dialog<LockPassWord>(), nullptr);
    EXPECT_TRUE(SitRequestWithPassword("1234"));
    ASSERT_TRUE(TickUntil([&] { return !halltest::Boxes(m_pScene).empty(); }, kFrame));
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, hallserver::kTextTablePassword);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    testsupport::tap(kAlertButtonPos[2].x, kAlertButtonPos[2].y);
    ASSERT_TRUE(halltest::Boxes(m_pScene).empty());

    // The right one opens the game at that chair.
    ASSERT_TRUE(TapItem(pTable, 1000 + 1 * 4 + 1));
    TypeInto(Dialog<LockPassWord>()->m_pPassEdit, "8888");
    ASSERT_TRUE(TapItem(Dialog<LockPassWord>(), LockPassWord::kConfirmTag));
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(Self().wTableID, 1);
    EXPECT_EQ(Self().wChairID, 1);
    LeaveGame();

    // The player locks his own table: the room settings store a password that goes with the
    // next seat request; the table shows locked until he leaves it.
    ASSERT_TRUE(TapItem(pTable, GameTable::kRoomSetTag));
    TableLock* pLock = Dialog<TableLock>();
    ASSERT_NE(pLock, nullptr);
    ASSERT_TRUE(TapItem(pLock, TableLock::kLockOffTag));
    TypeInto(pLock->m_pPassEdit, "abc");
    ASSERT_TRUE(TapItem(pLock, TableLock::kConfirmTag));
    EXPECT_STREQ(g_GlobalUnits.m_szTablePass, "abc");
    WORD wTable = 0;
    ASSERT_TRUE(EmptyTable(&wTable));
    ASSERT_TRUE(TapItem(pTable, 1000 + wTable * 4 + 2));
    EXPECT_TRUE(SitRequestWithPassword("abc"));
    ASSERT_TRUE(WaitForView());
    EXPECT_TRUE(room->GetTables()[wTable].bLocked);
    LeaveGame();
    ASSERT_TRUE(TickUntil([&] { return !pTable->m_vecTableItem[wTable].bLocked; }, kFrame));
}

TEST_F(HallRoadTest, FishRoomsSeatWithoutTheTablePassword) {
    config.wKindID = 2010;
    config.wBotCount = 0;
    config.sceneData.assign(144, 0);
    StartServers();
    StartApplication();
    LogInWithRememberedAccount();
    std::strcpy(g_GlobalUnits.m_szTablePass, "abc");
    TapKind(2010);
    TapRoomAndWaitForTables();
    EXPECT_EQ(m->GetGameTable()->m_pRoomSetMenu->getScale(), 0.0f);
    ASSERT_TRUE(TapItem(m->GetGameTable(), 1000 + 2 * 4 + 3));
    EXPECT_TRUE(SitRequestWithPassword(""));
    ASSERT_TRUE(WaitForView());
    EXPECT_FALSE(room->GetTables()[2].bLocked);
    auto* pFishView = dynamic_cast<lkpy_GameManager*>(m->GetGameView());
    ASSERT_NE(pFishView, nullptr);
    EXPECT_EQ(pFishView->GetKindID(), 2010);
}

}  // namespace
