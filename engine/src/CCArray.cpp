/*
 * Holds reference-counted objects in an array, a string-keyed map and a set, and adds a string
 * object that can be stored in them. A container retains what it takes in and releases it on the
 * way out, unless an array caller turns the release off by its flag. The static creators return
 * autoreleased objects, so a caller that needs one past the next drain of the pool must retain it.
 * Where a release may run a destructor, the container is brought to its new state first, so code
 * called from that destructor finds it consistent.
 */
#include "CCArray.h"
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

// ---- CCArray -----------------------------------------------------------------------

CCArray::~CCArray() { removeAllObjects(); }

CCArray* CCArray::create() {
    CCArray* a = new CCArray();
    a->autorelease();
    return a;
}

// The argument list must end with a null pointer, which is what stops the loop: create(a, b,
// nullptr) holds two elements, and a null first argument gives an empty array.
CCArray* CCArray::create(CCObject* pObject, ...) {
    CCArray* a = create();
    va_list ap;
    va_start(ap, pObject);
    for (CCObject* o = pObject; o; o = va_arg(ap, CCObject*)) a->addObject(o);
    va_end(ap);
    return a;
}

CCArray* CCArray::createWithObject(CCObject* pObject) {
    CCArray* a = create();
    a->addObject(pObject);
    return a;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity) {
    CCArray* a = create();
    a->initWithCapacity(capacity);
    return a;
}

CCArray* CCArray::createWithArray(CCArray* otherArray) {
    CCArray* a = create();
    a->addObjectsFromArray(otherArray);
    return a;
}

bool CCArray::initWithCapacity(unsigned int capacity) {
    // Only storage is reserved. The count does not change, so a new array made with capacity 10 is
    // still empty and index 0 is out of range.
    data.reserve(capacity);
    return true;
}

CCObject* CCArray::randomObject() const {
    if (data.empty()) return nullptr;
    return data[(size_t)rand() % data.size()];
}

unsigned int CCArray::indexOfObject(CCObject* object) const {
    auto it = std::find(data.begin(), data.end(), object);
    // UINT_MAX means not found and has to be tested before the result is used as an index. Objects
    // are matched by address, not by isEqual.
    return it == data.end() ? UINT_MAX : (unsigned int)(it - data.begin());
}

bool CCArray::containsObject(CCObject* object) const {
    return std::find(data.begin(), data.end(), object) != data.end();
}

void CCArray::addObject(CCObject* object) {
    if (!object) return;
    object->retain();
    data.push_back(object);
}

void CCArray::addObjectsFromArray(CCArray* otherArray) {
    if (!otherArray) return;
    // The copy lets an array be appended to itself, since pushing into data while walking it would
    // invalidate the iterators: [a, b] added to itself becomes [a, b, a, b].
    std::vector<CCObject*> copy = otherArray->data;
    for (CCObject* o : copy) addObject(o);
}

void CCArray::insertObject(CCObject* object, unsigned int index) {
    if (!object) return;
    object->retain();
    // An index past the end appends: index 9 in an array of 3 is taken as 3.
    data.insert(data.begin() + std::min<size_t>(index, data.size()), object);
}

// With bReleaseObj false the array's reference is not dropped but left to the caller, who must
// release it later. The other removing methods treat their flag the same way.
void CCArray::removeLastObject(bool bReleaseObj) {
    if (data.empty()) return;
    CCObject* o = data.back();
    data.pop_back();
    if (bReleaseObj) o->release();
}

// Removes the first match only. An object added twice stays in the array once, still covered by
// its second retain.
void CCArray::removeObject(CCObject* object, bool bReleaseObj) {
    auto it = std::find(data.begin(), data.end(), object);
    if (it == data.end()) return;
    data.erase(it);
    if (bReleaseObj) object->release();
}

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj) {
    if (index >= data.size()) return;
    CCObject* o = data[index];
    data.erase(data.begin() + index);
    if (bReleaseObj) o->release();
}

void CCArray::removeAllObjects() {
    // The elements move to a local vector before the releases, so a destructor that calls back
    // into this array sees it empty and cannot disturb the loop.
    std::vector<CCObject*> old;
    old.swap(data);
    for (CCObject* o : old) o->release();
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
    if (index1 < data.size() && index2 < data.size()) std::swap(data[index1], data[index2]);
}

void CCArray::replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject) {
    if (uIndex >= data.size() || !pObject) return;
    // Retaining before the release keeps the object alive when it replaces itself and the array
    // held the last reference.
    pObject->retain();
    CCObject* old = data[uIndex];
    data[uIndex] = pObject;
    if (bReleaseObject) old->release();
}

void CCArray::reverseObjects() { std::reverse(data.begin(), data.end()); }

// ---- CCString ----------------------------------------------------------------------

