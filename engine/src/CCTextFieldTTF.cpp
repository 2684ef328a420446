#include "CCTextFieldTTF.h"

NS_CC_BEGIN

namespace {
int utf8CharCount(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

CCTextFieldTTF::CCTextFieldTTF() = default;

CCTextFieldTTF::~CCTextFieldTTF() = default;

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                         CCTextAlignment alignment, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = new CCTextFieldTTF();
    if (!field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = new CCTextFieldTTF();
    if (!field->initWithPlaceHolder(placeholder, fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                                         const char* fontName, float fontSize) {
    m_placeHolder = placeholder ? placeholder : "";
    return CCLabelTTF::initWithString(m_placeHolder.c_str(), fontName, fontSize, dimensions, alignment);
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize) {
    m_placeHolder = placeholder ? placeholder : "";
    return CCLabelTTF::initWithString(m_placeHolder.c_str(), fontName, fontSize);
}

// ---- text -------------------------------------------------------------------------------

void CCTextFieldTTF::setString(const char* text) {
    m_inputText = text ? text : "";
    m_nCharCount = utf8CharCount(m_inputText);
    CCLabelTTF::setString(m_inputText.empty() ? m_placeHolder.c_str() : m_inputText.c_str());
}

const char* CCTextFieldTTF::getString() { return m_inputText.c_str(); }

void CCTextFieldTTF::setPlaceHolder(const char* text) {
    m_placeHolder = text ? text : "";
    if (m_inputText.empty()) CCLabelTTF::setString(m_placeHolder.c_str());
}

// ---- input method ------------------------------------------------------------------------

bool CCTextFieldTTF::canAttachWithIME() { return m_pDelegate ? !m_pDelegate->onTextFieldAttachWithIME(this) : true; }

bool CCTextFieldTTF::canDetachWithIME() { return m_pDelegate ? !m_pDelegate->onTextFieldDetachWithIME(this) : true; }

void CCTextFieldTTF::insertText(const char* text, int len) {
    if (!text || len <= 0) return;
    std::string insert(text, (size_t)len);
    // The text before a line break comes first, then the line break alone; what follows
    // the line break ends the input and is dropped.
    size_t lineBreak = insert.find('\n');
    if (lineBreak != std::string::npos) insert.erase(lineBreak);
    // A delegate may remove (and release) the field from its callbacks.
    retain();
    if (!insert.empty() && !(m_pDelegate && m_pDelegate->onTextFieldInsertText(this, insert.c_str(), (int)insert.size())))
        setString((m_inputText + insert).c_str());
    if (lineBreak != std::string::npos && !(m_pDelegate && m_pDelegate->onTextFieldInsertText(this, "\n", 1)))
        detachWithIME();
    release();
}

void CCTextFieldTTF::deleteBackward() {
    size_t n = m_inputText.size();
    if (n == 0) return;
    // The last UTF-8 character: continuation bytes back to its lead byte (never past the start).
    size_t del = 1;
    while (del < n && ((unsigned char)m_inputText[n - del] & 0xC0) == 0x80) ++del;
    // The delegate may change the text while it decides; the deletion applies to the text
    // as it was.
    std::string before = m_inputText;
    retain();
    bool refused = m_pDelegate && m_pDelegate->onTextFieldDeleteBackward(this, before.c_str() + n - del, (int)del);
    if (!refused) setString(before.substr(0, n - del).c_str());
    release();
}

// ---- drawing ------------------------------------------------------------------------------

void CCTextFieldTTF::draw() {
    if (m_pDelegate && m_pDelegate->onDraw(this)) return;
    if (!m_inputText.empty()) {
        CCLabelTTF::draw();
        return;
    }
    // The placeholder, in its own colour (still tinted by a cascading parent).
    ccColor3B own = m_tColor;
    m_tColor = m_ColorSpaceHolder;
    updateDisplayedColorFromParent();
    CCLabelTTF::draw();
    m_tColor = own;
    updateDisplayedColorFromParent();
}

NS_CC_END
