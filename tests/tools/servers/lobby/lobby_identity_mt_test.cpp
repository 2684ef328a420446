// Who the lobby's user services act for: every request naming a user, sent by a stranger on
// each road a stranger has, is refused in its own failure form and logged, and changes nothing;
// the player's own fresh links, which never log on, are served.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = AccountStore::kFirstUserID;
const DWORD kDemo02 = kDemo01 + 1;  // never logs on here
const std::string kStrangerAddress = "127.0.0.2";

// One request naming a user, and how a refusal of it is answered.
struct Request {
    const char* pszName;
    WORD wMain, wSub;
    std::vector<BYTE> body;  // every field but the user's
    size_t nUserAt;          // where the user id goes
    bool bByGameID;          // the user's game id goes there instead
    WORD wRefusalMain, wRefusalSub;  // 0: no answer at all
    size_t nTextAt;                  // where the refusal's text is
};

std::vector<BYTE> UserOnly(DWORD dwUserID, size_t nSize) {
    RecordWriter r(nSize);
    r.U32(0, dwUserID);
    return r.Data();
}

class LobbyIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.AddDemoAccounts();
        ASSERT_TRUE(lobby.Start("127.0.0.1", 0));
        // demo01 plays from 127.0.0.1: his client logged on and its link has gone.
        RawTestClient logon;
        LogOn(logon, "demo01");
        logon.Close();
        Account demo03;
        ASSERT_TRUE(store.FindAccount("demo03", &demo03));
        m_strDemo03GameID = std::to_string(demo03.dwGameID);
    }

    void Connect(RawTestClient& client, const std::string& from = "") {
        ASSERT_TRUE(client.Connect("127.0.0.1", lobby.GetPort(), kWaitMs, from));
    }
    void LogOn(RawTestClient& client, const std::string& account, const std::string& from = "") {
        Connect(client, from);
        ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "123456")));
        ASSERT_TRUE(client.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    }

    // The next answer to the request for that user; for a request that is not answered, the
    // rank list asked next comes first.
    ClientPacket Answer(RawTestClient& client, const Request& request, DWORD dwUserID) {
        Account account;
        EXPECT_TRUE(store.FindUser(dwUserID, &account));
        std::vector<BYTE> body = request.body;
        WriteDwordLE(&body[request.nUserAt], request.bByGameID ? account.dwGameID : dwUserID);
        ClientPacket p;
        EXPECT_TRUE(client.Send(request.wMain, request.wSub, body));
        if (request.wRefusalMain == 0) {
            EXPECT_TRUE(client.Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK));
        }
        EXPECT_EQ(RecvResult::Packet, client.Receive(p, kWaitMs));
        return p;
    }

    // What a stranger could have changed for a user.
    struct Holdings {
        Account account;
        SignInState signIn;
        std::vector<TaskView> tasks;
        bool operator==(const Holdings& o) const {
            const Account& a = account;
            const Account& b = o.account;
            bool bTasks = tasks.size() == o.tasks.size();
            for (size_t i = 0; bTasks && i < tasks.size(); ++i)
                bTasks = tasks[i].cbStatus == o.tasks[i].cbStatus && tasks[i].nProgress == o.tasks[i].nProgress;
            return a.lBankScore == b.lBankScore && a.gameScores == b.gameScores && a.signedDays == b.signedDays &&
                   a.nPraiseDay == b.nPraiseDay && a.strBankPassMD5 == b.strBankPassMD5 &&
                   a.gifts.size() == b.gifts.size() && signIn.bSignedToday == o.signIn.bSignedToday &&
                   signIn.bPraiseTaken == o.signIn.bPraiseTaken && bTasks;
        }
    };
    Holdings HoldingsOf(DWORD dwUserID) {
        Holdings h;
        EXPECT_TRUE(store.FindUser(dwUserID, &h.account));
        EXPECT_TRUE(store.GetSignIn(dwUserID, &h.signIn));
        EXPECT_TRUE(store.GetTasks(dwUserID, &h.tasks));
        return h;
    }

    std::vector<Request> Requests() const {
        const std::string pass = Digest("123456");
        RecordWriter freeGold(FREEGOLD_REQUEST_SIZE), gameScore(SCORE_QUERY_REQUEST_SIZE);
        RecordWriter deposit(SAVE_SCORE_REQUEST_SIZE), withdrawal(TAKE_SCORE_REQUEST_SIZE), gift(GIFT_REQUEST_SIZE);
        RecordWriter passCheck(BANK_PASS_REQUEST_SIZE), passChange(BANK_PASS_REQUEST_SIZE);
        RecordWriter taskReward(TASK_REWARD_REQUEST_SIZE);
        freeGold.Text(0, 33, Digest("device"));
        gameScore.U16(4, 163);
        deposit.U16(4, 163).I64(6, 1000);
        withdrawal.U16(4, 163).I64(6, 1000).Text(14, 66, pass);
        gift.I64(5, 100000).Text(13, 33, pass).Text(46, 65, m_strDemo03GameID);
        passCheck.Text(4, 33, pass);
        passChange.Text(4, 33, Digest("654321")).Text(37, 33, pass);
        taskReward.U16(4, 1);
        const std::vector<BYTE> userOnly(4), scoreQuery(SCORE_QUERY_REQUEST_SIZE), mobile(MOBILE_QUERY_REQUEST_SIZE);
        return {
            {"bank refresh", 3, 304, userOnly, 0, true, 0, 0, 0},
            {"calendar", 3, 305, userOnly, 0, false, 3, 206, 8},
            {"sign-in state", 3, 307, freeGold.Data(), 33, false, 3, 206, 8},
            {"sign-in", 3, 309, freeGold.Data(), 33, false, 3, 310, 0},
            {"praise reward", 3, 311, freeGold.Data(), 33, false, 3, 312, 0},
            {"bank balance", 3, 404, scoreQuery, 0, false, 3, 206, 8},
            {"game score", 3, 415, gameScore.Data(), 0, false, 3, 206, 8},
            {"deposit", 3, 500, deposit.Data(), 0, false, 3, 406, 4},
            {"withdrawal", 3, 501, withdrawal.Data(), 0, false, 3, 406, 4},
            {"gift", 3, 502, gift.Data(), 0, false, 3, 206, 8},
            {"gift records", 3, 509, userOnly, 0, false, 3, 206, 8},
            {"bank password check", 3, 512, passCheck.Data(), 0, false, 3, 414, 4},
            {"bank password change", 3, 513, passChange.Data(), 0, false, 3, 901, 4},
            {"task list", 5, 100, userOnly, 0, false, 3, 206, 8},
            {"task reward", 5, 101, taskReward.Data(), 0, false, 5, 103, 2},
            {"scores", 5, 502, mobile, 0, false, 3, 206, 8},
            {"gift record list", 5, 503, mobile, 0, false, 3, 206, 8},
            {"security information", 5, 508, userOnly, 0, false, 0, 0, 0},
        };
    }

    ledgertest::AuditedStore store;
    LobbyServer lobby{store};
    std::string m_strDemo03GameID;
};

