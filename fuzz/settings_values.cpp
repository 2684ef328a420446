// Stored settings of any content read back: texts are cut to their readers' fields and
// always terminated, counts parse to a count or -1, flags and volumes read as values or
// defaults, and what the encoders store reads back unchanged.
//
// Input: the first byte picks the key (and the reader), the rest is the stored value.
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CCFileUtils.h"
#include "CCUserDefault.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LocalData.h"
#include "LoginLayer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/dev/shm/hall-fuzz-settings-XXXXXX";
    char tmpl2[] = "/tmp/hall-fuzz-settings-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr) dir = mkdtemp(tmpl2);
    if (dir == nullptr) std::abort();
    setenv("HALL_WRITABLE_PATH", (std::string(dir) + "/").c_str(), 1);
    setenv("HALL_HEADLESS", "1", 1);
    cocos2d::CCFileUtils::purgeFileUtils();
    return 0;
}

namespace {

void CheckText(const char* out, std::size_t size) {
    if (std::memchr(out, 0, size) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    cocos2d::CCUserDefault* store = cocos2d::CCUserDefault::sharedUserDefault();
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int slot = data[0] % 5;

    switch ((data[0] >> 3) % 6) {
        case 0: {  // a stored text read into account-sized fields
            store->setStringForKey(kUserNameKey[slot], value);
            char name[32], password[33];
            GetDataString(name, kUserNameKey[slot]);
            GetDataPassword(password, kUserNameKey[slot]);
            CheckText(name, sizeof(name));
            CheckText(password, sizeof(password));
            GetDataBool(kUserNameKey[slot]);
            break;
        }
        case 1: {  // the account count and the accounts it promises
            store->setStringForKey(kUserCountKey, value);
            std::string text;
            GetEncodedString(kUserCountKey, text);
            const int count = ParseAccountCount(text);
            if (count < -1 || count > 0xFFFF) std::abort();
            g_GlobalUnits.m_vecAccount.clear();
            LoginLayer::LoadAccounts();
            const std::size_t loaded = g_GlobalUnits.m_vecAccount.size();
            if (loaded != (count >= 1 && count <= 5 ? static_cast<std::size_t>(count) : 0u)) std::abort();
            for (const tagAccountInfo& a : g_GlobalUnits.m_vecAccount) {
                CheckText(a.szAccount, sizeof(a.szAccount));
                CheckText(a.szPassword, sizeof(a.szPassword));
            }
            break;
        }
        case 2: {  // volumes and flags of any stored bytes
            float f = 0;
            if (value.size() >= sizeof(f)) std::memcpy(&f, value.data(), sizeof(f));
            store->setFloatForKey(kSoundVolumeKey, f);
            store->setStringForKey(kBackMusicVolumeKey, value);
            if (!std::isfinite(GetSoundVolume()) || !std::isfinite(GetBackMusicVolume())) std::abort();
            store->setStringForKey((std::string(kSetupKeyPrefix) + "SHAKE").c_str(), value);
            GetSetupFlag(1);
            GetSetupFlag(data[0]);
            break;
        }
        case 3: {  // a password stored by the encoder reads back as written (cut to its field)
            std::string text = value.substr(0, std::strlen(value.c_str()));
            SetDataPassword(text.c_str(), kPasswordKey[slot]);
            char out[33];
            GetDataPassword(out, kPasswordKey[slot]);
            if (text.size() <= 32 && text != out) std::abort();
            if (std::strlen(out) > 32) std::abort();
            break;
        }
        case 4: {  // the same for plain texts
            std::string text = value.substr(0, std::strlen(value.c_str()));
            SetDataString(text.c_str(), kUserNameKey[slot]);
            char out[32];
            GetDataString(out, kUserNameKey[slot]);
            if (text.size() <= 31 && text != out) std::abort();
            break;
        }
        default: {  // a count stored by the encoder
            const int count = ParseAccountCount(value);
            if (count < -1 || count > 0xFFFF) std::abort();
            break;
        }
    }
    return 0;
}
