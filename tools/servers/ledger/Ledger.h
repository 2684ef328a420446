// The servers' ledger: every coin our servers keep, and how it moves.
//
// Accounts. Every holder of gold is an account whose balance only transfers change:
//   bank    per user: what the lobby's bank shows;
//   score   per user and game kind: the gold a player plays with in that kind's rooms;
//   hold    per room, table or round, and player: what is at stake in a hand or round;
//   seat    per user and fish kind: what a fish seat has exchanged, as of its last durable point;
//   house   per game kind: the other side of every game (bots play from it; it pays what players
//           win and takes what they lose against the bots and the fish and turntable returns);
//   source  per issuer: purchases, rewards (sign-in, praise, tasks), start grants (a kind's first
//           entry), the import of an older store, adjustments (test fixtures).
// A bank, score, hold or seat is "limited": it never goes below zero, which is checked inside the
// transaction, when the transfer is made, and again by the database itself. The house and the
// sources are not limited: a source's balance is minus what it has issued.
//
// Transfers. A transfer moves an amount from one account to another with a reason (deposit,
// withdraw, gift, stake, settle, catch, exchange, refund, reward, purchase, start grant ...) and
// a reference (table, round, hand, order). Transfers come in groups, and a group is one SQLite
// transaction: applied whole or not at all, and acknowledged only once it is on the disk. A
// transfer is never edited; a mistake is undone by another one. So the sum of all balances is
// always zero, and the audit is a sum: what the sources issued equals the sum of all other
// balances, and no limited account is below zero.
//
// How the rooms use it:
//   A hand at a table (or a round of the hundred-player and turntable games):
//     - each player's stake or bet, when it is accepted: Reserve(place, user, amount) moves it
//       from his score into his hold at the place (the room, the table or round). Refused when
//       the score does not cover it: the room's copy of a score is never what decides.
//       Several bets of one player add up in his hold.
//     - the end: Settle(place, {user, result}...) for all players of the hand in one group: each
//       player's hold comes back to his score with his net result, won from or lost to the house
//       (net over all players, the house's part is what the bots and the banker, when he is the
//       house, won or lost). A loss beyond the hold is taken from the score, never below zero.
//       Bots have no accounts: leave them out; the house stands for them.
//     - a hand that does not end (the table breaks up, the room stops): Void(place) gives every
//       hold of the place back to its player.
//     - at start (after a crash or a restart): ListOpenHolds(owner) lists what the room's places
//       still hold; the room voids (or settles) each.
//   A fish seat:
//     - an exchange: SeatExchange(user, kind, amount) moves gold from the score to the seat;
//     - while playing: SeatSync(user, kind, balance) at least every few seconds: the house pays
//       the seat's gains (catches) or takes its losses (shots) since the last durable point;
//     - leaving: SeatReturn(user, kind, balance) syncs and gives the seat back to the score;
//     - at start: ListOpenSeats(kind) and SeatReturn(user, kind, kAsHeld) for each.
//   Results not yet on holds: AddScore(user, kind, delta) against the house, never below zero.
// Settle, Void, SeatSync and SeatReturn are owed when the store fails: the group is reported as
// not done (Owed), kept in a journal beside the database (appended and synced), and applied,
// in order and before any later group, as soon as the store works again, also after a restart
// (a room's clock calls RetryOwed so that it need not wait for the next group; ListOwed shows
// what a player is still owed).
// Other operations are refused when the store fails (StoreFailed); a refusal for want of gold
// (NotEnough) is not a store failure.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "Database.h"

