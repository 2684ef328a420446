// A served store's write-ahead log begins with the digests of the file's pages, so that a log laid
// over another state of its file (a copy made while it was served, put in place of a store whose
// server was killed) is told before SQLite reads the two together, while a store killed at any
// moment of its logs, a fold into the file among them, is served with everything it held.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Database.h"
#include "WriteAheadLog.h"
#include "../server_test_util.h"

using namespace hallserver;

using servertest::Bytes;
using servertest::Exists;
using servertest::Put;

namespace {

const char* const kFiles[] = {"", "-wal", "-shm"};

// The files a kill leaves (what a process wrote is in the files, whatever it kept in memory).
void CopyStore(const std::string& from, const std::string& to) {
    for (const char* pszSuffix : kFiles) {
        std::remove((to + pszSuffix).c_str());
        if (Exists(from + pszSuffix)) Put(to + pszSuffix, Bytes(from + pszSuffix));
    }
}

std::string StoreBytes(const std::string& name) {
    std::string all;
    for (const char* pszSuffix : kFiles)
        all += std::string(pszSuffix) + (Exists(name + pszSuffix) ? ":" + Bytes(name + pszSuffix) : "-") + "|";
    return all;
}

std::vector<std::string> Schema() {
    return {"CREATE TABLE rows (id INTEGER PRIMARY KEY, body TEXT NOT NULL);\n", Database::kLogBaseSchema};
}

LogFrames ReadLogOf(const std::string& name) {
    const std::string log = Bytes(name + "-wal");
    return ReadLogFrames(
        [&log](uint64_t nOffset, size_t nBytes, unsigned char* pOut) {
            if (nOffset > log.size() || log.size() - nOffset < nBytes) return false;
            std::copy(log.begin() + static_cast<long>(nOffset), log.begin() + static_cast<long>(nOffset + nBytes), pOut);
            return true;
        },
        log.size());
}

// What a connection reads of the database: its integrity check, its schema, each row (its body's
// length and a hash of it), its log's digests.
std::string Dump(sqlite3* pDb) {
    std::string text;
    for (const char* pszSql : {"PRAGMA integrity_check", "SELECT group_concat(sql, ';') FROM sqlite_schema",
                               "SELECT id, length(body), body FROM rows ORDER BY id",
                               "SELECT pages, digests FROM log_base"}) {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDb, pszSql, -1, &pStmt, nullptr) != SQLITE_OK) return sqlite3_errmsg(pDb);
        while (sqlite3_step(pStmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(pStmt); ++i) {
                const unsigned char* p = sqlite3_column_text(pStmt, i);
                const std::string value = p ? reinterpret_cast<const char*>(p) : "";
                text += (i == 2 ? std::to_string(std::hash<std::string>()(value)) : value) + " ";
            }
            if (std::string(pszSql).find("FROM rows") != std::string::npos) text += "\n";
        }
        sqlite3_finalize(pStmt);
        text += "|";
    }
    return text;
}

uint32_t Big32(const unsigned char* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

void PutBig32(unsigned char* p, uint32_t n) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(n >> (24 - 8 * i));
}

