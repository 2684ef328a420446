// Accounts of our loopback servers, shared by the lobby and the room servers of one process.
//
// Kept in memory; when opened with a file, every change is written back to it at once (a JSON
// document written to a temporary file and renamed over the old one), so a restart loses nothing.
// Every operation takes the store's own mutex; the store never calls out while holding it.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BaseTypes.h"

namespace hallserver {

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
enum class RegisterCheck { Ok, BadAccount, BadPassword, AccountTaken };

class AccountStore {
public:
    // Game score a user gets in a kind he has never played.
    static constexpr int64 kDefaultStartScore = 10000;
    static constexpr DWORD kFirstUserID = 10001;

    AccountStore();

    // Reads the accounts from a JSON file; a missing file starts a store with the demo accounts
    // and writes it. Later changes are saved to that file. False, with a reason in *pError, when
    // the file cannot be read or is not a valid store (the file is then left untouched).
    bool Open(const std::string& path, std::string* pError = nullptr);
    // Adds the demo accounts that are missing.
    void AddDemoAccounts();
    // Writes the store to its file; true when saved or when there is no file.
    bool Save(std::string* pError = nullptr) const;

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
    bool SetGameScore(DWORD dwUserID, WORD wKindID, int64 lScore);
    bool SetBankScore(DWORD dwUserID, int64 lScore);
    void SetStartScore(int64 lScore);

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

    mutable std::mutex m_Mutex;
    std::string m_strPath;
    DWORD m_dwNextUserID;
    int64 m_lStartScore;
    std::vector<Account> m_Accounts;
    std::set<DWORD> m_LobbyLogons;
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
