// Accounts of the loopback servers: checks, and the JSON file that keeps them across restarts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "AccountStore.h"
#include "../server_test_util.h"

using namespace hallserver;

namespace {

class AccountStoreFileTest : public servertest::ScratchFileTest {
protected:
    AccountStoreFileTest() : ScratchFileTest("_accounts.json") {}
};

TEST_F(AccountStoreFileTest, NewFileStartsWithTheDemoAccounts) {
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, &error)) << error;
        EXPECT_EQ(kDemoAccountCount, store.GetAccountCount());
    }
    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(path));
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
        ASSERT_TRUE(store.Open(path));
        Account created;
        ASSERT_EQ(RegisterCheck::Ok, store.Register("newbie01", PasswordDigest("pass01"), PasswordDigest("pass01"),
                                                    "新手", 5, 1, &created));
        dwUserID = created.dwUserID;
        ASSERT_TRUE(store.SetGameScore(dwUserID, 165, -250));
        ASSERT_TRUE(store.SetBankScore(dwUserID, 9000000000LL));
    }
    AccountStore store;
    ASSERT_TRUE(store.Open(path));
    Account account;
    ASSERT_EQ(LogonCheck::Ok, store.CheckLogon("newbie01", PasswordDigest("pass01"), &account));
    EXPECT_EQ(dwUserID, account.dwUserID);
    EXPECT_EQ("新手", account.strNickName);
    EXPECT_EQ(5, account.wFaceID);
    EXPECT_EQ(1, account.cbGender);
    EXPECT_EQ(9000000000LL, account.lBankScore);
    int64 lScore = 0;
    ASSERT_TRUE(store.GetGameScore(dwUserID, 165, &lScore));
    EXPECT_EQ(-250, lScore);
    // User ids are never given twice.
    Account next;
    ASSERT_EQ(RegisterCheck::Ok, store.Register("newbie02", PasswordDigest("x12345"), PasswordDigest("x12345"), "",
                                                0, 0, &next));
    EXPECT_EQ(dwUserID + 1, next.dwUserID);
    EXPECT_EQ("newbie02", next.strNickName);  // an empty nickname falls back to the account
}

TEST_F(AccountStoreFileTest, InvalidFilesAreRefusedAndLeftAlone) {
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
        EXPECT_FALSE(store.Open(path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(text, Read());
    }
}

TEST_F(AccountStoreFileTest, LoadedTextsFitTheirFields) {
    // 11 three-byte characters: 33 bytes, cut to 10 characters.
    Write("{\"accounts\": [{\"user_id\": 20000, \"account\": \"long01\", \"password_md5\": \"" +
          PasswordDigest("123456") + "\", \"nickname\": \"一二三四五六七八九十百\", \"face\": 30}]}");
    AccountStore store;
    ASSERT_TRUE(store.Open(path));
    Account account;
    ASSERT_TRUE(store.FindUser(20000, &account));
    EXPECT_EQ("一二三四五六七八九十", account.strNickName);
    EXPECT_LT(account.wFaceID, 12);
    Account created;
    ASSERT_EQ(RegisterCheck::Ok, store.Register("after20000", PasswordDigest("abcdef"), PasswordDigest("abcdef"), "",
                                                0, 0, &created));
    EXPECT_EQ(20001u, created.dwUserID);  // past every loaded id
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
