// The client against our loopback lobby and room servers: logon, registration, the server
// list, the room hand-over, room logon, users, sitting down, frame and game traffic through a
// game view, a link dropped during a game and reconnected, and the texts of each failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "MD5.h"
#include "NetCommands.h"
#include "RawTestClient.h"
#include "RoomServer.h"
#include "ServerProtocol.h"
#include "WireReader.h"
#include "net_sink_support.h"

using namespace nettest;

namespace {

// Runs the client's lobby and room sinks against a LobbyServer and a RoomServer in the same
// process, over loopback. The fixture starts both servers and points the client's lobby addresses
// at the loopback lobby. A test then logs on through the lobby, or writes the user id and password
// straight into g_GlobalUnits, and may go on to enter the room, sit down and attach a recording
// view. g_GlobalUnits and the sink singletons carry state from step to step, so the order of the
// helpers matters. Client effects are awaited with TickUntil, server effects mostly with
// WaitForReceived.
const WORD kTestKind = 7777;  // a kind without a game of its own: the test attaches its view
// About 0.0303, handed to TickUntil wherever the wait depends on the lobby sink; waits on the room
// alone leave the argument out.
const float kFrame = 1.0f / 33;

// Owns both servers and the data under them, and puts back the client's lobby addresses
// afterwards. Helpers that use ASSERT_ macros return void, as those macros demand, and a failed
// one leaves only the helper, not the test that called it.
class HallFlowTest : public NetSinkTest {
protected:
    // The room configuration is filled in before the RoomServer is constructed from it. Tests
    // compare against these values later: 5 tables, 4 chairs, status 6 and the five scene bytes.
    void SetUp() override {
        NetSinkTest::SetUp();
        store.AddDemoAccounts();
        config.wKindID = kTestKind;
        config.wTableCount = 5;
        config.wChairCount = 4;
        config.cbGameStatus = 6;
        config.sceneData = {5, 4, 3, 2, 1};
        config.strName = "test room";
        lobby.reset(new hallserver::LobbyServer(store, &sessions));
        room.reset(new hallserver::RoomServer(store, config, &sessions));
        std::string error;
        // Port 0 lets the system pick a free port, so the real one has to be read with GetPort
        // once Start has succeeded.
        ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        ASSERT_TRUE(lobby->AddRoom(*room, 1));
        // The addresses are static to LobbySocketSink and would outlive the test, so each is saved
        // before it is overwritten. Index i in m_Saved is address i of the sink.
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) {
            m_Saved.push_back(LobbySocketSink::GetServerAddress(i));
            LobbySocketSink::SetServerAddress(i, "127.0.0.1");
        }
        LobbySocketSink::SetServerPort(lobby->GetPort());
    }
    // Runs even when an ASSERT_ in SetUp failed, hence the null check and the loop over m_Saved,
    // which holds just the addresses really replaced. The client is reset while the servers still
    // exist. The lobby was handed the room by reference, so its list is emptied and the lobby
    // destroyed before the room.
    void TearDown() override {
        ResetNetState();
        if (lobby) lobby->ClearServerList();
        lobby.reset();
        room.reset();
        for (size_t i = 0; i < m_Saved.size(); ++i) LobbySocketSink::SetServerAddress(int(i), m_Saved[i].c_str());
        NetSinkTest::TearDown();
    }

    // Reads the sixth character, so "demo02" gives 10001 + ('2' - '1') = 10002. It works only for
    // names of that shape with a single final digit, matching the ids of the demo accounts.
    static DWORD UserID(const char* pszAccount) {
        return DWORD(10001 + (pszAccount[5] - '1'));  // demo01..03
    }
    ClientSocketSink* Room() { return ClientSocketSink::GetInstance(); }

