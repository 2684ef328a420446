// The ledger under the account store, as the rooms use it: holds reserved, settled and voided,
// fish seats, results against the house, owed groups across a failing disk and a restart, the
// audit, and files that are not a store of ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "../disk_support.h"
#include "../server_test_util.h"

using namespace hallserver;

namespace {

const WORD kKind = 163;
const DWORD kA = 10001, kB = 10002, kC = 10003;  // the demo accounts

class LedgerTest : public servertest::ScratchFileTest {
protected:
    LedgerTest() : ScratchFileTest("_ledger.db") {}
    void SetUp() override {
        ScratchFileTest::SetUp();
        Reopen();
    }
    void TearDown() override {
        store.reset();
        ScratchFileTest::TearDown();
    }
    // The store on the file, as a restart finds it.
    void Reopen() {
        store.reset();
        store.reset(new AccountStore());
        std::string error;
        ASSERT_TRUE(store->Open(path, &error)) << error;
        store->SetServedKinds({kKind});
    }
    Ledger& ledger() { return store->GetLedger(); }
    int64 Score(DWORD dwUserID, WORD wKind = kKind) {
        int64 lScore = -1;
        store->GetGameScore(dwUserID, wKind, &lScore);
        return lScore;
    }
    int64 Balance(const LedgerAccount& account) {
        int64 lBalance = 0;
        ledger().GetBalance(account, &lBalance);
        return lBalance;
    }
    void ExpectSound() { EXPECT_TRUE(ledgertest::Sound(*store)); }
    // The journal beside the store holds owed groups (an emptied one stays, its room kept).
    bool JournalExists() const {
        struct stat info;
        return stat(Ledger::JournalPath(path).c_str(), &info) == 0 && info.st_size > 0;
    }

    const HoldPlace table{kKind, "163/1", "table 4"};
    std::unique_ptr<AccountStore> store;
};

// A stake is held from the score and only settles or voids: the bank cannot take it, a second
// stake beyond what is free is refused, and another room's place is not touched.
TEST_F(LedgerTest, AStakeIsHeldAwayFromTheBank) {
    ASSERT_TRUE(store->SetGameScore(kA, kKind, 10000));
    int64 lScore = 0;
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 10000, "hand 1", &lScore));
    EXPECT_EQ(0, lScore);
    EXPECT_EQ(LedgerResult::NotEnough, store->SaveToBank(kA, kKind, 10000, nullptr)) << "bet, then deposit";
    EXPECT_EQ(LedgerResult::NotEnough, ledger().Reserve(table, kA, 1, "hand 1"));
    EXPECT_EQ(LedgerResult::NotEnough, ledger().Reserve(table, kB, 1, "hand 1")) << "a kind never entered";
    EXPECT_EQ(LedgerResult::BadAmount, ledger().Reserve(table, kA, 0, "hand 1"));
    const HoldPlace other{kKind, "163/2", "table 4"};
    ASSERT_TRUE(store->SetGameScore(kB, kKind, 500));
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(other, kB, 500, "hand 9"));

    const std::vector<OpenHold> holds = ledger().ListOpenHolds("163/1");
    ASSERT_EQ(1u, holds.size());
    EXPECT_EQ(kA, holds[0].dwUserID);
    EXPECT_EQ(10000, holds[0].lAmount);
    EXPECT_EQ("table 4", holds[0].place.strSlot);
    ASSERT_EQ(LedgerResult::Ok, ledger().Void(table, {}, "hand 1 broken up"));
    EXPECT_EQ(10000, Score(kA));
    EXPECT_TRUE(ledger().ListOpenHolds("163/1").empty());
    EXPECT_EQ(1u, ledger().ListOpenHolds("163/2").size());
    ExpectSound();
}

