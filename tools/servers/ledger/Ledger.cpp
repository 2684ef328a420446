/*
 * Keeps the servers' money as a double-entry ledger in SQLite: a transfer takes an amount from one
 * account and gives it to another, and a trigger moves both balances in the same statement. Writes
 * run as one transaction through Write or WriteLocked, whose body moves money with Tx::Move and is
 * rolled back unless it returns Ok. Settlements, refunds and seat updates go through RunOwedLocked
 * instead: when the database cannot store them they are synced to a journal and queued, and
 * DrainLocked applies them in order before later writes. Reads of a file use a second connection
 * under its own mutex; where both mutexes are held, the write mutex is taken first. A file to be
 * served must first pass the integrity check, the audit and the reading of its journal.
 */
#include "Ledger.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

namespace hallserver {

// The audit of a ledger's database (Ledger::Audit without what is owed).
void AuditDatabase(Database& db, LedgerAudit* pAudit);

// Each text is stored as the owner of a source's account, by which Find looks it up. A changed
// text would start a second account beside the old one, and the audit would list the two as
// separate issuers.
const char* const kSourcePurchase = "purchase";
const char* const kSourceReward = "reward";
const char* const kSourceStartGrant = "start grant";
const char* const kSourceImport = "import";
const char* const kSourceAdjustment = "adjustment";

namespace {

// The money's tables. A transfer's insertion moves the balances (the trigger); transfers can be
// neither changed nor deleted; a limited account below zero or a balance that is not an integer
// (SQLite turns an overflowing sum into a real) fails the statement.
const char* const kLedgerSchema = R"(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    class INTEGER NOT NULL,
    user INTEGER NOT NULL,
    kind INTEGER NOT NULL,
    owner TEXT NOT NULL,
    slot TEXT NOT NULL,
    balance INTEGER NOT NULL DEFAULT 0,
    limited INTEGER NOT NULL,
    UNIQUE (class, user, kind, owner, slot),
    CHECK (typeof(balance) = 'integer' AND (limited = 0 OR balance >= 0)));
CREATE TABLE transfer_groups (
    id INTEGER PRIMARY KEY,
    uid TEXT UNIQUE,
    time INTEGER NOT NULL);
CREATE TABLE transfers (
    id INTEGER PRIMARY KEY,
    grp INTEGER NOT NULL REFERENCES transfer_groups(id),
    debit INTEGER NOT NULL REFERENCES accounts(id),
    credit INTEGER NOT NULL REFERENCES accounts(id),
    amount INTEGER NOT NULL CHECK (typeof(amount) = 'integer' AND amount > 0),
    reason TEXT NOT NULL,
    ref TEXT NOT NULL);
CREATE INDEX transfers_debit ON transfers(debit);
CREATE INDEX transfers_credit ON transfers(credit);
CREATE TRIGGER transfer_moves AFTER INSERT ON transfers BEGIN
    UPDATE accounts SET balance = balance - NEW.amount WHERE id = NEW.debit;
    UPDATE accounts SET balance = balance + NEW.amount WHERE id = NEW.credit;
END;
CREATE TRIGGER transfers_kept BEFORE UPDATE ON transfers BEGIN
    SELECT RAISE(ABORT, 'transfers are never changed');
END;
CREATE TRIGGER transfers_not_deleted BEFORE DELETE ON transfers BEGIN
    SELECT RAISE(ABORT, 'transfers are never deleted');
END;
CREATE TABLE kind_entries (
    user INTEGER NOT NULL,
    kind INTEGER NOT NULL,
    time INTEGER NOT NULL,
    PRIMARY KEY (user, kind)) WITHOUT ROWID;
CREATE TABLE refused_owed (
    uid TEXT PRIMARY KEY,
    line TEXT NOT NULL,
    result INTEGER NOT NULL,
    time INTEGER NOT NULL);
)";

// The bounds Move tests against before it writes, so that an overflow is answered with a result of
// its own rather than by the table's CHECK failing the statement.
const int64 kMaxBalance = INT64_MAX;
const int64 kMinBalance = INT64_MIN;

// Decimal text of a 128-bit sum, for which std::to_string has no overload. The size of a negative
// value is built as -(value + 1) + 1, since the lowest value has no positive counterpart to negate
// to: for -5 that is 4 + 1 = 5.
std::string Int128Text(__int128 value) {
    if (value == 0) return "0";
    const bool bNegative = value < 0;
    unsigned __int128 magnitude = bNegative ? static_cast<unsigned __int128>(-(value + 1)) + 1
                                            : static_cast<unsigned __int128>(value);
    std::string digits;
    while (magnitude > 0) {
        // The remainder gives the last digit first, so each one goes in front: 120 grows as "0",
        // "20", "120".
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return bNegative ? "-" + digits : digits;
}

// A class number read from the file that is outside the enum becomes Source. The audit indexes
// classSums with the result, so it must stay within the known classes.
AccountClass ClassOf(int64 lValue) {
    return lValue >= 0 && lValue < kAccountClassCount ? static_cast<AccountClass>(lValue) : AccountClass::Source;
}

// Reads five columns that must stand in the order class, user, kind, owner, slot, the first at
// nFirst. GetHistory uses it twice on one row (from 5 and from 10), so a column added to such a
// SELECT shifts these numbers.
LedgerAccount AccountFromRow(Query& q, int nFirst) {
    LedgerAccount account;
    account.eClass = ClassOf(q.Int(nFirst));
    account.dwUserID = static_cast<DWORD>(q.Int(nFirst + 1));
    account.wKindID = static_cast<WORD>(q.Int(nFirst + 2));
    account.strOwner = q.Text(nFirst + 3);
    account.strSlot = q.Text(nFirst + 4);
    return account;
}

}  // namespace

const char* AccountClassName(AccountClass eClass) {
    switch (eClass) {
    case AccountClass::Source: return "source";
    case AccountClass::Bank: return "bank";
    case AccountClass::Score: return "score";
    case AccountClass::Hold: return "hold";
    case AccountClass::Seat: return "seat";
    case AccountClass::House: return "house";
    }
    return "?";
}

// ---- accounts ---------------------------------------------------------------------------------

LedgerAccount LedgerAccount::Bank(DWORD dwUserID) {
    LedgerAccount a;
    a.eClass = AccountClass::Bank;
    a.dwUserID = dwUserID;
    return a;
}

LedgerAccount LedgerAccount::Score(DWORD dwUserID, WORD wKindID) {
    LedgerAccount a;
    a.eClass = AccountClass::Score;
    a.dwUserID = dwUserID;
    a.wKindID = wKindID;
    return a;
}

// The place and the user together name the hold, so several stakes of one player at the same place
// add up in one account, and a settlement sees their sum.
LedgerAccount LedgerAccount::Hold(const HoldPlace& place, DWORD dwUserID) {
    LedgerAccount a;
    a.eClass = AccountClass::Hold;
    a.dwUserID = dwUserID;
    a.wKindID = place.wKindID;
    a.strOwner = place.strOwner;
    a.strSlot = place.strSlot;
    return a;
}

LedgerAccount LedgerAccount::Seat(DWORD dwUserID, WORD wKindID) {
    LedgerAccount a;
    a.eClass = AccountClass::Seat;
    a.dwUserID = dwUserID;
    a.wKindID = wKindID;
    return a;
}

// Without a user: one account for each kind, the other side of that kind's wins and losses.
LedgerAccount LedgerAccount::House(WORD wKindID) {
    LedgerAccount a;
    a.eClass = AccountClass::House;
    a.wKindID = wKindID;
    return a;
}

LedgerAccount LedgerAccount::Source(const char* pszName) {
    LedgerAccount a;
    a.eClass = AccountClass::Source;
    a.strOwner = pszName;
    return a;
}

