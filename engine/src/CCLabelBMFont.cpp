// Bitmap fonts are read from the text form of the .fnt format: one record per line, a keyword
// followed by key=value pairs (values may be quoted):
//   info face="Number" size=32 ...
//   common lineHeight=36 base=29 scaleW=256 scaleH=64 pages=1 ...
//   page id=0 file="Number.png"          the picture, in the folder of the .fnt
//   char id=48 x=0 y=0 width=20 height=30 xoffset=1 yoffset=3 xadvance=22 page=0 chnl=0
//   kerning first=49 second=49 amount=-2
// Only page 0 is used. Values are checked; a record that doesn't make sense is skipped.
#include "CCLabelBMFont.h"
#include "CCResourceAudit.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include "CCFileUtils.h"
#include "CCLabelTTF.h"
#include "CCRenderer.h"
#include "CCTextureCache.h"

NS_CC_BEGIN

struct BMFontConfiguration {
    struct CharDef {
        CCRect rect;  // in the picture, pixels, y down
        // xOffset shifts the picture from the pen, yOffset moves it down from the top of the line,
        // and xAdvance is how far the pen then moves.
        float xOffset, yOffset, xAdvance;
    };
    std::unordered_map<unsigned int, CharDef> chars;
    // The key holds the first code point in the upper 32 bits and the second in the lower: 49
    // followed by 49 is 49 * 2^32 + 49 = 210453397553.
    std::unordered_map<unsigned long long, float> kerning;
    float lineHeight = 0;
    // Only used to size the fallback label when the font's picture can't be loaded.
    float size = 0;
    std::string atlasFile;

    // Null means the font has no such character. The pointer stays valid as long as the
    // configuration does, since loaded ones are const.
    const CharDef* find(unsigned int c) const {
        auto it = chars.find(c);
        return it == chars.end() ? nullptr : &it->second;
    }
    float kerningAmount(unsigned int first, unsigned int second) const {
        if (kerning.empty()) return 0;
        auto it = kerning.find(((unsigned long long)first << 32) | second);
        return it == kerning.end() ? 0 : it->second;
    }
};

