/*
 * Keeps the hall's user records in the same SQLite database as the ledger that holds their money.
 * Open comes first: it takes the lock, then opens the database or builds a new one from an earlier
 * JSON store or the demo accounts. The services then work through Ledger::Read and Ledger::Write,
 * and one that pays or moves money writes the matching record (day signed, task claimed, order
 * credited) in the same Write call. m_Mutex guards only what lives in memory, such as the clock,
 * the start score and the order counter, and is released before the ledger is called.
 */
#include "AccountStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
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

// Each row gives the id, the day's goal, the reward and the name. The ids are tied to the
// CountTask calls: SignIn counts task 1, SaveToBank task 2 and Gift task 3. An id changed only
// here would stop being counted without any error.
const TaskDefinition kTasks[] = {
    {1, 1, 1000, "每日签到"},
    {2, 3, 2000, "存入银行三次"},
    {3, 1, 3000, "赠送好友金豆"},
};
const size_t kTaskCount = sizeof(kTasks) / sizeof(kTasks[0]);

namespace {

const size_t kMaxTextBytes = 31;  // texts travel in 32-byte fields
const int64 kDemoBankScore = 100000;
// A new account's game id is its user id plus this: user 1001 gets 501001. Imported accounts
// without a game id follow the same rule.
const DWORD kGameIDOffset = 500000;

// The user records, beside the ledger's tables in the same database (schema version 1).
const char* const kRecordsSchema = R"(
CREATE TABLE users (
    user_id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL UNIQUE,
    account TEXT NOT NULL UNIQUE,
    password_md5 TEXT NOT NULL,
    nickname TEXT NOT NULL,
    signature TEXT NOT NULL,
    face INTEGER NOT NULL,
    gender INTEGER NOT NULL,
    class INTEGER NOT NULL,
    bank_password_md5 TEXT NOT NULL,
    praise_day INTEGER NOT NULL);
CREATE TABLE signed_days (
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    day INTEGER NOT NULL,
    PRIMARY KEY (user_id, day)) WITHOUT ROWID;
CREATE TABLE tasks (
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    task_id INTEGER NOT NULL,
    day INTEGER NOT NULL,
    progress INTEGER NOT NULL,
    claimed INTEGER NOT NULL,
    PRIMARY KEY (user_id, task_id)) WITHOUT ROWID;
CREATE TABLE gifts (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    giver_game_id INTEGER NOT NULL,
    receiver_game_id INTEGER NOT NULL,
    giver_nickname TEXT NOT NULL,
    receiver_nickname TEXT NOT NULL,
    amount INTEGER NOT NULL,
    year INTEGER NOT NULL, month INTEGER NOT NULL, day INTEGER NOT NULL,
    hour INTEGER NOT NULL, minute INTEGER NOT NULL, second INTEGER NOT NULL);
CREATE INDEX gifts_by_user ON gifts(user_id, id);
CREATE TABLE pay_orders (
    id INTEGER PRIMARY KEY,
    order_num TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    amount INTEGER NOT NULL,
    credited INTEGER NOT NULL);
CREATE INDEX pay_orders_by_user ON pay_orders(user_id, id);
CREATE TABLE settings (
    name TEXT PRIMARY KEY,
    value NOT NULL) WITHOUT ROWID;
)";

// Version 2: the machines (IPv4 addresses, host order) each account logged on from with its
// password, with the time each was last written; the newest of each account are kept.
const char* const kMachinesSchema = R"(
CREATE TABLE machines (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL,
    address INTEGER NOT NULL,
    used INTEGER NOT NULL,
    UNIQUE (user_id, address));
CREATE INDEX machines_by_user ON machines(user_id, used, id);
)";

// What each schema version added to the records.
std::vector<std::string> RecordsSchema() { return {kRecordsSchema, kMachinesSchema}; }

// UserFromRow reads these columns by position, so a change of order here must be made there too.
// The closing space lets callers append their WHERE clause.
const char* const kUserColumns =
    "SELECT user_id, game_id, account, password_md5, nickname, signature, face, gender, class, bank_password_md5, "
    "praise_day FROM users ";

// 6 to 16 ASCII letters or digits. Only Register applies this rule; the import accepts other names
// of up to 31 bytes.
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
    // The limit is moved to the other side so that the test itself cannot overflow: with a =
    // kMaxScore - 5 and b = 6, a exceeds kMaxScore - 6 and the sum is refused. On refusal *pSum
    // keeps its value, which lets callers pass the same variable as a and pSum and then set their
    // own limit.
    if (b > 0 && a > kMaxScore - b) return false;
    if (b < 0 && a < INT64_MIN - b) return false;
    *pSum = a + b;
    return true;
}

// localtime_r fills the caller's struct instead of a shared one, so threads do not disturb each
// other.
struct tm LocalTime(std::time_t t) {
    struct tm parts;
    std::memset(&parts, 0, sizeof(parts));
    localtime_r(&t, &parts);
    return parts;
}

