/*
 * Reference counting, deferred release, console logging and 2D affine maths for the engine. An
 * object is born with one reference; retain and release move the count, and the release that
 * reaches zero empties the weak cell and then deletes the object. autorelease hands one reference
 * to a shared pool, which pop later gives back.
 */
#include "CCObject.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "CCGeometry.h"

NS_CC_BEGIN

CCObject* CCCopying::copyWithZone(CCZone*) {
    CCAssert(0, "copyWithZone not implemented");
    return nullptr;
}

static unsigned int s_nextObjectId = 0;

// The count starts at 1, so whoever calls new owns a reference and must release or autorelease it.
// The first id handed out is 1.
CCObject::CCObject() : m_uID(++s_nextObjectId), m_uReference(1), m_uAutoReleaseCount(0) {}

// An object deleted without its last release (a failed init) still clears its weak references.
CCObject::~CCObject() { clearWeakCell(); }

void CCObject::retain() {
    CCAssert(m_uReference > 0, "retain of a released object");
    ++m_uReference;
}

void CCObject::release() {
    CCAssert(m_uReference > 0, "release of a released object");
    // At zero the cell is cleared here; the destructor's own call then finds no cell and does
    // nothing.
    if (--m_uReference == 0) {
        // Weak references read null before any destructor runs.
        clearWeakCell();
        delete this;
    }
}

CCWeakCell* CCObject::weakCell() {
    // Made on first request, so objects that are never weakly referenced carry no cell.
    if (!m_pWeakCell) m_pWeakCell = new CCWeakCell{this, 1};  // the object's own hold
    return m_pWeakCell;
}

void CCObject::clearWeakCell() {
    if (!m_pWeakCell) return;
    m_pWeakCell->pObject = nullptr;
    // The cell outlives the object while others hold it. With two outside holders the count goes
    // from 3 to 2, and they read null from pObject.
    if (--m_pWeakCell->uHolders == 0) delete m_pWeakCell;
    m_pWeakCell = nullptr;
}

CCObject* CCObject::autorelease() {
    // No retain happens here: the pool takes over a reference the caller already has.
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

CCObject* CCObject::copy() { return copyWithZone(nullptr); }

// ---- autorelease pool -------------------------------------------------------------

namespace {
std::vector<CCObject*>& pool() {
    static std::vector<CCObject*> objects;
    return objects;
}
}  // namespace

CCPoolManager* CCPoolManager::sharedPoolManager() {
    static CCPoolManager manager;
    return &manager;
}

void CCPoolManager::addObject(CCObject* pObject) {
    // An object added twice sits in the pool twice and is released twice, so each call needs its
    // own reference.
    ++pObject->m_uAutoReleaseCount;
    pool().push_back(pObject);
}

void CCPoolManager::pop() {
    // Releasing may autorelease more objects (destructors creating temporaries); keep
    // draining until the pool is empty.
    while (!pool().empty()) {
        std::vector<CCObject*> batch;
        // Taking the list out first lets release append to the pool without disturbing the loop
        // over this batch.
        batch.swap(pool());
        for (CCObject* obj : batch) {
            // Must come before release, which may delete the object.
            --obj->m_uAutoReleaseCount;
            obj->release();
        }
    }
}

unsigned int CCPoolManager::pendingCount() const { return (unsigned int)pool().size(); }

// ---- logging -------------------------------------------------------------------------

void CCLog(const char* format, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    fprintf(stderr, "%s\n", buf);
}

void CCLogOnce(const char* key, const char* format, ...) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The key alone decides: a second message under a known key is dropped even if its text
        // differs. A null key counts as the empty one.
        if (!seen.insert(key ? key : "").second) return;
    }
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    fprintf(stderr, "%s\n", buf);
}

// ---- geometry ------------------------------------------------------------------------

const CCPoint CCPointZero(0, 0);
const CCSize CCSizeZero(0, 0);
const CCRect CCRectZero(0, 0, 0, 0);
const CCAffineTransform CCAffineTransformIdentity = {1, 0, 0, 1, 0, 0};

CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return CCAffineTransform{a, b, c, d, tx, ty};
}

CCPoint CCPointApplyAffineTransform(const CCPoint& p, const CCAffineTransform& t) {
    return CCPoint(t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty);
}

CCRect CCRectApplyAffineTransform(const CCRect& r, const CCAffineTransform& t) {
    // All four corners are needed because rotation can move the extremes. A 2 by 1 rectangle at
    // the origin turned by 90 degrees (a 0, b 1, c -1, d 0) gives the box at (-1, 0), 1 wide and 2
    // high.
    CCPoint p[4] = {CCPointApplyAffineTransform(CCPoint(r.getMinX(), r.getMinY()), t),
                    CCPointApplyAffineTransform(CCPoint(r.getMaxX(), r.getMinY()), t),
                    CCPointApplyAffineTransform(CCPoint(r.getMinX(), r.getMaxY()), t),
                    CCPointApplyAffineTransform(CCPoint(r.getMaxX(), r.getMaxY()), t)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const CCPoint& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

// t1 applied first, then t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    // Order matters: doubling and then moving by 10 takes x 3 to 16, while moving first gives 26.
    return CCAffineTransform{t1.a * t2.a + t1.b * t2.c,
                             t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,
                             t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                             t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    float det = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane has no inverse; identity avoids dividing by zero.
    if (det == 0) return CCAffineTransformIdentity;
    float inv = 1.0f / det;
    return CCAffineTransform{inv * t.d, -inv * t.b, -inv * t.c, inv * t.a,
                             inv * (t.c * t.ty - t.d * t.tx), inv * (t.b * t.tx - t.a * t.ty)};
}

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty) {
    // The offset is in the transform's own coordinates, as if the translation were concatenated
    // before t: under a scale of 2, tx 5 moves the result by 10.
    return CCAffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

NS_CC_END