// A hand's settlement nets each player's result against his hold and the house, for all
// players at once; a loss beyond the hold comes from the score.
TEST_F(LedgerTest, ASettlementNetsEveryPlayerAgainstTheHouse) {
    const struct {
        const char* pszCase;
        int64 lHeld[3];
        int64 lResult[3];
        int64 lScoreAfter[3];  // of scores that were 1000 before the stakes
    } cases[] = {
        {"winner takes the losers' stakes", {100, 100, 100}, {200, -100, -100}, {1200, 900, 900}},
        {"all lose to the bots", {100, 50, 10}, {-100, -50, -10}, {900, 950, 990}},
        {"all win from the bots", {100, 50, 10}, {300, 0, 10}, {1300, 1000, 1010}},
        {"loss beyond the stake", {100, 100, 100}, {-250, 125, 125}, {750, 1125, 1125}},
        {"nothing held, a result anyway", {0, 0, 0}, {-40, 40, 0}, {960, 1040, 1000}},
    };
    const DWORD users[3] = {kA, kB, kC};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        std::vector<SettleEntry> entries;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(store->SetGameScore(users[i], kKind, 1000));
            if (c.lHeld[i] > 0) {
                ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, users[i], c.lHeld[i], "hand"));
            }
            entries.push_back({users[i], c.lResult[i]});
        }
        const int64 lHouse = Balance(LedgerAccount::House(kKind));
        std::vector<int64> scores;
        ASSERT_EQ(LedgerResult::Ok, ledger().Settle(table, entries, "hand", &scores));
        int64 lPlayers = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.lScoreAfter[i], Score(users[i])) << i;
            EXPECT_EQ(c.lScoreAfter[i], scores[i]) << i;
            lPlayers += c.lResult[i];
        }
        EXPECT_EQ(lHouse - lPlayers, Balance(LedgerAccount::House(kKind)));
        EXPECT_TRUE(ledger().ListOpenHolds(table.strOwner).empty());
    }
    ExpectSound();
}

// One player's loss that his score no longer covers refuses the whole hand: nobody is paid.
TEST_F(LedgerTest, ASettlementIsAppliedWholeOrNotAtAll) {
    ASSERT_TRUE(store->SetGameScore(kA, kKind, 1000));
    ASSERT_TRUE(store->SetGameScore(kB, kKind, 1000));
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 100, "hand"));
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kB, 100, "hand"));
    const size_t nGroups = ledger().GetGroupCount();
    EXPECT_EQ(LedgerResult::NotEnough, ledger().Settle(table, {{kA, 5000}, {kB, -5000}}, "hand"));
    EXPECT_EQ(LedgerResult::BadAmount, ledger().Settle(table, {{kA, 1}, {kA, 1}}, "hand")) << "a player twice";
    EXPECT_EQ(nGroups, ledger().GetGroupCount());
    EXPECT_EQ(900, Score(kA));
    EXPECT_EQ(900, Score(kB));
    EXPECT_EQ(2u, ledger().ListOpenHolds(table.strOwner).size());
    EXPECT_FALSE(JournalExists()) << "a refusal is not owed";
    ExpectSound();
}

// A fish seat: exchanged from the score, synced with the house, returned whole; a seat left open
// by a crash goes back as the ledger last held it.
TEST_F(LedgerTest, AFishSeatMovesThroughTheLedger) {
    const WORD kFish = 2010;
    ASSERT_TRUE(store->SetGameScore(kA, kFish, 5000));
    int64 lScore = 0, lSeat = 0;
    EXPECT_EQ(LedgerResult::NotEnough, ledger().SeatExchange(kA, kFish, 5001, "exchange"));
    ASSERT_EQ(LedgerResult::Ok, ledger().SeatExchange(kA, kFish, 3000, "exchange", &lScore, &lSeat));
    EXPECT_EQ(2000, lScore);
    EXPECT_EQ(3000, lSeat);
    ASSERT_EQ(LedgerResult::Ok, ledger().SeatSync(kA, kFish, 2400, "shots"));
    EXPECT_EQ(600, Balance(LedgerAccount::House(kFish)));
    ASSERT_EQ(LedgerResult::Ok, ledger().SeatSync(kA, kFish, 2900, "catches"));
    EXPECT_EQ(LedgerResult::BadAmount, ledger().SeatSync(kA, kFish, -1, "catches"));
    ASSERT_EQ(LedgerResult::Ok, ledger().SeatReturn(kA, kFish, 3100, "leave", &lScore));
    EXPECT_EQ(5100, lScore);
    EXPECT_EQ(-100, Balance(LedgerAccount::House(kFish)));
    EXPECT_TRUE(ledger().ListOpenSeats(kFish).empty());

    ASSERT_EQ(LedgerResult::Ok, ledger().SeatExchange(kA, kFish, 1000, "exchange"));
    ASSERT_EQ(LedgerResult::Ok, ledger().SeatSync(kA, kFish, 700, "shots"));
    Reopen();
    const std::vector<OpenSeat> seats = ledger().ListOpenSeats(kFish);
    ASSERT_EQ(1u, seats.size());
    EXPECT_EQ(kA, seats[0].dwUserID);
    EXPECT_EQ(700, seats[0].lAmount);
    ASSERT_EQ(LedgerResult::Ok, ledger().SeatReturn(kA, kFish, Ledger::kAsHeld, "restart"));
    EXPECT_EQ(4100 + 700, Score(kA, kFish));
    ExpectSound();
}

