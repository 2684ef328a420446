// A SQLite connection of our servers' store: opened with the settings that make every
// acknowledged transaction survive a crash (write-ahead log, synchronous=FULL), its prepared
// statements kept for the connection's life, write transactions taken at once (BEGIN IMMEDIATE),
// and a schema with a version number. Not locked: its owner serialises the calls.
//
// A served file is in WAL mode (the header's bytes 18 and 19 are 2): what was stored last may be
// in its write-ahead log (-wal) alone. Its clean close (the last connection of the process that
// served it) folds the log into the file and leaves it in rollback mode (bytes 18 and 19 are 1,
// no -wal beside it), so that a file of schema version kFirstVersionLeftInRollbackMode or later
// whose header says WAL was left by a server that did not stop (killed, the machine stopped) or
// still serves it, and belongs beside its log: without it (a database moved or copied without
// its -wal, or while it was served) it is refused, as what the log held would be lost without a
// word. Files of earlier versions were left in WAL mode by every close, so the loss of their log
// cannot be told from a clean stop: they are served as before, and stamped with this version
// (folded into the file at once) from their first start on.
//
// Nor does SQLite's log say which state of the file it was written over: a copy of the file made
// while it was served, put in place of the file of a server that was killed, would be read with
// the log's pages over pages of another time. So the served connection folds the log in itself
// (Rebase: SQLite's own checkpoints are off) and each log's first transaction holds the digests of
// the file's pages as the log began (Stamp, table log_base), also when another program folded the
// last one in (Begin asks SQLite's shared memory whether the log is folded whole); a page is folded
// into the file only while the log that holds it lives, so a file whose pages that the log does not
// hold differ from those digests is not the one the log was written over (LogProblemOf).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BaseTypes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hallserver {

class Database;

// A prepared statement in use: parameters bound from 1, the rows stepped through, the columns
// read from 0. Reset (and its parameters cleared) when it goes, so the next user starts clean.
class Query {
public:
    Query(Database& db, const char* pszSql);
    ~Query();
    Query& Bind(int nIndex, int64 lValue);
    Query& Bind(int nIndex, const std::string& text);
    // True while there is a row; false at the end or on an error (Failed tells them apart).
    bool Step();
    // Runs a statement without rows; false on an error.
    bool Run();
    bool Failed() const { return m_bFailed; }
    int64 Int(int nColumn) const;
    std::string Text(int nColumn) const;
    bool IsNull(int nColumn) const;

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

private:
    Database& m_Db;
    void* m_pKept = nullptr;  // the database's kept statement in use, when it is one
    sqlite3_stmt* m_pStmt;
    bool m_bFailed = false;
};

class Database {
public:
    Database();
    ~Database();

    // Opens (bCreate: or makes) the file; an empty path is a private database in memory. The
    // file must be one of ours: its application id ours (or a new, empty database), its schema one
    // of the versions that schema describes: schema[i] is what version i + 1 added to the version
    // before (schema[0] the whole of version 1), and the program's version is schema.size(). A file
    // of an earlier version is opened as it is, its tables checked against that version's (Upgrade
    // brings it to the program's); a newer one, and one whose tables are not those of its version,
    // are refused. A new database gets every version's tables and the program's version. A file
    // with more than one name (hard links) is refused: SQLite names its write-ahead log after the
    // path it is given, so what the log of a crash under one name held would be lost to a start
    // under another. False, with the reason in *pError.
    // A file of ours whose log is lost or another's (LogProblemOf) is refused, untouched; with
    // bLookOnly it is opened as it is, to be read only (nothing made beside it), and LogProblem
    // says why. A file beside which a log, shared memory or journal is not a file is refused. A file
    // is opened in the mode its header says: Serve puts it in WAL mode once it is to be served,
    // so that a file refused before is left byte for byte; a connection opened to look only never
    // changes the file, not even at its close.
    bool Open(const std::string& path, bool bCreate, const std::vector<std::string>& schema, std::string* pError,
              bool bLookOnly = false);
    // The file to be served: in WAL mode from now on, and this connection's Close, when it is the
    // last of the process on the file, folds the log into the file and leaves it in rollback mode.
    // A file whose header cannot be written (a failing disk) is served in rollback mode, said on
    // the standard error.
    void Serve();
    // Why the file was opened as it is (bLookOnly): its write-ahead log is lost or another's;
    // empty otherwise.
    const std::string& LogProblem() const { return m_strLogProblem; }
    // The first schema version whose files a clean close leaves in rollback mode.
    static constexpr int kFirstVersionLeftInRollbackMode = 3;
    // The table that a served file's log begins with: the digests of the file's pages when the
    // log began (WriteAheadLog.h), in a schema's step of its own. A file that has it is served so
    // that a log laid over another state of the file is told (LogProblemOf).
    static constexpr const char* kLogBaseSchema =
        "CREATE TABLE log_base (id INTEGER PRIMARY KEY CHECK (id = 1), pages INTEGER NOT NULL, "
        "digests TEXT NOT NULL);\n";
    // A served file's log of that many frames or more is folded into the file after a commit, cut
    // to nothing, and begun again (SQLite's own checkpoints are not used).
    static constexpr int kLogFramesBeforeReset = 1000;
    // The schema version of the open file.
    int GetVersion() const { return m_nVersion; }
    // Brings a file of an earlier version to the program's in one transaction (what each later
    // version added, then the version number), folded from the log into the file at once (the
    // stamp that makes a lost log told). False, with the reason, when it cannot be stored:
    // nothing has changed then.
    bool Upgrade(std::string* pError);
    // Closes; a served file (Serve) is left in rollback mode with its log folded in when this is
    // the last connection of the process on it and no other process has it open (else it is left
    // in WAL mode beside its log, as a killed server leaves it, and served again as it is).
    void Close();
    // Closes without folding the write-ahead log into the file: a store refused at its start is
    // left byte for byte as it was found.
    void CloseUntouched();
    // The whole database as the bytes of its file, into *pBytes (a database in memory written out).
    bool Serialize(std::string* pBytes);
    // SQLite's integrity check of the whole file: true when it finds nothing, else false with the
    // first problem it names in *pProblem.
    bool CheckIntegrity(std::string* pProblem);
    bool IsOpen() const { return m_pDb != nullptr; }
    bool IsFile() const { return m_bFile; }

