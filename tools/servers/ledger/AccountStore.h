// Accounts of our loopback servers, shared by the lobby, the room servers and the web host of
// one process: the user records (passwords, nicknames, faces, gifts, sign-ins, tasks, pay orders,
// bank passwords) in tables beside the ledger's (Ledger.h), in one SQLite database.
//
// Every change is one transaction, and every move of money in it one ledger group: a bank
// deposit or withdrawal, a gift, a reward, a pay order's credit, a kind's start grant. A change
// is only reported done once it is on the disk; when it cannot be stored nothing changes and it
// is refused (StoreFailed). Without a file the database lives in memory. Reads use their own
// connection and never wait for a writer's disk.
//
// The store is also the book of the machines each account logs on from (MachineBook), in a table
// of the same database: per account its newest MachineBook::kPerAccount addresses, each with the
// time it was last used, kept across restarts.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "Ledger.h"
#include "MachineBook.h"

namespace hallserver {

// One gift of bank score, kept by both the giver and the receiver.
struct GiftRecord {
    DWORD dwGiverGameID = 0;
    DWORD dwReceiverGameID = 0;
    std::string strGiverNickName;
    std::string strReceiverNickName;
    int64 lAmount = 0;
    WORD wDate[3] = {0, 0, 0};  // year, month, day
    WORD wTime[3] = {0, 0, 0};  // hour, minute, second
};

// Progress of one daily task on the day it was last counted.
struct TaskState {
    int nDay = 0;  // YYYYMMDD
    std::int32_t nProgress = 0;
    bool bClaimed = false;
};

// An order of the web host for a user: its amount of gold goes to the bank once, when the
// store's receipt for it arrives.
struct PayOrder {
    std::string strOrderNum;
    int64 lAmount = 0;
    bool bCredited = false;
};

struct Account {
    DWORD dwUserID = 0;
    DWORD dwGameID = 0;            // the number shown to players
    std::string strAccount;        // 6-16 letters or digits for new registrations
    std::string strPasswordMD5;    // 32 lower-case hex digits, as the client sends it
    std::string strNickName;       // UTF-8, at most 31 bytes
    std::string strSignature;      // UTF-8, at most 31 bytes
    WORD wFaceID = 0;
    BYTE cbGender = 0;
    BYTE cbUserClass = 0;          // 6: nickname drawn in the special style
    int64 lBankScore = 0;
    std::map<WORD, int64> gameScores;  // score per game kind
    std::string strBankPassMD5;        // the bank's own password digest; the logon digest at first
    std::vector<GiftRecord> gifts;     // oldest first, the newest kMaxGiftRecords kept
    std::vector<int> signedDays;       // YYYYMMDD of the sign-ins of the newest month
    int nPraiseDay = 0;                // YYYYMMDD of the last praise reward
    std::map<WORD, TaskState> tasks;
    std::vector<PayOrder> payOrders;   // oldest first, at most kMaxPayOrders
};

// The daily tasks: a task is finished when its count reaches the goal, and its reward can then be
// taken once that day. Counted by the ledger: 1 sign-ins, 2 deposits, 3 gifts.
struct TaskDefinition {
    WORD wTaskID;
    std::int32_t nGoal;
    int64 lReward;
    const char* pszName;
};
extern const TaskDefinition kTasks[];
extern const size_t kTaskCount;

// A task as the player sees it today. Status: 0 in progress, 1 finished (reward available),
// 2 reward taken.
struct TaskView {
    WORD wTaskID = 0;
    BYTE cbStatus = 0;
    std::int32_t nProgress = 0;
    std::int32_t nGoal = 0;
    int64 lReward = 0;
    std::string strName;
};

// One player of the rank lists.
struct RankEntry {
    DWORD dwGameID = 0;
    WORD wFaceID = 0;
    BYTE cbGender = 0;
    std::string strNickName;
    std::string strSignature;
    int64 lBankScore = 0;
    int64 lTotalScore = 0;  // bank and every game
};

// Sign-in calendar of the month of a day.
struct SignInState {
    BYTE cbSigned[31] = {};  // day 1 first
    int nToday = 0;          // day of the month, 1-based
    bool bSignedToday = false;
    bool bPraiseTaken = false;  // the praise reward of that day was taken
};

// Balances after a bank operation: the score in the game kind concerned and the bank.
struct Balance {
    int64 lGameScore = 0;
    int64 lBankScore = 0;
};

// A demo account that a new store starts with.
struct DemoAccount {
    const char* pszAccount;
    const char* pszPassword;
    const char* pszNickName;
};
extern const DemoAccount kDemoAccounts[];
extern const size_t kDemoAccountCount;

enum class LogonCheck { Ok, UnknownAccount, WrongPassword };
enum class RegisterCheck { Ok, BadAccount, BadPassword, AccountTaken, StoreFailed };

class AccountStore : public MachineBook {
public:
    // Game score a user gets in a kind he has never played, when he first enters it.
    static constexpr int64 kDefaultStartScore = 10000;
    static constexpr DWORD kFirstUserID = 10001;
    static constexpr int64 kMinGiftScore = 100000;
    static constexpr int64 kSignInReward = 5000;
    static constexpr int64 kPraiseReward = 3000;
    static constexpr size_t kMaxGiftRecords = 50;
    static constexpr size_t kMaxPayOrders = 100;