// Writes a day as the digits YYYYMMDD: tm_year 100, tm_mon 2 and tm_mday 5 give 20000305. Dividing
// by 100 leaves the month (200003) and the remainder is the date (5); GetSignIn and SignIn depend
// on this form.
int DayNumber(const struct tm& parts) { return (parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday; }

// Null for an unknown id, which CountTask passes over and TakeTaskReward reports as UnknownTask.
const TaskDefinition* FindTask(WORD wTaskID) {
    for (size_t i = 0; i < kTaskCount; ++i)
        if (kTasks[i].wTaskID == wTaskID) return &kTasks[i];
    return nullptr;
}

// The reference text of score movements in the ledger, such as "kind 2003".
std::string KindRef(WORD wKindID) { return "kind " + std::to_string(wKindID); }

// ---- records in the database ----------------------------------------------------------------------

Account UserFromRow(const Query& q) {
    // Positions follow kUserColumns. Balances, gifts, days, tasks and orders are not part of this
    // row; LoadUser adds them.
    Account account;
    account.dwUserID = static_cast<DWORD>(q.Int(0));
    account.dwGameID = static_cast<DWORD>(q.Int(1));
    account.strAccount = q.Text(2);
    account.strPasswordMD5 = q.Text(3);
    account.strNickName = q.Text(4);
    account.strSignature = q.Text(5);
    account.wFaceID = static_cast<WORD>(q.Int(6));
    account.cbGender = static_cast<BYTE>(q.Int(7));
    account.cbUserClass = static_cast<BYTE>(q.Int(8));
    account.strBankPassMD5 = q.Text(9);
    account.nPraiseDay = static_cast<int>(q.Int(10));
    return account;
}

// The user's balances and records; false for an unknown user.
bool LoadUser(Database& db, DWORD dwUserID, Account* pOut) {
    // Gathered in a local and copied out at the end, so *pOut stays untouched for an unknown user.
    Account account;
    {
        // The block finishes this query before the next ones start.
        Query user(db, (std::string(kUserColumns) + "WHERE user_id = ?").c_str());
        user.Bind(1, dwUserID);
        if (!user.Step()) return false;
        account = UserFromRow(user);
    }
    // Yields at most one bank row and one row for each kind that has a score; a kind without a row
    // is simply missing from gameScores.
    Query money(db, "SELECT class, kind, balance FROM accounts WHERE user = ? AND class IN (?, ?) AND owner = '' AND slot = ''");
    money.Bind(1, dwUserID).Bind(2, static_cast<int64>(AccountClass::Bank)).Bind(3, static_cast<int64>(AccountClass::Score));
    while (money.Step()) {
        if (money.Int(0) == static_cast<int64>(AccountClass::Bank))
            account.lBankScore = money.Int(2);
        else
            account.gameScores[static_cast<WORD>(money.Int(1))] = money.Int(2);
    }
    // Oldest first, by id. GetGiftRecords relies on this order when it walks the list backwards.
    Query gifts(db, "SELECT giver_game_id, receiver_game_id, giver_nickname, receiver_nickname, amount, year, month, day, "
                    "hour, minute, second FROM gifts WHERE user_id = ? ORDER BY id");
    gifts.Bind(1, dwUserID);
    while (gifts.Step()) {
        GiftRecord record;
        record.dwGiverGameID = static_cast<DWORD>(gifts.Int(0));
        record.dwReceiverGameID = static_cast<DWORD>(gifts.Int(1));
        record.strGiverNickName = gifts.Text(2);
        record.strReceiverNickName = gifts.Text(3);
        record.lAmount = gifts.Int(4);
        // Columns 5 to 7 are year, month and day; 8 to 10 are hour, minute and second.
        for (int k = 0; k < 3; ++k) {
            record.wDate[k] = static_cast<WORD>(gifts.Int(5 + k));
            record.wTime[k] = static_cast<WORD>(gifts.Int(8 + k));
        }
        account.gifts.push_back(record);
    }
    Query days(db, "SELECT day FROM signed_days WHERE user_id = ? ORDER BY day");
    days.Bind(1, dwUserID);
    while (days.Step()) account.signedDays.push_back(static_cast<int>(days.Int(0)));
    // States of earlier days come along too; whoever uses them must compare nDay with today, as
    // GetTasks does.
    Query tasks(db, "SELECT task_id, day, progress, claimed FROM tasks WHERE user_id = ?");
    tasks.Bind(1, dwUserID);
    while (tasks.Step()) {
        TaskState state;
        state.nDay = static_cast<int>(tasks.Int(1));
        state.nProgress = static_cast<std::int32_t>(tasks.Int(2));
        state.bClaimed = tasks.Int(3) != 0;
        account.tasks[static_cast<WORD>(tasks.Int(0))] = state;
    }
    Query orders(db, "SELECT order_num, amount, credited FROM pay_orders WHERE user_id = ? ORDER BY id");
    orders.Bind(1, dwUserID);
    while (orders.Step()) account.payOrders.push_back({orders.Text(0), orders.Int(1), orders.Int(2) != 0});
    // With a null pOut the call only tells whether the user exists.
    if (pOut) *pOut = account;
    return true;
}

// The user id of a row found by a query of one parameter (a text or a number); 0 when none.
template <class Key>
DWORD FindUserID(Database& db, const char* pszSql, const Key& key) {
    // 0 can mean "none" because no account may have that id; the JSON import refuses it as well.
    Query q(db, pszSql);
    q.Bind(1, key);
    return q.Step() ? static_cast<DWORD>(q.Int(0)) : 0;
}

// The value column has no declared type, so SQLite keeps a number as a number and a text as a
// text. A setting is to be read with the GetSetting of the type it was written with.
bool PutSetting(Database& db, const char* pszName, int64 lValue) {
    Query q(db, "INSERT OR REPLACE INTO settings (name, value) VALUES (?, ?)");
    return q.Bind(1, std::string(pszName)).Bind(2, lValue).Run();
}

bool PutSetting(Database& db, const char* pszName, const std::string& value) {
    Query q(db, "INSERT OR REPLACE INTO settings (name, value) VALUES (?, ?)");
    return q.Bind(1, std::string(pszName)).Bind(2, value).Run();
}

// Without such a setting *pValue is left alone, so callers put their default there beforehand.
bool GetSetting(Database& db, const char* pszName, int64* pValue) {
    Query q(db, "SELECT value FROM settings WHERE name = ?");
    q.Bind(1, std::string(pszName));
    if (!q.Step()) return false;
    *pValue = q.Int(0);
    return true;
}

bool GetSetting(Database& db, const char* pszName, std::string* pValue) {
    Query q(db, "SELECT value FROM settings WHERE name = ?");
    q.Bind(1, std::string(pszName));
    if (!q.Step()) return false;
    *pValue = q.Text(0);
    return true;
}

// A new user's id: past every id given, also those of an imported store.
DWORD NextUserID(Database& db) {
    // Takes the stored counter, or the first id when there is none, and raises it past the highest
    // id in use. A counter of 1010 with a highest id of 1007 gives 1010; with a highest id of 1012
    // it gives 1013.
    int64 lNext = AccountStore::kFirstUserID;
    GetSetting(db, "next_user_id", &lNext);
    Query q(db, "SELECT max(user_id) FROM users");
    // max() over an empty table still returns one row, holding NULL, hence the IsNull test.
    if (q.Step() && !q.IsNull(0) && q.Int(0) + 1 > lNext) lNext = q.Int(0) + 1;
    return static_cast<DWORD>(lNext);
}

// The table's unique columns make this fail when the user id, the game id or the account name is
// already taken.
bool InsertUser(Database& db, const Account& account) {
    Query q(db, "INSERT INTO users (user_id, game_id, account, password_md5, nickname, signature, face, gender, class, "
                "bank_password_md5, praise_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.Bind(1, account.dwUserID).Bind(2, account.dwGameID).Bind(3, account.strAccount).Bind(4, account.strPasswordMD5);
    q.Bind(5, account.strNickName).Bind(6, account.strSignature).Bind(7, account.wFaceID).Bind(8, account.cbGender);
    q.Bind(9, account.cbUserClass).Bind(10, account.strBankPassMD5).Bind(11, account.nPraiseDay);
    // Run after the insert, so NextUserID sees the new row and the counter moves past it.
    return q.Run() && PutSetting(db, "next_user_id", static_cast<int64>(NextUserID(db)));
}

// Keeps the newest kMaxGiftRecords of the user.
bool AddGiftRecord(Database& db, DWORD dwUserID, const GiftRecord& record) {
    Query add(db, "INSERT INTO gifts (user_id, giver_game_id, receiver_game_id, giver_nickname, receiver_nickname, amount, "
                  "year, month, day, hour, minute, second) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    add.Bind(1, dwUserID).Bind(2, record.dwGiverGameID).Bind(3, record.dwReceiverGameID);
    add.Bind(4, record.strGiverNickName).Bind(5, record.strReceiverNickName).Bind(6, record.lAmount);
    // Each pass binds a date part and the time part three places further on: 7 and 10, 8 and 11, 9
    // and 12.
    for (int k = 0; k < 3; ++k) add.Bind(7 + k, record.wDate[k]).Bind(10 + k, record.wTime[k]);
    if (!add.Run()) return false;
    // Ids grow with each insert, so the highest ones are the newest. Rows belong to one user, and
    // trimming his list leaves the other party's copy of a gift alone.
    Query trim(db, "DELETE FROM gifts WHERE user_id = ?1 AND id NOT IN "
                   "(SELECT id FROM gifts WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2)");
    return trim.Bind(1, dwUserID).Bind(2, static_cast<int64>(AccountStore::kMaxGiftRecords)).Run();
}

// At most kMaxPayOrders per user: credited orders go first, the oldest first.
bool TrimPayOrders(Database& db, DWORD dwUserID) {
    // Drops one order per pass until the count fits; an ordinary addition exceeds the limit by one
    // at most.
    for (;;) {
        int64 lCount = 0;
        {
            Query count(db, "SELECT count(*) FROM pay_orders WHERE user_id = ?");
            count.Bind(1, dwUserID);
            if (!count.Step()) return false;
            lCount = count.Int(0);
        }
        if (lCount <= static_cast<int64>(AccountStore::kMaxPayOrders)) return true;
        // An open order goes only when no credited one is left, because CreditPayOrder would
        // answer UnknownOrder to a payment for a dropped order. With an open order of id 1 and
        // credited ones of ids 2 and 3, id 2 goes first.
        Query drop(db, "DELETE FROM pay_orders WHERE id = "
                       "(SELECT id FROM pay_orders WHERE user_id = ? ORDER BY credited DESC, id ASC LIMIT 1)");
        if (!drop.Bind(1, dwUserID).Run()) return false;
    }
}

// order_num is unique in the table, so a number already in use makes this fail, whichever user has
// it.
bool AddPayOrderRecord(Database& db, DWORD dwUserID, const PayOrder& order) {
    Query add(db, "INSERT INTO pay_orders (order_num, user_id, amount, credited) VALUES (?, ?, ?, ?)");
    add.Bind(1, order.strOrderNum).Bind(2, dwUserID).Bind(3, order.lAmount).Bind(4, order.bCredited ? 1 : 0);
    return add.Run() && TrimPayOrders(db, dwUserID);
}

// There is one row for each user and task: writing today's state replaces that of an earlier day.
bool PutTask(Database& db, DWORD dwUserID, WORD wTaskID, const TaskState& state) {
    Query q(db, "INSERT OR REPLACE INTO tasks (user_id, task_id, day, progress, claimed) VALUES (?, ?, ?, ?, ?)");
    q.Bind(1, dwUserID).Bind(2, wTaskID).Bind(3, state.nDay).Bind(4, state.nProgress).Bind(5, state.bClaimed ? 1 : 0);
    return q.Run();
}

// Today's state of a task: a state of another day counts as a fresh one.
TaskState TaskToday(Database& db, DWORD dwUserID, WORD wTaskID, int nDay) {
    // Carries today's day even when no row is found, so the caller can change it and hand it
    // straight to PutTask.
    TaskState state;
    state.nDay = nDay;
    Query q(db, "SELECT progress, claimed FROM tasks WHERE user_id = ? AND task_id = ? AND day = ?");
    q.Bind(1, dwUserID).Bind(2, wTaskID).Bind(3, nDay);
    if (q.Step()) {
        state.nProgress = static_cast<std::int32_t>(q.Int(0));
        state.bClaimed = q.Int(1) != 0;
    }
    return state;
}

// Progress stops at the goal: with a goal of 3, the fourth deposit of the day leaves it at 3. The
// claimed flag is read and written back, so further counting never reopens a reward already taken.
// An unknown task counts as success, so it does not fail the deposit, gift or sign-in around it.
bool CountTask(Database& db, DWORD dwUserID, WORD wTaskID, int nDay) {
    const TaskDefinition* pTask = FindTask(wTaskID);
    if (!pTask) return true;
    TaskState state = TaskToday(db, dwUserID, wTaskID, nDay);
    if (state.nProgress < pTask->nGoal) ++state.nProgress;
    return PutTask(db, dwUserID, wTaskID, state);
}

// A change of records only: Ok, or StoreFailed when a statement failed.
LedgerResult Done(bool bStored) { return bStored ? LedgerResult::Ok : LedgerResult::StoreFailed; }

// ---- the JSON store of earlier versions -------------------------------------------------------

bool IsWord(const Json::Value& value) { return value.isUInt() && value.asUInt() <= 0xFFFF; }

// The ledger parts of an account in the file; false with the reason in *pWhat.
bool ReadJsonLedger(const Json::Value& item, Account& account, std::string* pWhat) {
    // Parts that are missing are left empty, while a part of the wrong type refuses the account.
    // The returns use the comma operator: the reason is stored first, then false is returned.
    // pWhat must not be null.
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
        // Names are cut to the field size here too, since the file may hold longer ones.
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
    // The list runs from oldest to newest, so the surplus is cut from the front: with 5 too many,
    // the first 5 go.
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
        // strtoul must have read the whole key, so "12x" is refused because pEnd stops at the x.
        // An empty key needs its own test, as pEnd would then point at the closing zero and look
        // like success.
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
        // An order needs a number, since it is what a later payment is matched by.
        if (!o.isObject() || !o["order"].isString() || o["order"].asString().empty() || !o["amount"].isInt64() ||
            !o["credited"].isBool())
            return *pWhat = "bad pay order " + std::to_string(i), false;
        account.payOrders.push_back({o["order"].asString(), o["amount"].asInt64(), o["credited"].asBool()});
    }
    return true;
}

// The parsed file before anything is written. bStartScore tells a start score of 0 apart from none
// at all, so that the default is replaced only when the file says so.
struct JsonStore {
    std::vector<Account> accounts;
    DWORD dwNextUserID = AccountStore::kFirstUserID;
    bool bStartScore = false;
    int64 lStartScore = 0;
};

// The whole JSON store; false, with the reason, when it is not a valid one.
bool ReadJsonStore(const std::string& path, JsonStore* pStore, std::string* pError) {
    // Everything is read into locals, and *pStore is set only once the whole file has passed. One
    // bad account refuses the whole import, so no player is left behind unnoticed.
    std::string text;
    if (!ReadWholeFile(path, &text, pError)) return false;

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

    JsonStore store;
    const Json::Value& list = root["accounts"];
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& item = list[i];
        const std::string where = "account " + std::to_string(i) + ": ";
        // These three members are required. The plain fields below fall back to defaults when they
        // are missing or of the wrong type.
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
        // Brought into the range of faces 0 to 11: a face of 14 becomes 2.
        account.wFaceID = static_cast<WORD>(item["face"].isUInt() ? item["face"].asUInt() % 12 : 0);
        account.cbGender = static_cast<BYTE>(item["gender"].isUInt() && item["gender"].asUInt() == 1 ? 1 : 0);
        account.cbUserClass = static_cast<BYTE>(item["class"].isUInt() ? item["class"].asUInt() & 0xFF : 0);
        // A negative balance passes here; ImportBalance deals with it.
        account.lBankScore = item["bank"].isInt64() ? item["bank"].asInt64() : 0;
        const Json::Value& scores = item["scores"];
        if (scores.isObject()) {
            for (const std::string& key : scores.getMemberNames()) {
                // The key is the game kind as a decimal number that must fit a WORD; one bad entry
                // refuses the file, as dropping it would lose a balance.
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
        if (!ReadJsonLedger(item, account, &strWhat)) {
            if (pError) *pError = PathError(path, where + strWhat);
            return false;
        }
        // Without its own bank password an account uses the logon password's digest, the same
        // start that Register gives.
        if (account.strBankPassMD5.empty()) account.strBankPassMD5 = account.strPasswordMD5;
        // Compared with every account read so far. The table's unique columns would stop a
        // duplicate as well, but only later and without telling which account it was.
        for (const Account& other : store.accounts) {
            if (other.dwUserID == account.dwUserID || other.strAccount == account.strAccount ||
                other.dwGameID == account.dwGameID) {
                if (pError) *pError = PathError(path, where + "user id, game id or account given twice");
                return false;
            }
        }
        // Ends up one past the highest id in the file: ids 1001 and 1005 give 1006. The file's own
        // next_user_id is used below only when it is higher still.
        if (account.dwUserID >= store.dwNextUserID) store.dwNextUserID = account.dwUserID + 1;
        store.accounts.push_back(account);
    }
    if (root["next_user_id"].isUInt() && root["next_user_id"].asUInt() > store.dwNextUserID)
        store.dwNextUserID = root["next_user_id"].asUInt();
    store.bStartScore = root["start_score"].isInt64();
    if (store.bStartScore) store.lStartScore = root["start_score"].asInt64();
    *pStore = store;
    return true;
}

// Balances of the JSON store come from the import source; one below zero (an older server let
// losses pass the floor) is taken as zero.
LedgerResult ImportBalance(Ledger::Tx& tx, const LedgerAccount& account, int64 lBalance, const Account& user) {
    // Nothing is moved for a loss, but it is logged, and Ok lets the import go on.
    if (lBalance < 0) {
        std::fprintf(stderr, "import: %s of %s was %lld, taken as 0\n", account.Describe().c_str(),
                     user.strAccount.c_str(), static_cast<long long>(lBalance));
        return LedgerResult::Ok;
    }
    // Nothing to move: the caller has already made the bank or entered the kind.
    if (lBalance == 0) return LedgerResult::Ok;
    // A transfer out of the import source rather than a balance set directly, so the ledger shows
    // where the money came from.
    return tx.Move(LedgerAccount::Source(kSourceImport), account, lBalance, "import", "account " + user.strAccount);
}

// Writes one account in dependent order: the user row, which the record tables reference, then the
// bank, the scores and the records. The first failure ends it, and Build then discards the whole
// database in memory.
LedgerResult ImportAccount(Ledger::Tx& tx, const Account& account) {
    Database& db = tx.Db();
    if (!InsertUser(db, account) || !tx.Create(LedgerAccount::Bank(account.dwUserID))) return LedgerResult::StoreFailed;
    LedgerResult eResult = ImportBalance(tx, LedgerAccount::Bank(account.dwUserID), account.lBankScore, account);
    for (const auto& score : account.gameScores) {
        // Catches a failure of the bank on the first pass and of the previous kind on later ones;
        // the test after the loop catches the last.
        if (eResult != LedgerResult::Ok) return eResult;
        // Called for each kind in the file, also one with a balance of 0, so the score exists
        // before money is moved into it.
        tx.Enter(account.dwUserID, score.first);
        eResult = ImportBalance(tx, LedgerAccount::Score(account.dwUserID, score.first), score.second, account);
    }
    if (eResult != LedgerResult::Ok) return eResult;
    // The flag is tested before each statement below, so nothing more is written after the first
    // one fails.
    bool bStored = true;
    for (const GiftRecord& gift : account.gifts) bStored = bStored && AddGiftRecord(db, account.dwUserID, gift);
    for (int nDay : account.signedDays) {
        // The file may list a day twice; IGNORE keeps the repeat from failing the import.
        Query day(db, "INSERT OR IGNORE INTO signed_days (user_id, day) VALUES (?, ?)");
        bStored = bStored && day.Bind(1, account.dwUserID).Bind(2, nDay).Run();
    }
    for (const auto& task : account.tasks) bStored = bStored && PutTask(db, account.dwUserID, task.first, task.second);
    // This is the same path that live orders take, so the limit per user holds for imported ones
    // too.
    for (const PayOrder& order : account.payOrders) bStored = bStored && AddPayOrderRecord(db, account.dwUserID, order);
    return Done(bStored);
}

// Anything at the path counts, a folder as well; any failure of stat counts as absent.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The demo accounts that are missing, each with its bank.
LedgerResult WriteDemoAccounts(Ledger& ledger) {
    return ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        for (size_t i = 0; i < kDemoAccountCount; ++i) {
            // Existing names are passed over, so a repeated call neither resets them nor pays
            // their bank again.
            if (FindUserID(db, "SELECT user_id FROM users WHERE account = ?", kDemoAccounts[i].pszAccount) != 0) continue;
            Account account;
            // Asked for anew on each pass, because InsertUser has just used the previous id.
            account.dwUserID = NextUserID(db);
            account.dwGameID = account.dwUserID + kGameIDOffset;
            // An imported account may already have this game id; the demo account is then left out
            // instead of failing the others.
            if (FindUserID(db, "SELECT user_id FROM users WHERE game_id = ?", account.dwGameID) != 0) continue;
            account.strAccount = kDemoAccounts[i].pszAccount;
            account.strPasswordMD5 = PasswordDigest(kDemoAccounts[i].pszPassword);
            account.strBankPassMD5 = account.strPasswordMD5;
            account.strNickName = kDemoAccounts[i].pszNickName;
            account.wFaceID = static_cast<WORD>(i);
            if (!InsertUser(db, account) || !tx.Create(LedgerAccount::Bank(account.dwUserID))) return LedgerResult::StoreFailed;
            // GetGrantedTotal leaves these amounts out by the reason text "demo account", so the
            // wording must stay the same in both places.
            const LedgerResult eMoved = tx.Move(LedgerAccount::Source(kSourceStartGrant), LedgerAccount::Bank(account.dwUserID),
                                                kDemoBankScore, "demo account", "account " + account.strAccount);
            if (eMoved != LedgerResult::Ok) return eMoved;
        }
        return LedgerResult::Ok;
    });
}

}  // namespace

