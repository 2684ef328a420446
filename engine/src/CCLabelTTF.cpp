/*
 * Shows a string as a sprite, splitting the work into a cheap step and a costly one. The
 * initialisers and setters store the text attributes and call updateLayout(), which measures the
 * text at once and marks the pixels as stale. The picture is made later by rasterise(), when
 * getTexture() or draw() finds m_bPixelsDirty set. Several setter calls in a row therefore cost
 * several measurements but a single drawing.
 */
#include "CCLabelTTF.h"
#include "TextRenderer.h"

NS_CC_BEGIN

CCLabelTTF::CCLabelTTF() {}

CCLabelTTF::~CCLabelTTF() {}

CCLabelTTF* CCLabelTTF::create() {
    CCLabelTTF* label = new CCLabelTTF();
    label->init();
    label->autorelease();
    return label;
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize) {
    return create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment) {
    return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    CCLabelTTF* label = new CCLabelTTF();
    label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    label->autorelease();
    return label;
}

// Starts with empty text and a usable font and size, so that a setter called next has complete
// attributes to lay out.
bool CCLabelTTF::init() { return initWithString("", "Helvetica", 12); }

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize) {
    return initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment) {
    return initWithString(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

// The shorter overloads and init() end here. A null string or font name is stored as an empty
// string, because std::string must not be built from a null pointer.
bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    CCSprite::init();
    m_string = string ? string : "";
    m_strFontName = fontName ? fontName : "";
    m_fFontSize = fontSize;
    m_tDimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    updateLayout();
    return true;
}

void CCLabelTTF::setString(const char* string) {
    std::string s = string ? string : "";
    // An unchanged value returns early, which keeps the current picture; the other setters do the
    // same.
    if (s == m_string) return;
    m_string.swap(s);
    updateLayout();
}

const char* CCLabelTTF::getString() { return m_string.c_str(); }

void CCLabelTTF::setFontName(const char* fontName) {
    std::string name = fontName ? fontName : "";
    if (name == m_strFontName) return;
    m_strFontName.swap(name);
    updateLayout();
}

void CCLabelTTF::setFontSize(float fontSize) {
    if (fontSize == m_fFontSize) return;
    m_fFontSize = fontSize;
    updateLayout();
}

void CCLabelTTF::setDimensions(const CCSize& dimensions) {
    if (dimensions.equals(m_tDimensions)) return;
    m_tDimensions = dimensions;
    updateLayout();
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment) {
    if (alignment == m_hAlignment) return;
    m_hAlignment = alignment;
    updateLayout();
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment alignment) {
    if (alignment == m_vAlignment) return;
    m_vAlignment = alignment;
    updateLayout();
}

// Must run after a change to any attribute that renderText() takes, or size and picture would
// describe the old text.
void CCLabelTTF::updateLayout() {
    CCSize size;
    text::renderText(m_string, m_strFontName, m_fFontSize, m_tDimensions, m_hAlignment, m_vAlignment, false, nullptr,
                     &size);
    // The old picture no longer matches; the new one is drawn when first needed.
    CCSprite::setTexture(nullptr);
    // The measured size serves as both texture rectangle and untrimmed size, so the label has its
    // new extent before any pixels exist.
    setTextureRect(CCRect(0, 0, size.width, size.height), false, size);
    m_bPixelsDirty = true;
}

void CCLabelTTF::rasterise() {
    // Cleared before the early returns, so a label that can't be drawn is tried once per layout
    // and not again on each frame.
    m_bPixelsDirty = false;
    const CCSize& size = getContentSize();
    // Nothing is drawn when the backend wants no pixels, the text is empty or the measured area
    // has no extent. The label then stays without a texture.
    if (!backend::activeBackend()->wantsPixels() || m_string.empty() || size.width <= 0 || size.height <= 0) return;
    backend::Image image;
    CCSize drawn;
    if (!text::renderText(m_string, m_strFontName, m_fFontSize, m_tDimensions, m_hAlignment, m_vAlignment, true,
                          &image, &drawn))
        return;
    CCTexture2D* texture = new CCTexture2D();
    // The picture is the measured size rounded up to whole pixels; the texture rectangle
    // (the measured size) maps it one to one.
    if (texture->initWithImage(image, CCSize((float)image.width, (float)image.height))) CCSprite::setTexture(texture);
    // Gives up the reference from new. If initWithImage() failed, this frees the texture.
    texture->release();
}

CCTexture2D* CCLabelTTF::getTexture() {
    if (m_bPixelsDirty) rasterise();
    return m_pobTexture;
}

void CCLabelTTF::draw() {
    if (m_bPixelsDirty) rasterise();
    CCSprite::draw();
}

NS_CC_END
