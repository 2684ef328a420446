// The loopback lobby's ledger, spoken to over 127.0.0.1 by a bare client: the answers to every
// user-service and mobile request, the refusals with their texts, days that pass, and the ledger
// kept in the state database.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const DWORD kDemo01 = 10001;
const DWORD kDemo02 = 10002;

std::time_t LocalMoment(int year, int month, int day, int hour) {
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

class LedgerServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("HALL_WRITABLE_PATH");
        path = std::string(dir ? dir : "/tmp/") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_ledger.db";
        RemoveStoreFiles(path);
        Start();
    }
    void TearDown() override {
        lobby.reset();
        store.reset();
        RemoveStoreFiles(path);
    }

    void Start() {
        store.reset(new ledgertest::AuditedStore());
        ASSERT_TRUE(store->Open(path));
        store->SetClock([this] { return now; });
        lobby.reset(new LobbyServer(*store));
        lobby->GetSessions().GetGuard().SetRules(NoWaits());
        // Rooms of two kinds: the bank moves their scores only.
        for (const WORD wKind : {WORD(163), WORD(2012)}) {
            RoomListing room;
            room.wKindID = wKind;
            room.strAddress = "127.0.0.1";
            room.wPort = 1;
            ASSERT_TRUE(lobby->AddRoom(room));
        }
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0));
        LogOn(client, "demo01");  // the requests below act for the player who logged on
    }

    void LogOn(RawTestClient& player, const std::string& account) {
        ASSERT_TRUE(player.Connect("127.0.0.1", lobby->GetPort()));
        ASSERT_TRUE(player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "123456")));
        ASSERT_TRUE(player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    }

    // After a wrong password the lobby closes the link; the player's client sends its next request
    // on a fresh one (his session lets it act for him).
    void ExpectClosedAndReconnect() {
        EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
        ASSERT_TRUE(client.Connect("127.0.0.1", lobby->GetPort()));
    }

    // Sends a request and expects the answer (main, sub); its payload comes back.
    std::vector<BYTE> Ask(WORD wMain, WORD wSub, const std::vector<BYTE>& request, WORD wReplyMain, WORD wReplySub) {
        ClientPacket p;
        EXPECT_TRUE(client.Send(wMain, wSub, request));
        EXPECT_TRUE(Next(client, wReplyMain, wReplySub, &p)) << wMain << "/" << wSub;
        return p.data;
    }
    static std::vector<BYTE> UserRequest(DWORD dwUserID, size_t nSize = 4) {
        RecordWriter r(nSize);
        r.U32(0, dwUserID);
        return r.Data();
    }
    static std::vector<BYTE> Save(DWORD dwUserID, WORD wKind, int64 lAmount) {
        RecordWriter r(SAVE_SCORE_REQUEST_SIZE);
        r.U32(0, dwUserID).U16(4, wKind).I64(6, lAmount);
        return r.Data();
    }
    static std::vector<BYTE> Take(DWORD dwUserID, WORD wKind, int64 lAmount, const std::string& pass) {
        RecordWriter r(TAKE_SCORE_REQUEST_SIZE);
        r.U32(0, dwUserID).U16(4, wKind).I64(6, lAmount).Text(14, 66, pass);
        return r.Data();
    }
    static std::vector<BYTE> Gift(DWORD dwUserID, int64 lAmount, const std::string& pass, const std::string& target) {
        RecordWriter r(GIFT_REQUEST_SIZE);
        r.U32(0, dwUserID).I64(5, lAmount).Text(13, 33, pass).Text(46, 65, target);
        return r.Data();
    }
    static std::vector<BYTE> FreeGold(DWORD dwUserID) {
        RecordWriter r(FREEGOLD_REQUEST_SIZE);
        r.Text(0, 33, Digest("device")).U32(33, dwUserID);
        return r.Data();
    }
    int64 Bank(DWORD dwUserID) {
        Account account;
        store->FindUser(dwUserID, &account);
        return account.lBankScore;
    }
    std::string GameIDText(DWORD dwUserID) {
        Account account;
        store->FindUser(dwUserID, &account);
        return std::to_string(account.dwGameID);
    }

    std::string path;
    std::time_t now = LocalMoment(2026, 12, 5, 9);
    std::unique_ptr<ledgertest::AuditedStore> store;
    std::unique_ptr<LobbyServer> lobby;
    RawTestClient client;
};

