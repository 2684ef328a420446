// The loopback lobby server, spoken to over 127.0.0.1 by a bare client of the packet protocol.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

// Each test gets its own store, room server and lobby, so no account, score or connection carries
// over from one test to the next. The lobby lists two rooms of different nature: kind 165 is a
// real RoomServer that players can enter, kind 163 is a bare listing with no server behind it.
class LobbyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        RoomConfig config;
        config.wKindID = 165;
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.strName = "百人牛牛 体验场";
        config.lMinEnterScore = 500;
        // With no bots the room starts at an online count of 0, which the logon test reads as 0
        // and the online count test as 1 after one player has entered.
        config.gameOptions.nBotCount = 0;  // the online count below is the test's own players
        room.reset(new RoomServer(store, config));
        // Port 0 lets the system pick a free port, so tests may run side by side; they ask
        // GetPort() for the number. The logon test expects this same number in the lobby's server
        // record.
        ASSERT_TRUE(room->Start("127.0.0.1", 0));
        lobby.reset(new LobbyServer(store));
        ASSERT_TRUE(lobby->AddRoom(*room, 2));
        // Every value here differs from those of the real room, so a record that mixes up two
        // rooms or two fields shows in the logon test. The tests compare the address and port but
        // do not connect to them.
        RoomListing other;
        other.wKindID = 163;
        other.wSortID = 1;
        other.wRoomSortID = 7;
        other.strAddress = "127.0.0.2";
        other.wPort = 4321;
        other.strName = "通比";
        other.nOnLineCount = 12;
        // The kind's name differs from the room's name below, so the kind list and the server list
        // cannot pass with each other's text. Kind 165 gets no AddKind call, yet the logon test
        // expects a name for it too.
        ASSERT_TRUE(lobby->AddKind({163, 1, 5, "四人通比牛牛"}));
        ASSERT_TRUE(lobby->AddRoom(other));
        std::string error;
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        ASSERT_NE(0, lobby->GetPort());
    }

    // A failed ASSERT in a helper returns from the helper, not from the test that called it. If
    // the connection fails, the test runs on, and its later failures follow from this first one.
    void Connect(RawTestClient& client) { ASSERT_TRUE(client.Connect("127.0.0.1", lobby->GetPort())); }

    // Logs on and reads the whole answer up to the logon finish.
    void LogOn(RawTestClient& client, const std::string& account = "demo01") {
        ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "123456")));
        // Reading up to the finish leaves nothing of the logon answer in front of what the test
        // causes next. The keep-alive test depends on it: its Receive must time out, and a
        // left-over list packet would end it early.
        ASSERT_TRUE(client.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    }

    // Members are destroyed in reverse order: the lobby, then the room, then this store. Both
    // servers were built on a reference to the store, so it has to be declared first.
    ledgertest::AuditedStore store;
    std::unique_ptr<RoomServer> room;  // declared before the lobby, which lists it
    std::unique_ptr<LobbyServer> lobby;
};

