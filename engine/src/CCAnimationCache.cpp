/*
 * Keeps animations by name in a dictionary owned by one shared cache, which is built on first use
 * and lasts until it is purged.
 */
#include "CCAnimationCache.h"

NS_CC_BEGIN

static CCAnimationCache* s_sharedAnimationCache = nullptr;

CCAnimationCache::~CCAnimationCache() { CC_SAFE_RELEASE(m_pAnimations); }

CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new CCAnimationCache();
        s_sharedAnimationCache->m_pAnimations = new CCDictionary();
    }
    return s_sharedAnimationCache;
}

// Nulling the pointer lets the next sharedAnimationCache call build a new, empty cache.
void CCAnimationCache::purgeSharedAnimationCache() { CC_SAFE_RELEASE_NULL(s_sharedAnimationCache); }

void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name) {
    if (!animation || !name) return;
    m_pAnimations->setObject(animation, std::string(name));
}

void CCAnimationCache::removeAnimationByName(const char* name) {
    if (name) m_pAnimations->removeObjectForKey(std::string(name));
}

CCAnimation* CCAnimationCache::animationByName(const char* name) {
    if (!name) return nullptr;
    // A missing name and an object of another type both give null.
    return dynamic_cast<CCAnimation*>(m_pAnimations->objectForKey(std::string(name)));
}

NS_CC_END
