// A sprite showing text drawn with the system font. Its content size is the measured text,
// or the dimensions when they are given (text wraps within them and is cut below).
#pragma once
#include <string>
#include "CCSprite.h"

NS_CC_BEGIN

class CCLabelTTF : public CCSprite {
public:
    CCLabelTTF();
    ~CCLabelTTF() override;

    static CCLabelTTF* create();
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    bool init() override;
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    virtual void setString(const char* string);
    virtual const char* getString();
    void setFontName(const char* fontName);
    const char* getFontName() { return m_strFontName.c_str(); }
    void setFontSize(float fontSize);
    float getFontSize() { return m_fFontSize; }
    // 0 x 0: one line per '\n', as wide as the text.
    void setDimensions(const CCSize& dimensions);
    const CCSize& getDimensions() { return m_tDimensions; }
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCTextAlignment getHorizontalAlignment() { return m_hAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment alignment);
    CCVerticalTextAlignment getVerticalAlignment() { return m_vAlignment; }

    // The text picture, drawn when first needed after a change (null on backends that
    // draw no pixels, and for empty text).
    CCTexture2D* getTexture() override;
    void draw() override;

protected:
    // Measures the text again; the picture is redrawn at the next draw.
    void updateLayout();
    void rasterise();

    std::string m_string;
    std::string m_strFontName;
    float m_fFontSize = 12;
    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
    bool m_bPixelsDirty = false;
};

NS_CC_END