// The log's last transaction made to say that the database has nMore pages more than it has (a
// database that gained pages its file does not have and its log does not hold), its checksum
// mended.
void ClaimMorePages(const std::string& name, uint32_t nMore) {
    const LogFrames log = ReadLogOf(name);
    ASSERT_GT(log.nFrames, 1u);
    std::string bytes = Bytes(name + "-wal");
    unsigned char* p = reinterpret_cast<unsigned char*>(&bytes[0]);
    const bool bBigEndian = (Big32(p) & 1) != 0;
    const size_t nFrame = 24 + log.nPageSize;
    unsigned char* pLast = p + 32 + (log.nFrames - 1) * nFrame;
    ASSERT_EQ(log.nDatabasePages, Big32(pLast + 4));
    PutBig32(pLast + 4, log.nDatabasePages + nMore);
    uint32_t s0 = Big32(pLast - nFrame + 16), s1 = Big32(pLast - nFrame + 20);
    const auto sum = [&](const unsigned char* q, size_t n) {
        for (size_t i = 0; i < n; i += 8) {
            uint32_t x[2];
            for (int k = 0; k < 2; ++k)
                x[k] = bBigEndian ? Big32(q + i + 4 * k)
                                  : uint32_t{q[i + 4 * k]} | uint32_t{q[i + 4 * k + 1]} << 8 |
                                        uint32_t{q[i + 4 * k + 2]} << 16 | uint32_t{q[i + 4 * k + 3]} << 24;
            s0 += x[0] + s1;
            s1 += x[1] + s0;
        }
    };
    sum(pLast, 8);
    sum(pLast + 24, log.nPageSize);
    PutBig32(pLast + 16, s0);
    PutBig32(pLast + 20, s1);
    Put(name + "-wal", bytes);
    ASSERT_EQ(log.nDatabasePages + nMore, ReadLogOf(name).nDatabasePages) << "the checksum was not mended";
}

// Every other page that the log holds written into the file, as a fold into it killed half-way
// leaves it.
void FoldHalf(const std::string& name) {
    const LogFrames log = ReadLogOf(name);
    ASSERT_GT(log.pages.size(), 4u);
    const std::string bytes = Bytes(name + "-wal");
    const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool bOdd = false;
    for (const auto& page : log.pages) {
        if ((bOdd = !bOdd))
            ASSERT_EQ(static_cast<ssize_t>(log.nPageSize),
                      pwrite(fd, bytes.data() + page.second, log.nPageSize,
                             static_cast<off_t>(page.first - 1) * log.nPageSize));
    }
    close(fd);
}

class WriteAheadLogTest : public servertest::ScratchFileTest {
protected:
    WriteAheadLogTest() : ScratchFileTest("_wal.db") {}
    void TearDown() override {
        for (const std::string& name : made) servertest::RemoveStoreFiles(name);
        ScratchFileTest::TearDown();
    }
    std::string Name(const std::string& what) {
        made.push_back(path + "." + what);
        servertest::RemoveStoreFiles(made.back());
        return made.back();
    }

    // The database served, as a server serves its store.
    void Serve(Database& db, const std::string& name) {
        std::string error;
        ASSERT_TRUE(db.Open(name, true, Schema(), &error)) << error;
        db.Serve();
    }
    // Rows of about 6 KB each, a transaction of 8 (about 12 pages of the log).
    void Add(Database& db, int nTransactions = 1) {
        for (int t = 0; t < nTransactions; ++t) {
            ASSERT_TRUE(db.Begin()) << db.Error();
            for (int i = 0; i < 8; ++i) {
                const int nId = ++nRows;
                std::string body;
                while (body.size() < 6000) body += "row " + std::to_string(nId) + " of " + path + "; ";
                Query add(db, "INSERT INTO rows (id, body) VALUES (?, ?)");
                ASSERT_TRUE(add.Bind(1, nId).Bind(2, body).Run()) << db.Error();
            }
            ASSERT_TRUE(db.Commit()) << db.Error();
        }
    }
    // Eight rows written again, from nFirst: the database does not grow.
    void Rewrite(Database& db, int nTransactions, int nFirst = 1) {
        for (int t = 0; t < nTransactions; ++t) {
            ASSERT_TRUE(db.Begin()) << db.Error();
            Query rewrite(db, "UPDATE rows SET body = substr(body, 2) || substr(body, 1, 1) WHERE id BETWEEN ? AND ?");
            ASSERT_TRUE(rewrite.Bind(1, nFirst).Bind(2, nFirst + 7).Run()) << db.Error();
            ASSERT_TRUE(db.Commit()) << db.Error();
        }
    }
    // Transactions until the log was folded into the file and begun again.
    void AddUntilTheLogBegins(Database& db, const std::string& name) {
        for (int t = 0; t < 400; ++t) {
            struct stat before;
            ASSERT_EQ(0, stat((name + "-wal").c_str(), &before));
            Add(db);
            struct stat after;
            ASSERT_EQ(0, stat((name + "-wal").c_str(), &after));
            if (after.st_size < before.st_size) return;
        }
        FAIL() << "the log was never begun again";
    }

