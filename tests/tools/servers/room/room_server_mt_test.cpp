// The loopback room server, spoken to over 127.0.0.1 by bare clients of the packet protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "RoomServer.h"
#include "UserManager.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

// Runs a real RoomServer on a loopback port and checks the packets it sends, byte by byte and in
// order. The fixture starts the room on a store of demo accounts; a test then logs bare clients
// on, sends requests and reads what each client is told. Next demands that the very next packet is
// the expected one, so a stray broadcast fails the test, while WaitFor passes over packets until
// the wanted one comes. For that reason each test must read off the announcements of earlier steps
// before it checks a later one.
const DWORD kUserA = 10001;  // demo01
const DWORD kUserB = 10002;  // demo02

// Table, chair and status lie at offsets 4, 6 and 8 behind the user id. The tests compare the
// whole record, so its length counts as well as its fields.
std::vector<BYTE> StatusRecord(DWORD dwUserID, WORD wTable, WORD wChair, BYTE cbStatus) {
    RecordWriter r(USER_STATUS_SIZE);
    r.U32(0, dwUserID).U16(4, wTable).U16(6, wChair).U8(8, cbStatus);
    return r.Data();
}

class RoomServerTest : public ::testing::Test {
protected:
    // The tests rely on these sizes: with 3 tables of 4 chairs, table 3 and chair 4 are the first
    // that do not exist, and the scene bytes 1, 2, 3 come back in the scene test.
    void SetUp() override {
        store.AddDemoAccounts();
        config.wKindID = 163;
        config.wTableCount = 3;
        config.wChairCount = 4;
        config.sceneData = {1, 2, 3};
        StartRoom();
    }

    // May be called again after a change to config: the new room replaces the one SetUp started.
    // Port 0 lets the system choose a free port, so clients must ask GetPort each time rather than
    // keep an earlier number.
    void StartRoom() {
        room.reset(new RoomServer(store, config, &sessions));
        std::string error;
        ASSERT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
    }

    // Connects and logs on; the whole logon answer is read.
    void LogOn(RawTestClient& client, DWORD dwUserID) {
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // of the same test may merely follow from this one.
        ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "123456")));
        // Waiting for the finish packet also consumes the configuration, the user records and the
        // table list before it, so that the next packet read is news from after the logon.
        ASSERT_TRUE(client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
    }

    // The next packet must be the status (3,102) of that user.
    void ExpectStatus(RawTestClient& client, DWORD dwUserID, WORD wTable, WORD wChair, BYTE cbStatus) {
        // Strict on purpose: a status of another user, or any other packet arriving first, fails
        // here. Use a WaitFor loop where other users' statuses may come in between.
        ClientPacket p;
        ASSERT_TRUE(Next(client, MAINID_GR_USER, SUBID_GR_USER_STATUS, &p));
        EXPECT_EQ(StatusRecord(dwUserID, wTable, wChair, cbStatus), p.data);
    }

    // The text of a refusal starts at offset 4, and the record must end with the string's zero
    // byte.
    void ExpectSitFailed(RawTestClient& client, const std::string& text) {
        ClientPacket p;
        ASSERT_TRUE(Next(client, MAINID_GR_USER, SUBID_GR_SIT_FAILED, &p));
        EXPECT_EQ(text, Text(p.data, 4, p.data.size()));
        EXPECT_EQ(0, p.data.back());
    }

    // The room is given the store and the sessions, so it is declared after them: members are
    // destroyed in reverse order, and the room goes while both still exist.
    ledgertest::AuditedStore store;
    Sessions sessions;  // what a lobby of the process would open
    RoomConfig config;
    std::unique_ptr<RoomServer> room;
};

// The user-come record as the client reads it: the head and the nickname block.
struct UserCome {
    tagUserInfoHead head;
    std::string nickName;
};