// Follows one whole logon in wire order: the user (100/100), the types, kinds and servers
// (101/100, 101/101, 101/103), the finish (100/102), then the acknowledgement that opens the hall
// (100/103) and one mobile request.
TEST_F(LobbyServerTest, LogonAnswersWithUserListAndHallEntry) {
    Account demo;
    ASSERT_TRUE(store.FindAccount("demo01", &demo));
    RawTestClient client;
    Connect(client);
    ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));

    ClientPacket p;
    ASSERT_TRUE(Next(client, 100, 100, &p));
    // The size is fixed first because the fields below are read at fixed byte places: the user id
    // takes bytes 3 to 6, the game id 7 to 10, the bank score 19 to 26 and the name starts at 35.
    ASSERT_EQ(99u, p.data.size());
    EXPECT_EQ(demo.wFaceID, U16(p.data, 0));
    EXPECT_EQ(demo.dwUserID, U32(p.data, 3));
    EXPECT_EQ(demo.dwGameID, U32(p.data, 7));
    EXPECT_EQ(demo.lBankScore, I64(p.data, 19));
    EXPECT_EQ("演示玩家一", Text(p.data, 35, 32));

    ASSERT_TRUE(Next(client, 101, 100, &p));
    EXPECT_EQ(3 * sizeof(tagGameServerType), p.data.size());
    ASSERT_TRUE(Next(client, 101, 101, &p));
    ASSERT_EQ(2 * sizeof(tagGameKind), p.data.size());
    tagGameKind kinds[2];
    // The bytes are copied into real records instead of being read through a cast pointer, which
    // would break the language's aliasing rules and might be misaligned.
    std::memcpy(kinds, p.data.data(), sizeof(kinds));
    // The unary plus makes a temporary of the field's value. EXPECT_EQ takes its arguments by
    // reference, and a reference cannot be bound to a field of a packed record.
    EXPECT_EQ(165, +kinds[0].wKindID);
    EXPECT_EQ(163, +kinds[1].wKindID);
    EXPECT_EQ("百人牛牛", Text(p.data, 18, 32));  // the kind name where the hall reads it
    // The second record starts sizeof(tagGameKind) bytes into the payload, with its name again 18
    // bytes further on.
    EXPECT_EQ("四人通比牛牛", Text(p.data, sizeof(tagGameKind) + 18, 32));

    ASSERT_TRUE(Next(client, 101, 103, &p));
    ASSERT_EQ(2 * sizeof(tagGameServer), p.data.size());
    tagGameServer servers[2];
    std::memcpy(servers, p.data.data(), sizeof(servers));
    EXPECT_EQ(165, +servers[0].wKindID);
    EXPECT_EQ(2, +servers[0].wSortID);
    EXPECT_EQ(room->GetPort(), +servers[0].wServerPort);
    EXPECT_EQ(500, +servers[0].lMinEnterScore);
    EXPECT_STREQ("127.0.0.1", servers[0].szServerAddr);
    EXPECT_STREQ("百人牛牛 体验场", servers[0].szServerName);
    EXPECT_EQ(0, +servers[0].nOnLineCount);
    EXPECT_EQ(7, +servers[1].wRoomSortID);
    EXPECT_EQ(4321, +servers[1].wServerPort);
    EXPECT_EQ(12, +servers[1].nOnLineCount);
    EXPECT_STREQ("127.0.0.2", servers[1].szServerAddr);

    ASSERT_TRUE(Next(client, 100, 102));

    // The acknowledgement of another user changes nothing; the own one opens the hall.
    RecordWriter wrongAck(LOGON_ACK_SIZE);
    // The id is one too high, so it belongs to a user other than the one logged on over this link.
    // Two acknowledgements go out, but a single 100/103 is read before the answer to the security
    // request.
    wrongAck.U32(0, demo.dwUserID + 1);
    ASSERT_TRUE(client.Send(MAINID_GP_LOGON, SUBID_GP_LOGON_ACK, wrongAck.Data()));
    RecordWriter ack(LOGON_ACK_SIZE);
    ack.U32(0, demo.dwUserID);
    ASSERT_TRUE(client.Send(MAINID_GP_LOGON, SUBID_GP_LOGON_ACK, ack.Data()));
    ASSERT_TRUE(Next(client, 100, 103, &p));
    EXPECT_TRUE(p.data.empty());

    RecordWriter security(4);
    security.U32(0, demo.dwUserID);
    ASSERT_TRUE(client.Send(MAINID_GP_MOBILE, SUBID_GP_SECURITY_INFO, security.Data()));
    ASSERT_TRUE(Next(client, 5, 508, &p));
    // The text read next starts at byte 24, so at least 25 bytes are needed for even an empty text
    // with its end mark.
    ASSERT_GE(p.data.size(), 25u);
    EXPECT_EQ("", Text(p.data, 24, 33));

    // Everything the client sent is in the server's log, in order, bound to the user once known.
    const std::vector<ReceivedMessage> log = lobby->GetReceived();
    // The four are the logon, the wrong acknowledgement, the right one and the security request: a
    // message that changes nothing is logged as well.
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ(117u, log[0].data.size());
    // The logon itself arrives before the link belongs to a user, hence id 0; the last request
    // carries the id the logon gave the link.
    EXPECT_EQ(0u, log[0].dwUserID);
    EXPECT_EQ(demo.dwUserID, log[3].dwUserID);
    EXPECT_EQ(lobby->FindUserConnection(demo.dwUserID), log[3].conn);
}