    // The rows the store at name holds: read as a server reads it (-1 when refused, with the
    // reason), or to look only (the file alone, when its log is another's).
    int Rows(const std::string& name, std::string* pError, bool bLookOnly = false, std::string* pLogProblem = nullptr) {
        Database db;
        if (!db.Open(name, false, Schema(), pError, bLookOnly)) return -1;
        if (pLogProblem) *pLogProblem = db.LogProblem();
        // A file read alone may be a copy made half-way through a fold: not whole.
        std::string problem;
        if (!bLookOnly) EXPECT_TRUE(db.CheckIntegrity(&problem)) << name << ": " << problem;
        Query count(db, "SELECT count(*), coalesce(max(id), 0) FROM rows");
        if (!count.Step()) return -2;
        if (!bLookOnly) EXPECT_EQ(count.Int(0), count.Int(1)) << name << ": rows missing";
        const int nRowsFound = static_cast<int>(count.Int(0));
        return nRowsFound;
    }

    // The killed store served with every row; then a copy put in place of its file: refused, or
    // served with every row too when it is the very file the killed store's log was written over.
    void ExpectServedWholeAndTheCopy(const std::string& killed, const std::string& copy, bool bCopyIsTheBase) {
        std::string error;
        EXPECT_EQ("", LogProblemOf(killed));
        EXPECT_EQ(nRows, Rows(killed, &error)) << error;
        Put(killed, copy);
        const std::string problem = LogProblemOf(killed);
        if (bCopyIsTheBase) {
            EXPECT_EQ("", problem);
            EXPECT_EQ(nRows, Rows(killed, &error)) << error;
            return;
        }
        EXPECT_NE(std::string::npos, problem.find("was written over another state of this file")) << problem;
        EXPECT_EQ(-1, Rows(killed, &error)) << "served";
    }

    std::vector<std::string> made;
    int nRows = 0;
};

// A store killed at any moment (its file and log as the kill left them) is served with every row
// committed: in the middle of a log, just after one was begun, half-way through a fold of the log
// into the file; so too a copy of the file made during the log it was killed in (nothing folded
// into the file since), put in its place.
TEST_F(WriteAheadLogTest, AStoreKilledAtAnyMomentOfItsLogsIsServedWithEverythingItHeld) {
    struct Case {
        std::string what;
        std::string name;
        int nRows;
    };
    std::vector<Case> cases;
    {
        Database db;
        Serve(db, path);
        Add(db, 3);
        AddUntilTheLogBegins(db, path);
        AddUntilTheLogBegins(db, path);
        const std::string begun = Name("begun");
        CopyStore(path, begun);
        cases.push_back({"just after a log was begun", begun, nRows});
        Add(db, 5);
        const std::string copy = Bytes(path);
        Add(db, 5);
        const std::string middle = Name("middle"), folding = Name("folding"), copied = Name("copied");
        CopyStore(path, middle);
        CopyStore(path, folding);
        CopyStore(path, copied);
        Put(copied, copy);
        ASSERT_NO_FATAL_FAILURE(FoldHalf(folding));
        cases.push_back({"in the middle of a log", middle, nRows});
        cases.push_back({"half-way through a fold of the log into the file", folding, nRows});
        cases.push_back({"a copy made during the last log, put in place", copied, nRows});
        db.CloseUntouched();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ("", LogProblemOf(c.name));
        std::string error;
        EXPECT_EQ(c.nRows, Rows(c.name, &error)) << error;
        // Served again, and stopped: what it held is in the file alone.
        Database db;
        Serve(db, c.name);
        nRows = c.nRows;
        Add(db);
        db.Close();
        EXPECT_FALSE(Exists(c.name + "-wal"));
        EXPECT_EQ(c.nRows + 8, Rows(c.name, &error)) << error;
    }
}

