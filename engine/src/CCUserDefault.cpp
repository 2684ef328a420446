// The file is text, one value a line:
//     GameHall user defaults 1
//     <type> <key> <value>
//     ...
//     end <number of values>
// type is b, i, f, d or s; key and value are escaped so that neither holds a space or a
// control byte ('%', space, bytes below 0x20 and 0x7F become %XX; other bytes, UTF-8
// included, stay as they are). A file that doesn't read whole and exactly is ignored.
#include "CCUserDefault.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include "CCFileUtils.h"

NS_CC_BEGIN

static const char kHeader[] = "GameHall user defaults 1";
static CCUserDefault* s_sharedUserDefault = nullptr;

// Turns "a b%" into "a%20b%25". The percent sign itself must be escaped, or unescape would take a
// literal one for the start of a code.
static std::string escape(const std::string& in) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(in.size());
    // Read as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be negative, count
    // as below 0x20 and index hex out of range.
    for (unsigned char c : in) {
        if (c == '%' || c == ' ' || c < 0x20 || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
    }
    return out;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Stricter than a plain decoder: a raw space or control byte, which escape would not have left,
// makes the text invalid. Lower-case hex digits are accepted although escape writes capitals.
static bool unescape(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned char c = (unsigned char)in[i];
        if (c == '%') {
            // In "ab%2" the percent sign is at 2 and the size is 4, so i + 2 reaches the size and
            // the cut code is refused.
            if (i + 2 >= in.size()) return false;
            int hi = hexDigit(in[i + 1]), lo = hexDigit(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            *out += (char)(hi * 16 + lo);
            i += 2;
        } else if (c < 0x20 || c == 0x7F || c == ' ') {
            return false;
        } else {
            *out += (char)c;
        }
    }
    return true;
}

// Is text a well-formed value of the type, as formatString writes it?
static bool validValue(char type, const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    switch (type) {
        case 'b':
            return text == "0" || text == "1";
        case 'i': {
            if (text.empty()) return false;
            // errno catches numbers too large for long, and the INT range check matters where long
            // is wider than int. The test of end refuses trailing text, as in "12x".
            long v = strtol(s, &end, 10);
            return *end == 0 && errno == 0 && v >= INT_MIN && v <= INT_MAX;
        }
        case 'f':
            if (text.empty()) return false;
            // errno is left out for real numbers, because a tiny value that was written correctly
            // may set it. The inf and nan that formatReal can print pass as well.
            strtof(s, &end);
            return *end == 0;
        case 'd':
            if (text.empty()) return false;
            strtod(s, &end);
            return *end == 0;
        case 's':
            return true;
    }
    return false;
}

CCUserDefault* CCUserDefault::sharedUserDefault() {
    if (!s_sharedUserDefault) {
        s_sharedUserDefault = new CCUserDefault();
        // The file is read once, on first use. After that the getters and setters work on the
        // values in memory, and flush writes them out.
        s_sharedUserDefault->load();
    }
    return s_sharedUserDefault;
}

void CCUserDefault::purgeSharedUserDefault() {
    delete s_sharedUserDefault;
    // Cleared so that the next sharedUserDefault call builds a new object and reads the file
    // again.
    s_sharedUserDefault = nullptr;
}

std::string CCUserDefault::getFilePath() {
    return CCFileUtils::sharedFileUtils()->getWritablePath() + "UserDefault.dat";
}

CCUserDefault::CCUserDefault() {}

void CCUserDefault::load() {
    m_values.clear();
    std::string path = getFilePath();
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!data) return;  // no file yet
    std::string content((const char*)data, size);
    delete[] data;

    // Records are gathered here and swapped in only after the end line has been checked, so a
    // damaged file leaves m_values empty and not half filled.
    std::map<std::string, Value> values;
    size_t pos = 0;
    size_t lineNo = 0;
    size_t records = 0;
    bool ended = false, ok = true;
    while (ok && pos < content.size()) {
        size_t nl = content.find('\n', pos);
        if (nl == std::string::npos) {
            ok = false;  // every line ends with a newline: the file was cut short
            break;
        }
        std::string line = content.substr(pos, nl - pos);
        pos = nl + 1;
        if (lineNo++ == 0) {
            ok = line == kHeader;
        } else if (ended) {
            ok = false;  // nothing may follow the end line
        } else if (line.compare(0, 4, "end ") == 0) {
            // No record can be mistaken for this line, since a record has a space as its second
            // character. The count is compared as text, so "end 02" does not match two records.
            ended = true;
            ok = line.substr(4) == std::to_string(records);
        } else {
            // In "i score 42" the search from index 2 finds the space at 7, giving the key "score"
            // and the text "42". A string value may be empty: the line then ends with the
            // separator. Any further space in the value makes unescape fail.
            size_t sep = line.find(' ', 2);
            ok = line.size() >= 3 && line[1] == ' ' && sep != std::string::npos;
            std::string key, text;
            if (ok) ok = unescape(line.substr(2, sep - 2), &key) && unescape(line.substr(sep + 1), &text);
            if (ok) ok = validValue(line[0], text);
            if (ok) {
                values[key] = Value{(Type)line[0], text};
                ++records;
            }
        }
    }
    // The test of ended catches a file that was cut exactly between two lines, and an empty one.
    if (!ok || !ended) {
        CCLog("user defaults in %s are damaged; starting empty", path.c_str());
        return;
    }
    m_values.swap(values);
}

