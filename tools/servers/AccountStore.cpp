/*
 * Keeps player accounts in memory, checks logons against them and mirrors them to a JSON file. A
 * public operation takes m_Mutex and then works through helpers whose names end in Locked; these
 * expect the lock to be held and must not take it again, as std::mutex is not recursive. Open
 * fills the list and sets the path; without a path a save does nothing and counts as successful.
 * Account changes are made in m_Accounts first, then the whole store is written out. Callers
 * receive copies of an Account, so they hold no pointer into the list.
 */
#include "AccountStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <json/json.h>

#include "MD5.h"

namespace hallserver {

const DemoAccount kDemoAccounts[] = {
    {"demo01", "123456", "演示玩家一"},
    {"demo02", "123456", "演示玩家二"},
    {"demo03", "123456", "演示玩家三"},
};
const size_t kDemoAccountCount = sizeof(kDemoAccounts) / sizeof(kDemoAccounts[0]);

namespace {

const size_t kMaxTextBytes = 31;  // texts travel in 32-byte fields
const int64 kDemoBankScore = 100000;
// Added to the user id to form the game id: user 10001 gets 510001.
const DWORD kGameIDOffset = 500000;

// Length counts bytes and the ranges are plain ASCII, so a multi-byte UTF-8 character is refused
// whatever the locale. Only Register applies this rule; Open accepts any name of 1 to 31 bytes.
bool IsAccountName(const std::string& account) {
    if (account.size() < 6 || account.size() > 16) return false;
    for (char ch : account) {
        const bool bLetter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        const bool bDigit = ch >= '0' && ch <= '9';
        if (!bLetter && !bDigit) return false;
    }
    return true;
}

std::string PathError(const std::string& path, const std::string& what) { return path + ": " + what; }

}  // namespace

// A field filled to its last byte has no NUL, so the bound nSize ends the scan and all nSize bytes
// are returned.
std::string ReadFixedText(const BYTE* pData, size_t nSize) {
    const char* p = reinterpret_cast<const char*>(pData);
    size_t n = 0;
    while (n < nSize && p[n] != '\0') ++n;
    return std::string(p, n);
}

std::string TruncateUtf8(const std::string& text, size_t nMaxBytes) {
    if (text.size() <= nMaxBytes) return text;
    // text[n] is the first byte to be dropped. With eleven 3-byte characters (33 bytes) and a
    // limit of 31, text[31] is the middle byte of the last character, so n steps back to 30 and
    // ten whole characters remain.
    size_t n = nMaxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Upper-case digits are refused because digests are compared as plain strings, where "AB" and "ab"
// would differ.
bool IsPasswordDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (char ch : text)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

std::string PasswordDigest(const std::string& password) {
    // 32 digits and the closing NUL. The digits have to be lower case, or Open would refuse the
    // demo accounts that were saved with this digest.
    char szDigest[33];
    MD5String(password.c_str(), szDigest);
    return szDigest;
}

AccountStore::AccountStore() : m_dwNextUserID(kFirstUserID), m_lStartScore(kDefaultStartScore) {}

// Everything is parsed into local variables and moved into the members at the end, so a file that
// is refused leaves the accounts already in memory as they were.
bool AccountStore::Open(const std::string& path, std::string* pError) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // Only a missing file may start a new store. Any other failure, such as denied access,
        // must not, or the save that follows could replace existing accounts with the demo ones.
        if (errno != ENOENT) {
            if (pError) *pError = PathError(path, std::strerror(errno));
            return false;
        }
        // No file yet: a new store with the demo accounts.
        m_strPath = path;
        // The path has to be set before this, because SaveLocked writes nothing while it is empty.
        AddDemoAccountsLocked();
        return SaveLocked(pError);
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so the error flag tells them
    // apart. It must be read before fclose ends the stream.
    const bool bReadError = std::ferror(file) != 0;
    std::fclose(file);
    if (bReadError) {
        if (pError) *pError = PathError(path, "cannot be read");
        return false;
    }

    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string strErrors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &strErrors)) {
        if (pError) *pError = PathError(path, "not valid JSON: " + strErrors);
        return false;
    }
    // isObject comes first because looking up a name in a JSON value of another type is an error
    // in JsonCpp.
    if (!root.isObject() || !root["accounts"].isArray()) {
        if (pError) *pError = PathError(path, "no \"accounts\" list");
        return false;
    }

    std::vector<Account> loaded;
    DWORD dwNextUserID = kFirstUserID;
    const Json::Value& list = root["accounts"];
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& item = list[i];
        const std::string where = "account " + std::to_string(i) + ": ";
        // The type tests stand before the conversions they guard, since asUInt and asString throw
        // on values they cannot convert. An over-long account name is refused rather than cut: a
        // shortened name could no longer be used to log on or might match another account.
        if (!item.isObject() || !item["user_id"].isUInt() || item["user_id"].asUInt() == 0 ||
            !item["account"].isString() || item["account"].asString().empty() ||
            item["account"].asString().size() > kMaxTextBytes || !item["password_md5"].isString() ||
            !IsPasswordDigest(item["password_md5"].asString())) {
            if (pError) *pError = PathError(path, where + "needs user_id, account and password_md5");
            return false;
        }
        Account account;
        account.dwUserID = item["user_id"].asUInt();
        // From here on the fields are optional: a missing value or one of the wrong type gets a
        // default instead of failing the file.
        account.dwGameID = item["game_id"].isUInt() ? item["game_id"].asUInt() : account.dwUserID + kGameIDOffset;
        account.strAccount = item["account"].asString();
        account.strPasswordMD5 = item["password_md5"].asString();
        account.strNickName = TruncateUtf8(item["nickname"].isString() ? item["nickname"].asString()
                                                                       : account.strAccount,
                                           kMaxTextBytes);
        account.strSignature = TruncateUtf8(item["signature"].isString() ? item["signature"].asString() : "",
                                            kMaxTextBytes);
        // Wraps into 0 to 11, so a stored 13 becomes 1. Register limits a high face to 11 instead.
        account.wFaceID = static_cast<WORD>(item["face"].isUInt() ? item["face"].asUInt() % 12 : 0);
        account.cbGender = static_cast<BYTE>(item["gender"].isUInt() && item["gender"].asUInt() == 1 ? 1 : 0);
        account.cbUserClass = static_cast<BYTE>(item["class"].isUInt() ? item["class"].asUInt() & 0xFF : 0);
        account.lBankScore = item["bank"].isInt64() ? item["bank"].asInt64() : 0;
        const Json::Value& scores = item["scores"];
        if (scores.isObject()) {
            for (const std::string& key : scores.getMemberNames()) {
                char* pEnd = nullptr;
                // The whole key must be a number: for "20x" pEnd stops at the x and the entry is
                // refused. An empty key also leaves pEnd at a NUL, hence its own test. The limit
                // 0xFFFF keeps the cast to WORD from folding two kinds into one.
                const unsigned long kind = std::strtoul(key.c_str(), &pEnd, 10);
                if (key.empty() || *pEnd != '\0' || kind > 0xFFFF || !scores[key].isInt64()) {
                    if (pError) *pError = PathError(path, where + "bad score entry \"" + key + "\"");
                    return false;
                }
                account.gameScores[static_cast<WORD>(kind)] = scores[key].asInt64();
            }
        }
        // Lookups return the first match, so a second entry with the same id or name could never
        // be reached by it. Names are compared with case.
        for (const Account& other : loaded) {
            if (other.dwUserID == account.dwUserID || other.strAccount == account.strAccount) {
                if (pError) *pError = PathError(path, where + "user id or account given twice");
                return false;
            }
        }
        // Stays one above the highest id read: ids 10001 and 10005 give 10006.
        if (account.dwUserID >= dwNextUserID) dwNextUserID = account.dwUserID + 1;
        loaded.push_back(account);
    }
    // The stored counter may raise the next id but not lower it, so a file with an outdated
    // counter cannot lead to an id already in use.
    if (root["next_user_id"].isUInt() && root["next_user_id"].asUInt() > dwNextUserID)
        dwNextUserID = root["next_user_id"].asUInt();

    // Nothing below can fail, so the new state is taken over as a whole. A file without
    // start_score leaves the current start score in place.
    m_Accounts.swap(loaded);
    m_dwNextUserID = dwNextUserID;
    if (root["start_score"].isInt64()) m_lStartScore = root["start_score"].asInt64();
    m_strPath = path;
    return true;
}

