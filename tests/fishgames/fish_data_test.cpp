// The fish data file reader: both value forms, conversions, duplicates, single and missing
// records, files that cannot be read, and re-reading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EngineTestSupport.h"
#include "FishData.h"
#include "lkpy_FishManager.h"

namespace {

// Each test gets its own directory and starts without a fish manager left by an earlier one.
// LoadFishDataFile takes only a path and fills the shared manager, so the tests check its result
// through Manager().
class FishDataTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // mkdtemp overwrites the trailing X characters in place, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/fishdata-test-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        ASSERT_NE(nullptr, dir);
        // dir points into the local array, so the path is copied before SetUp returns.
        m_strDir = dir;
        lkpy_FishManager::destroyInstance();
    }
    void TearDown() override {
        lkpy_FishManager::destroyInstance();
        std::string cmd = "rm -rf '" + m_strDir + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
        EngineTest::TearDown();
    }
    // Binary mode puts the bytes on disk exactly as given, and an existing file of that name is
    // replaced. A failed open is reported with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_strDir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        if (f != nullptr) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    lkpy_FishManager* Manager() { return lkpy_FishManager::getInstance(); }

    std::string m_strDir;
};

TEST_F(FishDataTest, AttributeAndChildElementFormsReadAlike) {
    const std::string path = Write("both.xml",
                                   "<FishData><version>3</version>"
                                   "<fish id=\"0\" AnimPlayspeed=\"1.5\" MoveSpeed=\"4\" SprName=\"fish1_000.png\" "
                                   "AnimName=\"fish1\" AnimCount=\"12\" DeadAnimName=\"fish1_d\" DeadAnimCount=\"4\"/>"
                                   "<fish><id>3</id><AnimPlayspeed>0.8</AnimPlayspeed><SprName>fish4_000.png"
                                   "</SprName><AnimName>fish4</AnimName><AnimCount>6</AnimCount></fish>"
                                   "</FishData>");
    // The version element is no record: only the two fish elements count.
    EXPECT_EQ(2, LoadFishDataFile(path.c_str()));
    ASSERT_EQ(2u, Manager()->GetFishInfoCount());
    const tagFishInfo* a = Manager()->FindFishInfo(0);
    ASSERT_NE(nullptr, a);
    EXPECT_FLOAT_EQ(1.5f, a->fAnimSpeed);
    EXPECT_FLOAT_EQ(4.0f, a->fMoveSpeed);
    EXPECT_STREQ("fish1_000.png", a->szSprName);
    EXPECT_STREQ("fish1", a->szAnimName);
    EXPECT_EQ(12, a->wAnimCount);
    EXPECT_STREQ("fish1_d", a->szDeadAnimName);
    EXPECT_EQ(4, a->wDeadAnimCount);
    const tagFishInfo* b = Manager()->FindFishInfo(3);
    ASSERT_NE(nullptr, b);
    EXPECT_FLOAT_EQ(0.8f, b->fAnimSpeed);
    EXPECT_STREQ("fish4", b->szAnimName);
    EXPECT_EQ(6, b->wAnimCount);
    // Lookup goes by id, not by position: the second record has id 3, so id 1 finds nothing.
    EXPECT_EQ(nullptr, Manager()->FindFishInfo(1));
}

TEST_F(FishDataTest, MissingKeysDuplicatesAndSixteenBitIds) {
    const std::string path = Write("odd.xml",
                                   "<r><fish id=\"7\"/>"
                                   "<fish id=\"65537\" AnimName=\"first\"/>"
                                   "<fish id=\"1\" AnimName=\"second\"/>"
                                   "<fish id=\"-1\" AnimCount=\"65538\"/></r>");
    // Duplicates are kept and counted: 65537 and 1 share a kind, yet all four records are in the
    // total.
    EXPECT_EQ(4, LoadFishDataFile(path.c_str()));
    const tagFishInfo* only = Manager()->FindFishInfo(7);
    ASSERT_NE(nullptr, only);
    EXPECT_EQ(0.0f, only->fAnimSpeed);
    EXPECT_EQ(0, only->wAnimCount);
    EXPECT_STREQ("", only->szSprName);
    EXPECT_STREQ("", only->szAnimName);
    // 65537 is stored as kind 1 and, coming first, is the record found for kind 1.
    ASSERT_NE(nullptr, Manager()->FindFishInfo(1));
    EXPECT_STREQ("first", Manager()->FindFishInfo(1)->szAnimName);
    // -1 is 0xFFFF; a lookup compares the low 16 bits of the kind.
    ASSERT_NE(nullptr, Manager()->FindFishInfo(65535));
    // The count is cut to 16 bits as well: 65538 - 65536 = 2.
    EXPECT_EQ(2, Manager()->FindFishInfo(-1)->wAnimCount);
}