    // In memory, empty (AddDemoAccounts or Open fill it).
    AccountStore();

    // Opens the database at path. A missing file is made, built whole in memory and put in place at
    // once (an empty or half-made file is never left at the path): from the JSON store at
    // importPath when that file exists (every account, balance, gift, task and order, in one
    // transaction, the balances issued by the import source; the JSON file is then renamed aside,
    // never deleted), else with the demo accounts. A file of an earlier schema version is brought
    // to this one's (Ledger::Open). False, with a reason in *pError, when the file is not a store
    // of ours (an empty file is none), is damaged or its ledger unsound (Ledger::Open), has more
    // than one name, has lost its write-ahead log or has another's beside it (Database::Open), or
    // the JSON store is not valid (both are then left untouched), when another process serves the
    // store (*pServed set then): its lock (StoreLock, on the database file whatever path names it)
    // is taken before anything else and kept while the store lives, and when the path names a file
    // kept beside a database (its log, journal or lock file) or, for a new store, files of another
    // database of that name are there, or when the file where its lock file would be is not one
    // (StoreLock::Take). A refused start leaves nothing it made behind, and removes nothing it did
    // not make. A journal of owed groups that an earlier version kept beside a link to the file
    // (named after the link) refuses the store until a person adds it to the file's own.
    bool Open(const std::string& path, std::string* pError = nullptr, const std::string& importPath = std::string(),
              bool* pServed = nullptr);
    // The name a JSON store is kept under once imported.
    static std::string ImportedName(const std::string& importPath);
    // The audit of the store at path, looked at only (what is owed is listed, not applied; nothing
    // of the file changes), with SQLite's integrity check: a damaged file is not sound, nor one
    // whose write-ahead log is lost or another's (the server refuses it), whose figures are then
    // the file's alone.
    static bool AuditFile(const std::string& path, LedgerAudit* pOut, std::string* pError);
    // Adds the demo accounts that are missing.
    void AddDemoAccounts();

    // The ledger under the store: the rooms' holds, seats and results, the audit.
    Ledger& GetLedger() { return m_Ledger; }
    const Ledger& GetLedger() const { return m_Ledger; }
    // Fault injection (a test's failing disk): true makes that commit fail. Null: commits work.
    void SetCommitFault(std::function<bool()> fault);
    // The same for the writes of the journal of owed groups (a full disk fails both).
    void SetJournalFault(std::function<bool()> fault);

    // ---- the machines an account logs on from (MachineBook) ----
    // A read of this process's machines not stored, then of the table.
    bool IsKnownMachine(DWORD dwUserID, uint32_t dwAddress) const override;
    // Written only when the machine is new to the account, or was last written more than
    // kMachineRefresh ago (its place among the account's newest); the account's oldest beyond
    // kPerAccount go with it. A write that cannot be stored keeps the machine known in memory
    // until the process ends (the newest kPerAccount of each account), and is tried again at the
    // account's next logon from it.
    void RememberMachine(DWORD dwUserID, uint32_t dwAddress) override;
    static constexpr std::time_t kMachineRefresh = 24 * 60 * 60;

    // Lobby logon with the digest of the password.
    LogonCheck CheckLogon(const std::string& account, const std::string& passwordMD5, Account* pOut) const;
    // Registration: account 6-16 letters or digits, both digests 32 lower-case hex digits and
    // equal, account not taken. The nickname falls back to the account; face and gender are
    // brought into range. The new account is copied to *pOut.
    RegisterCheck Register(const std::string& account, const std::string& passwordMD5,
                           const std::string& secondPasswordMD5, const std::string& nickName, WORD wFaceID,
                           BYTE cbGender, Account* pOut);
    bool FindUser(DWORD dwUserID, Account* pOut) const;
    bool FindAccount(const std::string& account, Account* pOut) const;
    size_t GetAccountCount() const;

    // The user's score in a kind; 0 for a kind he never entered. False for an unknown user.
    bool GetGameScore(DWORD dwUserID, WORD wKindID, int64* pScore) const;
    // A room logon in the kind: the first one grants the start score (from the start grants);
    // *pScore is the score then.
    LedgerResult EnterKind(DWORD dwUserID, WORD wKindID, int64* pScore);
    // Test fixtures: the score or bank made exactly lScore (not below zero) by an adjustment
    // from the adjustment source; a score so set counts as entered. False for an unknown user,
    // a negative score and when it could not be stored.
    bool SetGameScore(DWORD dwUserID, WORD wKindID, int64 lScore);
    bool SetBankScore(DWORD dwUserID, int64 lScore);
    // A game's result in one step against the house (a bank operation in between is not lost);
    // never below zero. False when refused or not stored.
    bool AddGameScore(DWORD dwUserID, WORD wKindID, int64 lDelta, int64* pNewScore);
    void SetStartScore(int64 lScore);
    // The kinds that rooms serve: the bank moves only their scores.
    void SetServedKinds(const std::set<WORD>& kinds);