    // As the login screen does: connect, send, and note the login in progress.
    void SendLogon(const char* pszAccount, const char* pszPassword) {
        ASSERT_TRUE(LobbySocketSink::GetInstance()->ConnectServer());
        CMD_MB_LogonRequest request;
        BuildLogonRequest(request, pszAccount, pszPassword, nullptr);
        ASSERT_TRUE(LobbySocketSink::GetTcpSocket()->SendData(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, &request,
                                                              sizeof(request)));
        // The request is already on its way, but its reply is handled later, in ticks. The logon
        // test then finds this account at the front of m_vecAccount.
        CopyFieldText(g_GlobalUnits.m_LoginAccount.szAccount, pszAccount);
        CopyFieldText(g_GlobalUnits.m_LoginAccount.szPassword, pszPassword);
        g_GlobalUnits.m_LoginAccount.cbSavePassword = 1;
    }

    // As the login screen registers: connect, send, and note the account in progress.
    void SendRegistration(const char* pszAccount, const char* pszPassword) {
        ASSERT_TRUE(LobbySocketSink::GetInstance()->ConnectServer());
        CMD_MB_RegisterRequest request;
        BuildRegisterRequest(request, pszAccount, pszPassword, "", nullptr);
        ASSERT_TRUE(LobbySocketSink::GetTcpSocket()->SendData(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, &request,
                                                              sizeof(request)));
        // Unlike SendLogon, this also fills the account in m_UserData and leaves cbSavePassword
        // alone. The password noted here is gone again once the registration has succeeded, as the
        // registration tests check.
        CopyFieldText(g_GlobalUnits.m_LoginAccount.szAccount, pszAccount);
        CopyFieldText(g_GlobalUnits.m_LoginAccount.szPassword, pszPassword);
        CopyFieldText(g_GlobalUnits.m_UserData.szAccount, pszAccount);
    }

    // The user record and password a lobby logon would leave, without the lobby.
    void LoggedOnAs(const char* pszAccount) {
        // The room logon needs just these three fields, so tests of the room can skip the lobby.
        // "123456" is the password the demo accounts share.
        g_GlobalUnits.m_UserData.dwUserID = UserID(pszAccount);
        CopyFieldText(g_GlobalUnits.m_LoginAccount.szAccount, pszAccount);
        CopyFieldText(g_GlobalUnits.m_LoginAccount.szPassword, "123456");
    }

    // Room entry as the hall's room list makes it, until the table screen would show.
    void EnterRoom() {
        EXPECT_TRUE(LobbySocketSink::GetInstance()->EnterGameRoom("127.0.0.1", room->GetPort(), kTestKind));
        // Three signs must hold together: the client has its own user record, the room counts a
        // user, and the chair count equals the 4 set in config.wChairCount. Sitting down before
        // that would race the logon.
        ASSERT_TRUE(TickUntil([&] {
            return Room()->GetSelfUserItem() != nullptr && room->GetUserCount() > 0 && g_GlobalUnits.m_wChairCount == 4;
        }));
    }

    // Sits down and attaches a recording view as soon as the game opens; waits for the scene.
    TestGameView* SitDownAndPlay(WORD wTable, WORD wChair) {
        TestGameView* pView = nullptr;
        Room()->SendSitDown(wTable, wChair);
        // The view is attached inside the polling condition, on the first check that sees
        // m_bInGame, so that it is in place to record the scene. The null test keeps later checks
        // from attaching a second one.
        const bool bScene = TickUntil([&] {
            if (Room()->m_bInGame && pView == nullptr) pView = AttachView();
            return pView != nullptr && !pView->Of("scene").empty();
        });
        EXPECT_TRUE(bScene);
        // Returns null when no scene came in time. ASSERT_ cannot be used in a function with a
        // result, so callers check the pointer themselves.
        return bScene ? pView : nullptr;
    }

