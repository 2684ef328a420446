#include "Database.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <cstdio>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace hallserver {

namespace {

// "HALL": the application id of our stores.
const int kApplicationId = 0x48414C4C;

// The schema objects of a database, in a fixed order, for comparing two of them.
bool ReadSchema(sqlite3* pDb, std::vector<std::string>* pOut) {
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(pDb, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name", -1,
                           &pStmt, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(pStmt)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < 4; ++i) {
            const unsigned char* p = sqlite3_column_text(pStmt, i);
            row += p ? reinterpret_cast<const char*>(p) : "";
            row += '\n';
        }
        pOut->push_back(row);
    }
    sqlite3_finalize(pStmt);
    return rc == SQLITE_DONE;
}

bool PragmaInt(sqlite3* pDb, const char* pszSql, int* pValue) {
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(pDb, pszSql, -1, &pStmt, nullptr) != SQLITE_OK) return false;
    const bool bRow = sqlite3_step(pStmt) == SQLITE_ROW;
    if (bRow) *pValue = sqlite3_column_int(pStmt, 0);
    sqlite3_finalize(pStmt);
    return bRow;
}

// ---- descriptors of ours on database files ----------------------------------------------------
// Closing any descriptor of a file drops every fcntl lock the process holds on it, and SQLite
// keeps its locks so. A descriptor that the store's lock opened on a database file is therefore
// closed only once no connection of the process is open on the file; until then it waits here,
// unlocked.

using FileKey = std::pair<unsigned long long, unsigned long long>;  // device, inode

struct FileUse {
    int nConnections = 0;     // Database connections open on the file
    std::vector<int> unused;  // our descriptors waiting for them to close
};

std::mutex& FilesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<FileKey, FileUse>& FileUses() {
    static std::map<FileKey, FileUse> uses;
    return uses;
}

void CloseWhenUnusedLocked(const FileKey& key, int fd) {
    auto use = FileUses().find(key);
    if (use == FileUses().end()) {
        close(fd);
        return;
    }
    flock(fd, LOCK_UN);  // another process may take the lock now
    use->second.unused.push_back(fd);
}

void ConnectionOpened(const FileKey& key) {
    std::lock_guard<std::mutex> guard(FilesMutex());
    ++FileUses()[key].nConnections;
}

void ConnectionClosed(const FileKey& key) {
    std::lock_guard<std::mutex> guard(FilesMutex());
    auto use = FileUses().find(key);
    if (use == FileUses().end() || --use->second.nConnections > 0) return;
    for (int fd : use->second.unused) close(fd);
    FileUses().erase(use);
}

}  // namespace

// ---- Query ------------------------------------------------------------------------------------

Query::Query(Database& db, const char* pszSql) : m_Db(db), m_pStmt(db.Take(pszSql, &m_pKept)) {
    m_bFailed = m_pStmt == nullptr;
}

Query::~Query() {
    if (m_pStmt) m_Db.Give(m_pStmt, m_pKept);
}

Query& Query::Bind(int nIndex, int64 lValue) {
    if (m_pStmt && sqlite3_bind_int64(m_pStmt, nIndex, lValue) != SQLITE_OK) m_bFailed = true;
    return *this;
}

Query& Query::Bind(int nIndex, const std::string& text) {
    if (m_pStmt &&
        sqlite3_bind_text(m_pStmt, nIndex, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_bFailed = true;
    return *this;
}

bool Query::Step() {
    if (m_bFailed) return false;
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        m_bFailed = true;
        m_Db.m_strError = sqlite3_errmsg(m_Db.m_pDb);
    }
    return false;
}

bool Query::Run() {
    while (Step()) {
    }
    return !m_bFailed;
}

int64 Query::Int(int nColumn) const { return sqlite3_column_int64(m_pStmt, nColumn); }

std::string Query::Text(int nColumn) const {
    const unsigned char* p = sqlite3_column_text(m_pStmt, nColumn);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(m_pStmt, nColumn)))
             : std::string();
}

bool Query::IsNull(int nColumn) const { return sqlite3_column_type(m_pStmt, nColumn) == SQLITE_NULL; }

// ---- Database ---------------------------------------------------------------------------------

Database::Database() {}

Database::~Database() { Close(); }

