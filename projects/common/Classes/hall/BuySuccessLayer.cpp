/*
 * Builds the dialog that follows a successful purchase. On entering, it tells the lobby, if there
 * is one, to refresh the score and add the recharge notice, then puts its picture and OK button on
 * the base dialog; on leaving, it unloads its sprite sheet. The close button is passed on to the
 * base class, while OK goes to CloseLayer and is ignored once the dialog is hidden.
 */
#include "BuySuccessLayer.h"

#include "CommonFunction.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "ResourceNames.h"

USING_NS_CC;

namespace {

const int kFrameStyle = 3;
const int kOkTag = 0;
const int kTouchPriority = -385;
const int kButtonPriority = -386;
const int kMenuPriority = -258;

CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

}  // namespace

BuySuccessLayer* BuySuccessLayer::create(CCNode* pOwner) { return FinishCreate(new BuySuccessLayer(pOwner)); }

void BuySuccessLayer::onEnter() {
    // Set before the base onEnter runs, so that the base already finds this style there.
    m_nFrameStyle = kFrameStyle;
    if (LobbyLayer* pHall = CLobbyViewManager::getInstance()->GetLobbyLayer()) {
        pHall->SendScoreRefresh();
        pHall->AddRechargeNotice();
    }
    ReelUILayer::onEnter();
    LoadSpriteSheet("BuySuccessLayer.plist", kCCTexture2DPixelFormat_RGBA4444);
    CCSprite* pPicture = CCSprite::createWithSpriteFrameName("PaySuccess.png");
    pPicture->setPosition(CCPoint(640, 329));
    addChild(pPicture);
    setZOrder(3);
    ShowButtonByTag(kOkTag, Scaled(640, 204), nullptr);
    // CreateButton leaves menus at -258, but cocos2d-x asks lower numbers first and the dialog
    // itself swallows touches at -385. At -386 the two menus get a tap before the dialog takes it.
    for (int nTag : {kOkTag, kReelCloseButtonTag})
        if (CCMenu* pMenu = dynamic_cast<CCMenu*>(getChildByTag(nTag))) pMenu->setTouchPriority(kButtonPriority);
    setTouchEnabled(true);
}

void BuySuccessLayer::onExit() {
    UnloadSpriteSheet("BuySuccessLayer.plist");
    ReelUILayer::onExit();
}

bool BuySuccessLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return isVisible(); }

void BuySuccessLayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

CCMenu* BuySuccessLayer::CreateButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = GameUILayer::CreateButton(strName, pos, nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kMenuPriority);
    return pMenu;
}

void BuySuccessLayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    if (pNode->getTag() == kReelCloseButtonTag) {
        ReelUILayer::OnButton(pSender);  // the dialog is gone after this
        return;
    }
    if (IsHidden() || !isVisible()) return;
    if (pNode->getTag() == kOkTag) CloseLayer();
}

std::string BuySuccessLayer::GetButtonName(int nIndex) { return nIndex == 0 ? kPayOkName[0] : std::string(); }
