/*
 * Keeps small settings in the engine's user-defaults store and binary records in files of the
 * writable folder. Texts, passwords, flag texts, the score and the guest id go through the shared
 * encoded-string helpers, while setup flags and volumes are stored as plain values and flushed
 * here. LoadBuyRecordFile ties the file functions together: it reads the file, splits it with
 * ParseBuyRecords, trims the list and rewrites the file when needed. Nothing is cached here
 * between calls.
 */
#include "LocalData.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CCFileUtils.h"
#include "CCUserDefault.h"
#include "CommonFunction.h"
#include "ResourceNames.h"

USING_NS_CC;

// Stored values are found by these exact texts, so changing a key leaves the value saved under the
// old one unread.
const char* const kUserCountKey = "__DATA_KOI357_KEY_USERCOUNT__";
const char* const kUserNameKey[5] = {
    "__DATA_KOI357_KEY_UZ_USERNAME__",  "__DATA_KOI357_KEY_UZ_USERNAME1__", "__DATA_KOI357_KEY_UZ_USERNAME2__",
    "__DATA_KOI357_KEY_UZ_USERNAME3__", "__DATA_KOI357_KEY_UZ_USERNAME4__",
};
const char* const kPasswordKey[5] = {
    "__DATA_KOI357_KEY_UZ_PASSWORD__",  "__DATA_KOI357_KEY_UZ_PASSWORD1__", "__DATA_KOI357_KEY_UZ_PASSWORD2__",
    "__DATA_KOI357_KEY_UZ_PASSWORD3__", "__DATA_KOI357_KEY_UZ_PASSWORD4__",
};
const char* const kSavePasswordKey[5] = {
    "__DATA_KOI357_KEY_SAVE_PASSWORD__",  "__DATA_KOI357_KEY_SAVE_PASSWORD1__", "__DATA_KOI357_KEY_SAVE_PASSWORD2__",
    "__DATA_KOI357_KEY_SAVE_PASSWORD3__", "__DATA_KOI357_KEY_SAVE_PASSWORD4__",
};
const char* const kGuestPasswordKey = "__ZVBJ_GFG471_FSZ_TSBQL_KTRN__";
const char* const kGuestUserIDKey = "__DATA_KOI357_GUEST_USERID__";
const char* const kScoreKey = "__DATA_KOI357_KEY_SCORE__";
const char* const kSetupKeyPrefix = "__DATA_KOI357_KEY_SETUP__";
// Shares the prefix of the setup flags, so a setup name of SOUND_VALUE would collide with it.
const char* const kSoundVolumeKey = "__DATA_KOI357_KEY_SETUP__SOUND_VALUE";
const char* const kBackMusicVolumeKey = "__DATA_KOI357_KEY_SETUP__BACKMUSIC_VALUE";

const char* const kPhoneStatusFile = "TelephoneStatus.dat";
const char* const kNoticeIDFile = "NoticeID.dat";
const char* const kRankFile = "rank.dat";

namespace {

const unsigned char kPasswordMask = 0x40;

// XOR is its own inverse, so the same call masks and unmasks: 'A' (0x41) becomes 0x01, then 0x41
// again.
void MaskPassword(std::string& strText) {
    for (char& ch : strText) ch = static_cast<char>(static_cast<unsigned char>(ch) ^ kPasswordMask);
}

// Copies at most nOutSize - 1 bytes, never ending inside a UTF-8 character, and terminates.
void CopyBounded(const std::string& strText, char* pszOut, std::size_t nOutSize) {
    if (pszOut == nullptr || nOutSize == 0) return;
    // The length stops at the first NUL, and one byte is kept for the terminator. With nOutSize 4
    // and the bytes 61 62 C3 A9, n starts at 3, where A9 is a continuation byte, and falls to 2,
    // so only "ab" is copied.
    std::size_t n = std::min(std::strlen(strText.c_str()), nOutSize - 1);
    if (n < strText.size()) {
        // Cut before a continuation byte (10xxxxxx) back to the start of its character.
        while (n > 0 && !IsUtf8Lead(strText[n])) --n;
    }
    std::memcpy(pszOut, strText.data(), n);
    pszOut[n] = '\0';
}

std::string WritablePath(const char* pszName) {
    return CCFileUtils::sharedFileUtils()->getWritablePath() + pszName;
}

// Does not check nIndex; callers must first keep it within 0 to kSetupCount - 1.
std::string SetupKey(int nIndex) { return std::string(kSetupKeyPrefix) + kSetupName[nIndex]; }

// A stored volume that is not a finite number reads as the default.
float ReadVolume(const char* pszKey) {
    const float fValue = CCUserDefault::sharedUserDefault()->getFloatForKey(pszKey, kDefaultVolume);
    return std::isfinite(fValue) ? fValue : kDefaultVolume;
}

void WriteFloat(const char* pszKey, float fValue) {
    CCUserDefault* pStore = CCUserDefault::sharedUserDefault();
    pStore->setFloatForKey(pszKey, fValue);
    pStore->flush();
}

// Takes the array by reference so that sizeof covers the whole field; for a pointer it would give
// the pointer's size.
template <typename T>
void TerminateField(T& field) {
    field[sizeof(field) - 1] = '\0';
}

}  // namespace