    // Puts a second user into the room. The client's sinks are singletons and can hold one user
    // only, so the other player has to be a raw connection that builds its own logon record.
    void LogOnRaw(hallserver::RawTestClient& client, const char* pszAccount) {
        // 32 hexadecimal digits of the MD5 digest and the terminating zero.
        char szDigest[33];
        MD5String("123456", szDigest);
        hallserver::RecordWriter r(sizeof(CMD_GR_RoomLogonRequest));
        // Offsets into the packed record: the user id takes bytes 11 to 14, the digest field
        // starts at 15 and is 33 bytes long, so the password field starts at 15 + 33 = 48.
        r.U32(11, UserID(pszAccount)).Text(15, 33, szDigest).Text(48, 33, "123456");
        ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, r.Data()));
        ASSERT_TRUE(client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, 5000));
    }

    // Members are destroyed in reverse order, so the store, sessions and configuration declared
    // here outlive the servers built on them.
    ledgertest::AuditedStore store;
    hallserver::Sessions sessions;  // shared by the lobby and the room, as in one server process
    hallserver::RoomConfig config;
    std::unique_ptr<hallserver::LobbyServer> lobby;
    std::unique_ptr<hallserver::RoomServer> room;
    std::vector<std::string> m_Saved;
};

TEST_F(HallFlowTest, LogonFillsTheUserRecordAndTheServerListAndEntersTheHall) {
    SendLogon("demo01", "123456");
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered; }, kFrame));

    const tagSelfUserData& user = g_GlobalUnits.m_UserData;
    EXPECT_EQ(UserID("demo01"), user.dwUserID);
    EXPECT_STREQ("演示玩家一", user.szNickName);
    ASSERT_FALSE(g_GlobalUnits.m_vecAccount.empty());
    EXPECT_STREQ("demo01", g_GlobalUnits.m_vecAccount.front().szAccount);

    const CServerListManager& list = g_GlobalUnits.m_ServerListManager;
    EXPECT_EQ(lobby->GetTypeRecords().size(), list.m_vecGameServerType.size());
    ASSERT_EQ(1u, list.m_vecGameKind.size());
    EXPECT_EQ(kTestKind, list.m_vecGameKind[0].wKindID);
    ASSERT_EQ(1u, list.m_vecGameServer.size());
    EXPECT_EQ(room->GetPort(), list.m_vecGameServer[0].wServerPort);
    EXPECT_STREQ("127.0.0.1", list.m_vecGameServer[0].szServerAddr);

    // The acknowledgement and the security query went out with the user id.
    hallserver::ReceivedMessage ack, security;
    // Passing 0 leaves open which connection sent the message; ack.conn then names it for the
    // keep-alive below.
    ASSERT_TRUE(lobby->WaitForReceived(0, MAINID_GP_LOGON, SUBID_GP_LOGON_ACK, 5000, &ack));
    // 10001 is 0x2711, lowest byte first: 0x11, 0x27, 0, 0. The acknowledgement has two more zero
    // bytes, the security query ends after the id.
    EXPECT_EQ((std::vector<BYTE>{0x11, 0x27, 0, 0, 0, 0}), ack.data);
    ASSERT_TRUE(lobby->WaitForReceived(0, MAINID_GP_MOBILE, SUBID_GP_SECURITY_INFO, 5000, &security));
    EXPECT_EQ((std::vector<BYTE>{0x11, 0x27, 0, 0}), security.data);

    // The lobby's keep-alive is answered by the polling sink.
    const BYTE ping[3] = {1, 2, 3};
    ASSERT_TRUE(lobby->SendKeepAlive(ack.conn, ping, sizeof(ping)));
    hallserver::ReceivedMessage echo;
    // The wait of 0 ms makes this a mere look at what has arrived. The sink answers only while it
    // is ticked, so blocking here for the echo would hold up the very ticks that produce it.
    ASSERT_TRUE(TickUntil([&] { return lobby->WaitForReceived(ack.conn, 0, 1, 0, &echo); }, kFrame));
    EXPECT_EQ(std::vector<BYTE>(ping, ping + 3), echo.data);
}

TEST_F(HallFlowTest, RegistrationLogsTheNewAccountOn) {
    SendRegistration("tester77", "pw7777");
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered; }, kFrame));

    hallserver::Account account;
    // Looks in the store as well, to show that the account was really created and that the client
    // took over the id the server gave it.
    ASSERT_TRUE(store.FindAccount("tester77", &account));
    EXPECT_EQ(account.dwUserID, g_GlobalUnits.m_UserData.dwUserID);
    EXPECT_EQ(ACCOUNT_TYPE_NORMAL, g_GlobalUnits.m_UserData.cbAccountType);
    EXPECT_STREQ("tester77", g_GlobalUnits.m_LoginAccount.szAccount);
    EXPECT_STREQ("", g_GlobalUnits.m_LoginAccount.szPassword);
    EXPECT_EQ(1, g_GlobalUnits.m_LoginAccount.cbSavePassword);
}