// Behind the fixed head come blocks of a 2-byte size, a 2-byte type and the data. The walk keeps
// the nickname and steps over other types; data shorter than the head gives a zeroed head and an
// empty name, which match no demo user.
UserCome ReadUserCome(const std::vector<BYTE>& data) {
    UserCome come;
    std::memset(&come.head, 0, sizeof(come.head));
    if (data.size() < sizeof(tagUserInfoHead)) return come;
    std::memcpy(&come.head, data.data(), sizeof(come.head));
    size_t off = sizeof(tagUserInfoHead);
    while (off + 4 <= data.size()) {
        const WORD wSize = U16(data, off);
        const WORD wType = U16(data, off + 2);
        // Type 0 ends the list, and so does a block that claims more than is left: with 10 bytes
        // remaining, a size of 8 would need 12, so nothing is read past the end.
        if (wType == 0 || off + 4 + wSize > data.size()) break;
        if (wType == DTP_USER_NICKNAME) come.nickName = Text(data, off + 4, wSize);
        // The size counts the data alone, so the 4 bytes of the block's own header are added: a
        // block of size 12 moves the offset by 16.
        off += 4 + wSize;
    }
    return come;
}

TEST_F(RoomServerTest, LogonSendsConfigurationOwnUserAndTables) {
    RawTestClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
    // Sent by hand rather than through LogOn, which would swallow the very packets whose order is
    // checked here.
    ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kUserA, "123456")));

    ClientPacket p;
    ASSERT_TRUE(Next(client, 1, 100));
    ASSERT_TRUE(Next(client, 2, 101, &p));
    // Ten bytes in all, of which the test checks the table count and the chair count from SetUp.
    ASSERT_EQ(10u, p.data.size());
    EXPECT_EQ(3, U16(p.data, 0));
    EXPECT_EQ(4, U16(p.data, 2));

    ASSERT_TRUE(Next(client, 3, 100, &p));
    const UserCome own = ReadUserCome(p.data);
    Account demo;
    ASSERT_TRUE(store.FindUser(kUserA, &demo));
    // The unary plus hands EXPECT_EQ a temporary value instead of a reference into the wire
    // record, and makes a byte such as the status compare and print as a number.
    EXPECT_EQ(kUserA, +own.head.dwUserID);
    EXPECT_EQ(demo.dwGameID, +own.head.dwGameID);
    EXPECT_EQ(0xFFFF, +own.head.wTableID);
    EXPECT_EQ(0xFFFF, +own.head.wChairID);
    EXPECT_EQ(US_FREE, +own.head.cbUserStatus);
    EXPECT_EQ(AccountStore::kDefaultStartScore, +own.head.lScore);  // first visit to this kind
    EXPECT_EQ(demo.lBankScore, +own.head.lBankScore);
    EXPECT_EQ("演示玩家一", own.nickName);

    ASSERT_TRUE(Next(client, 4, 100, &p));
    // A 2-byte count, then two bytes for each of the 3 tables: 8 bytes.
    ASSERT_EQ(2u + 2 * 3, p.data.size());
    EXPECT_EQ(3, U16(p.data, 0));
    ASSERT_TRUE(Next(client, 1, 102));
    EXPECT_EQ(1u, room->GetUserCount());
}

TEST_F(RoomServerTest, OtherUsersComeAndLeave) {
    RawTestClient a, b;
    LogOn(a, kUserA);
    ASSERT_TRUE(b.Connect("127.0.0.1", room->GetPort()));
    ASSERT_TRUE(b.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kUserB, "123456")));

    // The newcomer gets itself first, then the users already there.
    ClientPacket p;
    // WaitFor steps over the configuration packets; from here on Next pins the order: himself, the
    // others, the tables, the finish.
    ASSERT_TRUE(b.WaitFor(3, 100, &p, kWaitMs));
    EXPECT_EQ(kUserB, +ReadUserCome(p.data).head.dwUserID);
    ASSERT_TRUE(Next(b, 3, 100, &p));
    EXPECT_EQ(kUserA, +ReadUserCome(p.data).head.dwUserID);
    EXPECT_EQ("演示玩家一", ReadUserCome(p.data).nickName);
    ASSERT_TRUE(Next(b, 4, 100));
    ASSERT_TRUE(Next(b, 1, 102));

    // The one already there hears of the newcomer.
    ASSERT_TRUE(Next(a, 3, 100, &p));
    EXPECT_EQ(kUserB, +ReadUserCome(p.data).head.dwUserID);
    EXPECT_EQ("演示玩家二", ReadUserCome(p.data).nickName);

    // The client closes its link without any request. The others must then hear US_NULL with no
    // seat, which differs from the US_FREE sent when a user leaves his game but stays in the room.
    a.Close();
    ExpectStatus(b, kUserA, 0xFFFF, 0xFFFF, US_NULL);
    EXPECT_EQ(1u, room->GetUserCount());
}

