/*
 * Checks the device ID that the application makes, keeps in a file in the writable folder and
 * reads back later. The fixture deletes that file before and after each test, so every test starts
 * without an ID. The tests then look at both the returned text and the file, which must agree.
 */
#include <gtest/gtest.h>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include "CCApplication.h"
#include "CCFileUtils.h"

using namespace cocos2d;

namespace {

class TestApp : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

std::string idFile() { return CCFileUtils::sharedFileUtils()->getWritablePath() + "DeviceID"; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void expectUuid(const std::string& id) {
    ASSERT_EQ(id.size(), 36u) << id;
    for (size_t i = 0; i < id.size(); ++i) {
        // The groups are 8, 4, 4, 4 and 12 characters long, which puts the dashes at 8, 13, 18 and
        // 23; letters must be upper case.
        if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(id[i], '-') << id;
        else EXPECT_TRUE(isxdigit((unsigned char)id[i]) && !islower((unsigned char)id[i])) << id;
    }
}

class DeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override { unlink(idFile().c_str()); }
    void TearDown() override { unlink(idFile().c_str()); }
};

TEST_F(DeviceIdTest, MadeOnceAndKeptAcrossCallsAndRestarts) {
    std::string first;
    {
        TestApp app;
        const char* id = CCApplication::sharedApplication()->GetDeviceID();
        ASSERT_NE(id, nullptr);
        first = id;
        expectUuid(first);
        EXPECT_EQ(app.GetDeviceID(), first);
        EXPECT_EQ(readFile(idFile()), first + "\n");
        // No temporary file may be left beside the finished one.
        EXPECT_EQ(access((idFile() + ".tmp").c_str(), F_OK), -1);
    }
    // A second application object stands in for a restart and must find the ID that the first one
    // stored.
    TestApp restarted;
    ASSERT_NE(restarted.GetDeviceID(), nullptr);
    EXPECT_EQ(restarted.GetDeviceID(), first);
}

TEST_F(DeviceIdTest, DamagedFileIsReplacedByANewId) {
    TestApp app;
    // Empty, too short, the right shape without hex digits, and one character too long (37).
    for (const char* damaged : {"", "short", "ZZZZZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZZZZZZZZZ", "123e4567-e89b-12d3-a456-4266141740000"}) {
        std::ofstream(idFile(), std::ios::trunc) << damaged;
        const char* id = app.GetDeviceID();
        ASSERT_NE(id, nullptr);
        expectUuid(id);
        EXPECT_EQ(readFile(idFile()), std::string(id) + "\n");
    }
    // Each fresh id is random.
    unlink(idFile().c_str());
    std::string a = app.GetDeviceID();
    unlink(idFile().c_str());
    EXPECT_NE(app.GetDeviceID(), a);
}

TEST_F(DeviceIdTest, NullWhenItCannotBeKept) {
    const std::string saved = getenv("HALL_WRITABLE_PATH");
    // /dev/null is not a folder, so nothing can be created below it, whatever rights the test runs
    // with.
    setenv("HALL_WRITABLE_PATH", "/dev/null/cannot/", 1);
    TestApp app;
    EXPECT_EQ(app.GetDeviceID(), nullptr);
    // Put back because later tests in the same process write to this folder.
    setenv("HALL_WRITABLE_PATH", saved.c_str(), 1);
}

}  // namespace