// Results against the house never take a score below zero; the first entry of a kind grants its
// start score once.
TEST_F(LedgerTest, ResultsAndStartGrantsKeepEveryCoinAccounted) {
    int64 lScore = 0;
    EXPECT_EQ(LedgerResult::UnknownUser, ledger().AddScore(kA, kKind, 5, "hand")) << "not entered";
    ASSERT_EQ(LedgerResult::Ok, store->EnterKind(kA, kKind, &lScore));
    EXPECT_EQ(AccountStore::kDefaultStartScore, lScore);
    ASSERT_EQ(LedgerResult::Ok, store->EnterKind(kA, kKind, &lScore));
    EXPECT_EQ(AccountStore::kDefaultStartScore, lScore) << "granted once";
    EXPECT_EQ(LedgerResult::NotEnough, ledger().AddScore(kA, kKind, -AccountStore::kDefaultStartScore - 1, "hand"));
    EXPECT_EQ(LedgerResult::NotEnough, ledger().AddScore(kA, kKind, INT64_MIN, "hand"));
    ASSERT_EQ(LedgerResult::Ok, ledger().AddScore(kA, kKind, -AccountStore::kDefaultStartScore, "hand", &lScore));
    EXPECT_EQ(0, lScore);
    ASSERT_EQ(LedgerResult::Ok, ledger().AddScore(kA, kKind, 0, "hand", &lScore));
    EXPECT_EQ(LedgerResult::UnknownUser, store->EnterKind(4242, kKind, &lScore));

    const LedgerAudit audit = ledger().Audit();
    EXPECT_TRUE(audit.bSound) << FormatAudit(audit);
    EXPECT_EQ(3 * 100000 + AccountStore::kDefaultStartScore, audit.issued.at(kSourceStartGrant));
    EXPECT_EQ(AccountStore::kDefaultStartScore, audit.classSums[static_cast<int>(AccountClass::House)]);
    const std::vector<TransferRecord> history = ledger().GetHistory(LedgerAccount::Score(kA, kKind), 10);
    ASSERT_EQ(2u, history.size());
    EXPECT_EQ("settle", history[0].strReason);
    EXPECT_EQ("house kind 163", history[0].strTo);
    EXPECT_EQ("start grant", history[1].strReason);
}

