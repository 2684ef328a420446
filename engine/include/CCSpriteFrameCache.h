// The shared cache of named sprite frames, filled from sprite-sheet .plist files.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>
#include "CCSpriteFrame.h"

NS_CC_BEGIN

class CCSpriteFrameCache : public CCObject {
public:
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();
    ~CCSpriteFrameCache() override;

    // Adds the frames of a sheet. The texture is the one the sheet's metadata names (beside
    // the .plist), else the .plist name with ".png". A sheet already loaded costs nothing.
    void addSpriteFramesWithFile(const char* plist);
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    void addSpriteFramesWithFile(const char* plist, CCTexture2D* texture);
    void addSpriteFrame(CCSpriteFrame* frame, const char* frameName);

    // Removes the frames the sheet defines; frames of other sheets stay.
    void removeSpriteFramesFromFile(const char* plist);
    // Whether the sheet's frames were added (and not removed since).
    bool isSpriteSheetLoaded(const char* plist);
    void removeSpriteFrameByName(const char* name);
    void removeSpriteFrames();
    void removeUnusedSpriteFrames();

    // The frame of that name, or null when there is none.
    CCSpriteFrame* spriteFrameByName(const char* name);
    unsigned int count() const { return (unsigned int)m_frames.size(); }

private:
    CCSpriteFrameCache() = default;
    friend struct SpriteSheetReader;

    std::map<std::string, CCSpriteFrame*> m_frames;
    std::map<std::string, std::string> m_aliases;                 // alias -> frame name
    std::map<std::string, std::vector<std::string>> m_sheetNames;  // full plist path -> frame names
    std::set<std::string> m_loaded;                                // full plist paths
};

NS_CC_END