    // A statement without parameters or rows (or several); false with the reason kept.
    bool Exec(const char* pszSql);
    bool Begin();            // BEGIN IMMEDIATE: the write lock now, not at the first write
    bool BeginRead();        // a snapshot for several reads
    // False when the transaction could not be made durable; it is rolled back then.
    bool Commit();
    void Rollback();
    int64 LastInsertId() const;
    // Rows changed by the last statement.
    int Changes() const;
    // The last error's text.
    std::string Error() const;

    // Fault injection: called at each commit; true makes that commit fail (and roll back) as a
    // failing disk would. Null removes it.
    void SetCommitFault(std::function<bool()> fault);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

private:
    friend class Query;
    // A kept statement of that text (*ppKept set), or while the kept one is in use a fresh one
    // that is finalized when given back; null on an error.
    sqlite3_stmt* Take(const char* pszSql, void** ppKept);
    void Give(sqlite3_stmt* pStmt, void* pKept);
    // The file's tables, indexes and triggers must be those of schema's first nVersion steps.
    bool CheckSchema(int nVersion);
    // Hooks the commit fault, if any, into the open connection.
    void InstallCommitFault();
    // The log folded into the file, the file in rollback mode, its log kept (empty) until then:
    // true when done (the log's files are then removed after the close).
    bool FoldLog();
    static int OnCommit(void* pSelf);
    static int OnLog(void* pSelf, sqlite3* pDb, const char* pszName, int nFrames);
    // A long log folded into the file, and the next one begun at once, over it, with the digests of
    // the file's pages (Stamp). A log that cannot be begun again (a reader holds it) goes on as it
    // is.
    void Rebase();
    // Whether every frame of the log is folded into the file (or none was written): the next write
    // begins the log again. True when it cannot be told.
    bool LogFoldedWhole();
    static constexpr int kWalIndexRegionBytes = 32768;     // SQLite's regions of its -shm
    static constexpr uint32_t kWalIndexVersion = 3007000;  // of the layout of its header
    // The digests of the file's pages into the transaction begun; false when they cannot be read
    // or stored (they are owed then to the next transaction).
    bool Stamp();

    sqlite3* m_pDb = nullptr;
    bool m_bFile = false;
    std::vector<std::string> m_Schema;  // as Open was given it
    int m_nVersion = 0;
    std::string m_strError;
    struct Kept {
        sqlite3_stmt* pStmt = nullptr;
        bool bInUse = false;
    };
    std::map<std::string, Kept> m_Statements;
    std::function<bool()> m_CommitFault;
    bool m_bCounted = false;  // counted among the connections open on its file (StoreLock)
    bool m_bServing = false;  // Serve: the close folds the log
    bool m_bStamping = false;   // served with a log_base table: each log begins with the file's digests
    bool m_bStampOwed = false;  // the log was begun again, and its digests are not stored yet
    bool m_bStampInTransaction = false;  // they are in the transaction begun
    bool m_bFoldFailureSaid = false;     // a log that could not be folded in was said
    bool m_bLargeSaid = false;           // a database too large for the digests was said
    int m_nLogFrames = 0;       // the log's frames after the last commit
    std::string m_strPath;    // the file's, as opened
    std::string m_strLogProblem;
    unsigned long long m_lDevice = 0, m_lInode = 0;
};