TEST_F(LobbyServerTest, OnlineCountFollowsTheRoom) {
    RawTestClient player;
    // The player goes straight to the room and does not touch the lobby, so the count of 1 can
    // reach the lobby's records from the room alone.
    ASSERT_TRUE(player.Connect("127.0.0.1", room->GetPort()));
    ASSERT_TRUE(player.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(10002, "123456")));
    ASSERT_TRUE(player.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));

    const std::vector<tagGameServer> servers = lobby->GetServerRecords();
    ASSERT_EQ(2u, servers.size());
    EXPECT_EQ(1, +servers[0].nOnLineCount);
    // The kind record is read as raw bytes, its online count being the little-endian DWORD at
    // offset 8. The pointer is used up within this one expression, so it stays valid even if
    // GetKindRecords returns a temporary.
    EXPECT_EQ(1u, ReadDwordLE(reinterpret_cast<const BYTE*>(&lobby->GetKindRecords()[0]) + 8));
}

// The last case shows that account names are matched by case: DEMO01 is unknown although demo01
// exists. The unknown name and the wrong password carry different codes and texts.
TEST_F(LobbyServerTest, RefusedLogonsCarryCodeAndText) {
    struct Case {
        const char* account;
        const char* password;
        DWORD code;
        const char* text;
    } cases[] = {
        {"nobody1", "123456", LOGON_ERROR_UNKNOWN_ACCOUNT, "账号不存在，请先注册！"},
        {"demo01", "654321", LOGON_ERROR_WRONG_PASSWORD, "密码错误，请重新输入！"},
        {"DEMO01", "123456", LOGON_ERROR_UNKNOWN_ACCOUNT, "账号不存在，请先注册！"},
    };
    lobby->GetSessions().GetGuard().SetRules(NoWaits());  // how fast: the access tests
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        // Each case needs a link of its own, because the refusal at the end of the case closes it.
        RawTestClient client;
        Connect(client);
        ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(c.account, c.password)));
        ClientPacket p;
        ASSERT_TRUE(Next(client, 100, 101, &p));
        EXPECT_EQ(c.code, U32(p.data, 0));
        EXPECT_EQ(c.text, Text(p.data, 4, p.data.size()));
        EXPECT_EQ(0, p.data.back());  // the text ends inside the payload
        // A refused logon ends the link: one guess a link.
        EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
    }
    // The right password logs on.
    RawTestClient client;
    // demo01 was refused once above with a wrong password; that must not stand in the way of the
    // right one.
    Connect(client);
    ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
    EXPECT_TRUE(Next(client, 100, 100));
}

TEST_F(LobbyServerTest, RegistrationLogsTheNewUserOn) {
    RawTestClient client;
    Connect(client);
    const std::string pass = Digest("abc123");
    // Unlike LogonRequest, which is given the plain password, RegisterRequest is given digests,
    // the same one twice.
    ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, RegisterRequest("player7", pass, pass, 12)));

    ClientPacket p;
    ASSERT_TRUE(Next(client, 100, 107, &p));
    ASSERT_EQ(71u, p.data.size());
    const DWORD dwUserID = U32(p.data, 0);
    EXPECT_EQ(1, p.data[37]);  // a normal account
    // After the registration answer (100/107) the usual logon answer follows on the same link
    // without a logon request, and it must name the same user id.
    ASSERT_TRUE(Next(client, 100, 100, &p));
    EXPECT_EQ(dwUserID, U32(p.data, 3));
    EXPECT_EQ(11, U16(p.data, 0));  // face 12 (the client's rare rounding case) kept in range
    EXPECT_EQ("player7", Text(p.data, 35, 32));
    // WaitFor passes over the type, kind and server lists, which the logon test already examines.
    EXPECT_TRUE(client.WaitFor(100, 102, nullptr, kWaitMs));

    Account created;
    ASSERT_TRUE(store.FindAccount("player7", &created));
    EXPECT_EQ(dwUserID, created.dwUserID);
    EXPECT_EQ(1, created.cbGender);

    // A second connection logs on with the password; registering the name again is refused.
    RawTestClient again;
    Connect(again);
    // This passes only if the plain text given here and the digest given at registration come to
    // the same password.
    ASSERT_TRUE(again.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("player7", "abc123")));
    ASSERT_TRUE(Next(again, 100, 100, &p));
    EXPECT_EQ(dwUserID, U32(p.data, 3));
    ASSERT_TRUE(again.WaitFor(100, 102, nullptr, kWaitMs));
    // The link is already logged on when it asks to register. The password is the account's own,
    // so the taken name is what gets it refused.
    ASSERT_TRUE(again.Send(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, RegisterRequest("player7", pass, pass)));
    ASSERT_TRUE(Next(again, 100, 101, &p));
    EXPECT_EQ(LOGON_ERROR_ACCOUNT_TAKEN, U32(p.data, 0));
    EXPECT_EQ("该账号已被注册，请换一个账号！", Text(p.data, 4, 200));
}