    // ---- the user services ----
    // The clock of the ledger (days of sign-ins and tasks, times of gifts); local time.
    void SetClock(std::function<std::time_t()> clock);
    bool FindGameID(DWORD dwGameID, Account* pOut) const;
    // Total of the user's game scores.
    bool GetTotalGameScore(DWORD dwUserID, int64* pScore) const;

    bool CheckBankPassword(DWORD dwUserID, const std::string& passMD5) const;
    LedgerResult ChangeBankPassword(DWORD dwUserID, const std::string& oldMD5, const std::string& newMD5);
    // Game score of a served kind into the bank, and back (the bank password must match); the
    // held gold is not the score's, so the bank never takes it.
    LedgerResult SaveToBank(DWORD dwUserID, WORD wKindID, int64 lAmount, Balance* pOut);
    LedgerResult TakeFromBank(DWORD dwUserID, WORD wKindID, int64 lAmount, const std::string& passMD5,
                              Balance* pOut);
    // Bank score to the user with that game id; both keep the gift record. *pGiverBank is the
    // giver's new balance; *pReceiver the receiver after the gift.
    LedgerResult Gift(DWORD dwUserID, DWORD dwReceiverGameID, int64 lAmount, const std::string& passMD5,
                      int64* pGiverBank, Account* pReceiver);
    // The newest gift records of the user, newest first.
    std::vector<GiftRecord> GetGiftRecords(DWORD dwUserID, size_t nMax) const;
    // What the start grants of the kinds he entered and the rewards (sign-in, praise, tasks) gave
    // the user in all; 0 for an unknown user.
    int64 GetGrantedTotal(DWORD dwUserID) const;

    bool GetSignIn(DWORD dwUserID, SignInState* pOut) const;
    LedgerResult SignIn(DWORD dwUserID, int64* pBank);
    LedgerResult TakePraiseReward(DWORD dwUserID, int64* pBank);
    bool GetTasks(DWORD dwUserID, std::vector<TaskView>* pOut) const;
    LedgerResult TakeTaskReward(DWORD dwUserID, WORD wTaskID, int64* pBank);

    std::vector<RankEntry> GetRankEntries() const;

    // Pay orders of the web host. A new order of the amount for the user: its number, unique
    // within the store; the empty text for an unknown user or an amount that is not positive
    // (*pResult UnknownUser or BadAmount) and when it could not be stored (StoreFailed).
    std::string AddPayOrder(DWORD dwUserID, int64 lAmount, LedgerResult* pResult = nullptr);
    // Credits the order's amount, which must equal lAmount (what the receipt paid for), to its
    // user's bank. Ok: credited now; AlreadyDone: credited before, nothing changes; UnknownOrder;
    // BadAmount: the amounts differ; TooLarge. *pUserID and *pBank: the order's user and his bank.
    LedgerResult CreditPayOrder(const std::string& orderNum, int64 lAmount, DWORD* pUserID, int64* pBank);
    // The user an order was made for; 0 for an unknown order.
    DWORD GetPayOrderUser(const std::string& orderNum) const;

    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

private:
    bool OpenLocked(const std::string& path, std::string* pError, const std::string& importPath);
    // A new store, from the JSON store at importPath when that file exists, else with the demo
    // accounts, built in memory and put in place at path by the store's lock.
    bool Build(const std::string& path, const std::string& importPath, std::string* pError);
    int Today() const;  // YYYYMMDD
    std::time_t Now() const;
    bool IsServed(WORD wKindID) const;
    int64 StartScore() const;

    StoreLock m_Lock;  // before the ledger: released after it has closed
    Ledger m_Ledger;
    // The clock, the start score, the served kinds, the order numbers, the machines not stored.
    mutable std::mutex m_Mutex;
    std::function<std::time_t()> m_Clock;
    int64 m_lStartScore = kDefaultStartScore;
    std::set<WORD> m_ServedKinds;
    std::string m_strOrderPrefix;  // of this run's order numbers
    unsigned m_nNextPayOrder = 1;
    // Machines whose write could not be stored, per account, oldest first (at most kPerAccount).
    std::map<DWORD, std::vector<uint32_t>> m_UnstoredMachines;
};

// Text helpers shared by the servers.
// The text of a fixed-size field: up to its first NUL, within nSize bytes.
std::string ReadFixedText(const BYTE* pData, size_t nSize);
// At most nMaxBytes bytes of a UTF-8 text, never cutting a character.
std::string TruncateUtf8(const std::string& text, size_t nMaxBytes);
// 32 lower-case hexadecimal digits.
bool IsPasswordDigest(const std::string& text);
std::string PasswordDigest(const std::string& password);

}  // namespace hallserver