// A file put in place of the one its log was written over is refused by a start and left byte for
// byte, its log and shared memory too; an audit reads the file alone, and says why.
TEST_F(WriteAheadLogTest, AFilePutInPlaceOfTheOneItsLogWasWrittenOverIsRefusedAndLeftAsItIs) {
    struct Case {
        std::string what;
        std::string file;  // its bytes
        int nRows;         // the rows the file holds alone
        std::string log;   // put in place of the log, when not empty
    };
    std::vector<Case> cases;
    {
        // A database of pages of another size, whose log is put beside the killed store's own file.
        const std::string small = Name("small");
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(small.c_str(), &pDb));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(pDb,
                                          "PRAGMA page_size = 1024; PRAGMA journal_mode = WAL; "
                                          "PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (x); "
                                          "INSERT INTO t VALUES (zeroblob(5000))",
                                          nullptr, nullptr, nullptr));
        cases.push_back({"the killed store's file beside another database's log, of pages of 1,024 bytes", "", -1,
                         Bytes(small + "-wal")});
        sqlite3_close(pDb);
    }
    const std::string other = Name("other");
    {
        Database db;
        Serve(db, other);
        Add(db, 4);
        cases.push_back({"another store's file, copied while it was served", Bytes(other), 0, ""});
        nRows = 0;
    }
    const std::string killed = Name("killed");
    {
        Database db;
        Serve(db, path);
        Add(db, 3);
        cases.push_back({"a copy made while it was served, before its log was folded in", Bytes(path), 0, ""});
        Add(db, 2);
        const std::string half = Name("half");
        CopyStore(path, half);
        ASSERT_NO_FATAL_FAILURE(FoldHalf(half));
        cases.push_back({"a copy made half-way through a fold of an earlier log", Bytes(half), -1, ""});
        AddUntilTheLogBegins(db, path);
        cases.push_back({"a copy made after an earlier log was folded in", Bytes(path), -1, ""});
        Add(db, 2);
        AddUntilTheLogBegins(db, path);
        Rewrite(db, 2);
        CopyStore(path, killed);
        db.CloseUntouched();
        // The killed file cut short by 100 pages: most of them are not in the log.
        const std::string file = Bytes(killed);
        ASSERT_GT(file.size(), 200 * 4096u);
        cases.push_back({"the file cut short", file.substr(0, file.size() - 100 * 4096), -1, ""});
    }
    // The killed store's own file beside a log that takes the database to have pages more than
    // the file and the log have (as an earlier copy, shorter than the database, would be).
    const int nKilled = nRows;
    cases.push_back({"a file without pages that the log takes it to have", Bytes(killed), nKilled, ""});
    cases.front().file = Bytes(killed);
    cases.front().nRows = nKilled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Name("put");
        CopyStore(killed, name);
        Put(name, c.file);
        if (!c.log.empty()) {
            Put(name + "-wal", c.log);
            std::remove((name + "-shm").c_str());
        }
        if (&c == &cases.back()) ASSERT_NO_FATAL_FAILURE(ClaimMorePages(name, 3));
        const std::string before = StoreBytes(name);
        const std::string problem = LogProblemOf(name);
        EXPECT_NE(std::string::npos, problem.find("was written over another state of this file")) << problem;
        std::string error, logProblem;
        EXPECT_EQ(-1, Rows(name, &error)) << "served";
        EXPECT_NE(std::string::npos, error.find("was written over another state of this file")) << error;
        // Read alone, as an audit reads it (a file cut short cannot be read at all).
        const int nAlone = Rows(name, &error, true, &logProblem);
        if (nAlone >= 0) EXPECT_EQ(problem, logProblem);
        if (c.nRows >= 0)
            EXPECT_EQ(c.nRows, nAlone);
        else
            EXPECT_LT(nAlone, nKilled);
        EXPECT_TRUE(before == StoreBytes(name)) << "the files were changed";
    }
    std::string error;
    EXPECT_EQ(nKilled, Rows(killed, &error)) << "the killed store beside its own log: " << error;
}

