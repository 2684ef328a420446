// One process serves a database, whatever path names it: the lock is the database file's own, so
// a second hallserverd is refused through a symbolic link, a hard link or with the lock file
// beside it removed; the journal of owed groups is the same through every name; a file with two
// names is not served at all; and a server that cannot take the lock for another reason says why
// and does not claim that another process serves the database.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "../disk_support.h"
#include "../server_test_util.h"
#include "json_store_before_ledger.h"

using namespace hallserver;

namespace {

const WORD kKind = 163;
const DWORD kA = 10001;  // a demo account

class StoreLockTest : public servertest::ScratchFileTest {
protected:
    StoreLockTest() : ScratchFileTest("_lock.db") {}
    void SetUp() override {
        ScratchFileTest::SetUp();
        symbolic = path + ".symbolic";
        hard = path + ".hard";
        RemoveNames();
    }
    void TearDown() override {
        RemoveNames();
        ScratchFileTest::TearDown();
    }
    void RemoveNames() {
        for (const std::string& name : {symbolic, hard}) {
            servertest::RemoveStoreFiles(name);
            rmdir(name.c_str());
        }
        rmdir(path.c_str());
        rmdir((path + ".lock").c_str());
    }
    // A store on the file with a stake held, as a room leaves it in the middle of a hand.
    void MakeStore(AccountStore& store, const std::string& name, const std::string& importPath = std::string()) {
        std::string error;
        ASSERT_TRUE(store.Open(name, &error, importPath)) << error;
        store.SetServedKinds({kKind});
        ASSERT_TRUE(store.SetGameScore(kA, kKind, 1000));
        ASSERT_EQ(LedgerResult::Ok, store.GetLedger().Reserve(table, kA, 100, "hand 1"));
    }

    // A place of the first card room of hallserverd: a second server's room would void its holds.
    const HoldPlace table{kKind, "room 163/1", "table 0"};
    std::string symbolic, hard;  // other names of the database
};

// While this process serves the store, hallserverd started on it by any name is refused (exit 3),
// names this process, and touches nothing: a second server's rooms would void the stakes held
// and pay them again, and both would take the same gold. So too when the store was made from a
// JSON store of an earlier version (built beside the database, and renamed onto it).
TEST_F(StoreLockTest, ASecondServerIsRefusedThroughEveryNameOfTheDatabase) {
    const std::string json = path + ".json";
    for (const bool bImported : {false, true}) {
        SCOPED_TRACE(bImported ? "a store imported from a JSON store" : "a new store");
        RemoveNames();
        servertest::RemoveStoreFiles(path);
        if (bImported) std::ofstream(json, std::ios::binary) << servertest::kJsonStoreBeforeTheLedger;
        AccountStore store;
        MakeStore(store, path, bImported ? json : std::string());
        ASSERT_EQ(0, symlink(path.c_str(), symbolic.c_str()));
        ASSERT_EQ(0, link(path.c_str(), hard.c_str()));
        const struct {
            const char* pszCase;
            std::string name;
            bool bRemoveLockFile;
        } names[] = {
            {"the path", path, false},
            {"a symbolic link", symbolic, false},
            {"a hard link", hard, false},
            {"the path, the lock file beside it removed by hand", path, true},
        };
        for (const auto& n : names) {
            SCOPED_TRACE(n.pszCase);
            if (n.bRemoveLockFile) ASSERT_EQ(0, std::remove((path + ".lock").c_str()));
            std::string output;
            EXPECT_EQ(3, servertest::RunSecondServer(n.name, &output)) << output;
            EXPECT_NE(std::string::npos,
                      output.find("already served by another process (pid " + std::to_string(getpid()) + ")"))
                << output;
            EXPECT_EQ(1u, store.GetLedger().ListOpenHolds(table.strOwner).size()) << "the stake held was touched";
            EXPECT_TRUE(ledgertest::Sound(store));
        }
    }
    std::remove(AccountStore::ImportedName(json).c_str());
}

// A settlement owed while the store was served by one name is found, and paid, when it is served
// (or audited) by the other: the journal is named after the file, not after the path given.
TEST_F(StoreLockTest, TheJournalIsTheSameThroughEveryName) {
    ASSERT_EQ(0, symlink(path.c_str(), symbolic.c_str()));
    const struct {
        const char* pszCase;
        std::string owedThrough, paidThrough;
    } ways[] = {
        {"owed through the link, paid through the path", symbolic, path},
        {"owed through the path, paid through the link", path, symbolic},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.pszCase);
        servertest::RemoveStoreFiles(path);
        {
            AccountStore store;
            MakeStore(store, w.owedThrough);
            store.SetCommitFault([] { return true; });
            ASSERT_EQ(LedgerResult::Owed, store.GetLedger().Settle(table, {{kA, 50}}, "hand 1"));
        }
        EXPECT_EQ(Ledger::JournalPath(path), Ledger::JournalPath(symbolic));
        LedgerAudit audit;
        std::string error;
        ASSERT_TRUE(AccountStore::AuditFile(w.paidThrough, &audit, &error)) << error;
        EXPECT_EQ(1u, audit.owed.size()) << FormatAudit(audit);
        AccountStore store;
        ASSERT_TRUE(store.Open(w.paidThrough, &error)) << error;
        int64 lScore = 0;
        EXPECT_TRUE(store.GetGameScore(kA, kKind, &lScore));
        EXPECT_EQ(1050, lScore);
        EXPECT_TRUE(ledgertest::Sound(store, true));
    }