// A settlement, a void, a seat's sync and return that cannot be stored are reported owed, not
// done: nothing changes, nothing else is stored before them, and they are applied in order once
// the disk works, also when that is after a restart.
TEST_F(LedgerTest, GroupsThatCannotBeStoredAreOwedUntilTheStoreComesBack) {
    const WORD kFish = 2010;
    for (const bool bRestart : {false, true}) {
        SCOPED_TRACE(bRestart ? "after a restart" : "the same run");
        // Two stakes held and a seat open.
        ASSERT_TRUE(store->SetGameScore(kA, kKind, 1000));
        ASSERT_TRUE(store->SetGameScore(kB, kKind, 1000));
        ASSERT_TRUE(store->SetGameScore(kC, kFish, 1000));
        ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 100, "hand 1"));
        ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kB, 100, "hand 1"));
        ASSERT_EQ(LedgerResult::Ok, ledger().SeatExchange(kC, kFish, 600, "exchange"));
        const size_t nGroups = ledger().GetGroupCount();
        store->SetCommitFault([] { return true; });
        std::vector<int64> scores;
        EXPECT_EQ(LedgerResult::Owed, ledger().Settle(table, {{kA, 100}, {kB, -100}}, "hand 1", &scores));
        EXPECT_TRUE(scores.empty());
        EXPECT_EQ(LedgerResult::Owed, ledger().SeatSync(kC, kFish, 500, "shots"));
        EXPECT_EQ(LedgerResult::Owed, ledger().SeatReturn(kC, kFish, 550, "leave"));
        EXPECT_EQ(LedgerResult::StoreFailed, ledger().Reserve(table, kA, 1, "hand 2")) << "not owed-able";
        EXPECT_EQ(3u, ledger().ListOwed().size());
        EXPECT_EQ(900, Score(kA));
        EXPECT_EQ(400, Score(kC, kFish));
        EXPECT_EQ(nGroups, ledger().GetGroupCount());
        EXPECT_TRUE(JournalExists());
        EXPECT_FALSE(ledger().RetryOwed());

        if (bRestart) {
            Reopen();  // a store that works again
        } else {
            store->SetCommitFault(nullptr);
            // The next group of anyone goes after what is owed.
            ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 1100, "hand 2"));
            ASSERT_EQ(LedgerResult::Ok, ledger().Void(table, {kA}, "hand 2"));
        }
        EXPECT_TRUE(ledger().ListOwed().empty());
        EXPECT_FALSE(JournalExists());
        EXPECT_EQ(1100, Score(kA));
        EXPECT_EQ(900, Score(kB));
        EXPECT_EQ(950, Score(kC, kFish));
        EXPECT_TRUE(ledger().ListOpenSeats(kFish).empty());
        ExpectSound();
    }
}

// A journal whose groups were stored already (a crash after the commit, before the journal was
// emptied) changes nothing the second time; a line cut short by a crash was never reported owed
// and is left out; any other damage refuses the store.
TEST_F(LedgerTest, TheJournalOfOwedGroupsIsAppliedOnce) {
    ASSERT_TRUE(store->SetGameScore(kA, kKind, 1000));
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 100, "hand 1"));
    store->SetCommitFault([] { return true; });
    ASSERT_EQ(LedgerResult::Owed, ledger().Settle(table, {{kA, 50}}, "hand 1"));
    std::string journal;
    {
        std::ifstream file(Ledger::JournalPath(path), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        journal = text.str();
    }
    ASSERT_FALSE(journal.empty());
    store->SetCommitFault(nullptr);
    ASSERT_TRUE(ledger().RetryOwed());
    EXPECT_EQ(1050, Score(kA));
    const size_t nGroups = ledger().GetGroupCount();
    store.reset();

    const auto reopenWith = [&](const std::string& text) {
        std::ofstream(Ledger::JournalPath(path), std::ios::binary) << text;
        AccountStore reopened;
        std::string error;
        const bool bOpened = reopened.Open(path, &error);
        if (bOpened) {
            int64 lScore = 0;
            reopened.GetGameScore(kA, kKind, &lScore);
            EXPECT_EQ(1050, lScore);
            EXPECT_EQ(nGroups, reopened.GetLedger().GetGroupCount());
            EXPECT_TRUE(reopened.GetLedger().ListOwed().empty());
        }
        return bOpened;
    };
    EXPECT_TRUE(reopenWith(journal));
    EXPECT_FALSE(JournalExists());
    EXPECT_TRUE(reopenWith(journal + journal.substr(0, journal.size() / 2))) << "a torn last line";
    EXPECT_FALSE(reopenWith("{\"uid\": 1}\n" + journal));
    EXPECT_TRUE(JournalExists()) << "a damaged journal is left for a person to look at";
    std::remove(Ledger::JournalPath(path).c_str());
}