// Houses and sources may go below zero, the others may not. The answer is stored in the account's
// row when it is made and enforced there by the CHECK; the audit compares the two, so a class that
// changes sides here makes existing files fail the audit and be refused.
bool LedgerAccount::IsLimited() const { return eClass != AccountClass::Source && eClass != AccountClass::House; }

std::string LedgerAccount::Describe() const {
    const std::string user = std::to_string(dwUserID), kind = std::to_string(wKindID);
    switch (eClass) {
    case AccountClass::Source: return "source " + strOwner;
    case AccountClass::Bank: return "bank " + user;
    case AccountClass::Score: return "score " + user + " kind " + kind;
    case AccountClass::Hold: return "hold " + user + " kind " + kind + " " + strOwner + " " + strSlot;
    case AccountClass::Seat: return "seat " + user + " kind " + kind;
    case AccountClass::House: return "house kind " + kind;
    }
    return "?";
}

// ---- a write transaction ------------------------------------------------------------------------

bool Ledger::Tx::Find(const LedgerAccount& account, int64* pId, int64* pBalance) {
    *pId = 0;
    *pBalance = 0;
    // The five columns are the table's UNIQUE key, so at most one row matches. When none does, or
    // the query fails, id and balance stay zero; Move relies on that and treats an account not
    // made yet as one with nothing in it.
    Query q(m_Db, "SELECT id, balance FROM accounts WHERE class = ? AND user = ? AND kind = ? AND owner = ? AND slot = ?");
    q.Bind(1, static_cast<int64>(account.eClass)).Bind(2, account.dwUserID).Bind(3, account.wKindID);
    q.Bind(4, account.strOwner).Bind(5, account.strSlot);
    if (!q.Step()) return false;
    *pId = q.Int(0);
    *pBalance = q.Int(1);
    return true;
}

// The balance is left to its default of 0, as only transfers may change it: a starting balance set
// here would disagree with the transfers in the audit. Returns the new row's id, or 0 when the
// insertion failed.
int64 Ledger::Tx::Add(const LedgerAccount& account) {
    Query add(m_Db, "INSERT INTO accounts (class, user, kind, owner, slot, limited) VALUES (?, ?, ?, ?, ?, ?)");
    add.Bind(1, static_cast<int64>(account.eClass)).Bind(2, account.dwUserID).Bind(3, account.wKindID);
    add.Bind(4, account.strOwner).Bind(5, account.strSlot).Bind(6, account.IsLimited() ? 1 : 0);
    return add.Run() ? m_Db.LastInsertId() : 0;
}

bool Ledger::Tx::Create(const LedgerAccount& account) {
    int64 lId = 0, lBalance = 0;
    return Find(account, &lId, &lBalance) || Add(account) != 0;
}

// The mark (user, kind) is the table's primary key, so the insertion changes a row on the first
// entry only and is ignored later. Changes must be read before Create, whose own insertion would
// replace the count. The score account is made sure of on every entry, whether or not the mark is
// new.
bool Ledger::Tx::Enter(DWORD dwUserID, WORD wKindID) {
    Query mark(m_Db, "INSERT OR IGNORE INTO kind_entries (user, kind, time) VALUES (?, ?, ?)");
    mark.Bind(1, dwUserID).Bind(2, wKindID).Bind(3, static_cast<int64>(Now()));
    const bool bNew = mark.Run() && m_Db.Changes() > 0;
    Create(LedgerAccount::Score(dwUserID, wKindID));
    return bNew;
}

bool Ledger::Tx::Balance(const LedgerAccount& account, int64* pBalance) {
    int64 lId = 0;
    return Find(account, &lId, pBalance);
}

// The clock has a mutex of its own because SetClock changes it without the write mutex, possibly
// while a transaction runs on another thread.
std::time_t Ledger::Tx::Now() const {
    std::lock_guard<std::mutex> lock(m_Ledger.m_ClockMutex);
    return m_Ledger.m_Clock();
}

// Checks everything it can before it writes: amount, existence, funds, overflow. Only then are
// missing accounts made, then the group, then the transfer. A result other than Ok must be
// returned by the body, as that is what makes WriteLocked roll back the moves made before it.
LedgerResult Ledger::Tx::Move(const LedgerAccount& from, const LedgerAccount& to, int64 lAmount,
                              const std::string& strReason, const std::string& strRef) {
    if (lAmount <= 0) return LedgerResult::BadAmount;
    // Banks and scores are made on purpose (a registration, a kind's first entry); the others
    // when first used.
    const auto made = [](const LedgerAccount& a) { return a.eClass != AccountClass::Bank && a.eClass != AccountClass::Score; };
    int64 idFrom = 0, idTo = 0, lFrom = 0, lTo = 0;
    const bool bFrom = Find(from, &idFrom, &lFrom), bTo = Find(to, &idTo, &lTo);
    // The receiving side is judged first. A bank or score missing there is an unknown user; a
    // missing bank to pay from is one too, while a missing score to pay from just has too little
    // in it.
    if ((!bFrom && !made(from)) || (!bTo && !made(to))) {
        // Nothing can come out of an account that was never made; nothing may go into one.
        if (!bTo && !made(to)) return LedgerResult::UnknownUser;
        return from.eClass == AccountClass::Bank ? LedgerResult::UnknownUser : LedgerResult::NotEnough;
    }
    // A limited account must cover the amount: 30 cannot pay 50. For the others only the integer's
    // range counts, and the sum is written as kMinBalance + lAmount because lFrom - lAmount could
    // itself overflow; with lAmount above zero this side cannot.
    if (from.IsLimited() ? lFrom < lAmount : lFrom < kMinBalance + lAmount) return LedgerResult::NotEnough;
    // Written as a subtraction for the same reason: lTo + lAmount could overflow before it was
    // compared.
    if (lTo > kMaxBalance - lAmount) return LedgerResult::TooLarge;
    if (!bFrom) idFrom = Add(from);
    if (!bTo) idTo = Add(to);
    if (idFrom == 0 || idTo == 0) return LedgerResult::StoreFailed;
    // A transfer from an account to itself would take and give the same amount and leave a record
    // of nothing moved.
    if (idFrom == idTo) return LedgerResult::BadAmount;
    // The group is made by the transaction's first transfer and shared by those after it. A body
    // that moves nothing therefore leaves no group behind, nor its uid.
    if (m_lGroup == 0) {
        Query group(m_Db, "INSERT INTO transfer_groups (uid, time) VALUES (?, ?)");
        // Without a uid the parameter stays unbound and is stored as NULL. SQLite's UNIQUE lets
        // any number of NULLs stand side by side, whereas an empty text could be stored only once.
        if (!m_strUid.empty()) group.Bind(1, m_strUid);
        group.Bind(2, static_cast<int64>(Now()));
        if (!group.Run()) return LedgerResult::StoreFailed;
        m_lGroup = m_Db.LastInsertId();
    }
    // This one insertion also moves both balances, through the trigger transfer_moves. Updating
    // accounts here as well would count the amount twice.
    Query move(m_Db, "INSERT INTO transfers (grp, debit, credit, amount, reason, ref) VALUES (?, ?, ?, ?, ?, ?)");
    move.Bind(1, m_lGroup).Bind(2, idFrom).Bind(3, idTo).Bind(4, lAmount).Bind(5, strReason).Bind(6, strRef);
    return move.Run() ? LedgerResult::Ok : LedgerResult::StoreFailed;
}

// ---- the ledger -------------------------------------------------------------------------------