TEST_F(LobbyServerTest, RegistrationChecks) {
    const std::string good = Digest("abc123");
    std::string upper = good;
    // Both password fields carry this altered digest in its case below, so they agree with each
    // other and the capital letter is what gets it refused.
    upper[0] = 'E';
    struct Case {
        const char* account;
        std::string first;
        std::string second;
        DWORD code;
    } cases[] = {
        {"abcde", good, good, LOGON_ERROR_BAD_ACCOUNT},               // 5 characters
        {"abcdefghijklmnopq", good, good, LOGON_ERROR_BAD_ACCOUNT},   // 17 characters
        {"abc_def", good, good, LOGON_ERROR_BAD_ACCOUNT},             // not a letter or digit
        {"玩家一二", good, good, LOGON_ERROR_BAD_ACCOUNT},
        {"", good, good, LOGON_ERROR_BAD_ACCOUNT},
        {"player8", good, Digest("abc124"), LOGON_ERROR_BAD_PASSWORD},  // the two digests differ
        {"player8", "123456", "123456", LOGON_ERROR_BAD_PASSWORD},      // not a digest
        {"player8", upper, upper, LOGON_ERROR_BAD_PASSWORD},
        {"demo02", good, good, LOGON_ERROR_ACCOUNT_TAKEN},
    };
    // One link serves all the cases: a refused registration, unlike a refused logon, leaves the
    // connection open for the next try.
    RawTestClient client;
    Connect(client);
    const size_t nAccounts = store.GetAccountCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, RegisterRequest(c.account, c.first, c.second)));
        ClientPacket p;
        ASSERT_TRUE(Next(client, 100, 101, &p));
        EXPECT_EQ(c.code, U32(p.data, 0));
        EXPECT_FALSE(Text(p.data, 4, 200).empty());
    }
    // The same count as before the loop shows that none of the nine refusals left an account
    // behind.
    EXPECT_EQ(nAccounts, store.GetAccountCount());
    // 6 and 16 characters pass.
    for (const char* account : {"abc123", "abcdefghij123456"}) {
        // The names sit on the two limits: 6 characters, and 10 letters with 6 digits for 16. The
        // refused ones above lie one step outside, at 5 and 17.
        ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, RegisterRequest(account, good, good)));
        EXPECT_TRUE(Next(client, 100, 107)) << account;
        // The first answer is read to its end, so that the second registration finds its own
        // 100/107 and not the rest of the first.
        EXPECT_TRUE(client.WaitFor(100, 102, nullptr, kWaitMs));
    }
}

TEST_F(LobbyServerTest, MalformedRequestClosesTheConnection) {
    RawTestClient client;
    Connect(client);
    std::vector<BYTE> request = LogonRequest("demo01", "123456");
    // The full request is 117 bytes, as the logon test sees in the server's log. One byte short,
    // it gets no refusal text; the link is closed.
    request.pop_back();  // 116 bytes
    ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, request));
    EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
    // The client seeing the close is one side of it; this waits until the server has let go of the
    // connection too.
    EXPECT_TRUE(lobby->WaitForConnectionCount(0, kWaitMs));
}

TEST_F(LobbyServerTest, EnterRoomHandOver) {
    RawTestClient client;
    Connect(client);
    LogOn(client);
    const ConnId conn = lobby->FindUserConnection(10001);
    // An id of 0 stands for no connection, so this makes sure the logon was bound to user 10001,
    // which is demo01.
    ASSERT_NE(0u, conn);
    ASSERT_TRUE(lobby->SendEnterRoom(conn, 165, 1, "127.0.0.1", room->GetPort()));
    ClientPacket p;
    ASSERT_TRUE(Next(client, 100, 106, &p));
    EXPECT_EQ(165, U16(p.data, 0));
    // The three numbers come back at bytes 0, 4 and 14 and the address at byte 28, each one as
    // passed to SendEnterRoom.
    EXPECT_EQ(1, U16(p.data, 4));
    EXPECT_EQ(room->GetPort(), U16(p.data, 14));
    EXPECT_EQ("127.0.0.1", Text(p.data, 28, 32));
}

