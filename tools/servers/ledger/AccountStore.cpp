#include "AccountStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <json/json.h>

#include "MD5.h"

namespace hallserver {

const DemoAccount kDemoAccounts[] = {
    {"demo01", "123456", "演示玩家一"},
    {"demo02", "123456", "演示玩家二"},
    {"demo03", "123456", "演示玩家三"},
};
const size_t kDemoAccountCount = sizeof(kDemoAccounts) / sizeof(kDemoAccounts[0]);

const TaskDefinition kTasks[] = {
    {1, 1, 1000, "每日签到"},
    {2, 3, 2000, "存入银行三次"},
    {3, 1, 3000, "赠送好友金豆"},
};
const size_t kTaskCount = sizeof(kTasks) / sizeof(kTasks[0]);

namespace {

const size_t kMaxTextBytes = 31;  // texts travel in 32-byte fields
const int64 kDemoBankScore = 100000;
const DWORD kGameIDOffset = 500000;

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

const int64 kMaxScore = INT64_MAX;

// a + b when it stays within the range of a score.
bool AddScore(int64 a, int64 b, int64* pSum) {
    if (b > 0 && a > kMaxScore - b) return false;
    if (b < 0 && a < INT64_MIN - b) return false;
    *pSum = a + b;
    return true;
}

struct tm LocalTime(std::time_t t) {
    struct tm parts;
    std::memset(&parts, 0, sizeof(parts));
    localtime_r(&t, &parts);
    return parts;
}

int DayNumber(const struct tm& parts) { return (parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday; }

const TaskDefinition* FindTask(WORD wTaskID) {
    for (size_t i = 0; i < kTaskCount; ++i)
        if (kTasks[i].wTaskID == wTaskID) return &kTasks[i];
    return nullptr;
}

// Today's state of a task: a state of another day counts as a fresh one.
TaskState TaskToday(const Account& account, WORD wTaskID, int nDay) {
    const auto it = account.tasks.find(wTaskID);
    if (it == account.tasks.end() || it->second.nDay != nDay) {
        TaskState fresh;
        fresh.nDay = nDay;
        return fresh;
    }
    return it->second;
}

bool IsWord(const Json::Value& value) { return value.isUInt() && value.asUInt() <= 0xFFFF; }

// At most kMaxPayOrders: credited orders go first, the oldest first.
void TrimPayOrders(std::vector<PayOrder>& orders) {
    while (orders.size() > AccountStore::kMaxPayOrders) {
        auto it = std::find_if(orders.begin(), orders.end(), [](const PayOrder& o) { return o.bCredited; });
        orders.erase(it != orders.end() ? it : orders.begin());
    }
}

// The ledger parts of an account in the file; false with the reason in *pWhat.
bool ReadLedger(const Json::Value& item, Account& account, std::string* pWhat) {
    const Json::Value& pass = item["bank_password_md5"];
    if (!pass.isNull()) {
        if (!pass.isString() || !IsPasswordDigest(pass.asString())) return *pWhat = "bad bank_password_md5", false;
        account.strBankPassMD5 = pass.asString();
    }
    const Json::Value& gifts = item["gifts"];
    if (!gifts.isNull() && !gifts.isArray()) return *pWhat = "gifts must be a list", false;
    for (Json::ArrayIndex i = 0; gifts.isArray() && i < gifts.size(); ++i) {
        const Json::Value& g = gifts[i];
        if (!g.isObject() || !g["giver_game_id"].isUInt() || !g["receiver_game_id"].isUInt() ||
            !g["giver_nickname"].isString() || !g["receiver_nickname"].isString() || !g["amount"].isInt64() ||
            !g["date"].isArray() || g["date"].size() != 3 || !g["time"].isArray() || g["time"].size() != 3)
            return *pWhat = "bad gift " + std::to_string(i), false;
        GiftRecord record;
        record.dwGiverGameID = g["giver_game_id"].asUInt();
        record.dwReceiverGameID = g["receiver_game_id"].asUInt();
        record.strGiverNickName = TruncateUtf8(g["giver_nickname"].asString(), kMaxTextBytes);
        record.strReceiverNickName = TruncateUtf8(g["receiver_nickname"].asString(), kMaxTextBytes);
        record.lAmount = g["amount"].asInt64();
        for (Json::ArrayIndex k = 0; k < 3; ++k) {
            if (!IsWord(g["date"][k]) || !IsWord(g["time"][k])) return *pWhat = "bad gift " + std::to_string(i), false;
            record.wDate[k] = static_cast<WORD>(g["date"][k].asUInt());
            record.wTime[k] = static_cast<WORD>(g["time"][k].asUInt());
        }
        account.gifts.push_back(record);
    }
    if (account.gifts.size() > AccountStore::kMaxGiftRecords)
        account.gifts.erase(account.gifts.begin(), account.gifts.end() - AccountStore::kMaxGiftRecords);
    const Json::Value& days = item["signed_days"];
    if (!days.isNull() && !days.isArray()) return *pWhat = "signed_days must be a list", false;
    for (Json::ArrayIndex i = 0; days.isArray() && i < days.size(); ++i) {
        if (!days[i].isInt()) return *pWhat = "bad signed day", false;
        account.signedDays.push_back(days[i].asInt());
    }
    const Json::Value& praise = item["praise_day"];
    if (!praise.isNull() && !praise.isInt()) return *pWhat = "bad praise_day", false;
    account.nPraiseDay = praise.isInt() ? praise.asInt() : 0;
    const Json::Value& tasks = item["tasks"];
    if (!tasks.isNull() && !tasks.isObject()) return *pWhat = "tasks must be an object", false;
    for (const std::string& key : tasks.isObject() ? tasks.getMemberNames() : std::vector<std::string>()) {
        const Json::Value& t = tasks[key];
        char* pEnd = nullptr;
        const unsigned long id = std::strtoul(key.c_str(), &pEnd, 10);
        if (key.empty() || *pEnd != '\0' || id > 0xFFFF || !t.isObject() || !t["day"].isInt() ||
            !t["progress"].isInt() || !t["claimed"].isBool())
            return *pWhat = "bad task \"" + key + "\"", false;
        TaskState state;
        state.nDay = t["day"].asInt();
        state.nProgress = t["progress"].asInt();
        state.bClaimed = t["claimed"].asBool();
        account.tasks[static_cast<WORD>(id)] = state;
    }
    const Json::Value& orders = item["pay_orders"];
    if (!orders.isNull() && !orders.isArray()) return *pWhat = "pay_orders must be a list", false;
    for (Json::ArrayIndex i = 0; orders.isArray() && i < orders.size(); ++i) {
        const Json::Value& o = orders[i];
        if (!o.isObject() || !o["order"].isString() || o["order"].asString().empty() || !o["amount"].isInt64() ||
            !o["credited"].isBool())
            return *pWhat = "bad pay order " + std::to_string(i), false;
        PayOrder order;
        order.strOrderNum = o["order"].asString();
        order.lAmount = o["amount"].asInt64();
        order.bCredited = o["credited"].asBool();
        account.payOrders.push_back(order);
    }
    TrimPayOrders(account.payOrders);
    return true;
}

Json::Value WriteLedger(const Account& account, Json::Value item) {
    item["bank_password_md5"] = account.strBankPassMD5;
    Json::Value gifts(Json::arrayValue);
    for (const GiftRecord& record : account.gifts) {
        Json::Value g(Json::objectValue);
        g["giver_game_id"] = Json::UInt(record.dwGiverGameID);
        g["receiver_game_id"] = Json::UInt(record.dwReceiverGameID);
        g["giver_nickname"] = record.strGiverNickName;
        g["receiver_nickname"] = record.strReceiverNickName;
        g["amount"] = Json::Int64(record.lAmount);
        Json::Value date(Json::arrayValue), time(Json::arrayValue);
        for (int k = 0; k < 3; ++k) {
            date.append(Json::UInt(record.wDate[k]));
            time.append(Json::UInt(record.wTime[k]));
        }
        g["date"] = date;
        g["time"] = time;
        gifts.append(g);
    }
    item["gifts"] = gifts;
    Json::Value days(Json::arrayValue);
    for (int nDay : account.signedDays) days.append(nDay);
    item["signed_days"] = days;
    item["praise_day"] = account.nPraiseDay;
    Json::Value tasks(Json::objectValue);
    for (const auto& entry : account.tasks) {
        Json::Value t(Json::objectValue);
        t["day"] = entry.second.nDay;
        t["progress"] = entry.second.nProgress;
        t["claimed"] = entry.second.bClaimed;
        tasks[std::to_string(entry.first)] = t;
    }
    item["tasks"] = tasks;
    Json::Value orders(Json::arrayValue);
    for (const PayOrder& order : account.payOrders) {
        Json::Value o(Json::objectValue);
        o["order"] = order.strOrderNum;
        o["amount"] = Json::Int64(order.lAmount);
        o["credited"] = order.bCredited;
        orders.append(o);
    }
    item["pay_orders"] = orders;
    return item;
}


}  // namespace

std::string ReadFixedText(const BYTE* pData, size_t nSize) {
    const char* p = reinterpret_cast<const char*>(pData);
    size_t n = 0;
    while (n < nSize && p[n] != '\0') ++n;
    return std::string(p, n);
}

std::string TruncateUtf8(const std::string& text, size_t nMaxBytes) {
    if (text.size() <= nMaxBytes) return text;
    size_t n = nMaxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

bool IsPasswordDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (char ch : text)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

bool WriteFileDurably(const std::string& path, const std::string& text, std::string* pError) {
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (pError) *pError = PathError(temp, std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Only data on the disk may replace the old file; the rename itself is only kept once the
    // folder is synced.
    const bool bWritten = done == text.size() && fsync(fd) == 0;
    const bool bClosed = close(fd) == 0;
    if (!bWritten || !bClosed || std::rename(temp.c_str(), path.c_str()) != 0) {
        if (pError) *pError = PathError(path, std::string("cannot be written: ") + std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool bSynced = dirFd >= 0 && fsync(dirFd) == 0;
    if (dirFd >= 0) close(dirFd);
    if (!bSynced) {
        if (pError) *pError = PathError(folder, std::string("cannot be synced: ") + std::strerror(errno));
        return false;
    }
    return true;
}

std::string PasswordDigest(const std::string& password) {
    char szDigest[33];
    MD5String(password.c_str(), szDigest);
    return szDigest;
}

AccountStore::AccountStore()
    : m_Clock([] { return std::time(nullptr); }),
      m_Writer(WriteFileDurably),
      m_dwNextUserID(kFirstUserID), m_lStartScore(kDefaultStartScore) {
    // Order numbers of different runs differ: a receipt kept from an earlier run never meets
    // another purchase's order.
    char szPrefix[16];
    std::snprintf(szPrefix, sizeof(szPrefix), "HW%08X", static_cast<unsigned>(std::time(nullptr)));
    m_strOrderPrefix = szPrefix;
}

bool AccountStore::Open(const std::string& path, std::string* pError) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno != ENOENT) {
            if (pError) *pError = PathError(path, std::strerror(errno));
            return false;
        }
        // No file yet: a new store with the demo accounts.
        m_strPath = path;
        AddDemoAccountsLocked();
        return SaveLocked(pError);
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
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
        if (!item.isObject() || !item["user_id"].isUInt() || item["user_id"].asUInt() == 0 ||
            !item["account"].isString() || item["account"].asString().empty() ||
            item["account"].asString().size() > kMaxTextBytes || !item["password_md5"].isString() ||
            !IsPasswordDigest(item["password_md5"].asString())) {
            if (pError) *pError = PathError(path, where + "needs user_id, account and password_md5");
            return false;
        }
        Account account;
        account.dwUserID = item["user_id"].asUInt();
        account.dwGameID = item["game_id"].isUInt() ? item["game_id"].asUInt() : account.dwUserID + kGameIDOffset;
        account.strAccount = item["account"].asString();
        account.strPasswordMD5 = item["password_md5"].asString();
        account.strNickName = TruncateUtf8(item["nickname"].isString() ? item["nickname"].asString()
                                                                       : account.strAccount,
                                           kMaxTextBytes);
        account.strSignature = TruncateUtf8(item["signature"].isString() ? item["signature"].asString() : "",
                                            kMaxTextBytes);
        account.wFaceID = static_cast<WORD>(item["face"].isUInt() ? item["face"].asUInt() % 12 : 0);
        account.cbGender = static_cast<BYTE>(item["gender"].isUInt() && item["gender"].asUInt() == 1 ? 1 : 0);
        account.cbUserClass = static_cast<BYTE>(item["class"].isUInt() ? item["class"].asUInt() & 0xFF : 0);
        account.lBankScore = item["bank"].isInt64() ? item["bank"].asInt64() : 0;
        const Json::Value& scores = item["scores"];
        if (scores.isObject()) {
            for (const std::string& key : scores.getMemberNames()) {
                char* pEnd = nullptr;
                const unsigned long kind = std::strtoul(key.c_str(), &pEnd, 10);
                if (key.empty() || *pEnd != '\0' || kind > 0xFFFF || !scores[key].isInt64()) {
                    if (pError) *pError = PathError(path, where + "bad score entry \"" + key + "\"");
                    return false;
                }
                account.gameScores[static_cast<WORD>(kind)] = scores[key].asInt64();
            }
        }
        std::string strWhat;
        if (!ReadLedger(item, account, &strWhat)) {
            if (pError) *pError = PathError(path, where + strWhat);
            return false;
        }
        if (account.strBankPassMD5.empty()) account.strBankPassMD5 = account.strPasswordMD5;
        for (const Account& other : loaded) {
            if (other.dwUserID == account.dwUserID || other.strAccount == account.strAccount) {
                if (pError) *pError = PathError(path, where + "user id or account given twice");
                return false;
            }
        }
        if (account.dwUserID >= dwNextUserID) dwNextUserID = account.dwUserID + 1;
        loaded.push_back(account);
    }
    if (root["next_user_id"].isUInt() && root["next_user_id"].asUInt() > dwNextUserID)
        dwNextUserID = root["next_user_id"].asUInt();

    m_Accounts.swap(loaded);
    m_dwNextUserID = dwNextUserID;
    if (root["start_score"].isInt64()) m_lStartScore = root["start_score"].asInt64();
    m_strPath = path;
    return true;
}

void AccountStore::AddDemoAccounts() {
    std::lock_guard<std::mutex> lock(m_Mutex);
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
    if (pOut) *pOut = *pAccount;
    return LogonCheck::Ok;
}

RegisterCheck AccountStore::Register(const std::string& account, const std::string& passwordMD5,
                                     const std::string& secondPasswordMD5, const std::string& nickName,
                                     WORD wFaceID, BYTE cbGender, Account* pOut) {
    if (!IsAccountName(account)) return RegisterCheck::BadAccount;
    if (!IsPasswordDigest(passwordMD5) || passwordMD5 != secondPasswordMD5) return RegisterCheck::BadPassword;

    std::lock_guard<std::mutex> lock(m_Mutex);
    if (FindAccountLocked(account)) return RegisterCheck::AccountTaken;
    Account created;
    created.dwUserID = m_dwNextUserID;
    created.dwGameID = m_dwNextUserID + kGameIDOffset;
    created.strAccount = account;
    created.strPasswordMD5 = passwordMD5;
    created.strBankPassMD5 = passwordMD5;
    const std::string nick = TruncateUtf8(nickName, kMaxTextBytes);
    created.strNickName = nick.empty() ? account : nick;
    // The client draws 0-11, and rarely 12 (single-precision rounding): keep it a valid face.
    created.wFaceID = static_cast<WORD>(wFaceID > 11 ? 11 : wFaceID);
    created.cbGender = cbGender == 1 ? 1 : 0;
    Undo undo = BeginLocked();
    AddLocked(created);
    if (!CommitLocked(undo)) return RegisterCheck::StoreFailed;
    if (pOut) *pOut = created;
    return RegisterCheck::Ok;
}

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

bool AccountStore::GetGameScore(DWORD dwUserID, WORD wKindID, int64* pScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    auto it = pAccount->gameScores.find(wKindID);
    if (it == pAccount->gameScores.end()) {
        // A kind never played: the start score, kept from now on when it can be stored.
        const int64 lStart = m_lStartScore;
        Undo undo = BeginLocked();
        FindUserLocked(dwUserID)->gameScores.emplace(wKindID, lStart);
        CommitLocked(undo);
        if (pScore) *pScore = lStart;
        return true;
    }
    if (pScore) *pScore = it->second;
    return true;
}

bool AccountStore::SetGameScore(DWORD dwUserID, WORD wKindID, int64 lScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    Undo undo = BeginLocked();
    pAccount->gameScores[wKindID] = lScore;
    return CommitLocked(undo);
}

bool AccountStore::AddGameScore(DWORD dwUserID, WORD wKindID, int64 lDelta, int64* pNewScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    auto it = pAccount->gameScores.find(wKindID);
    const int64 lOld = it != pAccount->gameScores.end() ? it->second : m_lStartScore;
    const int64 lNew = static_cast<int64>(static_cast<std::uint64_t>(lOld) + static_cast<std::uint64_t>(lDelta));
    Undo undo = BeginLocked();
    FindUserLocked(dwUserID)->gameScores[wKindID] = lNew;
    if (!CommitLocked(undo)) return false;
    if (pNewScore) *pNewScore = lNew;
    return true;
}

bool AccountStore::SetBankScore(DWORD dwUserID, int64 lScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    Undo undo = BeginLocked();
    pAccount->lBankScore = lScore;
    return CommitLocked(undo);
}

void AccountStore::SetStartScore(int64 lScore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_lStartScore = lScore;
}

// ---- ledger ------------------------------------------------------------------------------------

void AccountStore::SetClock(std::function<std::time_t()> clock) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clock = clock ? std::move(clock) : std::function<std::time_t()>([] { return std::time(nullptr); });
}

int AccountStore::TodayLocked() const { return DayNumber(LocalTime(m_Clock())); }

void AccountStore::CountTaskLocked(Account& account, WORD wTaskID, int nDay) {
    const TaskDefinition* pTask = FindTask(wTaskID);
    if (!pTask) return;
    TaskState state = TaskToday(account, wTaskID, nDay);
    if (state.nProgress < pTask->nGoal) ++state.nProgress;
    account.tasks[wTaskID] = state;
}

bool AccountStore::FindGameID(DWORD dwGameID, Account* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const Account& account : m_Accounts) {
        if (account.dwGameID != dwGameID) continue;
        if (pOut) *pOut = account;
        return true;
    }
    return false;
}

bool AccountStore::GetTotalGameScore(DWORD dwUserID, int64* pScore) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    int64 lTotal = 0;
    for (const auto& entry : pAccount->gameScores)
        if (!AddScore(lTotal, entry.second, &lTotal)) lTotal = kMaxScore;
    if (pScore) *pScore = lTotal;
    return true;
}

