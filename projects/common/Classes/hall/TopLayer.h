// The notice bar over a game view: queued texts are shown one after another as scrolling
// text. Every 5 s the next text starts when none is running; between texts the bar waits
// out of view above the screen.
#pragma once

#include <string>
#include <vector>

#include "Marquee.h"
#include "NewGameLayer.h"

class TopLayer : public NewGameLayer, public MarqueeCallback {
public:
    explicit TopLayer(cocos2d::CCNode* pOwner) : NewGameLayer(pOwner), m_pMarquee(nullptr), m_pBackground(nullptr) {}
    static TopLayer* create(cocos2d::CCNode* pOwner);
    bool init() override;
    // Background, z-order 1000, the 5 s timer; the bar starts out of view.
    void onEnter() override;

    // Queues a copy of the text (the flag has no effect).
    void AddMessage(const char* pszText, bool bValue);
    // The running text has ended: the bar goes out of view.
    void OnMarqueeFinish(Marquee* pMarquee) override;
    // The 5 s tick: starts the oldest text unless one is running or none waits.
    void ShowNextMessage(float dt);

    // Texts waiting, oldest first.
    std::vector<std::string> m_vecMessage;
    // The running text (a child tagged kMarqueeTag while it runs); not retained.
    Marquee* m_pMarquee;

    static constexpr int kMarqueeTag = 0;
    static constexpr float kInterval = 5.0f;

private:
    cocos2d::CCSprite* m_pBackground;
};