bool Database::Open(const std::string& path, bool bCreate, int nVersion, const char* pszSchema, std::string* pError) {
    Close();
    const auto fail = [&](const std::string& why) {
        if (pError) *pError = (path.empty() ? std::string("memory") : path) + ": " + why;
        Close();
        return false;
    };
    struct stat info;
    const bool bExists = !path.empty() && stat(path.c_str(), &info) == 0;
    if (!path.empty() && !bExists && !bCreate) return fail(std::strerror(errno));
    if (bExists && !S_ISREG(info.st_mode)) return fail("not a file");
    if (bExists && info.st_nlink > 1)
        return fail("the file has " + std::to_string(info.st_nlink) +
                    " names (hard links); SQLite names its write-ahead log after the name a file is opened by, and "
                    "what the log held under one name would be lost to a start under another, so a database file "
                    "is opened under one name only: remove the others");
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    if (bCreate) flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &m_pDb, flags, nullptr) != SQLITE_OK)
        return fail(m_pDb ? sqlite3_errmsg(m_pDb) : "cannot be opened");
    m_bFile = !path.empty();
    struct stat opened;
    if (m_bFile && stat(path.c_str(), &opened) == 0) {
        m_lDevice = opened.st_dev;
        m_lInode = opened.st_ino;
        m_bCounted = true;
        ConnectionOpened({m_lDevice, m_lInode});
    }
    // Our own files only: no schema code of a foreign file runs, nothing writes to its internals.
    sqlite3_db_config(m_pDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_pDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_extended_result_codes(m_pDb, 1);
    sqlite3_busy_timeout(m_pDb, 5000);
    InstallCommitFault();  // one set before the store was opened (or reopened) holds for it too

    int nAppId = 0, nFileVersion = 0, nObjects = 0;
    if (!PragmaInt(m_pDb, "PRAGMA application_id", &nAppId) || !PragmaInt(m_pDb, "PRAGMA user_version", &nFileVersion) ||
        !PragmaInt(m_pDb, "SELECT count(*) FROM sqlite_schema", &nObjects))
        return fail(sqlite3_errmsg(m_pDb));
    const bool bNew = nAppId == 0 && nFileVersion == 0 && nObjects == 0;
    if (!bNew && nAppId != kApplicationId) return fail("not a store of our servers");
    if (!bNew && nFileVersion > nVersion)
        return fail("schema version " + std::to_string(nFileVersion) + " is newer than this program's (" +
                    std::to_string(nVersion) + ")");
    if (!bNew && nFileVersion != nVersion)
        return fail("schema version " + std::to_string(nFileVersion) + " is unknown to this program (" +
                    std::to_string(nVersion) + ")");
    if (bNew && !bCreate) return fail("not a store of our servers");
    if (!bNew && !CheckSchema(nVersion, pszSchema)) return fail(m_strError);

    // The log first: it cannot change inside a transaction. Every commit is synced.
    if (m_bFile && !Exec("PRAGMA journal_mode=WAL")) return fail(m_strError);
    if (!Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON")) return fail(m_strError);
    if (bNew) {
        const std::string stamp = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                  "; PRAGMA user_version=" + std::to_string(nVersion);
        if (!Begin() || !Exec(pszSchema) || !Exec(stamp.c_str()) || !Commit()) return fail(m_strError);
    }
    return true;
}

// The file's tables, indexes and triggers must be those of our schema, text for text. The
// schema's objects are read once, from a database in memory that it was run on.
bool Database::CheckSchema(int nVersion, const char* pszSchema) {
    static std::mutex s_Mutex;
    static std::map<std::string, std::vector<std::string>> s_Models;
    std::vector<std::string> want, have;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        auto it = s_Models.find(pszSchema);
        if (it == s_Models.end()) {
            sqlite3* pModel = nullptr;
            const bool bModel = sqlite3_open_v2(":memory:", &pModel, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                                sqlite3_exec(pModel, pszSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
                                ReadSchema(pModel, &want);
            sqlite3_close(pModel);
            if (!bModel) {
                m_strError = "the program's schema does not build";
                return false;
            }
            it = s_Models.emplace(pszSchema, want).first;
        }
        want = it->second;
    }
    if (!ReadSchema(m_pDb, &have)) {
        m_strError = sqlite3_errmsg(m_pDb);
        return false;
    }
    if (have != want) {
        m_strError = "schema version " + std::to_string(nVersion) + " with other tables than this program's";
        return false;
    }
    return true;
}

void Database::CloseUntouched() {
    if (m_pDb) sqlite3_db_config(m_pDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Close();
}

bool Database::CheckIntegrity(std::string* pProblem) {
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(m_pDb, "PRAGMA integrity_check(1)", -1, &pStmt, nullptr) != SQLITE_OK) {
        *pProblem = sqlite3_errmsg(m_pDb);
        return false;
    }
    std::string first;
    const int rc = sqlite3_step(pStmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(pStmt, 0);
        first = p ? reinterpret_cast<const char*>(p) : "";
    } else {
        first = sqlite3_errmsg(m_pDb);
    }
    sqlite3_finalize(pStmt);
    if (rc == SQLITE_ROW && first == "ok") return true;
    *pProblem = first;
    return false;
}

void Database::Close() {
    for (auto& entry : m_Statements) sqlite3_finalize(entry.second.pStmt);
    m_Statements.clear();
    if (m_pDb) sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
    m_bFile = false;
    if (m_bCounted) ConnectionClosed({m_lDevice, m_lInode});
    m_bCounted = false;
}

bool Database::Exec(const char* pszSql) {
    char* pszError = nullptr;
    if (sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, &pszError) == SQLITE_OK) return true;
    m_strError = pszError ? pszError : sqlite3_errmsg(m_pDb);
    sqlite3_free(pszError);
    return false;
}

bool Database::Begin() { return Exec("BEGIN IMMEDIATE"); }

bool Database::BeginRead() { return Exec("BEGIN"); }

bool Database::Commit() {
    if (Exec("COMMIT")) return true;
    Rollback();
    return false;
}

void Database::Rollback() {
    if (m_pDb && !sqlite3_get_autocommit(m_pDb)) sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

int64 Database::LastInsertId() const { return sqlite3_last_insert_rowid(m_pDb); }

int Database::Changes() const { return sqlite3_changes(m_pDb); }

std::string Database::Error() const { return m_strError; }

void Database::SetCommitFault(std::function<bool()> fault) {
    m_CommitFault = std::move(fault);
    InstallCommitFault();
}

void Database::InstallCommitFault() {
    if (m_pDb) sqlite3_commit_hook(m_pDb, m_CommitFault ? &Database::OnCommit : nullptr, this);
}

int Database::OnCommit(void* pSelf) {
    Database* pDb = static_cast<Database*>(pSelf);
    return pDb->m_CommitFault && pDb->m_CommitFault() ? 1 : 0;
}

sqlite3_stmt* Database::Take(const char* pszSql, void** ppKept) {
    *ppKept = nullptr;
    if (!m_pDb) return nullptr;
    Kept& kept = m_Statements[pszSql];
    sqlite3_stmt* pStmt = nullptr;
    if (kept.pStmt && !kept.bInUse) {
        kept.bInUse = true;
        *ppKept = &kept;
        return kept.pStmt;
    }
    if (sqlite3_prepare_v3(m_pDb, pszSql, -1, kept.pStmt ? 0 : SQLITE_PREPARE_PERSISTENT, &pStmt, nullptr) !=
        SQLITE_OK) {
        m_strError = sqlite3_errmsg(m_pDb);
        return nullptr;
    }
    if (!kept.pStmt) {
        kept.pStmt = pStmt;
        kept.bInUse = true;
        *ppKept = &kept;
    }
    return pStmt;
}

void Database::Give(sqlite3_stmt* pStmt, void* pKept) {
    if (!pKept) {
        sqlite3_finalize(pStmt);
        return;
    }
    sqlite3_reset(pStmt);
    sqlite3_clear_bindings(pStmt);
    static_cast<Kept*>(pKept)->bInUse = false;
}

// ---- files beside a database ------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::string* pText, std::string* pError, bool* pMissing) {
    if (pMissing) *pMissing = false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (pMissing) *pMissing = errno == ENOENT;
        if (pError) *pError = path + ": " + std::strerror(errno);
        return false;
    }
    pText->clear();
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) pText->append(buffer, n);
    const bool bError = std::ferror(file) != 0;
    std::fclose(file);
    if (bError && pError) *pError = path + ": cannot be read";
    return !bError;
}