TEST_F(RoomServerTest, RefusedLogons) {
    struct Case {
        DWORD dwUserID;
        const char* password;
    } cases[] = {{kUserA, "654321"}, {99999, "123456"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwUserID);
        RawTestClient client;
        ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(c.dwUserID, c.password)));
        ClientPacket p;
        ASSERT_TRUE(Next(client, 1, 101, &p));
        EXPECT_EQ(ROOM_ERROR_BAD_LOGON, U16(p.data, 0));
        EXPECT_EQ("房间登录失败，请重新登录！", Text(p.data, 2, p.data.size()));
        EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
    }
    EXPECT_EQ(0u, room->GetUserCount());
}

TEST_F(RoomServerTest, ScoreBelowTheMinimumAsksForScoreCollection) {
    // One more than a first visit is granted, so the user falls short by exactly 1. SetUp has
    // already started a room, hence the restart to apply the new minimum.
    config.lMinEnterScore = AccountStore::kDefaultStartScore + 1;
    StartRoom();
    RawTestClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
    ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kUserA, "123456")));
    ClientPacket p;
    ASSERT_TRUE(Next(client, 1, 101, &p));
    EXPECT_EQ(ROOM_ERROR_NO_SCORE, U16(p.data, 0));
    // This refusal carries its code with an empty text, unlike a bad logon.
    EXPECT_EQ("", Text(p.data, 2, p.data.size()));

    // With enough score the same user gets in.
    ASSERT_TRUE(store.SetGameScore(kUserA, 163, AccountStore::kDefaultStartScore + 1));
    RawTestClient again;
    LogOn(again, kUserA);
    EXPECT_EQ(1u, room->GetUserCount());
}