// A file made longer than its database (sparse, as `truncate` leaves it) is served, and its log
// told to be its own: the digests are of every page of the file, a page where the file has no data
// read as the zeros it holds.
TEST_F(WriteAheadLogTest, AFileMadeLongerThanItsDatabaseIsServedWithItsOwnLog) {
    {
        Database db;
        Serve(db, path);
        Add(db, 2);
    }
    ASSERT_EQ(0, truncate(path.c_str(), off_t{64} << 20));
    Database db;
    Serve(db, path);
    Add(db);
    {
        Query pages(db, "SELECT pages, length(digests) FROM log_base");
        ASSERT_TRUE(pages.Step()) << db.Error();
        EXPECT_EQ(64 * 256, pages.Int(0));
        EXPECT_EQ(pages.Int(0) * 16, pages.Int(1));
    }
    EXPECT_EQ("", LogProblemOf(path));
    db.CloseUntouched();
}

// A fold that a reader holds up (it reads an earlier state meanwhile) folds in what it can but
// cannot cut the log, which goes on with the digests it began with; once the reader has gone, the
// next commit folds the log in and cuts it, and the next log begins with the digests too. A copy
// of the file made before, put in place after a kill, is refused.
TEST_F(WriteAheadLogTest, AFoldThatAReaderHoldsUpLeavesTheLogGoingOnWithItsDigests) {
    const std::string killed = Name("killed");
    std::string copy;
    {
        Database db;
        Serve(db, path);
        Add(db, 3);
        AddUntilTheLogBegins(db, path);
        copy = Bytes(path);  // every page the database will have, rows 9 to 16 as they are now
        Database reader;
        std::string error;
        ASSERT_TRUE(reader.Open(path, false, Schema(), &error)) << error;
        for (int t = 0; t < 400 && Bytes(path + "-wal").size() < Database::kLogFramesBeforeReset * 4096u; ++t) {
            ASSERT_TRUE(reader.BeginRead());
            Query read(reader, "SELECT count(*) FROM rows");
            ASSERT_TRUE(read.Step());
            Rewrite(db, 1, 9);
            ASSERT_TRUE(reader.Commit());
        }
        // The reader at a state before the commit that ends the long log and folds it in.
        ASSERT_TRUE(reader.BeginRead());
        {
            Query read(reader, "SELECT count(*) FROM rows");
            ASSERT_TRUE(read.Step());
        }
        const LogFrames before = ReadLogOf(path);
        Rewrite(db, 1, 9);
        EXPECT_EQ(before.aSalt[0], ReadLogOf(path).aSalt[0]) << "the log was cut while a reader held it";
        ASSERT_TRUE(reader.Commit());
        reader.Close();
        Rewrite(db, 1);
        const LogFrames after = ReadLogOf(path);
        EXPECT_NE(before.aSalt[0], after.aSalt[0]) << "the log was not cut once the reader had gone";
        EXPECT_LT(after.nFrames, 100u);
        Rewrite(db, 1);
        CopyStore(path, killed);
        db.CloseUntouched();
    }
    std::string error;
    const int nKilled = Rows(killed, &error);
    EXPECT_EQ(nRows, nKilled) << error;
    Put(killed, copy);
    const std::string problem = LogProblemOf(killed);
    EXPECT_NE(std::string::npos, problem.find("was written over another state of this file")) << problem;
}

