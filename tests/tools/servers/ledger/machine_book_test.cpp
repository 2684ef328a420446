// The machines each account logs on from (MachineBook), kept by the account store in its
// database: per account its newest MachineBook::kPerAccount, across restarts, written only when a
// machine is new to the account or its last write is a day old, and known for the rest of the run
// when the write cannot be stored.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "../server_test_util.h"

using namespace hallserver;

namespace {

const DWORD kA = 10001, kB = 10002;  // demo accounts
const uint32_t kHome = 0x7F000101, kOffice = 0x7F000102;

class MachineBookTest : public servertest::ScratchFileTest {
protected:
    MachineBookTest() : ScratchFileTest("_machines.db") {}
    void SetUp() override {
        ScratchFileTest::SetUp();
        Reopen();
    }
    // The store on the file, as a restart finds it, on the test's clock; every commit counted.
    void Reopen() {
        store.reset();
        store.reset(new AccountStore());
        std::string error;
        ASSERT_TRUE(store->Open(path, &error)) << error;
        store->SetClock([this] { return now; });
        store->SetCommitFault([this] {
            ++nCommits;
            return bFailing;
        });
    }
    // Every row the database holds, but the digests its log begins with (written at each start).
    std::string Stored() const {
        sqlite3* pDb = nullptr;
        std::string text;
        if (sqlite3_open_v2(path.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "not read";
        std::vector<std::string> tables;
        sqlite3_stmt* pStmt = nullptr;
        sqlite3_prepare_v2(pDb,
                           "SELECT name FROM sqlite_schema WHERE type = 'table' AND name != 'log_base' "
                           "ORDER BY name",
                           -1, &pStmt, nullptr);
        while (sqlite3_step(pStmt) == SQLITE_ROW)
            tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0)));
        sqlite3_finalize(pStmt);
        for (const std::string& table : tables) {
            text += table + ":";
            sqlite3_prepare_v2(pDb, ("SELECT * FROM " + table + " ORDER BY 1").c_str(), -1, &pStmt, nullptr);
            while (sqlite3_step(pStmt) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(pStmt); ++i) {
                    const unsigned char* p = sqlite3_column_text(pStmt, i);
                    text += std::string(p ? reinterpret_cast<const char*>(p) : "null") + ",";
                }
                text += ";";
            }
            sqlite3_finalize(pStmt);
        }
        sqlite3_close(pDb);
        return text;
    }
    // The machine's logon, and the commits it made.
    size_t LogOn(DWORD dwUserID, uint32_t dwAddress) {
        const size_t nBefore = nCommits;
        store->RememberMachine(dwUserID, dwAddress);
        return nCommits - nBefore;
    }

    std::unique_ptr<AccountStore> store;
    std::time_t now = 1700000000;
    size_t nCommits = 0;
    bool bFailing = false;
};

// An account keeps its newest kPerAccount machines across restarts: its own new machine pushes
// out its own oldest, and nobody else's. A logon from a machine written less than a day ago makes
// no durable write; one written longer ago is written again, which keeps it among the newest.
TEST_F(MachineBookTest, AnAccountKeepsItsNewestMachinesAcrossRestarts) {
    const size_t kPer = MachineBook::kPerAccount;
    EXPECT_FALSE(store->IsKnownMachine(kA, kHome));
    EXPECT_EQ(1u, LogOn(kB, kHome));
    for (uint32_t i = 0; i < kPer + 2; ++i) {
        now += 60;
        EXPECT_EQ(1u, LogOn(kA, kOffice + i)) << "a new machine is written";
    }
    const struct {
        const char* pszCase;
        DWORD dwUserID;
        uint32_t dwAddress;
        bool bKnown;
    } machines[] = {
        {"A's oldest, pushed out by its newer ones", kA, kOffice, false},
        {"A's second oldest, pushed out too", kA, kOffice + 1, false},
        {"A's oldest kept", kA, kOffice + 2, true},
        {"A's newest", kA, kOffice + static_cast<uint32_t>(kPer) + 1, true},
        {"B's one, not pushed out by A's", kB, kHome, true},
        {"B's one is not A's", kA, kHome, false},
    };
    for (const bool bRestarted : {false, true}) {
        SCOPED_TRACE(bRestarted ? "after a restart" : "before a restart");
        if (bRestarted) Reopen();
        for (const auto& m : machines)
            EXPECT_EQ(m.bKnown, store->IsKnownMachine(m.dwUserID, m.dwAddress)) << m.pszCase << " " << m.dwAddress;
    }

    // The oldest kept, used again within the day: nothing written, so it stays the oldest...
    EXPECT_EQ(0u, LogOn(kA, kOffice + 2));
    EXPECT_EQ(0u, LogOn(kB, kHome));
    // ...and, used a day after it was written, written again: the next new machine pushes out
    // the one after it instead.
    now += AccountStore::kMachineRefresh;
    EXPECT_EQ(1u, LogOn(kA, kOffice + 2));
    EXPECT_EQ(0u, LogOn(kA, kOffice + 2));
    now += 60;
    EXPECT_EQ(1u, LogOn(kA, kHome));
    Reopen();
    EXPECT_TRUE(store->IsKnownMachine(kA, kOffice + 2));
    EXPECT_FALSE(store->IsKnownMachine(kA, kOffice + 3));
    EXPECT_TRUE(store->IsKnownMachine(kA, kHome));
    EXPECT_TRUE(ledgertest::Sound(*store));
}

