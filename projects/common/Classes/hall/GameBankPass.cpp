/*
 * Builds a modal password prompt over its owner and turns Confirm into a check request to the
 * lobby. init lays out the artwork, the two buttons and the masked edit, and OnMenuClick later
 * reads that edit. On Confirm the digest is stored in the global state before the request is sent,
 * and the dialog closes only after that. Cancel closes it with nothing sent.
 */
#include "GameBankPass.h"

#include <cstring>

#include "CommonFunction.h"
#include "CursorTextField.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"
#include "NetCommands.h"

USING_NS_CC;

namespace {

// The dispatcher serves lower values first. The buttons must stay below the dialog's own value,
// because the dialog claims every touch that reaches it.
const int kTouchPriority = -256;
const int kMenuPriority = -257;
const int kMaxPasswordChars = 16;

// Converts by the content scale factor: with a factor of 2, (640, 384) becomes (320, 192). Only
// the background and the edit go through it; button positions are passed on as written.
CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

}  // namespace

GameBankPass::GameBankPass(CCNode* pOwner) : GameLayer(pOwner), m_pPassEdit(nullptr) {}

// Clears the hall's pointer only while it still names this dialog, so a newer dialog registered
// there is left alone.
GameBankPass::~GameBankPass() {
    LobbyLayer* pHall = CLobbyViewManager::getInstance()->GetLobbyLayer();
    if (pHall != nullptr && pHall->m_pBankPass == this) pHall->m_pBankPass = nullptr;
}

GameBankPass* GameBankPass::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameBankPass(pOwner));
}

CCMenu* GameBankPass::MakeButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(GameBankPass::OnMenuClick), nTag);
    // A CCMenu starts at priority -128, which is served after the dialog's -256; left there, the
    // button would never see a touch.
    if (pMenu != nullptr) pMenu->setTouchPriority(kMenuPriority);
    return pMenu;
}

bool GameBankPass::init() {
    if (!CCLayer::init()) return false;
    setZOrder(10);
    addChild(CCLayerColor::create(ccc4(0, 0, 0, 150)), 0, kDimTag);

    if (CCSprite* pBack = CCSprite::createWithSpriteFrameName("Bank_Set_Exit_Rock_bg.png")) {
        const CCPoint centre = Scaled(640, 384);
        // The 30 is added after scaling: with a factor of 1 the background sits at (640, 414).
        pBack->setPosition(CCPoint(centre.x, centre.y + 30));
        addChild(pBack);
        // Placed from the background's lower-left corner.
        const struct {
            const char* pszFrame;
            CCPoint pos;
        } parts[] = {{"BankEnterTitle.png", CCPoint(370, 450)}, {"BankEnterBack.png", CCPoint(370, 240)}};
        for (const auto& part : parts) {
            if (CCSprite* pPart = CCSprite::createWithSpriteFrameName(part.pszFrame)) {
                pPart->setPosition(part.pos);
                pBack->addChild(pPart);
            }
        }
    }
    if (CCMenu* pConfirm = MakeButton("bt_confrim", CCPoint(770, 240), kConfirmTag)) addChild(pConfirm, 0, kConfirmTag);
    if (CCMenu* pCancel = MakeButton("bt_cancel", CCPoint(510, 240), kCancelTag)) addChild(pCancel, 0, kCancelTag);

    m_pPassEdit = CursorTextField::create("请输入银行密码", "Arial", 420, 35);
    // Failing here lets OnMenuClick use the edit without a null check.
    if (m_pPassEdit == nullptr) return false;
    m_pPassEdit->SetInputMode(CursorTextField::kInputAlnum);
    m_pPassEdit->setPosition(Scaled(425, 360));
    m_pPassEdit->SetPasswordMode(true);
    m_pPassEdit->setColorSpaceHolder(ccc3(255, 0, 0));
    m_pPassEdit->setColor(ccc3(255, 255, 255));
    m_pPassEdit->SetMaxLength(kMaxPasswordChars);
    addChild(m_pPassEdit);

    setTouchEnabled(true);
    return true;
}

void GameBankPass::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

void GameBankPass::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    switch (pNode->getTag()) {
        case kConfirmTag: {
            PlayEffect("buttonMusic");
            // Wiped before the lobby is tried, so a failed attempt leaves no digest from an
            // earlier one.
            std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
            // Without the lobby the password can't be checked: the dialog stays for another try.
            if (!LobbyLayer::ReachLobby(this)) break;
            CMD_GP_VerifyInsurePass Request;
            BuildVerifyInsurePass(Request, g_GlobalUnits.GetUserID(), m_pPassEdit->GetInputText());
            // The digest waits here for the lobby's answer, which makes it the bank password.
            std::memcpy(g_GlobalUnits.m_szBankPass, Request.szPassMD5, sizeof(Request.szPassMD5));
            // The copy is sized by the request's field, so the global buffer must be at least that
            // long; its last byte is then forced to zero to end the string.
            g_GlobalUnits.m_szBankPass[sizeof(g_GlobalUnits.m_szBankPass) - 1] = '\0';
            LobbySocketSink::GetTcpSocket()->SendData(MAINID_GP_USER_SERVICE, SUBID_GP_CHECK_BANK_PASS, &Request,
                                                      sizeof(Request));
            // Has to come last: removal from the owner can destroy the dialog, so no member may be
            // touched afterwards.
            Close();
            break;
        }
        case kCancelTag:
            PlayEffect("buttonMusic");
            Close();
            break;
        default: break;
    }
}

void GameBankPass::Close() { m_pOwner->removeChild(this, true); }
