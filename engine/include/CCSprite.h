// A node that shows a rectangle of a texture. A sprite asked for an image or a sprite frame
// that isn't there becomes a placeholder instead: a tinted box of a stated size (64 x 64
// unless a rectangle was given) with the missing name written on it.
#pragma once
#include <string>
#include "CCNode.h"
#include "CCSpriteFrame.h"
#include "CCTexture2D.h"

NS_CC_BEGIN

class CCSprite : public CCNodeRGBA {
public:
    // The side of a placeholder when no rectangle says otherwise.
    static constexpr float kPlaceholderSize = 64.0f;

    CCSprite();
    ~CCSprite() override;

    static CCSprite* create();
    static CCSprite* create(const char* fileName);
    static CCSprite* create(const char* fileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* texture);
    static CCSprite* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* frame);
    static CCSprite* createWithSpriteFrameName(const char* frameName);

    bool init() override;
    virtual bool initWithTexture(CCTexture2D* texture);
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated);
    virtual bool initWithSpriteFrame(CCSpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const char* frameName);
    virtual bool initWithFile(const char* fileName);
    virtual bool initWithFile(const char* fileName, const CCRect& rect);

    virtual void setTexture(CCTexture2D* texture);
    virtual CCTexture2D* getTexture() { return m_pobTexture; }
    // The part of the texture shown (pixels, y down); the content size becomes its size.
    virtual void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    const CCRect& getTextureRect() const { return m_obRect; }
    bool isTextureRectRotated() const { return m_bRectRotated; }
    // Where the texture rectangle sits inside the content size (trimmed sheet frames).
    const CCPoint& getOffsetPosition() const { return m_obOffsetPosition; }

    virtual void setDisplayFrame(CCSpriteFrame* frame);
    virtual bool isFrameDisplayed(CCSpriteFrame* frame);
    virtual CCSpriteFrame* displayFrame();

    void setFlipX(bool flip);
    bool isFlipX() const { return m_bFlipX; }
    void setFlipY(bool flip);
    bool isFlipY() const { return m_bFlipY; }

    void draw() override;

    // True while the sprite stands in for a missing image or frame.
    bool isPlaceholder() const { return m_bPlaceholder; }
    const std::string& getPlaceholderName() const { return m_strPlaceholderName; }

protected:
    // Turns the sprite into a labelled box of the given size.
    void becomePlaceholder(const std::string& name, const CCSize& size);
    void clearPlaceholder() { m_bPlaceholder = false; m_strPlaceholderName.clear(); }
    void setTextureCoordsOffset();
    void drawTexture(backend::TextureId texture, const CCSize& textureSize, const ccColor4B& color);
    void drawPlaceholder(const ccColor4B& color);

    CCTexture2D* m_pobTexture = nullptr;
    CCRect m_obRect;
    bool m_bRectRotated = false;
    CCPoint m_obOffsetPosition;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
    bool m_bPlaceholder = false;
    std::string m_strPlaceholderName;
};

NS_CC_END