// After a registration the client has forgotten the password: its room logons carry the digest
// of the empty password, and the room lets it in, on every entry and after a lost link.
TEST_F(HallFlowTest, ARegisteredPlayerEntersTheRoomAgainAndAgain) {
    SendRegistration("tester78", "pw7878");
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered; }, kFrame));
    ASSERT_STREQ("", g_GlobalUnits.m_LoginAccount.szPassword);
    const DWORD dwUserID = g_GlobalUnits.m_UserData.dwUserID;

    for (int nEntry = 0; nEntry < 2; ++nEntry) {
        SCOPED_TRACE(nEntry);
        EnterRoom();
        EXPECT_EQ(dwUserID, Room()->GetSelfUserItem()->dwUserID);
        Room()->ResetUserItems();
        Room()->CloseRoom();
        // EnterRoom accepts any user count above 0, so a connection left from the previous entry
        // could satisfy part of its wait. The room must be empty before the next round.
        ASSERT_TRUE(room->WaitForConnectionCount(0, 5000));
    }

    EnterRoom();
    TestGameView* pView = SitDownAndPlay(0, 0);
    ASSERT_NE(nullptr, pView);
    const hallserver::ConnId first = room->FindUserConnection(dwUserID);
    ASSERT_TRUE(room->DropConnection(first));
    // A nonzero id alone is not enough, since the dropped connection may still be listed for a
    // moment. Only a different id proves that the client logged on again.
    ASSERT_TRUE(TickUntil([&] {
        const hallserver::ConnId now = room->FindUserConnection(dwUserID);
        return now != 0 && now != first;
    }));
    // Covers the three entries and the logon after the drop: none of them was refused for its
    // empty password.
    EXPECT_EQ(0u, sessions.GetRefusalCount());
}

TEST_F(HallFlowTest, LobbyFailuresShowTheLobbysTexts) {
    struct Case {
        const char* pszAccount;
        const char* pszPassword;
        bool bRegister;
        const char* pszText;
    } cases[] = {
        {"nobody99", "123456", false, hallserver::kTextUnknownAccount},
        {"demo02", "654321", false, hallserver::kTextWrongPassword},
        {"demo01", "123456", true, hallserver::kTextAccountTaken},
        {"a", "123456", true, hallserver::kTextBadAccount},
    };
    for (const Case& c : cases) {
        // Each case expects exactly one alert, so those of the previous case have to go first. The
        // load layer is put up so that its removal by the failure can be seen.
        RemoveAlertMessageLayers(m_pScene);
        LoadLayer::Show(m_pScene);
        if (c.bRegister) {
            // Sends the request directly instead of through SendRegistration, so nothing is noted
            // in g_GlobalUnits for an account that will be refused.
            ASSERT_TRUE(LobbySocketSink::GetInstance()->ConnectServer());
            CMD_MB_RegisterRequest request;
            BuildRegisterRequest(request, c.pszAccount, c.pszPassword, "", nullptr);
            ASSERT_TRUE(LobbySocketSink::GetTcpSocket()->SendData(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, &request,
                                                                  sizeof(request)));
        } else {
            SendLogon(c.pszAccount, c.pszPassword);
        }
        ASSERT_TRUE(TickUntil([&] { return !AlertTexts(m_pScene).empty(); }, kFrame)) << c.pszText;
        EXPECT_EQ(std::vector<std::string>{c.pszText}, AlertTexts(m_pScene));
        EXPECT_FALSE(HasLoadLayer(m_pScene));
        EXPECT_FALSE(g_GlobalUnits.m_bHallEntered);
        // A refused logon ends the lobby link; the polling sink sees it go before the player
        // types again, and the next request connects anew.
        if (!c.bRegister)
            EXPECT_TRUE(TickUntil([] { return !LobbySocketSink::GetTcpSocket()->IsConnected(); }, kFrame));
    }

    // No lobby at all.
    lobby->Stop();
    // The last case was a registration, after which the loop does not wait for the link to end.
    // Closing it here makes ConnectServer dial anew, and all its addresses lead to the stopped
    // lobby.
    LobbySocketSink::GetInstance()->CloseSocket();
    EXPECT_FALSE(LobbySocketSink::GetInstance()->ConnectServer());
}