TEST_F(LedgerServerTest, BankMovesAnswerWithBothBalancesOrTheReason) {
    const std::string pass = Digest("123456");
    ASSERT_EQ(LedgerResult::Ok, store->EnterKind(kDemo01, 163, nullptr));  // his first room logon in 163
    const struct {
        const char* pszCase;
        WORD wSub;
        std::vector<BYTE> request;
        const char* pszRefusal;  // null: moved
        int64 lGame, lBank;      // after the request
    } steps[] = {
        {"deposit", 500, Save(kDemo01, 163, 2500), nullptr, 7500, 102500},
        {"zero deposit", 500, Save(kDemo01, 163, 0), kTextAmountNotPositive, 7500, 102500},
        {"negative deposit", 500, Save(kDemo01, 163, -1), kTextAmountNotPositive, 7500, 102500},
        {"deposit beyond the game", 500, Save(kDemo01, 163, 7501), kTextGameScoreShort, 7500, 102500},
        {"another user", 500, Save(4242, 163, 1), kTextNotLoggedOn, 7500, 102500},
        {"a kind no room serves", 500, Save(kDemo01, 999, 1), kTextGameNotServed, 7500, 102500},
        {"a kind never entered", 500, Save(kDemo01, 2012, 1), kTextGameScoreShort, 7500, 102500},
        {"withdraw", 501, Take(kDemo01, 163, 2500, pass), nullptr, 10000, 100000},
        {"wrong password", 501, Take(kDemo01, 163, 1, Digest("x")), kTextBankPassWrong, 10000, 100000},
        {"empty password", 501, Take(kDemo01, 163, 1, ""), kTextBankPassWrong, 10000, 100000},
        {"beyond the bank", 501, Take(kDemo01, 163, 100001, pass), kTextBankScoreShort, 10000, 100000},
        {"into a kind no room serves", 501, Take(kDemo01, 999, 1, pass), kTextGameNotServed, 10000, 100000},
        // The kind's start score comes with the first room logon in it, not with the bank.
        {"whole bank into a new game", 501, Take(kDemo01, 2012, 100000, pass), nullptr, 100000, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.pszCase);
        ClientPacket p;
        ASSERT_TRUE(client.Send(MAINID_GP_USER_SERVICE, step.wSub, step.request));
        ASSERT_TRUE(Next(client, MAINID_GP_USER_SERVICE, step.pszRefusal ? 406 : 405, &p));
        if (step.pszRefusal) {
            EXPECT_EQ(step.pszRefusal, Text(p.data, 4, 256));
        } else {
            ASSERT_EQ(20u, p.data.size());
            EXPECT_EQ(step.lGame, I64(p.data, 4));
            EXPECT_EQ(step.lBank, I64(p.data, 12));
        }
        EXPECT_EQ(step.lBank, Bank(kDemo01));
        if (step.pszRefusal == kTextBankPassWrong) ExpectClosedAndReconnect();
    }
    // A bank that would pass the largest score takes nothing.
    ASSERT_TRUE(store->SetBankScore(kDemo01, INT64_MAX - 5));
    ClientPacket p;
    ASSERT_TRUE(client.Send(MAINID_GP_USER_SERVICE, 500, Save(kDemo01, 163, 6)));
    ASSERT_TRUE(Next(client, MAINID_GP_USER_SERVICE, 406, &p));
    EXPECT_EQ(kTextScoreTooLarge, Text(p.data, 4, 256));

    // Queries: a game's score and the bank; the bank alone; the total of the games.
    std::vector<BYTE> score = Ask(3, 415, {0x11, 0x27, 0, 0, 0xDC, 0x07}, 3, 416);  // user 10001, kind 2012
    EXPECT_EQ(100000, I64(score, 0));
    EXPECT_EQ(INT64_MAX - 5, I64(score, 8));
    score = Ask(3, 404, {0x11, 0x27, 0, 0, 0, 0}, 3, 416);
    EXPECT_EQ(0, I64(score, 0));
    score = Ask(5, 502, UserRequest(kDemo01, 37), 5, 502);
    EXPECT_EQ(10000 + 100000, I64(score, 4));
    // A kind never entered reads as nothing, and reading it makes no entry.
    score = Ask(3, 415, {0x11, 0x27, 0, 0, 0xA5, 0x00}, 3, 416);  // kind 165
    EXPECT_EQ(0, I64(score, 0));
    Account account;
    ASSERT_TRUE(store->FindUser(kDemo01, &account));
    EXPECT_EQ(0u, account.gameScores.count(165));
    // A request of the wrong size ends the connection.
    ASSERT_TRUE(client.Send(MAINID_GP_USER_SERVICE, 500, std::vector<BYTE>(46)));
    EXPECT_EQ(RecvResult::Closed, client.WaitForClose(kWaitMs));
}

