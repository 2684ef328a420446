// The room server's bots: the same seed gives the same room, the bots' moves reach the clients
// as user and table messages, they keep away from real players and locked tables, a bot holds a
// locked table with its password, and the lobby counts them as online.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kUserA = 10001;  // demo01

// Field order matters: the user id comes first, so sorting these tuples orders a room's users by
// id.
typedef std::tuple<DWORD, std::string, WORD, WORD, BYTE, int64> UserState;

// Sorted so that two rooms compare equal whatever order GetUsers lists their users in.
std::vector<UserState> States(const std::vector<RoomUser>& users) {
    std::vector<UserState> out;
    for (const RoomUser& u : users)
        out.push_back(UserState(u.dwUserID, u.strNickName, u.wTableID, u.wChairID, u.cbUserStatus, u.lScore));
    std::sort(out.begin(), out.end());
    return out;
}

// The room as a client following its messages sees it: user id -> (table, chair, status).
struct ClientView {
    // An entry exists only while the user is in the room; table 0xFFFF stands for no seat.
    std::map<DWORD, std::tuple<WORD, WORD, BYTE>> users;
    std::map<WORD, std::pair<BYTE, BYTE>> tables;  // locked, play status

    // Folds one message into the picture and ignores the other kinds. The two user messages lay
    // their fields out differently: the id is at byte 4 and the seat at 16 and 18 when a user
    // comes, but at 0, 4 and 6 in a status change.
    void Apply(const ClientPacket& p) {
        if (p.wMainCmdID == MAINID_GR_USER && p.wSubCmdID == SUBID_GR_USER_COME) {
            users[U32(p.data, 4)] = std::make_tuple(U16(p.data, 16), U16(p.data, 18), p.data[20]);
        } else if (p.wMainCmdID == MAINID_GR_USER && p.wSubCmdID == SUBID_GR_USER_STATUS) {
            // US_NULL means the user has left. The entry must go, since FollowUntilEqual also
            // compares the number of users.
            if (p.data[8] == US_NULL)
                users.erase(U32(p.data, 0));
            else
                users[U32(p.data, 0)] = std::make_tuple(U16(p.data, 4), U16(p.data, 6), p.data[8]);
        } else if (p.wMainCmdID == MAINID_GR_STATUS && p.wSubCmdID == SUBID_GR_TABLE_INFO) {
            // A word with the number of tables, then two bytes for each: table 2 has its lock at
            // byte 6 and its play status at byte 7.
            for (WORD t = 0; t < U16(p.data, 0); ++t) tables[t] = std::make_pair(p.data[2 + 2 * t], p.data[3 + 2 * t]);
        } else if (p.wMainCmdID == MAINID_GR_STATUS && p.wSubCmdID == SUBID_GR_TABLE_STATUS) {
            tables[U16(p.data, 0)] = std::make_pair(p.data[2], p.data[3]);
        }
    }
};