namespace {

static_assert(Ledger::kSchemaVersion >= Database::kFirstVersionLeftInRollbackMode,
              "a clean close leaves the files of this version in rollback mode");

// What each schema version added: the ledger's tables (version 1), the table its logs begin with
// (version 4), then the records' of that version.
std::vector<std::string> SchemaSteps(const std::vector<std::string>& recordsSchema) {
    // Index i holds what version i + 1 added, so steps[3] needs kSchemaVersion to be at least 4.
    // The records' tables follow the ledger's within a step and may refer to them. Open checks a
    // file's tables against these steps, so a change belongs in a new step: an edited old one
    // would make existing files be refused.
    std::vector<std::string> steps(Ledger::kSchemaVersion);
    steps[0] = kLedgerSchema;
    steps[3] = Database::kLogBaseSchema;
    for (size_t i = 0; i < recordsSchema.size() && i < steps.size(); ++i) steps[i] += recordsSchema[i];
    return steps;
}

}  // namespace

Ledger::Ledger(const std::vector<std::string>& recordsSchema)
    : m_Schema(SchemaSteps(recordsSchema)),
      m_Clock([] { return std::time(nullptr); }) {
    // Owed groups keep their identity across restarts: a run id that no other run has.
    std::random_device device;
    // Three values of eight hex digits each, 24 characters in all: the time, the process and a
    // random number, so that two runs in the same second still differ.
    char szRun[64];
    std::snprintf(szRun, sizeof(szRun), "%08x%08x%08x", static_cast<unsigned>(std::time(nullptr)),
                  static_cast<unsigned>(getpid()), static_cast<unsigned>(device()));
    m_strRunId = szRun;
}

Ledger::~Ledger() { Close(); }

std::string Ledger::JournalPath(const std::string& path) { return ResolvedPath(path) + ".owed"; }

// Both mutexes are held while the connections are exchanged, so no read or write meets a
// half-opened store. The order, write mutex before read mutex, is the same in OpenForAudit, Close
// and OpenInMemoryLocked; taking them the other way round could deadlock.
bool Ledger::Open(const std::string& path, bool bCreate, std::string* pError) {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    std::lock_guard<std::mutex> readLock(m_ReadMutex);
    return OpenLocked(path, bCreate, true, pError);
}

bool Ledger::OpenForAudit(const std::string& path, std::string* pError) {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    std::lock_guard<std::mutex> readLock(m_ReadMutex);
    return OpenLocked(path, false, false, pError);
}

bool Ledger::OpenLocked(const std::string& path, bool bCreate, bool bServe, std::string* pError) {
    // The reader goes first so that the writer is the last connection on the file: only the last
    // one's close can fold the log in.
    m_Reader.Close();
    m_Writer.Close();
    m_Owed.clear();
    m_strPath = ResolvedPath(path);  // SQLite's log and the journal named after the file, not a link to it
    // Set before anything can fail. After a refused file, OpenInMemoryLocked sees it and does not
    // let writes go to a store that vanishes with the process.
    m_bTried = true;
    // An audit only looks: a file whose log is lost is read as it is (GetLogProblem says so), and
    // nothing of the file is changed, not even by the close.
    const bool bLookOnly = !bServe && !path.empty();
    // The writer opens first because it may have to make the file, which the reader then opens
    // without bCreate. An empty path gets no reader: each connection in memory is a database of
    // its own, so a second one would see none of the first one's data.
    if (!m_Writer.Open(m_strPath, bCreate, m_Schema, pError, bLookOnly)) return false;
    // The order of the conditions matters. Reading the journal for serving may cut its last line
    // and the upgrade changes the database, so both wait until the integrity check and the audit
    // have passed. With query_only set, a body given to Read cannot write to the file by mistake.
    if (!path.empty()) {
        // An earlier version's file is brought to this one's only once it is found sound, its
        // journal too, and it is put in WAL mode only then: a refused file is left as it was.
        if (!m_Reader.Open(m_strPath, false, m_Schema, pError, bLookOnly) || !m_Reader.Exec("PRAGMA query_only=ON") ||
            (bServe && !CheckBeforeServingLocked(pError)) || !ReadJournal(bServe, pError) ||
            (bServe && !UpgradeLocked(pError))) {
            // Refused: left as it was found, its log not folded in.
            m_Owed.clear();
            m_Reader.CloseUntouched();
            m_Writer.CloseUntouched();
            return false;
        }
        if (bServe) m_Writer.Serve();
        if (bServe) ReserveJournalLocked();
        // The result is not needed here: groups that still cannot be stored stay queued, and Write
        // and RunOwedLocked try them again before anything new.
        if (bServe && !m_Owed.empty()) DrainLocked();
    }
    return true;
}

// A damaged file would fail its writes one by one once served; an unsound ledger would let the
// gold it lacks (or has too much of) be played and spent. Neither is served.
bool Ledger::CheckBeforeServingLocked(std::string* pError) {
    const std::string strRefused = "; it is not served, and left as it is";
    std::string problem;
    if (!m_Reader.CheckIntegrity(&problem)) {
        if (pError) *pError = m_strPath + ": damaged (SQLite's integrity check: " + problem + ")" + strRefused;
        return false;
    }
    LedgerAudit audit;
    // Called directly on the reader because Ledger::Audit would lock the mutexes that the caller
    // already holds.
    AuditDatabase(m_Reader, &audit);
    // AuditDatabase clears bSound only together with adding a problem, so front() has something to
    // name.
    if (!audit.bSound) {
        if (pError)
            *pError = m_strPath + ": its ledger is not sound (" + audit.problems.front() + "; `hallserverd --audit " +
                      m_strPath + "` lists every problem)" + strRefused;
        return false;
    }
    return true;
}

bool Ledger::UpgradeLocked(std::string* pError) {
    // Read before Upgrade, as the message below names the version the file came from.
    const int nVersion = m_Writer.GetVersion();
    if (nVersion == kSchemaVersion) return true;
    std::string error;
    if (!m_Writer.Upgrade(&error)) {
        if (pError) *pError = m_strPath + ": " + error + "; it is not served, and left as it is";
        return false;
    }
    std::fprintf(stderr, "ledger: %s: schema version %d brought to version %d\n", m_strPath.c_str(), nVersion,
                 kSchemaVersion);
    return true;
}

// Makes the store in memory on first use when no file was ever asked for. The caller holds the
// write mutex but must not hold the read mutex, which is taken here. bServe is false, yet the
// store can be written: OpenLocked restricts a connection to looking only when there is a path.
void Ledger::OpenInMemoryLocked() {
    if (m_bTried) return;  // a file that could not be opened is not replaced behind the caller's back
    std::lock_guard<std::mutex> readLock(m_ReadMutex);
    std::string error;
    if (!OpenLocked("", true, false, &error)) std::fprintf(stderr, "ledger: %s\n", error.c_str());
}

void Ledger::Close() {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    std::lock_guard<std::mutex> readLock(m_ReadMutex);
    m_Reader.Close();
    m_Writer.Close();
    m_Owed.clear();
    m_strPath.clear();
    // The ledger is as it was before its first Open, so a later use may make a store in memory
    // again.
    m_bTried = false;
}

std::string Ledger::GetLogProblem() const {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    return m_Writer.LogProblem();
}

bool Ledger::IsFile() const {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    return m_Writer.IsFile();
}

void Ledger::SetCommitFault(std::function<bool()> fault) {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    m_Writer.SetCommitFault(std::move(fault));
}

void Ledger::SetJournalFault(std::function<bool()> fault) {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    m_JournalFault = std::move(fault);
}

// A null clock puts the system's time back, so Now always has something to call.
void Ledger::SetClock(std::function<std::time_t()> clock) {
    std::lock_guard<std::mutex> lock(m_ClockMutex);
    m_Clock = clock ? std::move(clock) : std::function<std::time_t()>([] { return std::time(nullptr); });
}