// The digest of the empty password, which the client sends after a registration (it forgets the
// password), opens the room only with that registration's ticket: for that user, from that
// address, one room connection at a time (his next entry takes it again), never in place of his
// own connection, for as long as his session lives (after the lobby link that registered him
// closes, as a mistyped bank password closes it, and past ten minutes), and no longer; never once
// he logs on with his password. A refused attempt leaves him in his seat.
TEST_F(RoomServerTest, TheRegistrationsTicketOpensTheRoomToItsOwnClientOnly) {
    sessions.GetGuard().SetRules(NoWaits());  // the refusals count as guesses: how fast, the access tests
    // The sessions read this variable as their clock, so the test passes minutes or a whole
    // session lifetime by adding to it, without waiting.
    Sessions::Clock::time_point now = Sessions::Clock::now();
    sessions.SetClock([&] { return now; });
    // The lobby shares the store and the sessions with the room; through them a registration made
    // here can open the room there.
    LobbyServer lobby(store, &sessions);
    ASSERT_TRUE(lobby.Start("127.0.0.1", 0));
    // Serves logons and registrations alike, as both end with the same finish packet. The link
    // stays open for as long as the caller's client lives, which matters where a test closes it
    // deliberately.
    auto lobbyLogOn = [&](RawTestClient& link, const std::vector<BYTE>& request, WORD wSub) {
        ASSERT_TRUE(link.Connect("127.0.0.1", lobby.GetPort()));
        ASSERT_TRUE(link.Send(MAINID_MB_LOGON, wSub, request));
        ASSERT_TRUE(link.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    };
    auto registerNew = [&](RawTestClient& link, const std::string& account, const std::string& device = std::string()) {
        lobbyLogOn(link, RegisterRequest(account, Digest("pw1234"), Digest("pw1234"), 3, 1, device),
                   SUBID_MB_REGISTER_ACCOUNTS);
        Account created;
        EXPECT_TRUE(store.FindAccount(account, &created));
        return created.dwUserID;
    };
    // A room logon with the empty password's digest: whether it opens the room.
    auto enter = [&](RawTestClient& client, DWORD dwUserID, const char* pszFrom = "127.0.0.1") {
        // The request carries the digest of an empty password, and pszFrom is the address the
        // client connects from. The first packet decides: a logon error must be followed by the
        // close and gives false; otherwise the logon must run to its finish.
        EXPECT_TRUE(client.Connect("127.0.0.1", room->GetPort(), kWaitMs, pszFrom));
        EXPECT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "")));
        ClientPacket p;
        EXPECT_EQ(RecvResult::Packet, client.Receive(p, kWaitMs));
        if (p.wMainCmdID == MAINID_GR_LOGON && p.wSubCmdID == SUBID_GR_LOGON_ERROR) {
            EXPECT_EQ(ROOM_ERROR_BAD_LOGON, U16(p.data, 0));
            EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
            return false;
        }
        return client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs);
    };
    // Gives 0 for a user who is not in the room. Comparing the id before and after a refused
    // attempt shows that his old connection was not replaced.
    auto inRoomOn = [&](DWORD dwUserID) {
        RoomUser user;
        return room->GetUser(dwUserID, &user) ? user.conn : ConnId(0);
    };

    RawTestClient demoLink, newcomerLink;
    lobbyLogOn(demoLink, LogonRequest("demo02", "123456"), SUBID_MB_LOGON_ACCOUNTS);
    const DWORD kNewcomer = registerNew(newcomerLink, "newbie01");
    RawTestClient seated;
    LogOn(seated, kUserB);  // demo02 plays with his password
    {
        SCOPED_TRACE("strangers");
        RawTestClient a, b, c;
        EXPECT_FALSE(enter(a, kUserB));                   // a user logged on to the lobby
        EXPECT_FALSE(enter(b, kUserA));                   // a user without a session
        EXPECT_FALSE(enter(c, kNewcomer, "127.0.0.2"));  // the registered user, from another address
    }
    {
        SCOPED_TRACE("his own client, entering, again while in, and after leaving");
        RawTestClient first, second, third;
        ASSERT_TRUE(enter(first, kNewcomer));
        const ConnId firstConn = inRoomOn(kNewcomer);
        EXPECT_FALSE(enter(second, kNewcomer));  // never in place of his connection
        EXPECT_EQ(firstConn, inRoomOn(kNewcomer));
        first.Close();
        // Close acts on the client's side only. Without this wait the next entry could meet his
        // own connection still in the room and be refused, as the second attempt was.
        ASSERT_TRUE(room->WaitForConnectionCount(1, kWaitMs));  // demo02's
        EXPECT_TRUE(enter(third, kNewcomer));  // his next entry
    }
    // Three strangers and the one attempt made while he was in: 3 + 1 = 4. The entries that
    // succeeded add nothing.
    EXPECT_EQ(4u, sessions.GetRefusalCount());
    // demo02 was never thrown out.
    ASSERT_TRUE(seated.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 1)));
    ClientPacket status;
    do ASSERT_TRUE(seated.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, &status, kWaitMs));
    while (U32(status.data, 0) != kUserB);  // the newcomer's comings and goings come first
    EXPECT_EQ(StatusRecord(kUserB, 0, 1, US_SIT), status.data);
    // The client of his last entry went out of scope with the block above, so only demo02's
    // connection remains.
    ASSERT_TRUE(room->WaitForConnectionCount(1, kWaitMs));

    {
        SCOPED_TRACE("his whole session: a mistyped bank password closed the registering link, eleven minutes on");
        RecordWriter check(BANK_PASS_REQUEST_SIZE);
        check.U32(0, kNewcomer).Text(4, 33, Digest("mistyped"));
        ASSERT_TRUE(newcomerLink.Send(MAINID_GP_USER_SERVICE, SUBID_GP_CHECK_BANK_PASS, check.Data()));
        ASSERT_TRUE(newcomerLink.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_BANK_PASS_ERROR, nullptr, kWaitMs));
        EXPECT_EQ(RecvResult::Closed, newcomerLink.WaitForClose(kWaitMs));
        // Makes sure that the lobby has dropped the registering link before the clock moves, so
        // the late entry cannot owe its success to that link.
        ASSERT_TRUE(lobby.WaitForConnectionCount(1, kWaitMs));  // demo02's
        now += std::chrono::minutes(11);
        RawTestClient late;
        EXPECT_TRUE(enter(late, kNewcomer));
    }
    {
        SCOPED_TRACE("and no longer: the session ends unused");
        ASSERT_TRUE(room->WaitForConnectionCount(1, kWaitMs));  // demo02's
        // His lobby link and his room connection are both gone by now, so the full idle lifetime
        // passes with nothing using the session.
        now += Sessions::kIdleLifetime;
        RawTestClient idle;
        EXPECT_FALSE(enter(idle, kNewcomer));
    }
    RawTestClient laterLink;
    registerNew(laterLink, "newbie02", Digest("his phone"));
    {
        SCOPED_TRACE("his client registers another account, or logs on as another: his ticket has ended");
        Account second, third;
        RawTestClient thirdLink, otherClientLink, before, after, thirds, thirdsAgain;
        ASSERT_TRUE(store.FindAccount("newbie02", &second));
        // Entering once first shows that the ticket works, so the refusal further down comes from
        // the registration in between.
        ASSERT_TRUE(enter(before, second.dwUserID));
        before.Close();
        ASSERT_TRUE(room->WaitForConnectionCount(1, kWaitMs));  // demo02's
        registerNew(thirdLink, "newbie03", Digest("his phone"));
        ASSERT_TRUE(store.FindAccount("newbie03", &third));
        EXPECT_FALSE(enter(after, second.dwUserID));
        // Another client of the same machine (another device identifier) ends nobody's ticket.
        registerNew(otherClientLink, "newbie04", Digest("another phone"));
        // The registration of newbie04 carried a different device digest, so newbie03's ticket
        // must still open the room.
        ASSERT_TRUE(enter(thirds, third.dwUserID));
        thirds.Close();
        ASSERT_TRUE(room->WaitForConnectionCount(1, kWaitMs));
        RawTestClient demoOnHisPhone;
        std::vector<BYTE> logon = LogonRequest("demo02", "123456");
        RecordWriter device(33);
        device.Text(0, 33, Digest("his phone"));
        // The request is built without a device, so its 33-byte field is written over bytes 72 to
        // 104; this relies on that layout of the logon record.
        std::copy(device.Bytes(), device.Bytes() + 33, logon.begin() + 72);
        lobbyLogOn(demoOnHisPhone, logon, SUBID_MB_LOGON_ACCOUNTS);
        EXPECT_FALSE(enter(thirdsAgain, third.dwUserID));
    }

    // Once the newcomer logs on with his password, only that password opens the room.
    RawTestClient relogon, again, withPassword;
    lobbyLogOn(relogon, LogonRequest("newbie02", "pw1234"), SUBID_MB_LOGON_ACCOUNTS);
    Account later;
    ASSERT_TRUE(store.FindAccount("newbie02", &later));
    EXPECT_FALSE(enter(again, later.dwUserID));
    // The user just refused with the empty password gets in with the one he registered, so the
    // refusal was not about his account.
    ASSERT_TRUE(withPassword.Connect("127.0.0.1", room->GetPort()));
    ASSERT_TRUE(withPassword.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(later.dwUserID, "pw1234")));
    EXPECT_TRUE(withPassword.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs));
}

