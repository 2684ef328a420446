#include "TextRenderer.h"
#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

NS_CC_BEGIN
namespace text {

namespace {

const char* kDefaultFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const int kMaxPixels = 8192;  // largest text image side
const int kFirstSize = 24;     // the size a face opened ahead of any text is set to

std::mutex& fontMutex() {
    static std::mutex m;
    return m;
}

// The one font face of the process, opened (the file read and parsed) once and set to the size
// each call asks for. Null: can't be loaded.
struct FontFace {
    TTF_Font* font = nullptr;
    int size = 0;    // the pixel size the face is set to
    int state = 0;   // 0 untried, 1 ready, -1 failed
    int opens = 0;
    void* map = nullptr;  // the font file, mapped for the face's life (see openMapped)
    size_t mapSize = 0;
    ~FontFace() {
        if (font) TTF_CloseFont(font);
        if (map) munmap(map, mapSize);
        if (state != 0 && TTF_WasInit()) TTF_Quit();
    }
};

// The font read from the file mapped into memory rather than through a file stream: the font
// library then reads its tables and glyphs as plain memory, not with a seek and a read each. A
// file that cannot be mapped is opened the usual way.
TTF_Font* openMapped(FontFace& face, const std::string& path, int size) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    void* map = MAP_FAILED;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT32_MAX)
        map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (fd >= 0) close(fd);
    if (map == MAP_FAILED) return TTF_OpenFont(path.c_str(), size);
    SDL_RWops* rw = SDL_RWFromConstMem(map, (int)st.st_size);
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (!font) {
        munmap(map, (size_t)st.st_size);
        return nullptr;
    }
    face.map = map;
    face.mapSize = (size_t)st.st_size;
    return font;
}

FontFace& theFace() {
    static FontFace face;
    return face;
}

TTF_Font* fontForSize(int size) {
    FontFace& face = theFace();
    if (face.state == 0) {
        face.state = -1;
        if (TTF_Init() != 0) {
            CCLog("text: TTF_Init failed: %s", TTF_GetError());
        } else {
            std::string path = fontPath();
            ++face.opens;
            face.font = openMapped(face, path, size);
            if (face.font) {
                face.size = size;
                face.state = 1;
            } else {
                CCLogOnce(("font:" + path).c_str(), "text: can't open font %s: %s", path.c_str(), TTF_GetError());
            }
        }
    }
    if (face.state < 0) return nullptr;
    if (face.size != size) {
        if (TTF_SetFontSize(face.font, size) != 0) return nullptr;
        face.size = size;
    }
    return face.font;
}

// Length of the UTF-8 sequence at s[i] (1 for an invalid byte) and its code point.
size_t decode(const std::string& s, size_t i, unsigned* cp) {
    unsigned char c = (unsigned char)s[i];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        *cp = 0xfffd;
        return 1;
    }
    unsigned v = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        unsigned char cc = (unsigned char)s[i + k];
        if ((cc & 0xc0) != 0x80) {
            *cp = 0xfffd;
            return 1;
        }
        v = v << 6 | (cc & 0x3f);
    }
    *cp = v;
    return n;
}

// Characters a line may break before or after (CJK scripts, their punctuation, full-width forms).
bool isWide(unsigned cp) {
    return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7af) || (cp >= 0xf900 && cp <= 0xfaff) ||
           (cp >= 0xfe30 && cp <= 0xfe4f) || (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x3ffff);
}

bool isSpace(unsigned cp) { return cp == ' ' || cp == '\t'; }

std::string trimRight(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(0, e);
}

// Measures one line of text in pixels, with the font or, without one, by estimate.
struct Measurer {
    TTF_Font* font;
    int size;
    int width(const std::string& s) const {
        if (s.empty()) return 0;
        if (font) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0) return w;
            return 0;
        }
        int w = 0;
        unsigned cp = 0;
        for (size_t i = 0; i < s.size();) {
            i += decode(s, i, &cp);
            w += isWide(cp) ? size : (size + 1) / 2;
        }
        return w;
    }
    int lineHeight() const {
        if (font) return std::max(TTF_FontLineSkip(font), TTF_FontHeight(font));
        return (size * 5 + 3) / 4;
    }
};

// Greedy wrapping of one paragraph (no '\n') within maxWidth pixels.
void wrap(const Measurer& m, const std::string& p, int maxWidth, std::vector<std::string>& lines) {
    size_t start = 0, i = 0, opportunity = std::string::npos;
    unsigned prev = 0;
    bool any = false;
    while (i < p.size()) {
        unsigned cp = 0;
        size_t next = i + decode(p, i, &cp);
        if (i > start) {
            bool before = isSpace(cp) ? !isSpace(prev) : (isWide(cp) || isWide(prev)) && !isSpace(prev);
            if (before) opportunity = i;
        }
        if (!isSpace(cp) && i > start && m.width(p.substr(start, next - start)) > maxWidth) {
            size_t end = opportunity != std::string::npos && opportunity > start ? opportunity : i;
            lines.push_back(trimRight(p.substr(start, end - start)));
            any = true;
            start = end;
            while (start < p.size() && isSpace((unsigned char)p[start])) ++start;
            i = start;
            prev = 0;
            opportunity = std::string::npos;
            continue;
        }
        prev = cp;
        i = next;
    }
    if (start < p.size() || !any) lines.push_back(trimRight(p.substr(start)));
}