// The run id tells runs apart and the counter tells groups apart within a run. Needs the write
// mutex, which guards the counter.
std::string Ledger::NewUidLocked() { return m_strRunId + "-" + std::to_string(m_nNextUid++); }

// The body runs with the write mutex held, and std::mutex does not let a thread lock it twice: it
// must work through the Tx it is given and not call the ledger's public methods. While an owed
// group cannot be stored, the body is not run at all.
LedgerResult Ledger::Write(const std::function<LedgerResult(Tx&)>& body) {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    // What is owed goes first: a later group may build on it.
    if (!m_Owed.empty() && !DrainLocked()) return LedgerResult::StoreFailed;
    return WriteLocked(body, std::string());
}

// One transaction around the body: Ok commits, any other result rolls back all it did and is
// passed on. Commit rolls back by itself when it fails, so that path needs no Rollback. The uid is
// stored with the group at the first transfer; Write passes an empty one.
LedgerResult Ledger::WriteLocked(const std::function<LedgerResult(Tx&)>& body, const std::string& strUid) {
    if (!m_Writer.IsOpen()) OpenInMemoryLocked();
    if (!m_Writer.IsOpen() || !m_Writer.Begin()) return LedgerResult::StoreFailed;
    Tx tx(*this, m_Writer);
    tx.m_strUid = strUid;
    const LedgerResult eResult = body(tx);
    if (eResult != LedgerResult::Ok) {
        m_Writer.Rollback();
        return eResult;
    }
    if (!m_Writer.Commit()) {
        std::fprintf(stderr, "ledger: a group could not be stored: %s\n", m_Writer.Error().c_str());
        return LedgerResult::StoreFailed;
    }
    return LedgerResult::Ok;
}

// For a file, the read connection is used, so readers need not wait for the write mutex. The
// transaction gives the body one snapshot across its queries; if it cannot be begun the body still
// runs, each query then seeing the state of its own moment. Commit here only ends the snapshot.
void Ledger::Read(const std::function<void(Database&)>& body) const {
    {
        // The block ends this lock before the write mutex is taken below. Keeping it would turn
        // the order of the two mutexes round, and OpenInMemoryLocked, which locks the read mutex
        // itself, would wait forever.
        std::lock_guard<std::mutex> lock(m_ReadMutex);
        if (m_Reader.IsOpen()) {
            const bool bSnapshot = m_Reader.BeginRead();
            body(m_Reader);
            if (bSnapshot) m_Reader.Commit();
            return;
        }
    }
    // In memory there is one connection.
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    if (!m_Writer.IsOpen()) const_cast<Ledger*>(this)->OpenInMemoryLocked();
    Database& db = m_Writer;
    const bool bSnapshot = db.BeginRead();
    body(db);
    if (bSnapshot) db.Commit();
}

// False with a balance of 0 means the account was never made or could not be read; an account that
// exists and is empty gives true with 0.
bool Ledger::GetBalance(const LedgerAccount& account, int64* pBalance) const {
    bool bFound = false;
    *pBalance = 0;
    Read([&](Database& db) {
        Query q(db, "SELECT balance FROM accounts WHERE class = ? AND user = ? AND kind = ? AND owner = ? AND slot = ?");
        q.Bind(1, static_cast<int64>(account.eClass)).Bind(2, account.dwUserID).Bind(3, account.wKindID);
        q.Bind(4, account.strOwner).Bind(5, account.strSlot);
        if (q.Step()) {
            bFound = true;
            *pBalance = q.Int(0);
        }
    });
    return bFound;
}

size_t Ledger::GetGroupCount() const {
    size_t n = 0;
    Read([&](Database& db) {
        Query q(db, "SELECT count(*) FROM transfer_groups");
        if (q.Step()) n = static_cast<size_t>(q.Int(0));
    });
    return n;
}

std::vector<TransferRecord> Ledger::GetHistory(const LedgerAccount& account, size_t nMax) const {
    std::vector<TransferRecord> records;
    Read([&](Database& db) {
        Query id(db, "SELECT id FROM accounts WHERE class = ? AND user = ? AND kind = ? AND owner = ? AND slot = ?");
        id.Bind(1, static_cast<int64>(account.eClass)).Bind(2, account.dwUserID).Bind(3, account.wKindID);
        id.Bind(4, account.strOwner).Bind(5, account.strSlot);
        if (!id.Step()) return;
        const int64 lId = id.Int(0);
        // The inner query picks the newest nMax ids, the outer one joins in names and times for
        // those alone. UNION lets each half use its own index, and the limit holds for both
        // together: with debits 3 and 9, credits 5 and 7 and a limit of 2, the result is 9, then
        // 7.
        Query q(db,
                "SELECT t.grp, g.time, t.amount, t.reason, t.ref, "
                "f.class, f.user, f.kind, f.owner, f.slot, c.class, c.user, c.kind, c.owner, c.slot "
                "FROM transfers t JOIN transfer_groups g ON g.id = t.grp "
                "JOIN accounts f ON f.id = t.debit JOIN accounts c ON c.id = t.credit "
                "WHERE t.id IN (SELECT id FROM transfers WHERE debit = ?1 UNION SELECT id FROM transfers WHERE credit = ?1 "
                "ORDER BY id DESC LIMIT ?2) ORDER BY t.id DESC");
        q.Bind(1, lId).Bind(2, static_cast<int64>(nMax));
        while (q.Step()) {
            TransferRecord r;
            r.lGroup = q.Int(0);
            r.tTime = static_cast<std::time_t>(q.Int(1));
            r.lAmount = q.Int(2);
            r.strReason = q.Text(3);
            r.strRef = q.Text(4);
            r.strFrom = AccountFromRow(q, 5).Describe();
            r.strTo = AccountFromRow(q, 10).Describe();
            records.push_back(r);
        }
    });
    return records;
}

// ---- the rooms' operations ----------------------------------------------------------------------

LedgerResult Ledger::Reserve(const HoldPlace& place, DWORD dwUserID, int64 lAmount, const std::string& strRef,
                             int64* pScore) {
    // The stake leaves the score and waits in the hold until Settle or Void empties it. The new
    // score is read inside the transaction, after the move but before the commit, so *pScore
    // counts only when the call returns Ok.
    return Write([&](Tx& tx) {
        const LedgerResult eResult =
            tx.Move(LedgerAccount::Score(dwUserID, place.wKindID), LedgerAccount::Hold(place, dwUserID), lAmount, "stake", strRef);
        if (eResult == LedgerResult::Ok && pScore) tx.Balance(LedgerAccount::Score(dwUserID, place.wKindID), pScore);
        return eResult;
    });
}

LedgerResult Ledger::SeatExchange(DWORD dwUserID, WORD wKindID, int64 lAmount, const std::string& strRef, int64* pScore,
                                  int64* pSeat) {
    return Write([&](Tx& tx) {
        const LedgerAccount score = LedgerAccount::Score(dwUserID, wKindID), seat = LedgerAccount::Seat(dwUserID, wKindID);
        const LedgerResult eResult = tx.Move(score, seat, lAmount, "exchange", strRef);
        if (eResult != LedgerResult::Ok) return eResult;
        if (pScore) tx.Balance(score, pScore);
        if (pSeat) tx.Balance(seat, pSeat);
        return eResult;
    });
}

