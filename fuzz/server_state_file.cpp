// State files of any content opened by our servers' account store: refused with a reason and
// left alone, or read; what is read is written back and reads again the same.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "AccountStore.h"

namespace {

std::string s_strPath;

bool WriteAll(const std::string& path, const uint8_t* pData, size_t nSize) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool bWritten = std::fwrite(pData, 1, nSize, file) == nSize;
    return std::fclose(file) == 0 && bWritten;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char shm[] = "/dev/shm/hall-fuzz-state-XXXXXX";
    char tmp[] = "/tmp/hall-fuzz-state-XXXXXX";
    const char* dir = mkdtemp(shm);
    if (dir == nullptr) dir = mkdtemp(tmp);
    if (dir == nullptr) std::abort();
    s_strPath = std::string(dir) + "/state.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (!WriteAll(s_strPath, pData, nSize)) std::abort();
    hallserver::AccountStore store;
    std::string error;
    if (!store.Open(s_strPath, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // Written back through a writer in memory, the store reads again with the same accounts.
    std::string text;
    store.SetWriter([&](const std::string&, const std::string& written, std::string*) {
        text = written;
        return true;
    });
    if (!store.Save(&error)) std::abort();
    if (!WriteAll(s_strPath, reinterpret_cast<const uint8_t*>(text.data()), text.size())) std::abort();
    hallserver::AccountStore again;
    if (!again.Open(s_strPath, &error) || again.GetAccountCount() != store.GetAccountCount()) std::abort();
    const std::vector<hallserver::RankEntry> before = store.GetRankEntries(), after = again.GetRankEntries();
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i].dwGameID != after[i].dwGameID || before[i].lBankScore != after[i].lBankScore ||
            before[i].strNickName != after[i].strNickName)
            std::abort();
    return 0;
}