namespace hallserver {

enum class LedgerResult {
    Ok,
    UnknownUser,
    BadAmount,        // zero, negative, or a gift below the least gift
    NotEnough,        // more than a limited account holds
    TooLarge,         // a balance would pass the largest score
    WrongPassword,    // bank password
    BadPassword,      // a new bank password that is not a digest
    UnknownReceiver,
    SelfReceiver,
    AlreadyDone,      // today's sign-in, praise reward or task reward was taken
    NotFinished,      // a task not finished yet
    UnknownTask,
    UnknownOrder,     // no pay order of that number
    NotServed,        // a game kind that no room serves
    StoreFailed,      // the change could not be stored; nothing changed
    Owed,             // the change could not be stored; it is kept owed and applied later
};

enum class AccountClass { Source = 0, Bank = 1, Score = 2, Hold = 3, Seat = 4, House = 5 };
const int kAccountClassCount = 6;
const char* AccountClassName(AccountClass eClass);

// The sources of gold.
extern const char* const kSourcePurchase;
extern const char* const kSourceReward;
extern const char* const kSourceStartGrant;
extern const char* const kSourceImport;
extern const char* const kSourceAdjustment;

// A room's table or round, where stakes are held: the room that owns it (a name unique among the
// rooms of the process, the same across restarts), its kind and the table or round within it.
struct HoldPlace {
    WORD wKindID = 0;
    std::string strOwner;
    std::string strSlot;
};

struct LedgerAccount {
    AccountClass eClass = AccountClass::Source;
    DWORD dwUserID = 0;      // bank, score, hold, seat
    WORD wKindID = 0;        // score, hold, seat, house
    std::string strOwner;    // hold: the owning room; source: its name
    std::string strSlot;     // hold: the table or round

    static LedgerAccount Bank(DWORD dwUserID);
    static LedgerAccount Score(DWORD dwUserID, WORD wKindID);
    static LedgerAccount Hold(const HoldPlace& place, DWORD dwUserID);
    static LedgerAccount Seat(DWORD dwUserID, WORD wKindID);
    static LedgerAccount House(WORD wKindID);
    static LedgerAccount Source(const char* pszName);
    bool IsLimited() const;
    std::string Describe() const;
};

struct Transfer {
    LedgerAccount from, to;
    int64 lAmount = 0;
    std::string strReason;
    std::string strRef;
};

struct TransferRecord {
    int64 lGroup = 0;
    std::time_t tTime = 0;
    std::string strFrom, strTo;  // the accounts described
    int64 lAmount = 0;
    std::string strReason, strRef;
};

struct SettleEntry {
    DWORD dwUserID = 0;
    int64 lResult = 0;   // won (positive) or lost (negative) in the hand, beside the hold
};

struct OpenHold {
    HoldPlace place;
    DWORD dwUserID = 0;
    int64 lAmount = 0;
};

struct OpenSeat {
    DWORD dwUserID = 0;
    WORD wKindID = 0;
    int64 lAmount = 0;
};

// A group kept owed: what it does and for whom.
struct OwedGroup {
    std::string strUid;
    std::string strOp;  // "settle", "void", "seat sync", "seat return"
    HoldPlace place;    // settle, void
    DWORD dwUserID = 0; // seats
    WORD wKindID = 0;
    int64 lAmount = 0;  // seats: the seat's balance
    std::vector<SettleEntry> entries;  // settle: the results; void: the users (all when empty)
    std::string strRef;
};

struct LedgerAudit {
    bool bSound = true;
    std::vector<std::string> problems;
    std::map<std::string, int64> issued;  // per source: what it issued (minus its balance)
    __int128 classSums[kAccountClassCount] = {};
    size_t nAccounts = 0, nGroups = 0, nTransfers = 0;
    std::vector<OpenHold> openHolds;
    std::vector<OpenSeat> openSeats;
    std::vector<OwedGroup> owed;
};
// The audit's figures as text, a line each.
std::string FormatAudit(const LedgerAudit& audit);

class Ledger {
public:
    static constexpr int64 kAsHeld = -1;  // SeatReturn: the seat as the ledger holds it
    // The version of the database's schema: 1 the ledger's tables and the records', 2 the
    // machines an account logs on from (the account store's).
    // Version 3 added no table: its files are left in rollback mode by a clean close, so that one
    // whose write-ahead log is lost is told (Database::kFirstVersionLeftInRollbackMode). Version 4
    // the table that a served file's logs begin with, so that a log laid over another state of the
    // file is told (Database::kLogBaseSchema).
    static constexpr int kSchemaVersion = 4;

    // recordsSchema: the tables of the records kept beside the money (the account store's), made
    // with the ledger's own in a new database: what each schema version added to the records
    // (the first: the tables of version 1; a version that added none is empty or left out). A
    // ledger used before it is opened lives in memory (nothing kept).
    explicit Ledger(const std::vector<std::string>& recordsSchema = std::vector<std::string>());
    ~Ledger();