TEST_F(LedgerServerTest, GiftsAndPasswordsFollowTheBankPasswordAndTheRules) {
    ASSERT_TRUE(store->SetBankScore(kDemo01, 400000));
    const std::string pass = Digest("123456");
    const struct {
        const char* pszCase;
        std::vector<BYTE> request;
        const char* pszRefusal;
    } refused[] = {
        {"wrong password", Gift(kDemo01, 100000, Digest("no"), GameIDText(kDemo02)), kTextBankPassWrong},
        {"below the least gift", Gift(kDemo01, 99999, pass, GameIDText(kDemo02)), kTextGiftTooSmall},
        {"to himself", Gift(kDemo01, 100000, pass, GameIDText(kDemo01)), kTextGiftToSelf},
        {"unknown receiver", Gift(kDemo01, 100000, pass, "999"), kTextNoReceiver},
        {"receiver not a number", Gift(kDemo01, 100000, pass, GameIDText(kDemo02) + "x"), kTextNoReceiver},
        {"beyond the bank", Gift(kDemo01, 400001, pass, GameIDText(kDemo02)), kTextBankScoreShort},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.pszCase);
        const std::vector<BYTE> answer = Ask(3, 502, r.request, 3, 206);
        EXPECT_EQ(r.pszRefusal, Text(answer, 8, 256));
        if (r.pszRefusal == kTextBankPassWrong) ExpectClosedAndReconnect();
    }
    EXPECT_EQ(400000, Bank(kDemo01));
    std::vector<BYTE> done = Ask(3, 502, Gift(kDemo01, 100000, pass, GameIDText(kDemo02)), 3, 417);
    EXPECT_EQ(300000, I64(done, 8));
    EXPECT_EQ(200000, Bank(kDemo02));

    // Receiver lookup by game id.
    Account demo02;
    store->FindUser(kDemo02, &demo02);
    std::vector<BYTE> found = Ask(3, 507, UserRequest(demo02.dwGameID), 5, 501);
    EXPECT_EQ(1, found[0]);
    EXPECT_EQ("演示玩家二", Text(found, 1, 32));
    EXPECT_EQ(std::vector<BYTE>{0}, Ask(3, 507, UserRequest(1), 5, 501));

    // Records on both sides: the wire records newest first, then the list from each side.
    ASSERT_TRUE(client.Send(3, 509, UserRequest(kDemo01)));
    ClientPacket record;
    ASSERT_TRUE(Next(client, 3, 410, &record));
    ASSERT_EQ(GIFT_RECORD_WIRE_SIZE, record.data.size());
    EXPECT_EQ("演示玩家一", Text(record.data, 12, 32));
    EXPECT_EQ("演示玩家二", Text(record.data, 44, 32));
    EXPECT_EQ(100000, I64(record.data, 76));
    EXPECT_EQ(2026, U16(record.data, 84));
    EXPECT_EQ(9, U16(record.data, 90));
    ASSERT_TRUE(Next(client, 3, 411));
    RawTestClient receiver;
    LogOn(receiver, "demo02");
    for (const DWORD dwSide : {kDemo01, kDemo02}) {
        RawTestClient& asker = dwSide == kDemo01 ? client : receiver;
        ClientPacket answer;
        ASSERT_TRUE(asker.Send(5, 503, UserRequest(dwSide, 37)));
        ASSERT_TRUE(asker.WaitFor(5, 503, &answer, kWaitMs));
        const std::vector<BYTE>& list = answer.data;
        ASSERT_EQ(2u + SEND_RECORD_SIZE, list.size());
        EXPECT_EQ(1, U16(list, 0));
        EXPECT_EQ(dwSide == kDemo01 ? "演示玩家二" : "演示玩家一", Text(list, 2 + 4, 48));
        EXPECT_EQ("2026-12-5", Text(list, 2 + 60, 32));
        EXPECT_EQ(dwSide == kDemo01 ? 3 : 4, U16(list, 2 + 124));
    }

    // The bank password: checked, changed only with the old one and to a digest.
    RecordWriter check(BANK_PASS_REQUEST_SIZE);
    check.U32(0, kDemo01).Text(4, 33, pass);
    EXPECT_TRUE(Ask(3, 512, check.Data(), 3, 413).empty());
    RecordWriter change(BANK_PASS_REQUEST_SIZE);
    change.U32(0, kDemo01).Text(4, 33, "not a digest").Text(37, 33, pass);
    EXPECT_EQ(kTextNewBankPassBad, Text(Ask(3, 513, change.Data(), 3, 901), 4, 256));
    change.Text(4, 33, Digest("654321")).Text(37, 33, Digest("wrong"));
    EXPECT_EQ(kTextOldBankPassWrong, Text(Ask(3, 513, change.Data(), 3, 901), 4, 256));
    ExpectClosedAndReconnect();
    change.Text(37, 33, pass);
    EXPECT_EQ(kTextBankPassChanged, Text(Ask(3, 513, change.Data(), 3, 900), 4, 256));
    EXPECT_EQ(kTextBankPassWrong, Text(Ask(3, 512, check.Data(), 3, 414), 4, 256));
    ExpectClosedAndReconnect();
    // The logon password is unchanged; the new bank password opens the bank.
    EXPECT_EQ(LogonCheck::Ok, store->CheckLogon("demo01", pass, nullptr));
    EXPECT_TRUE(store->CheckBankPassword(kDemo01, Digest("654321")));
}