// Tests adjust config first and then call StartRoom, which reads it anew each time; one test can
// so run several rooms with different settings on the same store.
class RoomBotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        config.wKindID = 163;
        config.wTableCount = 6;
        config.wChairCount = 4;
        config.wBotCount = 10;
        config.dwBotSeed = 42;
    }

    // Port 0 lets the system pick a free port, so rooms can run side by side. The checks are
    // EXPECTs because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<RoomServer> StartRoom() {
        std::unique_ptr<RoomServer> room(new RoomServer(store, config));
        std::string error;
        EXPECT_TRUE(RoomServer::CheckConfig(config, &error)) << error;
        EXPECT_TRUE(room->Start("127.0.0.1", 0, &error)) << error;
        return room;
    }

    // Logs on and follows the room until the logon has finished.
    void LogOn(RawTestClient& client, RoomServer& room, ClientView& view) {
        ASSERT_TRUE(client.Connect("127.0.0.1", room.GetPort()));
        ASSERT_TRUE(client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kUserA, "123456")));
        // Every packet up to and including the finish goes through the view, because the users and
        // tables already in the room are learned from these messages.
        for (;;) {
            ClientPacket p;
            ASSERT_EQ(client.Receive(p, kWaitMs), RecvResult::Packet);
            view.Apply(p);
            if (p.wMainCmdID == MAINID_GR_LOGON && p.wSubCmdID == SUBID_GR_LOGON_FINISH) break;
        }
    }

    // Reads what the room sent until the player shows at that seat.
    static ::testing::AssertionResult FollowUntilSeated(RawTestClient& client, ClientView& view, WORD wTable,
                                                        WORD wChair) {
        // The view is checked before each read, so a seat already seen returns at once without
        // waiting for another packet. A silent room ends the loop after kWaitMs, a talkative one
        // after 1000 packets.
        for (int i = 0; i < 1000; ++i) {
            auto it = view.users.find(kUserA);
            if (it != view.users.end() && std::get<0>(it->second) == wTable && std::get<1>(it->second) == wChair)
                return ::testing::AssertionSuccess();
            ClientPacket p;
            if (client.Receive(p, kWaitMs) != RecvResult::Packet) break;
            view.Apply(p);
        }
        return ::testing::AssertionFailure() << "the player did not get the seat";
    }

    // Reads what the room sent until the client's picture matches the server's.
    static ::testing::AssertionResult FollowUntilEqual(RawTestClient& client, RoomServer& room, ClientView& view) {
        // The server's state is fetched again on every pass, and packets are read only while the
        // two differ. This settles only if the room comes to rest, so call it when nothing keeps
        // moving the bots.
        for (int i = 0; i < 1000; ++i) {
            // The loop below looks up only the server's users; comparing the sizes catches someone
            // the client still shows after he left.
            bool bSame = view.users.size() == room.GetUserCount();
            for (const RoomUser& u : room.GetUsers()) {
                auto it = view.users.find(u.dwUserID);
                bSame = bSame && it != view.users.end() &&
                        it->second == std::make_tuple(u.wTableID, u.wChairID, u.cbUserStatus);
            }
            const std::vector<TableState> tables = room.GetTables();
            // Indexing the map creates a missing table as (0, 0), so a table the client was never
            // told about counts as unlocked and not playing.
            for (WORD t = 0; t < tables.size(); ++t)
                bSame = bSame &&
                        view.tables[t] == std::make_pair(BYTE(tables[t].bLocked ? 1 : 0), tables[t].cbPlayStatus);
            if (bSame) return ::testing::AssertionSuccess();
            ClientPacket p;
            if (client.Receive(p, kWaitMs) != RecvResult::Packet) break;
            view.Apply(p);
        }
        return ::testing::AssertionFailure() << "the client's room differs from the server's";
    }

    ledgertest::AuditedStore store;
    RoomConfig config;
};

TEST_F(RoomBotsTest, TheSameSeedGivesTheSameRoom) {
    std::unique_ptr<RoomServer> a = StartRoom();
    std::unique_ptr<RoomServer> b = StartRoom();
    EXPECT_GT(a->GetUserCount(), 0u);
    EXPECT_LE(a->GetUserCount(), 10u);  // some may be out of the room just now
    EXPECT_EQ(States(a->GetUsers()), States(b->GetUsers()));
    size_t nSeated = 0;
    for (const RoomUser& u : a->GetUsers()) {
        EXPECT_TRUE(u.bBot);
        EXPECT_GE(u.dwUserID, RoomServer::kFirstBotUserID);
        EXPECT_FALSE(u.strNickName.empty());
        // Adds 1 for each bot with a table.
        nSeated += u.wTableID != 0xFFFF;
    }
    EXPECT_GT(nSeated, 0u) << "the room is busy from the start";
    // StepBots returns the number of steps made. Both rooms take the same 40, so their random
    // draws should stay in line.
    EXPECT_EQ(a->StepBots(40), 40u);
    EXPECT_EQ(b->StepBots(40), 40u);
    EXPECT_EQ(States(a->GetUsers()), States(b->GetUsers()));

    // Room c also takes 40 steps, which leaves the seed as the only difference from room a.
    config.dwBotSeed = 43;
    std::unique_ptr<RoomServer> c = StartRoom();
    c->StepBots(40);
    EXPECT_NE(States(a->GetUsers()), States(c->GetUsers()));

    // No bots unless asked for.
    config.wBotCount = 0;
    std::unique_ptr<RoomServer> d = StartRoom();
    EXPECT_EQ(d->GetUserCount(), 0u);
    EXPECT_EQ(d->StepBots(5), 0u);
}

