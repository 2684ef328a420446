/*
 * Scrolls or shows a line of text by drawing a label into a new render texture and using that as
 * the sprite's picture. init picks the path by text width: a timer for a text that fits, a
 * per-frame update for a wider one. Both end in OnFinish.
 */
#include "Marquee.h"

USING_NS_CC;

Marquee::Marquee() : m_pCallback(nullptr), m_pLabel(nullptr), m_fStartX(0) {}

Marquee::~Marquee() { CC_SAFE_RELEASE(m_pLabel); }

Marquee* Marquee::create(const char* pszText, const CCSize& window, const char* pszFontName, float fFontSize) {
    Marquee* pMarquee = new Marquee();
    if (!pMarquee->init(pszText, window, pszFontName, fFontSize)) {
        delete pMarquee;
        return nullptr;
    }
    pMarquee->autorelease();
    return pMarquee;
}

bool Marquee::init(const char* pszText, const CCSize& window, const char* pszFontName, float fFontSize) {
    m_window = window;
    setContentSize(window);
    m_pLabel = CCLabelTTF::create(pszText ? pszText : "", pszFontName ? pszFontName : "Arial", fFontSize);
    if (m_pLabel == nullptr) return false;
    // The label is never added as a child, so this reference keeps it alive until the destructor.
    m_pLabel->retain();
    // The picture comes out upside down when used as a plain texture.
    m_pLabel->setFlipY(true);
    m_pLabel->setColor(ccc3(255, 255, 255));
    // One point left of m_fStartX, since update treats reaching m_fStartX as the end. A 300-wide
    // text in a 200-wide window goes from 99 to -301 in 200 steps.
    m_pLabel->setPosition(CCPoint(window.width / 2 - 1, 0));
    m_textSize = m_pLabel->getContentSize();
    m_fStartX = window.width / 2;

    if (m_textSize.width <= window.width) {
        m_pLabel->setAnchorPoint(CCPoint(0.5f, 0));
        schedule(schedule_selector(Marquee::OnFinish), kShowTime);
    } else {
        m_pLabel->setAnchorPoint(CCPoint(0, 0));
        scheduleUpdate();
    }
    CCTexture2D* pTexture = Render();
    return pTexture != nullptr && initWithTexture(pTexture);
}

CCTexture2D* Marquee::Render() {
    CCRenderTexture* pTarget =
        CCRenderTexture::create(static_cast<int>(m_window.width), static_cast<int>(m_window.height));
    if (pTarget == nullptr) return nullptr;
    pTarget->begin();
    m_pLabel->visit();
    pTarget->end();
    return pTarget->getSprite() != nullptr ? pTarget->getSprite()->getTexture() : nullptr;
}

void Marquee::update(float dt) {
    const float fX = m_pLabel->getPositionX();
    if (fX <= -m_textSize.width || fX >= m_fStartX) {
        OnFinish(0);
        return;
    }
    m_pLabel->setPosition(CCPoint(fX - kStep, 0));
    if (CCTexture2D* pTexture = Render()) setTexture(pTexture);
}

void Marquee::OnFinish(float dt) {
    // Once: removal with cleanup stops both the timer and the per-frame step.
    unscheduleAllSelectors();
    // The listener or the removal may drop the last other reference, so the marquee holds itself
    // until both are done.
    retain();
    if (m_pCallback != nullptr) m_pCallback->OnMarqueeFinish(this);
    removeFromParentAndCleanup(true);
    release();
}