// Ends at the first zero byte or at the field's end, whichever comes first, so a completely filled
// field without a closing zero is not read past.
std::string ReadFixedText(const BYTE* pData, size_t nSize) {
    const char* p = reinterpret_cast<const char*>(pData);
    size_t n = 0;
    while (n < nSize && p[n] != '\0') ++n;
    return std::string(p, n);
}

// text[n] is the first byte left out, and it exists because the text is longer than the limit.
// Eleven characters of three bytes are 33 bytes; with a limit of 31, n steps from 31 back to 30,
// where the eleventh character starts, and ten whole characters remain.
std::string TruncateUtf8(const std::string& text, size_t nMaxBytes) {
    if (text.size() <= nMaxBytes) return text;
    size_t n = nMaxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Exactly 32 lower-case hex digits. Digests are compared as plain strings, so the same digest in
// capitals would never match and is refused up front.
bool IsPasswordDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (char ch : text)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

std::string PasswordDigest(const std::string& password) {
    // 32 hex digits and the closing zero.
    char szDigest[33];
    MD5String(password.c_str(), szDigest);
    return szDigest;
}

// ---- the store ----------------------------------------------------------------------------------

AccountStore::AccountStore() : m_Ledger(RecordsSchema()), m_Clock([] { return std::time(nullptr); }) {
    // Order numbers of different runs differ: a receipt kept from an earlier run never meets
    // another purchase's order.
    char szPrefix[16];
    // Two letters and eight hex digits, which fit the 16 bytes with their closing zero;
    // AddPayOrder appends a running number.
    std::snprintf(szPrefix, sizeof(szPrefix), "HW%08X", static_cast<unsigned>(std::time(nullptr)));
    m_strOrderPrefix = szPrefix;
}

std::string AccountStore::ImportedName(const std::string& importPath) { return importPath + ".imported"; }

bool AccountStore::AuditFile(const std::string& path, LedgerAudit* pOut, std::string* pError) {
    // Uses a ledger of its own, so a file can be audited without an opened AccountStore. The
    // return value says whether the audit could be made; whether the file is sound stands in
    // pOut->bSound.
    Ledger ledger(RecordsSchema());
    if (!ledger.OpenForAudit(path, pError)) return false;
    *pOut = ledger.Audit();
    // A file SQLite finds damaged is not sound, whatever its sums say: the server refuses it too.
    std::string problem;
    // Inserted at the front, so the damage is listed ahead of the audit's own findings.
    if (!ledger.CheckIntegrity(&problem)) {
        pOut->bSound = false;
        pOut->problems.insert(pOut->problems.begin(),
                              "the file is damaged (SQLite's integrity check: " + problem + ")");
    }
    // Nor is a file whose log is lost: the server refuses it, and the figures above are those of
    // the file alone, without what the log held.
    const std::string lostLog = ledger.GetLogProblem();
    // Inserted last at the front, so a lost log heads the list when both problems occur.
    if (!lostLog.empty()) {
        pOut->bSound = false;
        pOut->problems.insert(pOut->problems.begin(), ResolvedPath(path) + ": " + lostLog +
                                                          " (the figures are the file's alone)");
    }
    return true;
}

// Takes the lock before touching the database. Every later failure goes through refuse, so no lock
// file is left behind for a store that is not served.
bool AccountStore::Open(const std::string& path, std::string* pError, const std::string& importPath, bool* pServed) {
    if (!m_Lock.Take(path, pError, pServed)) return false;
    // From here on the lock's own path is used, so the database and its journal are named alike
    // whichever link the caller gave.
    const std::string database = m_Lock.GetPath();
    // Refused: the lock file that the lock made for it goes too.
    const auto refuse = [&] {
        m_Lock.Abandon();
        return false;
    };
    // Earlier versions named the journal after the path they were given: one left beside a link
    // to the database holds groups still owed, which are not passed over.
    const std::string earlier = path + ".owed", journal = Ledger::JournalPath(database);
    // Device and inode show whether both names lead to one file, in which case nothing is astray.
    // An empty file owes nothing and is passed over. Otherwise a missing journal or a different
    // file under that name means refusal.
    struct stat earlierInfo, journalInfo;
    if (stat(earlier.c_str(), &earlierInfo) == 0 && earlierInfo.st_size > 0 &&
        (stat(journal.c_str(), &journalInfo) != 0 || earlierInfo.st_dev != journalInfo.st_dev ||
         earlierInfo.st_ino != journalInfo.st_ino)) {
        if (pError)
            *pError = earlier + ": groups owed under another name of the database (kept by an earlier version); it is "
                                "not served until they are added to " + journal;
        return refuse();
    }
    // refuse() returns false, so the expression both gives up the lock and reports the failure.
    return OpenLocked(database, pError, importPath) || refuse();
}

// Runs with the lock held and chooses between building a new store, refusing an empty file and
// opening an existing database. Afterwards it loads the settings and puts an imported JSON store
// aside.
bool AccountStore::OpenLocked(const std::string& path, std::string* pError, const std::string& importPath) {
    struct stat info;
    if (m_Lock.IsNew()) {
        if (!Build(path, importPath, pError)) return false;
    } else if (stat(path.c_str(), &info) == 0 && info.st_size == 0) {
        // Our stores are never empty (a new one is put in place whole): an empty file is
        // another's, or a mistake, and what it should have held is not guessed at.
        if (pError)
            *pError = PathError(path, "an empty file, not a store of ours; it is not served, and left as it is "
                                      "(a new store is made where no file is)");
        return false;
    } else if (!m_Ledger.Open(path, false, pError)) {
        // The JSON store of an earlier version where the database should be.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        // Skips blanks to the first real character; a "{" there is enough to add the hint to the
        // error. The file is only read.
        char ch = 0;
        while (file && std::fread(&ch, 1, 1, file) == 1 && (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t')) {
        }
        if (file) std::fclose(file);
        if (ch == '{' && pError) *pError += " (a JSON store of an earlier version? It is imported into a new database, not opened as one)";
        return false;
    }
    // Stays in force when the database has no start score stored.
    int64 lStartScore = kDefaultStartScore;
    std::string importedFrom;
    m_Ledger.Read([&](Database& db) {
        GetSetting(db, "start_score", &lStartScore);
        GetSetting(db, "import_source", &importedFrom);
    });
    {
        // Taken only after the read has finished, so m_Mutex is not held during a ledger call.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_lStartScore = lStartScore;
    }
    // Imported: the JSON store goes aside (also when a crash came between the two renames).
    if (!importPath.empty() && importedFrom == importPath && Exists(importPath)) {
        // An earlier copy is never overwritten: after "x.imported" come "x.imported.1",
        // "x.imported.2" and so on.
        std::string aside = ImportedName(importPath);
        for (int i = 1; Exists(aside); ++i) aside = ImportedName(importPath) + "." + std::to_string(i);
        // Only logged, because the money is already in the database. import_source still names the
        // path, so the next start tries again, and an existing database is never imported into a
        // second time.
        if (std::rename(importPath.c_str(), aside.c_str()) != 0 || !SyncFolderOf(aside))
            std::fprintf(stderr, "account store: %s could not be kept aside as %s\n", importPath.c_str(), aside.c_str());
    }
    return true;
}

// Built in a database in memory and written out whole once complete: a crash leaves either no
// database (the next start builds it again, the import runs again) or the whole one, never an
// empty or half-made file that the next start would refuse.
bool AccountStore::Build(const std::string& path, const std::string& importPath, std::string* pError) {
    const bool bImport = !importPath.empty() && Exists(importPath);
    JsonStore json;
    // The JSON is read and checked in full before any database is made.
    if (bImport && !ReadJsonStore(importPath, &json, pError)) return false;
    // The empty path asks for the database in memory.
    if (!m_Ledger.Open("", true, pError)) return false;
    LedgerResult eResult = LedgerResult::Ok;
    if (bImport) {
        eResult = m_Ledger.Write([&](Ledger::Tx& tx) {
            for (const Account& account : json.accounts) {
                const LedgerResult eAccount = ImportAccount(tx, account);
                if (eAccount != LedgerResult::Ok) return eAccount;
            }
            // Written after all accounts, as each InsertUser has set the counter by the ids so
            // far; the file's own value may be higher. import_source is what later tells
            // OpenLocked to put the JSON file aside.
            bool bStored = PutSetting(tx.Db(), "next_user_id", static_cast<int64>(json.dwNextUserID)) &&
                           PutSetting(tx.Db(), "import_source", importPath);
            if (json.bStartScore) bStored = bStored && PutSetting(tx.Db(), "start_score", json.lStartScore);
            return Done(bStored);
        });
    } else {
        eResult = WriteDemoAccounts(m_Ledger);
    }
    std::string bytes;
    bool bWritten = false;
    // The image must be taken before Close, which ends the database in memory.
    if (eResult == LedgerResult::Ok) m_Ledger.Read([&](Database& db) { bWritten = db.Serialize(&bytes); });
    // Closed on success and failure alike, since the same object opens the finished file below.
    m_Ledger.Close();
    if (eResult != LedgerResult::Ok || !bWritten) {
        if (pError)
            *pError = bImport ? PathError(importPath, "could not be imported (" + std::to_string(static_cast<int>(eResult)) + ")")
                              : PathError(path, "the new store could not be made (" +
                                                    std::to_string(static_cast<int>(eResult)) + ")");
        return false;
    }
    // The lock puts the bytes in place, and the store then runs on the file like any existing one.
    return m_Lock.Place(bytes, pError) && m_Ledger.Open(path, false, pError);
}

// A failure is only logged; accounts that exist already are left as they are.
void AccountStore::AddDemoAccounts() {
    if (WriteDemoAccounts(m_Ledger) != LedgerResult::Ok) std::fprintf(stderr, "account store: demo accounts not stored\n");
}

void AccountStore::SetCommitFault(std::function<bool()> fault) { m_Ledger.SetCommitFault(std::move(fault)); }

void AccountStore::SetJournalFault(std::function<bool()> fault) { m_Ledger.SetJournalFault(std::move(fault)); }

// Looks first at the machines kept in memory after a failed write, then in the database, so a
// failed store does not make a known machine look new while the process runs.
bool AccountStore::IsKnownMachine(DWORD dwUserID, uint32_t dwAddress) const {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto unstored = m_UnstoredMachines.find(dwUserID);
        if (unstored != m_UnstoredMachines.end() &&
            std::find(unstored->second.begin(), unstored->second.end(), dwAddress) != unstored->second.end())
            return true;
    }
    bool bKnown = false;
    m_Ledger.Read([&](Database& db) {
        Query q(db, "SELECT 1 FROM machines WHERE user_id = ? AND address = ?");
        bKnown = q.Bind(1, dwUserID).Bind(2, static_cast<int64>(dwAddress)).Step();
    });
    return bKnown;
}

void AccountStore::RememberMachine(DWORD dwUserID, uint32_t dwAddress) {
    const std::time_t now = Now();
    // True when the machine was written within kMachineRefresh of now. It is used twice: for the
    // cheap read, and again inside Write, since another logon may have stored the machine in
    // between.
    const auto fresh = [&](Database& db) {
        Query q(db, "SELECT used FROM machines WHERE user_id = ? AND address = ?");
        if (!q.Bind(1, dwUserID).Bind(2, static_cast<int64>(dwAddress)).Step()) return false;
        const int64 lAge = static_cast<int64>(now) - q.Int(0);
        return lAge < kMachineRefresh && lAge > -kMachineRefresh;  // a clock set back counts as now
    };
    // Most logons are from a machine written lately: a read, and nothing to make durable.
    bool bFresh = false;
    m_Ledger.Read([&](Database& db) { bFresh = fresh(db); });
    if (bFresh) return;
    const LedgerResult eResult = m_Ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        if (fresh(db)) return LedgerResult::AlreadyDone;  // written meanwhile
        // A known address only gets a new time and keeps its row, so it does not take a second
        // place among the account's machines.
        Query put(db, "INSERT INTO machines (user_id, address, used) VALUES (?, ?, ?) "
                      "ON CONFLICT (user_id, address) DO UPDATE SET used = excluded.used");
        Query trim(db, "DELETE FROM machines WHERE user_id = ?1 AND id NOT IN "
                       "(SELECT id FROM machines WHERE user_id = ?1 ORDER BY used DESC, id DESC LIMIT ?2)");
        // The insert runs before the trim, so the machine just used counts among the newest and an
        // older one goes.
        return Done(put.Bind(1, dwUserID).Bind(2, static_cast<int64>(dwAddress)).Bind(3, static_cast<int64>(now)).Run() &&
                    trim.Bind(1, dwUserID).Bind(2, static_cast<int64>(kPerAccount)).Run());
    });
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto unstored = m_UnstoredMachines.find(dwUserID);
    if (eResult == LedgerResult::Ok || eResult == LedgerResult::AlreadyDone) {
        if (unstored == m_UnstoredMachines.end()) return;
        // Now in the database, so the copy in memory goes; a user's entry is removed with its last
        // address to keep the map small.
        unstored->second.erase(std::remove(unstored->second.begin(), unstored->second.end(), dwAddress),
                               unstored->second.end());
        if (unstored->second.empty()) m_UnstoredMachines.erase(unstored);
        return;
    }
    // Not stored: known to this process until it ends, the account's newest kept.
    std::vector<uint32_t>& machines = m_UnstoredMachines[dwUserID];
    // Removed and added at the end, so the list runs from oldest to newest without repeats. It
    // grows by one at most, and dropping the front once restores the limit.
    machines.erase(std::remove(machines.begin(), machines.end(), dwAddress), machines.end());
    machines.push_back(dwAddress);
    if (machines.size() > kPerAccount) machines.erase(machines.begin());
}