    // Opens the ledger's database at path ("" : a private one in memory) to serve it; a missing
    // file is made when bCreate. The file is checked first, and nothing of it is changed when it is
    // refused: SQLite's integrity check must find nothing and the audit must find the ledger sound.
    // Then the journal beside it is read (a last line that a crash cut short, never reported owed,
    // is cut off), a file of an earlier schema version brought to kSchemaVersion (one transaction:
    // every record kept), space for the journal reserved (kJournalReserve), and its owed groups
    // applied when they can be. False, with the reason, when the file is not a store of ours, has a
    // newer schema version or other tables than its version's, is damaged or unsound, its
    // write-ahead log is lost or another's (Database::Open), its journal is damaged, or its upgrade
    // cannot be stored (the file left as it was); the ledger's groups then fail until it is opened
    // again. A served file is in WAL mode, and Close leaves it in rollback mode with its log folded
    // in (Database::Close). The caller holds the store's lock (StoreLock).
    bool Open(const std::string& path, bool bCreate, std::string* pError);
    // The journal's room kept on the disk ahead of need: owed groups can be written when the disk
    // has filled up.
    static constexpr long kJournalReserve = 1 << 20;
    // Opens an existing file to look at it only: what is owed is read, not applied, a file of an
    // earlier schema version is left at it, and nothing of the file changes, its log neither folded
    // in nor removed. A file of ours whose write-ahead log is lost or another's (LogProblemOf) is
    // read as it is, without what the log held: GetLogProblem says so.
    bool OpenForAudit(const std::string& path, std::string* pError);
    // Why the file opened for an audit was read as it is, without the log beside it or without
    // a lost one; empty otherwise.
    std::string GetLogProblem() const;
    // Closes the database; the ledger lives in memory again when used.
    void Close();
    bool IsFile() const;
    // The journal of owed groups kept beside a database file, named after the file's resolved
    // path (ResolvedPath): the same whatever path or link names the file.
    static std::string JournalPath(const std::string& path);

    // ---- the rooms' operations ---------------------------------------------------------------
    LedgerResult Reserve(const HoldPlace& place, DWORD dwUserID, int64 lAmount, const std::string& strRef,
                         int64* pScore = nullptr);
    // pScores: each entry's score afterwards (when done).
    LedgerResult Settle(const HoldPlace& place, const std::vector<SettleEntry>& entries, const std::string& strRef,
                        std::vector<int64>* pScores = nullptr);
    // The holds of the users (every hold of the place when empty) back to their scores.
    LedgerResult Void(const HoldPlace& place, const std::vector<DWORD>& users, const std::string& strRef);
    std::vector<OpenHold> ListOpenHolds(const std::string& strOwner) const;

    LedgerResult SeatExchange(DWORD dwUserID, WORD wKindID, int64 lAmount, const std::string& strRef,
                              int64* pScore = nullptr, int64* pSeat = nullptr);
    LedgerResult SeatSync(DWORD dwUserID, WORD wKindID, int64 lSeat, const std::string& strRef);
    LedgerResult SeatReturn(DWORD dwUserID, WORD wKindID, int64 lSeat, const std::string& strRef,
                            int64* pScore = nullptr);
    std::vector<OpenSeat> ListOpenSeats(WORD wKindID) const;

    // A result against the house, for games whose stakes are not held.
    LedgerResult AddScore(DWORD dwUserID, WORD wKindID, int64 lDelta, const std::string& strRef,
                          int64* pScore = nullptr);
    // The kind's start score from the start grants, once: when the user first enters the kind.
    LedgerResult EnterKind(DWORD dwUserID, WORD wKindID, int64 lStartScore, int64* pScore = nullptr);

    // Applies what is owed now; false when some is still owed.
    bool RetryOwed();
    std::vector<OwedGroup> ListOwed() const;

    // ---- balances, history, audit ------------------------------------------------------------
    // False when the account does not exist (*pBalance 0 then).
    bool GetBalance(const LedgerAccount& account, int64* pBalance) const;
    // The newest transfers from or to the account, newest first.
    std::vector<TransferRecord> GetHistory(const LedgerAccount& account, size_t nMax) const;
    LedgerAudit Audit() const;
    // SQLite's integrity check of the database: true when it finds nothing, else false with the
    // first problem it names.
    bool CheckIntegrity(std::string* pProblem) const;
    // Groups acknowledged so far (the kill test counts them).
    size_t GetGroupCount() const;