// ---- Settings ---------------------------------------------------------------------------------

void SetDataString(const char* pszValue, const char* pszKey) {
    SetEncodedString(pszKey, pszValue ? pszValue : "");
}

void GetDataString(char* pszOut, std::size_t nOutSize, const char* pszKey) {
    std::string strValue;
    GetEncodedString(pszKey, strValue);
    CopyBounded(strValue, pszOut, nOutSize);
}

void SetDataPassword(const char* pszValue, const char* pszKey) {
    std::string strValue = pszValue ? pszValue : "";
    MaskPassword(strValue);
    SetEncodedString(pszKey, strValue);
}

void GetDataPassword(char* pszOut, std::size_t nOutSize, const char* pszKey) {
    std::string strValue;
    GetEncodedString(pszKey, strValue);
    // Unmask before copying: CopyBounded looks for UTF-8 character starts, and a masked
    // continuation byte such as A9 becomes E9, which looks like one.
    MaskPassword(strValue);
    CopyBounded(strValue, pszOut, nOutSize);
}

void SetDataBool(bool bValue, const char* pszKey) { SetEncodedString(pszKey, bValue ? "1" : "0"); }

bool GetDataBool(const char* pszKey) {
    std::string strValue;
    GetEncodedString(pszKey, strValue);
    return strValue == "1";
}

void SetDataScore(int64 lScore) {
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%" PRId64, lScore);
    SetEncodedString(kScoreKey, szText);
}

void SetGuestUserID(long nUserID) {
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%ld", nUserID);
    SetEncodedString(kGuestUserIDKey, szText);
}

void SetSetupFlag(int nIndex, bool bValue) {
    if (nIndex < 0 || nIndex >= kSetupCount) return;
    CCUserDefault* pStore = CCUserDefault::sharedUserDefault();
    pStore->setBoolForKey(SetupKey(nIndex).c_str(), bValue);
    pStore->flush();
}

bool GetSetupFlag(int nIndex) {
    if (nIndex < 0 || nIndex >= kSetupCount) return false;
    return CCUserDefault::sharedUserDefault()->getBoolForKey(SetupKey(nIndex).c_str(), nIndex != 0);
}

void SetSoundVolume(float fValue) { WriteFloat(kSoundVolumeKey, fValue); }
float GetSoundVolume() { return ReadVolume(kSoundVolumeKey); }
void SetBackMusicVolume(float fValue) { WriteFloat(kBackMusicVolumeKey, fValue); }
float GetBackMusicVolume() { return ReadVolume(kBackMusicVolumeKey); }

