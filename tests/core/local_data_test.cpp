// Settings and record files: what survives a restart, how values are encoded, and what a
// damaged file or value reads as.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LocalData.h"
#include "LoginLayer.h"
#include "core_test_util.h"

using namespace cocos2d;
using coretest::CoreTest;

namespace {

// Drives the real storage functions against the CCUserDefault store and files under
// WritablePath(), with g_GlobalUnits as the shared in-memory state. The restart tests write
// through the public calls, call Restart(), load again and compare, so a value can only come back
// from storage. The damage tests plant raw bytes or text first and then read them through the same
// loaders. Purchase records depend on m_bSingleMode and the user id, so tests that load them set
// both again after each Restart() and before LoadBuyRecords().
tagAccountInfo Account(const char* name, const char* password, BYTE save) {
    tagAccountInfo a = {};
    std::snprintf(a.szAccount, sizeof(a.szAccount), "%s", name);
    std::snprintf(a.szPassword, sizeof(a.szPassword), "%s", password);
    a.cbSavePassword = save;
    return a;
}

// Gives the text exactly as stored, without decoding, so a test can pin the stored form as well as
// the value read back.
std::string StoredRaw(const char* key) { return CCUserDefault::sharedUserDefault()->getStringForKey(key); }

// Takes its argument by value because Base64Encode rewrites the string in place; the caller's text
// stays as it was.
std::string Base64(std::string s) {
    Base64Encode(s);
    return s;
}

tagBuyRecord Record(const char* order, BYTE state) {
    tagBuyRecord r;
    // Clears padding bytes as well as fields, because these records are written to files and
    // compared as raw bytes.
    std::memset(&r, 0, sizeof(r));
    r.wPackIndex = 3;
    r.cbCurrency = 1;
    r.cbState = state;
    r.lAmount = 60000;
    r.lPrice = 6;
    std::snprintf(r.szOrderNum, sizeof(r.szOrderNum), "%s", order);
    return r;
}

// Builds the content of a record file: structs back to back, with no header or count, so a file's
// size divided by the record size is its number of records. No records give an empty string.
std::string RecordBytes(const std::vector<tagBuyRecord>& records) {
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(tagBuyRecord));
}

class LocalDataTest : public CoreTest {};

// ---- What a restart keeps ---------------------------------------------------------------------

TEST_F(LocalDataTest, NothingStoredReadsAsTheDefaults) {
    std::string count;
    GetEncodedString(kUserCountKey, count);
    EXPECT_EQ(count, "");
    EXPECT_FALSE(GetSetupFlag(0));  // the vibration switch is off
    // Starts at 1 because flag 0 is the one that defaults to off.
    for (int i = 1; i < kSetupCount; ++i) EXPECT_TRUE(GetSetupFlag(i)) << i;
    EXPECT_EQ(GetSoundVolume(), 5.0f);
    EXPECT_EQ(GetBackMusicVolume(), 5.0f);
    EXPECT_FALSE(GetDataBool(kSavePasswordKey[0]));
    LoginLayer::LoadAccounts();
    EXPECT_TRUE(g_GlobalUnits.m_vecAccount.empty());
}