// Throw-away accounts that enter every kind and take the day's rewards gather it all in their banks
// but cannot give it to one account: what grants and rewards gave an account stays with it. What
// an account has above them (here an adjustment, as a purchase or winnings) is its to give.
TEST_F(LedgerServerTest, GrantedGoldStaysWithItsAccount) {
    const WORD kKinds[] = {0, 9, 159, 160, 163, 165, 166, 2003, 2010, 2011, 2012};
    for (const WORD wKind : kKinds) {
        RoomListing listing;
        listing.wKindID = wKind;
        ASSERT_TRUE(lobby->AddRoom(listing));
    }
    const int64 lDemo02 = Bank(kDemo02);
    int64 lGranted = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "farm00" + std::to_string(i);
        Account farm;
        ASSERT_EQ(RegisterCheck::Ok, store->Register(name, Digest("123456"), Digest("123456"), name, 0, 0, &farm));
        for (const WORD wKind : kKinds) {
            int64 lScore = 0;
            ASSERT_EQ(LedgerResult::Ok, store->EnterKind(farm.dwUserID, wKind, &lScore));
            ASSERT_EQ(LedgerResult::Ok, store->SaveToBank(farm.dwUserID, wKind, lScore, nullptr));
        }
        ASSERT_EQ(LedgerResult::Ok, store->SignIn(farm.dwUserID, nullptr));
        ASSERT_EQ(LedgerResult::Ok, store->TakePraiseReward(farm.dwUserID, nullptr));
        lGranted = Bank(farm.dwUserID);
        ASSERT_GE(lGranted, AccountStore::kMinGiftScore);
        RawTestClient link;
        LogOn(link, name);
        ASSERT_TRUE(link.Send(3, 502, Gift(farm.dwUserID, AccountStore::kMinGiftScore, Digest("123456"), GameIDText(kDemo02))));
        ClientPacket answer;
        ASSERT_TRUE(link.WaitFor(3, 206, &answer, kWaitMs));
        EXPECT_EQ(kTextGiftGranted, Text(answer.data, 8, 256));
        EXPECT_EQ(lGranted, Bank(farm.dwUserID));
    }
    EXPECT_EQ(lDemo02, Bank(kDemo02));

    // The last one comes by 150,000 more: that much he may give, not a coin of his grants.
    Account farm;
    ASSERT_TRUE(store->FindAccount("farm002", &farm));
    ASSERT_TRUE(store->SetBankScore(farm.dwUserID, lGranted + 150000));
    RawTestClient link;
    LogOn(link, "farm002");
    ASSERT_TRUE(link.Send(3, 502, Gift(farm.dwUserID, 150001, Digest("123456"), GameIDText(kDemo02))));
    ClientPacket answer;
    ASSERT_TRUE(link.WaitFor(3, 206, &answer, kWaitMs));
    EXPECT_EQ(kTextGiftGranted, Text(answer.data, 8, 256));
    ASSERT_TRUE(link.Send(3, 502, Gift(farm.dwUserID, 150000, Digest("123456"), GameIDText(kDemo02))));
    ASSERT_TRUE(link.WaitFor(3, 417, &answer, kWaitMs));
    EXPECT_EQ(lGranted, I64(answer.data, 8));
    EXPECT_EQ(lDemo02 + 150000, Bank(kDemo02));
}