TEST_F(RoomServerTest, SittingStandingAndReady) {
    RawTestClient a, b;
    LogOn(a, kUserA);
    LogOn(b, kUserB);
    // Takes B's arrival out of A's queue; otherwise the strict check of A's own status would read
    // it first.
    ASSERT_TRUE(a.WaitFor(3, 100, nullptr, kWaitMs));  // B came

    ASSERT_TRUE(a.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 1)));
    ExpectStatus(a, kUserA, 0, 1, US_SIT);
    ExpectStatus(b, kUserA, 0, 1, US_SIT);

    // Refusals go to the asker alone: the next packet A reads after all four of them is B's
    // successful seat.
    ASSERT_TRUE(b.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 1)));
    ExpectSitFailed(b, "此位置已有玩家，请换一个位置！");
    // Tables run from 0 to 2 and chairs from 0 to 3. The last pair shows that 0xFFFF as the table
    // with a real chair is no quick entry; that takes 0xFFFF in both.
    for (const auto& seat : {std::make_pair(3, 0), std::make_pair(0, 4), std::make_pair(0xFFFF, 0)}) {
        ASSERT_TRUE(b.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(seat.first, seat.second)));
        ExpectSitFailed(b, "此位置不存在，请换一个位置！");
    }
    // Quick entry takes the first free chair.
    ASSERT_TRUE(b.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0xFFFF, 0xFFFF)));
    ExpectStatus(b, kUserB, 0, 0, US_SIT);
    ExpectStatus(a, kUserB, 0, 0, US_SIT);

    // Asking again for the own seat repeats the status (what a reconnecting client relies on).
    ASSERT_TRUE(a.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 1)));
    ExpectStatus(a, kUserA, 0, 1, US_SIT);
    ExpectStatus(b, kUserA, 0, 1, US_SIT);

    ASSERT_TRUE(a.Send(MAINID_GF_FRAME, SUBID_GF_USER_READY));
    ExpectStatus(a, kUserA, 0, 1, US_READY);
    ExpectStatus(b, kUserA, 0, 1, US_READY);

    // Moving to another chair and leaving the game.
    ASSERT_TRUE(a.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(1, 3)));
    ExpectStatus(a, kUserA, 1, 3, US_SIT);
    ASSERT_TRUE(a.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
    ExpectStatus(a, kUserA, 0xFFFF, 0xFFFF, US_FREE);
    RoomUser user;
    ASSERT_TRUE(room->GetUser(kUserA, &user));
    EXPECT_EQ(0xFFFF, user.wTableID);
}