    // A journal that an earlier version kept beside the link (it named the journal after the path
    // it was given) is not passed over: the store is refused until a person has put it in place.
    servertest::RemoveStoreFiles(path);
    std::string journal;
    {
        AccountStore store;
        MakeStore(store, path);
        store.SetCommitFault([] { return true; });
        ASSERT_EQ(LedgerResult::Owed, store.GetLedger().Settle(table, {{kA, 50}}, "hand 1"));
        std::ifstream file(Ledger::JournalPath(path), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        journal = text.str();
    }
    ASSERT_FALSE(journal.empty());
    ASSERT_EQ(0, std::remove(Ledger::JournalPath(path).c_str()));
    std::ofstream(symbolic + ".owed", std::ios::binary) << journal;
    {
        AccountStore store;
        std::string error;
        EXPECT_FALSE(store.Open(symbolic, &error)) << "the earlier version's journal was passed over";
        EXPECT_NE(std::string::npos, error.find(symbolic + ".owed")) << error;
    }
    ASSERT_EQ(0, std::rename((symbolic + ".owed").c_str(), Ledger::JournalPath(path).c_str()));
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.Open(symbolic, &error)) << error;
    int64 lScore = 0;
    EXPECT_TRUE(store.GetGameScore(kA, kKind, &lScore));
    EXPECT_EQ(1050, lScore);
}

// SQLite names its write-ahead log after the path it was given: a file served under one name,
// killed, and started under another would lose what the log held. A database file with more than
// one name is not served, by either name, with the reason (not as "served by another process"),
// and left as it is; with one name again it is.
TEST_F(StoreLockTest, ADatabaseFileWithTwoNamesIsNotServed) {
    {
        AccountStore store;
        MakeStore(store, path);
    }
    ASSERT_EQ(0, link(path.c_str(), hard.c_str()));
    const std::string before = Read();
    for (const std::string& name : {path, hard}) {
        SCOPED_TRACE(name);
        AccountStore store;
        std::string error;
        EXPECT_FALSE(store.Open(name, &error)) << "served with two names";
        EXPECT_NE(std::string::npos, error.find("has 2 names")) << error;
        std::string output;
        EXPECT_EQ(1, servertest::RunSecondServer(name, &output)) << output;
        EXPECT_NE(std::string::npos, output.find("has 2 names")) << output;
        EXPECT_EQ(std::string::npos, output.find("already served")) << output;
    }
    EXPECT_TRUE(before == Read()) << "the file was changed";
    ASSERT_EQ(0, std::remove(hard.c_str()));
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    EXPECT_EQ(1u, store.GetLedger().ListOpenHolds(table.strOwner).size());
}

