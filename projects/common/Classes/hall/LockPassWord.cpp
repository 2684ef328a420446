#include "LockPassWord.h"

#include <cstring>
#include <string>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "CursorTextField.h"
#include "LoadLayer.h"

USING_NS_CC;

namespace {

const int kTouchPriority = -256;
const int kMaxPasswordChars = 13;

CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

}  // namespace

LockPassWord::LockPassWord(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pConfirmMenu(nullptr),
      m_pCancelMenu(nullptr),
      m_pPassEdit(nullptr),
      m_nChairID(0xFFFF),
      m_nTableID(0xFFFF) {
    std::memset(m_szPassword, 0, sizeof(m_szPassword));
}

LockPassWord* LockPassWord::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new LockPassWord(pOwner));
}

CCMenu* LockPassWord::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strName = pszName;
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(LockPassWord::OnMenuClick), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kTouchPriority);
    return pMenu;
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

    m_pPassEdit = CursorTextField::create("请输入桌子密码", "Arial", 280, 30);
    if (m_pPassEdit == nullptr) return false;
    m_pPassEdit->SetInputMode(CursorTextField::kInputAlnum);
    m_pPassEdit->setPosition(Scaled(665, 380));
    m_pPassEdit->SetMaxLength(kMaxPasswordChars);
    m_pPassEdit->setColorSpaceHolder(ccc3(255, 0, 0));
    m_pPassEdit->setColor(ccc3(255, 255, 255));
    m_pPassEdit->SetTouchInput(true);
    addChild(m_pPassEdit);
    return true;
}

void LockPassWord::SetTableChair(WORD wTableID, WORD wChairID) {
    m_nTableID = wTableID;
    m_nChairID = wChairID;
}

void LockPassWord::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

void LockPassWord::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    switch (pNode->getTag()) {
        case kConfirmTag:
            std::memset(m_szPassword, 0, sizeof(m_szPassword));
            std::strncpy(m_szPassword, m_pPassEdit->GetInputText(), sizeof(m_szPassword) - 1);
            // The password goes as typed; an empty one asks for nothing.
            if (m_szPassword[0] != '\0') {
                LoadLayer::Show(m_pOwner);
                ClientSocketSink::GetInstance()->SendSitDownWithPassword(m_szPassword, static_cast<WORD>(m_nTableID),
                                                                         static_cast<WORD>(m_nChairID));
            }
            removeFromParentAndCleanup(true);
            break;
        case kCancelTag: removeFromParentAndCleanup(true); break;
        default: break;
    }
}