bool AccountStore::CheckBankPassword(DWORD dwUserID, const std::string& passMD5) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindUserLocked(dwUserID);
    return pAccount && !passMD5.empty() && pAccount->strBankPassMD5 == passMD5;
}

LedgerResult AccountStore::ChangeBankPassword(DWORD dwUserID, const std::string& oldMD5, const std::string& newMD5) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return LedgerResult::UnknownUser;
    if (pAccount->strBankPassMD5 != oldMD5) return LedgerResult::WrongPassword;
    if (!IsPasswordDigest(newMD5)) return LedgerResult::BadPassword;
    Undo undo = BeginLocked();
    pAccount->strBankPassMD5 = newMD5;
    if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
    return LedgerResult::Ok;
}

LedgerResult AccountStore::SaveToBank(DWORD dwUserID, WORD wKindID, int64 lAmount, Balance* pOut) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return LedgerResult::UnknownUser;
    if (lAmount <= 0) return LedgerResult::BadAmount;
    auto it = pAccount->gameScores.find(wKindID);
    const int64 lGame = it != pAccount->gameScores.end() ? it->second : m_lStartScore;
    if (lAmount > lGame) return LedgerResult::NotEnough;
    int64 lBank = 0;
    if (!AddScore(pAccount->lBankScore, lAmount, &lBank)) return LedgerResult::TooLarge;
    Undo undo = BeginLocked();
    pAccount->gameScores[wKindID] = lGame - lAmount;
    pAccount->lBankScore = lBank;
    CountTaskLocked(*pAccount, 2, TodayLocked());
    if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
    if (pOut) *pOut = {lGame - lAmount, lBank};
    return LedgerResult::Ok;
}

