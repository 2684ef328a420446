// Fish data files of any content: each is read or refused without a crash, and every record
// read has terminated names within their fields.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FishData.h"
#include "cocos2d.h"
#include "lkpy_FishManager.h"

using namespace cocos2d;

namespace {

const std::string& ScratchFile() {
    static std::string path;
    // The path is built once per process, so each input overwrites the same file; the headless
    // variable is set here, ahead of the first load.
    if (path.empty()) {
        setenv("HALL_HEADLESS", "1", 1);
        char tmpl[] = "/dev/shm/hall-fuzz-fish-XXXXXX";
        char tmpl2[] = "/tmp/hall-fuzz-fish-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        // A second template, as mkdtemp writes into the one it is given.
        if (dir == nullptr) dir = mkdtemp(tmpl2);
        if (dir == nullptr) std::abort();
        path = std::string(dir) + "/FishData.xml";
    }
    return path;
}

void CheckName(const char (&field)[FISH_INFO_NAME_SIZE]) {
    // Searching only the field's own bytes keeps the check itself from reading past an
    // unterminated name.
    if (std::memchr(field, 0, FISH_INFO_NAME_SIZE) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ScratchFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const int n = LoadFishDataFile(path.c_str());
    lkpy_FishManager* pManager = lkpy_FishManager::getInstance();
    // The sign is tested first, since a negative n would turn huge in the cast.
    if (n < 0 || static_cast<size_t>(n) != pManager->GetFishInfoCount()) std::abort();
    // Samples kinds -2, 995, 1992 and so on to 69788; a kind without a record gives null and is
    // skipped.
    for (int kind = -2; kind < 70000; kind += 997) {
        if (const tagFishInfo* pInfo = pManager->FindFishInfo(kind)) {
            CheckName(pInfo->szSprName);
            CheckName(pInfo->szAnimName);
            CheckName(pInfo->szDeadAnimName);
        }
    }
    // Dropped after each input, so the count compared above covers one file's records.
    lkpy_FishManager::destroyInstance();
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
