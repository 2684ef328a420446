// The ledger parts of the account store: what an imported older JSON store starts with, what a
// damaged one is refused for, the bounded gift history, and changes refused when the database
// cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "../server_test_util.h"

using namespace hallserver;

namespace {

// Runs AccountStore on the fixture's database, which is either filled from a one-account JSON
// store or started with the demo accounts. File() builds the JSON text, Write() puts it at the
// import path, and an Open given that path imports it, while an Open with the database alone reads
// back what was committed. Two of the tests ask again through a second store on the same database,
// so values held in memory cannot stand in for stored ones. The last test takes Snapshot() around
// each change to show that a refused commit leaves nothing behind.
class AccountLedgerFileTest : public servertest::JsonImportTest {
protected:
    AccountLedgerFileTest() : JsonImportTest("_ledger.json") {}
    // One account with extra members.
    std::string File(const std::string& extra) const {
        // The extra text lands inside the account object, right after the password digest, so it
        // must be empty or begin with a comma. User id 5 is the one the tests ask for.
        return "{\"accounts\": [{\"user_id\": 5, \"game_id\": 505, \"account\": \"a1\", \"password_md5\": \"" +
               PasswordDigest("123456") + "\"" + extra + "}]}";
    }
};

TEST_F(AccountLedgerFileTest, AnOlderFileOpensTheBankWithTheLogonPassword) {
    Write(File(""));
    AccountStore store;
    ASSERT_TRUE(store.Open(database, nullptr, path));
    // The file has no bank_password_md5, so the logon digest has to stand in for it; the empty
    // string must not open the bank in its place.
    EXPECT_TRUE(store.CheckBankPassword(5, PasswordDigest("123456")));
    EXPECT_FALSE(store.CheckBankPassword(5, ""));
    SignInState state;
    ASSERT_TRUE(store.GetSignIn(5, &state));
    EXPECT_FALSE(state.bSignedToday);
    EXPECT_TRUE(store.GetGiftRecords(5, 10).empty());
}

// A game's settlement adds to the score in one step, from the start score that the kind's first
// entry brought, and the sum is what a later read and a reopened file see.
TEST_F(AccountLedgerFileTest, GameScoresChangeByDeltasInOneStep) {
    Write(File(""));
    {
        AccountStore store;
        ASSERT_TRUE(store.Open(database, nullptr, path));
        // Has to come before EnterKind, which gives the start score at the first entry: 10000 -
        // 2500 = 7500, then 7600 by the direct set, then 8000.
        store.SetStartScore(10000);
        int64 lScore = 0;
        EXPECT_FALSE(store.AddGameScore(5, 165, 1, &lScore)) << "a kind never entered has no score";
        ASSERT_EQ(LedgerResult::Ok, store.EnterKind(5, 165, &lScore));
        ASSERT_TRUE(store.AddGameScore(5, 165, -2500, &lScore));
        EXPECT_EQ(7500, lScore);
        // Changes the score behind the last AddGameScore. The next delta must build on the stored
        // 7600; working from the earlier 7500 would end at 7900.
        ASSERT_TRUE(store.SetGameScore(5, 165, lScore + 100));  // a bank operation in between
        ASSERT_TRUE(store.AddGameScore(5, 165, 400, &lScore));
        EXPECT_EQ(8000, lScore);
        // User 6 is not in the imported file, so there is no account to add to.
        EXPECT_FALSE(store.AddGameScore(6, 165, 1, &lScore));
    }
    // The first store is closed by the end of its block, and this Open gets no JSON path, so the
    // 8000 can come only from the database.
    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(database));
    int64 lScore = 0;
    ASSERT_TRUE(reopened.GetGameScore(5, 165, &lScore));
    EXPECT_EQ(8000, lScore);
}

TEST_F(AccountLedgerFileTest, DamagedLedgerPartsAreRefusedAndLeftAlone) {
    // Each entry breaks one thing: a digest of the wrong length, a wrong JSON type, a missing
    // member, or a number out of range. 70000 does not fit in 16 bits and would turn into 4464 if
    // it were cut instead of refused.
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
        // All entries use the same database name, so a refusal must not leave a database there:
        // the next Open would find it, skip the import and succeed.
        AccountStore store;
        std::string error;
        EXPECT_FALSE(store.Open(database, &error, path));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(File(extra), Read());
    }
}