TEST_F(RoomBotsTest, ClientsFollowTheBotsWhoKeepAwayFromPlayers) {
    config.lockedTables = {{2, "8888"}};
    std::unique_ptr<RoomServer> room = StartRoom();
    RawTestClient client;
    ClientView view;
    LogOn(client, *room, view);
    ASSERT_TRUE(FollowUntilEqual(client, *room, view));
    EXPECT_EQ(view.tables[2].first, 1);

    // The player takes a free chair; no other bot joins that table afterwards.
    WORD wTable = 0xFFFF, wChair = 0xFFFF;
    // Takes the first free chair, going table by table; setting wTable ends both loops. Table 2 is
    // left out because it is locked.
    for (WORD t = 0; t < 6 && wTable == 0xFFFF; ++t) {
        for (WORD c = 0; c < 4 && wTable == 0xFFFF; ++c) {
            bool bFree = t != 2;
            for (const RoomUser& u : room->GetUsers()) bFree = bFree && !(u.wTableID == t && u.wChairID == c);
            if (bFree) wTable = t, wChair = c;
        }
    }
    ASSERT_NE(wTable, 0xFFFF);
    // Bots already at the table may stay, so they are noted before the player sits down; any other
    // bot seen there later is an error.
    std::set<DWORD> there;
    for (const RoomUser& u : room->GetUsers())
        if (u.wTableID == wTable) there.insert(u.dwUserID);
    ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(wTable, wChair)));
    // The seat must be confirmed before the bots are stepped, or one could still join a table that
    // has no player yet.
    ASSERT_TRUE(FollowUntilSeated(client, view, wTable, wChair));

    std::set<int> moves;
    int nGames = 0;
    // One step at a time, so that the rules are checked after every move and not just at the end.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(room->StepBots(1), 1u);
        for (const RoomUser& u : room->GetUsers()) {
            if (!u.bBot || u.wTableID == 0xFFFF) continue;
            if (u.wTableID == wTable) {
                EXPECT_TRUE(there.count(u.dwUserID)) << "a bot joined the player";
            }
            if (u.wTableID == 2) {
                EXPECT_TRUE(u.bPinned) << "a bot passed the lock";
            }
            moves.insert(u.cbUserStatus);
        }
        // Adds up over all steps, so a game that lasts several steps counts several times; only
        // zero or more than zero means anything.
        for (const TableState& t : room->GetTables()) nGames += t.cbPlayStatus;
    }
    EXPECT_GT(nGames, 0) << "tables of ready bots play";
    EXPECT_TRUE(moves.count(US_READY) && moves.count(US_SIT) && moves.count(US_PLAYING));
    ASSERT_TRUE(FollowUntilEqual(client, *room, view));
    EXPECT_TRUE(room->GetTables()[2].bLocked);

    // The bot at the locked table lets in only who knows the password.
    ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(2, 1, "1234")));
    // The refusal is awaited before the second try, so it can only belong to the wrong password.
    ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_SIT_FAILED, nullptr, kWaitMs));
    ASSERT_TRUE(client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(2, 1, "8888")));
    RoomUser self;
    ASSERT_TRUE(FollowUntilSeated(client, view, 2, 1));
    ASSERT_TRUE(FollowUntilEqual(client, *room, view));
    ASSERT_TRUE(room->GetUser(kUserA, &self));
    EXPECT_EQ(self.wTableID, 2);
    EXPECT_EQ(self.wChairID, 1);
}

TEST_F(RoomBotsTest, TimedMovesAndTheLobbysOnlineCount) {
    // With an interval set the room moves its bots on its own, without StepBots.
    config.nBotIntervalMs = 2;
    std::unique_ptr<RoomServer> room = StartRoom();
    RawTestClient client;
    ClientView view;
    LogOn(client, *room, view);
    // Moves come by themselves.
    ASSERT_TRUE(client.WaitFor(MAINID_GR_USER, SUBID_GR_USER_STATUS, nullptr, kWaitMs));

    // The bots must stand still here: the lobby's count and the room's are read at different
    // moments, and a bot coming or going between them would make them differ. The logged-on player
    // is in both.
    room->SetBotsActive(false);
    LobbyServer lobby(store);
    ASSERT_TRUE(lobby.AddRoom(*room, 1));
    const std::vector<tagGameServer> servers = lobby.GetServerRecords();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(servers[0].nOnLineCount), room->GetUserCount());
    lobby.ClearServerList();
}

TEST_F(RoomBotsTest, ConfigurationsTheClientCannotShowAreRefused) {
    std::string error;
    config.wBotCount = RoomServer::kMaxBots + 1;
    EXPECT_FALSE(RoomServer::CheckConfig(config, &error));
    // Back to an allowed number of bots, so that each refusal below can come only from the locked
    // tables.
    config.wBotCount = 3;
    // In turn: table 6 where the six tables are 0 to 5, the same table twice, an empty password,
    // and one of 33 characters.
    for (const std::vector<RoomConfig::LockedTable>& locked :
         std::vector<std::vector<RoomConfig::LockedTable>>{{{6, "1"}}, {{1, "1"}, {1, "2"}}, {{1, ""}},
                                                             {{1, std::string(33, 'x')}}}) {
        config.lockedTables = locked;
        EXPECT_FALSE(RoomServer::CheckConfig(config, &error));
    }
    // The limits themselves pass: the first and the last table, with passwords of 32 characters
    // and of one.
    config.lockedTables = {{0, std::string(32, 'x')}, {5, "a"}};
    EXPECT_TRUE(RoomServer::CheckConfig(config, &error)) << error;
}

}  // namespace
