// The one-line text input of the forms: the engine's text field with a blinking cursor, a
// touch area that opens the keyboard when tapped and closes it when the player taps
// elsewhere (also on a dialog or message box drawn over the field), a password display, and a
// filter of the bytes it accepts. The field keeps the real text itself; the engine field shows
// the text or its mask.
#pragma once

#include <string>

#include "cocos2d.h"

class CursorTextField : public cocos2d::CCTextFieldTTF,
                        public cocos2d::CCTextFieldDelegate,
                        public cocos2d::CCTouchDelegate {
public:
    // What an insertion keeps.
    enum {
        kInputAny = 0,      // every byte
        kInputDigits = 1,   // 0-9
        kInputLetters = 2,  // a-z, A-Z
        kInputAlnum = 3,    // digits and letters; any other mode keeps nothing
    };

    CursorTextField();
    ~CursorTextField() override;

    // An empty field in fontName at fontSize, black, left-aligned, anchor (0, 0), showing the
    // placeholder (when not null) while empty; width is the touch area's. Null on failure.
    static CursorTextField* create(const char* pszPlaceholder, const char* pszFontName, int nWidth, float fFontSize);

    void SetInputMode(int nMode) { m_nInputMode = nMode; }
    void SetPasswordMode(bool bOn) { m_bPassword = bOn; }
    // Typing stops accepting text once the field holds this many characters.
    void SetMaxLength(int nMaxLength) { m_nMaxLength = nMaxLength; }
    void SetTouchInput(bool bOn) { m_bTouchInput = bOn; }

    // The touch area in the field's own coordinates: (0, -5, width, line height + 10).
    cocos2d::CCRect GetRect();
    bool IsInTextField(cocos2d::CCTouch* pTouch);
    // Shows the cursor and attaches the keyboard; CloseIME hides and detaches.
    void OpenIME();
    void CloseIME();
    void SetCursorX(float fX);
    // Empties the real text (the display is left alone).
    void ClearInputText();

    // Follows every touch (targeted, priority -1280, not swallowing) while in the scene, and has
    // its watcher follow every touch before anything else hears it (see TapWatcher).
    void onEnter() override;
    void onExit() override;

    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override;
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override;
    // Filters and appends the text itself; the engine field never inserts on its own.
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* pszText, int nLen) override;
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* pszDelText, int nLen) override;
    // The size of the displayed string (text or mask) in the field's font.
    virtual cocos2d::CCSize GetTextSize();
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // A tap inside a visible field opens the keyboard, anywhere else closes it.
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    virtual const char* GetInputText();
    // Replaces the text with pszText passed through the same filter as typed text.
    virtual void SetInputText(const char* pszText);

    // Whether the mode keeps the byte.
    static bool KeepsByte(int nMode, unsigned char cByte);
    // Characters of a UTF-8 text (every byte that is not a continuation byte starts one).
    static int CharCount(const std::string& strText);

private:
    // The field hears no touch while a modal node (a dialog, the message box) is shown above it,
    // and none that a delegate served before it swallows; yet a tap there is a tap elsewhere,
    // which closes the keyboard. The watcher hears every touch: it is served first and, being no
    // node, lies below no modal node. It only closes the keyboard, at the end of a touch that the
    // field itself did not take: a tap that lands on the field is still the field's alone.
    class TapWatcher;
    void OnWatchedTouchEnded(cocos2d::CCTouch* pTouch);
    void InitCursor(int nHeight);
    // Shows the text, or one "*" per byte of it.
    void UpdateDisplay();

    cocos2d::CCPoint m_beginPos;
    TapWatcher* m_pTapWatcher;  // owned (one reference), registered while the field is in the scene
    // The touch the field itself took when it began, until it ends (compared, never read).
    cocos2d::CCTouch* m_pOwnTouch;
    cocos2d::CCSprite* m_pCursorSprite;
    cocos2d::CCAction* m_pCursorAction;
    cocos2d::CCPoint m_cursorPos;
    std::string* m_pInputText;
    int m_nMaxLength;
    bool m_bPassword;
    int m_nInputMode;
    int m_nWidth;
    int m_nLineHeight;
    bool m_bTouchInput;
};
