// Write-ahead logs of any content beside a store's database: what the log reader takes of them
// stays inside the log and is what SQLite takes, and the check of a log against the file it was
// written over (made before any start serves the file) neither fails nor reads out of bounds.
//
// Input: the log's bytes. Each is read as it is, and laid beside a good database in WAL mode
// (whose own log began with the digests of its pages) with its header and first frame's salts and
// checksums mended, so that its frames reach the reading of the database they make.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Database.h"
#include "WriteAheadLog.h"
#include "file_fuzz_support.h"

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

namespace {

std::string s_strDatabase;
std::string s_File;  // the good database's file, in WAL mode
std::string s_Log;   // and its log

uint32_t Big32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

void PutBig32(unsigned char* p, uint32_t n) {
    p[0] = static_cast<unsigned char>(n >> 24);
    p[1] = static_cast<unsigned char>(n >> 16);
    p[2] = static_cast<unsigned char>(n >> 8);
    p[3] = static_cast<unsigned char>(n);
}

// The log's running checksum (big-endian words), from s over n bytes.
void Sum(const unsigned char* p, size_t n, uint32_t* s) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        s[0] += Big32(p + i) + s[1];
        s[1] += Big32(p + i + 4) + s[0];
    }
}

// A log whose header is the good log's and whose every frame carries the right salts and
// checksums: its page numbers, commit sizes and pages are the input's.
std::string Mended(const uint8_t* pData, size_t nSize) {
    std::string log(s_Log, 0, 32);
    log.append(reinterpret_cast<const char*>(pData), nSize);
    unsigned char* p = reinterpret_cast<unsigned char*>(&log[0]);
    const uint32_t nPageSize = Big32(p + 8);
    uint32_t s[2] = {Big32(p + 24), Big32(p + 28)};
    for (size_t at = 32; log.size() - at >= 24 + size_t{nPageSize}; at += 24 + nPageSize) {
        std::memcpy(p + at + 8, p + 16, 8);
        Sum(p + at, 8, s);
        Sum(p + at + 24, nPageSize, s);
        PutBig32(p + at + 16, s[0]);
        PutBig32(p + at + 20, s[1]);
    }
    return log;
}

hallserver::LogFrames ReadFrom(const std::string& log) {
    return hallserver::ReadLogFrames(
        [&log](uint64_t nOffset, size_t nBytes, unsigned char* pOut) {
            if (nOffset > log.size() || log.size() - nOffset < nBytes) return false;
            std::memcpy(pOut, log.data() + nOffset, nBytes);
            return true;
        },
        log.size());
}

void Check(const std::string& log) {
    const hallserver::LogFrames frames = ReadFrom(log);
    const uint64_t nFrameBytes = 24 + uint64_t{frames.nPageSize};
    if (frames.nFrames > 0 && 32 + frames.nFrames * nFrameBytes > log.size()) std::abort();
    for (const auto& page : frames.pages) {
        if (page.first == 0 || page.second < 32 + 24 || page.second + frames.nPageSize > log.size() ||
            (page.second - 32) % nFrameBytes != 24 || (page.second - 32) / nFrameBytes >= frames.nFrames)
            std::abort();
    }
    if (!WriteAll(s_strDatabase, s_File) || !WriteAll(s_strDatabase + "-wal", log)) std::abort();
    std::remove((s_strDatabase + "-shm").c_str());
    const std::string problem = hallserver::LogProblemOf(s_strDatabase);
    // The good log beside its own file is its own.
    if (log == s_Log && !problem.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char szDir[] = "/tmp/fuzz_write_ahead_log_XXXXXX";
    if (mkdtemp(szDir) == nullptr) std::abort();
    s_strDatabase = std::string(szDir) + "/servers.db";
    {
        hallserver::Database db;
        std::string error;
        if (!db.Open(s_strDatabase, true,
                     {"CREATE TABLE rows (id INTEGER PRIMARY KEY, body TEXT NOT NULL);\n",
                      hallserver::Database::kLogBaseSchema},
                     &error))
            std::abort();
        db.Serve();
        for (int t = 0; t < 3; ++t) {
            if (!db.Begin() || !db.Exec("INSERT INTO rows (body) VALUES (printf('%.3000c', 'x'))") || !db.Commit())
                std::abort();
        }
        s_File = ReadAll(s_strDatabase);
        s_Log = ReadAll(s_strDatabase + "-wal");
        db.CloseUntouched();
    }
    if (s_Log.size() < 32) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    Check(std::string(reinterpret_cast<const char*>(pData), nSize));
    Check(Mended(pData, nSize));
    return 0;
}