LedgerResult Ledger::AddScore(DWORD dwUserID, WORD wKindID, int64 lDelta, const std::string& strRef, int64* pScore) {
    return Write([&](Tx& tx) {
        const LedgerAccount score = LedgerAccount::Score(dwUserID, wKindID), house = LedgerAccount::House(wKindID);
        int64 lScore = 0;
        // Asked first because a delta of zero makes no move that could find the score missing;
        // such a call only reports the score.
        if (!tx.Balance(score, &lScore)) return LedgerResult::UnknownUser;
        LedgerResult eResult = LedgerResult::Ok;
        if (lDelta > 0) eResult = tx.Move(house, score, lDelta, "settle", strRef);
        // The loss's size is negated only when it fits.
        if (lDelta < 0) eResult = lDelta == INT64_MIN ? LedgerResult::NotEnough : tx.Move(score, house, -lDelta, "settle", strRef);
        if (eResult == LedgerResult::Ok && pScore) tx.Balance(score, pScore);
        return eResult;
    });
}

LedgerResult Ledger::EnterKind(DWORD dwUserID, WORD wKindID, int64 lStartScore, int64* pScore) {
    return Write([&](Tx& tx) {
        int64 lBank = 0;
        if (!tx.Balance(LedgerAccount::Bank(dwUserID), &lBank)) return LedgerResult::UnknownUser;
        const LedgerAccount score = LedgerAccount::Score(dwUserID, wKindID);
        // Enter must stand on the left: it also makes the score account, which is needed when
        // there is no start score to give. If the grant fails, the mark is rolled back with it, so
        // the next entry counts as the first again.
        if (tx.Enter(dwUserID, wKindID) && lStartScore > 0) {
            const LedgerResult eResult = tx.Move(LedgerAccount::Source(kSourceStartGrant), score, lStartScore,
                                                 "start grant", "kind " + std::to_string(wKindID));
            if (eResult != LedgerResult::Ok) return eResult;
        }
        if (pScore) tx.Balance(score, pScore);
        return LedgerResult::Ok;
    });
}

std::vector<OpenHold> Ledger::ListOpenHolds(const std::string& strOwner) const {
    std::vector<OpenHold> holds;
    Read([&](Database& db) {
        // Holds that were settled or refunded keep their rows with a balance of 0, hence the
        // condition on the balance.
        Query q(db, "SELECT kind, slot, user, balance FROM accounts WHERE class = ? AND owner = ? AND balance > 0 "
                    "ORDER BY kind, slot, user");
        q.Bind(1, static_cast<int64>(AccountClass::Hold)).Bind(2, strOwner);
        while (q.Step()) {
            OpenHold hold;
            hold.place.wKindID = static_cast<WORD>(q.Int(0));
            hold.place.strOwner = strOwner;
            hold.place.strSlot = q.Text(1);
            hold.dwUserID = static_cast<DWORD>(q.Int(2));
            hold.lAmount = q.Int(3);
            holds.push_back(hold);
        }
    });
    return holds;
}

std::vector<OpenSeat> Ledger::ListOpenSeats(WORD wKindID) const {
    std::vector<OpenSeat> seats;
    Read([&](Database& db) {
        Query q(db, "SELECT user, balance FROM accounts WHERE class = ? AND kind = ? AND balance > 0 ORDER BY user");
        q.Bind(1, static_cast<int64>(AccountClass::Seat)).Bind(2, wKindID);
        while (q.Step()) seats.push_back({static_cast<DWORD>(q.Int(0)), wKindID, q.Int(1)});
    });
    return seats;
}

// Settle, Void and the seats' syncs and returns: one way to apply them, now or when owed.
LedgerResult Ledger::Settle(const HoldPlace& place, const std::vector<SettleEntry>& entries, const std::string& strRef,
                            std::vector<int64>* pScores) {
    // The operation is described as data rather than run as a body, so that the same ApplyLocked
    // can carry it out now, after a retry, or from the journal after a restart.
    OwedGroup op;
    op.strOp = "settle";
    op.place = place;
    op.wKindID = place.wKindID;
    op.entries = entries;
    op.strRef = strRef;
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    const LedgerResult eResult = RunOwedLocked(op);
    // The scores are read under the same lock, so no other write comes between the settlement and
    // its answer; they follow the order of the entries. When the group is only owed they are left
    // alone, since no score has changed yet.
    if (eResult == LedgerResult::Ok && pScores) {
        pScores->clear();
        for (const SettleEntry& entry : entries) pScores->push_back(ScoreLocked(entry.dwUserID, place.wKindID));
    }
    return eResult;
}

LedgerResult Ledger::Void(const HoldPlace& place, const std::vector<DWORD>& users, const std::string& strRef) {
    OwedGroup op;
    op.strOp = "void";
    op.place = place;
    op.wKindID = place.wKindID;
    // The result of 0 is a filler that the void does not read. An empty list of users is not a
    // void of nobody: ApplyLocked takes it as everyone with money held at the place.
    for (DWORD dwUserID : users) op.entries.push_back({dwUserID, 0});
    op.strRef = strRef;
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    return RunOwedLocked(op);
}

LedgerResult Ledger::SeatSync(DWORD dwUserID, WORD wKindID, int64 lSeat, const std::string& strRef) {
    if (lSeat < 0) return LedgerResult::BadAmount;
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    return RunOwedLocked(SeatOp("seat sync", dwUserID, wKindID, lSeat, strRef));
}

LedgerResult Ledger::SeatReturn(DWORD dwUserID, WORD wKindID, int64 lSeat, const std::string& strRef, int64* pScore) {
    // kAsHeld is let past the check for negative amounts: it asks for whatever the ledger has on
    // the seat, without a sync first.
    if (lSeat < 0 && lSeat != kAsHeld) return LedgerResult::BadAmount;
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    const LedgerResult eResult = RunOwedLocked(SeatOp("seat return", dwUserID, wKindID, lSeat, strRef));
    if (eResult == LedgerResult::Ok && pScore) *pScore = ScoreLocked(dwUserID, wKindID);
    return eResult;
}

// The text in pszOp is what ApplyLocked compares with and what the journal stores. A renamed
// operation would have to be known in both and in OwedFromLine, or journals already written would
// be read as damaged.
OwedGroup Ledger::SeatOp(const char* pszOp, DWORD dwUserID, WORD wKindID, int64 lSeat, const std::string& strRef) {
    OwedGroup op;
    op.strOp = pszOp;
    op.dwUserID = dwUserID;
    op.wKindID = wKindID;
    op.lAmount = lSeat;
    op.strRef = strRef;
    return op;
}

// What is owed goes first; a group that cannot be stored is owed after it.
LedgerResult Ledger::RunOwedLocked(OwedGroup op) {
    // The uid is given once, before the first attempt, and kept through the journal and each
    // retry. That is how an attempt whose commit was reported failed but did reach the disk is
    // recognised later.
    op.strUid = NewUidLocked();
    // When an older group still cannot be stored, this one is not even tried: applied ahead of it,
    // it could use money that the older one moves.
    if (!m_Owed.empty() && !DrainLocked()) return OweLocked(op);
    const LedgerResult eResult = ApplyLocked(op);
    // Only a failure of the store is owed. A refusal, such as NotEnough, goes back to the caller
    // as it is and is not retried.
    return eResult == LedgerResult::StoreFailed ? OweLocked(op) : eResult;
}

// Reads through the writer, so the caller must hold the write mutex and sees what was just
// committed. 0 also stands for a score that does not exist.
int64 Ledger::ScoreLocked(DWORD dwUserID, WORD wKindID) {
    Query q(m_Writer, "SELECT balance FROM accounts WHERE class = ? AND user = ? AND kind = ? AND owner = '' AND slot = ''");
    q.Bind(1, static_cast<int64>(AccountClass::Score)).Bind(2, dwUserID).Bind(3, wKindID);
    return q.Step() ? q.Int(0) : 0;
}

