// One process serves a database, whatever path names it: the lock is the database file's own, so
// a second hallserverd is refused through a symbolic link, a hard link or with the lock file
// beside it removed; a lock held for a moment is waited for; the journal of owed groups is the
// same through every name; a file with two names is not served at all; and a server that cannot
// take the lock for another reason says why and does not claim that another process serves the
// database. Nothing but a database is ever served as a store: not a file kept beside one (its
// log, journal or lock file), not an empty file; a new store is put in place whole, never where
// another database's log still is, and a start that is refused or killed leaves nothing behind
// and removes nothing it did not make. A database that comes without the write-ahead log it was
// left with (moved or copied while served, or after a kill) is refused, not served without what
// the log held; a clean stop leaves a file that needs no log. The lock file is never a file that
// is not one: a database named after it, a link, a text are refused before they are locked, and
// left as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AccountStore.h"
#include "LedgerAuditSupport.h"
#include "../disk_support.h"
#include "../server_test_util.h"
#include "json_store_before_ledger.h"

using namespace hallserver;

using servertest::Bytes;
using servertest::Exists;
using servertest::Put;

namespace {

const WORD kKind = 163;
const DWORD kA = 10001;  // a demo account

// Registers the account (password pw1234) through the lobby on port: true once it is acknowledged.
bool RegisterThroughLobby(WORD wPort, const std::string& account) {
    RawTestClient client;
    const std::string digest = servertest::Digest("pw1234");
    return client.Connect("127.0.0.1", wPort) &&
           client.Send(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, servertest::RegisterRequest(account, digest, digest)) &&
           servertest::Next(client, MAINID_MB_LOGON, SUBID_GP_REGISTER_SUCCESS);
}

// The journal mode the database file's header says: 1 rollback, 2 WAL (0: neither, or no file).
int HeaderMode(const std::string& name) {
    const std::string bytes = Bytes(name);
    return bytes.size() >= 100 && bytes[18] == bytes[19] ? bytes[18] : 0;
}

// How many of the accounts the store at name holds, opened by this process (a log beside it is
// folded in by the close).
size_t AccountsFound(const std::string& name, const std::vector<std::string>& accounts, std::string* pError) {
    AccountStore store;
    if (!store.Open(name, pError)) return 0;
    size_t nFound = 0;
    for (const std::string& account : accounts) nFound += store.FindAccount(account, nullptr);
    EXPECT_TRUE(ledgertest::Sound(store));
    return nFound;
}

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