LedgerResult AccountStore::TakeFromBank(DWORD dwUserID, WORD wKindID, int64 lAmount, const std::string& passMD5,
                                        Balance* pOut) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return LedgerResult::UnknownUser;
    if (passMD5.empty() || pAccount->strBankPassMD5 != passMD5) return LedgerResult::WrongPassword;
    if (lAmount <= 0) return LedgerResult::BadAmount;
    if (lAmount > pAccount->lBankScore) return LedgerResult::NotEnough;
    auto it = pAccount->gameScores.find(wKindID);
    const int64 lGame = it != pAccount->gameScores.end() ? it->second : m_lStartScore;
    int64 lNewGame = 0;
    if (!AddScore(lGame, lAmount, &lNewGame)) return LedgerResult::TooLarge;
    const int64 lNewBank = pAccount->lBankScore - lAmount;
    Undo undo = BeginLocked();
    pAccount->gameScores[wKindID] = lNewGame;
    pAccount->lBankScore = lNewBank;
    if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
    if (pOut) *pOut = {lNewGame, lNewBank};
    return LedgerResult::Ok;
}

LedgerResult AccountStore::Gift(DWORD dwUserID, DWORD dwReceiverGameID, int64 lAmount, const std::string& passMD5,
                                int64* pGiverBank, Account* pReceiver) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pGiver = FindUserLocked(dwUserID);
    if (!pGiver) return LedgerResult::UnknownUser;
    if (passMD5.empty() || pGiver->strBankPassMD5 != passMD5) return LedgerResult::WrongPassword;
    Account* pTarget = nullptr;
    for (Account& account : m_Accounts)
        if (account.dwGameID == dwReceiverGameID) pTarget = &account;
    if (!pTarget) return LedgerResult::UnknownReceiver;
    if (pTarget == pGiver) return LedgerResult::SelfReceiver;
    if (lAmount < kMinGiftScore) return LedgerResult::BadAmount;
    if (lAmount > pGiver->lBankScore) return LedgerResult::NotEnough;
    int64 lTargetBank = 0;
    if (!AddScore(pTarget->lBankScore, lAmount, &lTargetBank)) return LedgerResult::TooLarge;
    Undo undo = BeginLocked();
    pGiver->lBankScore -= lAmount;
    pTarget->lBankScore = lTargetBank;

    const std::time_t now = m_Clock();
    const struct tm parts = LocalTime(now);
    GiftRecord record;
    record.dwGiverGameID = pGiver->dwGameID;
    record.dwReceiverGameID = pTarget->dwGameID;
    record.strGiverNickName = pGiver->strNickName;
    record.strReceiverNickName = pTarget->strNickName;
    record.lAmount = lAmount;
    record.wDate[0] = static_cast<WORD>(parts.tm_year + 1900);
    record.wDate[1] = static_cast<WORD>(parts.tm_mon + 1);
    record.wDate[2] = static_cast<WORD>(parts.tm_mday);
    record.wTime[0] = static_cast<WORD>(parts.tm_hour);
    record.wTime[1] = static_cast<WORD>(parts.tm_min);
    record.wTime[2] = static_cast<WORD>(parts.tm_sec);
    for (Account* pSide : {pGiver, pTarget}) {
        pSide->gifts.push_back(record);
        if (pSide->gifts.size() > kMaxGiftRecords) pSide->gifts.erase(pSide->gifts.begin());
    }
    CountTaskLocked(*pGiver, 3, DayNumber(parts));
    const int64 lGiverBank = pGiver->lBankScore;
    const Account receiver = *pTarget;
    if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
    if (pGiverBank) *pGiverBank = lGiverBank;
    if (pReceiver) *pReceiver = receiver;
    return LedgerResult::Ok;
}

