/*
 * Turns resource names into paths, reads whole files into memory, and picks and writes the user's
 * data folder. Relative names are tried against an ordered list of folders; each is stored with a
 * trailing slash, so plain concatenation gives a path. The constructor seeds that list with the
 * resource root, and setSearchPaths puts the root back if the caller leaves it out. getFileData
 * goes through the same lookup, while writeFileAtomically is a free function that takes its path
 * as given and replaces the file by way of a temporary neighbour.
 */
#include "CCFileUtils.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HALL_RESOURCE_ROOT
#define HALL_RESOURCE_ROOT "Resources"
#endif

NS_CC_BEGIN

static CCFileUtils* s_sharedFileUtils = nullptr;

// An empty path stays empty; adding a slash would turn it into the filesystem root.
static std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// True for folders as well as files, since stat succeeds on both.
static bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// mkdir -p; true when the folder exists afterwards.
static bool makeDirectories(const std::string& dir) {
    std::string partial;
    size_t pos = 0;
    // Each turn creates one more level: "/a/b" gives "/a" and then "/a/b".
    while (pos < dir.size()) {
        size_t next = dir.find('/', pos + 1);
        if (next == std::string::npos) next = dir.size();
        partial = dir.substr(0, next);
        pos = next;
        if (partial.empty() || partial == "/") continue;
        // EEXIST also comes back when a plain file has the name, so the stat after the loop has
        // the last word.
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CCFileUtils* CCFileUtils::sharedFileUtils() {
    // After purgeFileUtils this builds a fresh object, whose search list holds the resource root
    // alone.
    if (!s_sharedFileUtils) s_sharedFileUtils = new CCFileUtils();
    return s_sharedFileUtils;
}

void CCFileUtils::purgeFileUtils() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

CCFileUtils::CCFileUtils() {
    const char* env = getenv("HALL_RESOURCES");
    std::string root = env && *env ? env : HALL_RESOURCE_ROOT;
    // Found files always get absolute paths, even when the root was given relative.
    if (!isAbsolutePath(root)) {
        char cwd[4096];
        // If getcwd fails, the root stays relative.
        if (getcwd(cwd, sizeof cwd)) root = withSlash(cwd) + root;
    }
    m_resourceRoot = withSlash(root);
    m_searchPaths.push_back(m_resourceRoot);
}

void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    m_searchPaths.clear();
    bool hasRoot = false;
    for (const std::string& path : searchPaths) {
        std::string full = withSlash(isAbsolutePath(path) ? path : m_resourceRoot + path);
        if (full == m_resourceRoot) hasRoot = true;
        m_searchPaths.push_back(full);
    }
    // The root goes last, so the caller's folders win over it unless the caller placed it earlier.
    if (!hasRoot) m_searchPaths.push_back(m_resourceRoot);
}

void CCFileUtils::addSearchPath(const char* path) {
    if (!path) return;
    std::string p(path);
    m_searchPaths.push_back(withSlash(isAbsolutePath(p) ? p : m_resourceRoot + p));
}

std::string CCFileUtils::fullPathForFilename(const char* pszFileName) {
    if (!pszFileName || !*pszFileName) return std::string();
    std::string name(pszFileName);
    if (isAbsolutePath(name)) return name;
    for (const std::string& dir : m_searchPaths) {
        std::string candidate = dir + name;
        if (exists(candidate)) return candidate;
    }
    // A name found nowhere comes back unchanged, so a non-empty result doesn't prove that the file
    // exists.
    return name;
}

bool CCFileUtils::isFileExist(const std::string& strFilePath) {
    if (strFilePath.empty()) return false;
    // Relative names are checked under the resource root only; the other search paths are not
    // consulted.
    return exists(isAbsolutePath(strFilePath) ? strFilePath : m_resourceRoot + strFilePath);
}

std::string CCFileUtils::getWritablePath() {
    std::string dir;
    const char* env = getenv("HALL_WRITABLE_PATH");
    if (env && *env) {
        dir = env;
    } else {
        const char* xdg = getenv("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored and the home folder is used instead.
        if (xdg && xdg[0] == '/') {
            dir = withSlash(xdg) + "gamehall";
        } else {
            const char* home = getenv("HOME");
            if (!home || !*home) {
                struct passwd* pw = getpwuid(getuid());
                home = pw ? pw->pw_dir : nullptr;
            }
            dir = home && *home ? withSlash(home) + ".local/share/gamehall" : std::string("/tmp/gamehall");
        }
    }
    dir = withSlash(dir);
    // A failure is only logged; the path is returned all the same, and a later write there reports
    // its own error.
    if (!makeDirectories(dir)) CCLogOnce(("writable:" + dir).c_str(), "cannot create the writable folder %s", dir.c_str());
    return dir;
}

unsigned char* CCFileUtils::getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize) {
    (void)pszMode;  // always binary: on this system "r" and "rb" read the same bytes
    if (pSize) *pSize = 0;
    if (!pszFileName || !*pszFileName) return nullptr;
    std::string path = fullPathForFilename(pszFileName);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // Only regular files: a folder or a pipe has no size and could block.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    size_t size = (size_t)st.st_size;
    // The extra byte holds the terminator written below, so text can be used as a C string.
    unsigned char* buffer = new (std::nothrow) unsigned char[size + 1];
    if (!buffer) {
        close(fd);
        CCLog("getFileData: %s is too large (%zu bytes)", path.c_str(), size);
        return nullptr;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, buffer + done, size - done);
        // A signal interrupted the read before any bytes came; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            delete[] buffer;
            return nullptr;
        }
        if (n == 0) break;  // the file shrank meanwhile: keep what was there
        done += (size_t)n;
    }
    close(fd);
    // The terminator is not counted in *pSize. The caller owns the buffer and frees it with
    // delete[].
    buffer[done] = 0;
    if (pSize) *pSize = done;
    return buffer;
}

// The data goes to a temporary file in the same folder, which is then renamed over the target, so
// a reader sees either the old content or the whole new one.
bool writeFileAtomically(const std::string& path, const std::string& data) {
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        CCLog("cannot write %s: %s", tmp.c_str(), strerror(errno));
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += (size_t)n;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        CCLog("cannot write %s: %s", path.c_str(), strerror(errno));
        unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    size_t slash = path.rfind('/');
    // "save/a.txt" gives "save/"; a bare name gives the current folder.
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

NS_CC_END
