// A rectangle of a texture as a sprite shows it: the rectangle in the texture (pixels, y
// down), whether the sheet stores it turned 90 degrees clockwise, the offset of the trimmed
// rectangle's centre from the original picture's centre (y up) and the original size.
#pragma once
#include <string>
#include "CCTexture2D.h"

NS_CC_BEGIN

class CCSpriteFrame : public CCObject {
public:
    ~CCSpriteFrame() override;
    // The texture is loaded from fileName when first needed.
    static CCSpriteFrame* create(const char* fileName, const CCRect& rect);
    static CCSpriteFrame* create(const char* fileName, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize);

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);
    bool initWithTextureFilename(const char* fileName, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);

    const CCRect& getRect() const { return m_obRect; }
    void setRect(const CCRect& rect) { m_obRect = rect; }
    const CCRect& getRectInPixels() const { return m_obRect; }
    bool isRotated() const { return m_bRotated; }
    void setRotated(bool rotated) { m_bRotated = rotated; }
    const CCPoint& getOffset() const { return m_obOffset; }
    void setOffset(const CCPoint& offset) { m_obOffset = offset; }
    const CCPoint& getOffsetInPixels() const { return m_obOffset; }
    const CCSize& getOriginalSize() const { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& size) { m_obOriginalSize = size; }
    const CCSize& getOriginalSizeInPixels() const { return m_obOriginalSize; }

    // The texture, loading it from the file name on first use. Null when the image is missing.
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* texture);

    // What a placeholder shown for this frame is labelled with (the frame's name in its
    // sheet, or its image file).
    const std::string& getDisplayName() const { return m_strDisplayName; }
    void setDisplayName(const std::string& name) { m_strDisplayName = name; }

    CCObject* copyWithZone(CCZone* pZone) override;

private:
    CCSpriteFrame() = default;
    CCRect m_obRect;
    bool m_bRotated = false;
    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCTexture2D* m_pobTexture = nullptr;
    std::string m_strTextureFilename;
    bool m_bTextureMissing = false;
    std::string m_strDisplayName;
};

NS_CC_END
