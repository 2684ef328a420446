// Settings files of any content loaded by the engine's user defaults: a damaged file starts
// empty, a sound one is read; either way every reader gives a value and what is stored again
// loads back the same.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "CCFileUtils.h"
#include "CCUserDefault.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char shm[] = "/dev/shm/hall-fuzz-defaults-XXXXXX";
    char tmp[] = "/tmp/hall-fuzz-defaults-XXXXXX";
    const char* dir = mkdtemp(shm);
    if (dir == nullptr) dir = mkdtemp(tmp);
    if (dir == nullptr) std::abort();
    setenv("HALL_WRITABLE_PATH", (std::string(dir) + "/").c_str(), 1);
    setenv("HALL_HEADLESS", "1", 1);
    cocos2d::CCFileUtils::purgeFileUtils();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string path = cocos2d::CCUserDefault::getFilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    const bool bWritten = std::fwrite(pData, 1, nSize, file) == nSize;
    if (std::fclose(file) != 0 || !bWritten) std::abort();

    cocos2d::CCUserDefault::purgeSharedUserDefault();
    cocos2d::CCUserDefault* pStore = cocos2d::CCUserDefault::sharedUserDefault();
    const char* const keys[] = {"UserCount", "UserName0", "SoundVolume", "a", ""};
    std::string texts;
    for (const char* key : keys) {
        texts += pStore->getStringForKey(key, "-");
        texts += std::to_string(pStore->getIntegerForKey(key, 7));
        texts += std::to_string(pStore->getBoolForKey(key, true));
        texts += std::to_string(pStore->getFloatForKey(key, 0.5f));
        texts += std::to_string(pStore->getDoubleForKey(key, 0.25));
    }
    // Stored again and loaded: the same values.
    pStore->flush();
    cocos2d::CCUserDefault::purgeSharedUserDefault();
    pStore = cocos2d::CCUserDefault::sharedUserDefault();
    std::string again;
    for (const char* key : keys) {
        again += pStore->getStringForKey(key, "-");
        again += std::to_string(pStore->getIntegerForKey(key, 7));
        again += std::to_string(pStore->getBoolForKey(key, true));
        again += std::to_string(pStore->getFloatForKey(key, 0.5f));
        again += std::to_string(pStore->getDoubleForKey(key, 0.25));
    }
    if (texts != again) std::abort();
    return 0;
}