std::vector<GiftRecord> AccountStore::GetGiftRecords(DWORD dwUserID, size_t nMax) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<GiftRecord> records;
    const Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return records;
    for (auto it = pAccount->gifts.rbegin(); it != pAccount->gifts.rend() && records.size() < nMax; ++it)
        records.push_back(*it);
    return records;
}

bool AccountStore::GetSignIn(DWORD dwUserID, SignInState* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    const int nToday = TodayLocked();
    SignInState state;
    state.nToday = nToday % 100;
    for (int nDay : pAccount->signedDays) {
        if (nDay / 100 != nToday / 100) continue;  // another month
        const int nDate = nDay % 100;
        if (nDate >= 1 && nDate <= 31) state.cbSigned[nDate - 1] = 1;
        if (nDay == nToday) state.bSignedToday = true;
    }
    state.bPraiseTaken = pAccount->nPraiseDay == nToday;
    if (pOut) *pOut = state;
    return true;
}

LedgerResult AccountStore::SignIn(DWORD dwUserID, int64* pBank) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return LedgerResult::UnknownUser;
    const int nToday = TodayLocked();
    for (int nDay : pAccount->signedDays)
        if (nDay == nToday) return LedgerResult::AlreadyDone;
    int64 lBank = 0;
    if (!AddScore(pAccount->lBankScore, kSignInReward, &lBank)) return LedgerResult::TooLarge;
    Undo undo = BeginLocked();
    pAccount->lBankScore = lBank;
    // The calendar shows one month: days of earlier months are dropped.
    std::vector<int> days;
    for (int nDay : pAccount->signedDays)
        if (nDay / 100 == nToday / 100) days.push_back(nDay);
    days.push_back(nToday);
    pAccount->signedDays.swap(days);
    CountTaskLocked(*pAccount, 1, nToday);
    if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
    if (pBank) *pBank = lBank;
    return LedgerResult::Ok;
}