TEST_F(LocalDataTest, RememberedAccountsSurviveARestartMostRecentFirst) {
    GlobalUnits& g = g_GlobalUnits;
    const tagAccountInfo first = Account("alice", "p@ss", 1);
    const tagAccountInfo second = Account("bob", "secret", 0);  // password not remembered
    g.AddAccount(&first);
    g.AddAccount(&second);
    // Accounts are matched by name. The list goes alice, then bob alice, then alice bob, so this
    // third call leaves two entries, not three.
    const tagAccountInfo again = Account("alice", "new@pass", 1);
    g.AddAccount(&again);  // moves to the front with its new password
    g.SaveAccountList();

    Restart();
    LoginLayer::LoadAccounts();
    ASSERT_EQ(g.m_vecAccount.size(), 2u);
    EXPECT_STREQ(g.m_vecAccount[0].szAccount, "alice");
    EXPECT_STREQ(g.m_vecAccount[0].szPassword, "new@pass");
    EXPECT_EQ(g.m_vecAccount[0].cbSavePassword, 1);
    EXPECT_STREQ(g.m_vecAccount[1].szAccount, "bob");
    // The password "secret" was in memory when the list was saved, but with cbSavePassword 0 it is
    // left out of the store.
    EXPECT_STREQ(g.m_vecAccount[1].szPassword, "");
    EXPECT_EQ(g.m_vecAccount[1].cbSavePassword, 0);

    // The stored forms: Base64 text, password bytes XOR 0x40 before Base64, flags "1"/"0".
    EXPECT_EQ(StoredRaw(kUserCountKey), Base64("2"));
    EXPECT_EQ(StoredRaw(kUserNameKey[0]), Base64("alice"));
    std::string masked = "new@pass";
    // The character '@' is 0x40 itself, so it masks to a zero byte in the middle of the text,
    // while 'n' (0x6E) becomes 0x2E. Encoding and decoding must therefore go by length; stopping
    // at the first NUL would lose everything from the '@' on.
    for (char& c : masked) c = static_cast<char>(c ^ 0x40);
    EXPECT_EQ(StoredRaw(kPasswordKey[0]), Base64(masked));
    EXPECT_NE(StoredRaw(kPasswordKey[0]), Base64("new@pass"));
    EXPECT_EQ(StoredRaw(kPasswordKey[1]), "");
    EXPECT_EQ(StoredRaw(kSavePasswordKey[0]), Base64("1"));
    EXPECT_EQ(StoredRaw(kSavePasswordKey[1]), Base64("0"));
}

TEST_F(LocalDataTest, FiveAccountsUseTheirOwnSlotsAndANewOnePushesOutTheOldest) {
    GlobalUnits& g = g_GlobalUnits;
    const char* names[] = {"u1", "u2", "u3", "u4", "u5"};
    for (const char* name : names) {
        // The password is derived from the name, so a password read from another account's slot
        // shows up as a mismatch.
        const tagAccountInfo a = Account(name, (std::string("pw_") + name).c_str(), 1);
        g.AddAccount(&a);
    }
    g.SaveAccountList();
    Restart();
    LoginLayer::LoadAccounts();
    ASSERT_EQ(g.m_vecAccount.size(), 5u);
    for (int slot = 0; slot < 5; ++slot) {
        // Slot 0 is the latest login, so the order is the reverse of the order of adding: slot 0
        // is u5 and slot 4 is u1.
        EXPECT_STREQ(g.m_vecAccount[slot].szAccount, names[4 - slot]) << slot;
        EXPECT_EQ(std::string(g.m_vecAccount[slot].szPassword), std::string("pw_") + names[4 - slot]) << slot;
    }

    // A sixth and then a seventh account: each time the five most recent are kept, newest first;
    // one of them logging in again only moves to the front.
    struct Step {
        const char* pszLogin;
        // Expected names in slot order, newest first.
        std::vector<std::string> kept;
    } steps[] = {
        {"u6", {"u6", "u5", "u4", "u3", "u2"}},
        {"u7", {"u7", "u6", "u5", "u4", "u3"}},
        {"u4", {"u4", "u7", "u6", "u5", "u3"}},
    };
    // The steps build on each other: each login is added to the list that the step before loaded
    // from the store. In the last one u4 is already in the list, so it moves from fourth place to
    // the front and u3 is not pushed out.
    for (const Step& step : steps) {
        const tagAccountInfo a = Account(step.pszLogin, (std::string("pw_") + step.pszLogin).c_str(), 1);
        g.AddAccount(&a);
        g.SaveAccountList();
        Restart();
        std::string count;
        GetEncodedString(kUserCountKey, count);
        // The stored count stays at five however many accounts have logged in, so the loader never
        // looks past the fifth slot.
        EXPECT_EQ(count, "5") << step.pszLogin;
        LoginLayer::LoadAccounts();
        std::vector<std::string> loaded;
        for (const tagAccountInfo& account : g.m_vecAccount) {
            loaded.push_back(account.szAccount);
            EXPECT_EQ(std::string(account.szPassword), "pw_" + loaded.back());
        }
        EXPECT_EQ(loaded, step.kept) << step.pszLogin;
    }
}

