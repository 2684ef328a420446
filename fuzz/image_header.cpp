// Image files of any content through the engine's header reader: a size is read only when it is
// positive and fits an int, and nothing past the file's end is read, also while the chunks of a
// PNG are walked to tell whether it is opaque; only a JPEG or a PNG can be.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "EngineBackend.h"

namespace {
std::string s_strPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char shm[] = "/dev/shm/hall-fuzz-image-XXXXXX";
    char tmp[] = "/tmp/hall-fuzz-image-XXXXXX";
    const char* dir = mkdtemp(shm);
    if (dir == nullptr) dir = mkdtemp(tmp);
    if (dir == nullptr) std::abort();
    s_strPath = std::string(dir) + "/image";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    std::FILE* file = std::fopen(s_strPath.c_str(), "wb");
    if (file == nullptr) std::abort();
    const bool bWritten = std::fwrite(pData, 1, nSize, file) == nSize;
    if (std::fclose(file) != 0 || !bWritten) std::abort();
    int nWidth = -1, nHeight = -1;
    bool bOpaque = false;
    if (cocos2d::backend::readImageSize(s_strPath, &nWidth, &nHeight, &bOpaque) && (nWidth <= 0 || nHeight <= 0))
        std::abort();
    if (bOpaque && (nSize < 2 || (pData[0] != 0xff && pData[0] != 0x89))) std::abort();
    return 0;
}
