/*
 * Checks that a store of typed key-value settings keeps its values on disk through restarts,
 * damaged files and failed writes. Tests set values through the shared object, flush them to its
 * file, then drop that object and fetch a new one, so what they read next must come from the file.
 * The fixture removes the file and its temporary neighbour around each test, since all tests share
 * one path. Some tests write the file's bytes themselves between a flush and a restart to imitate
 * a crash.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "CCFileUtils.h"
#include "CCUserDefault.h"

using namespace cocos2d;

namespace {

// Binary mode keeps the bytes exact for comparison. A file that can't be opened reads as an empty
// string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream closes on return, so a restart right after this call sees the whole content. Empty
// data leaves a file of zero bytes.
void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

std::vector<std::string> userDefaultFiles() {
    std::vector<std::string> names;
    std::string dir = CCFileUtils::sharedFileUtils()->getWritablePath();
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // 11 is the length of the prefix, so a leftover temporary file is listed as well as
            // the settings file. Shorter names just compare unequal.
            if (n.compare(0, 11, "UserDefault") == 0) names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// Pointers fetched before this call must not be used again; take the returned one.
CCUserDefault* restart() {
    CCUserDefault::purgeSharedUserDefault();
    return CCUserDefault::sharedUserDefault();
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear() {
        // The object goes first, so nothing held in memory outlives the file removed below.
        CCUserDefault::purgeSharedUserDefault();
        std::string path = CCUserDefault::getFilePath();
        unlink(path.c_str());
        // The temporary path may be a directory or a plain file, as one test makes both. Each call
        // fails harmlessly on the other kind or when nothing is there.
        rmdir((path + ".tmp").c_str());
        unlink((path + ".tmp").c_str());
    }
    std::string path() const { return CCUserDefault::getFilePath(); }
};

TEST_F(UserDefaultTest, TypedValuesSurviveARestart) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ud->setBoolForKey("on", true);
    ud->setBoolForKey("off", false);
    ud->setIntegerForKey("min", INT_MIN);
    ud->setIntegerForKey("max", INT_MAX);
    // 0.1 has no exact binary form, so the exact comparison after the restart fails if the file
    // holds too few digits.
    ud->setFloatForKey("volume", 0.1f);
    ud->setFloatForKey("tiny", FLT_MIN);
    ud->setFloatForKey("inf", INFINITY);
    ud->setDoubleForKey("pi", 3.141592653589793);
    // The smallest double above zero: a reader that rounds it to zero or rejects it as an
    // underflow fails.
    ud->setDoubleForKey("small", 4.9e-324);
    ud->setStringForKey("name", "player");
    ud->setStringForKey("empty", "");
    ud->flush();

    ud = restart();
    // Each default differs from the stored value, so a lost entry can't pass for a kept one.
    EXPECT_TRUE(ud->getBoolForKey("on", false));
    EXPECT_FALSE(ud->getBoolForKey("off", true));
    EXPECT_EQ(ud->getIntegerForKey("min", 0), INT_MIN);
    EXPECT_EQ(ud->getIntegerForKey("max", 0), INT_MAX);
    EXPECT_EQ(ud->getFloatForKey("volume", 5.0f), 0.1f);
    EXPECT_EQ(ud->getFloatForKey("tiny", 5.0f), FLT_MIN);
    EXPECT_EQ(ud->getFloatForKey("inf", 5.0f), INFINITY);
    EXPECT_EQ(ud->getDoubleForKey("pi", 0), 3.141592653589793);
    EXPECT_EQ(ud->getDoubleForKey("small", 0), 4.9e-324);
    EXPECT_EQ(ud->getStringForKey("name", "x"), "player");
    // An empty string that was stored is not a missing key: the default must not appear.
    EXPECT_EQ(ud->getStringForKey("empty", "x"), "");
}

TEST_F(UserDefaultTest, MissingKeysAndOtherTypesReadAsTheDefault) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(ud->getStringForKey("nothing"), "");
    EXPECT_EQ(ud->getStringForKey("nothing", "dflt"), "dflt");
    EXPECT_TRUE(ud->getBoolForKey("nothing", true));
    EXPECT_EQ(ud->getFloatForKey("nothing", 5.0f), 5.0f);
    EXPECT_EQ(ud->getIntegerForKey("nothing"), 0);

    ud->setStringForKey("text", "12");
    ud->setIntegerForKey("int", 1);
    ud->setFloatForKey("float", 2.5f);
    ud->setBoolForKey("bool", true);
    ud->flush();
    for (int pass = 0; pass < 2; ++pass) {  // in memory, then from the file
        // Types are not converted: the text "12" read as an integer gives the default 7, not 12.
        // The defaults below likewise differ from what a conversion would give.
        EXPECT_EQ(ud->getIntegerForKey("text", 7), 7);
        EXPECT_EQ(ud->getStringForKey("int", "d"), "d");
        EXPECT_FALSE(ud->getBoolForKey("int", false));
        EXPECT_EQ(ud->getDoubleForKey("float", 9.0), 9.0);
        EXPECT_EQ(ud->getIntegerForKey("bool", 3), 3);
        ud = restart();
    }
    // Storing another type under a key replaces the value and its type.
    ud->setIntegerForKey("text", 42);
    EXPECT_EQ(ud->getIntegerForKey("text", 0), 42);
    EXPECT_EQ(ud->getStringForKey("text", "gone"), "gone");
}

TEST_F(UserDefaultTest, AnyBytesInKeysAndValuesRoundTrip) {
    // Keys and values that look like the file's own syntax: line ends, the closing "end" line with
    // its count, and percent escapes. "%41%" must come back as it is, not as "A%". The explicit
    // length 10 keeps the bytes after the zero in the value; keys are passed as C strings, so they
    // can't hold one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"line\nbreak", "a\nb\r\nc\n"},
        {"<xml & \"quotes\">", "<value attr='1'>&amp;</value>"},
        {"中文键", "游戏大厅 · 演示"},
        {" spaces  ", "  lead and trail  "},
        {"%41%", "%%41%zz%"},
        {"end 3", "end 0"},
        {"ctrl\x01\x1f\x7f", std::string("nul\0inside", 10)},
        {"high", "\xff\xfe\x80 not utf-8"},
        {"", "empty key"},
    };
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    for (const auto& c : cases) ud->setStringForKey(c.first.c_str(), c.second);
    ud->flush();
    ud = restart();
    for (const auto& c : cases) EXPECT_EQ(ud->getStringForKey(c.first.c_str(), "missing"), c.second) << c.first;
}

TEST_F(UserDefaultTest, DamagedFilesStartEmptyAndAreReplacedByTheNextWrite) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ud->setStringForKey("account", "alice");
    ud->setFloatForKey("volume", 0.25f);
    ud->setIntegerForKey("count", 12);
    ud->flush();
    const std::string good = readFile(path());
    // An empty file would leave no prefixes to try below.
    ASSERT_FALSE(good.empty());

    std::vector<std::string> damaged = {
        "",
        "garbage",
        std::string("\0\x01\x02\xff\xfe", 5),
        "<?xml version=\"1.0\"?><userDefaultRoot><account>alice</account></userDefaultRoot>",
        "GameHall user defaults 1\n",                            // no end line
        "GameHall user defaults 1\nend 1\n",                     // count does not match
        "GameHall user defaults 1\ns k %G1\nend 1\n",            // bad escape
        "GameHall user defaults 1\ns k %4\nend 1\n",             // escape cut short
        "GameHall user defaults 1\ni k 99999999999\nend 1\n",    // out of range
        "GameHall user defaults 1\nf k 1.5x\nend 1\n",           // not a number
        "GameHall user defaults 1\nb k 2\nend 1\n",              // not a bool
        "GameHall user defaults 1\nx k v\nend 1\n",              // unknown type
        "GameHall user defaults 1\ns k v\r\nend 1\n",            // raw control byte
        "GameHall user defaults 1\nend 0\nextra\n",              // data after the end
        "GameHall user defaults 2\nend 0\n",                     // unknown version
    };
    // Every prefix of a good file is a file cut short by a crash or a full disk.
    for (size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));

    for (const std::string& content : damaged) {
        writeFile(path(), content);
        // The damaged bytes must be in place before this, as the new object reads them. The
        // longest prefix lacks just the last byte, and even that must count as damage.
        ud = restart();
        EXPECT_EQ(ud->getStringForKey("account", "none"), "none") << content;
        EXPECT_EQ(ud->getFloatForKey("volume", 5.0f), 5.0f) << content;
        EXPECT_EQ(ud->getIntegerForKey("count", -1), -1) << content;
    }

    // The object here was loaded from the last damaged content, so this flush has to replace a bad
    // file.
    ud->setStringForKey("account", "bob");
    ud->flush();
    ud = restart();
    EXPECT_EQ(ud->getStringForKey("account", "none"), "bob");
}

TEST_F(UserDefaultTest, WritesAreAtomic) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ud->setStringForKey("account", "alice");
    ud->flush();
    EXPECT_EQ(userDefaultFiles(), std::vector<std::string>{"UserDefault.dat"});
    const std::string before = readFile(path());

    // A crash between writing the temporary file and renaming it leaves a stale, partial
    // temporary file beside the intact old one.
    writeFile(path() + ".tmp", before.substr(0, before.size() / 2));
    // The half-written temporary file must be neither read in place of the real one nor stop the
    // next flush.
    ud = restart();
    EXPECT_EQ(ud->getStringForKey("account", "none"), "alice");
    ud->setStringForKey("account", "bob");
    ud->flush();
    EXPECT_EQ(userDefaultFiles(), std::vector<std::string>{"UserDefault.dat"});
    EXPECT_EQ(restart()->getStringForKey("account", "none"), "bob");

    // A write that cannot complete leaves the old file exactly as it was.
    const std::string bob = readFile(path());
    // A directory at the temporary path can't be opened for writing, so the flush fails whatever
    // the user's permissions.
    ASSERT_EQ(mkdir((path() + ".tmp").c_str(), 0755), 0);
    // The restart above dropped the object this pointer referred to, so it is fetched again.
    ud = CCUserDefault::sharedUserDefault();
    ud->setStringForKey("account", "carol");
    ud->flush();
    EXPECT_EQ(readFile(path()), bob);
    EXPECT_EQ(ud->getStringForKey("account", "none"), "carol");  // still held in memory
    rmdir((path() + ".tmp").c_str());
    // Nothing is set between the two flushes, so the failed one must have left the value still
    // waiting to be written.
    ud->flush();
    EXPECT_EQ(restart()->getStringForKey("account", "none"), "carol");
}

}  // namespace