TEST_F(LocalDataTest, FlagsVolumesAndOtherValuesSurviveARestart) {
    SetSetupFlag(0, true);
    SetSetupFlag(3, false);
    // 0.25 has an exact binary form, so it can be compared for equality after its trip through
    // text.
    SetSoundVolume(0.25f);
    // Zero is a real setting (silence) and must not be mistaken for a missing value, which would
    // read as 5.
    SetBackMusicVolume(0.0f);
    // Too large for 32 bits, so a narrower type anywhere on the way would change it.
    SetDataScore(-1234567890123LL);
    SetGuestUserID(-42);
    SetDataPassword("guest@pw", kGuestPasswordKey);
    Restart();
    EXPECT_TRUE(GetSetupFlag(0));
    EXPECT_TRUE(GetSetupFlag(1));
    EXPECT_FALSE(GetSetupFlag(3));
    EXPECT_EQ(GetSoundVolume(), 0.25f);
    EXPECT_EQ(GetBackMusicVolume(), 0.0f);
    char text[40];
    GetDataString(text, kScoreKey);
    EXPECT_STREQ(text, "-1234567890123");
    GetDataString(text, kGuestUserIDKey);
    EXPECT_STREQ(text, "-42");
    GetDataPassword(text, kGuestPasswordKey);
    EXPECT_STREQ(text, "guest@pw");
    // Setup indexes outside the table are ignored.
    SetSetupFlag(5, true);
    SetSetupFlag(-1, true);
    // Outside the table a read gives false, unlike the flags from 1 up, which are on by default.
    EXPECT_FALSE(GetSetupFlag(5));
    EXPECT_FALSE(GetSetupFlag(-1));
}

// Follows cbState through its values: 2 when AddBuyRecord creates the record, 0 once
// UpdateBuyRecord has attached a receipt, and 1 after CheckBuyRecord confirms it. CheckBuyRecord
// finds a record only in state 0, and its second argument chooses between merely asking (true) and
// confirming (false).
TEST_F(LocalDataTest, PurchaseRecordsSurviveARestartWithTheirStates) {
    GlobalUnits& g = g_GlobalUnits;
    g.m_bSingleMode = false;
    g.m_UserData.dwUserID = 777;
    g.AddBuyRecord(777, 2, 1, "ORDER-A", 60000, 6);
    g.AddBuyRecord(777, 5, 1, "ORDER-B", 300000, 30);
    g.UpdateBuyRecord("ORDER-A", "json=receipt-a");
    EXPECT_TRUE(g.CheckBuyRecord("ORDER-A", true));
    EXPECT_EQ(g.m_vecBuyRecord[0].cbState, 0);  // a test does not confirm
    EXPECT_TRUE(g.CheckBuyRecord("ORDER-A", false));
    EXPECT_FALSE(g.CheckBuyRecord("ORDER-B", false));  // unpaid records are never found
    EXPECT_FALSE(g.CheckBuyRecord("ORDER-A", false));  // nor confirmed ones

    Restart();
    g.m_bSingleMode = false;
    g.m_UserData.dwUserID = 777;
    g.LoadBuyRecords();
    ASSERT_EQ(g.m_vecBuyRecord.size(), 2u);
    EXPECT_STREQ(g.m_vecBuyRecord[0].szOrderNum, "ORDER-A");
    EXPECT_EQ(g.m_vecBuyRecord[0].cbState, 1);
    EXPECT_STREQ(g.m_vecBuyRecord[0].szReceipt, "json=receipt-a");
    EXPECT_EQ(g.m_vecBuyRecord[0].wPackIndex, 2);
    EXPECT_EQ(g.m_vecBuyRecord[0].lAmount, 60000);
    EXPECT_EQ(g.m_vecBuyRecord[0].lPrice, 6);
    EXPECT_STREQ(g.m_vecBuyRecord[1].szOrderNum, "ORDER-B");
    EXPECT_EQ(g.m_vecBuyRecord[1].cbState, 2);
    // The call that added the record passes no date, so the text here was filled in on the way to
    // the file.
    EXPECT_NE(g.m_vecBuyRecord[1].szDateTime[0], '\0');
    // The user id is the start of the file name, which keeps each user's records apart. Updating
    // and confirming changed ORDER-A in place, so the file still holds two records.
    EXPECT_EQ(coretest::ReadBytes(WritablePath("777_IOSBuyRecordInfo.dat")).size(), 2 * sizeof(tagBuyRecord));

    // Single-player mode keeps its records in the file of user id 0.
    Restart();
    // Neither the mode nor the user id is set after this Restart(), so the record lands in file 0
    // by default.
    g.AddBuyRecord(0, 1, 2, "COINS", 100, 1);
    EXPECT_EQ(coretest::ReadBytes(WritablePath("0_IOSBuyRecordInfo.dat")).size(), sizeof(tagBuyRecord));
}