    // The files of the folder whose names start with the database's, with their sizes and
    // inodes: what a start made, changed or removed beside the database shows in it. A lock
    // file's size is left out: every start that takes the lock notes its process there.
    std::set<std::string> Listing() const {
        const size_t slash = path.rfind('/');
        const std::string folder = path.substr(0, slash), stem = path.substr(slash + 1);
        std::set<std::string> files;
        if (DIR* pDir = opendir(folder.c_str())) {
            while (const dirent* pEntry = readdir(pDir)) {
                const std::string name = pEntry->d_name;
                struct stat info;
                if (name.compare(0, stem.size(), stem) != 0 || lstat((folder + "/" + name).c_str(), &info) != 0) continue;
                const bool bLockFile = name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
                files.insert(name + (bLockFile ? std::string() : " " + std::to_string(info.st_size) + " bytes") +
                             ", inode " + std::to_string(info.st_ino));
            }
            closedir(pDir);
        }
        return files;
    }
    static std::string Lines(const std::set<std::string>& files) {
        std::string text;
        for (const std::string& file : files) text += file + "\n";
        return text;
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
    // The kernel writes its table a page at a time, each from where the last ended: a lock taken
    // or given back meanwhile by any process shifts the rest, and a line is missed or read twice.
    // So the table is read a few times, each line counted once (without its number), and the
    // most found is taken.
    const auto locks = [&](const char* pszKind) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0) return -1;
        const std::string file = ":" + std::to_string(info.st_ino) + " ", pid = " " + std::to_string(getpid()) + " ";
        size_t nMost = 0;
        for (int nRead = 0; nRead < 5; ++nRead) {
            std::ifstream table("/proc/locks");
            std::set<std::string> found;
            for (std::string line; std::getline(table, line);)
                if (line.find(pszKind) != std::string::npos && line.find(pid) != std::string::npos &&
                    line.find(file) != std::string::npos)
                    found.insert(line.substr(line.find(':') + 1));
            nMost = std::max(nMost, found.size());
        }
        return static_cast<int>(nMost);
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
// would be, a folder that does not exist) or of the system (no lock records left: flock fails with
// ENOLCK) is not another process serving the database: hallserverd says what is in the way and
// exits with 1, not 3, and leaves nothing behind (no database, no lock file) and nothing changed.
TEST_F(StoreLockTest, ALockThatCannotBeTakenIsNotAnotherServer) {
    const struct {
        const char* pszCase;
        bool bStore;         // a store is there first
        std::string folder;  // made first, when not empty
        std::string name;    // the database's path given to hallserverd
        servertest::Fault eFault;
        const char* pszReason;
    } places[] = {
        {"a folder where the database would be", false, path, path, servertest::Fault::None, "Is a directory"},
        {"a folder where its lock file would be", false, path + ".lock", path, servertest::Fault::None,
         "Is a directory"},
        {"a folder that does not exist", false, "", path + "/missing/servers.db", servertest::Fault::None,
         "No such file or directory"},
        {"no lock records left, a new store", false, "", path, servertest::Fault::Flock, "No locks available"},
        {"no lock records left, a store", true, "", path, servertest::Fault::Flock, "No locks available"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.pszCase);
        servertest::RemoveStoreFiles(path);
        if (p.bStore) {
            AccountStore store;
            MakeStore(store, path);
        }
        if (!p.folder.empty()) ASSERT_EQ(0, mkdir(p.folder.c_str(), 0755));
        const std::set<std::string> before = Listing();
        std::string output;
        EXPECT_EQ(1, servertest::RunSecondServer(p.name, &output, p.eFault)) << output;
        EXPECT_NE(std::string::npos, output.find(p.pszReason)) << output;
        EXPECT_EQ(std::string::npos, output.find("already served")) << output;
        EXPECT_EQ(Lines(before), Lines(Listing())) << "files were made, changed or removed";
        if (!p.folder.empty()) ASSERT_EQ(0, rmdir(p.folder.c_str()));
    }
}

// A file that SQLite, the ledger or the lock keeps beside a database (its write-ahead log, shared
// memory, journals, lock file) is never served as a store, whether its database is served now or
// not, and whether the file is there or not: a store made in the journal of owed groups (empty
// while nothing is owed) would be written over by its server's next owed group and refuse that
// server's next start; one made on the name of a log would be taken for the log. hallserverd says
// what the file is and exits with 1, and makes, changes and removes nothing (a start on X.owed
// would have made X.owed.lock, X.owed-wal, X.owed.owed beside it). Nor is an empty file a store:
// our stores are never empty, and a new one is made only where no file is. The database itself
// still serves and pays what it owes afterwards.
TEST_F(StoreLockTest, NoFileButADatabaseIsServedAsAStore) {
    const std::string empty = path + ".empty";
    for (const bool bServed : {true, false}) {
        SCOPED_TRACE(bServed ? "its database served" : "its database not served");
        servertest::RemoveStoreFiles(path);
        std::unique_ptr<AccountStore> store(new AccountStore());
        MakeStore(*store, path);
        if (!bServed) store.reset();
        std::ofstream(empty, std::ios::binary).flush();
        std::vector<std::pair<std::string, const char*>> names;  // a name, what hallserverd says of it
        for (const char* const* ppszSuffix = kStoreCompanions; *ppszSuffix; ++ppszSuffix)
            names.push_back({path + *ppszSuffix, "never a store of its own"});
        names.push_back({empty, "an empty file, not a store of ours"});
        for (const auto& name : names) {
            SCOPED_TRACE(name.first);
            const std::set<std::string> before = Listing();
            std::string output;
            EXPECT_EQ(1, servertest::RunSecondServer(name.first, &output)) << output;
            EXPECT_NE(std::string::npos, output.find(name.second)) << output;
            EXPECT_EQ(Lines(before), Lines(Listing())) << "files were made, changed or removed";
        }
        std::remove(empty.c_str());
        if (!store) {
            store.reset(new AccountStore());
            std::string error;
            ASSERT_TRUE(store->Open(path, &error)) << error;
            store->SetServedKinds({kKind});
        }
        store->SetCommitFault([] { return true; });
        ASSERT_EQ(LedgerResult::Owed, store->GetLedger().Settle(table, {{kA, 50}}, "hand 1"));
        store.reset();
        AccountStore reopened;
        std::string error;
        ASSERT_TRUE(reopened.Open(path, &error)) << error;
        int64 lScore = 0;
        EXPECT_TRUE(reopened.GetGameScore(kA, kKind, &lScore));
        EXPECT_EQ(1050, lScore) << "the owed settlement";
        EXPECT_TRUE(ledgertest::Sound(reopened, true));
    }
}

// A database moved aside (with its lock file) while it is served leaves its write-ahead log, its
// shared memory and its journal under the old name, still its server's: a start on the old name
// makes no new store among them (SQLite would take the log for the new store's, and a start that
// failed removed them on its way out, and with them what the log held), says which files are
// there and what to do (exit 1), and leaves them as they are; with the database put back beside
// them once its server has stopped, nothing is lost.
TEST_F(StoreLockTest, AStartWhereAMovedDatabaseWasLeavesItsFilesAlone) {
    const std::string moved = path + ".moved";
    std::unique_ptr<AccountStore> store(new AccountStore());
    MakeStore(*store, path);  // the stake is in the log
    ASSERT_EQ(0, std::rename(path.c_str(), moved.c_str()));
    ASSERT_EQ(0, std::rename((path + ".lock").c_str(), (moved + ".lock").c_str()));
    const std::set<std::string> before = Listing();
    std::string output;
    EXPECT_EQ(1, servertest::RunSecondServer(path, &output)) << output;
    EXPECT_NE(std::string::npos, output.find(path + "-wal (the write-ahead log)")) << output;
    EXPECT_NE(std::string::npos, output.find("put it back")) << output;
    EXPECT_EQ(Lines(before), Lines(Listing())) << "files were made, changed or removed";
    store.reset();
    ASSERT_EQ(0, std::rename(moved.c_str(), path.c_str()));
    ASSERT_EQ(0, std::rename((moved + ".lock").c_str(), (path + ".lock").c_str()));
    LedgerAudit audit;
    std::string error;
    ASSERT_TRUE(AccountStore::AuditFile(path, &audit, &error)) << error;
    EXPECT_TRUE(audit.bSound) << FormatAudit(audit);
    EXPECT_EQ(1u, audit.openHolds.size()) << FormatAudit(audit);
    servertest::RemoveStoreFiles(moved);
}

// The operator's mistake: a served database moved (mv servers.db servers.db.moved) and its server
// killed afterwards. What the server stored since its start is in the log it kept under the old
// name (SQLite names it after the name it opened the file by), three acknowledged registrations
// here. A start on the moved file is refused (exit 1) with what is missing and what to do, and so
// is the audit (not sound, exit 1); neither changes or makes anything. Put back beside its log,
// the file is served with every registration; a copy whose log is truly lost is served once an
// empty log is put beside it, without what the log held.
TEST_F(StoreLockTest, ADatabaseMovedWhileServedIsNotServedWithoutItsLog) {
    const std::string moved = path + ".moved", copy = path + ".copy";
    const std::vector<std::string> accounts = {"mover01", "mover02", "mover03"};
    size_t nAcknowledged = 0;
    {
        servertest::ServerChild server;
        std::string output;
        ASSERT_TRUE(server.Start(path, &output)) << output;
        nAcknowledged += RegisterThroughLobby(server.LobbyPort(), accounts[0]);
        nAcknowledged += RegisterThroughLobby(server.LobbyPort(), accounts[1]);
        ASSERT_EQ(0, std::rename(path.c_str(), moved.c_str()));
        nAcknowledged += RegisterThroughLobby(server.LobbyPort(), accounts[2]);
        server.Kill();
    }
    ASSERT_EQ(3u, nAcknowledged);
    EXPECT_TRUE(Exists(path + "-wal")) << "the log under the name the file was served by";
    EXPECT_EQ(2, HeaderMode(moved));

    const std::string before = Bytes(moved);
    const std::set<std::string> listing = Listing();
    std::string started, audited;
    const int nStart = servertest::RunSecondServer(moved, &started);
    EXPECT_EQ(1, nStart) << started;
    EXPECT_NE(std::string::npos, started.find("write-ahead log " + moved + "-wal is missing")) << started;
    EXPECT_NE(std::string::npos, started.find("put it back under that name")) << started;
    EXPECT_NE(std::string::npos, started.find(": > " + moved + "-wal")) << started;
    const int nAudit = servertest::RunAudit(moved, &audited);
    EXPECT_EQ(1, nAudit) << audited;
    EXPECT_NE(std::string::npos, audited.find(moved + "-wal is missing")) << audited;
    EXPECT_NE(std::string::npos, audited.find("NOT SOUND")) << audited;
    EXPECT_TRUE(before == Bytes(moved)) << "the file was changed";
    EXPECT_EQ(Lines(listing), Lines(Listing())) << "files were made, changed or removed";

    // The loss accepted on a copy: an empty log, and the file is served as it is.
    Put(copy, Bytes(moved));
    Put(copy + "-wal", "");
    std::string error;
    const size_t nAlone = AccountsFound(copy, accounts, &error);
    EXPECT_EQ(1, HeaderMode(copy)) << "not served: " << error;
    servertest::RemoveStoreFiles(copy);

    // Put back beside its log: nothing acknowledged is lost.
    ASSERT_EQ(0, std::rename(moved.c_str(), path.c_str()));
    const size_t nBack = AccountsFound(path, accounts, &error);
    EXPECT_EQ(3u, nBack) << error;
    std::printf("[ figures  ] a store moved while served, then killed: %zu registrations acknowledged; a start on "
                "the moved file exits %d, its audit %d; the file alone holds %zu of them, put back beside its log "
                "%zu\n",
                nAcknowledged, nStart, nAudit, nAlone, nBack);
    servertest::RemoveStoreFiles(moved);
}

// A stop meant to leave the file needing no log says so when it cannot: a database moved while
// it was served stays in WAL mode, its log under the old name, and the stop names both; put back
// beside its log, it is served with everything it acknowledged.
TEST_F(StoreLockTest, AStopThatCannotLeaveTheFileWithoutItsLogSaysSo) {
    const std::string moved = path + ".moved";
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, &error)) << error;
        Account made;
        ASSERT_EQ(RegisterCheck::Ok, store.Register("stopper01", servertest::Digest("pw1234"),
                                                    servertest::Digest("pw1234"), "s", 0, 0, &made));
        ASSERT_EQ(0, std::rename(path.c_str(), moved.c_str()));
        testing::internal::CaptureStderr();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find(ResolvedPath(path) + ": the database was moved or removed while it was served"))
        << said;
    EXPECT_EQ(2, HeaderMode(moved)) << "left in WAL mode";
    ASSERT_EQ(0, std::rename(moved.c_str(), path.c_str()));
    std::string error;
    EXPECT_EQ(1u, AccountsFound(path, {"stopper01"}, &error)) << error;
    EXPECT_EQ(1, HeaderMode(path));
    servertest::RemoveStoreFiles(moved);
}

