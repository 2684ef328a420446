/*
 * Puts a message box on an owner node and wires its buttons to a target's callbacks. The static
 * operations lead to Show, which clears the owner's earlier boxes, builds the new one, makes it
 * hold its target and hands the text to SetMessage. That method chooses a fixed layout with
 * buttons or a rolling one without. Each box loads the sprite sheet when constructed and unloads
 * it when destroyed, so the two calls must stay paired.
 */
#include "AlertMessageLayer.h"

#include <cstdio>

#include "CommonFunction.h"

USING_NS_CC;

// Kept in unscaled design units because CreateMenuButton divides by the content scale factor
// itself; passing these through Scaled first would divide them twice.
const CCPoint kAlertButtonPos[3] = {
    CCPoint(640 - 100, 384 - 55),  // left
    CCPoint(640 + 100, 384 - 55),  // right
    CCPoint(640, 384 - 55),        // centre
};

namespace {

const char* const kAlertSheet = "AlertMessageLayer.plist";
const char* const kAlertFont = "AppleGothic";
const int kAlertZOrder = 60000;
// Lower numbers are served earlier in cocos2d-x, so the box comes ahead of ordinary menus, which
// wait at -128.
const int kAlertTouchPriority = -1280;
const int kNoFace = 3;

float ScaleFactor() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

CCPoint Scaled(float x, float y) { return CCPoint(x / ScaleFactor(), y / ScaleFactor()); }

}  // namespace

AlertMessageLayer::AlertMessageLayer(CCNode* pOwner, int nFace)
    : GameLayer(pOwner), m_nFace(nFace), m_pBackground(nullptr), m_pMessageLabel(nullptr), m_nRollIndex(0) {
    setZOrder(kAlertZOrder);
    LoadSpriteSheet(kAlertSheet, kCCTexture2DPixelFormat_RGBA8888);
}

AlertMessageLayer::~AlertMessageLayer() {
    CC_SAFE_RELEASE(m_pHeldTarget);
    UnloadSpriteSheet(kAlertSheet);
}

// Menu items keep a plain pointer to their target, so this reference is what stops it from being
// freed under a button. The destructor gives it back.
void AlertMessageLayer::HoldTarget(CCObject* pTarget) {
    if (pTarget == this || pTarget == m_pHeldTarget) return;  // the box itself is no hold
    CC_SAFE_RETAIN(pTarget);
    CC_SAFE_RELEASE(m_pHeldTarget);
    m_pHeldTarget = pTarget;
}

void AlertMessageLayer::onEnter() {
    GameLayer::onEnter();
    setTouchEnabled(true);
}

void AlertMessageLayer::onExit() { GameLayer::onExit(); }

// Returning true claims the touch, so nothing behind the box receives it; as ccTouchEnded does
// nothing, a tap beside the buttons leaves the box open.
bool AlertMessageLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return true; }

void AlertMessageLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

void AlertMessageLayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kAlertTouchPriority);
}

// ---- Show operations -------------------------------------------------------------------------

AlertMessageLayer* AlertMessageLayer::Show(CCNode* pOwner, const char* pszText, int nFace, CCObject* pTarget,
                                           SEL_MenuHandler pfnConfirm, SEL_MenuHandler pfnCancel, bool bConfirmLeft) {
    if (pOwner == nullptr) return nullptr;
    // This must precede the constructor, which already attaches the new box to the owner: a later
    // sweep would remove that one too.
    RemoveAlertMessageLayers(pOwner);
    AlertMessageLayer* pBox = new AlertMessageLayer(pOwner, nFace);
    pBox->init();
    // Gives the reference from new to the autorelease pool; after that the owner's child list
    // keeps the box alive.
    pBox->autorelease();
    // The box joined a running owner before its own onEnter existed: enter it now.
    pBox->onEnter();
    pBox->HoldTarget(pTarget);
    // Without a target the box answers its own selectors. HoldTarget above still receives the
    // null, so no self-reference arises.
    pBox->SetMessage(pszText, nullptr, nullptr, pTarget ? pTarget : pBox, pfnConfirm, pfnCancel, bConfirmLeft);
    return pBox;
}

AlertMessageLayer* AlertMessageLayer::ShowOnRunningScene(const char* pszText, int nFace) {
    // Target null: the box's own confirm closes every box of the scene.
    return Show(CCDirector::sharedDirector()->getRunningScene(), pszText, nFace, nullptr,
                menu_selector(GameLayer::OnAlertConfirm), nullptr, true);
}