TEST_F(LobbyServerTest, KeepAliveIsEchoedAndLogged) {
    RawTestClient client;
    Connect(client);
    LogOn(client);
    const ConnId conn = lobby->FindUserConnection(10001);
    const BYTE payload[5] = {9, 8, 7, 6, 5};
    ASSERT_TRUE(lobby->SendKeepAlive(conn, payload, sizeof(payload)));
    ClientPacket p;
    // This Receive is also what lets the client see the keep-alive and answer it, so it has to
    // come before the count is read. The timeout shows that the packet was not handed to the test.
    EXPECT_EQ(RecvResult::Timeout, client.Receive(p, 100));  // answered, not delivered
    EXPECT_EQ(1u, client.GetKeepAlivesAnswered());
    ReceivedMessage echo;
    // Keep-alives travel as main 0, sub 1. The five bytes must come back unchanged, which ties the
    // echo to this very keep-alive.
    ASSERT_TRUE(lobby->WaitForReceived(conn, 0, 1, kWaitMs, &echo));
    EXPECT_EQ(std::vector<BYTE>(payload, payload + 5), echo.data);
}

TEST_F(LobbyServerTest, PeriodicKeepAliveDropsASilentClient) {
    RawTestClient answering, silent;
    Connect(answering);
    Connect(silent);
    LogOn(answering);
    LogOn(silent, "demo02");
    // Switched off after the logon, so that the silence concerns keep-alives alone and the client
    // is otherwise an ordinary logged-on user.
    silent.SetAutoKeepAlive(false);
    // Three missed keep-alives drop a client: 450 ms, so a loaded machine that leaves the
    // answering client unscheduled for a while does not drop it too.
    lobby->SetKeepAliveInterval(150);

    // Both are read in turn, so the answering one answers while the silent one is dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    size_t nPings = 0;
    bool bSilentClosed = false;
    // The loop needs both results: the silent client closed and five answers from the other. At
    // 150 ms apart, the drop is due after about 450 ms and the fifth answer after about 750 ms, so
    // the answering client is watched beyond the point where the silent one went. The deadline
    // ends the loop if either fails to come.
    while ((!bSilentClosed || answering.GetKeepAlivesAnswered() < 5) && std::chrono::steady_clock::now() < deadline) {
        ClientPacket p;
        answering.Receive(p, 5);
        // Once closed, the silent client is not read again; another result would overwrite the
        // flag.
        if (bSilentClosed) continue;
        const RecvResult result = silent.Receive(p, 5);
        // With automatic answers off, a keep-alive is delivered like any other packet, so it can
        // be counted. At least one must be seen, otherwise the close would prove nothing about
        // missed keep-alives.
        if (result == RecvResult::Packet && p.wMainCmdID == 0 && p.wSubCmdID == 1 && p.data.size() == 4) ++nPings;
        bSilentClosed = result == RecvResult::Closed;
    }
    EXPECT_TRUE(bSilentClosed);
    EXPECT_GE(nPings, 1u);
    // The answering client has seen more keep-alives than the drop limit and is still there.
    EXPECT_GE(answering.GetKeepAlivesAnswered(), 5u);
    EXPECT_TRUE(answering.IsConnected());
    EXPECT_TRUE(lobby->WaitForConnectionCount(1, kWaitMs));
}

TEST_F(LobbyServerTest, BrokenPacketsAreRefusedByTheClient) {
    for (BrokenPacket kind : {BrokenPacket::BadCheckCode, BrokenPacket::BadKind, BrokenPacket::SizeTooSmall,
                              BrokenPacket::SizeTooLarge}) {
        SCOPED_TRACE(static_cast<int>(kind));
        RawTestClient client;
        Connect(client);
        LogOn(client);
        const ConnId conn = lobby->FindUserConnection(10001);
        ASSERT_TRUE(lobby->SendBrokenPacket(conn, kind));
        ClientPacket p;
        // Invalid is the client's own verdict on the packet; a mere Closed or Timeout would mean
        // that it had not noticed the damage.
        EXPECT_EQ(RecvResult::Invalid, client.Receive(p, kWaitMs));
        // The next round logs on as the same user and looks up his connection by user id. Waiting
        // for 0 keeps it from finding the old one.
        EXPECT_TRUE(lobby->WaitForConnectionCount(0, kWaitMs));
    }
}

