// A database's write-ahead log as SQLite will read it, and what ties a log to the state of the
// file it was written over.
//
// SQLite takes of a log the frames that follow its header while each carries the header's salts
// and the running checksum, up to the last frame that ends a transaction; a page it holds is read
// from the log's last such frame, every other page from the file. Nothing in the log says which
// file it was written over: a log laid over another state of its file (a copy of it made while it
// was served, put in its place) gives pages of two times. So when a served store's log begins
// (once the file holds every page of the log before it), the digests of the file's pages are
// stored as the log's first transaction (Database): a page that the log does not hold must still
// be as it was then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace hallserver {

// The committed frames of a log.
struct LogFrames {
    bool bHeader = false;         // a header SQLite takes (its magic, version, page size, checksum)
    uint32_t nPageSize = 0;
    uint32_t aSalt[2] = {0, 0};
    uint32_t nFrames = 0;         // frames up to the last that ends a transaction
    uint32_t nDatabasePages = 0;  // the database's size in pages after that transaction
    std::map<uint32_t, uint64_t> pages;  // each page the frames hold: the offset of its last version
    bool Holds(uint32_t nPage) const { return pages.count(nPage) != 0; }
};

// Reads what SQLite takes of a log of nSize bytes; read gives nBytes at an offset (false when it
// cannot). Any bytes are read safely: what SQLite would not take is left out.
LogFrames ReadLogFrames(const std::function<bool(uint64_t nOffset, size_t nBytes, unsigned char* pOut)>& read,
                        uint64_t nSize);

// What SQLite takes of the log open at fdLog, read whole as it is now.
LogFrames ReadLogFile(int fdLog);

// A page's digest, as 16 hexadecimal digits.
std::string PageDigest(const unsigned char* pPage, size_t nBytes);

// The database's pages that neither the log holds nor a file of nFilePages pages has: none when
// the file is the one the log was written over (a page the database gained is in the log).
uint32_t PagesOfNothing(const LogFrames& log, uint64_t nFilePages);

// The image of the database that a file and its log make together, as SQLite would read it: the
// log's last committed version of each page it holds, the file's other pages (zeros past its
// end), nDatabasePages pages. False, with the reason, when it cannot be read or is larger than
// nLimit bytes.
bool ReadDatabaseImage(int fdFile, int fdLog, const LogFrames& log, size_t nLimit, std::string* pImage,
                       std::string* pError);

}  // namespace hallserver
