#include "TableLock.h"

#include <cstring>
#include <string>

#include "CommonFunction.h"
#include "CursorTextField.h"
#include "GlobalUnits.h"

USING_NS_CC;

namespace {

const int kTouchPriority = -256;
const int kMaxPasswordChars = 13;

CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

}  // namespace

TableLock::TableLock(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pLockOnMenu(nullptr),
      m_pLockOffMenu(nullptr),
      m_pConfirmMenu(nullptr),
      m_pCancelMenu(nullptr),
      m_bLockOn(false),
      m_pPassEdit(nullptr) {}

TableLock* TableLock::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new TableLock(pOwner));
}

CCMenu* TableLock::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strName = pszName;
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(TableLock::OnMenuClick), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kTouchPriority);
    return pMenu;
}

bool TableLock::init() {
    if (!CCLayer::init()) return false;
    setZOrder(10);
    setTouchEnabled(true);

    CCSprite* pBackground = CCSprite::createWithSpriteFrameName("Bank_Set_Exit_Rock_bg.png");
    const CCPoint centre = Scaled(640, 384);
    pBackground->setPosition(CCPoint(centre.x, centre.y + 30));
    addChild(pBackground);
    CCSprite* pTitle = CCSprite::createWithSpriteFrameName("TableLockTitle.png");
    pTitle->setPosition(CCPoint(650, 610));
    addChild(pTitle);
    CCSprite* pPanel = CCSprite::createWithSpriteFrameName("TableLockBack.png");
    pPanel->setPosition(CCPoint(650, 410));
    addChild(pPanel);

    m_pLockOnMenu = MakeButton("TableLock", Scaled(540, 460), kLockOnTag);
    m_pLockOffMenu = MakeButton("TableLock1", Scaled(540, 460), kLockOffTag);
    if (m_pLockOnMenu == nullptr || m_pLockOffMenu == nullptr) return false;
    addChild(m_pLockOnMenu, 3);
    addChild(m_pLockOffMenu, 3);
    ShowLock(false);

    // Confirm and cancel stand on the dialog's background, at the foot of the panel.
    m_pConfirmMenu = MakeButton("bt_confrim", Scaled(490, 70), kConfirmTag);
    m_pCancelMenu = MakeButton("bt_cancel", Scaled(250, 70), kCancelTag);
    if (m_pConfirmMenu == nullptr || m_pCancelMenu == nullptr) return false;
    pBackground->addChild(m_pConfirmMenu);
    pBackground->addChild(m_pCancelMenu);

    m_pPassEdit = CursorTextField::create("请输入锁桌密码", "Arial", 280, 30);
    if (m_pPassEdit == nullptr) return false;
    m_pPassEdit->SetInputMode(CursorTextField::kInputAlnum);
    m_pPassEdit->setPosition(Scaled(615, 350));
    m_pPassEdit->SetMaxLength(kMaxPasswordChars);
    m_pPassEdit->setColorSpaceHolder(ccc3(255, 0, 0));
    m_pPassEdit->setColor(ccc3(255, 255, 255));
    m_pPassEdit->SetTouchInput(true);
    const GlobalUnits& g = g_GlobalUnits;
    const std::string strStored(g.m_szTablePass, strnlen(g.m_szTablePass, sizeof(g.m_szTablePass)));
    m_pPassEdit->SetInputText(strStored.c_str());
    if (!strStored.empty()) ShowLock(true);
    addChild(m_pPassEdit);
    return true;
}

void TableLock::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

void TableLock::ShowLock(bool bOn) {
    m_pLockOnMenu->setVisible(bOn);
    m_pLockOffMenu->setVisible(!bOn);
    m_bLockOn = bOn;
}

void TableLock::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    char* pszStored = g_GlobalUnits.m_szTablePass;
    const size_t nStored = sizeof(g_GlobalUnits.m_szTablePass);
    switch (pNode->getTag()) {
        case kLockOnTag: ShowLock(false); break;
        case kLockOffTag: ShowLock(true); break;
        case kConfirmTag:
            std::memset(pszStored, 0, nStored);
            if (m_bLockOn) std::strncpy(pszStored, m_pPassEdit->GetInputText(), nStored - 1);
            removeFromParentAndCleanup(true);
            break;
        case kCancelTag: removeFromParentAndCleanup(true); break;
        default: break;
    }
}
