/*
 * Describes one picture within a texture by its rectangle, rotation, trimming offset and untrimmed
 * size. The texture is either handed in and retained, or given as a file name and loaded by the
 * first getTexture call. A failed load is remembered until another texture is set or the frame is
 * initialised again.
 */
#include "CCSpriteFrame.h"
#include "CCTextureCache.h"

NS_CC_BEGIN

CCSpriteFrame::~CCSpriteFrame() { CC_SAFE_RELEASE(m_pobTexture); }

CCSpriteFrame* CCSpriteFrame::create(const char* fileName, const CCRect& rect) {
    return create(fileName, rect, false, CCPointZero, rect.size);
}

CCSpriteFrame* CCSpriteFrame::create(const char* fileName, const CCRect& rect, bool rotated, const CCPoint& offset,
                                     const CCSize& originalSize) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(fileName, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return createWithTexture(texture, rect, false, CCPointZero, rect.size);
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                                const CCPoint& offset, const CCSize& originalSize) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                                    const CCSize& originalSize) {
    setTexture(texture);
    m_obRect = rect;
    m_bRotated = rotated;
    m_obOffset = offset;
    m_obOriginalSize = originalSize;
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const char* fileName, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize) {
    // With the old texture gone and the missing flag cleared, the next getTexture loads the new
    // file, even on a reused frame.
    CC_SAFE_RELEASE_NULL(m_pobTexture);
    m_strTextureFilename = fileName ? fileName : "";
    m_strDisplayName = m_strTextureFilename;
    m_bTextureMissing = false;
    m_obRect = rect;
    m_bRotated = rotated;
    m_obOffset = offset;
    m_obOriginalSize = originalSize;
    return true;
}

CCTexture2D* CCSpriteFrame::getTexture() {
    // Without a file name there is nothing to load, so a frame built from a null texture returns
    // null here.
    if (m_pobTexture || m_bTextureMissing || m_strTextureFilename.empty()) return m_pobTexture;
    // Loaded once; a missing picture is not looked for again.
    m_pobTexture = CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    // The frame holds its own reference, which setTexture or the destructor gives back.
    CC_SAFE_RETAIN(m_pobTexture);
    m_bTextureMissing = m_pobTexture == nullptr;
    return m_pobTexture;
}

void CCSpriteFrame::setTexture(CCTexture2D* texture) {
    if (texture == m_pobTexture) return;
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    m_bTextureMissing = false;
}

CCObject* CCSpriteFrame::copyWithZone(CCZone* pZone) {
    (void)pZone;
    CCSpriteFrame* copy = new CCSpriteFrame();
    // Passes the member rather than calling getTexture, so copying never starts a load. The file
    // name and missing flag follow, letting the copy load later or skip a load that already
    // failed.
    copy->initWithTexture(m_pobTexture, m_obRect, m_bRotated, m_obOffset, m_obOriginalSize);
    copy->m_strTextureFilename = m_strTextureFilename;
    copy->m_bTextureMissing = m_bTextureMissing;
    copy->m_strDisplayName = m_strDisplayName;
    // Not autoreleased: the caller owns the copy.
    return copy;
}

NS_CC_END
