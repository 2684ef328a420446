// Reads an image's pixel size from its header without decoding it. Every read is checked
// against the file's length; anything truncated or malformed is simply "not an image".
#include <climits>
#include <cstdio>
#include <cstring>
#include "EngineBackend.h"

NS_CC_BEGIN
namespace backend {

namespace {

class File {
public:
    explicit File(const std::string& path) : m_f(std::fopen(path.c_str(), "rb")) {
        if (!m_f) return;
        if (std::fseek(m_f, 0, SEEK_END) == 0) {
            long n = std::ftell(m_f);
            m_size = n > 0 ? (unsigned long)n : 0;
        }
    }
    ~File() {
        if (m_f) std::fclose(m_f);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool ok() const { return m_f != nullptr; }
    unsigned long size() const { return m_size; }
    // Reads exactly n bytes at offset, or fails.
    bool read(unsigned long offset, void* out, unsigned long n) {
        if (!m_f || offset > m_size || n > m_size - offset) return false;
        if (std::fseek(m_f, (long)offset, SEEK_SET) != 0) return false;
        return std::fread(out, 1, n, m_f) == n;
    }

private:
    std::FILE* m_f;
    unsigned long m_size = 0;
};

unsigned be16(const unsigned char* p) { return (unsigned)p[0] << 8 | p[1]; }
unsigned le16(const unsigned char* p) { return (unsigned)p[1] << 8 | p[0]; }
unsigned long be32(const unsigned char* p) {
    return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 | p[3];
}
unsigned long le32(const unsigned char* p) {
    return (unsigned long)p[3] << 24 | (unsigned long)p[2] << 16 | (unsigned long)p[1] << 8 | p[0];
}
unsigned long le24(const unsigned char* p) { return (unsigned long)p[2] << 16 | (unsigned long)p[1] << 8 | p[0]; }

bool accept(unsigned long w, unsigned long h, int* width, int* height) {
    if (w == 0 || h == 0 || w > (unsigned long)INT_MAX || h > (unsigned long)INT_MAX) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

bool pngSize(File& f, int* w, int* h) {
    // signature, IHDR length, "IHDR", width, height
    unsigned char b[24];
    if (!f.read(0, b, sizeof b)) return false;
    if (std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    return accept(be32(b + 16), be32(b + 20), w, h);
}

// A grey or RGB picture (colour type 0 or 2) without a transparency chunk before its pixels.
bool pngOpaque(File& f) {
    unsigned char type = 0;
    if (!f.read(25, &type, 1) || (type != 0 && type != 2)) return false;
    unsigned long pos = 8;
    unsigned char c[8];
    while (f.read(pos, c, sizeof c)) {
        if (std::memcmp(c + 4, "tRNS", 4) == 0) return false;
        if (std::memcmp(c + 4, "IDAT", 4) == 0) return true;
        const unsigned long length = be32(c);
        if (length > f.size()) return false;
        pos += 12 + length;
    }
    return false;
}

bool gifSize(File& f, int* w, int* h) {
    unsigned char b[10];
    if (!f.read(0, b, sizeof b)) return false;
    if (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0) return false;
    return accept(le16(b + 6), le16(b + 8), w, h);
}

bool bmpSize(File& f, int* w, int* h) {
    unsigned char b[26];
    if (!f.read(0, b, 18)) return false;
    unsigned long headerSize = le32(b + 14);
    if (headerSize == 12) {  // OS/2 core header: 16-bit unsigned sizes
        if (!f.read(18, b + 18, 4)) return false;
        return accept(le16(b + 18), le16(b + 20), w, h);
    }
    if (headerSize < 16) return false;  // every later header has 32-bit signed sizes
    if (!f.read(18, b + 18, 8)) return false;
    long sw = (long)(int32_t)le32(b + 18);
    long sh = (long)(int32_t)le32(b + 22);  // negative: rows stored top-down
    if (sw <= 0) return false;
    if (sh < 0) sh = -sh;
    return accept((unsigned long)sw, (unsigned long)sh, w, h);
}

bool webpSize(File& f, int* w, int* h) {
    unsigned char b[30];
    if (!f.read(0, b, 20)) return false;
    if (std::memcmp(b + 8, "WEBP", 4) != 0) return false;
    if (std::memcmp(b + 12, "VP8 ", 4) == 0) {  // lossy: key frame header
        if (!f.read(20, b + 20, 10)) return false;
        if (b[23] != 0x9d || b[24] != 0x01 || b[25] != 0x2a) return false;
        return accept(le16(b + 26) & 0x3fff, le16(b + 28) & 0x3fff, w, h);
    }
    if (std::memcmp(b + 12, "VP8L", 4) == 0) {  // lossless: 14-bit sizes minus one
        if (!f.read(20, b + 20, 5)) return false;
        if (b[20] != 0x2f) return false;
        unsigned long bits = le32(b + 21);
        return accept((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1, w, h);
    }
    if (std::memcmp(b + 12, "VP8X", 4) == 0) {  // extended: 24-bit canvas sizes minus one
        if (!f.read(20, b + 20, 10)) return false;
        return accept(le24(b + 24) + 1, le24(b + 27) + 1, w, h);
    }
    return false;
}

// Walks the marker segments up to the first start-of-frame.
bool jpegSize(File& f, int* w, int* h) {
    unsigned long pos = 2;  // after SOI
    unsigned char b[9];
    for (;;) {
        // A marker is one or more 0xFF fill bytes followed by a code.
        if (!f.read(pos, b, 1) || b[0] != 0xff) return false;
        unsigned char code = 0xff;
        while (code == 0xff) {
            ++pos;
            if (!f.read(pos, &code, 1)) return false;
        }
        ++pos;  // now just past the code
        if (code == 0xd8 || code == 0x01 || (code >= 0xd0 && code <= 0xd7)) continue;  // no length
        if (code == 0xd9 || code == 0xda) return false;  // end of image or scan data before any frame
        if (!f.read(pos, b, 2)) return false;
        unsigned length = be16(b);
        if (length < 2) return false;
        bool sof = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (sof) {
            // length, precision, height, width
            if (length < 7 || !f.read(pos, b, 7)) return false;
            return accept(be16(b + 5), be16(b + 3), w, h);
        }
        pos += length;
    }
}

}  // namespace

bool readImageSize(const std::string& path, int* width, int* height, bool* opaque) {
    File f(path);
    if (!f.ok()) return false;
    unsigned char magic[12];
    unsigned long n = f.size() < sizeof magic ? f.size() : sizeof magic;
    if (n < 2 || !f.read(0, magic, n)) return false;
    int w = 0, h = 0;
    bool ok = false;
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n >= 8 && std::memcmp(magic, kPng, 8) == 0) ok = pngSize(f, &w, &h);
    else if (magic[0] == 0xff && magic[1] == 0xd8) ok = jpegSize(f, &w, &h);
    else if (n >= 6 && std::memcmp(magic, "GIF8", 4) == 0) ok = gifSize(f, &w, &h);
    else if (magic[0] == 'B' && magic[1] == 'M') ok = bmpSize(f, &w, &h);
    else if (n >= 12 && std::memcmp(magic, "RIFF", 4) == 0) ok = webpSize(f, &w, &h);
    if (!ok) return false;
    if (width) *width = w;
    if (height) *height = h;
    // A JPEG has no transparency.
    if (opaque) *opaque = magic[0] == 0xff ? true : magic[0] == 0x89 ? pngOpaque(f) : false;
    return true;
}

}  // namespace backend
NS_CC_END
