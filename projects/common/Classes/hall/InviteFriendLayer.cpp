/*
 * Shows a dialog with an invitation for one friend and sends that text to the friend's phone
 * number. InviteText composes the wording for both the label and the message, so the player sees
 * what will be sent. The dim layer belongs to the owner, not to the dialog, so onEnter and onExit
 * have to add and remove it as a pair. The number is checked only when the invite button is
 * tapped.
 */
#include "InviteFriendLayer.h"

#include <cstring>

#include "AlertMessageLayer.h"
#include "GlobalUnits.h"
#include "OrderNum.h"
#include "PayManager.h"
#include "ResourceNames.h"

USING_NS_CC;

const char kInviteText[] = "和我一起玩《街机青锋录》吧！一夜暴富等你来玩！能下分！超给力！地址：\n";

namespace {

const int kDimTag = 10000;
const int kInviteTag = 0;
const int kTouchPriority = -257;
const int kMenuPriority = -258;
const char kDownloadPath[] = "/download";

const char* const kMobilePrefixes[] = {"134", "135", "136", "137", "138", "139", "187", "188", "182", "183",
                                       "147", "150", "151", "152", "157", "158", "159", "180", "181", "189",
                                       "133", "153", "130", "131", "132", "155", "156", "186"};

CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

// Copies a fixed-size field and stops at the array's end if no terminator is found.
template <std::size_t N>
std::string FieldText(const char (&szField)[N]) {
    return std::string(szField, strnlen(szField, N));
}

}  // namespace

InviteFriendLayer* InviteFriendLayer::create(CCNode* pOwner) { return FinishCreate(new InviteFriendLayer(pOwner)); }

void InviteFriendLayer::TrimText(std::string& strText) {
    std::string::size_type nPos;
    while ((nPos = strText.find('\n')) != std::string::npos) strText.erase(nPos, 1);
}

bool InviteFriendLayer::IsMobileNumber(const std::string& strPhone) {
    // The length test comes first, so an empty or short number fails before its prefix is
    // compared. Eleven characters starting with 138 pass; with 170 they fail.
    if (strPhone.size() != 11) return false;
    for (const char* pszPrefix : kMobilePrefixes)
        if (strPhone.compare(0, 3, pszPrefix) == 0) return true;
    return false;
}

std::string InviteFriendLayer::InviteText() const {
    std::string strText = m_pInviteItem != nullptr ? FieldText(m_pInviteItem->szName) : std::string();
    // Only the name is trimmed. Doing it after joining would also remove the line break that
    // kInviteText puts before the address.
    TrimText(strText);
    return strText + kInviteText + COrderNum::GetWebHostBase() + kDownloadPath;
}

void InviteFriendLayer::onEnter() {
    ReelUILayer::onEnter();
    // Added to the owner at order 0, with the dialog raised to 1 on the next line, so it darkens
    // what is behind and not the dialog itself.
    m_pOwner->addChild(CCLayerColor::create(ccc4(0, 0, 0, 150)), 0, kDimTag);
    setZOrder(1);
    CCSprite* pBack = CCSprite::createWithSpriteFrameName("invite_friend_dialog_bg.png");
    pBack->setPosition(CCPoint(640, 384));
    addChild(pBack);
    const std::string strText = "    " + InviteText();
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", 26, CCSize(632, 210), kCCTextAlignmentLeft);
    pLabel->setColor(ccc3(0, 0, 0));
    pLabel->setAnchorPoint(CCPoint(0, 0));
    pLabel->setPosition(Scaled(324, 271));
    addChild(pLabel);
    ShowButtonByTag(kInviteTag, Scaled(640, 215), nullptr);
    setTouchEnabled(true);
}

void InviteFriendLayer::onExit() {
    // The dim layer is no child of this dialog and would stay on the owner without this.
    m_pOwner->removeChildByTag(kDimTag, true);
    ReelUILayer::onExit();
}

// A dialog that is not visible does not claim the touch.
bool InviteFriendLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return isVisible(); }

void InviteFriendLayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

CCMenu* InviteFriendLayer::CreateButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = GameUILayer::CreateButton(strName, pos, nTag);
    // One below the layer's -257, so the button hears a tap before the dialog does.
    if (pMenu != nullptr) pMenu->setTouchPriority(kMenuPriority);
    return pMenu;
}

void InviteFriendLayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    if (pNode->getTag() == kReelCloseButtonTag) {
        ReelUILayer::OnButton(pSender);  // the dialog is gone after this
        return;
    }
    // Ignores taps while the dialog is hidden, as well as any tag other than the invite button's.
    if (IsHidden() || !isVisible() || pNode->getTag() != kInviteTag) return;
    CloseLayer();
    const std::string strPhone = m_pInviteItem != nullptr ? FieldText(m_pInviteItem->szPhone) : std::string();
    // The dialog closes in both cases; a number that fails the check brings an alert and nothing
    // is sent.
    if (IsMobileNumber(strPhone))
        CPayManager::getInstance()->SendInviteText(strPhone, InviteText());
    else
        AlertMessageLayer::ShowOnRunningScene("您发送的手机号码有误，邀请失败了...", 0);
}

std::string InviteFriendLayer::GetButtonName(int nIndex) { return nIndex == 0 ? kInviteName[0] : std::string(); }