// A copy of the database made while it is served (cp servers.db backup.db) is in WAL mode without
// the log that holds what was stored last: refused too, the copy left as it is. The store itself,
// stopped cleanly, is left in rollback mode with its log folded in and removed: it can then be
// moved or copied alone and is served, and so is a file of an earlier version that its server
// left in WAL mode without a log (every close did so then; a lost log cannot be told there).
TEST_F(StoreLockTest, ACopyMadeWhileServedIsRefusedAndACleanStopLeavesAFileThatNeedsNoLog) {
    const std::string copy = path + ".copy", moved = path + ".moved";
    servertest::ServerChild server;
    std::string output;
    ASSERT_TRUE(server.Start(path, &output)) << output;
    ASSERT_TRUE(RegisterThroughLobby(server.LobbyPort(), "copier01"));
    Put(copy, Bytes(path));
    const std::string before = Bytes(copy);
    std::string started, audited;
    const int nCopyStart = servertest::RunSecondServer(copy, &started);
    EXPECT_EQ(1, nCopyStart) << started;
    EXPECT_NE(std::string::npos, started.find(copy + "-wal is missing")) << started;
    const int nCopyAudit = servertest::RunAudit(copy, &audited);
    EXPECT_EQ(1, nCopyAudit) << audited;
    EXPECT_TRUE(before == Bytes(copy)) << "the copy was changed";
    EXPECT_FALSE(Exists(copy + "-wal") || Exists(copy + "-shm") || Exists(copy + ".lock")) << "files were made";

    const int nStop = server.Stop();
    EXPECT_EQ(0, nStop);
    const int nMode = HeaderMode(path);
    EXPECT_EQ(1, nMode) << "left in WAL mode by a clean stop";
    EXPECT_FALSE(Exists(path + "-wal") || Exists(path + "-shm")) << "its log left beside it";
    ASSERT_EQ(0, std::rename(path.c_str(), moved.c_str()));
    audited.clear();
    const int nMovedAudit = servertest::RunAudit(moved, &audited);
    EXPECT_EQ(0, nMovedAudit) << audited;
    std::string error;
    const size_t nFound = AccountsFound(moved, {"copier01"}, &error);
    EXPECT_EQ(1u, nFound) << error;
    std::printf("[ figures  ] a copy made while served: start exits %d, audit %d; the store stopped cleanly: "
                "stop exits %d, header mode %d (1: rollback), moved alone: audit %d, its registration found %zu\n",
                nCopyStart, nCopyAudit, nStop, nMode, nMovedAudit, nFound);

    // An earlier version's file, in WAL mode without a log, is served (and stamped with this
    // version, then left in rollback mode too).
    {
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(moved.c_str(), &pDb));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(pDb, "DROP TABLE log_base; PRAGMA user_version = 2; PRAGMA journal_mode = WAL", nullptr,
                                          nullptr, nullptr));
        sqlite3_close(pDb);
    }
    ASSERT_EQ(2, HeaderMode(moved));
    ASSERT_FALSE(Exists(moved + "-wal"));
    EXPECT_EQ(1u, AccountsFound(moved, {"copier01"}, &error)) << error;
    EXPECT_EQ(1, HeaderMode(moved));
    servertest::RemoveStoreFiles(copy);
    servertest::RemoveStoreFiles(moved);
}

