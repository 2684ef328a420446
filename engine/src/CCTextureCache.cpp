/*
 * Keeps one texture for each resolved file path and hands the same object to everyone who asks for
 * that image. The map owns the reference that comes with new, and lookups return plain pointers
 * without retaining, so a caller that keeps one must retain it. Removal drops only the map's
 * reference: a texture retained elsewhere lives on, and a later addImage for its path loads a
 * second copy.
 */
#include "CCTextureCache.h"
#include "CCResourceAudit.h"
#include "CCFileUtils.h"

NS_CC_BEGIN

namespace {
CCTextureCache* s_sharedTextureCache = nullptr;
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!s_sharedTextureCache) s_sharedTextureCache = new CCTextureCache();
    return s_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache() { CC_SAFE_RELEASE_NULL(s_sharedTextureCache); }

CCTextureCache::~CCTextureCache() {
    for (auto& entry : m_textures) entry.second->release();
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    if (!path || !*path) return nullptr;
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    auto it = m_textures.find(fullPath);
    if (it != m_textures.end()) return it->second;
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImageFile(fullPath)) {
        texture->release();
        CCLogOnce((std::string("image:") + path).c_str(), "missing image: %s", path);
        noteMissingResource("image", path);
        return nullptr;
    }
    m_textures[fullPath] = texture;
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) {
    if (!key || !*key) return nullptr;
    auto it = m_textures.find(key);
    // The key is tried as given and then resolved, so both a full path and the name once passed to
    // addImage can find the entry.
    if (it == m_textures.end()) it = m_textures.find(CCFileUtils::sharedFileUtils()->fullPathForFilename(key));
    return it == m_textures.end() ? nullptr : it->second;
}

void CCTextureCache::removeTextureForKey(const char* key) {
    if (!key || !*key) return;
    auto it = m_textures.find(key);
    if (it == m_textures.end()) it = m_textures.find(CCFileUtils::sharedFileUtils()->fullPathForFilename(key));
    if (it == m_textures.end()) return;
    CCTexture2D* texture = it->second;
    m_textures.erase(it);
    texture->release();
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (!texture) return;
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it->second == texture) {
            m_textures.erase(it);
            texture->release();
            return;
        }
    }
}

void CCTextureCache::removeAllTextures() {
    std::map<std::string, CCTexture2D*> old;
    // The map is emptied before the first release, so code run by a release finds no entry that is
    // already gone.
    old.swap(m_textures);
    for (auto& entry : old) entry.second->release();
}

void CCTextureCache::removeUnusedTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 means that the map holds the last reference.
        if (it->second->retainCount() == 1) {
            it->second->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

NS_CC_END