void AccountStore::AddDemoAccounts() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The file is rewritten only if an account was really added.
    if (AddDemoAccountsLocked()) SaveOrReportLocked();
}

bool AccountStore::Save(std::string* pError) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SaveLocked(pError);
}

LogonCheck AccountStore::CheckLogon(const std::string& account, const std::string& passwordMD5,
                                    Account* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindAccountLocked(account);
    if (!pAccount) return LogonCheck::UnknownAccount;
    if (pAccount->strPasswordMD5 != passwordMD5) return LogonCheck::WrongPassword;
    // *pOut is written only on Ok; after a refusal it keeps what the caller had in it.
    if (pOut) *pOut = *pAccount;
    return LogonCheck::Ok;
}

RegisterCheck AccountStore::Register(const std::string& account, const std::string& passwordMD5,
                                     const std::string& secondPasswordMD5, const std::string& nickName,
                                     WORD wFaceID, BYTE cbGender, Account* pOut) {
    // These checks use the arguments alone, so they run before the lock is taken.
    if (!IsAccountName(account)) return RegisterCheck::BadAccount;
    if (!IsPasswordDigest(passwordMD5) || passwordMD5 != secondPasswordMD5) return RegisterCheck::BadPassword;

    // One lock covers the name check, the choice of the id and the insertion, so two simultaneous
    // registrations cannot get the same name or id.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (FindAccountLocked(account)) return RegisterCheck::AccountTaken;
    Account created;
    created.dwUserID = m_dwNextUserID;
    created.dwGameID = m_dwNextUserID + kGameIDOffset;
    created.strAccount = account;
    created.strPasswordMD5 = passwordMD5;
    const std::string nick = TruncateUtf8(nickName, kMaxTextBytes);
    // Tested after truncation, so the fallback also covers a nickname of which nothing is left.
    created.strNickName = nick.empty() ? account : nick;
    // The client draws 0-11, and rarely 12 (single-precision rounding): keep it a valid face.
    created.wFaceID = static_cast<WORD>(wFaceID > 11 ? 11 : wFaceID);
    created.cbGender = cbGender == 1 ? 1 : 0;
    AddLocked(created);
    // A failed save is only reported on stderr; the account exists in memory and the result is
    // still Ok.
    SaveOrReportLocked();
    if (pOut) *pOut = created;
    return RegisterCheck::Ok;
}

