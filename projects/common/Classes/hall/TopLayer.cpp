#include "TopLayer.h"

USING_NS_CC;

namespace {

const int kBarZOrder = 1000;
const int kContentZOrder = 20;
const CCSize kWindow(600, 40);
const float kFontSize = 34;

CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

}  // namespace

TopLayer* TopLayer::create(CCNode* pOwner) { return FinishCreate(new TopLayer(pOwner)); }

bool TopLayer::init() { return CCLayer::init(); }

void TopLayer::onEnter() {
    NewGameLayer::onEnter();
    // The bar may enter more than once (the game frame moves it under its view); one
    // background is enough.
    if (m_pBackground == nullptr) {
        m_pBackground = CCSprite::createWithSpriteFrameName("ui_top_layer_bg.png");
        m_pBackground->setPosition(CCPoint(0, 0));
        addChild(m_pBackground, kContentZOrder);
    }
    setZOrder(kBarZOrder);
    schedule(schedule_selector(TopLayer::ShowNextMessage), kInterval);
    OnMarqueeFinish(nullptr);
}

void TopLayer::AddMessage(const char* pszText, bool bValue) {
    if (pszText != nullptr) m_vecMessage.push_back(pszText);
}

void TopLayer::ShowNextMessage(float dt) {
    if (m_vecMessage.empty() || getChildByTag(kMarqueeTag) != nullptr) return;
    const std::string strText = m_vecMessage.front();
    // A text that can't be drawn is dropped rather than tried on every tick.
    m_vecMessage.erase(m_vecMessage.begin());
    Marquee* pMarquee = Marquee::create(strText.c_str(), kWindow, "Arial", kFontSize);
    if (pMarquee == nullptr) return;
    setVisible(true);
    m_pMarquee = pMarquee;
    pMarquee->setPosition(Scaled(0, 3));
    pMarquee->SetCallback(this);
    addChild(pMarquee, kContentZOrder, kMarqueeTag);
    setPosition(Scaled(1280 / 2, 768 - 100));
}

void TopLayer::OnMarqueeFinish(Marquee* pMarquee) {
    // The marquee leaves the bar right after telling it.
    if (pMarquee == m_pMarquee) m_pMarquee = nullptr;
    setPosition(Scaled(1280 / 2, 768 + 30));
}