TEST_F(AccountLedgerFileTest, GiftHistoryKeepsTheNewestRecords) {
    AccountStore store;
    ASSERT_TRUE(store.Open(database));  // the demo accounts
    Account giver, receiver;
    ASSERT_TRUE(store.FindAccount("demo01", &giver));
    ASSERT_TRUE(store.FindAccount("demo02", &receiver));
    // Three gifts more than the history holds. The amounts rise by one per gift, so an amount
    // tells which gift a record is: numbers 0, 1 and 2 drop out and number 3 is the oldest one
    // kept.
    const size_t nGifts = AccountStore::kMaxGiftRecords + 3;
    // Enough for all the gifts: with n gifts the additions sum to n(n-1)/2, which is below the n*n
    // set aside here. For n = 5 that is 10 against 25.
    ASSERT_TRUE(store.SetBankScore(giver.dwUserID, int64(nGifts) * (AccountStore::kMinGiftScore + int64(nGifts))));
    for (size_t i = 0; i < nGifts; ++i)
        ASSERT_EQ(LedgerResult::Ok, store.Gift(giver.dwUserID, receiver.dwGameID,
                                               AccountStore::kMinGiftScore + int64(i), giver.strBankPassMD5, nullptr,
                                               nullptr)) << i;

    AccountStore reopened;
    ASSERT_TRUE(reopened.Open(database));
    // The limit asked for must not be below kMaxGiftRecords, or the size checks would measure the
    // limit instead of the store's own bound.
    const std::vector<GiftRecord> records = reopened.GetGiftRecords(receiver.dwUserID, 1000);
    ASSERT_EQ(AccountStore::kMaxGiftRecords, records.size());
    EXPECT_EQ(AccountStore::kMinGiftScore + int64(nGifts - 1), records.front().lAmount);  // newest first
    EXPECT_EQ(AccountStore::kMinGiftScore + 3, records.back().lAmount);
    EXPECT_EQ(AccountStore::kMaxGiftRecords, reopened.GetGiftRecords(giver.dwUserID, 1000).size());
}

// The whole of what the store shows of two users, and its audit's figures.
std::string Snapshot(const AccountStore& store, DWORD a, DWORD b) {
    // The account count is what shows a registration, since the newcomer is neither of the two
    // users. A change added to the table below must alter something in this text, or the check
    // after its successful run fails.
    std::string text = std::to_string(store.GetAccountCount()) + "\n" + FormatAudit(store.GetLedger().Audit());
    for (DWORD dwUserID : {a, b}) {
        Account account;
        store.FindUser(dwUserID, &account);
        text += account.strBankPassMD5 + " " + std::to_string(account.lBankScore) + " " + std::to_string(account.nPraiseDay);
        for (const auto& score : account.gameScores) text += " " + std::to_string(score.first) + ":" + std::to_string(score.second);
        for (const auto& task : account.tasks) text += " t" + std::to_string(task.first) + std::to_string(task.second.bClaimed);
        for (const PayOrder& order : account.payOrders) text += " " + order.strOrderNum + std::to_string(order.bCredited);
        // Gifts and sign-ins appear by number only, which is enough because a new one adds a
        // record.
        text += " " + std::to_string(account.gifts.size()) + " " + std::to_string(account.signedDays.size()) + "\n";
    }
    return text;
}

