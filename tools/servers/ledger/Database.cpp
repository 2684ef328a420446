#include "Database.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <algorithm>
#include <vector>

#include <cstdio>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "WriteAheadLog.h"

namespace hallserver {

namespace {

// "HALL": the application id of our stores.
const int kApplicationId = 0x48414C4C;
// A write-ahead log's own header: a log no longer than it holds no page of any database.
const long kWalHeaderBytes = 32;
// The largest database whose log is told to be its file's own: the database that the file and the
// log make is read in memory for it, and each fold reads the file.
const size_t kLargestImage = size_t{256} << 20;

// What each file beside a database is, by the suffix of its name.
const char* CompanionName(const char* pszSuffix) {
    if (std::strcmp(pszSuffix, "-wal") == 0) return "the write-ahead log";
    if (std::strcmp(pszSuffix, "-shm") == 0) return "the shared memory of the write-ahead log";
    if (std::strcmp(pszSuffix, "-journal") == 0) return "the rollback journal";
    if (std::strcmp(pszSuffix, ".owed") == 0) return "the journal of owed groups";
    return "the lock file";
}

// What the first bytes of a file say of it, read as the header of an SQLite database file.
struct FileHeader {
    static constexpr size_t kBytes = 100;
    bool bDatabase = false;  // an SQLite database's
    bool bOurs = false;      // with our application id
    int nMode = 0;           // its journal mode: 1 rollback, 2 WAL (0: neither)
    unsigned nVersion = 0;   // its schema version (user_version)
    unsigned nPageSize = 0;
};

FileHeader ReadHeader(const unsigned char* pBytes, size_t nSize) {
    FileHeader header;
    if (nSize < FileHeader::kBytes || std::memcmp(pBytes, "SQLite format 3", 16) != 0) return header;
    const auto big32 = [pBytes](size_t at) {
        return static_cast<unsigned>(pBytes[at]) << 24 | static_cast<unsigned>(pBytes[at + 1]) << 16 |
               static_cast<unsigned>(pBytes[at + 2]) << 8 | static_cast<unsigned>(pBytes[at + 3]);
    };
    header.bDatabase = true;
    header.bOurs = big32(68) == static_cast<unsigned>(kApplicationId);
    header.nMode = pBytes[18] == pBytes[19] && (pBytes[18] == 1 || pBytes[18] == 2) ? pBytes[18] : 0;
    header.nVersion = big32(60);
    header.nPageSize = pBytes[16] == 0 && pBytes[17] == 1 ? 65536u : static_cast<unsigned>(pBytes[16]) << 8 | pBytes[17];
    return header;
}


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

// A statement's one text row, stepped to its end (a pragma's transaction commits at the end, where
// it may still fail); empty on an error, with *pError.
std::string PragmaText(sqlite3* pDb, const char* pszSql, std::string* pError) {
    sqlite3_stmt* pStmt = nullptr;
    std::string text;
    int rc = sqlite3_prepare_v2(pDb, pszSql, -1, &pStmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(pStmt)) == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(pStmt, 0);
        text = p ? reinterpret_cast<const char*>(p) : "";
        rc = SQLITE_OK;
    }
    sqlite3_finalize(pStmt);
    if (rc == SQLITE_DONE) return text;
    if (pError) *pError = sqlite3_errmsg(pDb);
    return std::string();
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

// The first nSize bytes of the file at path into pBytes; false when it has fewer or cannot be
// read. The descriptor is closed only once no connection of the process is open on the file (its
// close would drop their locks). The caller holds FilesMutex.
bool ReadFileStartLocked(const std::string& path, unsigned char* pBytes, size_t nSize) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        return false;
    }
    const bool bRead = pread(fd, pBytes, nSize, 0) == static_cast<ssize_t>(nSize);
    CloseWhenUnusedLocked(FileKey(info.st_dev, info.st_ino), fd);
    return bRead;
}

// The header of the database file at path (nothing when it cannot be read). The caller holds
// FilesMutex.
FileHeader ReadHeaderLocked(const std::string& path) {
    unsigned char bytes[FileHeader::kBytes];
    return ReadFileStartLocked(path, bytes, sizeof(bytes)) ? ReadHeader(bytes, sizeof(bytes)) : FileHeader();
}