TEST_F(LocalDataTest, AFileOfMoreThanFiftyRecordsKeepsTheNewestFifty) {
    // Covers the limit itself, one over it and a few over it.
    for (int total : {50, 51, 53}) {
        std::vector<tagBuyRecord> records;
        for (int i = 0; i < total; ++i) records.push_back(Record(("N" + std::to_string(i)).c_str(), 2));
        const std::string path = WritablePath("9_IOSBuyRecordInfo.dat");
        coretest::WriteBytes(path, RecordBytes(records));

        std::vector<tagBuyRecord> loaded;
        LoadBuyRecordFile(9, &loaded);
        const int kept = total > 50 ? 50 : total;
        ASSERT_EQ(loaded.size(), static_cast<size_t>(kept)) << total;
        // The oldest records are dropped from the front: with 53 in the file, 50 are kept, from N3
        // to N52.
        EXPECT_EQ(std::string(loaded.front().szOrderNum), "N" + std::to_string(total - kept)) << total;
        EXPECT_EQ(std::string(loaded.back().szOrderNum), "N" + std::to_string(total - 1)) << total;
        // Loading also rewrites the file with what was kept, so the surplus is gone from disk and
        // not just from memory.
        EXPECT_EQ(coretest::ReadBytes(path), RecordBytes(loaded)) << total;
    }
}

TEST_F(LocalDataTest, PhoneStatusAndNoticeIdsSurviveARestart) {
    GlobalUnits& g = g_GlobalUnits;
    g.SavePhoneStatus();  // an empty list writes nothing
    EXPECT_EQ(coretest::ReadBytes(WritablePath(kPhoneStatusFile)), "");
    tagPhoneStatus a = {"13800000001", 0}, b = {"13800000002", 0};
    g.m_vecPhoneStatus = {a, b};
    // Marks the entry and writes the whole list; no separate SavePhoneStatus() is needed for the
    // file checked next.
    g.SetPhoneStatusDone("13800000002");
    EXPECT_EQ(coretest::ReadBytes(WritablePath(kPhoneStatusFile)).size(), 2 * sizeof(tagPhoneStatus));

    g.SaveNoticeID(7);
    g.SaveNoticeID(-3);
    EXPECT_FALSE(g.IsNoticeIDKnown(7));  // the list in memory is not filled by saving

    Restart();
    tagInviteItem item = {"friend", "13800000001", 0};
    g.m_vecInviteItem.push_back(item);
    // Reads the status file itself, since the list is not loaded beforehand, then marks the invite
    // items whose number is in it. Being listed is enough: the matching entry still has cbDone 0,
    // yet the item becomes received.
    g.ApplyPhoneStatus();
    ASSERT_EQ(g.m_vecPhoneStatus.size(), 2u);
    EXPECT_STREQ(g.m_vecPhoneStatus[0].szPhone, "13800000001");
    EXPECT_EQ(g.m_vecPhoneStatus[0].cbDone, 0);
    EXPECT_EQ(g.m_vecPhoneStatus[1].cbDone, 1);
    EXPECT_EQ(g.m_vecInviteItem[0].cbReceived, 1);

    const std::string ids = coretest::ReadBytes(WritablePath(kNoticeIDFile));
    ASSERT_EQ(ids.size(), 8u);
    int32_t stored[2];
    // The file is a plain run of 4-byte integers in the order they were saved, each call appending
    // one. Copying them out avoids reading a char buffer through an int pointer.
    std::memcpy(stored, ids.data(), 8);
    EXPECT_EQ(stored[0], 7);
    EXPECT_EQ(stored[1], -3);
}

