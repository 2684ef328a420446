/*
 * Turns property-list XML into a tree of Value nodes and answers typed look-ups on that tree.
 * readFile loads the bytes and hands them to parse, which checks the outer elements and lets
 * convert recurse through dicts and arrays. Strings are copied into the nodes, so the tree
 * outlives the XML document. An entry that can't be converted is dropped while its siblings stay,
 * and look-ups fall back to the caller's default or an empty string. The geometry parsers work
 * apart from the tree, on plain strings split by readNumbers.
 */
#include "PlistReader.h"
#include <tinyxml2.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "CCFileUtils.h"

NS_CC_BEGIN
namespace plist {

namespace {

// Property lists in use are shallow (a sheet is three levels deep); deeper input is hostile.
const int kMaxDepth = 32;
// In bytes: 32 << 20 is 33554432, or 32 MiB.
const unsigned long kMaxFileSize = 32ul << 20;

// Accepts one finite number with optional white space around it; *out is written only on success,
// so a caller's default survives a failure.
bool readNumber(const char* text, double* out) {
    if (!text) return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // Leftover text rejects the whole value: "12 " gives 12, but "12px" fails.
    if (*end) return false;
    *out = v;
    return true;
}

bool convert(const tinyxml2::XMLElement* e, int depth, Value* out) {
    // The root is depth 0, so depths 0 to 32 are converted. A deeper element returns false, and
    // the container holding it merely leaves it out.
    if (depth > kMaxDepth) return false;
    const char* name = e->Name();
    const char* text = e->GetText();
    if (std::strcmp(name, "dict") == 0) {
        out->kind = Value::Dict;
        const tinyxml2::XMLElement* child = e->FirstChildElement();
        while (child) {
            if (std::strcmp(child->Name(), "key") != 0) {  // a value without a key
                child = child->NextSiblingElement();
                continue;
            }
            // Keys and values are siblings in the XML, so the loop consumes them in pairs.
            const char* key = child->GetText();
            const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
            if (!valueElement) break;
            if (std::strcmp(valueElement->Name(), "key") == 0) {  // a key without a value
                // The second key becomes the current one: key a, key b, integer 1 yields only b =
                // 1.
                child = valueElement;
                continue;
            }
            Value v;
            if (convert(valueElement, depth + 1, &v)) out->dict.emplace_back(key ? key : "", std::move(v));
            child = valueElement->NextSiblingElement();
        }
        return true;
    }
    if (std::strcmp(name, "array") == 0) {
        out->kind = Value::Array;
        for (const tinyxml2::XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
            Value v;
            // A dropped element leaves no gap: if the second of three fails, the third ends up at
            // index 1.
            if (convert(child, depth + 1, &v)) out->array.push_back(std::move(v));
        }
        return true;
    }
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0) {
        out->kind = Value::String;
        out->text = text ? text : "";
        return true;
    }
    if (std::strcmp(name, "real") == 0 || std::strcmp(name, "integer") == 0) {
        double v = 0;
        if (!readNumber(text, &v)) return false;
        out->kind = Value::Number;
        out->number = v;
        // text can't be null here, since readNumber refuses null. Keeping it lets asString return
        // "1.50" where number holds 1.5.
        out->text = text;
        return true;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out->kind = Value::Bool;
        out->number = name[0] == 't' ? 1 : 0;
        return true;
    }
    if (std::strcmp(name, "data") == 0) {
        out->kind = Value::Data;
        out->text = text ? text : "";
        return true;
    }
    return false;
}

// Reads up to max numbers written between braces and commas. False on anything else.
int readNumbers(const std::string& s, float* out, int max) {
    int n = 0;
    const char* p = s.c_str();
    while (*p) {
        char c = *p;
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++p;
            continue;
        }
        char* end = nullptr;
        float v = std::strtof(p, &end);
        // The n == max test comes before the store, so a surplus number can't run past the
        // caller's array. The -1 never equals a wanted count.
        if (end == p || !std::isfinite(v) || n == max) return -1;
        // For "{3,4}" the brace is skipped, 3 stored, the comma skipped, 4 stored, and the result
        // is 2.
        out[n++] = v;
        p = end;
    }
    return n;
}

}  // namespace

const Value* Value::find(const char* key) const {
    if (kind != Dict) return nullptr;
    for (auto it = dict.rbegin(); it != dict.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

double Value::asNumber(double def) const {
    double v = def;
    if (kind == Number || kind == Bool) return number;
    if (kind == String && readNumber(text.c_str(), &v)) return v;
    return def;
}

float Value::floatFor(const char* key, float def) const {
    const Value* v = find(key);
    if (!v) return def;
    double d = v->asNumber(def);
    // Keep values a float can hold.
    if (d > 1e30) return 1e30f;
    if (d < -1e30) return -1e30f;
    return (float)d;
}

int Value::intFor(const char* key, int def) const {
    float f = floatFor(key, (float)def);
    // Clamped before the cast because converting a float outside int's range is undefined; 3e9
    // becomes 2000000000. The cast itself drops the fraction, so -1.7 gives -1.
    if (f > 2e9f) return 2000000000;
    if (f < -2e9f) return -2000000000;
    return (int)f;
}

std::string Value::asString() const { return kind == String || kind == Number ? text : std::string(); }

std::string Value::stringFor(const char* key) const {
    const Value* v = find(key);
    return v ? v->asString() : std::string();
}

bool Value::asBool(bool def) const {
    if (kind == Bool || kind == Number) return number != 0;
    // Any other string is false, not def: "yes" in lower case yields false even when def is true.
    if (kind == String) return text == "true" || text == "YES" || text == "1";
    return def;
}

bool parse(const char* data, size_t size, Value* out) {
    *out = Value();
    if (!data || size == 0) return false;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(data, size) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    // The plist wrapper is optional; with it, its first child element is taken as the root.
    if (root && std::strcmp(root->Name(), "plist") == 0) root = root->FirstChildElement();
    if (!root || (std::strcmp(root->Name(), "dict") != 0 && std::strcmp(root->Name(), "array") != 0)) return false;
    return convert(root, 0, out);
}

bool readFile(const std::string& path, Value* out) {
    *out = Value();
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!data) return false;
    // Too large a file skips parse, leaving *out as the Null value set above. The buffer is this
    // function's to free on either outcome.
    bool ok = size <= kMaxFileSize && parse(reinterpret_cast<const char*>(data), size, out);
    delete[] data;
    return ok;
}

bool parsePoint(const std::string& s, CCPoint* p) {
    float v[2];
    // Too few numbers give a smaller count and too many give -1, so both fail here with *p
    // untouched.
    if (readNumbers(s, v, 2) != 2) return false;
    *p = CCPoint(v[0], v[1]);
    return true;
}

bool parseSize(const std::string& s, CCSize* size) {
    float v[2];
    if (readNumbers(s, v, 2) != 2) return false;
    *size = CCSize(v[0], v[1]);
    return true;
}

bool parseRect(const std::string& s, CCRect* r) {
    float v[4];
    if (readNumbers(s, v, 4) != 4) return false;
    *r = CCRect(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace plist
NS_CC_END
