// CCArray, CCDictionary, CCString and CCSet: containers that retain what they hold.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>
#include "CCObject.h"

// Object wrappers around standard collections: CCArray holds a vector, CCDictionary a string-keyed
// map, CCSet a set of pointers, and CCString gives text an object form so the other three can hold
// it. Elements come back as plain CCObject pointers, so the caller has to know the real type and
// cast. The storage of CCArray and CCDictionary is public, and a pointer written straight into it
// skips the reference counting done by the methods.
NS_CC_BEGIN

class CCArray : public CCObject {
public:
    ~CCArray() override;
    static CCArray* create();
    // The list ends at the first null, so a null object in the middle cuts it short, and leaving
    // out the final null is undefined behaviour.
    static CCArray* create(CCObject* pObject, ...);  // null-terminated
    static CCArray* createWithObject(CCObject* pObject);
    static CCArray* createWithCapacity(unsigned int capacity);
    static CCArray* createWithArray(CCArray* otherArray);
    bool init() { return true; }
    bool initWithCapacity(unsigned int capacity);

    unsigned int count() const { return (unsigned int)data.size(); }
    unsigned int capacity() const { return (unsigned int)data.capacity(); }
    // An index past the end gives null: with three objects, index 3 does, and so does the UINT_MAX
    // that indexOfObject returns.
    CCObject* objectAtIndex(unsigned int index) const { return index < data.size() ? data[index] : nullptr; }
    CCObject* lastObject() const { return data.empty() ? nullptr : data.back(); }
    CCObject* randomObject() const;
    unsigned int indexOfObject(CCObject* object) const;  // UINT_MAX when absent
    bool containsObject(CCObject* object) const;

    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    void insertObject(CCObject* object, unsigned int index);
    void removeLastObject(bool bReleaseObj = true);
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void removeAllObjects();
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    void replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject = true);
    void reverseObjects();

    std::vector<CCObject*> data;
};

// The count is read again on each pass, so removing the current object skips one: in A, B, C,
// removing A at index 0 moves B there and the next pass reads C. A null element ends the loop
// early. An else written after the loop body binds to the if hidden in here.
#define CCARRAY_FOREACH(__array__, __object__)                                              \
    if ((__array__) && (__array__)->count() > 0)                                            \
        for (unsigned int __idx_##__object__ = 0;                                           \
             __idx_##__object__ < (__array__)->count() &&                                   \
             (((__object__) = (__array__)->objectAtIndex(__idx_##__object__)) != nullptr); \
             ++__idx_##__object__)

// The index runs from the count down to 1 and reads one below itself, so the unsigned value never
// wraps. Removing the current object skips nothing, as only later ones shift.
#define CCARRAY_FOREACH_REVERSE(__array__, __object__)                                          \
    if ((__array__) && (__array__)->count() > 0)                                                \
        for (unsigned int __idx_##__object__ = (__array__)->count(); __idx_##__object__ > 0 &&  \
             (((__object__) = (__array__)->objectAtIndex(__idx_##__object__ - 1)) != nullptr);  \
             --__idx_##__object__)

class CCString : public CCObject {
public:
    CCString() = default;
    explicit CCString(const std::string& s) : m_sString(s) {}
    static CCString* create(const std::string& str);
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    // The pointer is valid only until m_sString changes or this object is destroyed.
    const char* getCString() const { return m_sString.c_str(); }
    unsigned int length() const { return (unsigned int)m_sString.size(); }
    // Zero means equal, as with strcmp; s must not be null.
    int compare(const char* s) const { return m_sString.compare(s); }
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;
    bool isEqual(const CCObject* pObject) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    std::string m_sString;
};

class CCDictionary : public CCObject {
public:
    ~CCDictionary() override;
    static CCDictionary* create();
    unsigned int count() const { return (unsigned int)m_elements.size(); }
    // Retains the object; a later value under the same key replaces (and releases) the earlier one.
    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, int key);
    CCObject* objectForKey(const std::string& key) const;
    CCObject* objectForKey(int key) const;
    const CCString* valueForKey(const std::string& key) const;  // empty string when absent
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int key);
    void removeAllObjects();
    // The order is that of text, not numbers: "10" comes before "2".
    CCArray* allKeys() const;  // CCString keys, sorted

    std::map<std::string, CCObject*> m_elements;
};

class CCSet : public CCObject {
public:
    typedef std::set<CCObject*>::iterator CCSetIterator;
    ~CCSet() override;
    static CCSet* create();
    int count() const { return (int)m_set.size(); }
    void addObject(CCObject* pObject);
    void removeObject(CCObject* pObject);
    void removeAllObjects();
    bool containsObject(CCObject* pObject) const { return m_set.count(pObject) != 0; }
    // Gives the lowest pointer, so repeated calls return the same object until the set changes.
    CCObject* anyObject() const { return m_set.empty() ? nullptr : *m_set.begin(); }
    CCSetIterator begin() { return m_set.begin(); }
    CCSetIterator end() { return m_set.end(); }

private:
    // Ordered and made unique by address, so two equal strings in separate objects both fit, and
    // the iteration order can differ between runs.
    std::set<CCObject*> m_set;
};
typedef CCSet::CCSetIterator CCSetIterator;

NS_CC_END