// A descriptor of ours to read a database file by, closed as CloseWhenUnusedLocked says.
struct FileReader {
    int fd = -1;
    FileKey key;
    explicit FileReader(const std::string& path) {
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info;
        if (fd >= 0 && fstat(fd, &info) == 0) {
            key = FileKey(info.st_dev, info.st_ino);
        } else if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    ~FileReader() {
        if (fd < 0) return;
        std::lock_guard<std::mutex> guard(FilesMutex());
        CloseWhenUnusedLocked(key, fd);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
};

void ConnectionOpened(const FileKey& key) {
    std::lock_guard<std::mutex> guard(FilesMutex());
    ++FileUses()[key].nConnections;
}

// True when the only connection of the process open on the file is the caller's.
bool IsOnlyConnection(const FileKey& key) {
    std::lock_guard<std::mutex> guard(FilesMutex());
    auto use = FileUses().find(key);
    return use != FileUses().end() && use->second.nConnections == 1;
}

// foldedPath: the file's, when its last connection folded the log and left it in rollback mode:
// the log and its shared memory, kept (empty) until then, are removed, unless a connection of the
// process has been opened on the file meanwhile (it may use them; another process has none open,
// as the fold took the file's exclusive lock).
void ConnectionClosed(const FileKey& key, const std::string& foldedPath) {
    std::lock_guard<std::mutex> guard(FilesMutex());
    auto use = FileUses().find(key);
    if (use == FileUses().end()) return;
    // Only once the file's header says rollback mode: a file in WAL mode keeps its log.
    if (!foldedPath.empty() && use->second.nConnections == 1 && ReadHeaderLocked(foldedPath).nMode == 1)
        for (const char* pszSuffix : {"-wal", "-shm"}) unlink((foldedPath + pszSuffix).c_str());
    if (--use->second.nConnections > 0) return;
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

bool Database::Open(const std::string& path, bool bCreate, const std::vector<std::string>& schema,
                    std::string* pError, bool bLookOnly) {
    Close();
    m_Schema = schema;
    const int nVersion = static_cast<int>(schema.size());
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
    // What SQLite and the ledger keep beside the file is a file or nothing: SQLite would wait for
    // ever to open a pipe there, and a directory or a link (never made by a version of ours) would
    // keep its log or journal elsewhere or nowhere.
    for (const char* const* ppszSuffix = kStoreCompanions; bExists && *ppszSuffix; ++ppszSuffix) {
        if (std::strcmp(*ppszSuffix, ".lock") == 0) continue;  // StoreLock's, checked there
        const std::string companion = path + *ppszSuffix;
        struct stat kept;
        if (lstat(companion.c_str(), &kept) != 0 || S_ISREG(kept.st_mode)) continue;
        const char* pszWhat = S_ISFIFO(kept.st_mode)  ? "a pipe"
                              : S_ISDIR(kept.st_mode) ? "a folder"
                              : S_ISLNK(kept.st_mode) ? "a symbolic link"
                                                      : "not a file";
        return fail(companion + " is " + pszWhat + ", where " + CompanionName(*ppszSuffix) +
                    " of the database is kept as a file; nothing was opened or changed: move it aside");
    }
    // Told before SQLite opens it: SQLite would make an empty log beside it and serve the file
    // without what the lost one held, or write another database's log into it.
    const std::string lostLog = bExists ? LogProblemOf(path) : std::string();
    if (!lostLog.empty() && !bLookOnly)
        return fail(lostLog + " (`hallserverd --audit " + path + "` shows what the file holds alone)");
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    if (bCreate) flags |= SQLITE_OPEN_CREATE;
    std::string name = path.empty() ? ":memory:" : path;
    if (!lostLog.empty()) {
        // Read as it is: no lock, no log looked for or made (immutable), nothing written.
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_URI;
        name = "file:";
        for (char ch : path) {
            static const char kHex[] = "0123456789ABCDEF";
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7F)
                name += std::string("%") + kHex[c >> 4] + kHex[c & 15];
            else
                name += ch;
        }
        name += "?immutable=1";
    }
    if (sqlite3_open_v2(name.c_str(), &m_pDb, flags, nullptr) != SQLITE_OK)
        return fail(m_pDb ? sqlite3_errmsg(m_pDb) : "cannot be opened");
    m_bFile = !path.empty();
    m_strPath = path;
    m_strLogProblem = lostLog;
    // SQLite folds the log into the file and removes it when the last connection closes, and
    // leaves the file's header saying WAL: a file so closed would be taken for one whose log was
    // lost. Only Close of a served file folds it, and leaves the file in rollback mode.
    if (m_bFile) sqlite3_db_config(m_pDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Nor does it fold the log in as it grows: the served connection does, once a log is long, and
    // begins the next with the digests of the file it is written over (Rebase).
    if (m_bFile) sqlite3_wal_hook(m_pDb, &Database::OnLog, this);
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
    if (!bNew && nFileVersion < 1)
        return fail("schema version " + std::to_string(nFileVersion) + " is unknown to this program (" +
                    std::to_string(nVersion) + ")");
    if (bNew && !bCreate) return fail("not a store of our servers");
    if (!bNew && !CheckSchema(nFileVersion)) return fail(m_strError);
    m_nVersion = bNew ? nVersion : nFileVersion;

    // Every commit is synced. The file stays in the mode its header says until it is served.
    if (!Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON")) return fail(m_strError);
    if (bNew) {
        std::string all;
        for (const std::string& step : schema) all += step;
        const std::string stamp = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                  "; PRAGMA user_version=" + std::to_string(nVersion);
        if (!Begin() || !Exec(all.c_str()) || !Exec(stamp.c_str()) || !Commit()) return fail(m_strError);
    }
    return true;
}

bool Database::Upgrade(std::string* pError) {
    const int nVersion = static_cast<int>(m_Schema.size());
    if (m_nVersion >= nVersion) return true;
    std::string steps;
    for (int i = m_nVersion; i < nVersion; ++i) steps += m_Schema[static_cast<size_t>(i)];
    const std::string stamp = "PRAGMA user_version=" + std::to_string(nVersion);
    if (!Begin() || !Exec(steps.c_str()) || !Exec(stamp.c_str()) || !Commit()) {
        if (pError)
            *pError = "schema version " + std::to_string(m_nVersion) + " could not be brought to version " +
                      std::to_string(nVersion) + ": " + m_strError;
        return false;
    }
    m_nVersion = nVersion;
    // The new version in the file itself, not in the log alone: a file of this version is told
    // when its log is lost.
    if (m_bFile) Exec("PRAGMA wal_checkpoint(PASSIVE)");
    return true;
}

void Database::Serve() {
    if (!m_bFile) return;
    // The log first: it cannot change inside a transaction.
    // The log is made (and its name synced) before the header says WAL: a start killed in between
    // leaves a file in rollback mode beside an empty log, never one in WAL mode without its log.
    const std::string log = m_strPath + "-wal";
    struct stat info;
    const mode_t mode = stat(m_strPath.c_str(), &info) == 0 ? (info.st_mode & 0666) : 0644;
    int fd = open(log.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    const bool bMadeLog = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) close(fd);  // the log: no lock of SQLite's is kept on it
    if (fd < 0 || !SyncFolderOf(log))
        std::fprintf(stderr, "%s: cannot be made ahead of the header: %s\n", log.c_str(), std::strerror(errno));
    // A file that cannot be put in WAL mode (the header cannot be written: a failing disk) is
    // served in rollback mode, as safe for what is stored, if slower; it has no log to lose.
    std::string error;
    const std::string journal = PragmaText(m_pDb, "PRAGMA journal_mode=WAL", &error);
    if (journal != "wal") {
        std::fprintf(stderr, "%s: served in rollback mode, as the write-ahead log cannot be used: %s\n",
                     m_strPath.c_str(), journal.empty() ? error.c_str() : journal.c_str());
        if (bMadeLog && stat(log.c_str(), &info) == 0 && info.st_size == 0) unlink(log.c_str());
        return;
    }
    // The header's WAL mode in the file itself, not in the log alone.
    Exec("PRAGMA wal_checkpoint(PASSIVE)");
    int nHeader = 0;
    {
        std::lock_guard<std::mutex> guard(FilesMutex());
        nHeader = ReadHeaderLocked(m_strPath).nMode;
    }
    if (nHeader != 2)
        std::fprintf(stderr, "%s: its header does not say WAL mode (%d): a loss of its log would not be told\n",
                     m_strPath.c_str(), nHeader);
    m_bServing = true;
    Exec("PRAGMA journal_size_limit=0");  // a log begun again is cut to its new end at its first commit
    int nStampTable = 0;
    m_bStamping = PragmaInt(m_pDb, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'log_base'",
                            &nStampTable) &&
                  nStampTable == 1;
    Rebase();
}

bool Database::FoldLog() {
    // Another process (an audit) that has the file open keeps it in WAL mode: a short wait, then
    // the file is left beside its log, as a killed server leaves it.
    sqlite3_busy_timeout(m_pDb, 250);
    // The log kept (cut to nothing) while the header still says WAL: a crash in between leaves a
    // file in WAL mode beside its empty log, not one that would be taken for a file whose log was
    // lost.
    int nPersist = 1;
    sqlite3_file_control(m_pDb, "main", SQLITE_FCNTL_PERSIST_WAL, &nPersist);
    return Exec("PRAGMA journal_size_limit=0") && PragmaText(m_pDb, "PRAGMA journal_mode=DELETE", nullptr) == "delete";
}

bool Database::Serialize(std::string* pBytes) {
    sqlite3_int64 lSize = 0;
    unsigned char* pData = m_pDb ? sqlite3_serialize(m_pDb, "main", &lSize, 0) : nullptr;
    if (!pData) {
        m_strError = "the database cannot be written out";
        return false;
    }
    pBytes->assign(reinterpret_cast<const char*>(pData), static_cast<size_t>(lSize));
    sqlite3_free(pData);
    return true;
}

// The file's tables, indexes and triggers must be those of its version, text for text. The
// objects of each version are read once, from a database in memory that its steps were run on.
bool Database::CheckSchema(int nVersion) {
    static std::mutex s_Mutex;
    static std::map<std::string, std::vector<std::string>> s_Models;
    std::string steps;
    for (int i = 0; i < nVersion; ++i) steps += m_Schema[static_cast<size_t>(i)];
    std::vector<std::string> want, have;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        auto it = s_Models.find(steps);
        if (it == s_Models.end()) {
            sqlite3* pModel = nullptr;
            const bool bModel = sqlite3_open_v2(":memory:", &pModel, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                                sqlite3_exec(pModel, steps.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                                ReadSchema(pModel, &want);
            sqlite3_close(pModel);
            if (!bModel) {
                m_strError = "the program's schema does not build";
                return false;
            }
            it = s_Models.emplace(steps, want).first;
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
    m_bServing = false;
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
    const FileKey key(m_lDevice, m_lInode);
    const bool bLast = m_pDb && m_bServing && m_bCounted && IsOnlyConnection(key);
    const bool bFolded = bLast && FoldLog();
    if (m_pDb) sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
    m_bFile = false;
    m_bServing = false;
    m_bStamping = false;
    m_bStampOwed = false;
    m_bStampInTransaction = false;
    m_bFoldFailureSaid = false;
    m_bLargeSaid = false;
    m_nLogFrames = 0;
    m_nVersion = 0;
    m_strLogProblem.clear();
    if (m_bCounted) ConnectionClosed(key, bFolded ? m_strPath : std::string());
    m_bCounted = false;
    if (!bLast) return;
    // The stop was to leave the file needing no log. A file it could not fold the log into (a full
    // disk, another process reading it), or that no longer has the name it was served by (moved
    // while served: its log stays under that name), is left in WAL mode and needs its log: said,
    // as a start on it without the log refuses it.
    struct stat named;
    const bool bNamed = stat(m_strPath.c_str(), &named) == 0 && FileKey(named.st_dev, named.st_ino) == key;
    int nMode = 0;
    if (bNamed) {
        std::lock_guard<std::mutex> guard(FilesMutex());
        nMode = ReadHeaderLocked(m_strPath).nMode;
    }
    if (!bNamed)
        std::fprintf(stderr,
                     "%s: the database was moved or removed while it was served; it is left in WAL mode and "
                     "needs the log kept under this name (%s-wal): put it back here beside it before it is "
                     "served or copied\n",
                     m_strPath.c_str(), m_strPath.c_str());
    else if (nMode != 1)
        std::fprintf(stderr,
                     "%s: the log could not be folded into the file at the stop; it is left in WAL mode beside "
                     "its log (%s-wal), served from there as it is: move or copy it only with its log\n",
                     m_strPath.c_str(), m_strPath.c_str());
}

bool Database::Exec(const char* pszSql) {
    char* pszError = nullptr;
    if (sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, &pszError) == SQLITE_OK) return true;
    m_strError = pszError ? pszError : sqlite3_errmsg(m_pDb);
    sqlite3_free(pszError);
    return false;
}

bool Database::Begin() {
    if (!Exec("BEGIN IMMEDIATE")) return false;
    // The first transaction of a log holds the digests of the file's pages as the log began. SQLite
    // begins the log again at the first write after every frame of it was folded into the file, by
    // this connection's fold or by another program's (the sqlite3 shell's `PRAGMA wal_checkpoint`);
    // a log that goes on meanwhile (a reader holds it) holds them too, and they are as true there.
    if (m_bStamping && !m_bStampOwed && LogFoldedWhole()) m_bStampOwed = true;
    m_bStampInTransaction = m_bStampOwed && Stamp();
    // A write that failed for want of room or of the disk may have ended the transaction: what
    // follows would be stored statement by statement.
    return !sqlite3_get_autocommit(m_pDb);
}

bool Database::BeginRead() { return Exec("BEGIN"); }

bool Database::Commit() {
    const bool bStamped = m_bStampInTransaction;
    m_bStampInTransaction = false;
    if (!Exec("COMMIT")) {
        Rollback();
        return false;
    }
    if (bStamped) m_bStampOwed = false;
    if (m_bServing && m_nLogFrames >= kLogFramesBeforeReset) Rebase();
    return true;
}

int Database::OnLog(void* pSelf, sqlite3*, const char*, int nFrames) {
    static_cast<Database*>(pSelf)->m_nLogFrames = nFrames;
    return SQLITE_OK;
}

void Database::Rebase() {
    // Every page of the log into the file, and the next write to begin the log again. The wait for
    // readers is short, as the writer's lock is held; a log that cannot be begun again goes on as it
    // is, and is tried again after a later commit (what was folded into the file meanwhile is of the
    // log's pages).
    sqlite3_busy_timeout(m_pDb, 100);
    const int rc = sqlite3_wal_checkpoint_v2(m_pDb, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    sqlite3_busy_timeout(m_pDb, 5000);
    if (rc == SQLITE_OK) {
        m_nLogFrames = 0;
        // The new log begins with the digests at once, not at the next write. Until their commit
        // the last log stays whole in its file (a restart is not a cut: SQLite writes the new log
        // over it, and cuts what is left of it after that commit, journal_size_limit), so a kill
        // meanwhile leaves a log that tells the file it was written over: never an empty one,
        // which would tell nothing (a copy of an earlier time put in place of the file).
        if (m_bStamping && Begin()) Commit();
    }
    if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY && !m_bFoldFailureSaid) {
        m_bFoldFailureSaid = true;
        std::fprintf(stderr, "%s: its write-ahead log cannot be folded into the file (%s): it grows until it can\n",
                     m_strPath.c_str(), sqlite3_errmsg(m_pDb));
    }
}

bool Database::LogFoldedWhole() {
    // The wal-index header that SQLite shares among the connections on the file (the -shm, mapped
    // by this connection): the version of its layout at byte 0, the log's frames at byte 16, and
    // the frames folded into the file at byte 96. Read while this connection holds the writer's
    // lock, so that only a fold moves meanwhile, and only forward.
    sqlite3_file* pFile = nullptr;
    volatile void* pRegion = nullptr;
    if (sqlite3_file_control(m_pDb, "main", SQLITE_FCNTL_FILE_POINTER, &pFile) != SQLITE_OK || !pFile ||
        !pFile->pMethods || pFile->pMethods->iVersion < 2 || !pFile->pMethods->xShmMap ||
        pFile->pMethods->xShmMap(pFile, 0, kWalIndexRegionBytes, 0, &pRegion) != SQLITE_OK || !pRegion)
        return true;  // not told: the digests cost a read of the file, and are never wrong
    const uint32_t* pHeader = const_cast<const uint32_t*>(static_cast<volatile uint32_t*>(pRegion));
    if (__atomic_load_n(&pHeader[0], __ATOMIC_ACQUIRE) != kWalIndexVersion) return true;
    const uint32_t nFrames = __atomic_load_n(&pHeader[16 / 4], __ATOMIC_ACQUIRE);
    const uint32_t nFolded = __atomic_load_n(&pHeader[96 / 4], __ATOMIC_ACQUIRE);
    return nFolded >= nFrames;
}

bool Database::Stamp() {
    // What the file holds of a page that the log does not hold is as it was when the log began:
    // only a page of the log is ever folded into the file.
    FileReader file(m_strPath);
    int nPageSize = 0;
    struct stat info;
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !PragmaInt(m_pDb, "PRAGMA page_size", &nPageSize) ||
        nPageSize <= 0)
        return false;
    const uint64_t nPageBytes = static_cast<uint64_t>(nPageSize);
    const int64 lPages = static_cast<int64>((static_cast<uint64_t>(info.st_size) + nPageBytes - 1) / nPageBytes);
    if (static_cast<uint64_t>(lPages) * nPageBytes > kLargestImage) {
        // Not read at a start either: the digests are left out, and said once.
        if (!m_bLargeSaid)
            std::fprintf(stderr,
                         "%s: a database file of more than %zu MB: its logs carry no digests, and a copy of it put "
                         "in place of the file of a server that did not stop, beside that server's log, is not "
                         "told\n",
                         m_strPath.c_str(), kLargestImage >> 20);
        m_bLargeSaid = true;
        return true;
    }
    std::vector<unsigned char> page(static_cast<size_t>(nPageSize), 0);
    const std::string hole = PageDigest(page.data(), page.size());  // a page the file has no data for
    std::string digests;
    digests.reserve(static_cast<size_t>(lPages) * 16);
    off_t nextData = 0;
    for (int64 l = 0; l < lPages; ++l) {
        const off_t nAt = static_cast<off_t>(l) * nPageSize;
        // A file made longer than its database (sparse) is not read where it has no data.
        if (nextData >= 0 && nextData < nAt) {
            nextData = lseek(file.fd, nAt, SEEK_DATA);  // none after it: -1, ENXIO
            if (nextData < 0 && errno != ENXIO) nextData = nAt;  // holes not told apart: read it
        }
        if (nextData < 0 || nextData >= nAt + nPageSize) {
            digests += hole;
            continue;
        }
        ssize_t n = 0;
        do {
            n = pread(file.fd, page.data(), page.size(), nAt);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return false;
        std::fill(page.begin() + n, page.end(), 0);
        digests += PageDigest(page.data(), page.size());
    }
    Query stamp(*this, "INSERT OR REPLACE INTO log_base (id, pages, digests) VALUES (1, ?, ?)");
    return stamp.Bind(1, lPages).Bind(2, digests).Run();
}

void Database::Rollback() {
    m_bStampInTransaction = false;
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
    std::string name = path;
    // A symbolic link to a file not made yet is followed to where it points, as open() would
    // follow it to make the file.
    for (int nLinks = 0; nLinks < 40; ++nLinks) {
        if (char* pszResolved = realpath(name.c_str(), nullptr)) {
            const std::string resolved = pszResolved;
            std::free(pszResolved);
            return resolved;
        }
        char szTarget[4096];
        const ssize_t nTarget = readlink(name.c_str(), szTarget, sizeof(szTarget) - 1);
        if (nTarget <= 0) break;
        const std::string target(szTarget, static_cast<size_t>(nTarget));
        const size_t slash = name.rfind('/');
        name = target[0] == '/' || slash == std::string::npos ? target : name.substr(0, slash + 1) + target;
    }
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    char* pszFolder = realpath(folder.c_str(), nullptr);
    if (!pszFolder) return name;
    const std::string resolved = pszFolder;
    std::free(pszFolder);
    return (resolved == "/" ? std::string() : resolved) + "/" + name.substr(slash == std::string::npos ? 0 : slash + 1);
}

namespace {

// The digests that the log's first transaction stored (Database::Stamp), read from the database
// that the file and the log make together: false when the log holds none (the table's page is not
// among its pages: a log of an earlier version, or one whose first transaction is not yet stored).
// SQLite reads the image where it is (it is as it was when this returns).
bool ReadLogBase(std::string* pImage, const LogFrames& log, int64* pPages, std::string* pDigests) {
    if (pImage->size() < FileHeader::kBytes) return false;
    sqlite3* pDb = nullptr;
    bool bRead = false;
    // Read as a database in rollback mode: the image has no log of its own.
    const char aMode[2] = {(*pImage)[18], (*pImage)[19]};
    (*pImage)[18] = (*pImage)[19] = 1;
    if (sqlite3_open_v2(":memory:", &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        const sqlite3_int64 lSize = static_cast<sqlite3_int64>(pImage->size());
        const int rc = sqlite3_deserialize(pDb, "main", reinterpret_cast<unsigned char*>(&(*pImage)[0]), lSize, lSize,
                                           SQLITE_DESERIALIZE_READONLY);
        sqlite3_db_config(pDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(pDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        int nRoot = 0, nPageSize = 0;
        sqlite3_stmt* pStmt = nullptr;
        bRead = rc == SQLITE_OK && PragmaInt(pDb, "PRAGMA page_size", &nPageSize) &&
                static_cast<uint32_t>(nPageSize) == log.nPageSize &&
                PragmaInt(pDb, "SELECT coalesce(max(rootpage), 0) FROM sqlite_schema WHERE type = 'table' AND name = "
                               "'log_base'",
                          &nRoot) &&
                nRoot > 0 && log.Holds(static_cast<uint32_t>(nRoot)) &&
                sqlite3_prepare_v2(pDb, "SELECT pages, digests FROM log_base WHERE id = 1", -1, &pStmt, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(pStmt) == SQLITE_ROW;
        if (bRead) {
            *pPages = sqlite3_column_int64(pStmt, 0);
            const unsigned char* pszDigests = sqlite3_column_text(pStmt, 1);
            pDigests->assign(pszDigests ? reinterpret_cast<const char*>(pszDigests) : "",
                             static_cast<size_t>(sqlite3_column_bytes(pStmt, 1)));
        }
        sqlite3_finalize(pStmt);
    }
    sqlite3_close(pDb);  // done with the image
    (*pImage)[18] = aMode[0];
    (*pImage)[19] = aMode[1];
    return bRead;
}

// Which of the database's pages that the log does not hold are not as the digests say they were
// when the log began: empty when none.
std::string ChangedPages(const std::string& image, const LogFrames& log, int64 lBasePages, const std::string& digests) {
    uint32_t nFirst = 0, nChanged = 0;
    for (uint32_t nPage = 1; nPage <= log.nDatabasePages; ++nPage) {
        if (log.Holds(nPage)) continue;
        const size_t nAt = (nPage - 1) * size_t{16};
        const unsigned char* pPage =
            reinterpret_cast<const unsigned char*>(image.data()) + (nPage - 1) * size_t{log.nPageSize};
        if (nPage <= lBasePages && nAt + 16 <= digests.size() &&
            digests.compare(nAt, 16, PageDigest(pPage, log.nPageSize)) == 0)
            continue;
        if (nChanged++ == 0) nFirst = nPage;
    }
    if (nChanged == 0) return std::string();
    return std::to_string(nChanged) + " of the file's pages that the log does not hold (page " + std::to_string(nFirst) +
           " first) are not as they were when the log began";
}

// Why the log beside a file in WAL mode was written over another state of it: a page that the log
// does not hold differs from what it was when the log began, as the log's first transaction says
// (Database::Stamp). Empty when it is not so, or cannot be told (a log not begun so: written by an
// earlier version, or by an upgrade killed before the first; a log that another process is
// writing meanwhile and that does not keep still; a file or log that cannot be read).
std::string LogOverAnotherState(const std::string& path) {
    const std::string logPath = path + "-wal";
    FileReader file(path);  // the process's connections on the file keep their locks
    const int fdFile = file.fd;
    const int fdLog = open(logPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::string problem;
    // A server serving the file (an audit reads it meanwhile) adds to the log and folds it in: what
    // is read is told only when the log was the same before and after.
    for (int nTry = 0; fdFile >= 0 && fdLog >= 0 && nTry < 8; ++nTry) {
        const LogFrames log = ReadLogFile(fdLog);
        if (!log.bHeader || log.nFrames == 0) break;
        struct stat info;
        if (fstat(fdFile, &info) != 0) break;
        const uint64_t nFilePages = (static_cast<uint64_t>(info.st_size) + log.nPageSize - 1) / log.nPageSize;
        const uint32_t nNothing = PagesOfNothing(log, nFilePages);
        unsigned char start[FileHeader::kBytes];
        const FileHeader header = pread(fdFile, start, sizeof(start), 0) == static_cast<ssize_t>(sizeof(start))
                                      ? ReadHeader(start, sizeof(start))
                                      : FileHeader();
        std::string image, error;
        int64 lBasePages = 0;
        std::string digests, found;
        bool bTold = false;
        if (header.nPageSize != log.nPageSize) {
            // The page size of a database in WAL mode never changes.
            bTold = true;
            found = "its pages are of " + std::to_string(log.nPageSize) + " bytes, the file's of " +
                    std::to_string(header.nPageSize);
        } else if (nNothing > 0) {
            // What the database gained while the log was written is in the log: a file without
            // pages that the log takes to be there is not the one it was written over (a copy of
            // an earlier time, or a file cut short).
            bTold = true;
            found = std::to_string(nNothing) + " of the " + std::to_string(log.nDatabasePages) +
                    " pages of the database it makes are neither in the file (of " + std::to_string(nFilePages) +
                    " pages) nor in the log";
        } else {
            if (!ReadDatabaseImage(fdFile, fdLog, log, kLargestImage, &image, &error)) break;
            bTold = ReadLogBase(&image, log, &lBasePages, &digests);
            if (bTold) found = ChangedPages(image, log, lBasePages, digests);
        }
        // Told only of a log that kept still while it was read.
        const LogFrames again = ReadLogFile(fdLog);
        if (again.nFrames != log.nFrames || again.aSalt[0] != log.aSalt[0] || again.aSalt[1] != log.aSalt[1]) continue;
        if (bTold && !found.empty())
            problem = "its write-ahead log " + logPath + " was written over another state of this file: " + found +
                      ". The file was put in place of the one the log was written over (a copy of it made while "
                      "it was served, or one of an earlier time, restored over a store whose server did not "
                      "stop), and SQLite would read the log's pages with pages of another time. It is not served, "
                      "and left as it is: put back the file the log belongs to and start on it; or, to serve this "
                      "file alone, move the log and " + path + "-shm aside, and `: > " + logPath +
                      "` gives it an empty one";
        break;
    }
    if (fdLog >= 0) close(fdLog);
    return problem;
}

}  // namespace

std::string LogProblemOf(const std::string& path) {
    FileHeader header;
    {
        std::lock_guard<std::mutex> guard(FilesMutex());
        header = ReadHeaderLocked(path);
    }
    if (!header.bOurs || header.nMode == 0) return std::string();
    const std::string log = path + "-wal";
    struct stat info;
    const bool bLog = lstat(log.c_str(), &info) == 0;
    if (!bLog && errno != ENOENT) return std::string();
    // A clean close leaves the file in rollback mode with its log folded in and cut to nothing, and
    // no version left a file in that mode beside frames of a log: they are another database's (a
    // file put in place of one whose server did not stop), which SQLite would write into this one.
    if (header.nMode == 1 && bLog && info.st_size > kWalHeaderBytes)
        return "a write-ahead log " + log + " of " + std::to_string(static_cast<long long>(info.st_size)) +
               " bytes is beside it, while the file was left by a clean stop, which leaves no log: the log is "
               "another database's (this file was put in place of one whose server did not stop), and SQLite "
               "would write it into this one. It is not served, and left as it is: move the log and " + path +
               "-shm aside (or put back the database they belong to, and start on it)";
    if (header.nMode == 2 && bLog && info.st_size > kWalHeaderBytes) return LogOverAnotherState(path);
    if (header.nMode != 2 || header.nVersion < static_cast<unsigned>(Database::kFirstVersionLeftInRollbackMode) || bLog)
        return std::string();
    return "its write-ahead log " + log +
           " is missing. The file was left in WAL mode by a server that did not stop (it was killed, or the "
           "machine stopped) or that still serves it, and what was stored last is in the log kept under the name "
           "it was served by, which did not come with it (moved or copied without its -wal and -shm, or while it "
           "was served). It is not served, and left as it is: put it back under that name, beside its -wal and "
           "-shm, once the server that has it has stopped, and start on that name. Only if the log is lost for "
           "good, or another program folded it into the file since (the sqlite3 shell does when it closes the "
           "file): `: > " + log + "` gives it an empty one, and the next start serves what the file holds, without "
           "what a lost log held";
}

const char* const kStoreCompanions[] = {"-wal", "-shm", "-journal", ".owed", ".lock", nullptr};

// ---- the lock of a store ------------------------------------------------------------------------

// A database file this process has locked: its descriptors, shared by the process's locks of it.
struct LockedFile {
    FileKey key;          // the database file's; none while a new store's file is not in place
    std::string path;     // resolved
    int fd = -1;          // the database file's, that holds the lock; none before Place
    int fdLockFile = -1;  // the lock file's beside it
    bool bMadeLockFile = false;
    int nUsers = 0;
};

namespace {

using Clock = std::chrono::steady_clock;

// One Take at a time in the process: a lock that another process holds is waited for without
// holding the files' mutex, which every connection's opening and closing takes.
std::mutex& TakeMutex() {
    static std::mutex mutex;
    return mutex;
}

// The locks this process holds, by the database file's device and inode.
std::map<FileKey, LockedFile*>& LockedFiles() {
    static std::map<FileKey, LockedFile*> files;
    return files;
}

// A path that names a file kept beside a database that exists (its log, journal or lock file,
// whether or not a server has it now): never a store of its own. Served as one, it would be
// written over while its database's server wrote it too, or the next start of that server would
// find it damaged; a start on it would also make files of its own beside it.
bool IsCompanion(const std::string& path, std::string* pWhy) {
    for (const std::string& name : {path, ResolvedPath(path)}) {
        for (const char* const* ppszSuffix = kStoreCompanions; *ppszSuffix; ++ppszSuffix) {
            const size_t nSuffix = std::strlen(*ppszSuffix);
            if (name.size() <= nSuffix || name.compare(name.size() - nSuffix, nSuffix, *ppszSuffix) != 0) continue;
            const std::string database = name.substr(0, name.size() - nSuffix);
            struct stat info;
            if (stat(database.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            *pWhy = path + ": " + CompanionName(*ppszSuffix) + " of the database " + database +
                    ", never a store of its own; it is not served: name the database itself";
            return true;
        }
    }
    return false;
}

// A new store is not made where the log, its shared memory or a journal of that name is: they
// belong to a database that was there (moved or removed while it was served, or by hand), which
// a new one would take them from, and a server that still has them open would lose them.
bool CheckNothingOfAnotherStore(const std::string& path, std::string* pWhy) {
    std::string found;
    for (const char* const* ppszSuffix = kStoreCompanions; *ppszSuffix; ++ppszSuffix) {
        if (std::strcmp(*ppszSuffix, ".lock") == 0) continue;  // kept for every store, and reused
        struct stat info;
        if (lstat((path + *ppszSuffix).c_str(), &info) == 0)
            found += (found.empty() ? "" : ", ") + path + *ppszSuffix + " (" + CompanionName(*ppszSuffix) + ")";
    }
    if (found.empty()) return true;
    *pWhy = path + ": no database, but files of one of that name are there: " + found +
            ". A new store is not made beside them: if the database was moved while it was served, stop its "
            "server and put it back (with them); if it is gone for good, remove them once no server has them "
            "open (what they hold is lost with them)";
    return false;
}

// flock(LOCK_EX) without blocking, tried again until the deadline while another holds it: 0, or
// the error of the last try.
int LockWaiting(int fd, Clock::time_point deadline) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        const int nError = errno;
        if (nError != EWOULDBLOCK || Clock::now() >= deadline) return nError;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The process that holds the flock on the file, as the kernel's table of locks says ("1: FLOCK
// ADVISORY WRITE 1234 08:01:5678 0 EOF"), else the one noted in the lock file; empty when neither
// tells (another process's namespace, a note removed by hand).
std::string LockHolder(const FileKey& key, int fdLockFile) {
    std::string holder;
    // The kernel writes the list a page at a time, each from where the last ended: a lock taken or
    // given back meanwhile (by any process) shifts the rest, and a line may be missed. So it is read
    // again, a few times, while the holder is not found.
    for (int nPass = 0; nPass < 5 && holder.empty(); ++nPass) {
        std::FILE* pLocks = std::fopen("/proc/locks", "re");
        if (!pLocks) break;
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

FileKey KeyOf(const struct stat& info) { return FileKey(info.st_dev, info.st_ino); }

// What the file open at fd is when it is not a lock file of ours (empty, or the note of the
// process that holds it: its number and a line's end, as every version wrote it); empty when it is
// one.
std::string NotALockFile(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a file";
    // No version linked its lock file: another name of it is another file's, which a note would
    // write over and whose lock a server would hold.
    if (info.st_nlink > 1) return "a file with " + std::to_string(static_cast<long long>(info.st_nlink)) + " names (hard links)";
    char szText[FileHeader::kBytes] = {};
    const ssize_t n = pread(fd, szText, sizeof(szText), 0);
    if (n < 0) return std::strerror(errno);
    const std::string text(szText, static_cast<size_t>(n));
    const size_t nDigits = text.find_first_not_of("0123456789");
    if (info.st_size < 32 && (nDigits == std::string::npos || text.find_first_not_of("\n ", nDigits) == std::string::npos))
        return std::string();
    const std::string size = std::to_string(static_cast<long long>(info.st_size)) + " bytes";
    const FileHeader header = ReadHeader(reinterpret_cast<const unsigned char*>(szText), static_cast<size_t>(n));
    if (header.bDatabase)
        return header.bOurs ? "a database of our servers (a store, " + size + ")" : "an SQLite database (" + size + ")";
    const size_t nFirst = text.find_first_not_of(" \t\r\n");
    if (nFirst != std::string::npos && (text[nFirst] == '{' || text[nFirst] == '['))
        return "a JSON file (" + size + ")";
    return "a file of " + size + " that is no lock file of ours (a lock file is empty or holds a process number)";
}

std::string NotALockFileError(const std::string& path, const std::string& lockPath, const std::string& what) {
    return lockPath + ": " + what + ", where the lock file of the store " + path +
           " would be (a store's lock file is named after its database, with .lock added). It is not written "
           "over, and the store is not served; nothing was changed. Move that file aside (a store of its own is "
           "best served under a name without .lock), or serve " + path + " under another name";
}

// The lock file beside the database at path, made when missing, locked (waited for until the
// deadline) and noting this process: its descriptor, or -1 with the reason (*pServed when another
// process holds it). *pMade: this call made it. A lock file that the call made and could not lock
// for another reason than a holder is removed again. A file there that is not a lock file of ours
// (a database named X.lock beside a store X, a symbolic link) is refused before it is locked, and
// never written to nor followed.
int TakeLockFile(const std::string& path, const std::string& lockPath, Clock::time_point deadline, bool* pMade,
                 std::string* pError, bool* pServed) {
    for (int nTry = 0; nTry < 8; ++nTry) {
        bool bMade = true;
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            bMade = false;
            fd = open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile
            if (fd < 0 && errno == ELOOP) {
                // No version made its lock file a link: what one points to is not ours to write.
                char szTarget[4096];
                const ssize_t nTarget = readlink(lockPath.c_str(), szTarget, sizeof(szTarget) - 1);
                if (pError)
                    *pError = NotALockFileError(
                        path, lockPath,
                        "a symbolic link" + (nTarget > 0 ? " to " + std::string(szTarget, static_cast<size_t>(nTarget))
                                                         : std::string()) +
                            " (a lock file is never one; it is not followed)");
                return -1;
            }
        }
        if (fd < 0) {
            if (pError) *pError = lockPath + ": " + std::strerror(errno);
            return -1;
        }
        if (!bMade) {
            const std::string what = NotALockFile(fd);
            if (!what.empty()) {
                close(fd);
                if (pError) *pError = NotALockFileError(path, lockPath, what);
                return -1;
            }
        }
        struct stat opened, named;
        const int nError = LockWaiting(fd, deadline);
        if (nError != 0) {
            const std::string holder =
                nError == EWOULDBLOCK && fstat(fd, &opened) == 0 ? LockHolder(KeyOf(opened), fd) : std::string();
            if (bMade && nError != EWOULDBLOCK) unlink(lockPath.c_str());
            close(fd);
            if (nError != EWOULDBLOCK) {
                if (pError) *pError = lockPath + ": " + std::strerror(nError);
                return -1;
            }
            if (pServed) *pServed = true;
            if (pError) *pError = ServedError(path, holder);
            return -1;
        }
        // Removed (a refused start takes off the lock file it made) or replaced between its
        // opening and its lock: the lock is taken again on the file the name has now.
        if (fstat(fd, &opened) != 0 || stat(lockPath.c_str(), &named) != 0 || KeyOf(opened) != KeyOf(named)) {
            close(fd);
            continue;
        }
        // Still a lock file of ours, now that it is held (a file written into it meanwhile is not
        // cut).
        const std::string what = NotALockFile(fd);
        if (!what.empty()) {
            close(fd);
            if (pError) *pError = NotALockFileError(path, lockPath, what);
            return -1;
        }
        // Who holds it, for the refusal of the next one.
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            std::fprintf(stderr, "%s: the process that holds it is not written\n", lockPath.c_str());
        *pMade = bMade;
        return fd;
    }
    if (pError) *pError = lockPath + ": replaced while it was being locked";
    return -1;
}

}  // namespace

bool StoreLock::Take(const std::string& path, std::string* pError, bool* pServed) {
    Release();
    if (pServed) *pServed = false;
    const auto fail = [&](const std::string& why) {
        if (pError) *pError = why;
        return false;
    };
    std::string why;
    if (IsCompanion(path, &why)) return fail(why);
    std::lock_guard<std::mutex> taking(TakeMutex());
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kBusyWaitMs);
    // A file removed or replaced between its opening and its lock is not the one the path names:
    // the lock is taken again on the one it names now.
    for (int nTry = 0; nTry < 8; ++nTry) {
        // Opened without blocking (a pipe in its place) and only to be locked.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // A new store: its name is this process's to make once the lock file is held.
            const std::string resolved = ResolvedPath(path);
            bool bMade = false;
            const int fdLockFile = TakeLockFile(path, resolved + ".lock", deadline, &bMade, pError, pServed);
            if (fdLockFile < 0) return false;
            struct stat info;
            if (stat(path.c_str(), &info) == 0 || stat(resolved.c_str(), &info) == 0) {
                close(fdLockFile);  // made meanwhile: locked as it is
                continue;
            }
            if (!CheckNothingOfAnotherStore(resolved, &why)) {
                if (bMade) unlink((resolved + ".lock").c_str());
                close(fdLockFile);
                return fail(why);
            }
            m_pFile = new LockedFile{FileKey(0, 0), resolved, -1, fdLockFile, bMade, 1};
            m_strPath = resolved;
            return true;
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
        const FileKey key = KeyOf(info);
        {
            std::lock_guard<std::mutex> guard(FilesMutex());
            auto held = LockedFiles().find(key);
            if (held != LockedFiles().end()) {
                CloseWhenUnusedLocked(key, fd);
                ++held->second->nUsers;
                m_pFile = held->second;
                m_strPath = m_pFile->path;
                return true;
            }
        }
        const int nError = LockWaiting(fd, deadline);
        if (nError != 0) {
            {
                std::lock_guard<std::mutex> guard(FilesMutex());
                CloseWhenUnusedLocked(key, fd);
            }
            if (nError != EWOULDBLOCK) return fail(path + ": " + std::strerror(nError));
            if (pServed) *pServed = true;
            const int fdLockFile = open(LockPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            const std::string holder = LockHolder(key, fdLockFile);
            if (fdLockFile >= 0) close(fdLockFile);
            return fail(ServedError(path, holder));
        }
        const std::string resolved = ResolvedPath(path);
        struct stat now;
        bool bMade = false;
        const int fdLockFile = stat(resolved.c_str(), &now) == 0 && KeyOf(now) == key
                                   ? TakeLockFile(path, resolved + ".lock", deadline, &bMade, pError, pServed)
                                   : -2;
        std::lock_guard<std::mutex> guard(FilesMutex());
        if (fdLockFile < 0) {
            CloseWhenUnusedLocked(key, fd);
            if (fdLockFile == -2) continue;  // replaced
            return false;
        }
        m_pFile = new LockedFile{key, resolved, fd, fdLockFile, bMade, 1};
        LockedFiles()[key] = m_pFile;
        m_strPath = resolved;
        return true;
    }
    return fail(path + ": replaced while it was being locked");
}

bool StoreLock::IsNew() const { return m_pFile && m_pFile->fd < 0; }

bool StoreLock::Place(const std::string& bytes, std::string* pError) {
    if (!IsNew()) {
        if (pError) *pError = "not a new store's lock";
        return false;
    }
    const std::string path = m_pFile->path;
    const auto fail = [&](const std::string& why) {
        if (pError) *pError = path + ": " + why;
        return false;
    };
    // Written under no name (O_TMPFILE), so that nothing of it is left when the process is killed
    // before it is in place; where the file system cannot, under a name of its own beside it.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string temp;
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::vector<char> name(path.begin(), path.end());
        const char kSuffix[] = ".new-XXXXXX";
        name.insert(name.end(), kSuffix, kSuffix + sizeof(kSuffix));
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return fail(std::strerror(errno));
        temp = name.data();
        if (fchmod(fd, 0644) != 0) std::fprintf(stderr, "%s: its mode is not set\n", temp.c_str());
    }
    const auto drop = [&](int nError, const std::string& why) {
        if (!temp.empty()) unlink(temp.c_str());
        close(fd);
        return fail(why + std::strerror(nError));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return drop(n < 0 ? errno : ENOSPC, "the new store cannot be written: ");
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) return drop(errno, "the new store cannot be written: ");
    // Locked before anyone can name it: once in place, it is served by this process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return drop(errno, "the new store cannot be locked: ");
    // In place only where nothing is: a link, or a rename that replaces nothing.
    bool bPlaced = false;
    if (temp.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        bPlaced = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!bPlaced && errno == ENOENT)  // no /proc here
            bPlaced = linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
    } else {
        bPlaced = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
        if (!bPlaced && (errno == EINVAL || errno == ENOSYS)) {
            // No such rename on this file system: a second name, and the first one taken off (a
            // kill between the two leaves a file of two names, which is refused with the reason).
            bPlaced = link(temp.c_str(), path.c_str()) == 0;
            if (bPlaced && unlink(temp.c_str()) != 0)
                std::fprintf(stderr, "%s: cannot be removed: %s\n", temp.c_str(), std::strerror(errno));
        }
        if (bPlaced) temp.clear();
    }
    if (!bPlaced) {
        const int nError = errno;
        if (nError == EEXIST) {
            drop(nError, "");
            return fail("a file was put there while the new store was being made; start again to serve it");
        }
        return drop(nError, "the new store cannot be put in place: ");
    }
    if (!SyncFolderOf(path)) std::fprintf(stderr, "%s: its folder cannot be synced\n", path.c_str());
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int nError = errno;
        close(fd);  // in place and whole: the next start serves it
        return fail(std::strerror(nError));
    }
    std::lock_guard<std::mutex> guard(FilesMutex());
    m_pFile->key = KeyOf(info);
    m_pFile->fd = fd;
    LockedFiles()[m_pFile->key] = m_pFile;
    return true;
}

void StoreLock::Release() { ReleaseFile(false); }

void StoreLock::Abandon() { ReleaseFile(true); }

void StoreLock::ReleaseFile(bool bRemoveLockFile) {
    if (!m_pFile) return;
    std::lock_guard<std::mutex> guard(FilesMutex());
    if (--m_pFile->nUsers == 0) {
        if (m_pFile->fd >= 0) {
            LockedFiles().erase(m_pFile->key);
            CloseWhenUnusedLocked(m_pFile->key, m_pFile->fd);
        }
        // Taken off while it is still locked: a start that opened it meanwhile finds it gone once
        // it has the lock, and takes the lock of the file the name has then.
        if (bRemoveLockFile && m_pFile->bMadeLockFile) unlink((m_pFile->path + ".lock").c_str());
        close(m_pFile->fdLockFile);
        delete m_pFile;
    }
    m_pFile = nullptr;
    m_strPath.clear();
}

}  // namespace hallserver