// *pOut is filled only when the password matches; a wrong password gives the result alone.
LogonCheck AccountStore::CheckLogon(const std::string& account, const std::string& passwordMD5, Account* pOut) const {
    LogonCheck eCheck = LogonCheck::UnknownAccount;
    m_Ledger.Read([&](Database& db) {
        Account found;
        const DWORD dwUserID = FindUserID(db, "SELECT user_id FROM users WHERE account = ?", account);
        if (dwUserID == 0 || !LoadUser(db, dwUserID, &found)) return;
        eCheck = found.strPasswordMD5 == passwordMD5 ? LogonCheck::Ok : LogonCheck::WrongPassword;
        if (eCheck == LogonCheck::Ok && pOut) *pOut = found;
    });
    return eCheck;
}

// Checks the form of the input before any database work. The new user and his bank are made in one
// Write call.
RegisterCheck AccountStore::Register(const std::string& account, const std::string& passwordMD5,
                                     const std::string& secondPasswordMD5, const std::string& nickName,
                                     WORD wFaceID, BYTE cbGender, Account* pOut) {
    if (!IsAccountName(account)) return RegisterCheck::BadAccount;
    if (!IsPasswordDigest(passwordMD5) || passwordMD5 != secondPasswordMD5) return RegisterCheck::BadPassword;
    Account created;
    // Tells a taken name apart from other outcomes, so the caller gets AccountTaken instead of
    // StoreFailed.
    bool bTaken = false;
    const LedgerResult eResult = m_Ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        if (FindUserID(db, "SELECT user_id FROM users WHERE account = ?", account) != 0) {
            bTaken = true;
            return LedgerResult::AlreadyDone;
        }
        created.dwUserID = NextUserID(db);
        created.dwGameID = created.dwUserID + kGameIDOffset;
        created.strAccount = account;
        created.strPasswordMD5 = passwordMD5;
        // The bank password starts out as the logon password until ChangeBankPassword replaces it.
        created.strBankPassMD5 = passwordMD5;
        const std::string nick = TruncateUtf8(nickName, kMaxTextBytes);
        // An empty nickname becomes the account name. The length is cut first, so the test sees
        // what would be stored.
        created.strNickName = nick.empty() ? account : nick;
        // The client draws 0-11, and rarely 12 (single-precision rounding): keep it a valid face.
        created.wFaceID = static_cast<WORD>(wFaceID > 11 ? 11 : wFaceID);
        created.cbGender = cbGender == 1 ? 1 : 0;
        // The bank is made at once, because SaveToBank and the setters take a missing bank to mean
        // an unknown user.
        return Done(InsertUser(db, created) && tx.Create(LedgerAccount::Bank(created.dwUserID)));
    });
    if (bTaken) return RegisterCheck::AccountTaken;
    if (eResult != LedgerResult::Ok) return RegisterCheck::StoreFailed;
    if (pOut) *pOut = created;
    return RegisterCheck::Ok;
}