// A file where the store's lock file would be (X.lock beside the database X) that is not a lock
// file of ours is never locked, cut or written: a store of its own named X.lock (with X missing,
// with a database copied in as X, or while it is served), a symbolic link (not followed, even
// where it leads nowhere), a text. hallserverd started on X names the file and what it is, exits
// 1 (not 3: no process serves X) and changes nothing. An empty lock file, and one noting a process
// (as every version left it), are lock files and are reused.
TEST_F(StoreLockTest, AFileWhereTheLockFileWouldBeIsNotWrittenOver) {
    const std::string lockName = path + ".lock", target = path + ".target", nowhere = path + ".nowhere";
    const auto storeAt = [&](const std::string& name) {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(name, &error)) << error;
    };
    const struct {
        const char* pszCase;
        std::function<void()> make;
        bool bServeLockName;
        std::string what;  // what hallserverd says the file is
    } files[] = {
        {"a store named after the lock file, no database", [&] { storeAt(lockName); }, false,
         "a database of our servers"},
        {"a store named after the lock file, a database copied in",
         [&] {
             storeAt(lockName);
             Put(path, Bytes(lockName));
         },
         false, "a database of our servers"},
        {"a store named after the lock file, served", [&] { storeAt(lockName); }, true, "a database of our servers"},
        {"a symbolic link to a file",
         [&] {
             storeAt(path);
             Put(target, "kept as it is\n");
             std::remove(lockName.c_str());
             ASSERT_EQ(0, symlink(target.c_str(), lockName.c_str()));
         },
         false, "a symbolic link to " + target},
        {"a symbolic link to nothing",
         [&] {
             storeAt(path);
             std::remove(lockName.c_str());
             ASSERT_EQ(0, symlink(nowhere.c_str(), lockName.c_str()));
         },
         false, "a symbolic link to " + nowhere},
        {"a text",
         [&] {
             storeAt(path);
             Put(lockName, "kept as it is too\n");
         },
         false, "a file of 18 bytes"},
        {"a hard link to an empty file",
         [&] {
             storeAt(path);
             Put(target, "");
             std::remove(lockName.c_str());
             ASSERT_EQ(0, link(target.c_str(), lockName.c_str()));
         },
         false, "a file with 2 names"},
    };
    std::string figures;
    for (const auto& f : files) {
        SCOPED_TRACE(f.pszCase);
        for (const std::string& name : {path, lockName, target, nowhere}) servertest::RemoveStoreFiles(name);
        f.make();
        const std::string targetBytes = Bytes(target);
        servertest::ServerChild server;
        std::string output;
        if (f.bServeLockName) ASSERT_TRUE(server.Start(lockName, &output)) << output;
        const std::set<std::string> before = Listing();
        const std::string lockBytes = Bytes(lockName), databaseBytes = Bytes(path);
        const int nExit = servertest::RunSecondServer(path, &output);
        EXPECT_EQ(1, nExit) << output;
        EXPECT_NE(std::string::npos, output.find(lockName + ": " + f.what)) << output;
        EXPECT_NE(std::string::npos, output.find("nothing was changed")) << output;
        EXPECT_EQ(std::string::npos, output.find("already served")) << output;
        const bool bKept = lockBytes == Bytes(lockName) && databaseBytes == Bytes(path) && targetBytes == Bytes(target);
        EXPECT_TRUE(bKept) << "a file was changed";
        EXPECT_EQ(Lines(before), Lines(Listing())) << "files were made, changed or removed";
        EXPECT_FALSE(Exists(nowhere)) << "the link was followed";
        figures += std::string("  ") + f.pszCase + ": exit " + std::to_string(nExit) + ", " +
                   (bKept ? "kept" : "CHANGED") + "\n";
        if (f.bServeLockName) EXPECT_EQ(0, server.Stop());
        if (f.what == "a database of our servers") {
            std::string audited;
            EXPECT_EQ(0, servertest::RunAudit(lockName, &audited)) << audited;
        }
    }
    std::printf("[ figures  ] a file where the lock file would be, a start on the database:\n%s", figures.c_str());

    // Lock files of ours: empty, or noting a process (one long gone, left by a kill).
    for (const char* pszNote : {"", "4194304\n"}) {
        SCOPED_TRACE(std::string("a lock file holding \"") + pszNote + "\"");
        for (const std::string& name : {path, lockName}) servertest::RemoveStoreFiles(name);
        storeAt(path);
        Put(lockName, pszNote);
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, &error)) << error;
        EXPECT_EQ(std::to_string(getpid()) + "\n", Bytes(lockName));
    }
    for (const std::string& name : {lockName, target}) servertest::RemoveStoreFiles(name);
}

