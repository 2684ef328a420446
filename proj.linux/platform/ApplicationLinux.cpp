// The desktop's side of the application object: opening links and the device identifier.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <unistd.h>
#include "CCApplication.h"
#include "CCFileUtils.h"
#include "EngineBackend.h"

// Passes links to the active backend and gives the desktop install a lasting device identifier.
// The identifier is read back from a file in the writable folder; if the text there lacks the
// right shape, a new one is drawn from the kernel's random source, stored, and only then returned.
NS_CC_BEGIN

void CCApplication::OpenURL(const char* url) {
    if (!url || !*url) return;
    CCLog("OpenURL: %s", url);
    backend::activeBackend()->openURL(url);
}

// 8-4-4-4-12 hexadecimal digits.
static bool isDeviceId(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: isxdigit is undefined for a negative char, which a damaged file can
        // hold.
        if (dash ? id[i] != '-' : !isxdigit((unsigned char)id[i])) return false;
    }
    return true;
}

static bool randomBytes(unsigned char* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = getrandom(out + done, n - done, 0);
        // A signal may interrupt the call and a read may come up short, so the loop resumes at the
        // first unfilled byte.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += (size_t)r;
    }
    return true;
}

// A random (version 4) UUID in upper case, as the phone's vendor identifier looks.
static std::string newDeviceId() {
    unsigned char b[16];
    if (!randomBytes(b, sizeof b)) return std::string();
    // The high four bits become the version and the top two of b[8] the variant: 0xAB turns into
    // 0x4B, 0xFF into 0xBF.
    b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);
    b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
    char text[37];
    snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// Made once and kept in the writable folder's "DeviceID" file. A damaged file is replaced.
const char* CCApplication::GetDeviceID() {
    static std::string s_deviceId;
    std::string path = CCFileUtils::sharedFileUtils()->getWritablePath() + "DeviceID";
    std::string stored;
    unsigned long size = 0;
    if (unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size)) {
        stored.assign((const char*)data, size);
        delete[] data;
        while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r')) stored.pop_back();
    }
    if (!isDeviceId(stored)) {
        stored = newDeviceId();
        // An identifier that could not be stored is not handed out, as the next start would make a
        // different one; the caller gets null.
        if (stored.empty() || !writeFileAtomically(path, stored + "\n")) {
            CCLog("GetDeviceID: cannot create a device id in %s", path.c_str());
            return nullptr;
        }
    }
    s_deviceId = stored;
    return s_deviceId.c_str();
}

NS_CC_END