// pOut may be null to ask only whether the user exists; the same holds for FindAccount and
// FindGameID.
bool AccountStore::FindUser(DWORD dwUserID, Account* pOut) const {
    bool bFound = false;
    m_Ledger.Read([&](Database& db) { bFound = LoadUser(db, dwUserID, pOut); });
    return bFound;
}

bool AccountStore::FindAccount(const std::string& account, Account* pOut) const {
    bool bFound = false;
    m_Ledger.Read([&](Database& db) {
        const DWORD dwUserID = FindUserID(db, "SELECT user_id FROM users WHERE account = ?", account);
        bFound = dwUserID != 0 && LoadUser(db, dwUserID, pOut);
    });
    return bFound;
}

bool AccountStore::FindGameID(DWORD dwGameID, Account* pOut) const {
    bool bFound = false;
    m_Ledger.Read([&](Database& db) {
        const DWORD dwUserID = FindUserID(db, "SELECT user_id FROM users WHERE game_id = ?", static_cast<int64>(dwGameID));
        bFound = dwUserID != 0 && LoadUser(db, dwUserID, pOut);
    });
    return bFound;
}

size_t AccountStore::GetAccountCount() const {
    size_t n = 0;
    m_Ledger.Read([&](Database& db) {
        Query q(db, "SELECT count(*) FROM users");
        if (q.Step()) n = static_cast<size_t>(q.Int(0));
    });
    return n;
}