TEST_F(LobbyServerTest, DroppedConnectionIsSeenClosed) {
    RawTestClient client;
    Connect(client);
    LogOn(client);
    ASSERT_TRUE(lobby->DropConnection(lobby->FindUserConnection(10001)));
    EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
    // An id that belongs to no connection is reported as false.
    EXPECT_FALSE(lobby->DropConnection(12345));
}

TEST_F(LobbyServerTest, StalledServerAnswersAfterRelease) {
    RawTestClient client;
    Connect(client);
    LogOn(client);
    lobby->SetStalled(true);
    RecordWriter ack(LOGON_ACK_SIZE);
    ack.U32(0, 10001);
    ASSERT_TRUE(client.Send(MAINID_GP_LOGON, SUBID_GP_LOGON_ACK, ack.Data()));
    ClientPacket p;
    // The client's send succeeded, but the stalled lobby leaves the request unread, so nothing
    // comes back within 200 ms.
    EXPECT_EQ(RecvResult::Timeout, client.Receive(p, 200));
    EXPECT_EQ(1u, lobby->GetReceived().size());  // the logon only: nothing read since
    lobby->SetStalled(false);
    // The request was not lost during the stall: it is answered after the release without being
    // sent again.
    EXPECT_TRUE(Next(client, 100, 103));
}