CCString* CCString::create(const std::string& str) {
    CCString* s = new CCString(str);
    s->autorelease();
    return s;
}

CCString* CCString::createWithFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // Measuring the length uses up an argument list, so the first pass works on a copy and the
    // second on the original.
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? (size_t)n : 0, '\0');
    // The size passed includes the terminator, which lands on the string's own closing zero: "%d"
    // with 42 measures 2, makes a string of 2 and passes 3. A failed or empty measurement leaves
    // an empty string.
    if (n > 0) vsnprintf(&out[0], (size_t)n + 1, format, ap);
    va_end(ap);
    return create(out);
}

// The length decides where the data ends, so zero bytes inside it are kept. The number conversions
// read through c_str and stop at the first of them.
CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen) {
    return create(pData ? std::string(reinterpret_cast<const char*>(pData), nLen) : std::string());
}

int CCString::intValue() const { return atoi(m_sString.c_str()); }
unsigned int CCString::uintValue() const { return (unsigned int)strtoul(m_sString.c_str(), nullptr, 10); }
float CCString::floatValue() const { return (float)atof(m_sString.c_str()); }
double CCString::doubleValue() const { return atof(m_sString.c_str()); }
bool CCString::boolValue() const {
    // The comparison is exact: "0" and "false" are false, but "False", "0.0" and "no" count as
    // true.
    return !(m_sString.empty() || m_sString == "0" || m_sString == "false");
}

bool CCString::isEqual(const CCObject* pObject) {
    const CCString* other = dynamic_cast<const CCString*>(pObject);
    return other && other->m_sString == m_sString;
}

// Unlike create, this returns an object that is not autoreleased, so the caller owns the
// reference.
CCObject* CCString::copyWithZone(CCZone*) { return new CCString(m_sString); }

// ---- CCDictionary ------------------------------------------------------------------

CCDictionary::~CCDictionary() { removeAllObjects(); }

CCDictionary* CCDictionary::create() {
    CCDictionary* d = new CCDictionary();
    d->autorelease();
    return d;
}

void CCDictionary::setObject(CCObject* pObject, const std::string& key) {
    if (!pObject) return;
    // Taking the new reference first makes it harmless to set the object already stored under this
    // key.
    pObject->retain();
    auto it = m_elements.find(key);
    if (it != m_elements.end()) {
        CCObject* old = it->second;
        it->second = pObject;
        old->release();
    } else {
        m_elements.emplace(key, pObject);
    }
}

// Integer keys become decimal text, so 7 and "7" name the same entry.
void CCDictionary::setObject(CCObject* pObject, int key) { setObject(pObject, std::to_string(key)); }

CCObject* CCDictionary::objectForKey(const std::string& key) const {
    auto it = m_elements.find(key);
    return it == m_elements.end() ? nullptr : it->second;
}

CCObject* CCDictionary::objectForKey(int key) const { return objectForKey(std::to_string(key)); }

const CCString* CCDictionary::valueForKey(const std::string& key) const {
    const CCString* s = dynamic_cast<const CCString*>(objectForKey(key));
    // The result is never null: a missing key, or an object that is not a CCString, gives an
    // autoreleased empty string. Use objectForKey to tell these cases apart.
    return s ? s : CCString::create("");
}

void CCDictionary::removeObjectForKey(const std::string& key) {
    auto it = m_elements.find(key);
    if (it == m_elements.end()) return;
    CCObject* old = it->second;
    m_elements.erase(it);
    old->release();
}

void CCDictionary::removeObjectForKey(int key) { removeObjectForKey(std::to_string(key)); }

void CCDictionary::removeAllObjects() {
    std::map<std::string, CCObject*> old;
    old.swap(m_elements);
    for (auto& kv : old) kv.second->release();
}

// Keys come in the map's text order, so "10" stands before "9", and integer keys come back as
// strings.
CCArray* CCDictionary::allKeys() const {
    CCArray* keys = CCArray::createWithCapacity((unsigned int)m_elements.size());
    for (auto& kv : m_elements) keys->addObject(CCString::create(kv.first));
    return keys;
}

// ---- CCSet -------------------------------------------------------------------------

CCSet::~CCSet() { removeAllObjects(); }

CCSet* CCSet::create() {
    CCSet* s = new CCSet();
    s->autorelease();
    return s;
}

void CCSet::addObject(CCObject* pObject) {
    // Only a first insertion retains. Adding the same object again changes nothing, which keeps
    // one reference per member.
    if (pObject && m_set.insert(pObject).second) pObject->retain();
}

void CCSet::removeObject(CCObject* pObject) {
    if (m_set.erase(pObject)) pObject->release();
}

void CCSet::removeAllObjects() {
    std::set<CCObject*> old;
    old.swap(m_set);
    for (CCObject* o : old) o->release();
}

NS_CC_END