// The return value says whether the user exists. A kind he never entered gives true with a score
// of 0.
bool AccountStore::GetGameScore(DWORD dwUserID, WORD wKindID, int64* pScore) const {
    bool bFound = false;
    m_Ledger.Read([&](Database& db) {
        bFound = FindUserID(db, "SELECT user_id FROM users WHERE user_id = ?", static_cast<int64>(dwUserID)) != 0;
        int64 lScore = 0;
        Query q(db, "SELECT balance FROM accounts WHERE class = ? AND user = ? AND kind = ? AND owner = '' AND slot = ''");
        q.Bind(1, static_cast<int64>(AccountClass::Score)).Bind(2, dwUserID).Bind(3, wKindID);
        if (q.Step()) lScore = q.Int(0);
        if (pScore) *pScore = lScore;
    });
    return bFound;
}

int64 AccountStore::StartScore() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_lStartScore;
}

LedgerResult AccountStore::EnterKind(DWORD dwUserID, WORD wKindID, int64* pScore) {
    return m_Ledger.EnterKind(dwUserID, wKindID, StartScore(), pScore);
}

// Sets a score by moving the difference against the adjustment source, so the change shows in the
// ledger. From 5000 to 8000 moves 3000 in; from 5000 to 1000 moves 4000 out.
bool AccountStore::SetGameScore(DWORD dwUserID, WORD wKindID, int64 lScore) {
    if (lScore < 0) return false;
    return m_Ledger.Write([&](Ledger::Tx& tx) {
               int64 lBank = 0;
               // Read only to learn whether the user exists; the amount is not used.
               if (!tx.Balance(LedgerAccount::Bank(dwUserID), &lBank)) return LedgerResult::UnknownUser;
               // Makes sure the score exists before it is read and moved to or from.
               tx.Enter(dwUserID, wKindID);
               const LedgerAccount score = LedgerAccount::Score(dwUserID, wKindID);
               const LedgerAccount source = LedgerAccount::Source(kSourceAdjustment);
               int64 lNow = 0;
               tx.Balance(score, &lNow);
               if (lScore > lNow) return tx.Move(source, score, lScore - lNow, "adjust", KindRef(wKindID));
               if (lScore < lNow) return tx.Move(score, source, lNow - lScore, "adjust", KindRef(wKindID));
               return LedgerResult::Ok;
           }) == LedgerResult::Ok;
}

// Works like SetGameScore, but needs no Enter: every user's bank is made together with the user,
// and a missing one means he is unknown.
bool AccountStore::SetBankScore(DWORD dwUserID, int64 lScore) {
    if (lScore < 0) return false;
    return m_Ledger.Write([&](Ledger::Tx& tx) {
               const LedgerAccount bank = LedgerAccount::Bank(dwUserID);
               const LedgerAccount source = LedgerAccount::Source(kSourceAdjustment);
               int64 lNow = 0;
               if (!tx.Balance(bank, &lNow)) return LedgerResult::UnknownUser;
               if (lScore > lNow) return tx.Move(source, bank, lScore - lNow, "adjust", "bank");
               if (lScore < lNow) return tx.Move(bank, source, lNow - lScore, "adjust", "bank");
               return LedgerResult::Ok;
           }) == LedgerResult::Ok;
}

bool AccountStore::AddGameScore(DWORD dwUserID, WORD wKindID, int64 lDelta, int64* pNewScore) {
    return m_Ledger.AddScore(dwUserID, wKindID, lDelta, KindRef(wKindID), pNewScore) == LedgerResult::Ok;
}

// The new value serves EnterKind at once from memory; the stored setting is what OpenLocked reads
// at the next start.
void AccountStore::SetStartScore(int64 lScore) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_lStartScore = lScore;
    }
    m_Ledger.Write([&](Ledger::Tx& tx) { return Done(PutSetting(tx.Db(), "start_score", lScore)); });
}

// Replaces the whole set. Deposits and withdrawals for a kind outside it are refused with
// NotServed.
void AccountStore::SetServedKinds(const std::set<WORD>& kinds) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ServedKinds = kinds;
}

bool AccountStore::IsServed(WORD wKindID) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ServedKinds.count(wKindID) != 0;
}

// ---- the user services ------------------------------------------------------------------------------

void AccountStore::SetClock(std::function<std::time_t()> clock) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // An empty function brings back the system clock.
        m_Clock = clock ? clock : std::function<std::time_t()>([] { return std::time(nullptr); });
    }
    // The ledger gets the same clock, so its times and the store's agree. The function is moved
    // only now, after the copy above was made.
    m_Ledger.SetClock(std::move(clock));
}

std::time_t AccountStore::Now() const {
    // The clock runs with m_Mutex held, and the mutex is not recursive: a clock that called back
    // into the store would block for good.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Clock();
}

// The day changes at midnight in the server's local time zone; sign-in, praise and tasks all turn
// over with it.
int AccountStore::Today() const { return DayNumber(LocalTime(Now())); }

// The sum of all kinds without the bank, whereas the total in GetRankEntries includes it. A sum
// beyond the range stays at kMaxScore.
bool AccountStore::GetTotalGameScore(DWORD dwUserID, int64* pScore) const {
    Account account;
    if (!FindUser(dwUserID, &account)) return false;
    int64 lTotal = 0;
    for (const auto& entry : account.gameScores)
        if (!AddScore(lTotal, entry.second, &lTotal)) lTotal = kMaxScore;
    if (pScore) *pScore = lTotal;
    return true;
}

// An empty digest is refused before the comparison, so it can never pass as a match.
bool AccountStore::CheckBankPassword(DWORD dwUserID, const std::string& passMD5) const {
    Account account;
    return FindUser(dwUserID, &account) && !passMD5.empty() && account.strBankPassMD5 == passMD5;
}

// The old password is checked before the form of the new one, so a caller who gets the old one
// wrong hears only that.
LedgerResult AccountStore::ChangeBankPassword(DWORD dwUserID, const std::string& oldMD5, const std::string& newMD5) {
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        Account account;
        if (!LoadUser(tx.Db(), dwUserID, &account)) return LedgerResult::UnknownUser;
        if (account.strBankPassMD5 != oldMD5) return LedgerResult::WrongPassword;
        if (!IsPasswordDigest(newMD5)) return LedgerResult::BadPassword;
        Query q(tx.Db(), "UPDATE users SET bank_password_md5 = ? WHERE user_id = ?");
        return Done(q.Bind(1, newMD5).Bind(2, dwUserID).Run());
    });
}

LedgerResult AccountStore::SaveToBank(DWORD dwUserID, WORD wKindID, int64 lAmount, Balance* pOut) {
    // Both values take m_Mutex, so they are read before Write is entered.
    const bool bServed = IsServed(wKindID);
    const int nToday = Today();
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        const LedgerAccount bank = LedgerAccount::Bank(dwUserID), score = LedgerAccount::Score(dwUserID, wKindID);
        int64 lBank = 0, lGame = 0;
        // The order of the tests decides which answer a request with several faults gets: unknown
        // user, kind not served, bad amount, and only then the ledger's own refusal.
        if (!tx.Balance(bank, &lBank)) return LedgerResult::UnknownUser;
        if (!bServed) return LedgerResult::NotServed;
        if (lAmount <= 0) return LedgerResult::BadAmount;
        // A kind never entered has nothing to give.
        const LedgerResult eResult = tx.Move(score, bank, lAmount, "deposit", KindRef(wKindID));
        if (eResult != LedgerResult::Ok) return eResult;
        // Counted in the same Write as the deposit, after it succeeded, so a refused deposit does
        // not bring the task forward.
        if (!CountTask(tx.Db(), dwUserID, 2, nToday)) return LedgerResult::StoreFailed;
        // Read again after the move, as the earlier figure is out of date.
        tx.Balance(bank, &lBank);
        tx.Balance(score, &lGame);
        if (pOut) *pOut = {lGame, lBank};
        return LedgerResult::Ok;
    });
}