LedgerResult AccountStore::TakePraiseReward(DWORD dwUserID, int64* pBank) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return LedgerResult::UnknownUser;
    const int nToday = TodayLocked();
    if (pAccount->nPraiseDay == nToday) return LedgerResult::AlreadyDone;
    int64 lBank = 0;
    if (!AddScore(pAccount->lBankScore, kPraiseReward, &lBank)) return LedgerResult::TooLarge;
    Undo undo = BeginLocked();
    pAccount->lBankScore = lBank;
    pAccount->nPraiseDay = nToday;
    if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
    if (pBank) *pBank = lBank;
    return LedgerResult::Ok;
}

bool AccountStore::GetTasks(DWORD dwUserID, std::vector<TaskView>* pOut) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return false;
    const int nToday = TodayLocked();
    std::vector<TaskView> views;
    for (size_t i = 0; i < kTaskCount; ++i) {
        const TaskState state = TaskToday(*pAccount, kTasks[i].wTaskID, nToday);
        TaskView view;
        view.wTaskID = kTasks[i].wTaskID;
        view.nProgress = state.nProgress;
        view.nGoal = kTasks[i].nGoal;
        view.lReward = kTasks[i].lReward;
        view.strName = kTasks[i].pszName;
        view.cbStatus = state.bClaimed ? 2 : state.nProgress >= kTasks[i].nGoal ? 1 : 0;
        views.push_back(view);
    }
    if (pOut) pOut->swap(views);
    return true;
}