// The operator's other mistake: a file left by a clean stop (a backup) put in place of a store whose
// server was killed, beside that store's log. SQLite would write the log into the file: the
// backup's accounts gone, the killed store's in their place, and SQLite's integrity check and the
// audit content. A clean stop leaves no log with anything in it, so the log is another
// database's: the start is refused (exit 1) saying so, the audit says the file is not sound, and
// neither changes or makes anything. Once the log is moved aside the backup is served as it was,
// and the killed store, put back beside its log, with everything acknowledged.
TEST_F(StoreLockTest, AFilePutInPlaceOfAKilledServersStoreIsNotServedWithThatStoresLog) {
    const std::string backup = path + ".backup", killed = path + ".killed";
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(backup, &error)) << error;
        Account made;
        ASSERT_EQ(RegisterCheck::Ok, store.Register("backup01", servertest::Digest("pw1234"), servertest::Digest("pw1234"), "b", 0, 0, &made));
    }
    ASSERT_EQ(1, HeaderMode(backup)) << "left in WAL mode by a clean close";
    {
        servertest::ServerChild server;
        std::string output;
        ASSERT_TRUE(server.Start(path, &output)) << output;
        ASSERT_TRUE(RegisterThroughLobby(server.LobbyPort(), "killed01"));
        server.Kill();
    }
    ASSERT_TRUE(Exists(path + "-wal"));
    ASSERT_EQ(0, std::rename(path.c_str(), killed.c_str()));
    Put(path, Bytes(backup));

    const std::string before = Bytes(path);
    const std::set<std::string> listing = Listing();
    std::string started, audited;
    const int nStart = servertest::RunSecondServer(path, &started);
    EXPECT_EQ(1, nStart) << started;
    EXPECT_NE(std::string::npos, started.find("while the file was left by a clean stop")) << started;
    const int nAudit = servertest::RunAudit(path, &audited);
    EXPECT_EQ(1, nAudit) << audited;
    EXPECT_NE(std::string::npos, audited.find("NOT SOUND")) << audited;
    EXPECT_TRUE(before == Bytes(path)) << "the file was changed";
    EXPECT_EQ(Lines(listing), Lines(Listing())) << "files were made, changed or removed";

    for (const char* pszSuffix : {"-wal", "-shm"})
        ASSERT_EQ(0, std::rename((path + pszSuffix).c_str(), (killed + pszSuffix).c_str()));
    std::string error;
    const size_t nBackup = AccountsFound(path, {"backup01", "killed01"}, &error);
    EXPECT_EQ(1u, nBackup) << error;
    const size_t nKilled = AccountsFound(killed, {"backup01", "killed01"}, &error);
    EXPECT_EQ(1u, nKilled) << error;
    std::printf("[ figures  ] a backup put in place of a killed store beside its log: start exits %d, audit %d; "
                "the log moved aside, the backup holds %zu of its 1 account and the killed store's 0, the killed "
                "store beside its log %zu of its 1\n",
                nStart, nAudit, nBackup, nKilled);
    for (const std::string& name : {backup, killed}) servertest::RemoveStoreFiles(name);
}