TEST_F(LedgerServerTest, FreeCoinsAndTasksCountPerDay) {
    std::vector<BYTE> calendar = Ask(3, 305, UserRequest(kDemo01), 3, 306);
    ASSERT_EQ(SIGNIN_INFO_SIZE, calendar.size());
    EXPECT_EQ(5u, U32(calendar, 31));
    EXPECT_EQ(std::vector<BYTE>(31, 0), std::vector<BYTE>(calendar.begin(), calendar.begin() + 31));

    std::vector<BYTE> signIn = Ask(3, 309, FreeGold(kDemo01), 3, 310);
    EXPECT_EQ(0u, U32(signIn, 256));
    EXPECT_EQ(100000 + AccountStore::kSignInReward, I64(signIn, 260));
    EXPECT_EQ("签到成功，获得5000金豆！", Text(signIn, 0, 256));
    signIn = Ask(3, 309, FreeGold(kDemo01), 3, 310);
    EXPECT_EQ(1u, U32(signIn, 256));
    EXPECT_EQ(kTextSignedAlready, Text(signIn, 0, 256));

    std::vector<BYTE> praise = Ask(3, 311, FreeGold(kDemo01), 3, 312);
    EXPECT_EQ(0u, U32(praise, 128));
    EXPECT_EQ(108000, I64(praise, 132));
    EXPECT_EQ(kTextPraiseTaken, Text(Ask(3, 311, FreeGold(kDemo01), 3, 312), 0, 128));
    std::vector<BYTE> info = Ask(3, 307, FreeGold(kDemo01), 3, 308);
    EXPECT_EQ(1u, U32(info, 0));
    EXPECT_EQ(1u, U32(info, 4));

    // Tasks: the sign-in one is finished; a deposit counts towards the second.
    ClientPacket p;
    ASSERT_TRUE(client.Send(5, 100, UserRequest(kDemo01)));
    ASSERT_TRUE(Next(client, 5, 100, &p));
    EXPECT_EQ(2 + kTaskCount * TASK_ITEM_SIZE, p.data.size());
    ASSERT_TRUE(Next(client, 5, 101, &p));
    ASSERT_EQ(2 + kTaskCount * TASK_PROGRESS_ITEM_SIZE, p.data.size());
    EXPECT_EQ(1, p.data[2 + 2]);  // task 1: finished
    EXPECT_EQ(0, p.data[9 + 2]);  // task 2: in progress
    auto claim = [](WORD wTask) {
        RecordWriter r(TASK_REWARD_REQUEST_SIZE);
        r.U32(0, kDemo01).U16(4, wTask);
        return r.Data();
    };
    std::vector<BYTE> error = Ask(5, 101, claim(2), 5, 103);
    ASSERT_EQ(TASK_ERROR_SIZE, error.size());
    EXPECT_EQ(kTextTaskNotFinished, Text(error, 2, 128));
    EXPECT_EQ(kTextUnknownTask, Text(Ask(5, 101, claim(77), 5, 103), 2, 128));
    EXPECT_EQ((std::vector<BYTE>{1, 0}), Ask(5, 101, claim(1), 5, 102));
    ASSERT_TRUE(Next(client, 3, 902, &p));
    EXPECT_EQ(109000, I64(p.data, 0));
    EXPECT_EQ(kTextTaskTaken, Text(Ask(5, 101, claim(1), 5, 103), 2, 128));

    // The next day: signing in and the praise reward again, tasks fresh; the calendar keeps the
    // month's days. A new month starts an empty calendar.
    now = LocalMoment(2026, 12, 6, 9);
    EXPECT_EQ(0u, U32(Ask(3, 309, FreeGold(kDemo01), 3, 310), 256));
    EXPECT_EQ(0u, U32(Ask(3, 311, FreeGold(kDemo01), 3, 312), 128));
    calendar = Ask(3, 305, UserRequest(kDemo01), 3, 306);
    EXPECT_EQ(1, calendar[4]);
    EXPECT_EQ(1, calendar[5]);
    EXPECT_EQ(6u, U32(calendar, 31));
    EXPECT_EQ((std::vector<BYTE>{1, 0}), Ask(5, 101, claim(1), 5, 102));
    ASSERT_TRUE(Next(client, 3, 902));
    now = LocalMoment(2027, 1, 6, 9);
    calendar = Ask(3, 305, UserRequest(kDemo01), 3, 306);
    EXPECT_EQ(std::vector<BYTE>(31, 0), std::vector<BYTE>(calendar.begin(), calendar.begin() + 31));
}

