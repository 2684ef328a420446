#include "LoginLayer.h"

#include <cstdio>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LocalData.h"
#include "PayManager.h"
#include "SimpleAudioEngine.h"

USING_NS_CC;
using CocosDenshion::SimpleAudioEngine;

LoginLayer* g_pLoginLayer = nullptr;

namespace {

const char* const kLoginSheet = "Login_View_Frame.plist";
const int kVersion = 1000002;

void ShowConnectFailure() {
    if (g_pLoginLayer != nullptr)
        AlertMessageLayer::ShowMessage(g_pLoginLayer, "网络连接失败", 3);
    else
        AlertMessageLayer::ShowOnRunningScene("网络连接失败", 3);
}

}  // namespace

LoginLayer::LoginLayer(CCNode* pOwner)
    : GameLayer(pOwner), m_nLoginPanelTag(10), m_nRegisterPanelTag(11), m_nDropDownTag(12), m_bSavePassword(true) {}

LoginLayer::~LoginLayer() {
    if (g_pLoginLayer == this) g_pLoginLayer = nullptr;
}

LoginLayer* LoginLayer::create(CCNode* pOwner) { return FinishCreate(new LoginLayer(pOwner)); }

bool LoginLayer::init() {
    if (!CCLayer::init()) return false;
    g_pLoginLayer = this;

    SimpleAudioEngine* pAudio = SimpleAudioEngine::sharedEngine();
    pAudio->stopAllEffects();
    pAudio->stopBackgroundMusic();
    g_GlobalUnits.m_fSoundVolume = GetSoundVolume();
    g_GlobalUnits.m_fMusicVolume = GetBackMusicVolume();
    pAudio->setEffectsVolume(g_GlobalUnits.m_fSoundVolume);
    pAudio->setBackgroundMusicVolume(g_GlobalUnits.m_fMusicVolume);

    GameLayer::onEnter();
    setTouchEnabled(true);
    setKeypadEnabled(true);

    g_GlobalUnits.m_bSingleMode = false;
    g_GlobalUnits.m_ServerListManager.ClearServerList();
    g_GlobalUnits.ClearBuyRecords();
    g_GlobalUnits.m_vecMobileItem.clear();

    setZOrder(10);
    LoadSpriteSheet(kLoginSheet, kCCTexture2DPixelFormat_RGBA8888);
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    CCSprite* pBack = CCSprite::create("DaTing/bg_login_view.jpg");
    pBack->setPosition(CCPoint(640 / c, 384 / c));
    addChild(pBack, 0);

    char szVersion[64];
    std::snprintf(szVersion, sizeof(szVersion), "当前版本号：V%d", kVersion);
    CCLabelTTF* pVersion = CCLabelTTF::create(szVersion, "Arial", 40);
    pVersion->setColor(ccc3(116, 216, 250));
    pVersion->setAnchorPoint(CCPoint(0, 0.5f));
    pVersion->setPosition(CCPoint(10, 25));
    addChild(pVersion, 1000);

    LoadAccounts();
    CCSprite* pPanel = CCSprite::createWithSpriteFrameName("login_bg.png");
    pPanel->setPosition(CCPoint(730, 340));
    addChild(pPanel, 0, m_nLoginPanelTag);

    CPayManager::getInstance()->SetCurLayer(this);
    return true;
}

void LoginLayer::onExit() {
    GameLayer::onExit();
    UnloadSpriteSheet(kLoginSheet);
}

void LoginLayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, -256, true);
}

bool LoginLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return true; }

void LoginLayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {}

void LoginLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

void LoginLayer::keyBackClicked() {}

void LoginLayer::keyMenuClicked() {}

void LoginLayer::CloseLogin() {
    if (g_pLoginLayer == this) g_pLoginLayer = nullptr;
    runAction(CCSequence::create(CCScaleTo::create(0.2f, 0.1f), CCRemoveSelf::create(), nullptr));
}

void LoginLayer::SendLogon(const char* pszAccount, const char* pszPassword) { ShowConnectFailure(); }

void LoginLayer::SendRegister(const char* pszAccount, const char* pszPassword, const char* pszNumber) {
    ShowConnectFailure();
}

void LoginLayer::LoadAccounts() {
    std::string strCount;
    GetEncodedString(kUserCountKey, strCount);
    const int nCount = ParseAccountCount(strCount);
    if (nCount < 1 || nCount > 5) return;
    for (int i = 0; i < nCount; ++i) {
        tagAccountInfo account = {};
        GetDataString(account.szAccount, kUserNameKey[i]);
        GetDataPassword(account.szPassword, kPasswordKey[i]);
        account.cbSavePassword = GetDataBool(kSavePasswordKey[i]) ? 1 : 0;
        g_GlobalUnits.m_vecAccount.push_back(account);
    }
}