LedgerResult AccountStore::TakeFromBank(DWORD dwUserID, WORD wKindID, int64 lAmount, const std::string& passMD5,
                                        Balance* pOut) {
    const bool bServed = IsServed(wKindID);
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        Account account;
        // Loads the whole account because the bank password is needed; SaveToBank asks for none
        // and gets by with the balance.
        if (!LoadUser(tx.Db(), dwUserID, &account)) return LedgerResult::UnknownUser;
        if (passMD5.empty() || account.strBankPassMD5 != passMD5) return LedgerResult::WrongPassword;
        if (!bServed) return LedgerResult::NotServed;
        if (lAmount <= 0) return LedgerResult::BadAmount;
        const LedgerAccount bank = LedgerAccount::Bank(dwUserID), score = LedgerAccount::Score(dwUserID, wKindID);
        // The hall moves the bank into the game the player chose before he first enters it: the
        // score is made then, without the kind's start score (that comes with the first entry).
        if (!tx.Create(score)) return LedgerResult::StoreFailed;
        const LedgerResult eResult = tx.Move(bank, score, lAmount, "withdraw", KindRef(wKindID));
        if (eResult != LedgerResult::Ok) return eResult;
        int64 lBank = 0, lGame = 0;
        // Both balances are read after the move, so the caller shows what the ledger now holds.
        tx.Balance(bank, &lBank);
        tx.Balance(score, &lGame);
        if (pOut) *pOut = {lGame, lBank};
        return LedgerResult::Ok;
    });
}

LedgerResult AccountStore::Gift(DWORD dwUserID, DWORD dwReceiverGameID, int64 lAmount, const std::string& passMD5,
                                int64* pGiverBank, Account* pReceiver) {
    // One moment serves both the record's time and the day the task is counted on, so a gift at
    // midnight cannot fall on two days.
    const std::time_t now = Now();
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        Account giver, target;
        if (!LoadUser(db, dwUserID, &giver)) return LedgerResult::UnknownUser;
        if (passMD5.empty() || giver.strBankPassMD5 != passMD5) return LedgerResult::WrongPassword;
        const DWORD dwTarget = FindUserID(db, "SELECT user_id FROM users WHERE game_id = ?", static_cast<int64>(dwReceiverGameID));
        if (dwTarget == 0 || !LoadUser(db, dwTarget, &target)) return LedgerResult::UnknownReceiver;
        // Stopped before any money moves, as giver and receiver would be the same bank account.
        if (dwTarget == dwUserID) return LedgerResult::SelfReceiver;
        if (lAmount < kMinGiftScore) return LedgerResult::BadAmount;
        // The transfer goes directly from bank to bank, so a gift creates no money and needs no
        // source.
        const LedgerResult eResult = tx.Move(LedgerAccount::Bank(dwUserID), LedgerAccount::Bank(dwTarget), lAmount, "gift",
                                             "to game id " + std::to_string(dwReceiverGameID));
        if (eResult != LedgerResult::Ok) return eResult;

        const struct tm parts = LocalTime(now);
        GiftRecord record;
        // Game ids and nicknames are copied into the record, so a later change of name does not
        // alter old entries.
        record.dwGiverGameID = giver.dwGameID;
        record.dwReceiverGameID = target.dwGameID;
        record.strGiverNickName = giver.strNickName;
        record.strReceiverNickName = target.strNickName;
        record.lAmount = lAmount;
        record.wDate[0] = static_cast<WORD>(parts.tm_year + 1900);
        record.wDate[1] = static_cast<WORD>(parts.tm_mon + 1);
        record.wDate[2] = static_cast<WORD>(parts.tm_mday);
        record.wTime[0] = static_cast<WORD>(parts.tm_hour);
        record.wTime[1] = static_cast<WORD>(parts.tm_min);
        record.wTime[2] = static_cast<WORD>(parts.tm_sec);
        // Each party gets a copy of the record, and only the giver's task is counted. The target
        // is loaded once more so that *pReceiver shows the bank with the gift in it.
        if (!AddGiftRecord(db, dwUserID, record) || !AddGiftRecord(db, dwTarget, record) ||
            !CountTask(db, dwUserID, 3, DayNumber(parts)) || !LoadUser(db, dwTarget, &target))
            return LedgerResult::StoreFailed;
        int64 lGiverBank = 0;
        tx.Balance(LedgerAccount::Bank(dwUserID), &lGiverBank);
        if (pGiverBank) *pGiverBank = lGiverBank;
        if (pReceiver) *pReceiver = target;
        return LedgerResult::Ok;
    });
}

// Walks the stored list backwards and so returns the newest first, at most nMax; an unknown user
// gives an empty list.
std::vector<GiftRecord> AccountStore::GetGiftRecords(DWORD dwUserID, size_t nMax) const {
    Account account;
    std::vector<GiftRecord> records;
    if (!FindUser(dwUserID, &account)) return records;
    for (auto it = account.gifts.rbegin(); it != account.gifts.rend() && records.size() < nMax; ++it)
        records.push_back(*it);
    return records;
}

int64 AccountStore::GetGrantedTotal(DWORD dwUserID) const {
    // Worked out from the ledger's transfers instead of a counter of its own. Purchases, gifts and
    // adjustments stay out because they do not come from the two sources named. COALESCE turns the
    // NULL that SUM gives over no rows into 0.
    int64 lTotal = 0;
    m_Ledger.Read([&](Database& db) {
        // Into the user's bank and scores, from the two sources; a demo account's bank is not a grant.
        Query q(db, "SELECT COALESCE(SUM(t.amount), 0) FROM accounts c JOIN transfers t ON t.credit = c.id "
                    "JOIN accounts d ON d.id = t.debit WHERE c.class IN (?, ?) AND c.user = ? AND d.class = ? "
                    "AND d.owner IN (?, ?) AND t.reason <> 'demo account'");
        q.Bind(1, static_cast<int64>(AccountClass::Bank))
            .Bind(2, static_cast<int64>(AccountClass::Score))
            .Bind(3, static_cast<int64>(dwUserID))
            .Bind(4, static_cast<int64>(AccountClass::Source))
            .Bind(5, std::string(kSourceStartGrant))
            .Bind(6, std::string(kSourceReward));
        if (q.Step()) lTotal = q.Int(0);
    });
    return lTotal;
}

// Builds one month's calendar from the stored days, with the date as the index less one: 20000305
// marks cbSigned[4].
bool AccountStore::GetSignIn(DWORD dwUserID, SignInState* pOut) const {
    Account account;
    if (!FindUser(dwUserID, &account)) return false;
    const int nToday = Today();
    SignInState state;
    state.nToday = nToday % 100;
    for (int nDay : account.signedDays) {
        // Both numbers without their last two digits are year and month, so the same date in
        // another month or year does not count.
        if (nDay / 100 != nToday / 100) continue;  // another month
        const int nDate = nDay % 100;
        // Imported days are not checked for being real dates, so the range is tested before
        // indexing the array.
        if (nDate >= 1 && nDate <= 31) state.cbSigned[nDate - 1] = 1;
        if (nDay == nToday) state.bSignedToday = true;
    }
    state.bPraiseTaken = account.nPraiseDay == nToday;
    if (pOut) *pOut = state;
    return true;
}

// The check for today, the reward and the new day all belong to one Write call; the stored day is
// what refuses a second reward.
LedgerResult AccountStore::SignIn(DWORD dwUserID, int64* pBank) {
    const int nToday = Today();
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        Account account;
        if (!LoadUser(db, dwUserID, &account)) return LedgerResult::UnknownUser;
        for (int nDay : account.signedDays)
            if (nDay == nToday) return LedgerResult::AlreadyDone;
        const LedgerAccount bank = LedgerAccount::Bank(dwUserID);
        const LedgerResult eResult = tx.Move(LedgerAccount::Source(kSourceReward), bank, kSignInReward, "sign-in",
                                             "day " + std::to_string(nToday));
        if (eResult != LedgerResult::Ok) return eResult;
        // The calendar shows one month: days of earlier months are dropped.
        Query drop(db, "DELETE FROM signed_days WHERE user_id = ? AND day / 100 != ?");
        Query add(db, "INSERT INTO signed_days (user_id, day) VALUES (?, ?)");
        // The old months go before today is added, so a user has at most the current month's days.
        // The sign-in also counts toward task 1.
        if (!drop.Bind(1, dwUserID).Bind(2, nToday / 100).Run() || !add.Bind(1, dwUserID).Bind(2, nToday).Run() ||
            !CountTask(db, dwUserID, 1, nToday))
            return LedgerResult::StoreFailed;
        if (pBank) tx.Balance(bank, pBank);
        return LedgerResult::Ok;
    });
}

// Only the last day of the reward is stored, which is enough for once a day: a new day differs
// from it and opens the reward again.
LedgerResult AccountStore::TakePraiseReward(DWORD dwUserID, int64* pBank) {
    const int nToday = Today();
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        Account account;
        if (!LoadUser(tx.Db(), dwUserID, &account)) return LedgerResult::UnknownUser;
        if (account.nPraiseDay == nToday) return LedgerResult::AlreadyDone;
        const LedgerAccount bank = LedgerAccount::Bank(dwUserID);
        const LedgerResult eResult = tx.Move(LedgerAccount::Source(kSourceReward), bank, kPraiseReward, "praise",
                                             "day " + std::to_string(nToday));
        if (eResult != LedgerResult::Ok) return eResult;
        Query q(tx.Db(), "UPDATE users SET praise_day = ? WHERE user_id = ?");
        if (!q.Bind(1, nToday).Bind(2, dwUserID).Run()) return LedgerResult::StoreFailed;
        if (pBank) tx.Balance(bank, pBank);
        return LedgerResult::Ok;
    });
}

