/*
 * Builds the password dialog of a locked table and turns its confirm button into a sit-down
 * request. SetTableChair has to be called between create and the click, since until then both ids
 * hold 0xFFFF. Confirming copies the typed text, puts a loading layer on the owner, sends the
 * request and removes the dialog without waiting for the answer.
 */
#include "LockPassWord.h"

#include <cstring>
#include <string>

#include "ClientSocketSink.h"
#include "CursorTextField.h"
#include "LoadLayer.h"

USING_NS_CC;

LockPassWord::LockPassWord(CCNode* pOwner)
    : TablePasswordDialog(pOwner), m_nChairID(0xFFFF), m_nTableID(0xFFFF) {
    std::memset(m_szPassword, 0, sizeof(m_szPassword));
}

LockPassWord* LockPassWord::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new LockPassWord(pOwner));
}

bool LockPassWord::init() {
    if (!CCLayer::init()) return false;
    setTouchEnabled(true);

    CCSprite* pBackground = CCSprite::createWithSpriteFrameName("TableLockBg.png");
    pBackground->setPosition(CCPoint(700, 400));
    addChild(pBackground);
    CCSprite* pPanel = CCSprite::createWithSpriteFrameName("TableLockBack1.png");
    pPanel->setPosition(CCPoint(700, 400));
    addChild(pPanel);

    // The buttons are placed from the panel's lower-left corner.
    m_pConfirmMenu = MakeButton("bt_confrim", Scaled(400, -46), kConfirmTag);
    m_pCancelMenu = MakeButton("bt_cancel", Scaled(160, -46), kCancelTag);
    if (m_pConfirmMenu == nullptr || m_pCancelMenu == nullptr) return false;
    pPanel->addChild(m_pConfirmMenu);
    pPanel->addChild(m_pCancelMenu);

    m_pPassEdit = MakePassEdit("请输入桌子密码", Scaled(665, 380));
    // The field has to exist for the dialog to open, because OnMenuClick reads it without a null
    // test.
    if (m_pPassEdit == nullptr) return false;
    addChild(m_pPassEdit);
    return true;
}

void LockPassWord::SetTableChair(WORD wTableID, WORD wChairID) {
    m_nTableID = wTableID;
    m_nChairID = wChairID;
}

void LockPassWord::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    switch (pNode->getTag()) {
        case kConfirmTag:
            std::memset(m_szPassword, 0, sizeof(m_szPassword));
            // strncpy writes no final zero when the text fills the limit. Copying at most 32 of
            // the 33 bytes after the memset keeps the last one zero.
            std::strncpy(m_szPassword, m_pPassEdit->GetInputText(), sizeof(m_szPassword) - 1);
            // The password goes as typed; an empty one asks for nothing.
            if (m_szPassword[0] != '\0') {
                // The loading layer goes on the owner, so it outlasts the dialog, which is removed
                // just below.
                LoadLayer::Show(m_pOwner);
                ClientSocketSink::GetInstance()->SendSitDownWithPassword(m_szPassword, static_cast<WORD>(m_nTableID),
                                                                         static_cast<WORD>(m_nChairID));
            }
            // This may destroy the dialog, so no member may be used after it.
            removeFromParentAndCleanup(true);
            break;
        case kCancelTag: removeFromParentAndCleanup(true); break;
        default: break;
    }
}
