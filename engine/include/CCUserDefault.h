// User defaults: typed values under string keys, kept in one file in the writable folder.
// Values live in memory; flush() writes them all. A missing key, or a value stored with
// another type, reads as the given default.
#pragma once
#include <map>
#include <string>
#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCUserDefault {
public:
    static CCUserDefault* sharedUserDefault();
    // Drops the shared instance without writing; the next sharedUserDefault() reads the
    // file again (what a restart sees).
    static void purgeSharedUserDefault();
    // The file: the writable folder + "UserDefault.dat".
    static std::string getFilePath();

    bool getBoolForKey(const char* pKey, bool defaultValue = false);
    int getIntegerForKey(const char* pKey, int defaultValue = 0);
    float getFloatForKey(const char* pKey, float defaultValue = 0.0f);
    double getDoubleForKey(const char* pKey, double defaultValue = 0.0);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue = std::string());

    void setBoolForKey(const char* pKey, bool value);
    void setIntegerForKey(const char* pKey, int value);
    void setFloatForKey(const char* pKey, float value);
    void setDoubleForKey(const char* pKey, double value);
    void setStringForKey(const char* pKey, const std::string& value);

    // Writes every value to the file (atomically: the earlier file stays whole until the
    // new one is complete on disk).
    void flush();

private:
    enum Type : char { kBool = 'b', kInteger = 'i', kFloat = 'f', kDouble = 'd', kString = 's' };
    struct Value {
        Type type;
        std::string text;  // the value as stored in the file, before escaping
    };

    CCUserDefault();
    void load();
    const Value* find(const char* pKey, Type type) const;
    void set(const char* pKey, Type type, std::string text);

    std::map<std::string, Value> m_values;
};

NS_CC_END