bool SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool bSynced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    return bSynced;
}

std::string ResolvedPath(const std::string& path) {
    if (path.empty()) return path;
    char* pszResolved = realpath(path.c_str(), nullptr);
    if (!pszResolved) return path;
    const std::string resolved = pszResolved;
    std::free(pszResolved);
    return resolved;
}

// ---- the lock of a store ------------------------------------------------------------------------

// A database file this process has locked: its descriptors, shared by the process's locks of it.
struct LockedFile {
    FileKey key;
    std::string path;  // resolved
    int fd = -1;       // the database file's, that holds the lock
    int fdLockFile = -1;  // the lock file's beside it; none for a store being built
    int nUsers = 0;
};

namespace {

// The locks this process holds, by the database file's device and inode.
std::map<FileKey, LockedFile*>& LockedFiles() {
    static std::map<FileKey, LockedFile*> files;
    return files;
}

// The process that holds the flock on the file, as the kernel's table of locks says ("1: FLOCK
// ADVISORY WRITE 1234 08:01:5678 0 EOF"), else the one noted in the lock file; empty when neither
// tells (another process's namespace, a note removed by hand).
std::string LockHolder(const FileKey& key, int fdLockFile) {
    std::string holder;
    if (std::FILE* pLocks = std::fopen("/proc/locks", "re")) {
        char szLine[256];
        while (holder.empty() && std::fgets(szLine, sizeof(szLine), pLocks)) {
            char szKind[16] = {};
            long lPid = 0;
            unsigned nMajor = 0, nMinor = 0;
            unsigned long long lInode = 0;
            const int nRead =
                std::sscanf(szLine, "%*d: %15s %*s %*s %ld %x:%x:%llu", szKind, &lPid, &nMajor, &nMinor, &lInode);
            if (nRead == 5 && std::strcmp(szKind, "FLOCK") == 0 && lPid > 0 && nMajor == major(key.first) &&
                nMinor == minor(key.first) && lInode == key.second)
                holder = std::to_string(lPid);
        }
        std::fclose(pLocks);
    }
    if (!holder.empty() || fdLockFile < 0) return holder;
    char szNote[32] = {};
    const ssize_t n = pread(fdLockFile, szNote, sizeof(szNote) - 1, 0);
    holder = n > 0 ? std::string(szNote, static_cast<size_t>(n)) : std::string();
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    return !holder.empty() && holder.find_first_not_of("0123456789") == std::string::npos ? holder : std::string();
}

std::string ServedError(const std::string& path, const std::string& holder) {
    return path + ": already served by another process" + (holder.empty() ? std::string() : " (pid " + holder + ")") +
           "; one process serves a store at a time";
}

}  // namespace