TEST_F(FishDataTest, Conversions) {
    struct ICase {
        const char* text;
        long long value;
    };
    // Leading spaces and one sign are accepted, and reading stops at the first character that is
    // no digit. In "- 4" the space after the sign leaves no number, hence 0.
    const ICase ints[] = {{"12", 12}, {"  -3", -3}, {"+8", 8}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"- 4", 0}};
    for (const ICase& c : ints) EXPECT_EQ(c.value, FishDataInteger(c.text)) << c.text;
    struct FCase {
        const char* text;
        float value;
    };
    // strtod would accept inf, nan and hexadecimal, but here the first two give 0 and "0x10" stops
    // after its leading 0. A value too large for a float, such as 1e999, also gives 0 and not
    // infinity.
    const FCase nums[] = {{"1.5", 1.5f}, {" .25", 0.25f}, {"-2e1", -20.0f}, {"3.5px", 3.5f}, {"x1", 0.0f},
                          {"inf", 0.0f}, {"nan", 0.0f}, {"1e999", 0.0f}, {"0x10", 0.0f}, {"", 0.0f}};
    for (const FCase& c : nums) EXPECT_FLOAT_EQ(c.value, FishDataNumber(c.text)) << c.text;
    EXPECT_EQ(0, FishDataInteger(nullptr));
}

TEST_F(FishDataTest, UnusualFilesLeaveATableThatMatchesThem) {
    const std::string longName(300, 'n');
    struct Case {
        const char* what;
        std::string text;
        int records;
    };
    // The long name case has to stay last, because the checks after the loop read the table it
    // leaves behind.
    const Case cases[] = {
        {"one fish element", "<r><fish id=\"4\" AnimName=\"solo\"/></r>", 1},
        {"no fish elements", "<r><other id=\"4\"/></r>", 0},
        {"not xml", "this is not xml <", 0},
        {"empty file", "", 0},
        {"long names are cut", "<r><fish id=\"2\" SprName=\"" + longName + "\"/><fish id=\"3\"/></r>", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A table from an earlier file never survives a later read.
        Manager()->AddFishInfo(9, "old", "old", 1, "", 0, 1, 1);
        const std::string path = Write("case.xml", c.text);
        EXPECT_EQ(c.records, LoadFishDataFile(path.c_str()));
        EXPECT_EQ(size_t(c.records), Manager()->GetFishInfoCount());
        EXPECT_EQ(nullptr, Manager()->FindFishInfo(9));
    }
    const tagFishInfo* cut = Manager()->FindFishInfo(2);
    ASSERT_NE(nullptr, cut);
    // Of the 300 characters 127 remain, and the cut does not disturb the record that follows,
    // which the loop has already counted.
    EXPECT_EQ(std::string(127, 'n'), cut->szSprName);

    // The old record is added again so that the zero count below shows that a file that cannot be
    // opened empties the table too.
    Manager()->AddFishInfo(9, "old", "old", 1, "", 0, 1, 1);
    EXPECT_EQ(0, LoadFishDataFile((m_strDir + "/missing.xml").c_str()));
    EXPECT_EQ(0u, Manager()->GetFishInfoCount());
}

TEST_F(FishDataTest, ReadingAgainKeepsOnlyTheSecondFile) {
    const std::string first = Write("a.xml", "<r><fish id=\"0\"/><fish id=\"1\"/><fish id=\"2\"/></r>");
    const std::string second = Write("b.xml", "<r><fish id=\"5\"/><fish id=\"6\"/></r>");
    LoadFishDataFile(first.c_str());
    LoadFishDataFile(second.c_str());
    // Appending would give 5 records. Id 0 occurs only in the first file and id 6 only in the
    // second, so the two lookups tell the tables apart.
    EXPECT_EQ(2u, Manager()->GetFishInfoCount());
    EXPECT_EQ(nullptr, Manager()->FindFishInfo(0));
    EXPECT_NE(nullptr, Manager()->FindFishInfo(6));
}

TEST(FishDataFileNameTest, ByGameKind) {
    EXPECT_STREQ("lkpy/FishData.xml", FishDataFileName(2010));
    EXPECT_STREQ("wknh/FishData.xml", FishDataFileName(2011));
    EXPECT_STREQ("yqs/FishData.xml", FishDataFileName(2012));
    // A kind without a data file yields null, so a caller has to check the name before using it as
    // a string.
    EXPECT_EQ(nullptr, FishDataFileName(165));
}

}  // namespace