// Every change is stored before it is reported done: with a disk that refuses the commit, each one
// is refused and the store stays as it was; with the disk back, the same change goes through.
TEST_F(AccountLedgerFileTest, ChangesThatCannotBeStoredAreRefusedAndUndone) {
    AccountStore store;
    ASSERT_TRUE(store.Open(database));  // the demo accounts
    store.SetServedKinds({163});
    Account a, b;
    ASSERT_TRUE(store.FindAccount("demo01", &a));
    ASSERT_TRUE(store.FindAccount("demo02", &b));
    ASSERT_TRUE(store.SetBankScore(a.dwUserID, 500000));
    int64 lScore = 0;
    // Only the first user enters the kind here, for the bank and score cases. The second stays out
    // so that the "kind entry" case still has an entry to make.
    ASSERT_EQ(LedgerResult::Ok, store.EnterKind(a.dwUserID, 163, &lScore));
    // Two days of tasks: the gift task finished, waiting for its reward.
    ASSERT_EQ(LedgerResult::Ok, store.Gift(a.dwUserID, b.dwGameID, AccountStore::kMinGiftScore, a.strBankPassMD5,
                                           nullptr, nullptr));
    // The order that the "credit" case pays, made while commits still work; the amount credited
    // there must be the same 108000.
    const std::string order = store.AddPayOrder(a.dwUserID, 108000);
    ASSERT_FALSE(order.empty());
    const std::string pass = a.strBankPassMD5;

    // The order of the cases matters, as each one ends up done and the next starts from its
    // result. Withdrawal and gift use the old bank password, so they stand before the case that
    // changes it.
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
        {"kind entry", [&](AccountStore& s) { return s.EnterKind(b.dwUserID, 163, nullptr) == LedgerResult::Ok; }},
        {"game score", [&](AccountStore& s) { return s.SetGameScore(a.dwUserID, 163, 1); }},
        {"game score delta", [&](AccountStore& s) { return s.AddGameScore(a.dwUserID, 163, 5, nullptr); }},
        {"bank score", [&](AccountStore& s) { return s.SetBankScore(a.dwUserID, 7); }},
    };
    int nCommits = 0;
    // Returning true makes the commit fail; the count shows how often a change got that far.
    const auto failing = [&] {
        ++nCommits;
        return true;
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.pszCase);
        const std::string before = Snapshot(store, a.dwUserID, b.dwUserID);
        nCommits = 0;
        store.SetCommitFault(failing);
        EXPECT_FALSE(c.change(store));
        // Zero would mean the change was turned down by an earlier check and never reached the
        // database, so the refusal above would prove nothing. More than one would mean the change
        // is split over several commits.
        EXPECT_EQ(1, nCommits) << "the change was tried";
        store.SetCommitFault(nullptr);
        EXPECT_EQ(before, Snapshot(store, a.dwUserID, b.dwUserID)) << "the store changed";
        // The same call with the same arguments must now pass. Had the refused sign-in left its
        // mark in memory, for example, this one would be answered as already done.
        EXPECT_TRUE(c.change(store));
        EXPECT_NE(before, Snapshot(store, a.dwUserID, b.dwUserID));
    }
    // The refused reasons are told apart from the others.
    store.SetCommitFault(failing);
    // The table left this score at 1 + 5 = 6, so a deposit of 1 is covered and fails at the commit
    // alone, while the 1000000 below is more than the score and is refused as NotEnough even with
    // the fault set.
    EXPECT_EQ(LedgerResult::StoreFailed, store.SaveToBank(a.dwUserID, 163, 1, nullptr));
    // Starts as Ok so that StoreFailed can only have been written by the call.
    LedgerResult eResult = LedgerResult::Ok;
    EXPECT_TRUE(store.AddPayOrder(a.dwUserID, 1, &eResult).empty());
    EXPECT_EQ(LedgerResult::StoreFailed, eResult);
    EXPECT_EQ(LedgerResult::UnknownUser, store.SaveToBank(4242, 163, 1, nullptr));
    EXPECT_EQ(LedgerResult::NotEnough, store.SaveToBank(a.dwUserID, 163, 1000000, nullptr));
    // A kind never played reads as nothing, and reading makes no entry.
    ASSERT_TRUE(store.GetGameScore(b.dwUserID, 999, &lScore));
    // The fault is still set during this read, so the answer cannot depend on storing a new entry.
    EXPECT_EQ(0, lScore);
    store.SetCommitFault(nullptr);
    Account after;
    ASSERT_TRUE(store.FindUser(b.dwUserID, &after));
    EXPECT_EQ(0u, after.gameScores.count(999));
    EXPECT_TRUE(ledgertest::Sound(store));
}

}  // namespace