// The descriptor that holds the lock is closed only once no SQLite connection of the process is
// open on the file: closing any descriptor of a file drops every fcntl lock the process holds on
// it, SQLite's among them (a connection elsewhere that then thought itself the last would fold the
// log into the file and delete it under this one). The lock itself goes with the store.
TEST_F(StoreLockTest, TheLocksDescriptorOutlivesTheProcesssConnectionsOnTheFile) {
    const auto locks = [&](const char* pszKind) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0) return -1;
        const std::string file = ":" + std::to_string(info.st_ino) + " ", pid = " " + std::to_string(getpid()) + " ";
        std::ifstream table("/proc/locks");
        int n = 0;
        for (std::string line; std::getline(table, line);)
            n += line.find(pszKind) != std::string::npos && line.find(pid) != std::string::npos &&
                 line.find(file) != std::string::npos;
        return n;
    };
    const auto descriptors = [&] {
        int n = 0;
        for (int fd = 0; fd < 1024; ++fd) {
            char szLink[4096];
            const ssize_t nLink = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), szLink, sizeof(szLink));
            n += nLink > 0 && std::string(szLink, static_cast<size_t>(nLink)) == ResolvedPath(path);
        }
        return n;
    };
    std::unique_ptr<AccountStore> store(new AccountStore());
    MakeStore(*store, path);
    AccountStore reader;  // its ledger knows the records' tables; opened to look only
    std::string error;
    ASSERT_TRUE(reader.GetLedger().OpenForAudit(path, &error)) << error;
    EXPECT_EQ(1, locks("FLOCK"));
    EXPECT_LT(0, locks("POSIX"));
    store.reset();
    EXPECT_EQ(0, locks("FLOCK")) << "the lock outlived its store";
    EXPECT_LT(0, locks("POSIX")) << "the locks of the connections still open were dropped";
    EXPECT_EQ(1u, reader.GetLedger().Audit().openHolds.size());
    reader.GetLedger().Close();
    EXPECT_EQ(0, descriptors()) << "a descriptor of the file was left open";
}

// A lock that cannot be taken because of the place (a folder where the database or its lock file
// would be, a folder that does not exist) is not another process serving the database: hallserverd
// says what is in the way and exits with 1, not 3, and leaves no database behind.
TEST_F(StoreLockTest, ALockThatCannotBeTakenIsNotAnotherServer) {
    const struct {
        const char* pszCase;
        std::string folder;  // made first, when not empty
        std::string name;    // the database's path given to hallserverd
        const char* pszReason;
    } places[] = {
        {"a folder where the database would be", path, path, "Is a directory"},
        {"a folder where its lock file would be", path + ".lock", path, "Is a directory"},
        {"a folder that does not exist", "", path + "/missing/servers.db", "No such file or directory"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.pszCase);
        servertest::RemoveStoreFiles(path);
        if (!p.folder.empty()) ASSERT_EQ(0, mkdir(p.folder.c_str(), 0755));
        std::string output;
        EXPECT_EQ(1, servertest::RunSecondServer(p.name, &output)) << output;
        EXPECT_NE(std::string::npos, output.find(p.pszReason)) << output;
        EXPECT_EQ(std::string::npos, output.find("already served")) << output;
        struct stat info;
        EXPECT_FALSE(stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) << "a database was left behind";
        if (!p.folder.empty()) ASSERT_EQ(0, rmdir(p.folder.c_str()));
    }
}

}  // namespace