// Lists every task of kTasks in its order, also those the user has not begun, which show no
// progress.
bool AccountStore::GetTasks(DWORD dwUserID, std::vector<TaskView>* pOut) const {
    Account account;
    if (!FindUser(dwUserID, &account)) return false;
    const int nToday = Today();
    std::vector<TaskView> views;
    for (size_t i = 0; i < kTaskCount; ++i) {
        TaskState state;
        const auto it = account.tasks.find(kTasks[i].wTaskID);
        // A state from another day is ignored and not deleted; CountTask overwrites it the next
        // time the task is counted.
        if (it != account.tasks.end() && it->second.nDay == nToday) state = it->second;
        TaskView view;
        view.wTaskID = kTasks[i].wTaskID;
        view.nProgress = state.nProgress;
        view.nGoal = kTasks[i].nGoal;
        view.lReward = kTasks[i].lReward;
        view.strName = kTasks[i].pszName;
        // 0 is unfinished, 1 finished with the reward waiting, 2 reward taken. Claimed is tested
        // first, because a claimed task has reached its goal as well.
        view.cbStatus = state.bClaimed ? 2 : state.nProgress >= kTasks[i].nGoal ? 1 : 0;
        views.push_back(view);
    }
    if (pOut) pOut->swap(views);
    return true;
}

LedgerResult AccountStore::TakeTaskReward(DWORD dwUserID, WORD wTaskID, int64* pBank) {
    const int nToday = Today();
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        if (FindUserID(db, "SELECT user_id FROM users WHERE user_id = ?", static_cast<int64>(dwUserID)) == 0)
            return LedgerResult::UnknownUser;
        const TaskDefinition* pTask = FindTask(wTaskID);
        if (!pTask) return LedgerResult::UnknownTask;
        // An unfinished or unclaimed task of yesterday is gone here, so a reward must be taken on
        // the day it was earned.
        TaskState state = TaskToday(db, dwUserID, wTaskID, nToday);
        if (state.bClaimed) return LedgerResult::AlreadyDone;
        if (state.nProgress < pTask->nGoal) return LedgerResult::NotFinished;
        const LedgerAccount bank = LedgerAccount::Bank(dwUserID);
        const LedgerResult eResult = tx.Move(LedgerAccount::Source(kSourceReward), bank, pTask->lReward, "task",
                                             "task " + std::to_string(wTaskID) + " day " + std::to_string(nToday));
        if (eResult != LedgerResult::Ok) return eResult;
        // Stored with today's day in the same Write as the reward, so asking again today ends in
        // AlreadyDone.
        state.bClaimed = true;
        if (!PutTask(db, dwUserID, wTaskID, state)) return LedgerResult::StoreFailed;
        if (pBank) tx.Balance(bank, pBank);
        return LedgerResult::Ok;
    });
}

// Entries come in the order of user ids; ranking them is left to the caller. Two queries joined
// through index replace loading each user in full.
std::vector<RankEntry> AccountStore::GetRankEntries() const {
    std::vector<RankEntry> entries;
    m_Ledger.Read([&](Database& db) {
        std::map<DWORD, size_t> index;
        Query users(db, "SELECT user_id, game_id, face, gender, nickname, signature FROM users ORDER BY user_id");
        while (users.Step()) {
            RankEntry entry;
            entry.dwGameID = static_cast<DWORD>(users.Int(1));
            entry.wFaceID = static_cast<WORD>(users.Int(2));
            entry.cbGender = static_cast<BYTE>(users.Int(3));
            entry.strNickName = users.Text(4);
            entry.strSignature = users.Text(5);
            // Remembers the entry's place before it is added, so each balance below finds its user
            // directly.
            index[static_cast<DWORD>(users.Int(0))] = entries.size();
            entries.push_back(entry);
        }
        Query money(db, "SELECT user, class, balance FROM accounts WHERE class IN (?, ?) AND owner = '' AND slot = ''");
        money.Bind(1, static_cast<int64>(AccountClass::Bank)).Bind(2, static_cast<int64>(AccountClass::Score));
        while (money.Step()) {
            const auto it = index.find(static_cast<DWORD>(money.Int(0)));
            // A balance whose user has no record is passed over.
            if (it == index.end()) continue;
            RankEntry& entry = entries[it->second];
            if (money.Int(1) == static_cast<int64>(AccountClass::Bank)) entry.lBankScore = money.Int(2);
            // Bank and all scores add up to the total, which stays at kMaxScore when the sum would
            // overflow.
            if (!AddScore(entry.lTotalScore, money.Int(2), &entry.lTotalScore)) entry.lTotalScore = kMaxScore;
        }
    });
    return entries;
}

// Returns the new order's number, or an empty text on failure, with the reason in *pResult.
std::string AccountStore::AddPayOrder(DWORD dwUserID, int64 lAmount, LedgerResult* pResult) {
    std::string number;
    const LedgerResult eResult = m_Ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        if (FindUserID(db, "SELECT user_id FROM users WHERE user_id = ?", static_cast<int64>(dwUserID)) == 0)
            return LedgerResult::UnknownUser;
        if (lAmount <= 0) return LedgerResult::BadAmount;
        // Tries running numbers until one is free in the table; a second round happens only when a
        // number is already stored.
        for (;;) {
            char szNumber[32];
            {
                // Here m_Mutex is taken inside a ledger call. The reverse order, calling the
                // ledger with m_Mutex held, could lock two threads against each other, so the
                // other methods end their lock first.
                std::lock_guard<std::mutex> lock(m_Mutex);
                std::snprintf(szNumber, sizeof(szNumber), "%s%06u", m_strOrderPrefix.c_str(), m_nNextPayOrder++);
            }
            number = szNumber;
            // FindUserID here looks up the buyer of an order with that number; 0 means the number
            // is free.
            if (FindUserID(db, "SELECT user_id FROM pay_orders WHERE order_num = ?", number) == 0) break;
        }
        return Done(AddPayOrderRecord(db, dwUserID, {number, lAmount, false}));
    });
    if (pResult) *pResult = eResult;
    return eResult == LedgerResult::Ok ? number : std::string();
}

// Returns 0 for an unknown order number.
DWORD AccountStore::GetPayOrderUser(const std::string& orderNum) const {
    DWORD dwUserID = 0;
    m_Ledger.Read([&](Database& db) {
        Query order(db, "SELECT user_id FROM pay_orders WHERE order_num = ?");
        order.Bind(1, orderNum);
        if (order.Step()) dwUserID = static_cast<DWORD>(order.Int(0));
    });
    return dwUserID;
}

// A receipt may arrive more than once: the credited flag is read and set in the same Write as the
// payment, so a repeat gets AlreadyDone and no second credit.
LedgerResult AccountStore::CreditPayOrder(const std::string& orderNum, int64 lAmount, DWORD* pUserID, int64* pBank) {
    return m_Ledger.Write([&](Ledger::Tx& tx) {
        Database& db = tx.Db();
        DWORD dwUserID = 0;
        int64 lOrdered = 0;
        bool bCredited = false;
        {
            Query order(db, "SELECT user_id, amount, credited FROM pay_orders WHERE order_num = ?");
            order.Bind(1, orderNum);
            if (!order.Step()) return LedgerResult::UnknownOrder;
            dwUserID = static_cast<DWORD>(order.Int(0));
            lOrdered = order.Int(1);
            bCredited = order.Int(2) != 0;
        }
        const LedgerAccount bank = LedgerAccount::Bank(dwUserID);
        // User and balance are filled in before the tests, so a caller repeating a receipt still
        // learns whose order it is and what the bank holds.
        if (pUserID) *pUserID = dwUserID;
        if (pBank) tx.Balance(bank, pBank);
        if (bCredited) return LedgerResult::AlreadyDone;
        // The amount must match the order exactly, or nothing is paid. A credited order never gets
        // this far, whatever amount is named.
        if (lOrdered != lAmount) return LedgerResult::BadAmount;
        const LedgerResult eResult = tx.Move(LedgerAccount::Source(kSourcePurchase), bank, lOrdered, "purchase", orderNum);
        if (eResult != LedgerResult::Ok) return eResult;
        Query mark(db, "UPDATE pay_orders SET credited = 1 WHERE order_num = ?");
        if (!mark.Bind(1, orderNum).Run()) return LedgerResult::StoreFailed;
        // Read once more, since the balance taken above was the one before the payment.
        if (pBank) tx.Balance(bank, pBank);
        return LedgerResult::Ok;
    });
}

}  // namespace hallserver
