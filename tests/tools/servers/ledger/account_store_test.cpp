// Accounts of the loopback servers: checks, the database that keeps them across restarts, and
// the JSON store of earlier versions that a new database is made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "AccountStore.h"
#include "../server_test_util.h"
#include "json_store_before_ledger.h"

using namespace hallserver;

namespace {

class AccountStoreFileTest : public servertest::JsonImportTest {
protected:
    AccountStoreFileTest() : JsonImportTest("_accounts.json") {}
};

TEST_F(AccountStoreFileTest, NewFileStartsWithTheDemoAccounts) {
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(database, &error, path)) << error;  // no JSON store to import
        EXPECT_EQ(kDemoAccountCount, store.GetAccountCount());
    }
    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(database));
    ASSERT_EQ(kDemoAccountCount, reopened.GetAccountCount());
    for (size_t i = 0; i < kDemoAccountCount; ++i) {
        Account account;
        EXPECT_EQ(LogonCheck::Ok, reopened.CheckLogon(kDemoAccounts[i].pszAccount,
                                                      PasswordDigest(kDemoAccounts[i].pszPassword), &account));
        EXPECT_EQ(kDemoAccounts[i].pszNickName, account.strNickName);
    }
}

TEST_F(AccountStoreFileTest, RestartKeepsRegistrationsAndScores) {
    DWORD dwUserID = 0;
    {
        AccountStore store;
        ASSERT_TRUE(store.Open(database));
        Account created;
        ASSERT_EQ(RegisterCheck::Ok, store.Register("newbie01", PasswordDigest("pass01"), PasswordDigest("pass01"),
                                                    "新手", 5, 1, &created));
        dwUserID = created.dwUserID;
        EXPECT_FALSE(store.SetGameScore(dwUserID, 165, -250)) << "no score below zero";
        ASSERT_TRUE(store.SetGameScore(dwUserID, 165, 250));
        ASSERT_TRUE(store.SetBankScore(dwUserID, 9000000000LL));
    }
    AccountStore store;
    ASSERT_TRUE(store.Open(database));
    Account account;
    ASSERT_EQ(LogonCheck::Ok, store.CheckLogon("newbie01", PasswordDigest("pass01"), &account));
    EXPECT_EQ(dwUserID, account.dwUserID);
    EXPECT_EQ("新手", account.strNickName);
    EXPECT_EQ(5, account.wFaceID);
    EXPECT_EQ(1, account.cbGender);
    EXPECT_EQ(9000000000LL, account.lBankScore);
    int64 lScore = 0;
    ASSERT_TRUE(store.GetGameScore(dwUserID, 165, &lScore));
    EXPECT_EQ(250, lScore);
    // User ids are never given twice.
    Account next;
    ASSERT_EQ(RegisterCheck::Ok, store.Register("newbie02", PasswordDigest("x12345"), PasswordDigest("x12345"), "",
                                                0, 0, &next));
    EXPECT_EQ(dwUserID + 1, next.dwUserID);
    EXPECT_EQ("newbie02", next.strNickName);  // an empty nickname falls back to the account
}

TEST_F(AccountStoreFileTest, InvalidJsonStoresAreRefusedAndLeftAlone) {
    const std::string digest = PasswordDigest("123456");
    const std::string bad[] = {
        "{ not json",
        "[]",
        "{\"accounts\": [{\"account\": \"a1\", \"password_md5\": \"" + digest + "\"}]}",
        "{\"accounts\": [{\"user_id\": 5, \"account\": \"a1\", \"password_md5\": \"123456\"}]}",
        "{\"accounts\": [{\"user_id\": 5, \"account\": \"a1\", \"password_md5\": \"" + digest +
            "\"}, {\"user_id\": 5, \"account\": \"a2\", \"password_md5\": \"" + digest + "\"}]}",
        "{\"accounts\": [{\"user_id\": 5, \"account\": \"a1\", \"password_md5\": \"" + digest +
            "\", \"scores\": {\"70000\": 1}}]}",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        Write(text);
        AccountStore store;
        std::string error;
        EXPECT_FALSE(store.Open(database, &error, path));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(text, Read());
        EXPECT_NE(0, access(database.c_str(), F_OK)) << "no database made";
    }
}

TEST_F(AccountStoreFileTest, LoadedTextsFitTheirFields) {
    // 11 three-byte characters: 33 bytes, cut to 10 characters.
    Write("{\"accounts\": [{\"user_id\": 20000, \"account\": \"long01\", \"password_md5\": \"" +
          PasswordDigest("123456") + "\", \"nickname\": \"一二三四五六七八九十百\", \"face\": 30}]}");
    AccountStore store;
    ASSERT_TRUE(store.Open(database, nullptr, path));
    Account account;
    ASSERT_TRUE(store.FindUser(20000, &account));
    EXPECT_EQ("一二三四五六七八九十", account.strNickName);
    EXPECT_LT(account.wFaceID, 12);
    Account created;
    ASSERT_EQ(RegisterCheck::Ok, store.Register("after20000", PasswordDigest("abcdef"), PasswordDigest("abcdef"), "",
                                                0, 0, &created));
    EXPECT_EQ(20001u, created.dwUserID);  // past every loaded id
}