// Where SQLite keeps a store's log, its shared memory or its rollback journal, and the ledger its
// journal of owed groups, anything but a file refuses the store: a pipe (SQLite would wait for ever
// to open it, the start hanging with the store's lock held), a folder, a symbolic link. The start
// exits 1 at once naming it and what it is, and the audit 2 (the file cannot be read as it is);
// nothing is changed.
TEST_F(StoreLockTest, AnythingButAFileWhereAStoreKeepsItsLogOrJournalRefusesIt) {
    {
        AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, &error)) << error;
    }
    const struct {
        const char* pszWhat;
        std::function<int(const std::string&)> make;
    } kinds[] = {
        {"a pipe", [](const std::string& name) { return mkfifo(name.c_str(), 0644); }},
        {"a folder", [](const std::string& name) { return mkdir(name.c_str(), 0755); }},
        {"a symbolic link", [&](const std::string& name) { return symlink((path + ".nowhere").c_str(), name.c_str()); }},
    };
    std::string figures;
    for (const char* pszSuffix : {"-wal", "-shm", "-journal", ".owed"}) {
        for (const auto& k : kinds) {
            const std::string companion = path + pszSuffix;
            SCOPED_TRACE(std::string(k.pszWhat) + " at " + companion);
            unlink(companion.c_str());  // the empty journal of owed groups a clean close leaves
            ASSERT_EQ(0, k.make(companion));
            const std::string before = Bytes(path);
            const std::set<std::string> listing = Listing();
            std::string started, audited;
            const int nStart = servertest::RunSecondServer(path, &started);
            EXPECT_EQ(1, nStart) << started;
            EXPECT_NE(std::string::npos, started.find(companion + " is " + k.pszWhat)) << started;
            const int nAudit = servertest::RunAudit(path, &audited);
            EXPECT_EQ(2, nAudit) << audited;  // cannot be read
            EXPECT_NE(std::string::npos, audited.find(companion + " is " + k.pszWhat)) << audited;
            EXPECT_TRUE(before == Bytes(path)) << "the file was changed";
            EXPECT_EQ(Lines(listing), Lines(Listing())) << "files were made, changed or removed";
            EXPECT_FALSE(Exists(path + ".nowhere")) << "the link was followed";
            figures += std::string("  ") + k.pszWhat + " at " + pszSuffix + ": start exits " +
                       std::to_string(nStart) + ", audit " + std::to_string(nAudit) + "\n";
            if (std::string(k.pszWhat) == "a folder")
                rmdir(companion.c_str());
            else
                unlink(companion.c_str());
        }
    }
    std::printf("[ figures  ] anything but a file where a store keeps its log or journal:\n%s", figures.c_str());
}

