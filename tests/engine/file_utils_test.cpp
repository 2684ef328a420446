/*
 * Checks how resource names turn into full paths, how files are read and where the writable folder
 * lies, against a real folder tree built in /tmp for each test. The file utilities are a shared
 * instance that takes its resource root from the environment, so the fixture sets the variable
 * first, purges the old instance and only then asks for a new one. Teardown goes the other way: it
 * purges, restores the variable and deletes the tree. Environment changes go through a scope
 * object, so one case can't leak into the next.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "CCFileUtils.h"

using namespace cocos2d;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable, which is not the same as setting it to an empty string.
    // The old value is copied before the change, since the pointer from getenv may not outlive it.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // m_had tells a variable that was unset from one that was empty, so each goes back to just
    // what it was. Nested scopes on the same name unwind correctly because they are destroyed in
    // reverse order.
    ~ScopedEnv() {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
        else unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool isDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A resource folder of its own: root/{a.txt, c.txt, empty.bin, data.bin, ipad/{a.txt, b.txt}}.
class FileUtilsTest : public ::testing::Test {
protected:
    // mkdtemp writes the unique name over the X's, so the template must be a writable array and
    // not a pointer to a literal. m_root ends in a slash, and the tests build their expected paths
    // by appending to it.
    void SetUp() override {
        char tmpl[] = "/tmp/hall-res-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = std::string(tmpl) + "/";
        mkdir((m_root + "ipad").c_str(), 0755);
        writeFile(m_root + "a.txt", "root a");
        writeFile(m_root + "c.txt", "root c");
        writeFile(m_root + "empty.bin", "");
        // The length is given because the data starts with a NUL, at which a plain literal would
        // end. The NULs, the high byte and the line ends show whether a read changes or cuts
        // anything.
        writeFile(m_root + "data.bin", std::string("\0\x01\xff\n\r\0", 6));
        writeFile(m_root + "ipad/a.txt", "ipad a");
        writeFile(m_root + "ipad/b.txt", "ipad b");
        m_env.reset(new ScopedEnv("HALL_RESOURCES", m_root.c_str()));
        CCFileUtils::purgeFileUtils();
        m_fu = CCFileUtils::sharedFileUtils();
    }
    // The shared instance goes first, so that no later test finds one that still points at the
    // deleted folder.
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        m_env.reset();
        std::string cmd = "rm -rf '" + m_root + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    std::string m_root;
    std::unique_ptr<ScopedEnv> m_env;
    CCFileUtils* m_fu = nullptr;
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderThenTheRoot) {
    m_fu->setSearchPaths({"ipad", "../resources", "../assets"});
    const std::vector<std::string>& paths = m_fu->getSearchPaths();
    // Three paths were set and the root is added as the fourth. The two folders beginning with ../
    // aren't made by the fixture, yet they keep their places in the list.
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], m_root + "ipad/");
    EXPECT_EQ(paths[3], m_root);

    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"a.txt", m_root + "ipad/a.txt"},  // the first search path wins over the root
        {"b.txt", m_root + "ipad/b.txt"},
        {"c.txt", m_root + "c.txt"},       // only in the root
        {"ipad/b.txt", m_root + "ipad/b.txt"},
        {"missing.png", "missing.png"},    // found nowhere: the name as given
        {"/etc/hostname-missing", "/etc/hostname-missing"},  // absolute: as is
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(m_fu->fullPathForFilename(c.name), c.expected) << c.name;
    EXPECT_EQ(m_fu->fullPathForFilename(std::string("c.txt")), m_root + "c.txt");

    // Without search paths only the root is searched; an added path comes after it.
    m_fu->setSearchPaths({});
    EXPECT_EQ(m_fu->fullPathForFilename("a.txt"), m_root + "a.txt");
    m_fu->addSearchPath("ipad");
    // a.txt exists in both places and the root's copy wins, while b.txt is reached only through
    // the added path. This is the reverse of setSearchPaths, where the root comes last.
    EXPECT_EQ(m_fu->fullPathForFilename("a.txt"), m_root + "a.txt");
    EXPECT_EQ(m_fu->fullPathForFilename("b.txt"), m_root + "ipad/b.txt");
}

TEST_F(FileUtilsTest, ExistenceChecks) {
    EXPECT_TRUE(m_fu->isFileExist("c.txt"));
    EXPECT_TRUE(m_fu->isFileExist(m_root + "ipad/a.txt"));
    EXPECT_FALSE(m_fu->isFileExist("b.txt"));  // relative names are taken under the root only
    EXPECT_FALSE(m_fu->isFileExist("missing.png"));
    EXPECT_FALSE(m_fu->isFileExist(""));
}

TEST_F(FileUtilsTest, GetFileDataReadsWholeFilesOrGivesNull) {
    // A value no file here has, so the check on size proves that the call wrote it.
    unsigned long size = 99;
    unsigned char* data = m_fu->getFileData("data.bin", "rb", &size);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::string((char*)data, size), std::string("\0\x01\xff\n\r\0", 6));
    EXPECT_EQ(data[6], 0);  // a NUL follows the data
    // The buffer belongs to the caller and is an array, hence delete[]. That holds for an empty
    // file too.
    delete[] data;

    m_fu->setSearchPaths({"ipad"});
    data = m_fu->getFileData("a.txt", "r", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string((char*)data, size), "ipad a");
    delete[] data;

    data = m_fu->getFileData("empty.bin", "rb", &size);
    // An empty file gives a buffer and size 0, whereas a failure gives null and size 0: only the
    // pointer tells them apart.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;

    // A missing file, a folder, an absolute path that doesn't exist and an empty name. The size is
    // set to 99 before each, so a failure has to reset it to 0 itself.
    for (const char* bad : {"missing.dat", "ipad", "/nonexistent/x", ""}) {
        size = 99;
        EXPECT_EQ(m_fu->getFileData(bad, "rb", &size), nullptr) << bad;
        EXPECT_EQ(size, 0u) << bad;
    }
    EXPECT_EQ(m_fu->getFileData(nullptr, "rb", &size), nullptr);
}

TEST_F(FileUtilsTest, RelativeResourceRootGivesAbsolutePaths) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir("/tmp"), 0);
    // For a root of /tmp/hall-res-abc/ this leaves hall-res-abc/, which names the same folder only
    // while the working directory is /tmp.
    std::string relative = m_root.substr(strlen("/tmp/"));
    {
        ScopedEnv env("HALL_RESOURCES", relative.c_str());
        // The purge makes the next instance read the relative value. It also ends the one m_fu
        // points to, so the shared instance is asked for again rather than using m_fu.
        CCFileUtils::purgeFileUtils();
        EXPECT_EQ(CCFileUtils::sharedFileUtils()->fullPathForFilename("c.txt"), m_root + "c.txt");
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FileUtilsTest, WritablePathComesFromTheEnvironmentAndIsCreated) {
    // Values are folders under the test's root; null leaves the variable unset. An XDG
    // folder that isn't absolute is ignored.
    struct Case {
        const char* writable;
        const char* xdg;
        bool xdgAbsolute;
        const char* home;
        const char* expected;
    } cases[] = {
        {"w1/deeper", nullptr, true, nullptr, "w1/deeper/"},
        {"w2/", "xdg", true, nullptr, "w2/"},
        {nullptr, "xdg", true, "home", "xdg/gamehall/"},
        {"", "xdg2/", true, "home", "xdg2/gamehall/"},
        {nullptr, nullptr, true, "home", "home/.local/share/gamehall/"},
        {nullptr, "relative-xdg", false, "home2", "home2/.local/share/gamehall/"},
    };
    for (const Case& c : cases) {
        // An empty string stays empty instead of becoming the root, which lets the fourth case set
        // HALL_WRITABLE_PATH to nothing and still expect the XDG folder.
        auto under = [&](const char* p) { return *p ? m_root + p : std::string(); };
        std::string w = c.writable ? under(c.writable) : "";
        std::string x = c.xdg ? (c.xdgAbsolute ? under(c.xdg) : std::string(c.xdg)) : "";
        std::string h = c.home ? under(c.home) : "";
        ScopedEnv e1("HALL_WRITABLE_PATH", c.writable ? w.c_str() : nullptr);
        ScopedEnv e2("XDG_DATA_HOME", c.xdg ? x.c_str() : nullptr);
        ScopedEnv e3("HOME", c.home ? h.c_str() : nullptr);
        // The same instance serves every case, so the path has to follow the environment at each
        // call. For the fourth case, XDG_DATA_HOME is the root plus xdg2/ and the result ends in
        // xdg2/gamehall/, without a doubled slash.
        std::string got = m_fu->getWritablePath();
        EXPECT_EQ(got, m_root + c.expected);
        EXPECT_TRUE(isDir(got)) << got;
    }
}

}  // namespace
