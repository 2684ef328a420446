// One line of text in a fixed window: a text wider than the window scrolls to the left until
// it has gone, a text that fits is shown centred for 3 seconds. Then the listener is told and
// the marquee removes itself. The text is drawn into an off-screen picture of the window's
// size, which clips it.
#pragma once

#include "cocos2d.h"

class Marquee;

class MarqueeCallback {
public:
    virtual ~MarqueeCallback() = default;
    // Once per marquee, just before it leaves its parent.
    virtual void OnMarqueeFinish(Marquee* pMarquee) {}
};

class Marquee : public cocos2d::CCSprite {
public:
    Marquee();
    ~Marquee() override;

    // Null when the text can't be drawn. The caller adds and places the marquee.
    static Marquee* create(const char* pszText, const cocos2d::CCSize& window, const char* pszFontName,
                           float fFontSize);
    using cocos2d::CCSprite::init;
    bool init(const char* pszText, const cocos2d::CCSize& window, const char* pszFontName, float fFontSize);
    // Not owned; null tells nobody.
    void SetCallback(MarqueeCallback* pCallback) { m_pCallback = pCallback; }
    // One scroll step of 2 points.
    void update(float dt) override;

    // Points the text moves per frame.
    static constexpr float kStep = 2.0f;
    // How long a text that fits is shown.
    static constexpr float kShowTime = 3.0f;

private:
    // The label drawn into a new picture of the window's size.
    cocos2d::CCTexture2D* Render();
    void OnFinish(float dt);

    MarqueeCallback* m_pCallback;
    cocos2d::CCLabelTTF* m_pLabel;
    cocos2d::CCSize m_textSize;
    float m_fStartX;
    cocos2d::CCSize m_window;
};