// A look at the lock (a script's `flock` of the database file or of its lock file) holds it for a
// moment: a start meanwhile waits for it (up to StoreLock::kBusyWaitMs) rather than taking the
// store for served by another process; a lock held beyond that is another server's, named.
TEST_F(StoreLockTest, ALockHeldForAMomentIsWaitedFor) {
    {
        AccountStore store;
        MakeStore(store, path);
    }
    const struct {
        const char* pszCase;
        std::string locked;
        bool bMoment;  // released a fifth of the wait after it was taken; else held until the start is refused
    } locks[] = {
        {"the database file, for a moment", path, true},
        {"the lock file, for a moment", path + ".lock", true},
        {"the lock file alone, held on (a server of an earlier version)", path + ".lock", false},
    };
    for (const auto& l : locks) {
        SCOPED_TRACE(l.pszCase);
        int locked[2], release[2];
        ASSERT_EQ(0, pipe(locked));
        ASSERT_EQ(0, pipe(release));
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            close(locked[0]);
            close(release[1]);
            const int fd = open(l.locked.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(locked[1], "+", 1) != 1) _exit(2);
            char ch;
            if (l.bMoment)
                std::this_thread::sleep_for(std::chrono::milliseconds(StoreLock::kBusyWaitMs / 5));
            else if (read(release[0], &ch, 1) < 0)
                _exit(3);
            _exit(0);
        }
        close(locked[1]);
        close(release[0]);
        char ch = 0;
        ASSERT_EQ(1, read(locked[0], &ch, 1));
        close(locked[0]);
        {
            AccountStore store;
            std::string error;
            bool bServed = false;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(l.bMoment, store.Open(path, &error, std::string(), &bServed)) << error;
            const long lWaitedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - start)
                                                         .count());
            if (!l.bMoment) {
                EXPECT_TRUE(bServed);
                EXPECT_NE(std::string::npos, error.find("already served by another process (pid " +
                                                        std::to_string(child) + ")"))
                    << error;
                EXPECT_GE(lWaitedMs, StoreLock::kBusyWaitMs) << "refused before the wait was over";
            }
        }
        close(release[1]);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Where the file system has no unnamed files (O_TMPFILE) nor renames that replace nothing, a new