// A JSON store written by the account store of the JSON era comes into a new database whole, once:
// every account, balance, gift, task and order; the balances issued by the import source (a score
// that store let fall below zero as zero). The JSON file is kept aside, also when a crash came
// between the database taking its name and the JSON file going aside.
TEST_F(AccountStoreFileTest, AJsonStoreOfEarlierVersionsIsImportedOnceWhole) {
    Write(servertest::kJsonStoreBeforeTheLedger);
    const auto check = [&](AccountStore& store) {
        store.SetClock([] { return std::time_t(1765000000); });  // the day the JSON store was written
        Account demo01, demo02, player;
        ASSERT_EQ(LogonCheck::Ok, store.CheckLogon("demo01", PasswordDigest("123456"), &demo01));
        ASSERT_EQ(LogonCheck::Ok, store.CheckLogon("player77", PasswordDigest("654321"), &player));
        ASSERT_TRUE(store.FindAccount("demo02", &demo02));
        EXPECT_EQ(4u, store.GetAccountCount());
        EXPECT_EQ(4000, demo01.lBankScore);
        EXPECT_EQ((std::map<WORD, int64>{{163, 6000}, {2010, 7500}}), demo01.gameScores);
        EXPECT_EQ((std::map<WORD, int64>{{165, 0}}), demo02.gameScores);
        EXPECT_EQ(217000, player.lBankScore);
        EXPECT_EQ("玩家七七", player.strNickName);
        EXPECT_EQ(7, player.wFaceID);
        EXPECT_TRUE(store.CheckBankPassword(player.dwUserID, PasswordDigest("bank77")));
        ASSERT_EQ(1u, store.GetGiftRecords(player.dwUserID, 10).size());
        EXPECT_EQ(100000, store.GetGiftRecords(demo01.dwUserID, 10)[0].lAmount);
        EXPECT_EQ(LedgerResult::AlreadyDone, store.SignIn(player.dwUserID, nullptr));
        EXPECT_EQ(LedgerResult::AlreadyDone, store.TakePraiseReward(player.dwUserID, nullptr));
        std::vector<TaskView> tasks;
        ASSERT_TRUE(store.GetTasks(player.dwUserID, &tasks));
        EXPECT_EQ(2, tasks[0].cbStatus);
        ASSERT_EQ(2u, player.payOrders.size());
        EXPECT_TRUE(player.payOrders[0].bCredited);
        EXPECT_FALSE(player.payOrders[1].bCredited);
        const LedgerAudit audit = store.GetLedger().Audit();
        EXPECT_TRUE(audit.bSound) << FormatAudit(audit);
        EXPECT_EQ(4000 + 6000 + 7500 + 100000 + 100000 + 217000, audit.issued.at(kSourceImport));
    };
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(database, &error, path)) << error;
        check(store);
        // The records go on from the JSON store: its orders, its start score, its user ids; a
        // kind it had is entered already.
        Account player;
        ASSERT_TRUE(store.FindAccount("player77", &player));
        EXPECT_EQ(LedgerResult::AlreadyDone, store.CreditPayOrder(player.payOrders[0].strOrderNum, 108000, nullptr, nullptr));
        int64 lScore = 0;
        ASSERT_EQ(LedgerResult::Ok, store.EnterKind(10001, 163, &lScore));
        EXPECT_EQ(6000, lScore);
        ASSERT_EQ(LedgerResult::Ok, store.EnterKind(10001, 165, &lScore));
        EXPECT_EQ(20000, lScore);
        Account next;
        ASSERT_EQ(RegisterCheck::Ok, store.Register("later001", PasswordDigest("x12345"), PasswordDigest("x12345"), "",
                                                    0, 0, &next));
        EXPECT_EQ(10005u, next.dwUserID);
    }
    EXPECT_NE(0, access(path.c_str(), F_OK)) << "the JSON store went aside";
    std::ifstream aside(AccountStore::ImportedName(path), std::ios::binary);
    std::stringstream text;
    text << aside.rdbuf();
    EXPECT_EQ(servertest::kJsonStoreBeforeTheLedger, text.str());

    // A crash between the two renames: the JSON store is still there; it is not imported again.
    Write(servertest::kJsonStoreBeforeTheLedger);
    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(database, nullptr, path));
    EXPECT_EQ(5u, reopened.GetAccountCount());
    EXPECT_NE(0, access(path.c_str(), F_OK));
    EXPECT_EQ(0, access((AccountStore::ImportedName(path) + ".1").c_str(), F_OK));
    std::remove((AccountStore::ImportedName(path) + ".1").c_str());
}

TEST(AccountStoreText, Utf8CutsNeverSplitACharacter) {
    EXPECT_EQ("演示", TruncateUtf8("演示玩家", 8));
    EXPECT_EQ("演示玩", TruncateUtf8("演示玩家", 9));
    EXPECT_EQ("ab", TruncateUtf8("ab", 31));
    EXPECT_EQ("", TruncateUtf8("演", 2));
    const BYTE field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ("abcd", ReadFixedText(field, 4));  // no NUL: bounded by the field
    EXPECT_EQ("ab", ReadFixedText(field, 2));
    EXPECT_TRUE(IsPasswordDigest(PasswordDigest("")));
    EXPECT_FALSE(IsPasswordDigest("E10ADC3949BA59ABBE56E057F20F883E"));
}

}  // namespace
