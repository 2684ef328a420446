// Sprite sheets are XML property lists:
//
//   <plist version="1.0"><dict>
//     <key>frames</key>
//     <dict>
//       <key>button_normal.png</key>      one entry per frame, keyed by the frame's name
//       <dict> ... frame keys, see below ... </dict>
//     </dict>
//     <key>metadata</key>
//     <dict>
//       <key>format</key><integer>2</integer>
//       <key>textureFileName</key><string>sheet.png</string>
//       <key>size</key><string>{256,128}</string>
//     </dict>
//   </dict></plist>
//
// The picture is "textureFileName" (else "realTextureFileName") in the folder of the .plist;
// without metadata it is the .plist's name with ".png" in place of ".plist".
// All geometry is in pixels. A rectangle "{{x,y},{w,h}}" is measured from the sheet's top-left
// corner, y down. An offset "{x,y}" is the trimmed picture's centre minus the original
// picture's centre, y up. A size is "{w,h}". Frame keys by format:
//   0: x, y, width, height, offsetX, offsetY, originalWidth, originalHeight (numbers)
//   1: frame (rectangle), offset, sourceSize
//   2: frame, offset, sourceSize, rotated (<true/> or <false/>)
//   3: textureRect, spriteOffset, spriteSourceSize, textureRotated, aliases (array of names
//      that also find the frame); spriteSize and spriteTrimmed are not needed
// A rotated frame is stored in the sheet turned 90 degrees clockwise: its rectangle keeps the
// upright width and height, and it covers height x width pixels of the sheet.
// The format defaults to 0 when the metadata doesn't say.
#include "CCSpriteFrameCache.h"
#include "CCResourceAudit.h"
#include <cmath>
#include "CCFileUtils.h"
#include "CCTextureCache.h"
#include "PlistReader.h"

NS_CC_BEGIN

namespace {

CCSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool validRect(const CCRect& r) { return r.size.width >= 0 && r.size.height >= 0; }

CCSize absSize(const CCSize& s) { return CCSize(std::fabs(s.width), std::fabs(s.height)); }

// One frame entry; null when it doesn't hold a usable rectangle.
CCSpriteFrame* frameFromEntry(const plist::Value& entry, int format, CCTexture2D* texture) {
    CCRect rect;
    CCPoint offset;
    CCSize original;
    bool rotated = false;
    switch (format) {
        case 0: {
            static const char* const kKeys[] = {"x", "y", "width", "height"};
            for (const char* key : kKeys)
                if (!entry.find(key)) return nullptr;
            rect = CCRect(entry.floatFor("x"), entry.floatFor("y"), entry.floatFor("width"), entry.floatFor("height"));
            offset = CCPoint(entry.floatFor("offsetX"), entry.floatFor("offsetY"));
            original = absSize(CCSize(std::ceil(entry.floatFor("originalWidth")),
                                      std::ceil(entry.floatFor("originalHeight"))));
            break;
        }
        case 1:
        case 2:
            if (!plist::parseRect(entry.stringFor("frame"), &rect)) return nullptr;
            plist::parsePoint(entry.stringFor("offset"), &offset);
            plist::parseSize(entry.stringFor("sourceSize"), &original);
            if (format == 2) {
                const plist::Value* r = entry.find("rotated");
                rotated = r && r->asBool();
            }
            break;
        case 3: {
            if (!plist::parseRect(entry.stringFor("textureRect"), &rect)) return nullptr;
            plist::parsePoint(entry.stringFor("spriteOffset"), &offset);
            plist::parseSize(entry.stringFor("spriteSourceSize"), &original);
            const plist::Value* r = entry.find("textureRotated");
            rotated = r && r->asBool();
            break;
        }
        default:
            return nullptr;
    }
    if (!validRect(rect)) return nullptr;
    original = absSize(original);
    if (original.width == 0 && original.height == 0) original = rect.size;
    return CCSpriteFrame::createWithTexture(texture, rect, rotated, offset, original);
}

}  // namespace

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    if (!s_sharedSpriteFrameCache) s_sharedSpriteFrameCache = new CCSpriteFrameCache();
    return s_sharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() { CC_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache); }

CCSpriteFrameCache::~CCSpriteFrameCache() { removeSpriteFrames(); }

// Reads sheet files into the cache.
struct SpriteSheetReader {
    // Reads the sheet file; false (logged once) when it is missing or not a sheet.
    static bool readSheet(const char* plistFile, const std::string& fullPath, plist::Value* root);
    static void addFrames(CCSpriteFrameCache* cache, const plist::Value& root, const std::string& fullPath,
                          CCTexture2D* texture);
};

bool SpriteSheetReader::readSheet(const char* plistFile, const std::string& fullPath, plist::Value* root) {
    if (plist::readFile(fullPath, root) && root->isDict()) {
        const plist::Value* frames = root->find("frames");
        if (frames && frames->isDict()) return true;
    }
    CCLogOnce((std::string("sheet:") + plistFile).c_str(), "missing or unreadable sprite sheet: %s", plistFile);
    noteMissingResource("sheet", plistFile);
    return false;
}

