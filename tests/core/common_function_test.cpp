/*
 * Checks the text helpers for grouped numbers, dates, URL encoding, Base64 and text conversion,
 * mostly with tables of inputs and expected outputs run in a loop. Small wrappers turn the
 * functions that fill a buffer or rewrite their argument into ones that return a string, so a case
 * fits in one comparison. The date tests depend on the process's time zone, which their fixture
 * fixes to UTC and restores afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "CommonFunction.h"

namespace {

// The buffer is filled with X first, so a result that lacks its own terminating zero comes back
// with X's behind it. The longest case, INT64_MIN, needs 26 characters and the zero, which fits in
// 32.
std::string Thousands(int64 amount) {
    char buf[32];
    std::memset(buf, 'X', sizeof(buf));
    FormatThousands(amount, buf);
    return buf;
}

// Base64Encode() rewrites its argument, so the parameter is taken by value and the caller's table
// entry stays intact.
std::string Encoded(std::string s) {
    Base64Encode(s);
    return s;
}

std::string Decoded(std::string s) {
    Base64Decode(s);
    return s;
}

}  // namespace

// The extremes matter most: the magnitude of INT64_MIN does not fit in an int64, so its digits
// cannot be had by simply negating the amount.
TEST(FormatThousands, GroupsOfThree) {
    const struct {
        int64 amount;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {999999, "999,999"},
        {1234567, "1,234,567"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {-1, "-1"},
        {-123, "-123"},  // no separator right after the sign
        {-1234, "-1,234"},
        {-100000, "-100,000"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, Thousands(c.amount)) << c.amount;
}

class FormatDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Kept apart from the text because an unset TZ and an empty one are different states, and
        // TearDown has to bring back the right one.
        m_hadTz = tz != nullptr;
        // Copied before setenv(), which may invalidate the pointer that getenv() returned.
        if (m_hadTz) m_oldTz = tz;
        setenv("TZ", "UTC", 1);
        // Makes the C library's time functions take up the changed variable; TearDown needs the
        // same call after restoring it.
        tzset();
    }
    void TearDown() override {
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    bool m_hadTz = false;
    std::string m_oldTz;
};

TEST_F(FormatDateTimeTest, MonthAndDayUnpaddedHourAndMinutePadded) {
    char buf[32];
    // 2026-01-05 09:07:30 UTC
    EXPECT_EQ(14, FormatDateTime(buf, 1767604050));
    EXPECT_STREQ("2026-1-5 09:07", buf);
    // 1999-12-31 23:59:59 UTC
    EXPECT_EQ(16, FormatDateTime(buf, 946684799));
    // The return value is the text's length, 16 here against 14 for the shorter date. The 59
    // seconds are cut off, not rounded up.
    EXPECT_STREQ("1999-12-31 23:59", buf);
}

TEST_F(FormatDateTimeTest, CurrentTime) {
    char buf[32], before[32];
    // Retry if the minute turns over between the two readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Without a time argument the function must use the current time, so both texts agree
        // unless a minute passes between the calls; the next attempt then falls within the new
        // minute.
        FormatDateTime(before, std::time(nullptr));
        const int n = FormatDateTime(buf);
        if (std::strcmp(before, buf) == 0) {
            EXPECT_EQ(static_cast<int>(std::strlen(buf)), n);
            return;
        }
    }
    FAIL() << before << " vs " << buf;
}

// Only ASCII letters and digits pass unchanged. White space becomes "+", and other bytes, even
// "-", "_", "." and "~", become "%" with two upper-case hex digits. Bytes from 0x80 up must be
// treated as unsigned to give "%80" and "%FF".
TEST(UrlEncode, Vectors) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a b", "a+b"},
        {"\t\n\v\f\r", "+++++"},
        {"AZaz09", "AZaz09"},
        {"-_.~", "%2D%5F%2E%7E"},
        {"a=1&b=2/", "a%3D1%26b%3D2%2F"},
        {"\xC3\xA9", "%C3%A9"},
        {"\x7F\x80\xFF", "%7F%80%FF"},
        {"%", "%25"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, UrlEncode(c.in)) << c.in;
    EXPECT_EQ("", UrlEncode(nullptr));
}

// The lengths cover each padding: "foob" leaves one byte over and gets "==", "fooba" leaves two
// and gets "=". The bytes FB EF BE split into four groups of 111110, which is 62, hence "++++".
TEST(Base64, EncodeVectors) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {std::string("\0", 1), "AA=="},
        {"\xFF\xFE\xFD", "//79"},
        {"\xFB\xEF\xBE", "++++"},
        {"\xE5\xAF\x86\xE7\xA0\x81", "5a+G56CB"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, Encoded(c.in)) << c.out;
}

// A character carries six bits, so a lone one cannot make a byte and is dropped: "YWJjY" gives
// just "abc".
TEST(Base64, DecodeVectors) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"Zm9vYmFy", "foobar"},
        {"YWI=", "ab"},
        {"YWI", "ab"},  // missing padding is accepted
        {"YQ", "a"},
        {"YQ==", "a"},
        {"Y", ""},      // a lone character gives nothing
        {"YWJjY", "abc"},
        {"AA==", std::string("\0", 1)},
        {"//79", "\xFF\xFE\xFD"},
        {"5a+G56CB", "\xE5\xAF\x86\xE7\xA0\x81"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, Decoded(c.in)) << c.in;
}

// Reading stops at "=" or at the first character outside the alphabet.
TEST(Base64, DecodeMalformedStopsAtFirstBadCharacter) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"YWJj=ignored", "abc"},
        {"YW Jj", "a"},
        {"YWJj\nYWJj", "abc"},
        {"=YWJj", ""},
        {"====", ""},
        {"-_", ""},              // URL-safe alphabet is not accepted
        {"YW\x80Jj", "a"},
        {std::string("YW\0Jj", 5), "a"},
        {"Zg=Zm8=", "f"},
    };
    // Whole bytes read before the stop are kept: "YW" holds 12 bits, giving "a" with four bits
    // dropped. Reading does not resume later, so "Zg=Zm8=" gives only "f".
    for (const auto& c : cases) EXPECT_EQ(c.out, Decoded(c.in)) << c.in;
}

TEST(Base64, RoundTripAllByteValues) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // Takes suffixes of 0, 37, 74 and so on up to 222 bytes. As 37 leaves remainder 1 when divided
    // by 3, successive lengths run through all three padding cases; the longest suffix holds the
    // bytes 34 to 255.
    for (size_t len = 0; len <= bytes.size(); len += 37) {
        const std::string data = bytes.substr(bytes.size() - len);
        std::string text = data;
        Base64Encode(text);
        // Each started group of three bytes gives four characters: 37 bytes make 13 groups and 52
        // characters.
        EXPECT_EQ((len + 2) / 3 * 4, text.size());
        Base64Decode(text);
        EXPECT_EQ(data, text) << "length " << len;
    }
}

TEST(ConvertTextEncoding, LeavesTextUnchanged) {
    std::string text = "\xE8\xAF\xB7\xE8\xBE\x93\xE5\x85\xA5";
    EXPECT_EQ(0, ConvertTextEncoding(text));
    EXPECT_EQ("\xE8\xAF\xB7\xE8\xBE\x93\xE5\x85\xA5", text);
}