AlertMessageLayer* AlertMessageLayer::ShowMessage(GameLayer* pTarget, const char* pszText, int nFace) {
    if (pTarget == nullptr) return nullptr;
    return Show(pTarget->m_pOwner, pszText, nFace, pTarget, menu_selector(GameLayer::OnAlertConfirm), nullptr, true);
}

AlertMessageLayer* AlertMessageLayer::ShowConfirm(GameLayer* pTarget, const char* pszText, SEL_MenuHandler pfnConfirm,
                                                  int nFace) {
    if (pTarget == nullptr) return nullptr;
    return Show(pTarget->m_pOwner, pszText, nFace, pTarget, pfnConfirm, nullptr, true);
}

AlertMessageLayer* AlertMessageLayer::ShowQuestion(GameLayer* pTarget, const char* pszText,
                                                   SEL_MenuHandler pfnConfirm, int nFace, bool bConfirmLeft) {
    return ShowQuestionEx(pTarget, pszText, pfnConfirm, menu_selector(GameLayer::OnAlertCancel), nFace, bConfirmLeft);
}

AlertMessageLayer* AlertMessageLayer::ShowQuestionEx(GameLayer* pTarget, const char* pszText,
                                                     SEL_MenuHandler pfnConfirm, SEL_MenuHandler pfnCancel, int nFace,
                                                     bool bConfirmLeft) {
    if (pTarget == nullptr) return nullptr;
    return Show(pTarget->m_pOwner, pszText, nFace, pTarget, pfnConfirm, pfnCancel, bConfirmLeft);
}

// ---- Content ---------------------------------------------------------------------------------

void AlertMessageLayer::SetMessage(const char* pszText1, const char* pszText2, const char* pszText3,
                                   CCObject* pTarget, SEL_MenuHandler pfnConfirm, SEL_MenuHandler pfnCancel,
                                   bool bConfirmLeft) {
    m_vecMessages.clear();
    addChild(CCLayerColor::create(ccc4(0, 0, 0, 150)));
    // Null texts are skipped and the rest close up: texts 1 and 3 alone land at indexes 0 and 1.
    for (const char* pszText : {pszText1, pszText2, pszText3}) {
        if (pszText != nullptr) m_vecMessages.push_back(pszText);
    }

    if (pfnConfirm == nullptr && pfnCancel == nullptr) {
        LayoutRolling();
        return;
    }
    LayoutMessage();
    if (pfnConfirm != nullptr && pfnCancel != nullptr) {
        // With bConfirmLeft, confirm sits at (540, 329) and cancel at (740, 329); otherwise they
        // trade places.
        AddButton(true, kAlertButtonPos[bConfirmLeft ? 0 : 1], pTarget, pfnConfirm);
        AddButton(false, kAlertButtonPos[bConfirmLeft ? 1 : 0], pTarget, pfnCancel);
    } else if (pfnConfirm != nullptr) {
        AddButton(true, kAlertButtonPos[2], pTarget, pfnConfirm);
    } else {
        AddButton(false, kAlertButtonPos[2], pTarget, pfnCancel);
    }
}

// Runs first in both layouts, because LayoutMessage measures the text against m_pBackground and
// later children draw above it.
void AlertMessageLayer::AddBackground() {
    m_pBackground = CCSprite::createWithSpriteFrameName("AlertMessageLayerBack.png");
    m_pBackground->setPosition(Scaled(640, 384));
    addChild(m_pBackground);
    if (m_nFace != kNoFace) {
        char szFace[64];
        std::snprintf(szFace, sizeof(szFace), "AlertMessageLayer_Face_%d.png", m_nFace);
        CCSprite* pFace = CCSprite::createWithSpriteFrameName(szFace);
        pFace->setPosition(Scaled(640 - 233, 384 + 35));
        addChild(pFace);
    }
}