// Looks up by user id, not by name, and like CheckLogon fills *pOut only on Ok.
LogonCheck AccountStore::CheckRoomLogon(DWORD dwUserID, const std::string& passwordMD5, Account* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return LogonCheck::UnknownAccount;
    const bool bMatch = pAccount->strPasswordMD5 == passwordMD5;
    const bool bForgotten = m_LobbyLogons.count(dwUserID) != 0 && passwordMD5 == PasswordDigest("");
    if (!bMatch && !bForgotten) return LogonCheck::WrongPassword;
    if (pOut) *pOut = *pAccount;
    return LogonCheck::Ok;
}

void AccountStore::MarkLobbyLogon(DWORD dwUserID) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The set is not part of the saved file, so a mark lasts no longer than this store object.
    // Marking a user twice changes nothing.
    m_LobbyLogons.insert(dwUserID);
}

bool AccountStore::FindUser(DWORD dwUserID, Account* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindUserLocked(dwUserID);
    if (pAccount && pOut) *pOut = *pAccount;
    return pAccount != nullptr;
}

bool AccountStore::FindAccount(const std::string& account, Account* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindAccountLocked(account);
    if (pAccount && pOut) *pOut = *pAccount;
    return pAccount != nullptr;
}

size_t AccountStore::GetAccountCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Accounts.size();
}

// Not const, because the first query for a kind stores the start score as the user's own score and
// saves it. A later SetStartScore therefore does not change what this user has in that kind.
bool AccountStore::GetGameScore(DWORD dwUserID, WORD wKindID, int64* pScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    auto it = pAccount->gameScores.find(wKindID);
    if (it == pAccount->gameScores.end()) {
        it = pAccount->gameScores.emplace(wKindID, m_lStartScore).first;
        SaveOrReportLocked();
    }
    if (pScore) *pScore = it->second;
    return true;
}

bool AccountStore::SetGameScore(DWORD dwUserID, WORD wKindID, int64 lScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    // Creates the entry if the kind is new, so the start score is then not applied to it.
    pAccount->gameScores[wKindID] = lScore;
    SaveOrReportLocked();
    return true;
}

bool AccountStore::SetBankScore(DWORD dwUserID, int64 lScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    pAccount->lBankScore = lScore;
    SaveOrReportLocked();
    return true;
}

void AccountStore::SetStartScore(int64 lScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Does not save by itself; the value reaches the file with the next save.
    m_lStartScore = lScore;
}

