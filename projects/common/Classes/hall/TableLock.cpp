/*
 * Edits the stored table password through a check box and a text field. The check box is two menus
 * on the same spot, of which ShowLock shows one and records the state in m_bLockOn. init fills the
 * field from the stored password, and only confirm writes back; cancel just closes the dialog.
 */
#include "TableLock.h"

#include <cstring>
#include <string>

#include "CursorTextField.h"
#include "GlobalUnits.h"

USING_NS_CC;

TableLock::TableLock(CCNode* pOwner)
    : TablePasswordDialog(pOwner), m_pLockOnMenu(nullptr), m_pLockOffMenu(nullptr), m_bLockOn(false) {}

TableLock* TableLock::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new TableLock(pOwner));
}

bool TableLock::init() {
    if (!CCLayer::init()) return false;
    setZOrder(10);
    setTouchEnabled(true);

    CCSprite* pBackground = CCSprite::createWithSpriteFrameName("Bank_Set_Exit_Rock_bg.png");
    const CCPoint centre = Scaled(640, 384);
    // The 30 is added after scaling: at a scale factor of 2 the centre is (320, 192) and the
    // background lands at (320, 222).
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
    // Has to come before ShowLock, which uses both menus without a check.
    if (m_pLockOnMenu == nullptr || m_pLockOffMenu == nullptr) return false;
    addChild(m_pLockOnMenu, 3);
    addChild(m_pLockOffMenu, 3);
    ShowLock(false);

    // Confirm and cancel stand on the dialog's background, at the foot of the panel.
    m_pConfirmMenu = MakeButton("bt_confrim", Scaled(490, 70), kConfirmTag);
    m_pCancelMenu = MakeButton("bt_cancel", Scaled(250, 70), kCancelTag);
    if (m_pConfirmMenu == nullptr || m_pCancelMenu == nullptr) return false;
    // As children of the background, the buttons take their positions from its lower left corner,
    // not from the layer's.
    pBackground->addChild(m_pConfirmMenu);
    pBackground->addChild(m_pCancelMenu);

    m_pPassEdit = MakePassEdit("请输入锁桌密码", Scaled(615, 350));
    if (m_pPassEdit == nullptr) return false;
    const GlobalUnits& g = g_GlobalUnits;
    // strnlen stops at the array's end, so a password filling it without a terminator is not read
    // past.
    const std::string strStored(g.m_szTablePass, strnlen(g.m_szTablePass, sizeof(g.m_szTablePass)));
    m_pPassEdit->SetInputText(strStored.c_str());
    if (!strStored.empty()) ShowLock(true);
    addChild(m_pPassEdit);
    return true;
}

void TableLock::ShowLock(bool bOn) {
    // A hidden CCMenu takes no touches, so of the two overlapping menus only the visible one
    // reacts.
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
            // Clearing everything first means that confirming with the lock off removes the
            // password. With it on, copying at most nStored - 1 characters leaves the last byte
            // zero as terminator. An empty field also stores an empty password, so the next dialog
            // opens with the lock off.
            std::memset(pszStored, 0, nStored);
            if (m_bLockOn) std::strncpy(pszStored, m_pPassEdit->GetInputText(), nStored - 1);
            removeFromParentAndCleanup(true);
            break;
        case kCancelTag: removeFromParentAndCleanup(true); break;
        default: break;
    }
}
