// The ledger parts of the account store's file: what an older file starts with, what a damaged
// one is refused for, and the bounded gift history.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "AccountStore.h"
#include "server_test_util.h"

using namespace hallserver;

namespace {

// Each test opens a store on the scratch path, either over a file written by hand or with none
// there, and checks what the store answers. Where the saved state matters, a second store opens
// the same path, so its answers come from the file and not from the first one's memory.
class AccountLedgerFileTest : public servertest::ScratchFileTest {
protected:
    AccountLedgerFileTest() : ScratchFileTest("_ledger.json") {}
    // One account with extra members.
    std::string File(const std::string& extra) const {
        // The extra text lands right after the password's closing quote, so it must be empty or
        // start with a comma for the file to stay valid JSON.
        return "{\"accounts\": [{\"user_id\": 5, \"game_id\": 505, \"account\": \"a1\", \"password_md5\": \"" +
               PasswordDigest("123456") + "\"" + extra + "}]}";
    }
};

TEST_F(AccountLedgerFileTest, AnOlderFileOpensTheBankWithTheLogonPassword) {
    Write(File(""));
    AccountStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_TRUE(store.CheckBankPassword(5, PasswordDigest("123456")));
    // The file has no bank password member, and that must not count as an empty password that an
    // empty digest would match.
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
        // The inner block ends this store before the file is opened again.
        AccountStore store;
        ASSERT_TRUE(store.Open(path));
        store.SetStartScore(10000);
        int64 lScore = 0;
        // Account 5 has no score for kind 165 yet, so the sum begins at the start score: 10000 -
        // 2500 = 7500.
        ASSERT_TRUE(store.AddGameScore(5, 165, -2500, &lScore));
        EXPECT_EQ(7500, lScore);
        ASSERT_TRUE(store.SetGameScore(5, 165, lScore + 100));  // a bank operation in between
        // The stored score is now 7500 + 100 = 7600, so adding 400 gives 8000. A sum made from the
        // 7500 of the first settlement would give 7900 and lose the change in between.
        ASSERT_TRUE(store.AddGameScore(5, 165, 400, &lScore));
        EXPECT_EQ(8000, lScore);
        // The file holds only user 5, so a settlement for user 6 has to fail.
        EXPECT_FALSE(store.AddGameScore(6, 165, 1, &lScore));
    }
    // No start score is set on this store, so the 8000 can only come from the file.
    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(path));
    int64 lScore = 0;
    ASSERT_TRUE(reopened.GetGameScore(5, 165, &lScore));
    EXPECT_EQ(8000, lScore);
}

TEST_F(AccountLedgerFileTest, DamagedLedgerPartsAreRefusedAndLeftAlone) {
    // Each entry spoils one thing: a digest of the wrong length, a wrong JSON type, a missing
    // member, or a number out of range. 70000 does not fit in 16 bits and would wrap to 4464 if it
    // were cut down instead of refused.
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
        // The text must match exactly, so a refused file is neither rewritten nor replaced by new
        // accounts.
        EXPECT_EQ(File(extra), Read());
    }
}

TEST_F(AccountLedgerFileTest, GiftHistoryKeepsTheNewestRecords) {
    AccountStore store;
    ASSERT_TRUE(store.Open(path));  // the demo accounts
    Account giver, receiver;
    ASSERT_TRUE(store.FindAccount("demo01", &giver));
    ASSERT_TRUE(store.FindAccount("demo02", &receiver));
    // Three gifts more than the history keeps, so exactly the three oldest must drop out.
    const size_t nGifts = AccountStore::kMaxGiftRecords + 3;
    // Enough for every gift: the amounts add up to n times the minimum plus n(n-1)/2, and the bank
    // gets n times the minimum plus n squared. For n = 4 that is 6 against 16 above the minimums.
    ASSERT_TRUE(store.SetBankScore(giver.dwUserID, int64(nGifts) * (AccountStore::kMinGiftScore + int64(nGifts))));
    // Each amount is one higher than the last, so an amount tells which gift a record came from.
    for (size_t i = 0; i < nGifts; ++i)
        ASSERT_EQ(LedgerResult::Ok, store.Gift(giver.dwUserID, receiver.dwGameID,
                                               AccountStore::kMinGiftScore + int64(i), giver.strBankPassMD5, nullptr,
                                               nullptr)) << i;

    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(path));
    const std::vector<GiftRecord> records = reopened.GetGiftRecords(receiver.dwUserID, 1000);
    ASSERT_EQ(AccountStore::kMaxGiftRecords, records.size());
    EXPECT_EQ(AccountStore::kMinGiftScore + int64(nGifts - 1), records.front().lAmount);  // newest first
    // Gifts 0, 1 and 2 are gone, which leaves number 3 as the oldest.
    EXPECT_EQ(AccountStore::kMinGiftScore + 3, records.back().lAmount);
    // The giver's own list has the same bound as the receiver's.
    EXPECT_EQ(AccountStore::kMaxGiftRecords, reopened.GetGiftRecords(giver.dwUserID, 1000).size());
}

}  // namespace