namespace {

// A seat brought to lSeat against the house: catches paid in, shots paid out.
LedgerResult SyncSeat(Ledger::Tx& tx, DWORD dwUserID, WORD wKindID, int64 lSeat, const std::string& strRef) {
    // With 500 on the seat, a new amount of 620 moves 120 from the house to the seat, and 450
    // moves 50 from the seat to the house. A seat never used counts as 0 and is made by the move.
    const LedgerAccount seat = LedgerAccount::Seat(dwUserID, wKindID), house = LedgerAccount::House(wKindID);
    int64 lHeld = 0;
    tx.Balance(seat, &lHeld);
    if (lSeat > lHeld) return tx.Move(house, seat, lSeat - lHeld, "catch", strRef);
    if (lSeat < lHeld) return tx.Move(seat, house, lHeld - lSeat, "shot", strRef);
    return LedgerResult::Ok;
}

}  // namespace

// One owed-able group in a transaction of its own, under its uid (a group stored once only).
LedgerResult Ledger::ApplyLocked(const OwedGroup& op) {
    return WriteLocked(
        [&](Tx& tx) {
            {
                // Both tables are asked: a uid may have been stored with its group or set aside as
                // refused, and in either case must not be applied again. Step is false for an
                // error too, so Failed has to be asked before the absence of a row is believed.
                Query stored(tx.Db(), "SELECT 1 FROM transfer_groups WHERE uid = ?1 UNION ALL SELECT 1 FROM refused_owed WHERE uid = ?1");
                stored.Bind(1, op.strUid);
                if (stored.Step()) return LedgerResult::AlreadyDone;
                if (stored.Failed()) return LedgerResult::StoreFailed;
            }
            if (op.strOp == "settle") {
                std::set<DWORD> seen;
                for (const SettleEntry& entry : op.entries) {
                    // A second entry for the same player would find the hold already emptied and
                    // charge its whole loss to the score. INT64_MIN is refused because its size
                    // cannot be negated below.
                    if (!seen.insert(entry.dwUserID).second || entry.lResult == INT64_MIN) return LedgerResult::BadAmount;
                    const LedgerAccount hold = LedgerAccount::Hold(op.place, entry.dwUserID);
                    const LedgerAccount score = LedgerAccount::Score(entry.dwUserID, op.place.wKindID);
                    const LedgerAccount house = LedgerAccount::House(op.place.wKindID);
                    int64 lHeld = 0;
                    tx.Balance(hold, &lHeld);
                    // Net per player: the hold back with the result, the house paying or taking the
                    // difference; a loss beyond the hold from the score.
                    const int64 lResult = entry.lResult;
                    // With 100 held, a result of -30 sends 30 to the house and 70 back to the
                    // score; +50 sends back all 100 and the house adds 50; -130 sends all 100 to
                    // the house and takes 30 more from the score. If that score is short, the
                    // whole group is rolled back, the other players' entries included.
                    const int64 lLost = lResult < 0 ? -lResult : 0;
                    const int64 lToHouse = lLost < lHeld ? lLost : lHeld;
                    const int64 lBack = lHeld - lToHouse;
                    LedgerResult eResult = LedgerResult::Ok;
                    if (lToHouse > 0) eResult = tx.Move(hold, house, lToHouse, "settle", op.strRef);
                    if (eResult == LedgerResult::Ok && lBack > 0) eResult = tx.Move(hold, score, lBack, "settle", op.strRef);
                    if (eResult == LedgerResult::Ok && lResult > 0) eResult = tx.Move(house, score, lResult, "settle", op.strRef);
                    if (eResult == LedgerResult::Ok && lLost > lHeld)
                        eResult = tx.Move(score, house, lLost - lHeld, "settle", op.strRef);
                    if (eResult != LedgerResult::Ok) return eResult;
                }
                return LedgerResult::Ok;
            }
            if (op.strOp == "void") {
                std::vector<DWORD> users;
                for (const SettleEntry& entry : op.entries) users.push_back(entry.dwUserID);
                // The users are collected before any money moves, so the query does not run over
                // balances that the refunds are changing.
                if (users.empty()) {
                    Query q(tx.Db(), "SELECT user FROM accounts WHERE class = ? AND kind = ? AND owner = ? AND slot = ? "
                                     "AND balance > 0 ORDER BY user");
                    q.Bind(1, static_cast<int64>(AccountClass::Hold)).Bind(2, op.place.wKindID);
                    q.Bind(3, op.place.strOwner).Bind(4, op.place.strSlot);
                    while (q.Step()) users.push_back(static_cast<DWORD>(q.Int(0)));
                }
                for (DWORD dwUserID : users) {
                    const LedgerAccount hold = LedgerAccount::Hold(op.place, dwUserID);
                    int64 lHeld = 0;
                    tx.Balance(hold, &lHeld);
                    // A player with nothing held is passed over, so a void that names someone
                    // without a stake does not fail the others' refunds.
                    if (lHeld <= 0) continue;
                    const LedgerResult eResult =
                        tx.Move(hold, LedgerAccount::Score(dwUserID, op.place.wKindID), lHeld, "refund", op.strRef);
                    if (eResult != LedgerResult::Ok) return eResult;
                }
                return LedgerResult::Ok;
            }
            if (op.strOp == "seat sync") return SyncSeat(tx, op.dwUserID, op.wKindID, op.lAmount, op.strRef);
            if (op.strOp == "seat return") {
                if (op.lAmount != kAsHeld) {
                    const LedgerResult eResult = SyncSeat(tx, op.dwUserID, op.wKindID, op.lAmount, op.strRef);
                    if (eResult != LedgerResult::Ok) return eResult;
                }
                const LedgerAccount seat = LedgerAccount::Seat(op.dwUserID, op.wKindID);
                int64 lHeld = 0;
                // Read after the sync, which may have changed it: a seat of 500 returned with 620
                // first gains 120 from the house, then all 620 go to the score. An empty seat
                // needs no move and is Ok, as Move would refuse an amount of zero.
                tx.Balance(seat, &lHeld);
                if (lHeld <= 0) return LedgerResult::Ok;
                return tx.Move(seat, LedgerAccount::Score(op.dwUserID, op.wKindID), lHeld, "return", op.strRef);
            }
            return LedgerResult::BadAmount;
        },
        op.strUid);
}

// ---- what is owed -------------------------------------------------------------------------------

LedgerResult Ledger::OweLocked(const OwedGroup& op) {
    // The journal comes before the queue, so Owed is reported only for what has been written down.
    // If the journal fails as well, the group is not queued and the caller gets StoreFailed: the
    // operation has not happened and will not be retried here.
    if (!AppendJournalLocked(op)) return LedgerResult::StoreFailed;
    m_Owed.push_back(op);
    std::fprintf(stderr, "ledger: %s %s kept owed (%s)\n", op.strOp.c_str(), op.strRef.c_str(), op.strUid.c_str());
    return LedgerResult::Owed;
}

bool Ledger::RetryOwed() {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    return m_Owed.empty() || DrainLocked();
}

std::vector<OwedGroup> Ledger::ListOwed() const {
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    return std::vector<OwedGroup>(m_Owed.begin(), m_Owed.end());
}