// The audit sums every account's transfers: a balance changed behind the ledger's back, or a
// limited account below zero, is a violation it names.
TEST_F(LedgerTest, TheAuditFindsBalancesThatTheTransfersDoNotMake) {
    ASSERT_TRUE(store->SetGameScore(kA, kKind, 1000));
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 100, "hand 1"));
    ASSERT_EQ(LedgerResult::Ok, ledger().AddScore(kA, kKind, -1, "hand 0"));
    LedgerAudit audit = ledger().Audit();
    ASSERT_TRUE(audit.bSound) << FormatAudit(audit);
    EXPECT_EQ(1u, audit.openHolds.size());
    EXPECT_EQ(1000, audit.issued.at(kSourceAdjustment));
    EXPECT_NE(std::string::npos, FormatAudit(audit).find("open holds: 1"));
    store.reset();

    const struct {
        const char* pszCase;
        const char* pszSql;
        const char* pszNamed;
    } tampered[] = {
        {"a balance raised", "UPDATE accounts SET balance = balance + 5 WHERE class = 2", "score 10001 kind 163"},
        {"gold from nothing in the house", "UPDATE accounts SET balance = balance + 7 WHERE class = 5", "house kind 163"},
    };
    for (const auto& t : tampered) {
        SCOPED_TRACE(t.pszCase);
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &pDb));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(pDb, t.pszSql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(pDb);
        sqlite3_close(pDb);
        std::string error;
        ASSERT_TRUE(AccountStore::AuditFile(path, &audit, &error)) << error;
        EXPECT_FALSE(audit.bSound);
        const std::string text = FormatAudit(audit);
        EXPECT_NE(std::string::npos, text.find(std::string("VIOLATION: ") + t.pszNamed)) << text;
        EXPECT_NE(std::string::npos, text.find("NOT SOUND")) << text;
    }
    // Transfers are never changed, whoever asks.
    sqlite3* pDb = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &pDb));
    EXPECT_NE(SQLITE_OK, sqlite3_exec(pDb, "UPDATE transfers SET amount = 1", nullptr, nullptr, nullptr));
    EXPECT_NE(SQLITE_OK, sqlite3_exec(pDb, "UPDATE accounts SET balance = -1 WHERE class = 1", nullptr, nullptr, nullptr));
    sqlite3_close(pDb);
}

// A disk that fails from before the store is opened (the server restarted onto it): opening the
// existing file works, but every change after it is refused or kept owed, nothing is shown as done
// and the file stays as it was; once the disk works, what was owed is applied and every coin is
// accounted for. A new store that cannot be made is refused and leaves no file behind, which a
// restart would take for another program's.
TEST_F(LedgerTest, ADiskFailingBeforeTheStoreIsOpenedShowsNothingDone) {
    ASSERT_TRUE(store->SetGameScore(kA, kKind, 1000));
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 100, "hand 1"));
    const int64 lScoreB = Score(kB);
    for (const bool bNewFile : {false, true}) {
        SCOPED_TRACE(bNewFile ? "a new file" : "the existing file");
        store.reset();
        if (bNewFile) servertest::RemoveStoreFiles(path);
        const std::string before = bNewFile ? std::string() : Read();
        bool bFailing = true;
        size_t nRefused = 0;
        store.reset(new AccountStore());
        store->SetCommitFault([&] {
            nRefused += bFailing;
            return bFailing;
        });
        std::string error;
        const bool bOpened = store->Open(path, &error);
        EXPECT_EQ(!bNewFile, bOpened) << error;
        if (bOpened) {
            store->SetServedKinds({kKind});
            EXPECT_FALSE(store->SetGameScore(kB, kKind, 500));
            EXPECT_EQ(LedgerResult::StoreFailed, store->SaveToBank(kA, kKind, 10, nullptr));
            EXPECT_EQ(LedgerResult::StoreFailed, ledger().Reserve(table, kA, 1, "hand 2"));
            EXPECT_EQ(LedgerResult::Owed, ledger().Void(table, {kA}, "hand 1"));
            EXPECT_EQ(900, Score(kA)) << "shown as done";
            EXPECT_EQ(lScoreB, Score(kB));
        } else {
            EXPECT_NE(0, access(path.c_str(), F_OK)) << "a store that could not be made was left behind";
        }
        EXPECT_GT(nRefused, 0u) << "the disk's fault was never asked";
        bFailing = false;
        store.reset();
        if (!bNewFile) {
            EXPECT_TRUE(before == Read()) << "the file was changed";
        }
        Reopen();
        if (!bNewFile) {
            EXPECT_EQ(1000, Score(kA)) << "the owed void, applied";
            EXPECT_TRUE(ledger().ListOwed().empty());
        }
        ExpectSound();
    }
}

