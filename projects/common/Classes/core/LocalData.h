// Settings kept in the engine's user-defaults store, and the small record files kept in
// the writable folder (purchase records, phone status, notice ids, rank cache).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "BaseTypes.h"

#pragma pack(push, 1)

// One purchase, exactly as stored in the purchase-record file (little-endian).
struct tagBuyRecord {
    WORD wPackIndex;        // 1-based pack index on the shop page
    BYTE cbCurrency;        // 1 gold, 2 coins
    BYTE cbState;           // 2 unpaid, 0 paid and receipt stored, 1 confirmed
    BYTE cbReserved[4];     // zero
    int64 lAmount;          // gold or coins of the pack
    int64 lPrice;           // price in money units
    char szDateTime[32];    // "%d-%d-%d %02d:%02d"
    char szOrderNum[40];    // order number
    char szReceipt[4096];   // receipt request text
};

// One phone-status record of "TelephoneStatus.dat".
struct tagPhoneStatus {
    char szPhone[16];  // phone number
    BYTE cbDone;       // 1 = the number's reward is confirmed
};

#pragma pack(pop)

static_assert(sizeof(tagBuyRecord) == 4192, "a purchase record is 4192 bytes on disk");
static_assert(offsetof(tagBuyRecord, lAmount) == 8, "tagBuyRecord layout");
static_assert(offsetof(tagBuyRecord, szDateTime) == 24, "tagBuyRecord layout");
static_assert(offsetof(tagBuyRecord, szOrderNum) == 56, "tagBuyRecord layout");
static_assert(offsetof(tagBuyRecord, szReceipt) == 96, "tagBuyRecord layout");
static_assert(sizeof(tagPhoneStatus) == 17, "a phone-status record is 17 bytes on disk");

// ---- Keys of the user-defaults store ----------------------------------------------------
// Slot keys exist for the remembered accounts 0 to 4 (slot 0 carries no digit).
extern const char* const kUserCountKey;        // encoded text, "%d"
extern const char* const kUserNameKey[5];      // encoded text
extern const char* const kPasswordKey[5];      // password text
extern const char* const kSavePasswordKey[5];  // flag text
extern const char* const kGuestPasswordKey;    // password text
extern const char* const kGuestUserIDKey;      // encoded text, "%ld"
extern const char* const kScoreKey;            // encoded text, "%lld"
extern const char* const kSetupKeyPrefix;      // + setup name: plain bool
extern const char* const kSoundVolumeKey;      // plain float
extern const char* const kBackMusicVolumeKey;  // plain float

// Volume read when none is stored.
constexpr float kDefaultVolume = 5.0f;
// Number of setup flags (kSetupName).
constexpr int kSetupCount = 5;

// ---- Record files -------------------------------------------------------------------------
extern const char* const kPhoneStatusFile;  // "TelephoneStatus.dat"
extern const char* const kNoticeIDFile;     // "NoticeID.dat"
extern const char* const kRankFile;         // "rank.dat"

// A user's purchase-record file keeps at most this many records (the newest).
constexpr std::size_t kMaxBuyRecords = 50;

// ---- Settings ---------------------------------------------------------------------------------
// Texts are stored Base64-encoded; passwords have every byte XORed with 0x40 first.
// Every store is flushed at once. Readers copy at most nOutSize - 1 bytes (cut at a
// character boundary) and always terminate; a missing key reads as the empty text.
void SetDataString(const char* pszValue, const char* pszKey);
void GetDataString(char* pszOut, std::size_t nOutSize, const char* pszKey);
template <std::size_t N>
inline void GetDataString(char (&szOut)[N], const char* pszKey) {
    GetDataString(szOut, N, pszKey);
}

void SetDataPassword(const char* pszValue, const char* pszKey);
void GetDataPassword(char* pszOut, std::size_t nOutSize, const char* pszKey);
template <std::size_t N>
inline void GetDataPassword(char (&szOut)[N], const char* pszKey) {
    GetDataPassword(szOut, N, pszKey);
}

// Flag text: "1" or "0". Reads true only for "1".
void SetDataBool(bool bValue, const char* pszKey);
bool GetDataBool(const char* pszKey);

void SetDataScore(int64 lScore);
void SetGuestUserID(long nUserID);

// Setup flags 0 to 4 ("SOUND", "SHAKE", ...). Missing: false for 0, true for the others.
// Other indexes are ignored (read false).
void SetSetupFlag(int nIndex, bool bValue);
bool GetSetupFlag(int nIndex);

// Volumes; a missing (or unreadable) value reads as kDefaultVolume.
void SetSoundVolume(float fValue);
float GetSoundVolume();
void SetBackMusicVolume(float fValue);
float GetBackMusicVolume();

// Parses a stored account count: the leading decimal digits of the text. -1 when the text
// holds no number or one too large to be a count.
int ParseAccountCount(const std::string& strText);

// ---- Files --------------------------------------------------------------------------------
// The file writer: creates or empties the file (bTruncate) or appends to it, then writes
// wSize bytes. A file that can't be opened is silently not written.
void WriteLocalFile(const char* pszName, const void* pData, WORD wSize, bool bTruncate);
// Replaces the whole file with the data so that a crash leaves either the old or the new
// content, never a part. False when it could not be written.
bool ReplaceLocalFile(const char* pszName, const void* pData, std::size_t nSize);
// Reads a whole file of the writable folder; false (and empty) when it can't be read.
bool ReadLocalFile(const char* pszName, std::string& strData);

// "%d_IOSBuyRecordInfo.dat" of the user.
std::string BuyRecordFileName(DWORD dwUserID);
// Appends (or, with bTruncate, writes alone) one record to the user's purchase-record file.
void SaveBuyRecordFile(DWORD dwUserID, const tagBuyRecord* pRecord, bool bTruncate);
// Appends the user's purchase records to pRecords, oldest first, keeping the newest
// kMaxBuyRecords of the list. When records were dropped, or the file ended in a piece of
// a record, the file is rewritten from the list.
void LoadBuyRecordFile(DWORD dwUserID, std::vector<tagBuyRecord>* pRecords);
// Rewrites the user's purchase-record file with the records (one atomic replacement).
bool RewriteBuyRecordFile(DWORD dwUserID, const std::vector<tagBuyRecord>& records);

// Splits file data into whole records; a trailing piece is dropped. Every text field is
// terminated within its size. Returns the number of bytes not used (the trailing piece).
std::size_t ParseBuyRecords(const void* pData, std::size_t nSize, std::vector<tagBuyRecord>* pRecords);
std::size_t ParsePhoneStatus(const void* pData, std::size_t nSize, std::vector<tagPhoneStatus>* pRecords);
