// The ledger parts of the account store's file: what an older file starts with, what a damaged
// one is refused for, the bounded gift history, and changes refused when the file cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "AccountStore.h"
#include "../server_test_util.h"

using namespace hallserver;

namespace {

class AccountLedgerFileTest : public servertest::ScratchFileTest {
protected:
    AccountLedgerFileTest() : ScratchFileTest("_ledger.json") {}
    // One account with extra members.
    std::string File(const std::string& extra) const {
        return "{\"accounts\": [{\"user_id\": 5, \"game_id\": 505, \"account\": \"a1\", \"password_md5\": \"" +
               PasswordDigest("123456") + "\"" + extra + "}]}";
    }
};

TEST_F(AccountLedgerFileTest, AnOlderFileOpensTheBankWithTheLogonPassword) {
    Write(File(""));
    AccountStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_TRUE(store.CheckBankPassword(5, PasswordDigest("123456")));
    EXPECT_FALSE(store.CheckBankPassword(5, ""));
    SignInState state;
    ASSERT_TRUE(store.GetSignIn(5, &state));
    EXPECT_FALSE(state.bSignedToday);
    EXPECT_TRUE(store.GetGiftRecords(5, 10).empty());
}

// A game's settlement adds to the score in one step, from the start score when the kind
// was never played, and the sum is what a later read and a reopened file see.
TEST_F(AccountLedgerFileTest, GameScoresChangeByDeltasInOneStep) {
    Write(File(""));
    {
        AccountStore store;
        ASSERT_TRUE(store.Open(path));
        store.SetStartScore(10000);
        int64 lScore = 0;
        ASSERT_TRUE(store.AddGameScore(5, 165, -2500, &lScore));
        EXPECT_EQ(7500, lScore);
        ASSERT_TRUE(store.SetGameScore(5, 165, lScore + 100));  // a bank operation in between
        ASSERT_TRUE(store.AddGameScore(5, 165, 400, &lScore));
        EXPECT_EQ(8000, lScore);
        EXPECT_FALSE(store.AddGameScore(6, 165, 1, &lScore));
    }
    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(path));
    int64 lScore = 0;
    ASSERT_TRUE(reopened.GetGameScore(5, 165, &lScore));
    EXPECT_EQ(8000, lScore);
}