namespace {

// Font sizes in use are a few hundred pixels at most; anything far beyond is corrupt.
const float kMaxMetric = 100000;
// 4 MiB; a larger file is treated as unreadable.
const unsigned long kMaxFntSize = 4ul << 20;
const float kFallbackFontSize = 24;

// Keyed by resolved path. Entries are shared with the labels that use them, so clearing the cache
// doesn't pull a font away from a live label.
std::map<std::string, std::shared_ptr<const BMFontConfiguration>>& configurationCache() {
    static std::map<std::string, std::shared_ptr<const BMFontConfiguration>> cache;
    return cache;
}

// Kept in file order; when a key is repeated, the lookups below take the first one.
typedef std::vector<std::pair<std::string, std::string>> Fields;

// Splits "keyword a=1 b="x y"" into the keyword and its fields.
std::string splitRecord(const char* p, const char* end, Fields* fields) {
    // A carriage return counts as space, so files with Windows line ends leave none in the last
    // value.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (p < end && space(*p)) ++p;
    const char* k = p;
    while (p < end && !space(*p)) ++p;
    std::string keyword(k, p);
    while (p < end) {
        while (p < end && space(*p)) ++p;
        const char* keyStart = p;
        while (p < end && !space(*p) && *p != '=') ++p;
        std::string key(keyStart, p);
        // A word without '=' is dropped and scanning goes on with the next one.
        if (p >= end || *p != '=') continue;
        ++p;
        std::string value;
        if (p < end && *p == '"') {
            // There are no escapes inside quotes, and an unclosed quote runs to the end of the
            // record.
            const char* v = ++p;
            while (p < end && *p != '"') ++p;
            value.assign(v, p);
            if (p < end) ++p;
        } else {
            const char* v = p;
            while (p < end && !space(*p)) ++p;
            value.assign(v, p);
        }
        if (!key.empty()) fields->emplace_back(std::move(key), std::move(value));
    }
    return keyword;
}

// On false, *out is untouched, so a default set by the caller survives. The first field with the
// key decides, even if its value is bad.
bool fieldNumber(const Fields& fields, const char* key, float* out) {
    for (const auto& f : fields) {
        if (f.first != key) continue;
        char* end = nullptr;
        double v = std::strtod(f.second.c_str(), &end);
        // Rejects text with no leading number, infinities, NaN and out-of-range values. Text after
        // a number is ignored: "12px" reads as 12.
        if (end == f.second.c_str() || !std::isfinite(v) || std::fabs(v) > kMaxMetric) return false;
        *out = (float)v;
        return true;
    }
    return false;
}

std::string fieldString(const Fields& fields, const char* key) {
    for (const auto& f : fields)
        if (f.first == key) return f.second;
    return std::string();
}

// Reads the records in one pass and checks the whole afterwards. The result is null when there is
// no picture name for page 0, no usable character, or no way to get a line height.
std::shared_ptr<const BMFontConfiguration> parseFnt(const std::string& fullPath, const char* data, size_t size) {
    auto config = std::make_shared<BMFontConfiguration>();
    std::string pageFile;
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        // The search is bounded by the data's size and doesn't rely on a terminator; the last
        // record may lack its newline.
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', (size_t)(end - p)));
        if (!eol) eol = end;
        Fields fields;
        std::string keyword = splitRecord(p, eol, &fields);
        p = eol + 1;
        float v = 0;
        if (keyword == "info") {
            // A negative size counts by its magnitude: size=-32 gives 32.
            if (fieldNumber(fields, "size", &v)) config->size = std::fabs(v);
        } else if (keyword == "common") {
            if (fieldNumber(fields, "lineHeight", &v) && v > 0) config->lineHeight = v;
        } else if (keyword == "page") {
            float id = -1;
            // A page record without an id is ignored; page 0 is not assumed.
            if (fieldNumber(fields, "id", &id) && id == 0) pageFile = fieldString(fields, "file");
        } else if (keyword == "char") {
            float id, x, y, w, h, xo = 0, yo = 0, xa = 0, page = 0;
            // Id and rectangle are required, while offsets, advance and page default to 0 when
            // absent or bad.
            if (!fieldNumber(fields, "id", &id) || !fieldNumber(fields, "x", &x) || !fieldNumber(fields, "y", &y) ||
                !fieldNumber(fields, "width", &w) || !fieldNumber(fields, "height", &h))
                continue;
            fieldNumber(fields, "xoffset", &xo);
            fieldNumber(fields, "yoffset", &yo);
            fieldNumber(fields, "xadvance", &xa);
            fieldNumber(fields, "page", &page);
            if (id < 0 || id > 0x10FFFF || w < 0 || h < 0 || x < 0 || y < 0 || page != 0) continue;
            // A repeated id overwrites the earlier record.
            config->chars[(unsigned int)id] = BMFontConfiguration::CharDef{CCRect(x, y, w, h), xo, yo, xa};
        } else if (keyword == "kerning") {
            float first, second, amount;
            if (!fieldNumber(fields, "first", &first) || !fieldNumber(fields, "second", &second) ||
                !fieldNumber(fields, "amount", &amount) || first < 0 || second < 0 || first > 0x10FFFF ||
                second > 0x10FFFF)
                continue;
            config->kerning[((unsigned long long)first << 32) | (unsigned int)second] = amount;
        }
    }
    if (pageFile.empty() || config->chars.empty()) return nullptr;
    if (config->lineHeight <= 0) {
        // Without a usable lineHeight the tallest character stands in: heights 20 and 30 give 30.
        for (const auto& c : config->chars) config->lineHeight = std::max(config->lineHeight, c.second.rect.size.height);
        if (config->lineHeight <= 0) return nullptr;
    }
    size_t slash = fullPath.rfind('/');
    // "fonts/Number.fnt" with file="Number.png" gives "fonts/Number.png"; an absolute picture path
    // is kept as it is.
    config->atlasFile = (pageFile[0] == '/' || slash == std::string::npos) ? pageFile
                                                                           : fullPath.substr(0, slash + 1) + pageFile;
    return config;
}