    // ---- for the records kept beside the money (the account store) ---------------------------
    // A write transaction: the body's transfers and record changes are committed together, or
    // nothing is when it returns anything but Ok or the commit fails (StoreFailed).
    class Tx {
    public:
        Database& Db() { return m_Db; }
        // A transfer, checked against the balances as the group leaves them so far; refused
        // (NotEnough, TooLarge, UnknownUser for a bank or score never made, BadAmount) otherwise.
        LedgerResult Move(const LedgerAccount& from, const LedgerAccount& to, int64 lAmount, const std::string& strReason,
                          const std::string& strRef);
        // The balance as the group leaves it so far; false (and 0) when the account was never made.
        bool Balance(const LedgerAccount& account, int64* pBalance);
        // Makes an account that does not exist yet (banks and scores are only made so).
        bool Create(const LedgerAccount& account);
        // Marks the kind entered by the user (his score made); false when it was already.
        bool Enter(DWORD dwUserID, WORD wKindID);
        std::time_t Now() const;

    private:
        friend class Ledger;
        Tx(Ledger& ledger, Database& db) : m_Ledger(ledger), m_Db(db) {}
        bool Find(const LedgerAccount& account, int64* pId, int64* pBalance);
        int64 Add(const LedgerAccount& account);
        Ledger& m_Ledger;
        Database& m_Db;
        int64 m_lGroup = 0;    // made with the first transfer
        std::string m_strUid;  // an owed-able group's identity
    };
    LedgerResult Write(const std::function<LedgerResult(Tx&)>& body);
    // A consistent read of the database (its own connection: reads do not wait for a writer's
    // commit to reach the disk).
    void Read(const std::function<void(Database&)>& body) const;

    // ---- faults and time (tests) -------------------------------------------------------------
    // Called at each commit; true makes it fail as a failing disk would. Null: commits work.
    void SetCommitFault(std::function<bool()> fault);
    // Called at each write to the journal of owed groups; true makes it fail as a full disk would.
    void SetJournalFault(std::function<bool()> fault);
    void SetClock(std::function<std::time_t()> clock);

    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

private:
    bool OpenLocked(const std::string& path, bool bCreate, bool bServe, std::string* pError);
    // The integrity check and the audit of a file about to be served; false with the reason.
    bool CheckBeforeServingLocked(std::string* pError);
    // A file of an earlier schema version brought to kSchemaVersion; false with the reason.
    bool UpgradeLocked(std::string* pError);
    // A ledger used before it was opened (or after it was closed) lives in memory.
    void OpenInMemoryLocked();
    LedgerResult WriteLocked(const std::function<LedgerResult(Tx&)>& body, const std::string& strUid);
    static OwedGroup SeatOp(const char* pszOp, DWORD dwUserID, WORD wKindID, int64 lSeat, const std::string& strRef);
    LedgerResult RunOwedLocked(OwedGroup op);
    int64 ScoreLocked(DWORD dwUserID, WORD wKindID);
    LedgerResult ApplyLocked(const OwedGroup& op);
    LedgerResult OweLocked(const OwedGroup& op);
    bool DrainLocked();
    bool AppendJournalLocked(const OwedGroup& op);
    // bCutTorn: a torn last line is cut off the file (a served store; an audit only reads).
    bool ReadJournal(bool bCutTorn, std::string* pError);
    // The journal made when missing and kJournalReserve bytes of the disk kept for it.
    void ReserveJournalLocked();
    void ClearJournalLocked();
    std::string NewUidLocked();

    mutable std::mutex m_WriteMutex;  // the writer connection, the journal, the uid counter
    mutable std::mutex m_ReadMutex;   // the reader connection
    mutable Database m_Writer;
    mutable Database m_Reader;        // unused in memory: reads go to the writer then
    const std::vector<std::string> m_Schema;  // the ledger's tables and the records', per version
    std::string m_strPath;
    bool m_bTried = false;          // an Open was tried since the ledger was made or closed
    std::deque<OwedGroup> m_Owed;
    std::string m_strRunId;
    unsigned long m_nNextUid = 1;
    std::function<std::time_t()> m_Clock;
    std::mutex m_ClockMutex;
    std::function<bool()> m_JournalFault;
};

// OwedGroup in the journal's line format, and back; false for a line that is not one.
std::string OwedToLine(const OwedGroup& op);
bool OwedFromLine(const std::string& line, OwedGroup* pOut);

}  // namespace hallserver
