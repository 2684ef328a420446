// Reads property-list XML files (sprite sheets, particle systems) into a small value tree.
// Internal to the engine.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "CCGeometry.h"

NS_CC_BEGIN
namespace plist {

struct Value {
    enum Kind { Null, String, Number, Bool, Dict, Array, Data };
    Kind kind = Null;
    std::string text;    // String and Data (as written); Number as written
    double number = 0;   // Number; Bool as 1 or 0
    std::vector<std::pair<std::string, Value>> dict;
    std::vector<Value> array;

    bool isDict() const { return kind == Dict; }
    // The value under key in a dict (the last one when a key repeats), or null.
    const Value* find(const char* key) const;
    // Numbers, booleans and numeric strings; def for anything else or a non-finite number.
    double asNumber(double def = 0) const;
    float floatFor(const char* key, float def = 0) const;
    int intFor(const char* key, int def = 0) const;
    // A string, or a number as written; empty otherwise.
    std::string asString() const;
    std::string stringFor(const char* key) const;
    bool asBool(bool def = false) const;
};

// Parses a whole document. False when it isn't XML or has no top-level <dict> or <array>;
// entries that don't make sense are left out.
bool parse(const char* data, size_t size, Value* out);
// Reads and parses a file named by a full path (or a name resolved through the search paths).
bool readFile(const std::string& path, Value* out);

// Geometry strings of sprite sheets: "{x,y}", "{w,h}" and "{{x,y},{w,h}}". False when the
// text doesn't hold exactly the numbers wanted or one isn't finite.
bool parsePoint(const std::string& s, CCPoint* p);
bool parseSize(const std::string& s, CCSize* size);
bool parseRect(const std::string& s, CCRect* r);

}  // namespace plist
NS_CC_END