TEST_F(RoomServerTest, TablePasswordLocksTheTableWhileOccupied) {
    RawTestClient a, b;
    LogOn(a, kUserA);
    LogOn(b, kUserB);
    ASSERT_TRUE(a.WaitFor(3, 100, nullptr, kWaitMs));

    // The first to sit down sets the password. The others hear of the lock before they hear of his
    // seat.
    ASSERT_TRUE(a.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 0, "abc")));
    ClientPacket p;
    ASSERT_TRUE(Next(b, 4, 101, &p));
    // The record is the table number in two bytes, then the lock, then the play status: table 0,
    // locked, not playing.
    EXPECT_EQ((std::vector<BYTE>{0, 0, 1, 0}), p.data);
    ExpectStatus(b, kUserA, 0, 0, US_SIT);
    EXPECT_TRUE(room->GetTables()[0].bLocked);

    ASSERT_TRUE(b.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 1, "xyz")));
    ExpectSitFailed(b, "桌子密码错误，不能坐下！");
    // Quick entry without the password passes the locked table by.
    ASSERT_TRUE(b.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0xFFFF, 0xFFFF)));
    ExpectStatus(b, kUserB, 1, 0, US_SIT);
    ASSERT_TRUE(b.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 1, "abc")));
    ExpectStatus(b, kUserB, 0, 1, US_SIT);

    ASSERT_TRUE(a.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
    ExpectStatus(b, kUserA, 0xFFFF, 0xFFFF, US_FREE);
    EXPECT_TRUE(room->GetTables()[0].bLocked);  // B still sits there
    ASSERT_TRUE(b.Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME));
    ExpectStatus(b, kUserB, 0xFFFF, 0xFFFF, US_FREE);
    // The lock lasts until the last player leaves, and here the order is reversed: first his
    // status, then the unlocked table.
    ASSERT_TRUE(Next(b, 4, 101, &p));
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0}), p.data);
}