TEST_F(HallFlowTest, LobbyHandsTheRoomOverToTheRoomSink) {
    SendLogon("demo01", "123456");
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered; }, kFrame));
    hallserver::ReceivedMessage ack;
    ASSERT_TRUE(lobby->WaitForReceived(0, MAINID_GP_LOGON, SUBID_GP_LOGON_ACK, 5000, &ack));

    LoadLayer::Show(m_pScene);
    // Gives the client the room's address and port over the lobby link. The client has to enter
    // the room by itself; the test makes no call to EnterGameRoom.
    ASSERT_TRUE(lobby->SendEnterRoom(ack.conn, kTestKind, 1, "127.0.0.1", room->GetPort()));
    ASSERT_TRUE(TickUntil([&] { return Room()->GetSelfUserItem() != nullptr; }, kFrame));
    // The hand-over also ends the lobby link, checked on the client's side here and on the
    // server's side next.
    EXPECT_FALSE(LobbySocketSink::GetTcpSocket()->IsConnected());
    EXPECT_TRUE(lobby->WaitForConnectionCount(0, 5000));
    EXPECT_EQ(1u, room->GetUserCount());
}

TEST_F(HallFlowTest, RoomLogonListsUsersAndAGameRunsThroughTheView) {
    hallserver::RawTestClient other;
    // demo02 logs on first, so the client must learn of a user who was in the room before it.
    LogOnRaw(other, "demo02");
    LoggedOnAs("demo01");
    EnterRoom();

    CUserManager& users = Room()->GetUserManager();
    ASSERT_TRUE(TickUntil([&] { return users.GetUserCount() == 2; }));
    // The pointer is kept and compared again after demo02 sits down: the table must hand out this
    // same record, not another one with equal contents.
    tagRoomUserData* pOther = users.FindUserByUserID(UserID("demo02"));
    ASSERT_NE(nullptr, pOther);
    EXPECT_STREQ("演示玩家二", pOther->szNickName);
    EXPECT_STREQ("演示玩家一", Room()->GetSelfUserItem()->szNickName);
    EXPECT_EQ(5, g_GlobalUnits.m_wTableCount);
    EXPECT_EQ(10000, Room()->GetSelfUserItem()->lScore);

    TestGameView* pView = SitDownAndPlay(0, 1);
    ASSERT_NE(nullptr, pView);
    EXPECT_EQ(0, Room()->GetSelfUserItem()->wTableID);
    EXPECT_EQ(1, pView->GetSelfChairID());
    hallserver::ReceivedMessage info;
    ASSERT_TRUE(room->WaitForReceived(0, MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, 5000, &info));
    // Pins all nine bytes of the client info, so a change in its size or in a field shows up here.
    EXPECT_EQ((std::vector<BYTE>{0, 0x03, 0x00, 0x06, 0x06, 0, 0, 0, 0}), info.data);
    // 6 is config.cbGameStatus. It has to arrive both as the view's status and with the scene
    // event, whose bytes are config.sceneData unchanged.
    EXPECT_EQ(6, pView->GetGameStatus());
    EXPECT_EQ(6, pView->Of("scene")[0].wValue);
    EXPECT_EQ(config.sceneData, pView->Of("scene")[0].data);

    // A game message and a frame message reach the view.
    const BYTE game[3] = {1, 2, 3};
    // The sub command 5 comes back as wValue of the recorded event, the three bytes as its data.
    ASSERT_TRUE(room->SendToUser(UserID("demo01"), MAINID_GF_GAME, 5, game, sizeof(game)));
    ASSERT_TRUE(TickUntil([&] { return !pView->Of("game").empty(); }));
    EXPECT_EQ(5, pView->Of("game")[0].wValue);
    EXPECT_EQ(std::vector<BYTE>(game, game + 3), pView->Of("game")[0].data);

    // The view's request reaches the room.
    ASSERT_TRUE(pView->SendGameData(9, "hi", 2));
    hallserver::ReceivedMessage request;
    ASSERT_TRUE(room->WaitForReceived(0, MAINID_GF_GAME, 9, 5000, &request));
    EXPECT_EQ((std::vector<BYTE>{'h', 'i'}), request.data);

    // A neighbour sits down at the table.
    hallserver::RecordWriter sit(sizeof(CMD_GR_SitDownRequest));
    // Table 0 at offset 0 and chair 3 at offset 2: the table where the client already sits on
    // chair 1.
    sit.U16(0, 0).U16(2, 3);
    ASSERT_TRUE(other.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, sit.Data()));
    ASSERT_TRUE(TickUntil([&] { return !pView->Of("enter").empty(); }));
    EXPECT_EQ(UserID("demo02"), pView->Of("enter")[0].dwUserID);
    EXPECT_EQ(3, pView->Of("enter")[0].wValue);
    EXPECT_EQ(pOther, pView->GetTableUserData(3));

    // Leaving stands the user up in the room.
    pView->OnExitGame(nullptr);
    EXPECT_FALSE(Room()->m_bInGame);
    EXPECT_EQ(nullptr, Room()->GetFrameGameView());
    ASSERT_TRUE(room->WaitForReceived(0, MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME, 5000));
    ASSERT_TRUE(TickUntil([&] { return Room()->GetSelfUserItem()->wTableID == INVALID_TABLE; }));
}

