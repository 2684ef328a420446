#include "CursorTextField.h"

#include <cstring>
#include <limits>

#include "CommonFunction.h"

USING_NS_CC;

namespace {

const int kTouchPriority = -1280;
// Before every other delegate, whatever it swallows.
const int kWatchPriority = std::numeric_limits<int>::min();
const float kBlinkTime = 0.25f;
const int kNoLimit = 65535;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes of the last UTF-8 character of a non-empty text.
std::size_t LastCharLength(const std::string& strText) {
    std::size_t n = 1;
    while (n < strText.size() && !IsUtf8Lead(strText[strText.size() - n])) ++n;
    return n;
}

// Bytes of the first nChars characters of the UTF-8 text (all of it when it has fewer).
std::size_t FirstCharsLength(const std::string& strText, int nChars) {
    std::size_t nEnd = 0;
    for (; nEnd < strText.size(); ++nEnd)
        if (IsUtf8Lead(strText[nEnd]) && nChars-- == 0) break;
    return nEnd;
}

}  // namespace

class CursorTextField::TapWatcher : public CCObject, public CCTouchDelegate {
public:
    explicit TapWatcher(CursorTextField* pField) : m_pField(pField) {}
    // The field has gone: a dispatch still under way calls nothing.
    void Forget() { m_pField = nullptr; }
    // Follows every touch, never swallowing it.
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override { return m_pField != nullptr; }
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override {
        if (m_pField != nullptr) m_pField->OnWatchedTouchEnded(pTouch);
    }

private:
    CursorTextField* m_pField;
};

CursorTextField::CursorTextField()
    : m_pTapWatcher(new TapWatcher(this)),
      m_pOwnTouch(nullptr),
      m_pCursorSprite(nullptr),
      m_pCursorAction(nullptr),
      m_pInputText(new std::string()),
      m_nMaxLength(kNoLimit),
      m_bPassword(false),
      m_nInputMode(kInputAny),
      m_nWidth(0),
      m_nLineHeight(0),
      m_bTouchInput(true) {}

CursorTextField::~CursorTextField() {
    m_pTapWatcher->Forget();
    m_pTapWatcher->release();
    delete m_pInputText;
}

CursorTextField* CursorTextField::create(const char* pszPlaceholder, const char* pszFontName, int nWidth,
                                         float fFontSize) {
    CursorTextField* pField = new CursorTextField();
    if (!pField->initWithPlaceHolder("", pszFontName, fFontSize)) {
        delete pField;
        return nullptr;
    }
    pField->autorelease();
    if (pszPlaceholder != nullptr) pField->setPlaceHolder(pszPlaceholder);
    pField->setAnchorPoint(CCPoint(0, 0));
    pField->InitCursor(static_cast<int>(fFontSize));
    pField->setColor(ccc3(0, 0, 0));
    pField->setHorizontalAlignment(kCCTextAlignmentLeft);
    pField->m_nWidth = nWidth;
    CCLabelTTF* pProbe = CCLabelTTF::create("1", pField->getFontName(), pField->getFontSize());
    pField->m_nLineHeight = static_cast<int>(pProbe->getContentSize().height);
    return pField;
}

void CursorTextField::InitCursor(int nHeight) {
    const unsigned char black[3] = {0, 0, 0};
    CCTexture2D* pTexture = new CCTexture2D();
    pTexture->initWithData(black, kCCTexture2DPixelFormat_RGB888, 1, 1, CCSize(2, static_cast<float>(nHeight)));
    m_pCursorSprite = CCSprite::createWithTexture(pTexture);
    pTexture->release();  // the sprite holds it
    m_cursorPos = CCPoint(0, static_cast<float>(nHeight / 2));
    m_pCursorSprite->setPosition(m_cursorPos);
    addChild(m_pCursorSprite);
    m_pCursorAction = CCRepeatForever::create(
        CCSequence::create(CCFadeOut::create(kBlinkTime), CCFadeIn::create(kBlinkTime), nullptr));
    m_pCursorSprite->runAction(m_pCursorAction);
    CloseIME();
}

CCRect CursorTextField::GetRect() {
    return CCRect(0, -5, static_cast<float>(m_nWidth), static_cast<float>(m_nLineHeight + 10));
}

bool CursorTextField::IsInTextField(CCTouch* pTouch) {
    return GetRect().containsPoint(convertTouchToNodeSpaceAR(pTouch));
}

void CursorTextField::OpenIME() {
    if (m_pCursorSprite != nullptr) m_pCursorSprite->setVisible(true);
    attachWithIME();
}

void CursorTextField::CloseIME() {
    if (m_pCursorSprite != nullptr) m_pCursorSprite->setVisible(false);
    detachWithIME();
}

void CursorTextField::SetCursorX(float fX) {
    if (m_pCursorSprite != nullptr) m_pCursorSprite->setPosition(CCPoint(fX, m_pCursorSprite->getPositionY()));
}

void CursorTextField::ClearInputText() { m_pInputText->clear(); }

