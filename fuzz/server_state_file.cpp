// Files of any content that our servers' account store reads: refused with a reason and left
// alone, or read safely, the ledger sound afterwards.
//
// Input: one byte that says what the other bytes are, then those bytes:
//   even: a JSON store of an earlier version, imported into a new database: refused (and left as
//         it was, no database made), or imported whole, sound, and read again the same;
//   odd, and not 3 modulo 4: the database file itself: refused, or read (every user, the ranks,
//         the audit) and written to, whatever its tables hold;
//   3 modulo 4: the journal of owed groups beside a good database: refused as damaged, or applied
//         (or kept aside as refused), the ledger sound afterwards.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sqlite3.h>
#include <unistd.h>

#include "AccountStore.h"
#include "file_fuzz_support.h"

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

namespace {

std::string s_strDir;
std::string s_strJson, s_strDatabase;
std::string s_Template;  // a good database, with holds and a seat open

void RemoveFiles() {
    std::remove(s_strDatabase.c_str());
    for (const char* const* ppszSuffix = hallserver::kStoreCompanions; *ppszSuffix; ++ppszSuffix)
        std::remove((s_strDatabase + *ppszSuffix).c_str());
    std::remove(s_strJson.c_str());
    std::remove(hallserver::AccountStore::ImportedName(s_strJson).c_str());
}

void Sound(const hallserver::AccountStore& store) {
    if (!store.GetLedger().Audit().bSound) std::abort();
}

void ImportJson(const uint8_t* pData, size_t nSize) {
    if (!WriteAll(s_strJson, pData, nSize)) std::abort();
    size_t nAccounts = 0;
    std::vector<hallserver::RankEntry> ranks;
    {
        hallserver::AccountStore store;
        std::string error;
        if (!store.Open(s_strDatabase, &error, s_strJson)) {
            const std::string kept = ReadAll(s_strJson);
            if (error.empty() || kept.size() != nSize || (nSize > 0 && kept.compare(0, nSize, reinterpret_cast<const char*>(pData), nSize) != 0) ||
                access(s_strDatabase.c_str(), F_OK) == 0)
                std::abort();
            return;
        }
        Sound(store);
        nAccounts = store.GetAccountCount();
        ranks = store.GetRankEntries();
    }
    if (access(s_strJson.c_str(), F_OK) == 0 || access(hallserver::AccountStore::ImportedName(s_strJson).c_str(), F_OK) != 0)
        std::abort();
    hallserver::AccountStore again;
    if (!again.Open(s_strDatabase) || again.GetAccountCount() != nAccounts) std::abort();
    const std::vector<hallserver::RankEntry> after = again.GetRankEntries();
    if (after.size() != ranks.size()) std::abort();
    for (size_t i = 0; i < ranks.size(); ++i)
        if (ranks[i].dwGameID != after[i].dwGameID || ranks[i].lBankScore != after[i].lBankScore ||
            ranks[i].lTotalScore != after[i].lTotalScore || ranks[i].strNickName != after[i].strNickName)
            std::abort();
}

void OpenDatabase(const uint8_t* pData, size_t nSize) {
    if (!WriteAll(s_strDatabase, pData, nSize)) std::abort();
    hallserver::AccountStore store;
    std::string error;
    if (!store.Open(s_strDatabase, &error)) {
        if (error.empty()) std::abort();
        return;
    }
    // Whatever the tables hold: read it all, and write.
    store.SetServedKinds({163});
    for (const hallserver::RankEntry& entry : store.GetRankEntries()) {
        hallserver::Account account;
        if (!store.FindGameID(entry.dwGameID, &account)) continue;
        hallserver::SignInState signIn;
        std::vector<hallserver::TaskView> tasks;
        store.GetSignIn(account.dwUserID, &signIn);
        store.GetTasks(account.dwUserID, &tasks);
        store.EnterKind(account.dwUserID, 163, nullptr);
        store.SaveToBank(account.dwUserID, 163, 1, nullptr);
        store.SignIn(account.dwUserID, nullptr);
    }
    hallserver::FormatAudit(store.GetLedger().Audit());
    store.GetLedger().ListOpenHolds("163/1");
}

void ApplyJournal(const uint8_t* pData, size_t nSize) {
    if (!WriteAll(s_strDatabase, reinterpret_cast<const uint8_t*>(s_Template.data()), s_Template.size()) ||
        !WriteAll(hallserver::Ledger::JournalPath(s_strDatabase), pData, nSize))
        std::abort();
    hallserver::AccountStore store;
    std::string error;
    if (!store.Open(s_strDatabase, &error)) {
        if (error.empty()) std::abort();
        return;
    }
    Sound(store);
    if (!store.GetLedger().ListOwed().empty()) std::abort();  // the store works: nothing stays owed
}

}  // namespace

// SQLite allocates and frees a lot per database opened: with the sanitizer's default quarantine
// of freed memory (256 MB) most of each run goes into page faults on fresh memory.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:max_malloc_fill_size=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // SQLite's pages from a buffer of its own, no lookaside: far fewer allocations through the
    // sanitizer's allocator, which would otherwise take most of each run.
    static char s_Pages[16 << 20];
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, s_Pages, 4096 + 256, int(sizeof(s_Pages) / (4096 + 256)));
    sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    char shm[] = "/dev/shm/hall-fuzz-state-XXXXXX";
    char tmp[] = "/tmp/hall-fuzz-state-XXXXXX";
    const char* dir = mkdtemp(shm);
    if (dir == nullptr) dir = mkdtemp(tmp);
    if (dir == nullptr) std::abort();
    s_strDir = dir;
    s_strJson = s_strDir + "/servers.json";
    s_strDatabase = s_strDir + "/servers.db";
    {
        hallserver::AccountStore store;
        if (!store.Open(s_strDatabase)) std::abort();
        const hallserver::HoldPlace table{163, "163/1", "table 1"};
        for (DWORD dwUserID : {10001u, 10002u}) {
            store.SetGameScore(dwUserID, 163, 5000);
            store.SetGameScore(dwUserID, 2010, 5000);
            store.GetLedger().Reserve(table, dwUserID, 1000, "hand 1");
            store.GetLedger().SeatExchange(dwUserID, 2010, 1000, "exchange");
        }
    }
    s_Template = ReadAll(s_strDatabase);
    RemoveFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    const uint8_t cbMode = pData[0];
    if (cbMode % 2 == 0)
        ImportJson(pData + 1, nSize - 1);
    else if (cbMode % 4 == 1)
        OpenDatabase(pData + 1, nSize - 1);
    else
        ApplyJournal(pData + 1, nSize - 1);
    RemoveFiles();
    return 0;
}
