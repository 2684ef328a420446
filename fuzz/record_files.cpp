// The record files read back: purchase records and phone-status records of any length
// and content. Whole records are kept (at most the newest 50 purchases), every text ends
// inside its field, the purchase file is left holding whole records only, and the
// operations on the loaded lists stay within them.
//
// Input: the first byte chooses the file's shape. High bit set: the rest is the file as
// it is. Otherwise the rest, cut or padded to one record, is repeated (0 to 3 times, or 51
// times when the low six bits are all set; each copy with its own order number) and
// followed by the rest again as a trailing piece.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CCFileUtils.h"
#include "GlobalUnits.h"
#include "LocalData.h"

namespace {

std::string g_dir;

void WriteFile(const std::string& name, const std::string& data) {
    FILE* f = std::fopen((g_dir + name).c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

long FileSize(const std::string& name) {
    struct stat st;
    return stat((g_dir + name).c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void CheckTerminated(const char* field, std::size_t size) {
    if (std::memchr(field, 0, size) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/dev/shm/hall-fuzz-records-XXXXXX";
    char tmpl2[] = "/tmp/hall-fuzz-records-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr) dir = mkdtemp(tmpl2);
    if (dir == nullptr) std::abort();
    g_dir = std::string(dir) + "/";
    setenv("HALL_WRITABLE_PATH", g_dir.c_str(), 1);
    setenv("HALL_HEADLESS", "1", 1);
    cocos2d::CCFileUtils::purgeFileUtils();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    if (data[0] & 0x80) {
        file = rest;
    } else {
        std::string record = rest.substr(0, sizeof(tagBuyRecord));
        record.resize(sizeof(tagBuyRecord), '\0');
        // 0 to 3 copies, or (rarely) 51 to cross the 50-record limit.
        const int copies = (data[0] & 0x3F) == 0x3F ? 51 : (data[0] & 0x03);
        for (int i = 0; i < copies; ++i) {
            // Copies differ in their order number's first byte, as real records do.
            record[offsetof(tagBuyRecord, szOrderNum)] = static_cast<char>(1 + i);
            file += record;
        }
        file += rest.substr(0, rest.size() % sizeof(tagBuyRecord));
    }

    GlobalUnits& g = g_GlobalUnits;
    g.m_vecBuyRecord.clear();
    g.m_vecPhoneStatus.clear();
    g.m_vecInviteItem.clear();
    g.m_bSingleMode = false;
    g.m_UserData.dwUserID = 42;
    const std::string name = BuyRecordFileName(42);
    WriteFile(name, file);
    WriteFile(kPhoneStatusFile, file);

    g.LoadBuyRecords();
    const std::size_t whole = file.size() / sizeof(tagBuyRecord);
    if (g.m_vecBuyRecord.size() != (whole > kMaxBuyRecords ? kMaxBuyRecords : whole)) std::abort();
    if (FileSize(name) % static_cast<long>(sizeof(tagBuyRecord)) != 0) std::abort();
    for (const tagBuyRecord& r : g.m_vecBuyRecord) {
        CheckTerminated(r.szDateTime, sizeof(r.szDateTime));
        CheckTerminated(r.szOrderNum, sizeof(r.szOrderNum));
        CheckTerminated(r.szReceipt, sizeof(r.szReceipt));
    }
    if (!g.m_vecBuyRecord.empty()) {
        // Orders named by the loaded records themselves.
        const std::string order = g.m_vecBuyRecord.back().szOrderNum;
        g.CheckBuyRecord(order.c_str(), true);
        g.UpdateBuyRecord(order.c_str(), rest.c_str());
        if (!g.CheckBuyRecord(order.c_str(), false)) std::abort();
        if (FileSize(name) != static_cast<long>(g.m_vecBuyRecord.size() * sizeof(tagBuyRecord))) std::abort();
    }

    g.LoadPhoneStatus();
    if (g.m_vecPhoneStatus.size() != file.size() / sizeof(tagPhoneStatus)) std::abort();
    tagInviteItem item = {};
    std::memcpy(item.szPhone, rest.data(), rest.size() < 15 ? rest.size() : 15);
    g.m_vecInviteItem.push_back(item);
    g.ApplyPhoneStatus();
    for (const tagPhoneStatus& p : g.m_vecPhoneStatus) CheckTerminated(p.szPhone, sizeof(p.szPhone));
    if (!g.m_vecPhoneStatus.empty()) g.SetPhoneStatusDone(g.m_vecPhoneStatus[0].szPhone);
    return 0;
}