TEST_F(RoomServerTest, SceneAndScriptedGameMessages) {
    RawTestClient a, b;
    LogOn(a, kUserA);
    LogOn(b, kUserB);
    ASSERT_TRUE(a.WaitFor(3, 100, nullptr, kWaitMs));
    ASSERT_TRUE(a.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(2, 2)));
    ExpectStatus(a, kUserA, 2, 2, US_SIT);
    ExpectStatus(b, kUserA, 2, 2, US_SIT);

    ClientPacket p;
    // The client's info asks for the scene, which comes as two packets: the game status, still 0,
    // and then the scene bytes from the configuration.
    ASSERT_TRUE(a.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()));
    ASSERT_TRUE(Next(a, 100, 100, &p));
    EXPECT_EQ((std::vector<BYTE>{0, 0}), p.data);
    ASSERT_TRUE(Next(a, 100, 101, &p));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), p.data);
    room->SetGameScene(100, {9});
    ASSERT_TRUE(a.Send(MAINID_GF_FRAME, SUBID_GF_GET_SCENE));
    ASSERT_TRUE(Next(a, 100, 100, &p));
    // The status 100 travels as two bytes, low byte first. Setting the scene changes what the next
    // request gets.
    EXPECT_EQ((std::vector<BYTE>{100, 0}), p.data);
    ASSERT_TRUE(Next(a, 100, 101, &p));
    EXPECT_EQ((std::vector<BYTE>{9}), p.data);

    // What the client sends is logged with its user; what the test sends arrives.
    const BYTE bet[8] = {100, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(a.Send(MAINID_GF_GAME, 2, bet, sizeof(bet)));
    ReceivedMessage got;
    // Send returns before the room has read the packet, so the test waits for the room's log
    // instead of looking at it at once.
    ASSERT_TRUE(room->WaitForReceived(0, MAINID_GF_GAME, 2, kWaitMs, &got));
    EXPECT_EQ(kUserA, got.dwUserID);
    EXPECT_EQ(std::vector<BYTE>(bet, bet + 8), got.data);

    const BYTE cards[3] = {0x01, 0x2D, 0x42};
    ASSERT_TRUE(room->SendToUser(kUserA, MAINID_GF_GAME, 103, cards, sizeof(cards)));
    ASSERT_TRUE(Next(a, 200, 103, &p));
    EXPECT_EQ(std::vector<BYTE>(cards, cards + 3), p.data);
    // The return value counts the users reached: only A sits at table 2, while both are in the
    // room.
    EXPECT_EQ(1u, room->SendToTable(2, MAINID_GF_GAME, 104));
    ASSERT_TRUE(Next(a, 200, 104));
    EXPECT_EQ(2u, room->SendToRoom(MAINID_GF_GAME, 105));
    ASSERT_TRUE(Next(a, 200, 105));
    ASSERT_TRUE(Next(b, 200, 105));  // B got nothing of the table's messages before
    // User 10003 never logged on here, so there is nobody to send to and the call says so.
    EXPECT_FALSE(room->SendToUser(10003, MAINID_GF_GAME, 103));

    // Setting a score must do two things: tell the room, as B's packet shows, and write the store,
    // as the read below shows.
    ASSERT_TRUE(room->SetUserScore(kUserA, 1234));
    ASSERT_TRUE(Next(b, 3, 101, &p));
    ASSERT_EQ(32u, p.data.size());
    EXPECT_EQ(kUserA, U32(p.data, 0));
    EXPECT_EQ(1234, I64(p.data, 4));
    int64 lScore = 0;
    ASSERT_TRUE(store.GetGameScore(kUserA, 163, &lScore));
    EXPECT_EQ(1234, lScore);

    ASSERT_TRUE(room->SetUserStatus(kUserA, US_PLAYING));
    ExpectStatus(b, kUserA, 2, 2, US_PLAYING);
    ASSERT_TRUE(room->SetTablePlayStatus(2, 1));
    ASSERT_TRUE(b.WaitFor(4, 101, &p, kWaitMs));
    EXPECT_EQ((std::vector<BYTE>{2, 0, 0, 1}), p.data);
}