TEST_F(LocalDataTest, WriteLocalFileTruncatesAppendsAndEmpties) {
    WriteLocalFile(kRankFile, "abc", 3, true);
    // The last argument chooses between starting the file anew (true) and appending (false).
    WriteLocalFile(kRankFile, "de", 2, false);
    EXPECT_EQ(coretest::ReadBytes(WritablePath(kRankFile)), "abcde");
    // A null pointer is accepted with length 0, which is how a file is emptied.
    WriteLocalFile(kRankFile, nullptr, 0, true);
    EXPECT_EQ(coretest::ReadBytes(WritablePath(kRankFile)), "");
    // A folder that doesn't exist: nothing is written and nothing fails loudly.
    WriteLocalFile("no-such-folder/x.dat", "abc", 3, true);
}

// ---- Damaged files and values -------------------------------------------------------------------

TEST_F(LocalDataTest, ADamagedPurchaseFileKeepsEveryWholeRecordAndLaterAppendsStayAligned) {
    GlobalUnits& g = g_GlobalUnits;
    const struct {
        const char* what;
        int whole;      // whole records before the damage
        size_t piece;   // bytes of a record cut off after them
    } cases[] = {
        {"one byte", 0, 1},
        {"half a record", 0, sizeof(tagBuyRecord) / 2},
        {"two records and a header", 2, 8},
        {"three records and all but one byte", 3, sizeof(tagBuyRecord) - 1},
        {"fifty-one records and a piece", 51, 100},
    };
    for (const auto& c : cases) {
        std::vector<tagBuyRecord> records;
        for (int i = 0; i < c.whole; ++i) records.push_back(Record(("W" + std::to_string(i)).c_str(), 2));
        const tagBuyRecord cut = Record("CUT", 2);
        const std::string path = WritablePath("5_IOSBuyRecordInfo.dat");
        // The piece is the beginning of a real record, as a write that stopped partway would leave
        // it.
        coretest::WriteBytes(path, RecordBytes(records) + std::string(reinterpret_cast<const char*>(&cut), c.piece));

        Restart();
        g.m_bSingleMode = false;
        g.m_UserData.dwUserID = 5;
        g.LoadBuyRecords();
        // The two rules combine here: the piece is dropped first, then the fifty-record limit
        // applies. Of 51 whole records and 100 bytes, W1 to W50 remain.
        const size_t kept = c.whole > 50 ? 50 : c.whole;
        ASSERT_EQ(g.m_vecBuyRecord.size(), kept) << c.what;
        if (kept > 0) {
            EXPECT_EQ(std::string(g.m_vecBuyRecord.back().szOrderNum), "W" + std::to_string(c.whole - 1));
        }
        // The file must be cut back to whole records on loading. Otherwise the next append would
        // start in the middle of a record, and every record from there on would be read at the
        // wrong offset.
        EXPECT_EQ(coretest::ReadBytes(path).size(), kept * sizeof(tagBuyRecord)) << c.what;

        g.AddBuyRecord(5, 1, 1, "NEW", 1, 1);
        Restart();
        g.m_bSingleMode = false;
        g.m_UserData.dwUserID = 5;
        g.LoadBuyRecords();
        ASSERT_FALSE(g.m_vecBuyRecord.empty()) << c.what;
        // Reading NEW back intact shows that the append began on a record boundary. In the last
        // case it is the 51st record, so this load trims the oldest again.
        EXPECT_STREQ(g.m_vecBuyRecord.back().szOrderNum, "NEW") << c.what;
        EXPECT_EQ(g.m_vecBuyRecord.back().cbState, 2) << c.what;
    }
}

