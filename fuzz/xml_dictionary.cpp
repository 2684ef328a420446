// Data files of any content through the XML dictionary reader: each is refused or read
// without a crash, and what is read has the reader's shape (record name -> record of texts,
// or array of such records).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HXmlParse.h"
#include "cocos2d.h"

using namespace cocos2d;

namespace {

const std::string& ScratchFile() {
    static std::string path;
    if (path.empty()) {
        setenv("HALL_HEADLESS", "1", 1);
        char tmpl[] = "/dev/shm/hall-fuzz-xml-XXXXXX";
        char tmpl2[] = "/tmp/hall-fuzz-xml-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (dir == nullptr) dir = mkdtemp(tmpl2);
        if (dir == nullptr) std::abort();
        path = std::string(dir) + "/data.xml";
    }
    return path;
}

void CheckRecord(CCObject* pObject) {
    CCDictionary* pRecord = dynamic_cast<CCDictionary*>(pObject);
    if (pRecord == nullptr) std::abort();
    for (const auto& kv : pRecord->m_elements)
        if (dynamic_cast<CCString*>(kv.second) == nullptr) std::abort();
}

void CheckResult(HXmlParse* pReader) {
    if (pReader == nullptr) return;
    if (pReader->m_pDictionary == nullptr) std::abort();
    for (const auto& kv : pReader->m_pDictionary->m_elements) {
        if (CCArray* pArray = dynamic_cast<CCArray*>(kv.second)) {
            if (pArray->count() == 0) std::abort();
            for (unsigned int i = 0; i < pArray->count(); ++i) CheckRecord(pArray->objectAtIndex(i));
        } else {
            CheckRecord(kv.second);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ScratchFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CheckResult(HXmlParse::create(path.c_str(), false));
    CheckResult(HXmlParse::create(path.c_str(), true));
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