// A machine whose write cannot be stored (a failing disk) is known for the rest of the run and the
// logon goes on (nothing is reported to the caller), but it is not on the disk: a restart does not
// know it. The account's next logon from it, once the store works, writes it.
TEST_F(MachineBookTest, AMachineThatCannotBeStoredIsKnownForTheRun) {
    bFailing = true;
    const std::string before = Stored();
    EXPECT_EQ(1u, LogOn(kA, kHome)) << "the write was not tried";
    EXPECT_TRUE(store->IsKnownMachine(kA, kHome));
    EXPECT_FALSE(store->IsKnownMachine(kB, kHome));
    // The account's newest kPerAccount are known while the store fails.
    for (uint32_t i = 0; i < MachineBook::kPerAccount; ++i) LogOn(kA, kOffice + i);
    EXPECT_FALSE(store->IsKnownMachine(kA, kHome));
    EXPECT_TRUE(store->IsKnownMachine(kA, kOffice));
    Reopen();
    EXPECT_TRUE(before == Stored()) << "the failed writes were stored";
    EXPECT_FALSE(store->IsKnownMachine(kA, kHome)) << "known after a restart: it was never stored";
    EXPECT_FALSE(store->IsKnownMachine(kA, kOffice));

    bFailing = true;
    LogOn(kA, kHome);
    bFailing = false;
    EXPECT_EQ(1u, LogOn(kA, kHome)) << "written once the store works";
    EXPECT_EQ(0u, LogOn(kA, kHome));
    Reopen();
    EXPECT_TRUE(store->IsKnownMachine(kA, kHome));
}

// Other accounts' logons, however many and from whatever machines (the player's own among them),
// push no account's machines out: there is no bound but each account's own. In memory, as the
// servers keep them without --state.
TEST(MachineBookMemoryTest, OtherAccountsLogonsPushNoMachineOut) {
    AccountStore store;
    store.AddDemoAccounts();
    store.SetClock([] { return std::time_t(1700000000); });
    store.RememberMachine(kA, kHome);
    const DWORD kOthers = 100300;
    const auto start = std::chrono::steady_clock::now();
    for (DWORD i = 0; i < kOthers; ++i) store.RememberMachine(20000 + i, i % 7 == 0 ? kHome : 0x0A000000 + i);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(store.IsKnownMachine(kA, kHome));
    EXPECT_FALSE(store.IsKnownMachine(kA, 0x0A000001));
    EXPECT_TRUE(store.IsKnownMachine(20000 + kOthers - 1, 0x0A000000 + kOthers - 1));
    EXPECT_TRUE(store.IsKnownMachine(20000, kHome));
    std::printf("[ figures  ] %u other accounts' logons from new machines: %.1f us each; the account's own machine "
                "still known\n",
                static_cast<unsigned>(kOthers), dSeconds * 1e6 / kOthers);
}

}  // namespace