void AlertMessageLayer::LayoutMessage() {
    AddBackground();
    if (m_vecMessages.empty()) return;

    const bool bFace = m_nFace != kNoFace;
    const float fs = 30 / ScaleFactor();
    const char* pszText = m_vecMessages[0].c_str();

    // The text's width on one line decides between one, two and three lines.
    const float w = CCLabelTTF::create(pszText, kAlertFont, fs)->getContentSize().width;
    // For a 600-point background at scale factor 1, fs is 30 and L is 600 - 70 - 60 = 470, or 410
    // beside a face. Beside that face a 400-point text takes one line, 800 points count as two,
    // anything above 820 as three. The 60 points given up to a face, with the 30-point shift of x,
    // keep the text's right edge where it was.
    float L = m_pBackground->getContentSize().width - 70 - 2 * fs - (bFace ? 60 : 0);
    if (L < fs) L = fs;  // a background narrower than its margins still gets a line
    const float H = 3 * fs;

    const CCPoint M = Scaled(640, 384 + 45);
    const float x = bFace ? M.x + 30 : M.x;
    float y;
    CCTextAlignment eAlign;
    // The label is three lines high in each case, with its text at the top. Lowering it by one
    // line for a single line, or half a line for two, brings the written part back to the height
    // of M.
    if (w <= L) {
        eAlign = kCCTextAlignmentCenter;
        y = M.y - fs;
    } else if (w <= 2 * L) {
        eAlign = kCCTextAlignmentLeft;
        y = M.y - fs / 2;
    } else {
        eAlign = kCCTextAlignmentLeft;
        y = M.y;
    }
    m_pMessageLabel = CCLabelTTF::create(pszText, kAlertFont, fs, CCSize(L, H), eAlign);
    m_pMessageLabel->setColor(ccc3(0, 0, 0));
    m_pMessageLabel->setPosition(CCPoint(x, y));
    addChild(m_pMessageLabel);
}

void AlertMessageLayer::LayoutRolling() {
    AddBackground();
    m_pMessageLabel = CCLabelTTF::create("", kAlertFont, 24 / ScaleFactor());
    m_pMessageLabel->setPosition(Scaled(640, 384 + 45));
    m_pMessageLabel->setAnchorPoint(CCPoint(0.5f, 0.5f));
    addChild(m_pMessageLabel);
    m_nRollIndex = 0;
    schedule(schedule_selector(AlertMessageLayer::NextMessageLine), 0.5f);
}

void AlertMessageLayer::NextMessageLine(float dt) {
    if (m_nRollIndex < m_vecMessages.size()) {
        m_pMessageLabel->setString(m_vecMessages[m_nRollIndex].c_str());
        ++m_nRollIndex;
    }
    // Wrapping here keeps the index valid for the next tick: three texts give 0, 1, 2, 0. With no
    // texts the label stays blank.
    if (m_nRollIndex >= m_vecMessages.size()) m_nRollIndex = 0;
}

void AlertMessageLayer::AddButton(bool bConfirm, const CCPoint& pos, CCObject* pTarget, SEL_MenuHandler pfnSelector) {
    CCMenu* pMenu = bConfirm ? CreateMenuButton("AlertMessageLayerConfirm1.png", "AlertMessageLayerConfirm2.png", pos,
                                                pTarget, pfnSelector, -1)
                             : CreateMenuButton("AlertMessageLayerCancel1.png", "AlertMessageLayerCancel2.png", pos,
                                                pTarget, pfnSelector, -1);
    if (pMenu == nullptr) return;
    // At the menu default of -128 the box would claim the touch first and the button would not
    // hear it.
    pMenu->setTouchPriority(kAlertTouchPriority);
    addChild(pMenu);
}

// ---- Free functions ---------------------------------------------------------------------------

void RemoveAlertMessageLayers(CCNode* pNode) {
    if (pNode == nullptr || pNode->getChildren() == nullptr) return;
    // Collect first: removing changes the child list.
    std::vector<AlertMessageLayer*> boxes;
    CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        if (AlertMessageLayer* pBox = dynamic_cast<AlertMessageLayer*>(pChildren->objectAtIndex(i))) boxes.push_back(pBox);
    }
    for (AlertMessageLayer* pBox : boxes) pNode->removeChild(pBox, true);
}

// pos is the left end of the text at mid-height and is used as given, unlike button positions,
// which are divided by the scale factor.
void AddTextLabel(CCNode* pParent, const char* pszText, ccColor3B color, const CCPoint& pos) {
    if (pParent == nullptr) return;
    CCLabelTTF* pLabel = CCLabelTTF::create(pszText ? pszText : "", "Arial", 30 / ScaleFactor());
    pLabel->setAnchorPoint(CCPoint(0, 0.5f));
    pLabel->setColor(color);
    pLabel->setPosition(pos);
    pParent->addChild(pLabel);
}