LedgerResult AccountStore::TakeTaskReward(DWORD dwUserID, WORD wTaskID, int64* pBank) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (!pAccount) return LedgerResult::UnknownUser;
    const TaskDefinition* pTask = FindTask(wTaskID);
    if (!pTask) return LedgerResult::UnknownTask;
    TaskState state = TaskToday(*pAccount, wTaskID, TodayLocked());
    if (state.bClaimed) return LedgerResult::AlreadyDone;
    if (state.nProgress < pTask->nGoal) return LedgerResult::NotFinished;
    int64 lBank = 0;
    if (!AddScore(pAccount->lBankScore, pTask->lReward, &lBank)) return LedgerResult::TooLarge;
    Undo undo = BeginLocked();
    pAccount->lBankScore = lBank;
    state.bClaimed = true;
    pAccount->tasks[wTaskID] = state;
    if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
    if (pBank) *pBank = lBank;
    return LedgerResult::Ok;
}

std::vector<RankEntry> AccountStore::GetRankEntries() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<RankEntry> entries;
    for (const Account& account : m_Accounts) {
        RankEntry entry;
        entry.dwGameID = account.dwGameID;
        entry.wFaceID = account.wFaceID;
        entry.cbGender = account.cbGender;
        entry.strNickName = account.strNickName;
        entry.strSignature = account.strSignature;
        entry.lBankScore = account.lBankScore;
        entry.lTotalScore = account.lBankScore;
        for (const auto& score : account.gameScores)
            if (!AddScore(entry.lTotalScore, score.second, &entry.lTotalScore)) entry.lTotalScore = kMaxScore;
        entries.push_back(entry);
    }
    return entries;
}