void SpriteSheetReader::addFrames(CCSpriteFrameCache* cache, const plist::Value& root, const std::string& fullPath,
                                  CCTexture2D* texture) {
    int format = 0;
    if (const plist::Value* meta = root.find("metadata")) format = meta->intFor("format", 0);
    if (format < 0 || format > 3) {
        CCLog("sprite sheet %s: unsupported format %d", fullPath.c_str(), format);
        return;
    }
    std::vector<std::string>& names = cache->m_sheetNames[fullPath];
    names.clear();
    const plist::Value* frames = root.find("frames");
    for (const auto& item : frames->dict) {
        const std::string& name = item.first;
        if (name.empty() || !item.second.isDict()) continue;
        names.push_back(name);
        if (cache->m_frames.count(name)) continue;  // the first sheet to define a name keeps it
        CCSpriteFrame* frame = frameFromEntry(item.second, format, texture);
        if (!frame) {
            CCLog("sprite sheet %s: frame %s is malformed; skipped", fullPath.c_str(), name.c_str());
            continue;
        }
        frame->setDisplayName(name);
        frame->retain();
        cache->m_frames[name] = frame;
        if (format == 3) {
            const plist::Value* aliases = item.second.find("aliases");
            if (aliases && aliases->kind == plist::Value::Array)
                for (const plist::Value& alias : aliases->array)
                    if (alias.kind == plist::Value::String && !alias.text.empty()) cache->m_aliases[alias.text] = name;
        }
    }
    cache->m_loaded.insert(fullPath);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plistFile) {
    if (!plistFile || !*plistFile) return;
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    if (m_loaded.count(fullPath)) return;
    plist::Value root;
    if (!SpriteSheetReader::readSheet(plistFile, fullPath, &root)) return;
    std::string texturePath;
    if (const plist::Value* meta = root.find("metadata")) {
        texturePath = meta->stringFor("textureFileName");
        if (texturePath.empty()) texturePath = meta->stringFor("realTextureFileName");
    }
    if (!texturePath.empty()) {
        if (texturePath[0] != '/') texturePath = folderOf(fullPath) + texturePath;
    } else {
        texturePath = plistFile;
        size_t dot = texturePath.rfind(".plist");
        if (dot != std::string::npos && dot + 6 == texturePath.size()) texturePath.erase(dot);
        texturePath += ".png";
    }
    // A missing picture still gives the frames (with no texture): sprites of them show
    // placeholders of the right sizes.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    SpriteSheetReader::addFrames(this, root, fullPath, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plistFile, const char* textureFileName) {
    if (!plistFile || !*plistFile) return;
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    if (m_loaded.count(fullPath)) return;
    plist::Value root;
    if (!SpriteSheetReader::readSheet(plistFile, fullPath, &root)) return;
    SpriteSheetReader::addFrames(this, root, fullPath, CCTextureCache::sharedTextureCache()->addImage(textureFileName));
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plistFile, CCTexture2D* texture) {
    if (!plistFile || !*plistFile) return;
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    if (m_loaded.count(fullPath)) return;
    plist::Value root;
    if (!SpriteSheetReader::readSheet(plistFile, fullPath, &root)) return;
    SpriteSheetReader::addFrames(this, root, fullPath, texture);
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const char* frameName) {
    if (!frame || !frameName || !*frameName) return;
    frame->retain();
    auto it = m_frames.find(frameName);
    if (it != m_frames.end()) {
        it->second->release();
        it->second = frame;
    } else {
        m_frames[frameName] = frame;
    }
    if (frame->getDisplayName().empty()) frame->setDisplayName(frameName);
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plistFile) {
    if (!plistFile || !*plistFile) return;
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    std::vector<std::string> names;
    auto known = m_sheetNames.find(fullPath);
    if (known != m_sheetNames.end()) {
        names.swap(known->second);
        m_sheetNames.erase(known);
    } else {
        // A sheet never loaded here: remove the names it defines, if it can be read at all.
        plist::Value root;
        if (!plist::readFile(fullPath, &root)) return;
        const plist::Value* frames = root.find("frames");
        if (!frames || !frames->isDict()) return;
        for (const auto& item : frames->dict) names.push_back(item.first);
    }
    m_loaded.erase(fullPath);
    for (const std::string& name : names) removeSpriteFrameByName(name.c_str());
}

bool CCSpriteFrameCache::isSpriteSheetLoaded(const char* plistFile) {
    if (!plistFile || !*plistFile) return false;
    return m_loaded.count(CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile)) != 0;
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* name) {
    if (!name) return;
    std::string key = name;
    auto it = m_frames.find(key);
    if (it == m_frames.end()) {
        // An alias removes the frame it names.
        auto alias = m_aliases.find(key);
        if (alias == m_aliases.end()) return;
        key = alias->second;
        m_aliases.erase(alias);
        it = m_frames.find(key);
        if (it == m_frames.end()) return;
    }
    CCSpriteFrame* frame = it->second;
    m_frames.erase(it);
    for (auto a = m_aliases.begin(); a != m_aliases.end();)
        a = a->second == key ? m_aliases.erase(a) : std::next(a);
    frame->release();
}

void CCSpriteFrameCache::removeSpriteFrames() {
    std::map<std::string, CCSpriteFrame*> old;
    old.swap(m_frames);
    for (auto& entry : old) entry.second->release();
    m_aliases.clear();
    m_sheetNames.clear();
    m_loaded.clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (it->second->retainCount() == 1) {
            it->second->release();
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
}

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* name) {
    if (!name) return nullptr;
    auto it = m_frames.find(name);
    if (it != m_frames.end()) return it->second;
    auto alias = m_aliases.find(name);
    if (alias == m_aliases.end()) return nullptr;
    it = m_frames.find(alias->second);
    return it == m_frames.end() ? nullptr : it->second;
}

NS_CC_END
