// File utilities: the resource root and its search paths, the writable folder, and
// whole-file reads.
#pragma once
#include <string>
#include <vector>
#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCFileUtils {
public:
    static CCFileUtils* sharedFileUtils();
    // Drops the shared instance; the next sharedFileUtils() reads the environment again.
    static void purgeFileUtils();

    // Relative search paths lie under the resource root (env HALL_RESOURCES, else the
    // build's Resources folder). The root itself is always searched last. Each stored path
    // is absolute and ends with '/'; paths that don't exist are harmless.
    void setSearchPaths(const std::vector<std::string>& searchPaths);
    void addSearchPath(const char* path);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }
    const std::string& getResourceRoot() const { return m_resourceRoot; }

    // An absolute name is returned as is; otherwise the first search path holding the file
    // wins. A file found nowhere returns the name unchanged.
    std::string fullPathForFilename(const char* pszFileName);
    std::string fullPathForFilename(const std::string& fileName) { return fullPathForFilename(fileName.c_str()); }
    // Does the path exist? A relative path is taken under the resource root.
    bool isFileExist(const std::string& strFilePath);
    bool isAbsolutePath(const std::string& strPath) const { return !strPath.empty() && strPath[0] == '/'; }

    // The per-user folder for settings and record files, created when missing; always
    // ends with '/'. Env HALL_WRITABLE_PATH, else $XDG_DATA_HOME/gamehall/, else
    // ~/.local/share/gamehall/.
    std::string getWritablePath();

    // Reads a whole file (the name is resolved through the search paths; the file is
    // always read in binary). Returns a new[] buffer the caller delete[]s, with one extra
    // NUL byte after the data, and the data's size; null and size 0 when it can't be read.
    unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);

private:
    CCFileUtils();
    std::string m_resourceRoot;
    std::vector<std::string> m_searchPaths;
};

// Replaces a file's content so that a crash never leaves it half written: the data goes to
// path + ".tmp" in the same folder, is synced to disk, then renamed over the file. False on
// failure (the old file is then untouched and the temporary file removed).
bool writeFileAtomically(const std::string& path, const std::string& data);

NS_CC_END
