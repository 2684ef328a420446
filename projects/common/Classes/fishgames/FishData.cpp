/*
 * Reads the fish records of a game kind's XML file into the fish manager's table. LoadFishData
 * picks the file name, LoadFishDataFile parses it and gathers the records, and the two converters
 * turn each text value into a number without ever failing: text that cannot be read becomes 0. The
 * table is cleared before anything else, so every early return leaves it empty rather than holding
 * the previous game's fish.
 */
#include "FishData.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "HXmlParse.h"
#include "cocos2d.h"
#include "lkpy_FishManager.h"

using namespace cocos2d;

namespace {

// The text of a key of a record; empty when missing or not text.
std::string Value(CCDictionary* pRecord, const char* pszKey) {
    // A dynamic_cast of a null pointer gives null, so a missing key and a value that is not text
    // take the same way out.
    if (pRecord == nullptr) return std::string();
    CCString* pText = dynamic_cast<CCString*>(pRecord->objectForKey(pszKey));
    return pText != nullptr ? std::string(pText->getCString()) : std::string();
}

// The cast matters: isspace is undefined for negative values, which a plain char above 127 may
// hold.
const char* SkipBlanks(const char* p) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

}  // namespace

const char* FishDataFileName(int kindId) {
    switch (kindId) {
    case 2010: return "lkpy/FishData.xml";
    case 2011: return "wknh/FishData.xml";
    case 2012: return "yqs/FishData.xml";
    default: return nullptr;
    }
}

// Stops at the first character that is not a digit: " -12abc" gives -12, and "abc" gives 0.
long long FishDataInteger(const char* pszText) {
    if (pszText == nullptr) return 0;
    const char* p = SkipBlanks(pszText);
    bool bNegative = false;
    if (*p == '+' || *p == '-') bNegative = *p++ == '-';
    // Wrapping unsigned accumulation: a huge number keeps its low bits, never overflows.
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<unsigned>(*p++ - '0');
    return static_cast<long long>(bNegative ? 0ull - v : v);
}

float FishDataNumber(const char* pszText) {
    if (pszText == nullptr) return 0.0f;
    const char* p = SkipBlanks(pszText);
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const bool bDigit = std::isdigit(static_cast<unsigned char>(q[0])) ||
                        (q[0] == '.' && std::isdigit(static_cast<unsigned char>(q[1])));
    if (!bDigit) return 0.0f;  // also refuses "inf" and "nan"
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return 0.0f;  // decimal only: "0x.." reads as 0
    const float f = std::strtof(p, nullptr);
    // strtof returns infinity for a number too large for a float, such as 1e99; that becomes 0 as
    // well.
    return std::isfinite(f) ? f : 0.0f;
}

int LoadFishDataFile(const char* pszFile) {
    lkpy_FishManager* pManager = lkpy_FishManager::getInstance();
    pManager->ClearFishInfo();
    if (pszFile == nullptr) return 0;
    HXmlParse* pReader = HXmlParse::create(pszFile, false);
    if (pReader == nullptr || pReader->m_pDictionary == nullptr) return 0;
    CCObject* pFish = pReader->m_pDictionary->objectForKey("fish");
    // A single "fish" element is a record of its own rather than a list of records.
    std::vector<CCDictionary*> records;
    if (CCArray* pList = dynamic_cast<CCArray*>(pFish)) {
        for (unsigned int i = 0; i < pList->count(); ++i) {
            CCDictionary* pRecord = dynamic_cast<CCDictionary*>(pList->objectAtIndex(i));
            // Records after such an entry are not loaded, even when they are valid.
            if (pRecord == nullptr) break;  // the walk ends at the first empty entry
            records.push_back(pRecord);
        }
    } else if (CCDictionary* pRecord = dynamic_cast<CCDictionary*>(pFish)) {
        records.push_back(pRecord);
    }
    for (CCDictionary* pRecord : records) {
        const long long id = FishDataInteger(Value(pRecord, "id").c_str());
        const float fAnimSpeed = FishDataNumber(Value(pRecord, "AnimPlayspeed").c_str());
        const float fMoveSpeed = FishDataNumber(Value(pRecord, "MoveSpeed").c_str());
        const std::string strSprName = Value(pRecord, "SprName");
        const std::string strAnimName = Value(pRecord, "AnimName");
        const long long nAnimCount = FishDataInteger(Value(pRecord, "AnimCount").c_str());
        const std::string strDeadName = Value(pRecord, "DeadAnimName");
        const long long nDeadCount = FishDataInteger(Value(pRecord, "DeadAnimCount").c_str());
        // The id and the counts keep their low 16 bits, so an id of 65537 is stored as 1.
        pManager->AddFishInfo(static_cast<short>(static_cast<unsigned short>(id & 0xFFFF)), strSprName.c_str(),
                              strAnimName.c_str(), static_cast<unsigned short>(nAnimCount & 0xFFFF),
                              strDeadName.c_str(), static_cast<unsigned short>(nDeadCount & 0xFFFF), fAnimSpeed,
                              fMoveSpeed);
    }
    return static_cast<int>(records.size());
}

// An unknown kind passes a null name, which still clears the table.
void LoadFishData(int kindId) { LoadFishDataFile(FishDataFileName(kindId)); }
