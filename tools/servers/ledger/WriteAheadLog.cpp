/*
 * Reads a SQLite write-ahead log without SQLite's help: it finds which pages the log's committed
 * transactions hold, and where. The log is walked once from its start, and the resulting LogFrames
 * then serves the functions that compare it with a database file or lay it over one. Log pages are
 * kept as byte offsets, not as data, so building an image needs the same log still open and
 * unchanged. Files are read by position, so a descriptor's own offset is neither used nor moved.
 */
#include "WriteAheadLog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hallserver {

namespace {

const size_t kLogHeaderBytes = 32;
const size_t kFrameHeaderBytes = 24;
const uint32_t kMagic = 0x377f0682;  // the low bit: the checksum's words are big-endian
const uint32_t kVersion = 3007000;

uint32_t Big32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

// SQLite's running checksum of a log: over 32-bit words, two at a time.
struct Checksum {
    bool bBigEndian = true;
    uint32_t s0 = 0, s1 = 0;
    // Continues from s0 and s1, so a log's header and frames form one chain. Trailing bytes short
    // of eight are ignored; the callers pass 24, 8 or a page size, all multiples of eight.
    void Add(const unsigned char* p, size_t nBytes) {
        for (size_t i = 0; i + 8 <= nBytes; i += 8) {
            const uint32_t x0 = bBigEndian ? Big32(p + i)
                                           : static_cast<uint32_t>(p[i]) | static_cast<uint32_t>(p[i + 1]) << 8 |
                                                 static_cast<uint32_t>(p[i + 2]) << 16 |
                                                 static_cast<uint32_t>(p[i + 3]) << 24;
            const uint32_t x1 = bBigEndian ? Big32(p + i + 4)
                                           : static_cast<uint32_t>(p[i + 4]) | static_cast<uint32_t>(p[i + 5]) << 8 |
                                                 static_cast<uint32_t>(p[i + 6]) << 16 |
                                                 static_cast<uint32_t>(p[i + 7]) << 24;
            s0 += x0 + s1;
            // Uses the s0 just updated, so the order matters: from zero, the words 1 and 2 give s0
            // = 1, then s1 = 0 + 2 + 1 = 3.
            s1 += x1 + s0;
        }
    }
};

// All or nothing: short reads are continued, and an end of file before nBytes is a failure.
bool ReadAt(int fd, uint64_t nOffset, size_t nBytes, unsigned char* pOut) {
    size_t nDone = 0;
    while (nDone < nBytes) {
        const ssize_t n = pread(fd, pOut + nDone, nBytes - nDone, static_cast<off_t>(nOffset + nDone));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Stops at the first frame that does not check and keeps what was committed before it. A bad
// header returns with bHeader false; a good one with no commit leaves nFrames and pages as they
// began.
LogFrames ReadLogFrames(const std::function<bool(uint64_t, size_t, unsigned char*)>& read, uint64_t nSize) {
    LogFrames log;
    unsigned char header[kLogHeaderBytes];
    if (nSize < kLogHeaderBytes || !read(0, kLogHeaderBytes, header)) return log;
    const uint32_t nMagic = Big32(header);
    const uint32_t nPageSize = Big32(header + 8);
    if ((nMagic & ~1u) != kMagic || Big32(header + 4) != kVersion || nPageSize < 512 || nPageSize > 65536 ||
        (nPageSize & (nPageSize - 1)) != 0)
        return log;
    Checksum sum;
    sum.bBigEndian = (nMagic & 1) != 0;
    sum.Add(header, 24);
    if (sum.s0 != Big32(header + 24) || sum.s1 != Big32(header + 28)) return log;
    log.bHeader = true;
    log.nPageSize = nPageSize;
    log.aSalt[0] = Big32(header + 16);
    log.aSalt[1] = Big32(header + 20);

    std::map<uint32_t, uint64_t> pending;  // the pages of the transaction not yet ended
    std::vector<unsigned char> frame(kFrameHeaderBytes + nPageSize);
    const uint64_t nFrameBytes = frame.size();
    uint32_t nFrame = 0;
    // The subtraction cannot wrap: nSize is at least the header's 32 bytes, and the offset
    // advances only over a frame that fits. With 4096-byte pages, frames start at 32, 4152 and so
    // on.
    for (uint64_t nOffset = kLogHeaderBytes; nSize - nOffset >= nFrameBytes; nOffset += nFrameBytes) {
        if (!read(nOffset, frame.size(), frame.data())) break;
        const unsigned char* p = frame.data();
        const uint32_t nPage = Big32(p);
        // A log is reused from its start under new salts, so a frame with other salts is left from
        // an earlier use and ends the walk.
        if (nPage == 0 || Big32(p + 8) != log.aSalt[0] || Big32(p + 12) != log.aSalt[1]) break;
        Checksum next = sum;
        next.Add(p, 8);
        next.Add(p + kFrameHeaderBytes, nPageSize);
        if (next.s0 != Big32(p + 16) || next.s1 != Big32(p + 20)) break;
        sum = next;
        ++nFrame;
        pending[nPage] = nOffset + kFrameHeaderBytes;
        const uint32_t nCommit = Big32(p + 4);
        if (nCommit != 0) {
            // Only a commit frame publishes pages, and a later copy replaces an earlier one. If
            // frame 1 holds page 3, frame 2 commits page 5 and frame 3 holds page 3 without a
            // commit, page 3 stays at frame 1 and nFrames is 2.
            for (const auto& page : pending) log.pages[page.first] = page.second;
            pending.clear();
            log.nFrames = nFrame;
            log.nDatabasePages = nCommit;
        }
    }
    return log;
}

LogFrames ReadLogFile(int fdLog) {
    struct stat info;
    if (fstat(fdLog, &info) != 0) return LogFrames();
    return ReadLogFrames([fdLog](uint64_t nOffset, size_t nBytes,
                                 unsigned char* pOut) { return ReadAt(fdLog, nOffset, nBytes, pOut); },
                         static_cast<uint64_t>(info.st_size));
}

std::string PageDigest(const unsigned char* pPage, size_t nBytes) {
    // 64 bits, eight bytes at a step (a fold's digests read the whole file): tells a page that
    // changed, not a page forged to look the same.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ nBytes;
    size_t i = 0;
    for (; i + 8 <= nBytes; i += 8) {
        uint64_t w = 0;
        // Assembled byte by byte, so the digest does not depend on the machine's byte order.
        for (int k = 7; k >= 0; --k) w = w << 8 | pPage[i + static_cast<size_t>(k)];
        h ^= w * 0x87c37b91114253d5ull;
        h = (h << 31 | h >> 33) * 0x4cf5ad432745937full;
    }
    for (; i < nBytes; ++i) h = (h ^ pPage[i]) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    static const char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int k = 15; k >= 0; --k, h >>= 4) text[static_cast<size_t>(k)] = kHex[h & 15];
    return text;
}

// Counts database pages that neither the file nor the log holds. With 10 pages in the file, 14 in
// the database and pages 11 and 13 in the log, the result is 2.
uint32_t PagesOfNothing(const LogFrames& log, uint64_t nFilePages) {
    if (log.nDatabasePages <= nFilePages) return 0;
    uint64_t nHeld = 0;  // of the pages past the file's end
    // The cast loses nothing, since nFilePages is below the 32-bit nDatabasePages here.
    for (auto it = log.pages.upper_bound(static_cast<uint32_t>(nFilePages));
         it != log.pages.end() && it->first <= log.nDatabasePages; ++it)
        ++nHeld;
    return static_cast<uint32_t>(log.nDatabasePages - nFilePages - nHeld);
}

bool ReadDatabaseImage(int fdFile, int fdLog, const LogFrames& log, size_t nLimit, std::string* pImage,
                       std::string* pError) {
    const uint64_t nBytes = static_cast<uint64_t>(log.nDatabasePages) * log.nPageSize;
    // Checked before the allocation, because the page count comes from the log.
    if (nBytes > nLimit) {
        *pError = "the database it makes is of " + std::to_string(nBytes) + " bytes";
        return false;
    }
    pImage->assign(static_cast<size_t>(nBytes), '\0');
    for (uint32_t nPage = 1; nPage <= log.nDatabasePages; ++nPage) {
        unsigned char* pOut = reinterpret_cast<unsigned char*>(&(*pImage)[(nPage - 1) * size_t{log.nPageSize}]);
        // The log's copy wins over the file's, which may be older.
        const auto it = log.pages.find(nPage);
        if (it != log.pages.end()) {
            if (!ReadAt(fdLog, it->second, log.nPageSize, pOut)) {
                *pError = "the log cannot be read";
                return false;
            }
            continue;
        }
        const uint64_t nOffset = static_cast<uint64_t>(nPage - 1) * log.nPageSize;
        const ssize_t n = pread(fdFile, pOut, log.nPageSize, static_cast<off_t>(nOffset));
        if (n < 0) {
            *pError = std::string("the file cannot be read: ") + std::strerror(errno);
            return false;
        }
        // Past the file's end a page is zeros, as SQLite reads it.
    }
    return true;
}

}  // namespace hallserver