TEST_F(LedgerServerTest, RankListsHoldTheRichestAndTheLedgerSurvivesARestart) {
    ASSERT_TRUE(store->SetBankScore(kDemo02, 50));
    ASSERT_TRUE(store->SetGameScore(kDemo02, 163, 900000));
    std::vector<BYTE> rank = Ask(3, 514, {}, 3, 514);
    ASSERT_EQ(2u + 6 * RANK_ITEM_SIZE, rank.size());
    EXPECT_EQ(6, U16(rank, 0));
    const size_t list1 = 2 + 3 * RANK_ITEM_SIZE;
    EXPECT_EQ(0, U16(rank, 2 + 4));         // list 0 first: by bank
    EXPECT_NE("演示玩家二", Text(rank, 2 + 6, 32));
    EXPECT_EQ(1, U16(rank, list1 + 4));     // list 1: by bank and games together
    EXPECT_EQ("演示玩家二", Text(rank, list1 + 6, 32));
    EXPECT_EQ(900050, I64(rank, list1 + 38));
    EXPECT_EQ(rank, Ask(5, 200, {}, 5, 200));

    // Everything above and a gift, a sign-in and a new bank password survive a restart.
    const std::string pass = Digest("123456");
    Ask(3, 502, Gift(kDemo01, 100000, pass, GameIDText(kDemo02)), 3, 417);
    Ask(3, 309, FreeGold(kDemo01), 3, 310);
    RecordWriter change(BANK_PASS_REQUEST_SIZE);
    change.U32(0, kDemo01).Text(4, 33, Digest("777777")).Text(37, 33, pass);
    Ask(3, 513, change.Data(), 3, 900);
    client.Close();
    lobby.reset();
    store.reset();
    Start();
    EXPECT_EQ(5000, Bank(kDemo01));
    EXPECT_EQ(100050, Bank(kDemo02));
    EXPECT_EQ(2u, store->GetGiftRecords(kDemo02, 10).size() + store->GetGiftRecords(kDemo01, 10).size());
    EXPECT_TRUE(store->CheckBankPassword(kDemo01, Digest("777777")));
    EXPECT_EQ(1u, U32(Ask(3, 309, FreeGold(kDemo01), 3, 310), 256));  // already signed in today
    int64 lScore = 0;
    ASSERT_TRUE(store->GetGameScore(kDemo02, 163, &lScore));
    EXPECT_EQ(900000, lScore);
}