// Returns the cached font for the resolved path, or reads and parses the file. Null covers a
// missing, oversized or unusable file alike.
std::shared_ptr<const BMFontConfiguration> loadConfiguration(const char* fntFile) {
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(fntFile);
    auto& cache = configurationCache();
    auto it = cache.find(fullPath);
    if (it != cache.end()) return it->second;
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    if (!data) return nullptr;
    std::shared_ptr<const BMFontConfiguration> config;
    if (size <= kMaxFntSize) config = parseFnt(fullPath, reinterpret_cast<const char*>(data), size);
    delete[] data;
    // Failures are not cached, so the next label naming the font tries the file again.
    if (config) cache[fullPath] = config;
    return config;
}

// UTF-8 to code points; a malformed byte is skipped.
std::vector<unsigned int> decodeUtf8(const std::string& s) {
    std::vector<unsigned int> out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = (unsigned char)s[i];
        size_t extra;
        unsigned int cp;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // extra is the number of continuation bytes that must follow; cp starts with the
            // payload bits of the lead byte.
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A stray continuation byte or an invalid lead byte.
            ++i;
            continue;
        }
        // The whole sequence must fit in the string, so the loop below can't read past its end.
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char cc = (unsigned char)s[i + k];
            ok = (cc & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is skipped, so a good character right after a cut-off sequence is
            // still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

}  // namespace

CCLabelBMFont::CCLabelBMFont() {}

CCLabelBMFont::~CCLabelBMFont() {
    CC_SAFE_RELEASE(m_pTexture);
    CC_SAFE_RELEASE(m_pFallback);
}

