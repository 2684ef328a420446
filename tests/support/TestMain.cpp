// The tests' main: every test program runs on the null backend in a fresh writable folder.
// The folder is memory-backed when the machine has one: the servers' ledger syncs every change
// to the disk, and a loaded disk would make the tests' time-outs a matter of luck.
// CI runs a whole test suite in one process (scripts/test): each test still starts in a folder
// of its own, as it does when it runs alone.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class FreshFolderPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit FreshFolderPerTest(std::string strRoot) : m_strRoot(std::move(strRoot)) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        const std::string strDir = m_strRoot + "/" + std::to_string(++m_nTests) + "/";
        std::error_code error;
        std::filesystem::create_directories(strDir, error);
        setenv("HALL_WRITABLE_PATH", strDir.c_str(), 1);
    }

private:
    std::string m_strRoot;
    int m_nTests = 0;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("HALL_HEADLESS", "1", 1);
    std::string created;
    if (!getenv("HALL_WRITABLE_PATH")) {
        char shm[] = "/dev/shm/hall-test-XXXXXX";
        char tmpl[] = "/tmp/hall-test-XXXXXX";
        char* dir = mkdtemp(shm);
        if (dir == nullptr) dir = mkdtemp(tmpl);
        if (dir != nullptr) {
            created = dir;
            setenv("HALL_WRITABLE_PATH", (created + "/").c_str(), 1);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!created.empty()) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFolderPerTest(created));
    }
    const int nResult = RUN_ALL_TESTS();
    // What a passing run wrote goes with it; a failing run's files stay to be looked at.
    if (!created.empty() && nResult == 0) {
        std::error_code error;
        std::filesystem::remove_all(created, error);
    }
    return nResult;
}