void CCUserDefault::flush() {
    std::string out = kHeader;
    out += '\n';
    for (const auto& kv : m_values) {
        out += (char)kv.second.type;
        out += ' ';
        out += escape(kv.first);
        out += ' ';
        out += escape(kv.second.text);
        out += '\n';
    }
    // The number of values lets load notice missing or extra records.
    out += "end " + std::to_string(m_values.size()) + "\n";
    writeFileAtomically(getFilePath(), out);
}

// A value is found only under the type it was stored with: a key set as an integer yields the
// default when asked for as a float.
const CCUserDefault::Value* CCUserDefault::find(const char* pKey, Type type) const {
    if (!pKey) return nullptr;
    auto it = m_values.find(pKey);
    return it != m_values.end() && it->second.type == type ? &it->second : nullptr;
}

void CCUserDefault::set(const char* pKey, Type type, std::string text) {
    if (!pKey) return;
    // Replaces both value and type of an existing key, so one key never holds two types at once.
    m_values[pKey] = Value{type, std::move(text)};
}

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue) {
    const Value* v = find(pKey, kBool);
    return v ? v->text == "1" : defaultValue;
}

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue) {
    const Value* v = find(pKey, kInteger);
    // The cast loses nothing, as the text came from an int through std::to_string or passed the
    // range check in validValue.
    return v ? (int)strtol(v->text.c_str(), nullptr, 10) : defaultValue;
}

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue) {
    const Value* v = find(pKey, kFloat);
    return v ? strtof(v->text.c_str(), nullptr) : defaultValue;
}

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue) {
    const Value* v = find(pKey, kDouble);
    return v ? strtod(v->text.c_str(), nullptr) : defaultValue;
}

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue) {
    const Value* v = find(pKey, kString);
    return v ? v->text : defaultValue;
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value) { set(pKey, kBool, value ? "1" : "0"); }

void CCUserDefault::setIntegerForKey(const char* pKey, int value) { set(pKey, kInteger, std::to_string(value)); }

static std::string formatReal(double value, int digits) {
    // The longest result at 17 digits, such as -1.7976931348623157e+308, has 24 characters and
    // fits easily.
    char buf[64];
    snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
}

// 9 and 17 significant digits bring a float and a double back bit for bit.
void CCUserDefault::setFloatForKey(const char* pKey, float value) { set(pKey, kFloat, formatReal(value, 9)); }

void CCUserDefault::setDoubleForKey(const char* pKey, double value) { set(pKey, kDouble, formatReal(value, 17)); }

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value) { set(pKey, kString, value); }

NS_CC_END