bool StoreLock::Take(const std::string& path, std::string* pError, bool* pServed) {
    return TakeFile(path, true, pError, pServed);
}

bool StoreLock::TakeNew(const std::string& path, std::string* pError) { return TakeFile(path, false, pError, nullptr); }

bool StoreLock::TakeFile(const std::string& path, bool bLockFile, std::string* pError, bool* pServed) {
    Release();
    if (pServed) *pServed = false;
    const auto fail = [&](const std::string& why) {
        if (pError) *pError = why;
        return false;
    };
    // A file removed or replaced between its opening and its lock is not the one the path names:
    // the lock is taken again on the one it names now.
    for (int nTry = 0; nTry < 8; ++nTry) {
        // The database file, made empty when missing: SQLite makes a store in an empty file as in
        // a missing one. Opened without blocking (a pipe in its place) and only to be locked.
        bool bMade = false;
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST) {
                // A symbolic link to a file not made yet is followed (O_EXCL does not); anything
                // else was made meanwhile, and is opened as it is.
                struct stat link;
                if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) continue;
                fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
            }
            bMade = fd >= 0;
        }
        if (fd < 0) return fail(path + ": " + std::strerror(errno));
        struct stat info;
        if (fstat(fd, &info) != 0) {
            const int nError = errno;
            close(fd);
            return fail(path + ": " + std::strerror(nError));
        }
        if (!S_ISREG(info.st_mode)) {
            close(fd);  // not a store's file: no connection of ours is open on it
            return fail(path + ": " + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a file"));
        }
        const FileKey key(info.st_dev, info.st_ino);
        std::lock_guard<std::mutex> guard(FilesMutex());
        auto held = LockedFiles().find(key);
        if (held != LockedFiles().end()) {
            CloseWhenUnusedLocked(key, fd);
            ++held->second->nUsers;
            m_pFile = held->second;
            m_strPath = m_pFile->path;
            return true;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int nError = errno;
            CloseWhenUnusedLocked(key, fd);
            if (nError != EWOULDBLOCK) return fail(path + ": " + std::strerror(nError));
            if (pServed) *pServed = true;
            const int fdLockFile = open(LockPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const std::string holder = LockHolder(key, fdLockFile);
            if (fdLockFile >= 0) close(fdLockFile);
            return fail(ServedError(path, holder));
        }
        const std::string resolved = ResolvedPath(path);
        struct stat now;
        if (stat(resolved.c_str(), &now) != 0 || FileKey(now.st_dev, now.st_ino) != key) {
            CloseWhenUnusedLocked(key, fd);
            continue;
        }
        // Lost when the lock cannot be taken after all: a made file would be a new store's.
        const auto drop = [&] {
            if (bMade) unlink(resolved.c_str());
            CloseWhenUnusedLocked(key, fd);
        };
        int fdLockFile = -1;
        if (bLockFile) {
            const std::string lockPath = resolved + ".lock";
            fdLockFile = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
            if (fdLockFile < 0) {
                const int nError = errno;
                drop();
                return fail(lockPath + ": " + std::strerror(nError));
            }
            // Held alone: a server of an earlier version serves the database.
            if (flock(fdLockFile, LOCK_EX | LOCK_NB) != 0) {
                const int nError = errno;
                struct stat lockInfo;
                const FileKey lockKey = fstat(fdLockFile, &lockInfo) == 0 ? FileKey(lockInfo.st_dev, lockInfo.st_ino)
                                                                           : FileKey(0, 0);
                const std::string holder = LockHolder(lockKey, fdLockFile);
                close(fdLockFile);
                drop();
                if (nError != EWOULDBLOCK) return fail(lockPath + ": " + std::strerror(nError));
                if (pServed) *pServed = true;
                return fail(ServedError(path, holder));
            }
            // Who holds it, for the refusal of the next one.
            const std::string pid = std::to_string(getpid()) + "\n";
            if (ftruncate(fdLockFile, 0) != 0 ||
                pwrite(fdLockFile, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
                std::fprintf(stderr, "%s: the process that holds it is not written\n", lockPath.c_str());
        }
        m_pFile = new LockedFile{key, resolved, fd, fdLockFile, 1};
        LockedFiles()[key] = m_pFile;
        m_strPath = resolved;
        return true;
    }
    return fail(path + ": replaced while it was being locked");
}

void StoreLock::Release() {
    if (!m_pFile) return;
    std::lock_guard<std::mutex> guard(FilesMutex());
    if (--m_pFile->nUsers == 0) {
        LockedFiles().erase(m_pFile->key);
        CloseWhenUnusedLocked(m_pFile->key, m_pFile->fd);
        if (m_pFile->fdLockFile >= 0) close(m_pFile->fdLockFile);
        delete m_pFile;
    }
    m_pFile = nullptr;
    m_strPath.clear();
}

bool StoreLock::ReplaceWith(StoreLock& built, std::string* pError) {
    std::lock_guard<std::mutex> guard(FilesMutex());
    if (!m_pFile || !built.m_pFile || built.m_pFile->nUsers != 1) {
        if (pError) *pError = "not locked";
        return false;
    }
    if (std::rename(built.m_pFile->path.c_str(), m_pFile->path.c_str()) != 0) {
        if (pError) *pError = std::strerror(errno);
        return false;
    }
    // The file renamed over is gone from the folder; the new one is the database now, for every
    // lock of the process on it.
    LockedFiles().erase(m_pFile->key);
    CloseWhenUnusedLocked(m_pFile->key, m_pFile->fd);
    LockedFiles().erase(built.m_pFile->key);
    m_pFile->key = built.m_pFile->key;
    m_pFile->fd = built.m_pFile->fd;
    LockedFiles()[m_pFile->key] = m_pFile;
    delete built.m_pFile;
    built.m_pFile = nullptr;
    built.m_strPath.clear();
    return true;
}

}  // namespace hallserver
