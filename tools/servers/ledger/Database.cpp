#include "Database.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <cstdio>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    if (bCreate) flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &m_pDb, flags, nullptr) != SQLITE_OK)
        return fail(m_pDb ? sqlite3_errmsg(m_pDb) : "cannot be opened");
    m_bFile = !path.empty();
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

// ---- the lock of a store ------------------------------------------------------------------------

namespace {

struct HeldLock {
    int fd = -1;
    int nUsers = 0;
};

std::mutex& LocksMutex() {
    static std::mutex mutex;
    return mutex;
}

// The locks this process holds, by the lock file's device and inode.
std::map<std::pair<unsigned long long, unsigned long long>, HeldLock>& HeldLocks() {
    static std::map<std::pair<unsigned long long, unsigned long long>, HeldLock> locks;
    return locks;
}

}  // namespace

bool StoreLock::Take(const std::string& path, std::string* pError) {
    Release();
    const std::string lockPath = LockPath(path);
    const auto fail = [&](const std::string& why) {
        if (pError) *pError = why;
        return false;
    };
    // A lock file removed and made again between its opening and its lock is another file: the
    // lock is taken again on the one the path names.
    for (int nTry = 0; nTry < 8; ++nTry) {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return fail(lockPath + ": " + std::strerror(errno));
        struct stat info;
        if (fstat(fd, &info) != 0) {
            close(fd);
            return fail(lockPath + ": " + std::strerror(errno));
        }
        const std::pair<unsigned long long, unsigned long long> key(info.st_dev, info.st_ino);
        std::lock_guard<std::mutex> guard(LocksMutex());
        auto held = HeldLocks().find(key);
        if (held != HeldLocks().end()) {
            close(fd);
            ++held->second.nUsers;
        } else {
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int nError = errno;
                char szOwner[32] = {};
                const ssize_t n = pread(fd, szOwner, sizeof(szOwner) - 1, 0);
                close(fd);
                if (nError != EWOULDBLOCK) return fail(lockPath + ": " + std::strerror(nError));
                std::string owner = n > 0 ? std::string(szOwner, static_cast<size_t>(n)) : std::string();
                while (!owner.empty() && (owner.back() == '\n' || owner.back() == ' ')) owner.pop_back();
                const bool bPid = !owner.empty() && owner.find_first_not_of("0123456789") == std::string::npos;
                return fail(path + ": already served by another process" + (bPid ? " (pid " + owner + ")" : std::string()) +
                            "; one process serves a store at a time");
            }
            struct stat now;
            if (stat(lockPath.c_str(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino) {
                close(fd);
                continue;
            }
            // Who holds it, for the refusal of the next one.
            const std::string pid = std::to_string(getpid()) + "\n";
            if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
                std::fprintf(stderr, "%s: the process that holds it is not written\n", lockPath.c_str());
            HeldLocks()[key] = HeldLock{fd, 1};
        }
        m_bHeld = true;
        m_lDevice = key.first;
        m_lInode = key.second;
        return true;
    }
    return fail(lockPath + ": replaced while it was being locked");
}

void StoreLock::Release() {
    if (!m_bHeld) return;
    m_bHeld = false;
    std::lock_guard<std::mutex> guard(LocksMutex());
    auto held = HeldLocks().find({m_lDevice, m_lInode});
    if (held == HeldLocks().end() || --held->second.nUsers > 0) return;
    close(held->second.fd);  // the lock goes with the file's last descriptor
    HeldLocks().erase(held);
}

}  // namespace hallserver