// The state database cannot be written: every change is answered with the refusal of its kind,
// nothing changes, and a restart finds what was answered.
TEST_F(LedgerServerTest, AChangeThatCannotBeStoredIsRefusedAndTheLedgerKept) {
    const std::string pass = Digest("123456");
    ASSERT_TRUE(store->SetBankScore(kDemo01, 400000));
    ASSERT_EQ(LedgerResult::Ok, store->EnterKind(kDemo01, 163, nullptr));
    store->SetCommitFault([] { return true; });
    const struct {
        const char* pszCase;
        WORD wMain, wSub;
        std::vector<BYTE> request;
        WORD wReplySub;
        size_t nTextAt;
    } refused[] = {
        {"deposit", 3, 500, Save(kDemo01, 163, 2500), 406, 4},
        {"withdrawal", 3, 501, Take(kDemo01, 163, 2500, pass), 406, 4},
        {"gift", 3, 502, Gift(kDemo01, 100000, pass, GameIDText(kDemo02)), 206, 8},
        {"sign-in", 3, 309, FreeGold(kDemo01), 310, 0},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.pszCase);
        const std::vector<BYTE> answer = Ask(r.wMain, r.wSub, r.request, 3, r.wReplySub);
        EXPECT_EQ(kTextStoreFailed, Text(answer, r.nTextAt, 256));
        EXPECT_EQ(400000, Bank(kDemo01));
        EXPECT_EQ(100000, Bank(kDemo02));
    }
    RecordWriter change(BANK_PASS_REQUEST_SIZE);
    change.U32(0, kDemo01).Text(4, 33, Digest("777777")).Text(37, 33, pass);
    EXPECT_EQ(kTextStoreFailed, Text(Ask(3, 513, change.Data(), 3, 901), 4, 256));
    EXPECT_TRUE(store->CheckBankPassword(kDemo01, pass));
    SignInState state;
    ASSERT_TRUE(store->GetSignIn(kDemo01, &state));
    EXPECT_FALSE(state.bSignedToday);

    // The disk is back: the same deposit is done and kept.
    store->SetCommitFault(nullptr);
    std::vector<BYTE> done = Ask(3, 500, Save(kDemo01, 163, 2500), 3, 405);
    EXPECT_EQ(402500, I64(done, 12));
    client.Close();
    lobby.reset();
    store.reset();
    Start();
    EXPECT_EQ(402500, Bank(kDemo01));
    EXPECT_EQ(100000, Bank(kDemo02));
}

// A registration that cannot be stored is refused with its own code; the account does not exist.
TEST_F(LedgerServerTest, ARegistrationThatCannotBeStoredIsRefused) {
    store->SetCommitFault([] { return true; });
    const std::string digest = Digest("abcdef");
    ASSERT_TRUE(client.Send(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, RegisterRequest("newcomer1", digest, digest)));
    ClientPacket p;
    ASSERT_TRUE(Next(client, MAINID_MB_LOGON, SUBID_GP_LOGON_ERROR, &p));
    EXPECT_EQ(LOGON_ERROR_STORE_FAILED, U32(p.data, 0));
    EXPECT_EQ(kTextStoreFailed, Text(p.data, 4, 256));
    EXPECT_FALSE(store->FindAccount("newcomer1", nullptr));
}

}  // namespace
