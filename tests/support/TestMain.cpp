// The tests' main: every test program runs on the null backend in a fresh writable folder.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    setenv("HALL_HEADLESS", "1", 1);
    if (!getenv("HALL_WRITABLE_PATH")) {
        char tmpl[] = "/tmp/hall-test-XXXXXX";
        if (char* dir = mkdtemp(tmpl)) setenv("HALL_WRITABLE_PATH", (std::string(dir) + "/").c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
