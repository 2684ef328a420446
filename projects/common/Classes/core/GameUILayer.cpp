/*
 * Runs pop-up layers that scale in and out and take touches as modal delegates. Opening shows the
 * layer and grows it; closing shrinks it and only then, through the callback that ends the
 * sequence, hides or removes it. Both share one tagged action, so the latest request wins. Buttons
 * are made on demand, found again by tag, and served ahead of the layer they sit on.
 */
#include "GameUILayer.h"

#include "CommonFunction.h"
#include "FrameGameView.h"

USING_NS_CC;

namespace {

// Lower numbers are served first: -129 puts the buttons ahead of their layer at -128, and the high
// pair, -257 and -256, comes before both.
const int kDialogPriority = -128;
const int kDialogMenuPriority = -129;
const int kHighDialogPriority = -256;
const int kHighDialogMenuPriority = -257;
const int kDefaultLayerID = 26;

const float kAnimationTime = 0.2f;
const float kSmallScale = 0.1f;
// The open and close animations carry this tag, so a new one replaces one still running.
const int kAnimationTag = 0x5ca1e;

}  // namespace

GameUILayer::GameUILayer(CCNode* pOwner)
    : GameLayer(pOwner), m_bHidden(true), m_nLayerID(kDefaultLayerID) {}

void GameUILayer::SetListener(IGameView* pListener) { m_pListener.reset(pListener); }

void GameUILayer::onEnter() {
    GameLayer::onEnter();
    // Runs on each entry, not just the first, so InitUI has to cope with what an earlier entry
    // built.
    InitUI();
}

void GameUILayer::onExit() { GameLayer::onExit(); }

void GameUILayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kDialogPriority);
}

void GameUILayer::MarkHidden(CCObject* pSender) { m_bHidden = true; }

void GameUILayer::HideLayer(CCObject* pSender) {
    m_bHidden = true;
    setVisible(false);
}

void GameUILayer::RemoveLayer(CCObject* pSender) { m_pOwner->removeChild(this, true); }

void GameUILayer::ShowLayer(CCObject* pSender) {
    m_bHidden = false;
    setVisible(true);
}

void GameUILayer::RunAnimation(CCFiniteTimeAction* pScale, CCFiniteTimeAction* pDone) {
    // Stopping the old sequence also drops its final callback: a layer reopened 0.1 s into its
    // closing is no longer hidden or removed.
    stopActionByTag(kAnimationTag);
    CCAction* pAction = CCSequence::create(pScale, pDone, nullptr);
    pAction->setTag(kAnimationTag);
    runAction(pAction);
}

void GameUILayer::CloseLayer() {
    RunAnimation(CCScaleTo::create(kAnimationTime, kSmallScale),
                 CCCallFuncO::create(this, callfuncO_selector(GameUILayer::RemoveLayer), this));
}

void GameUILayer::SetTitle(const char* pszImage) {}

CCMenu* GameUILayer::CreateButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(GameUILayer::OnButton), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kDialogMenuPriority);
    return pMenu;
}

void GameUILayer::OnButton(CCObject* pSender) {}

void GameUILayer::ShowButtonByTag(int nTag, const CCPoint& pos, CCNode* pParent) {
    ShowButton(nTag, nTag, pos, pParent);
}

CCMenu* GameUILayer::ShowButton(int nNameIndex, int nTag, const CCPoint& pos, CCNode* pParent) {
    // Looked up where it is added, so a second call never makes a second button.
    CCNode* pHolder = pParent != nullptr ? pParent : this;
    CCNode* pButton = pHolder->getChildByTag(nTag);
    // For a button found by its tag, pos and nNameIndex are ignored; it is only made visible
    // again.
    if (pButton == nullptr) {
        pButton = CreateButton(GetButtonName(nNameIndex), pos, nTag);
        if (pButton == nullptr) return nullptr;
        pHolder->addChild(pButton, 0, nTag);
    }
    pButton->setVisible(true);
    return dynamic_cast<CCMenu*>(pButton);
}

void GameUILayer::OpenLayer() {
    ShowLayer(this);
    setScale(kSmallScale);
    RunAnimation(CCScaleTo::create(kAnimationTime, 1.0f),
                 CCCallFunc::create(this, callfunc_selector(GameUILayer::OnOpenFinished)));
}

void GameUILayer::OnOpenFinished() {}

void GameUILayer::CloseLayerAnimated(bool bRemove) {
    SEL_CallFuncO pfnDone =
        bRemove ? callfuncO_selector(GameUILayer::RemoveLayer) : callfuncO_selector(GameUILayer::HideLayer);
    RunAnimation(CCScaleTo::create(kAnimationTime, kSmallScale), CCCallFuncO::create(this, pfnDone, this));
}

std::string GameUILayer::GetButtonName(int nIndex) { return std::string(); }

// Stays false while a closing animation runs, since HideLayer sets the flag only after the 0.2 s
// of shrinking.
bool GameUILayer::IsHidden() { return m_bHidden; }

void GameUILayer::SwitchToLayer(GameUILayer* pNext, bool bRemove) {
    // This only starts the animation, so the layer and its listener are still there for the steps
    // below, and the two layers animate side by side.
    CloseLayerAnimated(bRemove);
    if (pNext == nullptr) return;
    if (IGameView* pListener = m_pListener.get())
        pListener->OnPopupEnter(pNext);
    else
        pNext->onEnter();
    pNext->OpenLayer();
}

void GameUILayer::InitUI() {}

// ---- GameHightUILayer --------------------------------------------------------------------------

void GameHightUILayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kHighDialogPriority);
}

CCMenu* GameHightUILayer::CreateButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = GameUILayer::CreateButton(strName, pos, nTag);
    // The base call has set -129, which would come after this layer's own -256, so the priority is
    // replaced.
    if (pMenu != nullptr) pMenu->setTouchPriority(kHighDialogMenuPriority);
    return pMenu;
}