// The pointer goes into m_Accounts and is valid only while the lock is held and nothing is added,
// since push_back may move the elements.
Account* AccountStore::FindUserLocked(DWORD dwUserID) {
    for (Account& account : m_Accounts)
        if (account.dwUserID == dwUserID) return &account;
    return nullptr;
}

const Account* AccountStore::FindUserLocked(DWORD dwUserID) const {
    for (const Account& account : m_Accounts)
        if (account.dwUserID == dwUserID) return &account;
    return nullptr;
}

const Account* AccountStore::FindAccountLocked(const std::string& account) const {
    for (const Account& item : m_Accounts)
        if (item.strAccount == account) return &item;
    return nullptr;
}

bool AccountStore::AddDemoAccountsLocked() {
    bool bAdded = false;
    for (size_t i = 0; i < kDemoAccountCount; ++i) {
        // Skipping names already present makes repeated calls harmless and keeps the password and
        // scores of an existing account.
        if (FindAccountLocked(kDemoAccounts[i].pszAccount)) continue;
        Account account;
        account.dwUserID = m_dwNextUserID;
        account.dwGameID = m_dwNextUserID + kGameIDOffset;
        account.strAccount = kDemoAccounts[i].pszAccount;
        account.strPasswordMD5 = PasswordDigest(kDemoAccounts[i].pszPassword);
        account.strNickName = kDemoAccounts[i].pszNickName;
        account.wFaceID = static_cast<WORD>(i);
        account.lBankScore = kDemoBankScore;
        // AddLocked must stand on the left: with bAdded first, the short circuit would skip every
        // demo account after the first one added.
        bAdded = AddLocked(account) || bAdded;
    }
    return bAdded;
}

bool AccountStore::AddLocked(const Account& account) {
    if (FindUserLocked(account.dwUserID) || FindAccountLocked(account.strAccount)) return false;
    m_Accounts.push_back(account);
    // Moves the counter past the new id, so the next Register or demo account gets a fresh one.
    if (account.dwUserID >= m_dwNextUserID) m_dwNextUserID = account.dwUserID + 1;
    return true;
}

// Writes the complete store each time. The keys and value types must match what Open reads, or the
// next start would refuse the file or fall back to defaults.
bool AccountStore::SaveLocked(std::string* pError) const {
    if (m_strPath.empty()) return true;
    Json::Value root(Json::objectValue);
    root["next_user_id"] = Json::UInt(m_dwNextUserID);
    root["start_score"] = Json::Int64(m_lStartScore);
    Json::Value& list = root["accounts"] = Json::Value(Json::arrayValue);
    for (const Account& account : m_Accounts) {
        Json::Value item(Json::objectValue);
        item["user_id"] = Json::UInt(account.dwUserID);
        item["game_id"] = Json::UInt(account.dwGameID);
        item["account"] = account.strAccount;
        item["password_md5"] = account.strPasswordMD5;
        item["nickname"] = account.strNickName;
        item["signature"] = account.strSignature;
        item["face"] = Json::UInt(account.wFaceID);
        item["gender"] = Json::UInt(account.cbGender);
        item["class"] = Json::UInt(account.cbUserClass);
        item["bank"] = Json::Int64(account.lBankScore);
        Json::Value scores(Json::objectValue);
        // JSON member names are strings, so kind 2010 is stored under "2010" and turned back into
        // a number by Open.
        for (const auto& entry : account.gameScores) scores[std::to_string(entry.first)] = Json::Int64(entry.second);
        item["scores"] = scores;
        list.append(item);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, root) + "\n";

    // Lies beside the real file, so the rename stays within one directory.
    const std::string temp = m_strPath + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        if (pError) *pError = PathError(temp, std::strerror(errno));
        return false;
    }
    const bool bWritten = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose writes out buffered data and can fail even when fwrite did not, so its result counts
    // too. It is called on its own line so that the file is also closed after a short write.
    const bool bClosed = std::fclose(file) == 0;
    // The order matters: rename runs only after a complete write and close, so a partial file does
    // not replace the good one.
    if (!bWritten || !bClosed || std::rename(temp.c_str(), m_strPath.c_str()) != 0) {
        if (pError) *pError = PathError(m_strPath, "cannot be written");
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// For changes whose callers get no save error. The change in memory stands and is written again
// with the next save.
void AccountStore::SaveOrReportLocked() const {
    std::string error;
    if (!SaveLocked(&error)) std::fprintf(stderr, "account store not saved: %s\n", error.c_str());
}

}  // namespace hallserver