// In order; a group stored before (its commit reported failed but done, or applied before a
// crash emptied the journal) is not stored again. A group the ledger refuses now (a loss that
// the score no longer covers) is kept aside in the database, for the audit to show.
bool Ledger::DrainLocked() {
    while (!m_Owed.empty()) {
        const OwedGroup& op = m_Owed.front();
        const LedgerResult eResult = ApplyLocked(op);
        // Stops at the first group the store cannot take, leaving it and those after it queued in
        // order. The journal stays whole until then; after a restart its earlier lines are read
        // again and answered with AlreadyDone where their uid was stored.
        if (eResult == LedgerResult::StoreFailed) return false;
        if (eResult != LedgerResult::Ok && eResult != LedgerResult::AlreadyDone) {
            std::fprintf(stderr, "ledger: owed %s %s refused (%d)\n", op.strOp.c_str(), op.strRef.c_str(),
                         static_cast<int>(eResult));
            // A transaction of its own, as the refused one was rolled back. The uid kept here
            // makes ApplyLocked answer AlreadyDone if the same journal line is read again, so a
            // refused group is not applied later when the score happens to cover it. The group
            // leaves the queue only once this is stored.
            const LedgerResult eKept = WriteLocked(
                [&](Tx& tx) {
                    Query keep(tx.Db(), "INSERT OR IGNORE INTO refused_owed (uid, line, result, time) VALUES (?, ?, ?, ?)");
                    keep.Bind(1, op.strUid).Bind(2, OwedToLine(op)).Bind(3, static_cast<int64>(eResult));
                    keep.Bind(4, static_cast<int64>(tx.Now()));
                    return keep.Run() ? LedgerResult::Ok : LedgerResult::StoreFailed;
                },
                std::string());
            if (eKept != LedgerResult::Ok) return false;
        }
        m_Owed.pop_front();
    }
    // Only now, with the queue empty and each group stored or set aside: a journal emptied earlier
    // would lose the remaining groups in a crash.
    ClearJournalLocked();
    return true;
}

// The group as JSON on a single line. It serves the journal, the refused_owed table and the
// audit's text; OwedFromLine must accept whatever is written here.
std::string OwedToLine(const OwedGroup& op) {
    Json::Value v(Json::objectValue);
    v["uid"] = op.strUid;
    v["op"] = op.strOp;
    v["kind"] = Json::UInt(op.wKindID);
    v["owner"] = op.place.strOwner;
    v["slot"] = op.place.strSlot;
    v["user"] = Json::UInt(op.dwUserID);
    v["amount"] = Json::Int64(op.lAmount);
    Json::Value entries(Json::arrayValue);
    for (const SettleEntry& entry : op.entries) {
        Json::Value e(Json::arrayValue);
        e.append(Json::UInt(entry.dwUserID));
        e.append(Json::Int64(entry.lResult));
        entries.append(e);
    }
    v["entries"] = entries;
    v["ref"] = op.strRef;
    Json::StreamWriterBuilder builder;
    // No indentation means no line breaks between the values, and JSON escapes those inside texts.
    // ReadJournal depends on it, as it splits the file at each newline.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

bool OwedFromLine(const std::string& line, OwedGroup* pOut) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Each field is checked for its type before it is read, and a missing one counts as null and
    // fails. The kind must fit 16 bits, as the cast to WORD would otherwise turn 65537 into kind
    // 1.
    if (!reader->parse(line.data(), line.data() + line.size(), &v, &errors) || !v.isObject()) return false;
    const Json::Value& entries = v["entries"];
    if (!v["uid"].isString() || v["uid"].asString().empty() || !v["op"].isString() || !v["kind"].isUInt() ||
        v["kind"].asUInt() > 0xFFFF || !v["owner"].isString() || !v["slot"].isString() || !v["user"].isUInt() ||
        !v["amount"].isInt64() || !entries.isArray() || !v["ref"].isString())
        return false;
    // Filled on the side and handed over at the end, so *pOut is untouched when the line is
    // refused.
    OwedGroup op;
    op.strUid = v["uid"].asString();
    op.strOp = v["op"].asString();
    if (op.strOp != "settle" && op.strOp != "void" && op.strOp != "seat sync" && op.strOp != "seat return") return false;
    op.wKindID = static_cast<WORD>(v["kind"].asUInt());
    op.place.wKindID = op.wKindID;
    op.place.strOwner = v["owner"].asString();
    op.place.strSlot = v["slot"].asString();
    op.dwUserID = v["user"].asUInt();
    op.lAmount = v["amount"].asInt64();
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        const Json::Value& e = entries[i];
        if (!e.isArray() || e.size() != 2 || !e[0].isUInt() || !e[1].isInt64()) return false;
        op.entries.push_back({e[0].asUInt(), e[1].asInt64()});
    }
    op.strRef = v["ref"].asString();
    *pOut = op;
    return true;
}

// A line per group, appended and synced before the group is reported owed. A line that could
// not be written whole is taken off again: the next one must not glue onto it.
bool Ledger::AppendJournalLocked(const OwedGroup& op) {
    if (m_JournalFault && m_JournalFault()) return false;
    if (m_strPath.empty()) return true;  // in memory: owed for this run only
    const std::string path = JournalPath(m_strPath);
    const std::string line = OwedToLine(op) + "\n";
    // Asked before open, which makes the file: afterwards a new journal could not be told from an
    // old one.
    const bool bNew = access(path.c_str(), F_OK) != 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const off_t start = lseek(fd, 0, SEEK_END);
    size_t done = 0;
    while (start >= 0 && done < line.size()) {
        // A write may take only part of the line, so the rest is written from where it stopped:
        // with 40 of 100 bytes done, the next 60 go to start + 40. An interrupted call is
        // repeated; any other failure, or no progress, ends the loop.
        const ssize_t n = pwrite(fd, line.data() + done, line.size() - done, start + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool bSynced = start >= 0 && done == line.size() && fsync(fd) == 0;
    if (!bSynced && start >= 0 && done > 0 && ftruncate(fd, start) == 0) fsync(fd);
    close(fd);
    if (!bSynced) std::fprintf(stderr, "ledger: %s: an owed group could not be written\n", path.c_str());
    // For a file just made, the folder must be synced too: otherwise a crash could lose its name,
    // and the owed group with it, although the contents were synced.
    return bSynced && (!bNew || SyncFolderOf(path));
}

// A line cut short by a crash was never reported owed: it is left out, and cut off the file of a
// store being served (the next line would glue onto it). Any other line that is not a group is
// damage the ledger does not guess at.
bool Ledger::ReadJournal(bool bCutTorn, std::string* pError) {
    const std::string path = JournalPath(m_strPath);
    std::string text;
    bool bMissing = false;
    // No journal means nothing is owed, which is a success. One that exists but cannot be read is
    // a failure, since groups may be waiting in it.
    if (!ReadWholeFile(path, &text, pError, &bMissing)) return bMissing;
    size_t start = 0;
    // Only lines that end in a newline are taken. Afterwards start is just past the last newline:
    // for "A\nB\nC" it is 4, and the one byte from there on is the line cut short.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        OwedGroup op;
        if (!OwedFromLine(text.substr(start, end - start), &op)) {
            if (pError) *pError = path + ": damaged at byte " + std::to_string(start);
            m_Owed.clear();
            return false;
        }
        m_Owed.push_back(op);
    }
    if (bCutTorn && start < text.size()) {
        std::fprintf(stderr, "ledger: %s: a line cut short at byte %zu is taken off\n", path.c_str(), start);
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool bCut = fd >= 0 && ftruncate(fd, static_cast<off_t>(start)) == 0 && fsync(fd) == 0;
        if (fd >= 0) close(fd);
        if (!bCut) {
            if (pError) *pError = path + ": a line cut short at byte " + std::to_string(start) + " cannot be taken off";
            m_Owed.clear();
            return false;
        }
    }
    return true;
}

// Has the file system set aside blocks for the journal, so that owed groups can still be written
// when the disk has filled up. Failing to get them is reported and nothing more: the journal is
// then appended to without a reserve.
void Ledger::ReserveJournalLocked() {
    if (m_strPath.empty()) return;
    const std::string path = JournalPath(m_strPath);
    const bool bNew = access(path.c_str(), F_OK) != 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    struct stat info;
    // Kept beyond the end of the file: its size, which the readers go by, stays what was written.
    const bool bReserved = fd >= 0 && fstat(fd, &info) == 0 &&
                           fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, info.st_size + kJournalReserve) == 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (bNew && fd >= 0) SyncFolderOf(path);
    if (!bReserved) std::fprintf(stderr, "ledger: %s: no room reserved for owed groups: %s\n", path.c_str(), std::strerror(errno));
}