// A file that is not a store of ours (an empty file, not SQLite, another program's database, a
// newer schema, one with other tables than its version's) is refused with the reason and left as
// it was.
TEST_F(LedgerTest, FilesThatAreNotOurStoreAreRefused) {
    store.reset();
    const auto sqlite = [&](const char* pszSql) {
        servertest::RemoveStoreFiles(path);
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &pDb));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(pDb, pszSql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(pDb);
        sqlite3_close(pDb);
    };
    const auto ofVersion = [](int nVersion) {
        return "PRAGMA application_id = 1212238924; PRAGMA user_version = " + std::to_string(nVersion) +
               "; CREATE TABLE t (x)";
    };
    const struct {
        const char* pszCase;
        std::function<void()> make;
        const char* pszReason;
    } files[] = {
        {"empty", [&] { Write(""); }, "an empty file, not a store of ours"},
        {"text", [&] { Write("{\"accounts\": []}"); }, "not a database"},
        {"another program's", [&] { sqlite("CREATE TABLE t (x); PRAGMA application_id = 7"); }, "not a store of our servers"},
        {"a newer schema", [&] { sqlite(ofVersion(Ledger::kSchemaVersion + 1).c_str()); }, "newer"},
        {"another schema of our version", [&] { sqlite(ofVersion(Ledger::kSchemaVersion).c_str()); }, "other tables"},
        {"another schema of an earlier version",
         [&] { sqlite("PRAGMA application_id = 1212238924; PRAGMA user_version = 1; CREATE TABLE t (x)"); }, "other tables"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.pszCase);
        f.make();
        const std::string before = Read();
        AccountStore opened;
        std::string error;
        EXPECT_FALSE(opened.Open(path, &error));
        EXPECT_NE(std::string::npos, error.find(f.pszReason)) << error;
        EXPECT_TRUE(before == Read()) << "the file was changed";
    }
}

// A process killed (SIGKILL) at any moment of a stream of groups leaves each group applied
// whole or not at all, and never loses one it acknowledged: the stream is a stake of A, a stake
// of B and a hand that A wins from B, over and over, so the state after n groups is known.
TEST_F(LedgerTest, AKillAtAnyMomentLeavesEachGroupWholeOrAbsent) {
    const int64 kStart = 1000000, kStake = 10;
    ASSERT_TRUE(store->SetGameScore(kA, kKind, kStart));
    ASSERT_TRUE(store->SetGameScore(kB, kKind, kStart));
    const size_t nFirst = ledger().GetGroupCount();
    store.reset();

    size_t nAcknowledged = 0;
    for (const int nKillAfter : {1, 2, 3, 5, 8, 13, 21, 34, 55}) {
        SCOPED_TRACE(nKillAfter);
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            close(fds[0]);
            AccountStore writer;
            if (!writer.Open(path)) _exit(2);
            Ledger& ledger = writer.GetLedger();
            for (size_t n = ledger.GetGroupCount() - nFirst;; ++n) {
                LedgerResult eResult = LedgerResult::Ok;
                switch (n % 3) {
                case 0: eResult = ledger.Reserve(table, kA, kStake, "hand"); break;
                case 1: eResult = ledger.Reserve(table, kB, kStake, "hand"); break;
                default: eResult = ledger.Settle(table, {{kA, kStake}, {kB, -kStake}}, "hand"); break;
                }
                if (eResult != LedgerResult::Ok || write(fds[1], "+", 1) != 1) _exit(3);
            }
        }
        close(fds[1]);
        char ack;
        for (int i = 0; i < nKillAfter; ++i) ASSERT_EQ(1, read(fds[0], &ack, 1));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
        nAcknowledged += nKillAfter;
        while (read(fds[0], &ack, 1) == 1) ++nAcknowledged;
        close(fds[0]);

        Reopen();
        ExpectSound();
        const size_t nGroups = ledger().GetGroupCount() - nFirst;
        EXPECT_GE(nGroups, nAcknowledged);
        EXPECT_LE(nGroups, nAcknowledged + 1);
        const int64 lHands = static_cast<int64>(nGroups / 3), lPhase = static_cast<int64>(nGroups % 3);
        const int64 lHeldA = lPhase >= 1 ? kStake : 0, lHeldB = lPhase >= 2 ? kStake : 0;
        EXPECT_EQ(kStart + lHands * kStake - lHeldA, Score(kA));
        EXPECT_EQ(kStart - lHands * kStake - lHeldB, Score(kB));
        EXPECT_EQ(lHeldA, Balance(LedgerAccount::Hold(table, kA)));
        EXPECT_EQ(lHeldB, Balance(LedgerAccount::Hold(table, kB)));
        EXPECT_EQ(0, Balance(LedgerAccount::House(kKind)));
        nAcknowledged = nGroups;  // the next writer goes on from what was stored
        store.reset();
    }
}