// The rank lists need no logon, so anyone may ask for them as often as he likes: the lobby reads
// them from the store at most once per kRankListLifetime on its clock. A flood from 31 machines
// within that while gets the lists of that one read, though a player registers and players grow
// rich meanwhile (a second read would show them). The first request after the while reads the
// store again: the newcomers are in their places, each list in its order.
TEST_F(LobbyServerTest, RankListsAreReadFromTheStoreOncePerLifetimeHoweverManyAsk) {
    // Atomic because the lobby reads the clock while it serves requests and the test thread moves
    // it. Time stands still unless the test changes this offset, so a slow flood cannot run past
    // the lifetime.
    std::atomic<long long> nOffsetMs{0};
    const PacketServer::Clock::time_point start = PacketServer::Clock::now();
    lobby->SetClock([&] { return start + std::chrono::milliseconds(nOffsetMs.load()); });
    const WORD kAsks[][2] = {{MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK}, {MAINID_GP_MOBILE, SUBID_GP_RANK_LIST}};
    const auto ask = [&](RawTestClient& link, size_t nKind) {
        ClientPacket p;
        // A fatal assertion cannot be used in a function that returns a value. A failed request
        // gives two marker bytes instead, which match no rank answer in size or content.
        if (!link.Send(kAsks[nKind][0], kAsks[nKind][1]) || !link.WaitFor(kAsks[nKind][0], kAsks[nKind][1], &p, kWaitMs))
            return std::vector<BYTE>{0xBA, 0xD0};
        return p.data;
    };
    RawTestClient asker;
    Connect(asker);
    // This first request makes the lobby read the store at offset 0; the lifetime counts from
    // here.
    const std::vector<BYTE> read = ask(asker, 0);
    // Six records are two lists of three accounts each, after a two-byte count.
    ASSERT_EQ(2 + 6 * RANK_ITEM_SIZE, read.size());

    Account newcomer;
    const std::string pass = Digest("abc123");
    ASSERT_EQ(RegisterCheck::Ok, store.Register("richer01", pass, pass, "新来的富翁", 1, 0, &newcomer));
    ASSERT_TRUE(store.SetBankScore(newcomer.dwUserID, 5000000));
    // The newcomer leads by bank and user 10003 by bank and games together, so a second read would
    // change both lists.
    ASSERT_TRUE(store.SetGameScore(10003, 163, 9000000));

    const size_t kMachines = 31, kLinksEach = 4, kRounds = 4;
    std::vector<std::unique_ptr<RawTestClient>> links;
    for (size_t m = 0; m < kMachines; ++m)
        for (size_t k = 0; k < kLinksEach; ++k) {
            links.emplace_back(new RawTestClient());
            ASSERT_TRUE(links.back()->Connect("127.0.0.1", lobby->GetPort(), kWaitMs, "127.0.1." + std::to_string(m + 1)));
        }
    const auto t0 = std::chrono::steady_clock::now();
    size_t nAnswers = 0, nSame = 0;
    for (size_t r = 0; r < kRounds; ++r) {
        // Every link sends before any answer is read, so the requests pile up at the lobby. Rounds
        // alternate between the two request kinds, which must carry the same payload.
        for (auto& link : links) ASSERT_TRUE(link->Send(kAsks[r % 2][0], kAsks[r % 2][1]));
        for (auto& link : links) {
            ClientPacket p;
            // A missing answer is passed over and shows up in the total below, where 124 links
            // times 4 rounds make 496.
            if (!link->WaitFor(kAsks[r % 2][0], kAsks[r % 2][1], &p, kWaitMs)) continue;
            ++nAnswers;
            if (p.data == read) ++nSame;
        }
    }
    const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("[ figures  ] %zu rank lists to %zu links from %zu machines in %.0f ms\n", nAnswers, links.size(),
                kMachines, dMs);
    EXPECT_EQ(links.size() * kRounds, nAnswers);
    EXPECT_EQ(nAnswers, nSame) << "answers with lists read again within the while";
    EXPECT_EQ(read, lobby->BuildRankPayload());

    // One millisecond short of the lifetime the old lists still come back; at exactly the lifetime
    // the store is read again.
    nOffsetMs = (LobbyServer::kRankListLifetime - std::chrono::milliseconds(1)).count();
    EXPECT_EQ(read, ask(asker, 1));
    nOffsetMs = std::chrono::milliseconds(LobbyServer::kRankListLifetime).count();
    const std::vector<BYTE> lists = ask(asker, 1);
    ASSERT_EQ(2 + 8 * RANK_ITEM_SIZE, lists.size());
    EXPECT_EQ(8, U16(lists, 0));
    Account demo03;
    ASSERT_TRUE(store.FindUser(10003, &demo03));
    const struct {
        WORD wList;
        size_t nIndex;  // place in the whole answer
        DWORD dwGameID;
        int64 lValue;
    } expected[] = {
        {0, 0, newcomer.dwGameID, 5000000},
        {1, 4, demo03.dwGameID, demo03.lBankScore + 9000000},
        {1, 5, newcomer.dwGameID, 5000000},
    };
    // Within a record the list number is at byte 4, the name at 6 (32 bytes), the value at 38 and
    // the game id at 46, both 8 bytes wide. With four accounts in each list, list 1 starts at
    // index 4, where user 10003 stands ahead of the newcomer.
    for (const auto& e : expected) {
        const size_t off = 2 + e.nIndex * RANK_ITEM_SIZE;
        EXPECT_EQ(e.wList, U16(lists, off + 4)) << e.nIndex;
        EXPECT_EQ(e.lValue, I64(lists, off + 38)) << e.nIndex;
        EXPECT_EQ(int64(e.dwGameID), I64(lists, off + 46)) << e.nIndex;
    }
    EXPECT_EQ("新来的富翁", Text(lists, 2 + 6, 32));
    for (size_t i = 1; i < 8; ++i) {
        const size_t off = 2 + i * RANK_ITEM_SIZE;
        // The record before this one ends list 0, so neither its list number nor its value can be
        // compared with this one. Within a list equal values are allowed.
        if (i == 4) continue;  // list 1 starts
        EXPECT_EQ(U16(lists, off - RANK_ITEM_SIZE + 4), U16(lists, off + 4)) << i;
        EXPECT_GE(I64(lists, off - RANK_ITEM_SIZE + 38), I64(lists, off + 38)) << i;
    }
    // An old link and the other request kind get the new lists as well: the lobby holds one copy
    // for everyone.
    EXPECT_EQ(lists, ask(*links.front(), 0));
    EXPECT_EQ(lists, lobby->BuildRankPayload());
}

TEST(LobbyServerStart, OnlyLoopbackAddresses) {
    ledgertest::AuditedStore store;
    LobbyServer lobby(store);
    std::string error;
    EXPECT_FALSE(lobby.Start("10.0.0.1", 0, &error));
    EXPECT_FALSE(error.empty());
    // The name is refused although it commonly stands for a loopback address; the address has to
    // be given in numbers.
    EXPECT_FALSE(lobby.Start("localhost", 0));
    ASSERT_TRUE(lobby.Start("127.0.0.3", 0));
    EXPECT_EQ("127.0.0.3", lobby.GetAddress());
    EXPECT_FALSE(lobby.Start("127.0.0.3", 0));  // already running
    lobby.Stop();
    // Stopping a lobby that has already stopped does nothing.
    lobby.Stop();
    EXPECT_FALSE(lobby.IsRunning());
}

}  // namespace