// store is written under a name of its own beside the database and then linked in place: the
// store is made whole, and nothing but its own files is left beside it.
TEST_F(StoreLockTest, ANewStoreIsMadeWhereTheFileSystemHasNoUnnamedFiles) {
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        if (!servertest::InstallFault(servertest::Fault::NoUnnamedFiles)) _exit(126);
        int nExit = 0;
        {
            AccountStore store;
            std::string error;
            if (!store.Open(path, &error)) std::fprintf(stderr, "%s\n", error.c_str());
            nExit = !store.GetLedger().IsFile() ? 1 : store.GetAccountCount() == kDemoAccountCount ? 0 : 2;
        }
        _exit(nExit);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status)) << "the start failed (126: no seccomp filter here)";
    std::string names;
    for (const std::string& file : Listing()) names += file.substr(0, file.find_first_of(" ,")) + " ";
    const std::string stem = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(stem + " " + stem + ".lock " + stem + ".owed ", names);
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    EXPECT_EQ(kDemoAccountCount, store.GetAccountCount());
    EXPECT_TRUE(ledgertest::Sound(store));
}

// A start killed (SIGKILL) at any moment while it makes a new store leaves no store or a whole
// one, never a file that the next start refuses (an empty one above all: the lock once made the
// database file empty before SQLite wrote to it); the next start serves it.
TEST_F(StoreLockTest, AStartKilledWhileItMakesTheStoreLeavesNoneOrAWholeOne) {
    // A start in a child process, from the moment it begins: its pid.
    const auto start = [&] {
        int started[2];
        if (pipe(started) != 0) return pid_t(-1);
        const pid_t child = fork();
        if (child == 0) {
            close(started[0]);
            if (write(started[1], "+", 1) != 1) _exit(2);
            AccountStore store;
            _exit(store.Open(path) ? 0 : 3);
        }
        close(started[1]);
        char ch = 0;
        const bool bStarted = child > 0 && read(started[0], &ch, 1) == 1;
        close(started[0]);
        return bStarted ? child : pid_t(-1);
    };
    // The kill moments are spread over the time a whole start takes to make the store.
    const auto begin = std::chrono::steady_clock::now();
    const pid_t whole = start();
    ASSERT_NE(-1, whole);
    int status = 0;
    ASSERT_EQ(whole, waitpid(whole, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto took = std::chrono::steady_clock::now() - begin;
    const int kKills = 40;
    size_t nNone = 0, nWhole = 0;
    for (int nKill = 0; nKill < kKills; ++nKill) {
        SCOPED_TRACE(nKill);
        servertest::RemoveStoreFiles(path);
        const pid_t child = start();
        ASSERT_NE(-1, child);
        std::this_thread::sleep_for(took * nKill / (kKills - 8));
        kill(child, SIGKILL);
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the start failed";
        struct stat info;
        (stat(path.c_str(), &info) == 0 ? nWhole : nNone) += 1;
        AccountStore next;
        std::string error;
        ASSERT_TRUE(next.Open(path, &error)) << error;
        EXPECT_EQ(kDemoAccountCount, next.GetAccountCount());
        EXPECT_TRUE(ledgertest::Sound(next));
    }
    std::printf("[ figures  ] %d starts killed while making a store (a whole start took %lld ms): %zu before it "
                "was in place, %zu after\n",
                kKills, static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                nNone, nWhole);
}

}  // namespace