// One process serves a store: a second one is refused before it reads anything (a room of it
// would give back the first one's stakes and fish seats), named the process that serves it, and
// may start once that one has gone.
TEST_F(LedgerTest, OneProcessServesAStore) {
    ASSERT_TRUE(store->SetGameScore(kA, kKind, 1000));
    store.reset();  // the child alone holds the store
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        close(fds[0]);
        AccountStore serving;
        if (!serving.Open(path) || serving.GetLedger().Reserve(table, kA, 100, "hand 1") != LedgerResult::Ok ||
            write(fds[1], "+", 1) != 1)
            _exit(2);
        for (;;) pause();
    }
    close(fds[1]);
    char ready = 0;
    const bool bReady = read(fds[0], &ready, 1) == 1;
    close(fds[0]);

    const std::string before = Read();
    {
        AccountStore second;
        std::string error;
        EXPECT_FALSE(second.Open(path, &error)) << "a second process served the store";
        EXPECT_NE(std::string::npos, error.find("already served by another process (pid " + std::to_string(child) + ")"))
            << error;
        LedgerAudit audit;
        ASSERT_TRUE(AccountStore::AuditFile(path, &audit, &error)) << error;
        EXPECT_EQ(1u, audit.openHolds.size()) << "the serving process's stake was touched";
    }
    EXPECT_TRUE(before == Read()) << "the file was changed";
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(bReady) << "the serving process stopped with " << WEXITSTATUS(status);

    Reopen();  // its lock went with it
    EXPECT_EQ(100, Balance(LedgerAccount::Hold(table, kA)));
    ExpectSound();
}

// A store SQLite finds damaged, or whose ledger does not add up, is refused at the start with the
// reason, and left byte for byte as it was (the write-ahead log not folded in): served, the first
// would fail its writes one by one, the second would let gold that never was be spent. The audit
// (`hallserverd --audit`) finds either one not sound.
TEST_F(LedgerTest, ADamagedOrUnsoundStoreIsNotServed) {
    const auto sqlite = [&](const char* pszSql) {
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &pDb));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(pDb, pszSql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(pDb);
        sqlite3_close(pDb);
    };
    // The last bytes of the index's root page, where its cells are.
    const auto damageIndex = [&] {
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &pDb));
        sqlite3_stmt* pStmt = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(pDb,
                                                "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                                                "WHERE name = 'transfers_credit'",
                                                -1, &pStmt, nullptr));
        ASSERT_EQ(SQLITE_ROW, sqlite3_step(pStmt));
        const long lRoot = sqlite3_column_int64(pStmt, 0), lPageSize = sqlite3_column_int64(pStmt, 1);
        sqlite3_finalize(pStmt);
        sqlite3_close(pDb);
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(lRoot * lPageSize - 64);
        file << std::string(64, '\x5a');
    };
    const struct {
        const char* pszCase;
        std::function<void()> spoil;
        const char* pszReason;
        const char* pszAudit;  // the audit's violation
    } stores[] = {
        {"a damaged index page", damageIndex, "damaged (SQLite's integrity check: ",
         "VIOLATION: the file is damaged (SQLite's integrity check: "},
        {"a bank balance its transfers do not make", [&] { sqlite("UPDATE accounts SET balance = balance + 5000 WHERE class = 1 AND user = 10001"); },
         "its ledger is not sound (bank 10001: balance", "VIOLATION: bank 10001: balance"},
    };
    for (const auto& s : stores) {
        SCOPED_TRACE(s.pszCase);
        servertest::RemoveStoreFiles(path);
        Reopen();
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(store->SetGameScore(kA + i % 3, kKind, 1000 + i));
        store.reset();
        s.spoil();
        const std::string before = Read();
        AccountStore spoilt;
        std::string error;
        EXPECT_FALSE(spoilt.Open(path, &error)) << "served";
        EXPECT_NE(std::string::npos, error.find(s.pszReason)) << error;
        EXPECT_NE(std::string::npos, error.find("it is not served, and left as it is")) << error;
        EXPECT_TRUE(before == Read()) << "the file was changed";
        LedgerAudit audit;
        ASSERT_TRUE(AccountStore::AuditFile(path, &audit, &error)) << error;
        EXPECT_FALSE(audit.bSound) << FormatAudit(audit);
        std::string output;
        EXPECT_EQ(1, servertest::RunAudit(path, &output)) << output;
        EXPECT_NE(std::string::npos, output.find(s.pszAudit)) << output;
        EXPECT_NE(std::string::npos, output.find("NOT SOUND")) << output;
    }
    servertest::RemoveStoreFiles(path);
}

