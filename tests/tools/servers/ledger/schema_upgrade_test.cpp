// A store of schema version 1 (as the servers before the machines' table made it) is brought to
// this version in place when it is served: in one transaction that keeps every account, balance,
// hold, fish seat, record and owed group. `hallserverd --audit` reads either version without
// changing it, and a store whose upgrade cannot be stored is left as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "../disk_support.h"
#include "../server_test_util.h"
#include "store_version1.h"

using namespace hallserver;

namespace {

const WORD kKind = 163, kFishKind = 2010;
const DWORD kA = 10001, kB = 10002;  // demo accounts
const uint32_t kHome = 0x7F000101;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SchemaUpgradeTest : public servertest::ScratchFileTest {
protected:
    SchemaUpgradeTest() : ScratchFileTest("_upgrade.db") {}
    void SetUp() override {
        ScratchFileTest::SetUp();
        source = path + ".source";
        servertest::RemoveStoreFiles(source);
    }
    void TearDown() override {
        servertest::RemoveStoreFiles(source);
        ScratchFileTest::TearDown();
    }

    // A store of version 1 at path, made with that version's schema, holding what the store at
    // source holds, row for row, and its journal of owed groups.
    void MakeVersion1() {
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &pDb));
        const auto exec = [&](const std::string& sql) {
            return ::testing::AssertionResult(sqlite3_exec(pDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                   << sql << ": " << sqlite3_errmsg(pDb);
        };
        EXPECT_TRUE(exec(servertest::kStoreSchemaVersion1));
        EXPECT_TRUE(exec("PRAGMA application_id = 1212238924; PRAGMA user_version = 1; PRAGMA journal_mode = WAL"));
        EXPECT_TRUE(exec("ATTACH '" + source + "' AS source"));
        // The transfers before the accounts: their trigger moves the balances of accounts that
        // are not there yet, and the accounts come with the balances they make.
        for (const char* pszTable : {"transfer_groups", "transfers", "accounts", "kind_entries", "refused_owed", "users",
                                     "signed_days", "tasks", "gifts", "pay_orders", "settings"})
            EXPECT_TRUE(exec(std::string("INSERT INTO main.") + pszTable + " SELECT * FROM source." + pszTable));
        EXPECT_TRUE(exec("DETACH source"));
        sqlite3_close(pDb);
        std::ofstream(Ledger::JournalPath(path), std::ios::binary) << ReadFile(Ledger::JournalPath(source));
    }
    int Version() const {
        sqlite3* pDb = nullptr;
        int nVersion = -1;
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_open_v2(path.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(pDb, "PRAGMA user_version", -1, &pStmt, nullptr) == SQLITE_OK &&
            sqlite3_step(pStmt) == SQLITE_ROW)
            nVersion = sqlite3_column_int(pStmt, 0);
        sqlite3_finalize(pStmt);
        sqlite3_close(pDb);
        return nVersion;
    }

    std::string source;
    const HoldPlace table{kKind, "room 163/1", "table 2"};
};

// Everything of a version-1 store is there once it is served by this version, the owed
// settlement paid as the same store of this version pays it; the audit reads it before, unchanged.
TEST_F(SchemaUpgradeTest, AVersion1StoreIsUpgradedInPlaceKeepingEverything) {
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(source, &error)) << error;
        store.SetServedKinds({kKind, kFishKind});
        Account newbie;
        ASSERT_EQ(RegisterCheck::Ok, store.Register("newbie01", PasswordDigest("pass01"), PasswordDigest("pass01"),
                                                    "新手", 5, 1, &newbie));
        ASSERT_TRUE(store.SetGameScore(kA, kKind, 1000));
        ASSERT_TRUE(store.SetGameScore(kB, kKind, 2000));
        ASSERT_TRUE(store.SetGameScore(kA, kFishKind, 3000));
        ASSERT_EQ(LedgerResult::Ok, store.SignIn(kB, nullptr));
        ASSERT_EQ(LedgerResult::Ok, store.SaveToBank(kB, kKind, 500, nullptr));
        const std::string order = store.AddPayOrder(kA, 600);
        ASSERT_EQ(LedgerResult::Ok, store.CreditPayOrder(order, 600, nullptr, nullptr));
        ASSERT_EQ(LedgerResult::Ok, store.GetLedger().Reserve(table, kA, 100, "hand 1"));
        ASSERT_EQ(LedgerResult::Ok, store.GetLedger().Reserve(table, kB, 100, "hand 1"));
        ASSERT_EQ(LedgerResult::Ok, store.GetLedger().SeatExchange(kA, kFishKind, 700, "exchange"));
        store.SetCommitFault([] { return true; });
        ASSERT_EQ(LedgerResult::Owed, store.GetLedger().Settle(table, {{kA, 40}, {kB, -40}}, "hand 1"));
        // The disk works again for the close, which leaves the file in rollback mode: a file left
        // in WAL mode would lose its log to the copy's SQLite connection (the last one to close
        // folds it in and removes it), and be refused as one whose log was lost.
        store.SetCommitFault(nullptr);
    }
    MakeVersion1();

    const std::string before = ReadFile(path);
    std::string output;
    EXPECT_EQ(0, servertest::RunAudit(path, &output)) << output;
    EXPECT_NE(std::string::npos, output.find("open holds: 2")) << output;
    EXPECT_NE(std::string::npos, output.find("owed groups: 1")) << output;
    EXPECT_TRUE(before == ReadFile(path)) << "the audit changed the file";
    EXPECT_EQ(1, Version());

    // The same store of this version, served: what the upgraded one must hold.
    std::vector<RankEntry> want;
    std::vector<OpenSeat> wantSeats;
    {
        AccountStore store;
        ASSERT_TRUE(store.Open(source));
        want = store.GetRankEntries();
        wantSeats = store.GetLedger().ListOpenSeats(kFishKind);
    }
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, &error)) << error;
        const std::vector<RankEntry> have = store.GetRankEntries();
        ASSERT_EQ(want.size(), have.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i].strNickName);
            EXPECT_EQ(want[i].dwGameID, have[i].dwGameID);
            EXPECT_EQ(want[i].strNickName, have[i].strNickName);
            EXPECT_EQ(want[i].lBankScore, have[i].lBankScore);
            EXPECT_EQ(want[i].lTotalScore, have[i].lTotalScore);
        }
        int64 lScore = 0;
        EXPECT_TRUE(store.GetGameScore(kA, kKind, &lScore));
        EXPECT_EQ(1000 + 40, lScore) << "the owed settlement";
        EXPECT_TRUE(store.GetLedger().ListOpenHolds(table.strOwner).empty());
        ASSERT_EQ(wantSeats.size(), store.GetLedger().ListOpenSeats(kFishKind).size());
        EXPECT_EQ(700, store.GetLedger().ListOpenSeats(kFishKind).at(0).lAmount);
        Account account;
        EXPECT_EQ(LogonCheck::Ok, store.CheckLogon("newbie01", PasswordDigest("pass01"), &account));
        ASSERT_TRUE(store.FindUser(kA, &account));
        ASSERT_EQ(1u, account.payOrders.size());
        EXPECT_TRUE(account.payOrders[0].bCredited);
        ASSERT_TRUE(store.FindUser(kB, &account));
        EXPECT_EQ(1u, account.signedDays.size());
        EXPECT_TRUE(ledgertest::Sound(store));
        store.RememberMachine(kA, kHome);
    }
    EXPECT_EQ(Ledger::kSchemaVersion, Version());
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    EXPECT_TRUE(store.IsKnownMachine(kA, kHome));
    output.clear();
    EXPECT_EQ(0, servertest::RunAudit(path, &output)) << output;
}

// An upgrade that cannot be stored (a failing disk) refuses the store with the reason and leaves
// the file as it was, of version 1; once the disk works the store is upgraded and served.
TEST_F(SchemaUpgradeTest, AnUpgradeThatCannotBeStoredLeavesTheFileAsItWas) {
    {
        AccountStore store;
        ASSERT_TRUE(store.Open(source));
    }
    MakeVersion1();
    const std::string before = ReadFile(path);
    {
        AccountStore store;
        store.SetCommitFault([] { return true; });
        std::string error;
        EXPECT_FALSE(store.Open(path, &error)) << "served without its upgrade";
        EXPECT_NE(std::string::npos, error.find("schema version 1 could not be brought to version " +
                                                std::to_string(Ledger::kSchemaVersion)))
            << error;
    }
    EXPECT_TRUE(before == ReadFile(path)) << "the file was changed";
    EXPECT_EQ(1, Version());
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    EXPECT_EQ(kDemoAccountCount, store.GetAccountCount());
    EXPECT_TRUE(ledgertest::Sound(store));
}

}  // namespace