TEST_F(LocalDataTest, RecordTextsWithoutTheirEndAreCutInsideTheirFields) {
    tagBuyRecord r;
    std::memset(&r, 'x', sizeof(r));  // no NUL anywhere
    // State 0 is the one CheckBuyRecord looks at, so the lookup below is decided by the order
    // number alone.
    r.cbState = 0;
    tagPhoneStatus p;
    std::memset(&p, '9', sizeof(p));
    coretest::WriteBytes(WritablePath("6_IOSBuyRecordInfo.dat"), std::string(reinterpret_cast<char*>(&r), sizeof(r)));
    coretest::WriteBytes(WritablePath(kPhoneStatusFile), std::string(reinterpret_cast<char*>(&p), sizeof(p)) + "12");

    GlobalUnits& g = g_GlobalUnits;
    g.m_bSingleMode = false;
    g.m_UserData.dwUserID = 6;
    g.LoadBuyRecords();
    ASSERT_EQ(g.m_vecBuyRecord.size(), 1u);
    EXPECT_EQ(std::strlen(g.m_vecBuyRecord[0].szOrderNum), sizeof(r.szOrderNum) - 1);
    EXPECT_EQ(std::strlen(g.m_vecBuyRecord[0].szReceipt), sizeof(r.szReceipt) - 1);
    EXPECT_EQ(std::strlen(g.m_vecBuyRecord[0].szDateTime), sizeof(r.szDateTime) - 1);
    // The order number now reads as 39 'x', and a single 'x' must not match it as a prefix.
    EXPECT_FALSE(g.CheckBuyRecord("x", true));
    // 39 is the length of the cut order number, so this finds the record. The receipt field has
    // 4096 bytes, one of them for the NUL, so 4095 of the 5000 characters fit.
    g.UpdateBuyRecord(std::string(39, 'x').c_str(), std::string(5000, 'r').c_str());
    EXPECT_EQ(std::strlen(g.m_vecBuyRecord[0].szReceipt), 4095u);  // a long receipt is cut to its field

    g.LoadPhoneStatus();
    ASSERT_EQ(g.m_vecPhoneStatus.size(), 1u);  // the trailing piece is dropped
    EXPECT_EQ(std::strlen(g.m_vecPhoneStatus[0].szPhone), 15u);
    // Fifteen digits match the cut number. The planted cbDone was the byte '9', so the 1 comes
    // from this call.
    g.SetPhoneStatusDone("999999999999999");
    EXPECT_EQ(g.m_vecPhoneStatus[0].cbDone, 1);
}