// A crash that cut the journal's last line (never reported owed) leaves it behind when nothing
// else was owed; the next owed group must not glue onto it, or the next start refuses the store.
TEST_F(LedgerTest, ALineACrashCutShortIsTakenOffTheJournal) {
    ASSERT_TRUE(store->SetGameScore(kA, kKind, 1000));
    ASSERT_EQ(LedgerResult::Ok, ledger().Reserve(table, kA, 100, "hand 1"));
    store.reset();
    std::ofstream(Ledger::JournalPath(path), std::ios::binary) << "{\"uid\":\"5f0a-3\",\"op\":\"sett";
    Reopen();
    EXPECT_FALSE(JournalExists()) << "the cut line is still there";
    store->SetCommitFault([] { return true; });
    ASSERT_EQ(LedgerResult::Owed, ledger().Settle(table, {{kA, 40}}, "hand 1"));
    store.reset();
    Reopen();  // opens: the owed group is whole
    EXPECT_EQ(1040, Score(kA));
    EXPECT_TRUE(ledger().ListOwed().empty());
    ExpectSound();
}

// A disk that fills up: what is owed is still written, into the room the journal keeps ahead, so
// a settlement the database cannot take is owed rather than lost; once the disk has room again it
// is paid. A small tmpfs of the test's own (a mount namespace of its own: root, or skipped).
TEST_F(LedgerTest, ASettlementOnAFullDiskIsOwedInTheJournalsRoom) {
    store.reset();
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        std::string dir;
        if (!servertest::MountSmallDisk("4m", &dir)) _exit(77);
        const std::string db = dir + "/servers.db";
        {
            AccountStore full;
            if (!full.Open(db) || !full.SetGameScore(kA, kKind, 1000) ||
                full.GetLedger().Reserve(table, kA, 100, "hand 1") != LedgerResult::Ok)
                _exit(2);
            servertest::FillDisk(dir);
            EXPECT_FALSE(full.SetGameScore(kB, kKind, 1)) << "the disk is not full";
            EXPECT_EQ(LedgerResult::Owed, full.GetLedger().Settle(table, {{kA, 40}}, "hand 1"));
            servertest::FreeDisk(dir);
            EXPECT_TRUE(full.GetLedger().RetryOwed());
        }
        AccountStore reopened;
        int64 lScore = 0;
        EXPECT_TRUE(reopened.Open(db) && reopened.GetGameScore(kA, kKind, &lScore));
        EXPECT_EQ(1040, lScore);
        EXPECT_TRUE(ledgertest::Sound(reopened, true));
        reopened.GetLedger().Close();
        servertest::UnmountSmallDisk(dir);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs of the test's own here (it needs root)";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the full disk's store (the child's own output above says what)";
}

}  // namespace