// Emptied, its reserve kept: the file stays.
void Ledger::ClearJournalLocked() {
    if (m_strPath.empty()) return;
    const std::string path = JournalPath(m_strPath);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    // If this fails the lines stay and are read again at the next start, where the check of the
    // uids tells the groups already stored.
    if (ftruncate(fd, 0) != 0 || fsync(fd) != 0)
        std::fprintf(stderr, "ledger: %s: cannot be emptied: %s\n", path.c_str(), std::strerror(errno));
    close(fd);
    // Truncating can give up the blocks beyond the end as well, so the reserve is asked for again.
    ReserveJournalLocked();
}

// ---- the audit ----------------------------------------------------------------------------------

void AuditDatabase(Database& db, LedgerAudit* pAudit) {
    // Recomputes each balance from the transfers and compares it with the stored one, adding what
    // disagrees to the problems and going on, so one run lists them all. It takes no lock: the
    // caller must own the connection, and should hold a snapshot if writes can happen meanwhile.
    LedgerAudit& audit = *pAudit;
    const auto problem = [&](const std::string& text) {
        audit.bSound = false;
        audit.problems.push_back(text);
    };
    struct Row {
        LedgerAccount account;
        int64 lBalance;
        // The sum of the account's transfers. It has 128 bits because rows are added in whatever
        // order they are read, and a partial sum may pass the 64-bit range even when the final
        // balance fits.
        __int128 moved;
    };
    std::map<int64, Row> rows;
    Query accounts(db, "SELECT id, class, user, kind, owner, slot, balance, limited FROM accounts");
    while (accounts.Step()) {
        Row row{AccountFromRow(accounts, 1), accounts.Int(6), 0};
        if (accounts.Int(7) != (row.account.IsLimited() ? 1 : 0)) problem(row.account.Describe() + ": wrong limit");
        rows[accounts.Int(0)] = row;
    }
    Query transfers(db, "SELECT debit, credit, amount FROM transfers");
    while (transfers.Step()) {
        ++audit.nTransfers;
        const auto from = rows.find(transfers.Int(0)), to = rows.find(transfers.Int(1));
        // A malformed transfer is left out of both sums, so the accounts it moved money on may be
        // reported as well. The number in the message counts the rows as read and is not the
        // transfer's id.
        if (from == rows.end() || to == rows.end() || transfers.Int(2) <= 0) {
            problem("transfer " + std::to_string(audit.nTransfers) + " is malformed");
            continue;
        }
        from->second.moved -= transfers.Int(2);
        to->second.moved += transfers.Int(2);
    }
    Query groups(db, "SELECT count(*) FROM transfer_groups");
    if (groups.Step()) audit.nGroups = static_cast<size_t>(groups.Int(0));
    // Step ends the loops above in the same way for an error as for the last row. Without this
    // check, a table read halfway would be judged as if it were complete.
    if (accounts.Failed() || transfers.Failed() || groups.Failed()) problem("the store cannot be read: " + db.Error());

    __int128 total = 0;
    for (const auto& entry : rows) {
        const Row& row = entry.second;
        ++audit.nAccounts;
        total += row.lBalance;
        audit.classSums[static_cast<int>(row.account.eClass)] += row.lBalance;
        if (row.moved != row.lBalance)
            problem(row.account.Describe() + ": balance " + std::to_string(row.lBalance) + " but its transfers make " +
                    Int128Text(row.moved));
        if (row.account.IsLimited() && row.lBalance < 0)
            problem(row.account.Describe() + ": below zero (" + std::to_string(row.lBalance) + ")");
        // A source goes below zero by what it gave out, so the sign is turned: a balance of -5000
        // means 5000 issued.
        if (row.account.eClass == AccountClass::Source) audit.issued[row.account.strOwner] = -row.lBalance;
        if (row.account.eClass == AccountClass::Hold && row.lBalance > 0) {
            OpenHold hold;
            hold.place.wKindID = row.account.wKindID;
            hold.place.strOwner = row.account.strOwner;
            hold.place.strSlot = row.account.strSlot;
            hold.dwUserID = row.account.dwUserID;
            hold.lAmount = row.lBalance;
            audit.openHolds.push_back(hold);
        }
        if (row.account.eClass == AccountClass::Seat && row.lBalance > 0)
            audit.openSeats.push_back({row.account.dwUserID, row.account.wKindID, row.lBalance});
    }
    // A transfer takes and gives the same amount, so all balances add up to 0. With sources at
    // -1000 and the others at 1010, total is 10 and issued is 1000, and the message gives the
    // others' 1010 as total + issued.
    const __int128 issued = -audit.classSums[static_cast<int>(AccountClass::Source)];
    if (total != 0)
        problem("the sources issued " + Int128Text(issued) + " but the other accounts hold " +
                Int128Text(total + issued));
}

LedgerAudit Ledger::Audit() const {
    LedgerAudit audit;
    Read([&](Database& db) { AuditDatabase(db, &audit); });
    // Fetched after Read has returned, because ListOwed locks the write mutex, which Read itself
    // holds for a store in memory. The owed groups are therefore not part of the snapshot: one
    // stored in between appears in neither the transfers nor this list.
    audit.owed = ListOwed();
    return audit;
}

bool Ledger::CheckIntegrity(std::string* pProblem) const {
    bool bIntact = false;
    Read([&](Database& db) { bIntact = db.CheckIntegrity(pProblem); });
    return bIntact;
}

// Turns the audit into text, one finding per line, with the verdict last. Problems are marked
// VIOLATION, and owed groups are printed as their journal lines.
std::string FormatAudit(const LedgerAudit& audit) {
    std::string text;
    for (const auto& entry : audit.issued) text += "issued by " + entry.first + ": " + std::to_string(entry.second) + "\n";
    __int128 held = 0;
    for (int i = 0; i < kAccountClassCount; ++i) {
        // Sources are listed above as issued and left out here. In a sound ledger the sum that
        // remains equals all that was issued; houses count with their sign, so a house at -200
        // beside scores of 1200 gives 1000.
        if (static_cast<AccountClass>(i) == AccountClass::Source) continue;
        held += audit.classSums[i];
        text += std::string("sum of ") + AccountClassName(static_cast<AccountClass>(i)) + " accounts: " +
                Int128Text(audit.classSums[i]) + "\n";
    }
    text += "held by all but the sources: " + Int128Text(held) + "\n";
    text += "accounts: " + std::to_string(audit.nAccounts) + ", groups: " + std::to_string(audit.nGroups) +
            ", transfers: " + std::to_string(audit.nTransfers) + "\n";
    text += "open holds: " + std::to_string(audit.openHolds.size()) + "\n";
    for (const OpenHold& hold : audit.openHolds)
        text += "  " + LedgerAccount::Hold(hold.place, hold.dwUserID).Describe() + ": " + std::to_string(hold.lAmount) + "\n";
    text += "open seats: " + std::to_string(audit.openSeats.size()) + "\n";
    for (const OpenSeat& seat : audit.openSeats)
        text += "  " + LedgerAccount::Seat(seat.dwUserID, seat.wKindID).Describe() + ": " + std::to_string(seat.lAmount) + "\n";
    text += "owed groups: " + std::to_string(audit.owed.size()) + "\n";
    for (const OwedGroup& op : audit.owed) text += "  " + OwedToLine(op) + "\n";
    for (const std::string& problem : audit.problems) text += "VIOLATION: " + problem + "\n";
    text += audit.bSound ? "sound\n" : "NOT SOUND\n";
    return text;
}

}  // namespace hallserver
