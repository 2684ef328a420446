// Accounts of our loopback servers, shared by the lobby and the room servers of one process.
//
// Kept in memory; when opened with a file, every change is written back to it at once (a JSON
// document written to a temporary file, synced to the disk, renamed over the old one, and the
// folder synced), so a restart or a crash loses nothing. A change is only reported done once it
// is on the disk: when writing fails, the change is undone and refused (StoreFailed).
// Every operation takes the store's own mutex; the store never calls out while holding it.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BaseTypes.h"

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

enum class LedgerResult {
    Ok,
    UnknownUser,
    BadAmount,        // zero, negative, or a gift below the least gift
    NotEnough,        // more than the game score or the bank balance
    TooLarge,         // the balance would pass the largest score
    WrongPassword,    // bank password
    BadPassword,      // a new bank password that is not a digest
    UnknownReceiver,
    SelfReceiver,
    AlreadyDone,      // today's sign-in, praise reward or task reward was taken
    NotFinished,      // a task not finished yet
    UnknownTask,
    UnknownOrder,     // no pay order of that number
    StoreFailed,      // the change could not be written to the file; nothing changed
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

// Puts the whole text into the file at path so that it survives a crash; false, with a reason in
// *pError, when it may not have.
typedef std::function<bool(const std::string& path, const std::string& text, std::string* pError)> StoreWriter;
// The writer the store uses unless told otherwise: a temporary file beside the path, synced,
// renamed over it, then the folder synced.
bool WriteFileDurably(const std::string& path, const std::string& text, std::string* pError);

class AccountStore {
public:
    // Game score a user gets in a kind he has never played.
    static constexpr int64 kDefaultStartScore = 10000;
    static constexpr DWORD kFirstUserID = 10001;
    static constexpr int64 kMinGiftScore = 100000;
    static constexpr int64 kSignInReward = 5000;
    static constexpr int64 kPraiseReward = 3000;
    static constexpr size_t kMaxGiftRecords = 50;
    static constexpr size_t kMaxPayOrders = 100;

    AccountStore();

    // Reads the accounts from a JSON file; a missing file starts a store with the demo accounts
    // and writes it. Later changes are saved to that file. False, with a reason in *pError, when
    // the file cannot be read or is not a valid store (the file is then left untouched).
    bool Open(const std::string& path, std::string* pError = nullptr);
    // Adds the demo accounts that are missing.
    void AddDemoAccounts();
    // Writes the store to its file; true when saved or when there is no file.
    bool Save(std::string* pError = nullptr) const;
    // Replaces the writer of the file (a test's failing disk); null restores WriteFileDurably.
    void SetWriter(StoreWriter writer);

    // Lobby logon with the digest of the password.
    LogonCheck CheckLogon(const std::string& account, const std::string& passwordMD5, Account* pOut) const;
    // Registration: account 6-16 letters or digits, both digests 32 lower-case hex digits and
    // equal, account not taken. The nickname falls back to the account; face and gender are
    // brought into range. The new account is copied to *pOut.
    RegisterCheck Register(const std::string& account, const std::string& passwordMD5,
                           const std::string& secondPasswordMD5, const std::string& nickName, WORD wFaceID,
                           BYTE cbGender, Account* pOut);
    // Room logon by user id: the digest must match, except that a user who has logged on to the
    // lobby in this process may also present the digest of the empty password (the client
    // forgets the password after a registration).
    LogonCheck CheckRoomLogon(DWORD dwUserID, const std::string& passwordMD5, Account* pOut) const;
    void MarkLobbyLogon(DWORD dwUserID);

    bool FindUser(DWORD dwUserID, Account* pOut) const;
    bool FindAccount(const std::string& account, Account* pOut) const;
    size_t GetAccountCount() const;

    // The user's score in a kind; a kind never played starts with the start score.
    bool GetGameScore(DWORD dwUserID, WORD wKindID, int64* pScore);
    // The setters are false for an unknown user and when the change could not be stored.
    bool SetGameScore(DWORD dwUserID, WORD wKindID, int64 lScore);
    // Adds lDelta to a game score in one step (a bank operation in between is not lost).
    bool AddGameScore(DWORD dwUserID, WORD wKindID, int64 lDelta, int64* pNewScore);
    bool SetBankScore(DWORD dwUserID, int64 lScore);
    void SetStartScore(int64 lScore);

    // ---- the ledger: every operation is one step under the store's lock, saved at once ----
    // The clock of the ledger (days of sign-ins and tasks, times of gifts); local time.
    void SetClock(std::function<std::time_t()> clock);
    bool FindGameID(DWORD dwGameID, Account* pOut) const;
    // Total of the user's game scores.
    bool GetTotalGameScore(DWORD dwUserID, int64* pScore) const;

    bool CheckBankPassword(DWORD dwUserID, const std::string& passMD5) const;
    LedgerResult ChangeBankPassword(DWORD dwUserID, const std::string& oldMD5, const std::string& newMD5);
    // Game score of a kind into the bank, and back (the bank password must match).
    LedgerResult SaveToBank(DWORD dwUserID, WORD wKindID, int64 lAmount, Balance* pOut);
    LedgerResult TakeFromBank(DWORD dwUserID, WORD wKindID, int64 lAmount, const std::string& passMD5,
                              Balance* pOut);
    // Bank score to the user with that game id; both keep the gift record. *pGiverBank is the
    // giver's new balance; *pReceiver the receiver after the gift.
    LedgerResult Gift(DWORD dwUserID, DWORD dwReceiverGameID, int64 lAmount, const std::string& passMD5,
                      int64* pGiverBank, Account* pReceiver);
    // The newest gift records of the user, newest first.
    std::vector<GiftRecord> GetGiftRecords(DWORD dwUserID, size_t nMax) const;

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

    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

private:
    Account* FindUserLocked(DWORD dwUserID);
    const Account* FindUserLocked(DWORD dwUserID) const;
    const Account* FindAccountLocked(const std::string& account) const;
    bool AddDemoAccountsLocked();
    bool AddLocked(const Account& account);
    bool SaveLocked(std::string* pError) const;
    void SaveOrReportLocked() const;
    // A change is made between BeginLocked and CommitLocked; when the store cannot be written,
    // CommitLocked puts back what BeginLocked kept and is false.
    struct Undo {
        bool bKept = false;
        std::vector<Account> accounts;
        DWORD dwNextUserID = 0;
    };
    Undo BeginLocked() const;
    bool CommitLocked(Undo& undo);
    int TodayLocked() const;  // YYYYMMDD
    void CountTaskLocked(Account& account, WORD wTaskID, int nDay);

    mutable std::mutex m_Mutex;
    std::function<std::time_t()> m_Clock;
    std::string m_strPath;
    StoreWriter m_Writer;
    DWORD m_dwNextUserID;
    int64 m_lStartScore;
    std::vector<Account> m_Accounts;
    std::set<DWORD> m_LobbyLogons;
    std::string m_strOrderPrefix;  // of this run's order numbers
    unsigned m_nNextPayOrder = 1;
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