TEST_F(LocalDataTest, DamagedSettingValuesReadSafely) {
    CCUserDefault* store = CCUserDefault::sharedUserDefault();
    const std::string longName(100, 'a');
    const struct {
        const char* key;
        // Decoding ends at the first '=', so "YWJj=junk" gives only "abc". A lone "Y" carries six
        // bits, less than one byte, and gives nothing.
        std::string raw;        // stored as it is, bypassing the encoders
        // 31 bytes of text fit beside the NUL, so a hundred 'a' read as 31. Eleven three-byte
        // UTF-8 characters take 33 bytes; ten of them (30 bytes) are kept, since a 31st byte would
        // be a broken character.
        const char* expected;   // what a 32-byte reader gets
    } texts[] = {
        {kUserNameKey[0], "", ""},
        {kUserNameKey[0], "!!!not base64", ""},
        {kUserNameKey[0], "YWJj=junk", "abc"},
        {kUserNameKey[0], "Y", ""},
        {kUserNameKey[0], Base64(longName), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {kUserNameKey[0], Base64("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5"
                                 "\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0"),
         "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0"
         "\xE5\xA5\xBD"},  // cut before a character, not inside it
        {kUserNameKey[0], Base64(std::string("ab\0cd", 5)), "ab"},
    };
    for (const auto& t : texts) {
        store->setStringForKey(t.key, t.raw);
        char out[32];
        // Filled with '#' so that a reader which wrote nothing could not pass for one that
        // returned an empty string.
        std::memset(out, '#', sizeof(out));
        GetDataString(out, t.key);
        EXPECT_STREQ(out, t.expected) << t.raw;
        GetDataPassword(out, t.key);  // any bytes at all are a password: bounded too
        EXPECT_LT(std::strlen(out), sizeof(out));
    }

    const struct {
        std::string raw;
        // Leading digits count and what follows is ignored, as is a space in front, so "5xyz" is 5
        // and " 2" is 2. Text without a number, a negative number or one too large gives -1.
        int count;
    } counts[] = {{Base64("3"), 3}, {Base64("5xyz"), 5}, {Base64("abc"), -1},   {Base64("-1"), -1},
                  {Base64("99999999999999999999"), -1},  {Base64(""), -1},      {"%%%", -1},
                  {Base64(" 2"), 2}};
    for (const auto& c : counts) {
        store->setStringForKey(kUserCountKey, c.raw);
        std::string text;
        GetEncodedString(kUserCountKey, text);
        EXPECT_EQ(ParseAccountCount(text), c.count) << c.raw;
    }

    // A count that promises more slots than were written loads empty accounts, no garbage.
    store->setStringForKey(kUserCountKey, Base64("4"));
    // Cleared by hand because no Restart() comes between the earlier data and this load.
    g_GlobalUnits.m_vecAccount.clear();
    LoginLayer::LoadAccounts();
    ASSERT_EQ(g_GlobalUnits.m_vecAccount.size(), 4u);
    // The last slot is checked because nothing was written to it; slot 0 still holds a name from
    // the table above.
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[3].szAccount, "");

    // Values of another type or of no finite number read as the defaults.
    store->setStringForKey(kSoundVolumeKey, "loud");
    // Plain number parsing would turn "loud" into 0, which is a valid volume, so the text has to
    // be recognised as no number.
    EXPECT_EQ(GetSoundVolume(), 5.0f);
    store->setFloatForKey(kBackMusicVolumeKey, NAN);
    EXPECT_EQ(GetBackMusicVolume(), 5.0f);
    store->setFloatForKey(kBackMusicVolumeKey, INFINITY);
    EXPECT_EQ(GetBackMusicVolume(), 5.0f);
    store->setStringForKey((std::string(kSetupKeyPrefix) + "SHAKE").c_str(), "yes");
    EXPECT_TRUE(GetSetupFlag(1));
    store->setStringForKey(kSavePasswordKey[0], Base64("11"));
    // The decoded text must be "1" as a whole; starting with it is not enough.
    EXPECT_FALSE(GetDataBool(kSavePasswordKey[0]));
}

TEST_F(LocalDataTest, ADamagedSettingsFileReadsAsNoSettings) {
    SetSoundVolume(0.5f);
    const std::string path = CCUserDefault::getFilePath();
    const std::string data = coretest::ReadBytes(path);
    ASSERT_FALSE(data.empty());
    // Each cut is taken from the intact copy in data, so the damage does not add up: an empty
    // file, half of it, and all but the last byte.
    for (size_t keep : {size_t(0), data.size() / 2, data.size() - 1}) {
        coretest::WriteBytes(path, data.substr(0, keep));
        Restart();
        const float volume = GetSoundVolume();
        // Whether a cut file can still be parsed depends on what was lost, so both the saved value
        // and the default are accepted, but nothing in between.
        EXPECT_TRUE(volume == 0.5f || volume == 5.0f) << keep;
    }
}

}  // namespace