// Files beside a database (the journal of owed groups, a JSON store to import).
// The whole file into *pText; false with the reason in *pError (and *pMissing when it does not
// exist).
bool ReadWholeFile(const std::string& path, std::string* pText, std::string* pError, bool* pMissing = nullptr);
// Syncs the folder that holds path: a file made, renamed or removed there is then on the disk.
bool SyncFolderOf(const std::string& path);
// The name a database file goes by: the path with every symbolic link resolved, so that the files
// named after it (SQLite's log, the journal of owed groups, the lock file) are the same whatever
// path names the file. For a file that does not exist, the name it would be made under: its
// folder resolved, and a symbolic link in its place followed to where it points.
std::string ResolvedPath(const std::string& path);
// Why the database file at path (as SQLite is given it, which names its log after it) cannot be
// served with the log beside it: a file of ours, of schema version
// Database::kFirstVersionLeftInRollbackMode or later, whose header says WAL mode while no
// write-ahead log is beside it (it was left by a server that did not stop, and the log that holds
// what was stored last did not come with it); or a file of ours in rollback mode, as a clean stop
// leaves it, beside a log with frames in it (another database's: the file was put in place of one
// whose server did not stop, and SQLite would write that log into it); or a file of ours in WAL
// mode beside a log written over another state of it: the database the two make has pages in
// neither, or pages that the log does not hold differ from the digests the log began with (a copy
// made while it was served, or of an earlier time, put in place of the file of a server that did
// not stop). Empty when none is so, or it cannot be told (not our file, an earlier version's in
// WAL mode, a log without digests, a database of more than 256 MB, unreadable).
std::string LogProblemOf(const std::string& path);
// The files that SQLite, the ledger and the store's lock keep beside a database: the suffixes of
// their names, after the database's resolved path.
extern const char* const kStoreCompanions[];  // null-terminated

struct LockedFile;

// One process serves a store: an exclusive lock (flock) on the database file itself, whatever path
// or link names it, taken before anything of the store is read and kept while it is served.
// Beside it, LockPath (named after the resolved path; made when missing) is locked too, as earlier
// versions locked it alone, and notes the process that holds it. A file there that is not a lock
// file of ours (one is empty or holds a process number, as every version left it) is never locked,
// cut or written: a database X.lock beside a store X, a symbolic link (not followed; no version
// made one) refuse the store, nothing changed. A lock that another process
// holds is waited for kBusyWaitMs before the store is taken for served: a look at the lock (a
// `flock` of the file by a script) holds it for a moment. The stores of one process share the lock
// of a file (a restart within a test opens the store again before the old one has gone); another
// process is refused and named. The descriptor that holds the lock is closed only once no SQLite
// connection of the process is open on the file: closing any descriptor of a file drops all of
// the process's fcntl locks on it, SQLite's own among them.
//
// A missing database file is not made by the lock (an empty file is not a store): the lock file
// alone is held then (IsNew), and the new store's file is put in place by Place, whole, never
// over another file.
class StoreLock {
public:
    static constexpr int kBusyWaitMs = 500;

    StoreLock() {}
    ~StoreLock() { Release(); }
    // False, with the reason, when another process holds the lock (*pServed set then; the reason
    // names the process when it can be told); when the path names a file that SQLite, the ledger
    // or a lock keeps beside a database (a log, a journal, a lock file: never a store of its own);
    // when the database file is missing and a log, shared memory or journal of its name is there
    // (a new store would be made under another store's log); when the file where its lock file
    // would be is not one of ours (a database, a symbolic link: named, and left as it is); or when
    // the lock cannot be taken (the file cannot be opened, or is not a file; the lock file cannot
    // be made or locked). Nothing that the refused Take made is left behind.
    bool Take(const std::string& path, std::string* pError, bool* pServed = nullptr);
    // The database file was missing: the store is new, and Place makes its file.
    bool IsNew() const;
    // A new store's file, with the bytes of a whole database, put at the database's path when
    // nothing is there (it is written, synced and locked under no name, then linked in place; it
    // replaces nothing): the lock then holds it. False, with the reason, when it cannot be written
    // or a file was put at the path meanwhile (nothing is left behind then).
    bool Place(const std::string& bytes, std::string* pError);
    void Release();
    // Releases the lock of a store that was refused: the lock file is removed too when it was
    // made for it and no other store of the process holds the lock, so that a refused start
    // leaves nothing behind.
    void Abandon();
    bool IsHeld() const { return m_pFile != nullptr; }
    // The database file's resolved path while the lock is held: the store opens the file by it.
    const std::string& GetPath() const { return m_strPath; }
    static std::string LockPath(const std::string& path) { return ResolvedPath(path) + ".lock"; }

    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    void ReleaseFile(bool bRemoveLockFile);

    LockedFile* m_pFile = nullptr;  // shared by the process's locks of the file
    std::string m_strPath;
};

}  // namespace hallserver