TEST_F(HallFlowTest, DroppedLinkDuringAGameIsRebuiltAndTheGameReopens) {
    LoggedOnAs("demo01");
    EnterRoom();
    TestGameView* pView = SitDownAndPlay(1, 2);
    ASSERT_NE(nullptr, pView);
    const hallserver::ConnId first = room->FindUserConnection(UserID("demo01"));
    ASSERT_NE(0u, first);

    ASSERT_TRUE(room->DropConnection(first));
    // The view counts the attempts it is told of. The game is already closed at this point, yet
    // the view stays and shows the notice.
    ASSERT_TRUE(TickUntil([&] { return pView->m_nReconnects == 1; }));
    EXPECT_FALSE(Room()->m_bInGame);
    EXPECT_EQ(std::vector<std::string>{"网络不稳定，正在重新连接中..."}, LabelTexts(pView, RECONNECT_NOTICE_TAG));

    // The room logon goes out again on a new connection, and the user is back in the room.
    ASSERT_TRUE(TickUntil([&] {
        const hallserver::ConnId now = room->FindUserConnection(UserID("demo01"));
        return now != 0 && now != first;
    }));
    hallserver::ReceivedMessage logon;
    // The first connection sent a logon of the same kind, so the condition leaves that connection
    // out. A search by command alone would find the old message.
    ASSERT_TRUE(room->WaitForReceived(
        [&](const hallserver::ReceivedMessage& m) {
            return m.conn != first && m.wMainCmdID == MAINID_GR_LOGON && m.wSubCmdID == SUBID_GR_LOGON_USERID;
        },
        5000, &logon));
    EXPECT_EQ(sizeof(CMD_GR_RoomLogonRequest), logon.data.size());

    // Seated again: the game opens and the scene resets the attempt count.
    const size_t nScenes = pView->Of("scene").size();
    Room()->SendSitDown(1, 2);
    ASSERT_TRUE(TickUntil([&] { return pView->Of("scene").size() > nScenes; }));
    EXPECT_TRUE(Room()->m_bInGame);
    // The static attempt count returns to 0 with the scene, while m_nReconnects is the view's
    // running total and stays at 1.
    EXPECT_EQ(0, FrameGameView::s_nReconnectAttempts);
    EXPECT_EQ(1, pView->m_nReconnects);
}

