// A label drawn with a bitmap font (a text .fnt file and its picture). Lines wrap at spaces
// within the width; a word (a number) wider than the width stays whole on its line.
// Without a usable font the text is drawn with the system font instead.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "CCNode.h"
#include "CCTexture2D.h"

NS_CC_BEGIN

class CCLabelTTF;
struct BMFontConfiguration;

class CCLabelBMFont : public CCNodeRGBA {
public:
    CCLabelBMFont();
    ~CCLabelBMFont() override;

    static CCLabelBMFont* create();
    static CCLabelBMFont* create(const char* str, const char* fntFile);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                 CCPoint imageOffset);
    bool init() override;
    bool initWithString(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                        CCPoint imageOffset);

    virtual void setString(const char* str);
    virtual const char* getString() { return m_sString.c_str(); }
    void setWidth(float width);
    void setAlignment(CCTextAlignment alignment);
    const std::string& getFntFile() const { return m_sFntFile; }
    // True while the system font stands in for a missing .fnt or font picture.
    bool isUsingFallbackFont() const { return m_pFallback != nullptr; }

    void draw() override;

    // Drops the parsed .fnt files (they are kept once read).
    static void purgeCachedData();

private:
    struct Glyph {
        CCRect rect;  // node space
        float u0, v0, u1, v1;
    };
    void updateLabel();

    std::string m_sString;
    std::string m_sFntFile;
    float m_fWidth = 0;
    CCTextAlignment m_eAlignment = kCCTextAlignmentLeft;
    CCPoint m_tImageOffset;
    std::shared_ptr<const BMFontConfiguration> m_pConfiguration;
    CCTexture2D* m_pTexture = nullptr;
    std::vector<Glyph> m_glyphs;
    CCLabelTTF* m_pFallback = nullptr;
};

NS_CC_END