// A store killed before any write into the log its server began (just after a start, or after its
// own fold, before or after the commit of the new log's digests) is served with every row, and a
// copy of an earlier time put in its place is refused: the log holds the digests from its
// beginning, and until they are stored the last log stays whole.
TEST_F(WriteAheadLogTest, ALogTheServerBeginsHoldsTheDigestsBeforeAnyWrite) {
    enum class Kill { AfterStart, AfterFold, BeforeTheDigestsAfterAFold };
    const struct {
        Kill kill;
        const char* pszName;
    } cases[] = {{Kill::AfterStart, "started"},
                 {Kill::AfterFold, "folded"},
                 {Kill::BeforeTheDigestsAfterAFold, "undigested"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string name = Name(c.pszName);
        const std::string killed = Name(std::string(c.pszName) + ".killed");
        std::string copy;
        nRows = 0;
        {
            Database db;
            Serve(db, name);
            Add(db, 10);
            copy = Bytes(name);
            Rewrite(db, 2);
            if (c.kill == Kill::AfterStart) {
                db.Close();
                Serve(db, name);
            } else {
                AddUntilTheLogBegins(db, name);
            }
            if (c.kill == Kill::BeforeTheDigestsAfterAFold) {
                // A transaction of every row (over 100 frames) takes the log past the fold's length;
                // the commit of the digests after the fold fails, as a kill before it would leave it.
                for (int t = 0; t < 200 && ReadLogOf(name).nFrames < Database::kLogFramesBeforeReset - 100u; ++t)
                    Rewrite(db, 1, 1 + 8 * (t % 10));
                const LogFrames before = ReadLogOf(name);
                ASSERT_GE(before.nFrames, Database::kLogFramesBeforeReset - 100u);
                int nCommits = 0;
                db.SetCommitFault([&nCommits] { return ++nCommits > 1; });
                ASSERT_TRUE(db.Begin());
                ASSERT_TRUE(Query(db, "UPDATE rows SET body = substr(body, 2) || substr(body, 1, 1)").Run());
                ASSERT_TRUE(db.Commit());
                EXPECT_EQ(2, nCommits) << "the log was not folded, or its digests not tried";
                const LogFrames after = ReadLogOf(name);
                EXPECT_EQ(before.aSalt[0], after.aSalt[0]) << "the last log is not whole";
                EXPECT_GT(after.nFrames, before.nFrames);
            }
            CopyStore(name, killed);
            db.CloseUntouched();
        }
        ExpectServedWholeAndTheCopy(killed, copy, false);
    }
}

// Another program folds the log into the file while the store is served (the sqlite3 shell's
// `PRAGMA wal_checkpoint`, with or without cutting the log; or while a reader holds it, so that the
// log goes on): the log SQLite begins at the server's next write holds the digests too, and so does
// the log that goes on. The killed store is served with every row; a copy made after the first such
// fold, put in place, is refused, unless the log it was begun over went on since.
TEST_F(WriteAheadLogTest, ALogFoldedInByAnotherProgramIsBegunAgainWithTheDigests) {
    const struct {
        const char* pszMode;
        bool bReader;
    } cases[] = {{"PASSIVE", false}, {"TRUNCATE", false}, {"FULL", false}, {"PASSIVE", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszMode) + (c.bReader ? ", a reader holding the log" : ""));
        const std::string name = Name(std::string("folded.") + c.pszMode + (c.bReader ? ".read" : ""));
        const std::string killed = Name(std::string("killed.") + c.pszMode + (c.bReader ? ".read" : ""));
        auto fold = [&] {
            sqlite3* pDb = nullptr;
            ASSERT_EQ(SQLITE_OK, sqlite3_open(name.c_str(), &pDb));
            const std::string pragma = std::string("PRAGMA wal_checkpoint(") + c.pszMode + ")";
            EXPECT_EQ(SQLITE_OK, sqlite3_exec(pDb, pragma.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(pDb);
            sqlite3_close(pDb);
        };
        std::string copy;
        nRows = 0;
        {
            Database db;
            Serve(db, name);
            Add(db, 3);
            ASSERT_NO_FATAL_FAILURE(fold());
            copy = Bytes(name);
            Rewrite(db, 2);  // the database does not grow: the copy has every page it has
            Database reader;
            if (c.bReader) {
                std::string error;
                ASSERT_TRUE(reader.Open(name, false, Schema(), &error)) << error;
                ASSERT_TRUE(reader.BeginRead());
                Query read(reader, "SELECT count(*) FROM rows");
                ASSERT_TRUE(read.Step());
            }
            const LogFrames before = ReadLogOf(name);
            ASSERT_NO_FATAL_FAILURE(fold());
            Rewrite(db, 1, 9);
            const LogFrames after = ReadLogOf(name);
            if (c.bReader) {
                EXPECT_EQ(before.aSalt[0], after.aSalt[0]) << "the log was begun again while a reader held it";
                EXPECT_GT(after.nFrames, before.nFrames);
                ASSERT_TRUE(reader.Commit());
            } else {
                EXPECT_NE(before.aSalt[0], after.aSalt[0]) << "the log was not begun again";
            }
            CopyStore(name, killed);
            db.CloseUntouched();
        }
        // With a reader, the log went on from where the copy was made: the copy is its file.
        ExpectServedWholeAndTheCopy(killed, copy, c.bReader);
    }
}

// What the log reader takes of a log, and the database it makes with the file, is what SQLite
// reads, however the log's end was damaged.
TEST_F(WriteAheadLogTest, TheDatabaseReadFromAFileAndItsLogIsTheOneSqliteReads) {
    const std::string killed = Name("killed");
    {
        Database db;
        Serve(db, path);
        Add(db, 3);
        AddUntilTheLogBegins(db, path);
        Add(db, 6);
        CopyStore(path, killed);
        db.CloseUntouched();
    }
    const LogFrames whole = ReadLogOf(killed);
    ASSERT_TRUE(whole.bHeader);
    const uint64_t nFrame = 24 + whole.nPageSize;
    const uint64_t nLast = 32 + (whole.nFrames - 1) * nFrame;  // the last frame's offset
    const struct {
        const char* pszWhat;
        std::function<void(std::string&)> damage;
    } kCases[] = {
        {"as it was left", [](std::string&) {}},
        {"its last frame cut short", [](std::string& log) { log.resize(log.size() - 100); }},
        {"a byte of its last frame changed", [&](std::string& log) { log[nLast + 24 + 7] ^= 1; }},
        {"a frame in the middle with other salts", [&](std::string& log) { log[32 + 3 * nFrame + 9] ^= 1; }},
        {"a page number of nought", [&](std::string& log) { log.replace(32 + 2 * nFrame, 4, 4, '\0'); }},
        {"a header with another checksum", [](std::string& log) { log[25] ^= 1; }},
        {"the header alone", [](std::string& log) { log.resize(32); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        const std::string name = Name("damaged");
        CopyStore(killed, name);
        std::string log = Bytes(killed + "-wal");
        c.damage(log);
        Put(name + "-wal", log);
        const LogFrames frames = ReadLogOf(name);
        EXPECT_LE(frames.nFrames, whole.nFrames);
        std::string ours;
        if (frames.nFrames == 0) {
            ours = Bytes(name);
        } else {
            const int fdFile = open(name.c_str(), O_RDONLY | O_CLOEXEC), fdLog = open((name + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
            std::string error;
            EXPECT_TRUE(ReadDatabaseImage(fdFile, fdLog, frames, size_t{1} << 30, &ours, &error)) << error;
            close(fdFile);
            close(fdLog);
        }
        // SQLite's reading, its shared memory gone so that it reads the log again (as after a kill
        // a first connection does).
        std::remove((name + "-shm").c_str());
        sqlite3* pDb = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(name.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr));
        const std::string theirs = Dump(pDb);
        sqlite3_close(pDb);
        ASSERT_GE(ours.size(), 100u);
        ours[18] = ours[19] = 1;  // read in memory, without a log
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(":memory:", &pDb, SQLITE_OPEN_READWRITE, nullptr));
        unsigned char* pBytes = static_cast<unsigned char*>(sqlite3_malloc64(ours.size()));
        std::copy(ours.begin(), ours.end(), pBytes);
        const sqlite3_int64 lSize = static_cast<sqlite3_int64>(ours.size());
        ASSERT_EQ(SQLITE_OK, sqlite3_deserialize(pDb, "main", pBytes, lSize, lSize,
                                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY));
        EXPECT_EQ(theirs, Dump(pDb));
        sqlite3_close(pDb);
    }
    EXPECT_GT(whole.nFrames, 20u);
}

}  // namespace