TEST_F(AccountLedgerFileTest, DamagedLedgerPartsAreRefusedAndLeftAlone) {
    const std::string bad[] = {
        ", \"bank_password_md5\": \"short\"",
        ", \"gifts\": {}",
        ", \"gifts\": [{\"amount\": 5}]",
        ", \"gifts\": [{\"giver_game_id\": 1, \"receiver_game_id\": 2, \"giver_nickname\": \"a\", "
        "\"receiver_nickname\": \"b\", \"amount\": 5, \"date\": [2026, 70000, 1], \"time\": [1, 2, 3]}]",
        ", \"signed_days\": [\"x\"]",
        ", \"praise_day\": \"today\"",
        ", \"tasks\": {\"1\": {\"day\": 1, \"progress\": 1}}",
        ", \"tasks\": {\"70000\": {\"day\": 1, \"progress\": 1, \"claimed\": false}}",
    };
    for (const std::string& extra : bad) {
        SCOPED_TRACE(extra);
        Write(File(extra));
        AccountStore store;
        std::string error;
        EXPECT_FALSE(store.Open(path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(File(extra), Read());
    }
}

TEST_F(AccountLedgerFileTest, GiftHistoryKeepsTheNewestRecords) {
    AccountStore store;
    ASSERT_TRUE(store.Open(path));  // the demo accounts
    Account giver, receiver;
    ASSERT_TRUE(store.FindAccount("demo01", &giver));
    ASSERT_TRUE(store.FindAccount("demo02", &receiver));
    const size_t nGifts = AccountStore::kMaxGiftRecords + 3;
    ASSERT_TRUE(store.SetBankScore(giver.dwUserID, int64(nGifts) * (AccountStore::kMinGiftScore + int64(nGifts))));
    for (size_t i = 0; i < nGifts; ++i)
        ASSERT_EQ(LedgerResult::Ok, store.Gift(giver.dwUserID, receiver.dwGameID,
                                               AccountStore::kMinGiftScore + int64(i), giver.strBankPassMD5, nullptr,
                                               nullptr)) << i;

    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(path));
    const std::vector<GiftRecord> records = reopened.GetGiftRecords(receiver.dwUserID, 1000);
    ASSERT_EQ(AccountStore::kMaxGiftRecords, records.size());
    EXPECT_EQ(AccountStore::kMinGiftScore + int64(nGifts - 1), records.front().lAmount);  // newest first
    EXPECT_EQ(AccountStore::kMinGiftScore + 3, records.back().lAmount);
    EXPECT_EQ(AccountStore::kMaxGiftRecords, reopened.GetGiftRecords(giver.dwUserID, 1000).size());
}

// Every change is written before it is reported done: with a disk that refuses the write, each one
// is refused and the store stays as it was (the file the store writes once the disk works again
// is the file of before); with the disk back, the same change goes through.
TEST_F(AccountLedgerFileTest, ChangesThatCannotBeStoredAreRefusedAndUndone) {
    AccountStore store;
    ASSERT_TRUE(store.Open(path));  // the demo accounts
    Account a, b;
    ASSERT_TRUE(store.FindAccount("demo01", &a));
    ASSERT_TRUE(store.FindAccount("demo02", &b));
    ASSERT_TRUE(store.SetBankScore(a.dwUserID, 500000));
    int64 lScore = 0;
    ASSERT_TRUE(store.GetGameScore(a.dwUserID, 163, &lScore));
    // Two days of tasks: the gift task finished, waiting for its reward.
    ASSERT_EQ(LedgerResult::Ok, store.Gift(a.dwUserID, b.dwGameID, AccountStore::kMinGiftScore, a.strBankPassMD5,
                                           nullptr, nullptr));
    const std::string order = store.AddPayOrder(a.dwUserID, 108000);
    ASSERT_FALSE(order.empty());
    const std::string pass = a.strBankPassMD5;

    const struct {
        const char* pszCase;
        std::function<bool(AccountStore&)> change;  // true when done
    } changes[] = {
        {"deposit", [&](AccountStore& s) { return s.SaveToBank(a.dwUserID, 163, 100, nullptr) == LedgerResult::Ok; }},
        {"withdrawal",
         [&](AccountStore& s) { return s.TakeFromBank(a.dwUserID, 163, 100, pass, nullptr) == LedgerResult::Ok; }},
        {"gift",
         [&](AccountStore& s) {
             return s.Gift(a.dwUserID, b.dwGameID, AccountStore::kMinGiftScore, pass, nullptr, nullptr) ==
                    LedgerResult::Ok;
         }},
        {"bank password",
         [&](AccountStore& s) {
             return s.ChangeBankPassword(a.dwUserID, pass, PasswordDigest("x")) == LedgerResult::Ok;
         }},
        {"sign-in", [&](AccountStore& s) { return s.SignIn(a.dwUserID, nullptr) == LedgerResult::Ok; }},
        {"praise", [&](AccountStore& s) { return s.TakePraiseReward(a.dwUserID, nullptr) == LedgerResult::Ok; }},
        {"task reward", [&](AccountStore& s) { return s.TakeTaskReward(a.dwUserID, 3, nullptr) == LedgerResult::Ok; }},
        {"pay order", [&](AccountStore& s) { return !s.AddPayOrder(a.dwUserID, 216000).empty(); }},
        {"credit",
         [&](AccountStore& s) { return s.CreditPayOrder(order, 108000, nullptr, nullptr) == LedgerResult::Ok; }},
        {"registration",
         [&](AccountStore& s) {
             const std::string digest = PasswordDigest("abcdef");
             return s.Register("newcomer1", digest, digest, "", 0, 0, nullptr) == RegisterCheck::Ok;
         }},
        {"game score", [&](AccountStore& s) { return s.SetGameScore(a.dwUserID, 163, 1); }},
        {"game score delta", [&](AccountStore& s) { return s.AddGameScore(a.dwUserID, 163, 5, nullptr); }},
        {"bank score", [&](AccountStore& s) { return s.SetBankScore(a.dwUserID, 7); }},
    };
    std::vector<std::string> written;
    const StoreWriter failing = [&](const std::string& file, const std::string& text, std::string* pError) {
        written.push_back(text);
        if (pError) *pError = file + ": disk full";
        return false;
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.pszCase);
        const std::string before = Read();
        written.clear();
        store.SetWriter(failing);
        EXPECT_FALSE(c.change(store));
        EXPECT_EQ(1u, written.size()) << "the change was tried";
        store.SetWriter(nullptr);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(before, Read()) << "the store in memory changed";
        EXPECT_TRUE(c.change(store));
        EXPECT_NE(before, Read());
    }
    // The refused reasons are told apart from the others.
    store.SetWriter(failing);
    EXPECT_EQ(LedgerResult::StoreFailed, store.SaveToBank(a.dwUserID, 163, 1, nullptr));
    LedgerResult eResult = LedgerResult::Ok;
    EXPECT_TRUE(store.AddPayOrder(a.dwUserID, 1, &eResult).empty());
    EXPECT_EQ(LedgerResult::StoreFailed, eResult);
    EXPECT_EQ(LedgerResult::UnknownUser, store.SaveToBank(4242, 163, 1, nullptr));
    // A kind never played still reads as the start score; it is kept once it can be.
    ASSERT_TRUE(store.GetGameScore(b.dwUserID, 999, &lScore));
    EXPECT_EQ(AccountStore::kDefaultStartScore, lScore);
}

// The file on the disk: whole after a write, no temporary file left behind, and a write that
// cannot be done (the temporary name taken by a folder, a folder that does not exist) is reported.
TEST_F(AccountLedgerFileTest, TheDurableWriterReplacesTheFileWholeOrReportsFailure) {
    const std::string text(100000, 'x');
    std::string error;
    ASSERT_TRUE(WriteFileDurably(path, text, &error)) << error;
    EXPECT_EQ(text, Read());
    EXPECT_NE(0, access((path + ".tmp").c_str(), F_OK));
    ASSERT_TRUE(WriteFileDurably(path, "short", &error)) << error;
    EXPECT_EQ("short", Read());

    ASSERT_EQ(0, mkdir((path + ".tmp").c_str(), 0700));
    EXPECT_FALSE(WriteFileDurably(path, "lost", &error));
    EXPECT_NE(std::string::npos, error.find(path)) << error;
    EXPECT_EQ("short", Read());
    rmdir((path + ".tmp").c_str());
    EXPECT_FALSE(WriteFileDurably("/nonexistent-folder/store.json", "lost", &error));
}

}  // namespace
