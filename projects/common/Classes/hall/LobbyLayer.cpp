#include "LobbyLayer.h"

#include <cstdio>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"

USING_NS_CC;

namespace {

// Tags of the hall layer's children.
const int kInfoBarTag = 1;
const int kShopButtonTag = 2;
const int kRankButtonTag = 3;
const int kBankButtonTag = 4;
const int kFreeGoldButtonTag = 8;
const int kServiceButtonTag = 9;
const int kAgentButtonTag = 17;
const int kCircleTag = 1000;
const int kGoldLabelTag = 2003;

// The page the version-too-low box opens.
const char* const kDownloadUrl = "http://127.0.0.1/download";

}  // namespace

LobbyLayer::LobbyLayer(CCNode* pOwner)
    : GameLayer(pOwner), m_pGameBank(nullptr), m_pGoldLabel(nullptr), m_nCircleTag(kCircleTag) {}

LobbyLayer::~LobbyLayer() {
    // The navigation controller must not keep a hall that is gone.
    if (CLobbyViewManager::getInstance()->GetLobbyLayer() == this) CLobbyViewManager::getInstance()->SetLobbyLayer(nullptr);
}

LobbyLayer* LobbyLayer::create(CCNode* pOwner) { return FinishCreate(new LobbyLayer(pOwner)); }

bool LobbyLayer::init() {
    if (!CCLayer::init()) return false;
    setZOrder(1);
    StopBackMusic();
    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("DaTing/datingui2.plist", kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("ui_view.plist", kCCTexture2DPixelFormat_RGBA8888);

    CCSprite* pInfoBar = CCSprite::create("DaTing/DaTingTop.jpg");
    pInfoBar->setAnchorPoint(CCPoint(0, 0));
    pInfoBar->setPosition(CCPoint(0, 0));
    addChild(pInfoBar, 0, kInfoBarTag);

    m_nCircleTag = kCircleTag;
    setTouchEnabled(true);
    BuildTopBar();
    CLobbyViewManager::getInstance()->SetLobbyLayer(this);

    // Created last, so it lies above the hall and takes every touch until the logon.
    LoginLayer::create(m_pOwner);
    return true;
}

void LobbyLayer::onExit() {
    GameLayer::onExit();
    UnloadSpriteSheet("ui_view.plist");
    UnloadSpriteSheet("DaTing/datingui.plist");
    UnloadSpriteSheet("DaTing/datingui2.plist");
}

bool LobbyLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return true; }

void LobbyLayer::OnAlertConfirm(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void LobbyLayer::OnAlertCancel(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

CCMenu* LobbyLayer::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strNormal = std::string(pszName) + "_normal.png";
    const std::string strClick = std::string(pszName) + "_click.png";
    CCMenu* pMenu = CreateMenuButton(strNormal.c_str(), strClick.c_str(), pos, this,
                                     menu_selector(LobbyLayer::OnButtonClick), nTag);
    if (pMenu != nullptr) addChild(pMenu, 0, nTag);
    return pMenu;
}

void LobbyLayer::BuildTopBar() {
    MakeButton("addSend", CCPoint(510, 62), kBankButtonTag);
    MakeButton("addMoney", CCPoint(650, 62), kShopButtonTag);
    MakeButton("AddRank", CCPoint(790, 62), kRankButtonTag);
    MakeButton("freecoin", CCPoint(930, 62), kFreeGoldButtonTag);
    MakeButton("CopyID", CCPoint(1070, 62), kAgentButtonTag);
    MakeButton("function_service", CCPoint(1210, 62), kServiceButtonTag);
}

void LobbyLayer::OnButtonClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr || !pNode->isVisible()) return;
    switch (pNode->getTag()) {
        case kShopButtonTag: ShowShop(); break;
        case kRankButtonTag: ShowRank(); break;
        case kBankButtonTag:
            if (g_GlobalUnits.m_bBankUnlocked) ShowBank();
            break;
        default: break;
    }
}

// ---- Operations for the rest of the system ---------------------------------------------------

void LobbyLayer::OnLogonSuccess() { OnUserInfoChanged(); }

void LobbyLayer::OnLogonExtra1() {}

void LobbyLayer::OnLogonExtra2(bool bValue) {}

void LobbyLayer::ShowVersionTooLow(int nCode) {
    AlertMessageLayer::ShowConfirm(this, "您的版本太低，请重新下载！", menu_selector(LobbyLayer::OnDownloadConfirm), 1);
}

void LobbyLayer::OnDownloadConfirm(CCObject* pSender) { CCApplication::sharedApplication()->OpenURL(kDownloadUrl); }

