// A label that takes text from the input method. The delegate sees every insertion and
// deletion first and can refuse it; the placeholder shows, in its own colour, while the
// text is empty.
#pragma once
#include <string>
#include "CCIMEDispatcher.h"
#include "CCLabelTTF.h"

NS_CC_BEGIN

class CCTextFieldTTF;

class CCTextFieldDelegate {
public:
    virtual ~CCTextFieldDelegate() = default;
    // True refuses to attach (or detach) the keyboard.
    virtual bool onTextFieldAttachWithIME(CCTextFieldTTF* sender) { return false; }
    virtual bool onTextFieldDetachWithIME(CCTextFieldTTF* sender) { return false; }
    // True refuses the text (a line break arrives alone, as "\n").
    virtual bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen) { return false; }
    // delText is the last UTF-8 character, nLen its length in bytes. True refuses.
    virtual bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen) { return false; }
    // True: the delegate drew the field itself.
    virtual bool onDraw(CCTextFieldTTF* sender) { return false; }
};

class CCTextFieldTTF : public CCLabelTTF, public CCIMEDelegate {
public:
    CCTextFieldTTF();
    ~CCTextFieldTTF() override;
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                    CCTextAlignment alignment, const char* fontName, float fontSize);
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                             const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    CCTextFieldDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCTextFieldDelegate* pDelegate) { m_pDelegate = pDelegate; }
    // Characters (not bytes) of the text.
    int getCharCount() const { return m_nCharCount; }
    const ccColor3B& getColorSpaceHolder() const { return m_ColorSpaceHolder; }
    void setColorSpaceHolder(const ccColor3B& color) { m_ColorSpaceHolder = color; }

    // The text (not the placeholder).
    void setString(const char* text) override;
    const char* getString() override;
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() { return m_placeHolder.c_str(); }

    void draw() override;

protected:
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, int len) override;
    void deleteBackward() override;
    const char* getContentText() override { return m_inputText.c_str(); }

    CCTextFieldDelegate* m_pDelegate = nullptr;
    std::string m_inputText;
    std::string m_placeHolder;
    int m_nCharCount = 0;
    ccColor3B m_ColorSpaceHolder = {127, 127, 127};
};

NS_CC_END