CCLabelBMFont* CCLabelBMFont::create() {
    CCLabelBMFont* label = new CCLabelBMFont();
    label->init();
    // The caller gets an autoreleased label and must retain it, or add it to a parent, to keep it.
    label->autorelease();
    return label;
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile) {
    // Width 0 turns wrapping off; only newlines break lines then.
    return create(str, fntFile, 0, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment) {
    return create(str, fntFile, width, alignment, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                     CCPoint imageOffset) {
    CCLabelBMFont* label = new CCLabelBMFont();
    label->initWithString(str, fntFile, width, alignment, imageOffset);
    label->autorelease();
    return label;
}

// Without a font file there is neither a configuration nor a fallback, so the label has zero size
// and draws nothing.
bool CCLabelBMFont::init() { return initWithString("", nullptr, 0, kCCTextAlignmentLeft, CCPointZero); }

// Ends in one of three states: a configuration with its texture, a fallback label when the named
// font or its picture can't be loaded, or neither when no font was named. It returns true in all
// three, so a missing font doesn't fail the caller.
bool CCLabelBMFont::initWithString(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                   CCPoint imageOffset) {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    m_sString = str ? str : "";
    m_sFntFile = fntFile ? fntFile : "";
    m_fWidth = width;
    m_eAlignment = alignment;
    m_tImageOffset = imageOffset;
    // The label may be initialised again, so the references of an earlier font are dropped first.
    CC_SAFE_RELEASE_NULL(m_pTexture);
    m_pConfiguration.reset();
    float fallbackSize = kFallbackFontSize;
    if (!m_sFntFile.empty()) {
        m_pConfiguration = loadConfiguration(m_sFntFile.c_str());
        if (!m_pConfiguration) {
            CCLogOnce(("fnt:" + m_sFntFile).c_str(), "missing or unreadable bitmap font: %s", m_sFntFile.c_str());
            noteMissingResource("fnt", m_sFntFile);
        } else {
            m_pTexture = CCTextureCache::sharedTextureCache()->addImage(m_pConfiguration->atlasFile.c_str());
            CC_SAFE_RETAIN(m_pTexture);
            if (!m_pTexture) {
                // The size must be taken before the reset below lets go of the configuration. When
                // the .fnt itself is missing, the default of 24 stays.
                if (m_pConfiguration->size > 0) fallbackSize = m_pConfiguration->size;
                // Keeps the rule that a configuration is only held together with a texture;
                // updateLabel reads the texture's size without a check.
                m_pConfiguration.reset();
            }
        }
    }
    CC_SAFE_RELEASE_NULL(m_pFallback);
    if (!m_pConfiguration && !m_sFntFile.empty()) {
        m_pFallback = CCLabelTTF::create("", "Arial", fallbackSize);
        // create returns an autoreleased object, and the label is never added as a child, so this
        // reference is what keeps it alive.
        m_pFallback->retain();
        m_pFallback->setAnchorPoint(CCPointZero);
    }
    updateLabel();
    return true;
}

void CCLabelBMFont::setString(const char* str) {
    std::string s = str ? str : "";
    // An unchanged text skips the layout; the other setters do the same.
    if (s == m_sString) return;
    m_sString.swap(s);
    updateLabel();
}

void CCLabelBMFont::setWidth(float width) {
    if (width == m_fWidth) return;
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    if (alignment == m_eAlignment) return;
    m_eAlignment = alignment;
    updateLabel();
}

// Labels in use keep their own share of the font; only later loads read the file again.
void CCLabelBMFont::purgeCachedData() { configurationCache().clear(); }

// Rebuilds the glyph list from scratch: decodes the text, breaks it into lines, places the glyphs
// line by line, shifts them for the alignment and sets the content size. Whatever changes text,
// width or alignment must end here, since draw only replays the list.
void CCLabelBMFont::updateLabel() {
    m_glyphs.clear();
    if (m_pFallback) {
        m_pFallback->setHorizontalAlignment(m_eAlignment);
        m_pFallback->setString(m_sString.c_str());
        setContentSize(m_pFallback->getContentSize());
        return;
    }
    if (!m_pConfiguration) {
        setContentSize(CCSizeZero);
        return;
    }
    const BMFontConfiguration& font = *m_pConfiguration;
    std::vector<unsigned int> text = decodeUtf8(m_sString);

    // A character the font lacks takes no width, matching the layout loop, which skips it.
    auto advance = [&](unsigned int prev, unsigned int c) {
        const BMFontConfiguration::CharDef* def = font.find(c);
        return def ? def->xAdvance + font.kerningAmount(prev, c) : 0.0f;
    };
    // Hard lines, then words wrapped at spaces within the width; a word is never broken.
    std::vector<std::vector<unsigned int>> lines(1);
    float lineWidth = 0;
    size_t i = 0;
    while (i < text.size()) {
        unsigned int c = text[i];
        if (c == '\n') {
            // Each newline opens a line, so two in a row leave an empty line that still takes its
            // height.
            lines.emplace_back();
            lineWidth = 0;
            ++i;
            continue;
        }
        size_t wordEnd = i;
        while (wordEnd < text.size() && text[wordEnd] != ' ' && text[wordEnd] != '\n') ++wordEnd;
        if (wordEnd == i) {  // a space
            // A space joins the current line even past the width; only a word can cause a wrap. 0
            // as the previous character means there is no pair to kern at the start of a line.
            lineWidth += advance(lines.back().empty() ? 0 : lines.back().back(), c);
            lines.back().push_back(c);
            ++i;
            continue;
        }
        float wordWidth = 0;
        for (size_t k = i; k < wordEnd; ++k) wordWidth += advance(k > i ? text[k - 1] : 0, text[k]);
        // With width 100, a line at 70 and a word of 40, 110 is too wide and the word starts a new
        // line. The check for an empty line keeps a word wider than the limit from leaving a blank
        // line before it.
        if (m_fWidth > 0 && !lines.back().empty() && lineWidth + wordWidth > m_fWidth) {
            while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
            // The spaces before the break are gone by now; left in, they would widen the line and
            // push centred or right-aligned text off.
            lines.emplace_back();
            lineWidth = 0;
        }
        lines.back().insert(lines.back().end(), text.begin() + (long)i, text.begin() + (long)wordEnd);
        lineWidth += wordWidth;
        i = wordEnd;
    }

    // Glyphs line by line from the top; each line's width is where its pen stops, or the
    // right edge of its last glyph when that reaches further.
    float lineHeight = font.lineHeight;
    float totalHeight = lineHeight * (float)lines.size();
    std::vector<float> widths(lines.size(), 0);
    std::vector<size_t> firstGlyph(lines.size(), 0);
    float longest = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        // Marks where the line's glyphs begin. Character counts can't serve for this, since spaces
        // and unknown characters may add no glyph.
        firstGlyph[l] = m_glyphs.size();
        float penX = 0, right = 0;
        // y grows upward here, so the first line is at the top: two lines of 36 have their tops at
        // 72 and 36.
        float top = totalHeight - lineHeight * (float)l;
        unsigned int prev = 0;
        for (unsigned int c : lines[l]) {
            const BMFontConfiguration::CharDef* def = font.find(c);
            // prev is left alone, so kerning pairs the characters on either side of a missing one.
            if (!def) continue;
            float kern = font.kerningAmount(prev, c);
            prev = c;
            const CCRect& r = def->rect;
            float x = penX + def->xOffset + kern;
            // A character without a picture, such as a space, adds no glyph but still moves the
            // pen below.
            if (r.size.width > 0 && r.size.height > 0) {
                Glyph g;
                // The rectangle's origin is its lower left corner: top 72, yOffset 3 and height 30
                // give y = 39.
                g.rect = CCRect(x, top - def->yOffset - r.size.height, r.size.width, r.size.height);
                float sx = r.origin.x + m_tImageOffset.x, sy = r.origin.y + m_tImageOffset.y;
                const CCSize& ts = m_pTexture->getContentSize();
                // Texture coordinates are fractions of the picture: x = 20 and width 20 in a
                // picture 256 wide give 0.078125 to 0.15625. The zero checks avoid dividing by the
                // size of an empty texture.
                g.u0 = ts.width > 0 ? sx / ts.width : 0;
                g.u1 = ts.width > 0 ? (sx + r.size.width) / ts.width : 0;
                g.v0 = ts.height > 0 ? sy / ts.height : 0;
                g.v1 = ts.height > 0 ? (sy + r.size.height) / ts.height : 0;
                m_glyphs.push_back(g);
            }
            penX += def->xAdvance + kern;
            right = std::max(right, x + r.size.width);
        }
        widths[l] = std::max(penX, right);
        longest = std::max(longest, widths[l]);
    }
    if (m_eAlignment != kCCTextAlignmentLeft) {
        for (size_t l = 0; l < lines.size(); ++l) {
            // Lines align to the longest one, not to the wrap width: with longest 100 and a line
            // of 60, right alignment shifts by 40 and centring by 20.
            float shift = longest - widths[l];
            if (m_eAlignment == kCCTextAlignmentCenter) shift /= 2;
            // A line's glyphs end where the next line's begin; the last line runs to the end of
            // the list.
            size_t last = l + 1 < lines.size() ? firstGlyph[l + 1] : m_glyphs.size();
            for (size_t g = firstGlyph[l]; g < last; ++g) m_glyphs[g].rect.origin.x += shift;
        }
    }
    // Empty text still has one empty line in the list, so its height is set to 0 explicitly.
    setContentSize(CCSize(longest, text.empty() ? 0 : totalHeight));
}

// Colour and opacity are read at each draw, so changing them needs no new layout.
void CCLabelBMFont::draw() {
    const ccColor3B& c = getDisplayedColor();
    GLubyte opacity = getDisplayedOpacity();
    if (m_pFallback) {
        // The fallback is not a child of this label, so its colour and opacity are handed over
        // before each draw.
        m_pFallback->setColor(c);
        m_pFallback->setOpacity(opacity);
        m_pFallback->updateDisplayedColorFromParent();
        m_pFallback->draw();
        return;
    }
    // No texture means no font was named, and there is nothing to draw.
    if (!m_pTexture) return;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    ccColor4B color = {c.r, c.g, c.b, opacity};
    for (const Glyph& g : m_glyphs)
        renderer->drawQuad(m_pTexture->getName(), g.rect, g.u0, g.v0, g.u1, g.v1, color);
}

NS_CC_END