void LobbyLayer::SetFunctionVisible(bool bVisible) {
    g_GlobalUnits.m_bFunctionVisible = bVisible;
    for (const int nTag : {kRankButtonTag, kFreeGoldButtonTag, kAgentButtonTag, kServiceButtonTag}) {
        if (CCNode* pNode = getChildByTag(nTag)) pNode->setVisible(bVisible);
    }
    if (getChildByTag(kFreeGoldButtonTag) != nullptr) {
        if (CCNode* pCircle = getChildByTag(m_nCircleTag)) pCircle->setVisible(bVisible);
    }
}

void LobbyLayer::UpdateGoldText(bool bValue) {
    if (m_pGoldLabel == nullptr) return;
    char szGold[32];
    FormatThousands(g_GlobalUnits.GetGlobalUserData().lScore, szGold);
    m_pGoldLabel->setString(szGold);
}

void LobbyLayer::OnUserInfoChanged() {
    // The info bar: nickname, game id and bank balance.
    CCNode* pBar = getChildByTag(kInfoBarTag);
    if (pBar == nullptr) return;
    for (const int nTag : {2001, 2002, kGoldLabelTag}) pBar->removeChildByTag(nTag, true);
    const tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
    char szText[64];

    char szNick[sizeof(user.szNickName) + 1] = {};
    std::snprintf(szNick, sizeof(szNick), "%.*s", static_cast<int>(sizeof(user.szNickName)), user.szNickName);
    CCLabelTTF* pNick = CCLabelTTF::create(szNick, "Arial", 28);
    pNick->setAnchorPoint(CCPoint(0, 0.5f));
    pNick->setPosition(CCPoint(200, 101));
    pBar->addChild(pNick, 0, 2001);

    std::snprintf(szText, sizeof(szText), "%u", static_cast<unsigned>(user.dwGameID));
    CCLabelTTF* pGameID = CCLabelTTF::create(szText, "Arial", 26);
    pGameID->setAnchorPoint(CCPoint(0, 0.5f));
    pGameID->setPosition(CCPoint(200, 65));
    pBar->addChild(pGameID, 0, 2002);

    std::snprintf(szText, sizeof(szText), "%lld", static_cast<long long>(user.lBankScore));
    m_pGoldLabel = CCLabelTTF::create(szText, "Arial", 26);
    m_pGoldLabel->setAnchorPoint(CCPoint(0, 0.5f));
    m_pGoldLabel->setPosition(CCPoint(200, 30));
    pBar->addChild(m_pGoldLabel, 0, kGoldLabelTag);
}

void LobbyLayer::OnUserInfoChangedWithEffect() { OnUserInfoChanged(); }

void LobbyLayer::OnSignInSuccess() {}

void LobbyLayer::OnFreeGoldTaskDone() {}

void LobbyLayer::OnSecurityInfoResult(bool bSuccess) {
    g_GlobalUnits.m_bSecurityInfoSet = bSuccess;
    AlertMessageLayer::ShowMessage(this,
                                   bSuccess ? "提交成功，安全资料是找回密码的重要依据，请牢记！"
                                            : "安全资料提交失败，请检查您的网络并重新提交，请联系客服！",
                                   1);
}

void LobbyLayer::SetSecurityInfoFlag(bool bSet) { g_GlobalUnits.m_bSecurityInfoSet = bSet; }

void LobbyLayer::StartKindMarquee() {}

void LobbyLayer::SendNextGameScoreQuery() {}

void LobbyLayer::TransferAllGameScore() {}

void LobbyLayer::SendScoreToGame() {}

void LobbyLayer::ShowFreeGold() {}

void LobbyLayer::ShowRank() {}

void LobbyLayer::ShowBank() { g_GlobalUnits.m_bBankUnlocked = true; }

void LobbyLayer::ShowShop() {}

void LobbyLayer::SendQueryScore() {}

void LobbyLayer::SendScoreRefresh() {}

void LobbyLayer::AddRechargeNotice() {
    tagNoticeItem item = {};
    char szNick[sizeof(g_GlobalUnits.m_UserData.szNickName) + 1] = {};
    std::snprintf(szNick, sizeof(szNick), "%.*s", static_cast<int>(sizeof(g_GlobalUnits.m_UserData.szNickName)),
                  g_GlobalUnits.m_UserData.szNickName);
    std::snprintf(item.szText, sizeof(item.szText), "恭喜玩家： %s 在手机平台充值成功！", szNick);
    item.nShowOnce = 1;
    g_GlobalUnits.m_vecNotice.push_back(item);
}

void LobbyLayer::OnEnterGameTimeout(float dt) {
    unschedule(schedule_selector(LobbyLayer::OnEnterGameTimeout));
    CCNode* pScene = CCDirector::sharedDirector()->getRunningScene();
    if (pScene != nullptr) LoadLayer::Remove(pScene);
    AlertMessageLayer::ShowOnRunningScene("进入游戏失败，请检查您的网络或重新连接。", 1);
}