void rasterise(TTF_Font* font, const std::vector<std::string>& lines, const std::vector<int>& widths, int lineH,
               float boxW, float boxH, CCTextAlignment h, CCVerticalTextAlignment v, backend::Image* out) {
    out->width = std::min(kMaxPixels, (int)std::ceil(boxW));
    out->height = std::min(kMaxPixels, (int)std::ceil(boxH));
    if (out->width <= 0 || out->height <= 0) {
        out->width = out->height = 0;
        out->rgba.clear();
        return;
    }
    // White everywhere, so filtering at the edges never pulls in a dark fringe.
    out->rgba.assign((size_t)out->width * out->height * 4, 255);
    for (size_t i = 3; i < out->rgba.size(); i += 4) out->rgba[i] = 0;
    if (!font) return;

    float textH = (float)lineH * lines.size();
    float slack = std::max(0.f, boxH - textH);  // text taller than the box is cut off below
    int top = (int)std::floor(v == kCCVerticalTextAlignmentTop ? 0 : v == kCCVerticalTextAlignmentCenter ? slack / 2 : slack);
    const SDL_Color white = {255, 255, 255, 255};
    for (size_t k = 0; k < lines.size(); ++k) {
        int y0 = top + (int)k * lineH;
        if (y0 >= out->height) break;
        if (lines[k].empty()) continue;
        float free = std::max(0.f, boxW - widths[k]);
        int x0 = (int)std::floor(h == kCCTextAlignmentLeft ? 0 : h == kCCTextAlignmentCenter ? free / 2 : free);
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[k].c_str(), white);
        if (!s) continue;
        if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            s = c;
            if (!s) continue;
        }
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            int dy = y0 + y;
            if (dy < 0 || dy >= out->height) continue;
            const Uint32* row = (const Uint32*)((const Uint8*)s->pixels + (size_t)y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                int dx = x0 + x;
                if (dx < 0 || dx >= out->width) continue;
                Uint8 a = (Uint8)(row[x] >> 24);
                Uint8& d = out->rgba[((size_t)dy * out->width + dx) * 4 + 3];
                if (a > d) d = a;
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
}

}  // namespace

bool openFont() {
    std::lock_guard<std::mutex> lock(fontMutex());
    FontFace& face = theFace();
    return face.state == 0 ? fontForSize(kFirstSize) != nullptr : face.state > 0;
}

int fontOpenCount() {
    std::lock_guard<std::mutex> lock(fontMutex());
    return theFace().opens;
}

std::string fontPath() {
    const char* env = std::getenv("HALL_FONT");
    return env && *env ? env : kDefaultFont;
}

bool renderText(const std::string& utf8, const std::string& fontName, float fontSize, const CCSize& dimensions,
                CCTextAlignment h, CCVerticalTextAlignment v, bool wantPixels, backend::Image* pixels,
                CCSize* size) {
    (void)fontName;  // every name maps to the one font
    std::lock_guard<std::mutex> lock(fontMutex());
    int px = std::isfinite(fontSize) ? (int)std::lround(std::min(1000.f, std::max(1.f, fontSize))) : 12;
    TTF_Font* font = fontForSize(px);
    Measurer m{font, px};

    float dimW = std::isfinite(dimensions.width) ? std::max(0.f, dimensions.width) : 0;
    float dimH = std::isfinite(dimensions.height) ? std::max(0.f, dimensions.height) : 0;
    std::vector<std::string> lines;
    if (!utf8.empty()) {
        size_t pos = 0;
        for (;;) {
            size_t nl = utf8.find('\n', pos);
            std::string para = utf8.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (!para.empty() && para.back() == '\r') para.pop_back();
            if (dimW > 0) wrap(m, para, (int)std::floor(dimW), lines);
            else lines.push_back(para);
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
    }
    std::vector<int> widths;
    int textW = 0;
    for (const std::string& l : lines) {
        widths.push_back(m.width(l));
        textW = std::max(textW, widths.back());
    }
    int lineH = m.lineHeight();
    float boxW = dimW > 0 ? dimW : (float)textW;
    float boxH = dimH > 0 ? dimH : (float)(lineH * (int)lines.size());
    if (size) *size = CCSize(boxW, boxH);
    if (wantPixels && pixels) rasterise(font, lines, widths, lineH, boxW, boxH, h, v, pixels);
    return font != nullptr;
}

}  // namespace text
NS_CC_END