void CursorTextField::onEnter() {
    CCTextFieldTTF::onEnter();
    CCTouchDispatcher* pDispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    pDispatcher->addTargetedDelegate(this, kTouchPriority, false);
    pDispatcher->addTargetedDelegate(m_pTapWatcher, kWatchPriority, false);
    setDelegate(this);
}

void CursorTextField::onExit() {
    CCTextFieldTTF::onExit();
    CCTouchDispatcher* pDispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    pDispatcher->removeDelegate(this);
    pDispatcher->removeDelegate(m_pTapWatcher);
    m_pOwnTouch = nullptr;
}

bool CursorTextField::onTextFieldAttachWithIME(CCTextFieldTTF* pSender) {
    if (!m_pInputText->empty()) SetCursorX(GetTextSize().width);
    return false;
}

bool CursorTextField::onTextFieldDetachWithIME(CCTextFieldTTF* pSender) { return false; }

bool CursorTextField::KeepsByte(int nMode, unsigned char cByte) {
    switch (nMode) {
        case kInputAny: return true;
        case kInputDigits: return IsDigit(cByte);
        case kInputLetters: return IsLetter(cByte);
        case kInputAlnum: return IsDigit(cByte) || IsLetter(cByte);
        default: return false;
    }
}

int CursorTextField::CharCount(const std::string& strText) {
    int nCount = 0;
    for (const char ch : strText) {
        if (IsUtf8Lead(ch)) ++nCount;
    }
    return nCount;
}

void CursorTextField::UpdateDisplay() {
    const std::string strShown = m_bPassword ? std::string(m_pInputText->size(), '*') : *m_pInputText;
    // A text wider than the field shows its end, where the cursor stands, after "…".
    if (m_nWidth <= 0) {
        setString(strShown.c_str());
        return;
    }
    setString(TextTailToWidth(strShown, getFontName(), getFontSize(), static_cast<float>(m_nWidth)).c_str());
}

bool CursorTextField::onTextFieldInsertText(CCTextFieldTTF* pSender, const char* pszText, int nLen) {
    if (pszText == nullptr) return true;
    if (nLen < 0) nLen = 0;
    std::string strKept;
    strKept.reserve(static_cast<std::size_t>(nLen));
    for (int i = 0; i < nLen; ++i) {
        if (KeepsByte(m_nInputMode, static_cast<unsigned char>(pszText[i]))) strKept += pszText[i];
    }
    const int nCount = CharCount(*m_pInputText);
    if (nCount >= m_nMaxLength) return true;
    // The return key: nothing is added and the keyboard stays open.
    if (nLen > 0 && pszText[0] == '\n') return true;
    // A piece longer than the room left (a pasted text) is cut after the characters that fit.
    strKept.resize(FirstCharsLength(strKept, m_nMaxLength - nCount));
    m_pInputText->append(strKept);
    UpdateDisplay();
    SetCursorX(GetTextSize().width);
    return true;
}

bool CursorTextField::onTextFieldDeleteBackward(CCTextFieldTTF* pSender, const char* pszDelText, int nLen) {
    if (m_pInputText->empty()) return false;
    const std::string strBefore = getString();
    // The last whole character goes, also when the mask shows it as several "*".
    const std::size_t nRemoved = LastCharLength(*m_pInputText);
    m_pInputText->erase(m_pInputText->size() - nRemoved);
    UpdateDisplay();
    SetCursorX(m_pInputText->empty() ? 0 : GetTextSize().width);
    // The engine field then shortens its display by nLen bytes itself. That mostly gives the
    // display set here; where not (a masked character of several bytes, a text cut to the
    // field's width) the display set here stands.
    if (nLen <= 0 || strBefore.size() < static_cast<std::size_t>(nLen)) return true;
    return strBefore.substr(0, strBefore.size() - static_cast<std::size_t>(nLen)) != getString();
}

CCSize CursorTextField::GetTextSize() {
    CCLabelTTF* pLabel = CCLabelTTF::create(getString(), getFontName(), getFontSize());
    return pLabel != nullptr ? pLabel->getContentSize() : CCSize();
}

bool CursorTextField::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    m_beginPos = pTouch->getLocation();
    m_pOwnTouch = pTouch;
    return true;
}

void CursorTextField::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (pTouch == m_pOwnTouch) m_pOwnTouch = nullptr;
    if (!m_bTouchInput) return;
    if (!isVisible() || (getParent() != nullptr && !getParent()->isVisible())) {
        CloseIME();
        return;
    }
    if (IsInTextField(pTouch))
        OpenIME();
    else
        CloseIME();
}

void CursorTextField::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    if (pTouch == m_pOwnTouch) m_pOwnTouch = nullptr;
}

// The watcher is served before the field: a touch the field took is still its own here, and
// the field's own end decides.
void CursorTextField::OnWatchedTouchEnded(CCTouch* pTouch) {
    if (!m_bTouchInput || pTouch == m_pOwnTouch) return;
    CloseIME();
}

const char* CursorTextField::GetInputText() { return m_pInputText->c_str(); }

void CursorTextField::SetInputText(const char* pszText) {
    ClearInputText();
    if (pszText == nullptr) pszText = "";
    onTextFieldInsertText(this, pszText, static_cast<int>(std::strlen(pszText)));
}