std::string AccountStore::AddPayOrder(DWORD dwUserID, int64 lAmount, LedgerResult* pResult) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account* pAccount = FindUserLocked(dwUserID);
    if (pResult) *pResult = !pAccount ? LedgerResult::UnknownUser : lAmount <= 0 ? LedgerResult::BadAmount : LedgerResult::Ok;
    if (!pAccount || lAmount <= 0) return std::string();
    std::string number;
    for (;;) {
        char szNumber[32];
        std::snprintf(szNumber, sizeof(szNumber), "%s%06u", m_strOrderPrefix.c_str(), m_nNextPayOrder++);
        number = szNumber;
        bool bTaken = false;
        for (const Account& account : m_Accounts)
            for (const PayOrder& order : account.payOrders) bTaken = bTaken || order.strOrderNum == number;
        if (!bTaken) break;
    }
    PayOrder order;
    order.strOrderNum = number;
    order.lAmount = lAmount;
    Undo undo = BeginLocked();
    pAccount->payOrders.push_back(order);
    TrimPayOrders(pAccount->payOrders);
    if (!CommitLocked(undo)) {
        if (pResult) *pResult = LedgerResult::StoreFailed;
        return std::string();
    }
    return number;
}

LedgerResult AccountStore::CreditPayOrder(const std::string& orderNum, int64 lAmount, DWORD* pUserID, int64* pBank) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (Account& account : m_Accounts) {
        for (PayOrder& order : account.payOrders) {
            if (order.strOrderNum != orderNum) continue;
            if (pUserID) *pUserID = account.dwUserID;
            if (pBank) *pBank = account.lBankScore;
            if (order.bCredited) return LedgerResult::AlreadyDone;
            if (order.lAmount != lAmount) return LedgerResult::BadAmount;
            int64 lBank = 0;
            if (!AddScore(account.lBankScore, order.lAmount, &lBank)) return LedgerResult::TooLarge;
            Undo undo = BeginLocked();
            account.lBankScore = lBank;
            order.bCredited = true;
            if (!CommitLocked(undo)) return LedgerResult::StoreFailed;
            if (pBank) *pBank = lBank;
            return LedgerResult::Ok;
        }
    }
    return LedgerResult::UnknownOrder;
}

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
        if (FindAccountLocked(kDemoAccounts[i].pszAccount)) continue;
        Account account;
        account.dwUserID = m_dwNextUserID;
        account.dwGameID = m_dwNextUserID + kGameIDOffset;
        account.strAccount = kDemoAccounts[i].pszAccount;
        account.strPasswordMD5 = PasswordDigest(kDemoAccounts[i].pszPassword);
        account.strBankPassMD5 = account.strPasswordMD5;
        account.strNickName = kDemoAccounts[i].pszNickName;
        account.wFaceID = static_cast<WORD>(i);
        account.lBankScore = kDemoBankScore;
        bAdded = AddLocked(account) || bAdded;
    }
    return bAdded;
}