int ParseAccountCount(const std::string& strText) {
    const char* p = strText.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // strtol also returns 0 for text without a number, so a digit, with or without one sign before
    // it, is required first. p[1] is read only after a sign, so never past the terminator.
    if (!((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9'))) return -1;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // reject a good count.
    errno = 0;
    const long nValue = std::strtol(p, nullptr, 10);
    // Counts run from 0 to 65535: "3abc" gives 3, while "-2" and "65536" give -1.
    if (errno != 0 || nValue < 0 || nValue > 0xFFFF) return -1;
    return static_cast<int>(nValue);
}

// ---- Files --------------------------------------------------------------------------------

void WriteLocalFile(const char* pszName, const void* pData, WORD wSize, bool bTruncate) {
    const std::string strPath = WritablePath(pszName);
    // Both modes create a missing file, so even an empty write leaves a file behind.
    FILE* pFile = std::fopen(strPath.c_str(), bTruncate ? "wb" : "ab+");
    if (pFile == nullptr) return;
    if (wSize > 0 && pData != nullptr) std::fwrite(pData, 1, wSize, pFile);
    std::fclose(pFile);
}

bool ReplaceLocalFile(const char* pszName, const void* pData, std::size_t nSize) {
    const std::string strData(static_cast<const char*>(pData), pData ? nSize : 0);
    return writeFileAtomically(WritablePath(pszName), strData);
}

bool ReadLocalFile(const char* pszName, std::string& strData) {
    strData.clear();
    unsigned long nSize = 0;
    unsigned char* pBuffer = CCFileUtils::sharedFileUtils()->getFileData(WritablePath(pszName).c_str(), "rb", &nSize);
    if (pBuffer == nullptr) return false;
    // The length is passed because binary records can hold zero bytes, at which a plain text copy
    // would stop.
    strData.assign(reinterpret_cast<const char*>(pBuffer), nSize);
    delete[] pBuffer;
    return true;
}

// Ids above 2147483647 come out negative: 4294967295 gives "-1_IOSBuyRecordInfo.dat".
std::string BuyRecordFileName(DWORD dwUserID) {
    char szName[64];
    // The user id is written as a signed 32-bit number.
    std::snprintf(szName, sizeof(szName), "%d_%s", static_cast<int>(dwUserID), "IOSBuyRecordInfo.dat");
    return szName;
}

void SaveBuyRecordFile(DWORD dwUserID, const tagBuyRecord* pRecord, bool bTruncate) {
    // The size parameter is a WORD, so a record must stay below 65536 bytes; 4192 fits.
    WriteLocalFile(BuyRecordFileName(dwUserID).c_str(), pRecord, sizeof(tagBuyRecord), bTruncate);
}

bool RewriteBuyRecordFile(DWORD dwUserID, const std::vector<tagBuyRecord>& records) {
    return ReplaceLocalFile(BuyRecordFileName(dwUserID).c_str(), records.data(), records.size() * sizeof(tagBuyRecord));
}

// Appends to pRecords without clearing it and needs it non-null. 8400 bytes give two records of
// 4192 and return 16; null data gives none and returns 0.
std::size_t ParseBuyRecords(const void* pData, std::size_t nSize, std::vector<tagBuyRecord>* pRecords) {
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    const std::size_t nCount = pBytes ? nSize / sizeof(tagBuyRecord) : 0;
    for (std::size_t i = 0; i < nCount; ++i) {
        tagBuyRecord record;
        std::memcpy(&record, pBytes + i * sizeof(tagBuyRecord), sizeof(record));
        // The bytes come from disk and may lack a NUL, so each text is terminated before it is
        // used as a string.
        TerminateField(record.szDateTime);
        TerminateField(record.szOrderNum);
        TerminateField(record.szReceipt);
        pRecords->push_back(record);
    }
    return pBytes ? nSize % sizeof(tagBuyRecord) : 0;
}

// Works as ParseBuyRecords does, with 17-byte records: 40 bytes give two and return 6.
std::size_t ParsePhoneStatus(const void* pData, std::size_t nSize, std::vector<tagPhoneStatus>* pRecords) {
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    const std::size_t nCount = pBytes ? nSize / sizeof(tagPhoneStatus) : 0;
    for (std::size_t i = 0; i < nCount; ++i) {
        tagPhoneStatus record;
        std::memcpy(&record, pBytes + i * sizeof(tagPhoneStatus), sizeof(record));
        TerminateField(record.szPhone);
        pRecords->push_back(record);
    }
    return pBytes ? nSize % sizeof(tagPhoneStatus) : 0;
}

void LoadBuyRecordFile(DWORD dwUserID, std::vector<tagBuyRecord>* pRecords) {
    if (pRecords == nullptr) return;
    std::string strData;
    if (!ReadLocalFile(BuyRecordFileName(dwUserID).c_str(), strData) || strData.empty()) return;

    const std::size_t nTrailing = ParseBuyRecords(strData.data(), strData.size(), pRecords);
    bool bRewrite = nTrailing != 0;  // later appends must start on a record boundary
    // The limit and the rewrite cover the whole list, including entries the caller passed in. With
    // 53 entries, end - 50 is the fourth, so the three oldest go.
    if (pRecords->size() > kMaxBuyRecords) {
        pRecords->erase(pRecords->begin(), pRecords->end() - kMaxBuyRecords);
        bRewrite = true;
    }
    if (bRewrite) RewriteBuyRecordFile(dwUserID, *pRecords);
}