TEST_F(RoomServerTest, SecondLogonOfAUserEndsTheFirst) {
    RawTestClient first, second;
    LogOn(first, kUserA);
    LogOn(second, kUserA);
    ClientPacket p;
    // With his password a second logon wins: the older connection is told why in a system message
    // and then closed. A registration's ticket, by contrast, may not replace a connection.
    ASSERT_TRUE(first.WaitFor(1000, 1, &p, kWaitMs));
    EXPECT_EQ(0x100, U16(p.data, 0));
    EXPECT_EQ(RecvResult::Closed, first.WaitForClose(kWaitMs));
    EXPECT_EQ(1u, room->GetUserCount());
    EXPECT_TRUE(room->WaitForConnectionCount(1, kWaitMs));
    // The user must now belong to the surviving connection; the end of the old one may not take
    // him out of the room.
    EXPECT_EQ(room->GetConnections().back(), room->FindUserConnection(kUserA));
}

TEST_F(RoomServerTest, RequestsBeforeTheLogonCloseTheConnection) {
    RawTestClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", room->GetPort()));
    // The seat exists and is free, so the missing logon is the only reason for the close.
    ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 0)));
    EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
}

TEST_F(RoomServerTest, FaultsAndKeepAliveOnOneConnection) {
    RawTestClient a, b;
    LogOn(a, kUserA);
    LogOn(b, kUserB);
    ASSERT_TRUE(a.WaitFor(3, 100, nullptr, kWaitMs));
    const ConnId connA = room->FindUserConnection(kUserA);
    const ConnId connB = room->FindUserConnection(kUserB);

    // A stalled connection neither reads nor writes; the others go on.
    ASSERT_TRUE(room->SetConnectionStalled(connA, true));
    ASSERT_TRUE(a.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(0, 0)));
    ASSERT_TRUE(b.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(1, 0)));
    ExpectStatus(b, kUserB, 1, 0, US_SIT);
    ClientPacket p;
    // Neither B's status nor an answer to A's request may arrive during the stall. B's own answer
    // above shows that the room kept serving the others.
    EXPECT_EQ(RecvResult::Timeout, a.Receive(p, 200));
    ASSERT_TRUE(room->SetConnectionStalled(connA, false));
    ExpectStatus(a, kUserB, 1, 0, US_SIT);  // queued while stalled
    ExpectStatus(a, kUserA, 0, 0, US_SIT);  // the request read after the release
    ExpectStatus(b, kUserA, 0, 0, US_SIT);

    const BYTE ping[4] = {1, 0, 0, 0};
    // The client answers a keep-alive inside Receive and does not hand it on, so the timeout that
    // follows is the expected result, and the counter and the room's log prove the answer.
    ASSERT_TRUE(room->SendToUser(kUserB, 0, 1, ping, sizeof(ping)));
    EXPECT_EQ(RecvResult::Timeout, b.Receive(p, 100));  // answered while reading, not delivered
    EXPECT_EQ(1u, b.GetKeepAlivesAnswered());
    ASSERT_TRUE(room->WaitForReceived(connB, 0, 1, kWaitMs));

    ASSERT_TRUE(room->DropConnection(connB));
    EXPECT_EQ(RecvResult::Closed, b.WaitForClose(kWaitMs));
    ExpectStatus(a, kUserB, 0xFFFF, 0xFFFF, US_NULL);
    EXPECT_EQ(1u, room->GetUserCount());

    // Comes last because A's stream cannot be used after a packet that fails its check.
    ASSERT_TRUE(room->SendBrokenPacket(connA, BrokenPacket::BadCheckCode));
    EXPECT_EQ(RecvResult::Invalid, a.Receive(p, kWaitMs));
}

}  // namespace