TEST_F(HallFlowTest, RoomKeepAliveIsAnsweredWithoutFrames) {
    LoggedOnAs("demo01");
    EnterRoom();
    // From here on nothing ticks the client, and the wait below simply blocks. The echo can
    // therefore come only from the client's own network thread, unlike in the lobby, where a
    // polled sink answers.
    Room()->StopDispatch();
    const hallserver::ConnId conn = room->FindUserConnection(UserID("demo01"));
    const BYTE ping[5] = {5, 6, 7, 8, 9};
    ASSERT_TRUE(room->SendKeepAlive(conn, ping, sizeof(ping)));
    hallserver::ReceivedMessage echo;
    ASSERT_TRUE(room->WaitForReceived(conn, 0, 1, 5000, &echo));
    EXPECT_EQ(std::vector<BYTE>(ping, ping + 5), echo.data);
}

TEST_F(HallFlowTest, RoomFailuresShowTheirTexts) {
    // Wrong password.
    g_GlobalUnits.m_UserData.dwUserID = UserID("demo01");
    CopyFieldText(g_GlobalUnits.m_LoginAccount.szPassword, "bad");
    LoadLayer::Show(m_pScene);
    LobbySocketSink::GetInstance()->EnterGameRoom("127.0.0.1", room->GetPort(), kTestKind);
    ASSERT_TRUE(TickUntil([&] { return !AlertTexts(m_pScene).empty(); }));
    EXPECT_EQ(std::vector<std::string>{hallserver::kTextRoomBadLogon}, AlertTexts(m_pScene));
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    // The refused link must be down before the next step enters the room again through the same
    // client thread.
    ASSERT_TRUE(TickUntil([] { return !ClientSocketSink::GetClientThread()->IsConnected(); }));

    // A seat that is taken.
    RemoveAlertMessageLayers(m_pScene);
    hallserver::RawTestClient other;
    LogOnRaw(other, "demo02");
    hallserver::RecordWriter sit(sizeof(CMD_GR_SitDownRequest));
    sit.U16(0, 2).U16(2, 0);
    ASSERT_TRUE(other.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, sit.Data()));
    // Waits for the status message, so that chair 0 of table 2 is taken before the client asks for
    // it. Otherwise the client might get the seat itself.
    ASSERT_TRUE(other.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, nullptr, 5000));
    LoggedOnAs("demo01");
    EnterRoom();
    Room()->SendSitDown(2, 0);
    ASSERT_TRUE(TickUntil([&] { return !AlertTexts(m_pScene).empty(); }));
    EXPECT_EQ(std::vector<std::string>{hallserver::kTextSeatTaken}, AlertTexts(m_pScene));

    // The same account logs on elsewhere.
    RemoveAlertMessageLayers(m_pScene);
    hallserver::RawTestClient twin;
    // The second logon with the same id succeeds and pushes the client out, which sees the alert
    // first and then loses its link.
    LogOnRaw(twin, "demo01");
    ASSERT_TRUE(TickUntil([&] { return !AlertTexts(m_pScene).empty(); }));
    EXPECT_EQ(std::vector<std::string>{"你的账号在其他地方登陆！"}, AlertTexts(m_pScene));
    ASSERT_TRUE(TickUntil([] { return !ClientSocketSink::GetClientThread()->IsConnected(); }));

    // No room server at all.
    RemoveAlertMessageLayers(m_pScene);
    // Read before Stop, so the client is sent to a port where the room was listening until now.
    const WORD wPort = room->GetPort();
    room->Stop();
    // Returns true although nobody listens. The failure shows only as an alert, which is there on
    // return, without a tick.
    EXPECT_TRUE(LobbySocketSink::GetInstance()->EnterGameRoom("127.0.0.1", wPort, kTestKind));
    EXPECT_EQ(std::vector<std::string>{"网络连接失败"}, AlertTexts(m_pScene));
}

}  // namespace
