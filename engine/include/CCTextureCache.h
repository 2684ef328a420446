// The shared cache of textures loaded from image files, keyed by full path.
#pragma once
#include <map>
#include <string>
#include "CCTexture2D.h"

NS_CC_BEGIN

class CCTextureCache : public CCObject {
public:
    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();
    ~CCTextureCache() override;

    // Loads (once) the image named by path, resolved through the file utilities' search
    // paths. Null when the file is missing or unreadable (logged once per name).
    CCTexture2D* addImage(const char* path);
    // The cached texture for a name or full path, or null.
    CCTexture2D* textureForKey(const char* key);
    // Drops the cache's reference; sprites still showing the texture keep it alive.
    void removeTextureForKey(const char* key);
    void removeTexture(CCTexture2D* texture);
    void removeAllTextures();
    // Drops the textures no one but the cache holds.
    void removeUnusedTextures();
    unsigned int count() const { return (unsigned int)m_textures.size(); }

private:
    CCTextureCache() = default;
    std::map<std::string, CCTexture2D*> m_textures;
};

NS_CC_END