bool AccountStore::AddLocked(const Account& account) {
    if (FindUserLocked(account.dwUserID) || FindAccountLocked(account.strAccount)) return false;
    m_Accounts.push_back(account);
    if (account.dwUserID >= m_dwNextUserID) m_dwNextUserID = account.dwUserID + 1;
    return true;
}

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
        for (const auto& entry : account.gameScores) scores[std::to_string(entry.first)] = Json::Int64(entry.second);
        item["scores"] = scores;
        list.append(WriteLedger(account, item));
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, root) + "\n";

    return m_Writer(m_strPath, text, pError);
}

void AccountStore::SetWriter(StoreWriter writer) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Writer = writer ? std::move(writer) : StoreWriter(WriteFileDurably);
}

AccountStore::Undo AccountStore::BeginLocked() const {
    Undo undo;
    if (m_strPath.empty()) return undo;  // nothing to write, nothing can fail
    undo.bKept = true;
    undo.accounts = m_Accounts;
    undo.dwNextUserID = m_dwNextUserID;
    return undo;
}

bool AccountStore::CommitLocked(Undo& undo) {
    std::string error;
    if (SaveLocked(&error)) return true;
    std::fprintf(stderr, "account store not saved, change refused: %s\n", error.c_str());
    if (undo.bKept) {
        m_Accounts.swap(undo.accounts);
        m_dwNextUserID = undo.dwNextUserID;
    }
    return false;
}

void AccountStore::SaveOrReportLocked() const {
    std::string error;
    if (!SaveLocked(&error)) std::fprintf(stderr, "account store not saved: %s\n", error.c_str());
}

}  // namespace hallserver