// Every request for demo01 from a connection logged on as demo03, from a fresh connection of
// another address, and every request for demo02 (no session) from a fresh connection of his
// players' address: refused in its failure form, logged, and nothing of theirs changes.
TEST_F(LobbyIdentityTest, EveryServiceForAnotherUserIsRefused) {
    RawTestClient otherUser;
    LogOn(otherUser, "demo03");
    const struct {
        const char* pszRoad;
        DWORD dwVictim;
        RawTestClient* pLoggedOn;  // null: a fresh connection for each request
        std::string from;
    } roads[] = {
        {"logged on as another user", kDemo01, &otherUser, ""},
        {"a fresh link from another address", kDemo01, nullptr, kStrangerAddress},
        {"a fresh link for a user without a session", kDemo02, nullptr, ""},
    };
    const Holdings demo01 = HoldingsOf(kDemo01), demo02 = HoldingsOf(kDemo02);
    const int64 lDemo03Bank = HoldingsOf(kDemo01 + 2).account.lBankScore;
    size_t nRefused = 0;
    for (const auto& road : roads) {
        for (const Request& request : Requests()) {
            SCOPED_TRACE(std::string(road.pszRoad) + ": " + request.pszName);
            RawTestClient fresh;
            if (!road.pLoggedOn) Connect(fresh, road.from);
            RawTestClient& client = road.pLoggedOn ? *road.pLoggedOn : fresh;
            const ClientPacket p = Answer(client, request, road.dwVictim);
            ++nRefused;
            if (request.wRefusalMain == 0) {
                EXPECT_EQ(SUBID_GP_QUERY_RANK, p.wSubCmdID) << "answered " << p.wMainCmdID << "/" << p.wSubCmdID;
                continue;
            }
            ASSERT_EQ(request.wRefusalMain, p.wMainCmdID);
            ASSERT_EQ(request.wRefusalSub, p.wSubCmdID);
            EXPECT_EQ(kTextNotLoggedOn, Text(p.data, request.nTextAt, 256));
            if (request.wSub == SUBID_GP_SIGNIN || request.wSub == SUBID_GP_FREEGOLD_TASK) {
                EXPECT_EQ(1u, U32(p.data, request.wSub == SUBID_GP_SIGNIN ? 256 : 128));  // not done
            }
            if (request.wSub == SUBID_GP_TASK_PROGRESS) {
                EXPECT_EQ(1, U16(p.data, 0));
            }
        }
    }
    EXPECT_TRUE(HoldingsOf(kDemo01) == demo01);
    EXPECT_TRUE(HoldingsOf(kDemo02) == demo02);
    EXPECT_EQ(lDemo03Bank, HoldingsOf(kDemo01 + 2).account.lBankScore);
    EXPECT_EQ(nRefused, lobby.GetSessions().GetRefusalCount());
    // The logged-on stranger still acts for himself.
    ASSERT_TRUE(otherUser.Send(3, 404, UserOnly(kDemo01 + 2, SCORE_QUERY_REQUEST_SIZE)));
    EXPECT_TRUE(otherUser.WaitFor(3, 416, nullptr, kWaitMs));
}

