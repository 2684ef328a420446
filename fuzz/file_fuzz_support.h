// Whole files written and read by the fuzz targets of our servers' stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Database.h"

namespace fuzzfiles {

// The file at path made to hold nSize bytes of pData; false when it cannot be.
inline bool WriteAll(const std::string& path, const void* pData, size_t nSize) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool bWritten = std::fwrite(pData, 1, nSize, file) == nSize;
    return std::fclose(file) == 0 && bWritten;
}

inline bool WriteAll(const std::string& path, const std::string& bytes) {
    return WriteAll(path, bytes.data(), bytes.size());
}

// The whole file (nothing when it cannot be read).
inline std::string ReadAll(const std::string& path) {
    std::string text;
    return hallserver::ReadWholeFile(path, &text, nullptr) ? text : std::string();
}

}  // namespace fuzzfiles