// demo01's own client, whose requests come on fresh links that never log on, is served for every
// request; the first such request binds its link to him, so the link cannot then act for another.
TEST_F(LobbyIdentityTest, ThePlayersOwnFreshLinksAreServed) {
    for (const Request& request : Requests()) {
        SCOPED_TRACE(request.pszName);
        RawTestClient link;
        Connect(link);
        const ClientPacket p = Answer(link, request, kDemo01);
        const bool bRefusalForm = p.wMainCmdID == request.wRefusalMain && p.wSubCmdID == request.wRefusalSub;
        EXPECT_FALSE(bRefusalForm && Text(p.data, request.nTextAt, 256) == kTextNotLoggedOn);
        if (request.wRefusalMain == 0) {
            EXPECT_NE(SUBID_GP_QUERY_RANK, p.wSubCmdID);
        }
    }
    EXPECT_EQ(0u, lobby.GetSessions().GetRefusalCount());

    RawTestClient link;
    Connect(link);
    ASSERT_TRUE(link.Send(3, 404, UserOnly(kDemo01, SCORE_QUERY_REQUEST_SIZE)));
    ASSERT_TRUE(link.WaitFor(3, 416, nullptr, kWaitMs));
    RawTestClient demo02;
    LogOn(demo02, "demo02");  // demo02 has a session of this address now, but the link is demo01's
    ASSERT_TRUE(link.Send(3, 404, UserOnly(kDemo02, SCORE_QUERY_REQUEST_SIZE)));
    ClientPacket p;
    ASSERT_TRUE(link.WaitFor(3, 206, &p, kWaitMs));
    EXPECT_EQ(kTextNotLoggedOn, Text(p.data, 8, 256));
}

// A session ends when the user logs on from another address, and after a lifetime without use;
// a use keeps it alive.
TEST_F(LobbyIdentityTest, ASessionEndsAtALogonElsewhereOrWhenIdle) {
    Sessions::Clock::time_point now = Sessions::Clock::now();
    lobby.GetSessions().SetClock([&] { return now; });
    auto served = [&](const std::string& from) {
        RawTestClient link;
        Connect(link, from);
        ClientPacket p;
        return link.Send(3, 404, UserOnly(kDemo01, SCORE_QUERY_REQUEST_SIZE)) &&
               link.Receive(p, kWaitMs) == RecvResult::Packet && p.wSubCmdID == 416;
    };
    RawTestClient logon;
    LogOn(logon, "demo01");
    now += Sessions::kIdleLifetime - std::chrono::seconds(1);
    EXPECT_TRUE(served(""));  // used: alive for another lifetime
    now += Sessions::kIdleLifetime - std::chrono::seconds(1);
    EXPECT_TRUE(served(""));
    now += Sessions::kIdleLifetime;
    EXPECT_FALSE(served(""));

    RawTestClient here, elsewhere;
    LogOn(here, "demo01");
    EXPECT_TRUE(served(""));
    LogOn(elsewhere, "demo01", kStrangerAddress);
    EXPECT_FALSE(served(""));
    EXPECT_TRUE(served(kStrangerAddress));
}

}  // namespace
