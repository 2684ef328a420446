/*
 * Runs the login screen: it resets the session data and sound, shows a login panel filled from the
 * remembered accounts, and swaps it with a registration panel. The buttons all lead to
 * OnMenuClick, whose login and register paths check the fields and go on to SendLogon or
 * SendRegister. These connect to the lobby, send one request and keep the account in
 * g_GlobalUnits.m_LoginAccount. LobbySocketSink holds a pointer to the layer from the end of init
 * until the destructor clears it. Connection callbacks can outlast the screen, so they reach it
 * through g_pLoginLayer and test that for null.
 */
#include "LoginLayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "CursorTextField.h"
#include "DropDownList.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbySocketSink.h"
#include "LocalData.h"
#include "NetCommands.h"
#include "PayManager.h"
#include "SoundManager.h"
#include "WireReader.h"

USING_NS_CC;

// Set in init and cleared by CloseLogin or the destructor, whichever comes first. Code that may
// run later than the screen has to go through this pointer and not keep its own.
LoginLayer* g_pLoginLayer = nullptr;

namespace {

const char* const kLoginSheet = "Login_View_Frame.plist";
// The version the screen shows; the logon request carries the same number.
const int kClientVersion = 1000002;
const int kBubblesTag = 1;
// In cocos2d-x the lower number gets a touch first. The buttons at -257 therefore come ahead of
// the layer at -256, which claims each touch it is offered; with the order reversed the buttons
// would get none.
const int kMenuPriority = -257;
const int kTouchPriority = -256;
const float kPanelScaleTime = 0.5f;
// A registration left without any reply ends after this long.
const float kRegisterTimeout = 10.0f;

const char* const kTextNetworkFailed = "网络连接失败";
const char* const kTextAccountEmpty = "账号为空是无效的哦~~";
const char* const kTextAccountTooLong = "账号太长了，不能超过16个字符";
const char* const kTextLoginPassword = "密码格式不正确，必须是6-20位数字或字母";
const char* const kTextRegisterAccount = "账号必须是6-16个字符";
const char* const kTextRegisterPassword = "密码格式不正确，必须是6-10位数字或字母";

void QuitProcess() { std::exit(0); }

// The device's identifier; none without an application object.
const char* DeviceID() {
    CCApplication* pApp = CCApplication::sharedApplication();
    return pApp != nullptr ? pApp->GetDeviceID() : nullptr;
}

// Turns sheet pixels into points: with a content scale factor of 2, (640, 384) becomes (320, 192).
CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

// A text field of the panels: red placeholder, white text.
CursorTextField* MakeField(CCNode* pParent, const char* pszPlaceholder, const char* pszFont, int nWidth, float fSize,
                           int nMode, int nMaxLength, bool bPassword, const CCPoint& pos) {
    CursorTextField* pField = CursorTextField::create(pszPlaceholder, pszFont, nWidth, fSize);
    if (pField == nullptr) return nullptr;
    pField->setColorSpaceHolder(ccc3(255, 0, 0));
    pField->setColor(ccc3(255, 255, 255));
    pField->SetInputMode(nMode);
    pField->SetMaxLength(nMaxLength);
    pField->SetPasswordMode(bPassword);
    pField->setPosition(pos);
    pParent->addChild(pField);
    return pField;
}

// A remembered text as a string (the record's field may be full).
template <std::size_t N>
std::string FieldText(const char (&szField)[N]) {
    // Without a zero in the array strnlen returns N, so the string takes the whole field and reads
    // nothing beyond it.
    return std::string(szField, strnlen(szField, N));
}

}  // namespace

// Quitting goes through a pointer, so the step can be replaced by one that does not end the
// process.
void (*LoginLayer::s_pfnQuit)() = QuitProcess;

LoginLayer::LoginLayer(CCNode* pOwner)
    : GameLayer(pOwner),
      m_nLoginPanelTag(10),
      m_nRegisterPanelTag(11),
      m_nDropDownTag(12),
      m_bSavePassword(true),
      m_pAccountField(nullptr),
      m_pPasswordField(nullptr),
      m_pRegAccountField(nullptr),
      m_pRegPasswordField(nullptr),
      m_pRegNumberField(nullptr) {}

LoginLayer::~LoginLayer() {
    // Both pointers are cleared only while they still name this object. A newer login layer may
    // have registered before this one is destroyed, and it must stay registered.
    if (g_pLoginLayer == this) g_pLoginLayer = nullptr;
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    if (pLobby->GetLoginLayer() == this) pLobby->SetLoginLayer(nullptr);
}

LoginLayer* LoginLayer::create(CCNode* pOwner) { return FinishCreate(new LoginLayer(pOwner)); }

bool LoginLayer::init() {
    if (!CCLayer::init()) return false;
    g_pLoginLayer = this;

    CSoundManager* pSound = CSoundManager::getInstance();
    pSound->StopAllEffects();
    pSound->StopBackMusic();
    pSound->PreloadEffect("sound/hello");
    pSound->PreloadEffect("sound/room");
    // The stored volumes are kept in g_GlobalUnits as well as given to the sound manager, because
    // other hall code tests m_fSoundVolume before it plays a loop.
    g_GlobalUnits.m_fSoundVolume = GetSoundVolume();
    g_GlobalUnits.m_fMusicVolume = GetBackMusicVolume();
    pSound->SetEffectsVolume(g_GlobalUnits.m_fSoundVolume);
    pSound->SetBackMusicVolume(g_GlobalUnits.m_fMusicVolume);

    // A lobby link left from an earlier login is closed.
    LobbySocketSink::GetInstance()->CloseSocket();

    // The screen swallows touches from the moment it is built. At start-up the owner is not
    // running yet and enters it with the scene, so it must not be entered twice.
    if (getParent() && getParent()->isRunning()) GameLayer::onEnter();
    setTouchEnabled(true);
    setKeypadEnabled(true);

    // Drops what an earlier login left behind, so that the servers, purchase records and mobile
    // items of one account do not show up under the next.
    g_GlobalUnits.m_bSingleMode = false;
    g_GlobalUnits.m_ServerListManager.ClearServerList();
    g_GlobalUnits.ClearBuyRecords();
    g_GlobalUnits.m_vecMobileItem.clear();

    setZOrder(10);
    // Loaded before anything below asks for a sprite frame by name; onExit unloads it again.
    LoadSpriteSheet(kLoginSheet, kCCTexture2DPixelFormat_RGBA8888);
    CCSprite* pBack = CCSprite::create("DaTing/bg_login_view.jpg");
    if (pBack != nullptr) {
        pBack->setPosition(Scaled(640, 384));
        addChild(pBack, 0);
    }
    MakeButton(this, "quitBtn", CCPoint(1210, 60), kLoginQuitButtonTag);
    char szVersion[64];
    std::snprintf(szVersion, sizeof(szVersion), "当前版本号：V%d", kClientVersion);
    CCLabelTTF* pVersion = CCLabelTTF::create(szVersion, "Arial", 40);
    pVersion->setColor(ccc3(116, 216, 250));
    pVersion->setAnchorPoint(CCPoint(0, 0.5f));
    pVersion->setPosition(CCPoint(10, 25));
    // The order of 1000 keeps the version text above the panels, which are added at 0.
    addChild(pVersion, 1000);

    m_nLoginPanelTag = 10;
    m_nRegisterPanelTag = 11;
    m_nDropDownTag = 12;

    if (CCParticleSystemQuad* pBubbles = CCParticleSystemQuad::create("Common/bubble.plist")) {
        pBubbles->setPosition(CCPoint(640, 0));
        addChild(pBubbles, 0, kBubblesTag);
    }
    BuildLoginPanel();

    // Registered only after the panel is built, so a call from the sink finds the fields in place.
    LobbySocketSink::GetInstance()->SetLoginLayer(this);
    CPayManager::getInstance()->SendLoginPlatform();
    return true;
}

void LoginLayer::onExit() {
    GameLayer::onExit();
    UnloadSpriteSheet(kLoginSheet);
}

void LoginLayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

bool LoginLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    // Undoes the input lock that OpenDropDown puts on the password field. It applies only while a
    // login panel exists.
    if (getChildByTag(m_nLoginPanelTag) != nullptr && m_pPasswordField != nullptr)
        m_pPasswordField->SetTouchInput(true);
    // Claimed even when nothing here uses the touch, so it does not go on to whatever lies under
    // the login screen.
    return true;
}

void LoginLayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {}

void LoginLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

// The keypad is enabled in init, but the back key does nothing on this screen; leaving goes
// through the quit button.
void LoginLayer::keyBackClicked() {}

void LoginLayer::keyMenuClicked() {}

bool LoginLayer::onTextFieldInsertText(CCTextFieldTTF* pSender, const char* pszText, int nLen) { return true; }

bool LoginLayer::onTextFieldDeleteBackward(CCTextFieldTTF* pSender, const char* pszDelText, int nLen) {
    return true;
}

// The two frame names come from one stem: "bt_login" gives "bt_login_normal.png" and
// "bt_login_click.png". OnMenuClick later picks its case by the sender's tag, so each button needs
// a tag of its own.
CCMenu* LoginLayer::MakeButton(CCNode* pParent, const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strNormal = std::string(pszName) + "_normal.png";
    const std::string strClick = std::string(pszName) + "_click.png";
    CCMenu* pMenu = CreateMenuButton(strNormal.c_str(), strClick.c_str(), pos, this,
                                     menu_selector(LoginLayer::OnMenuClick), nTag);
    if (pMenu == nullptr) return nullptr;
    pMenu->setTouchPriority(kMenuPriority);
    pParent->addChild(pMenu, 0, nTag);
    return pMenu;
}

// ---- panels ------------------------------------------------------------------------------------

void LoginLayer::BuildLoginPanel() {
    // Has to run before the fields are made, since the first remembered account fills them below.
    LoadAccounts();
    // Keeps a single panel under the tag; getChildByTag returns just one child, so a leftover
    // panel could be animated in place of the new one.
    RemoveChildrenByTag(m_nLoginPanelTag);
    CCSprite* pPanel = CCSprite::createWithSpriteFrameName("login_bg.png");
    pPanel->setPosition(CCPoint(730, 340));
    addChild(pPanel, 0, m_nLoginPanelTag);
    // Starts at a tenth of its size and grows to full size in 0.5 s.
    pPanel->setScale(0.1f);
    pPanel->runAction(CCScaleTo::create(kPanelScaleTime, 1.0f));

    MakeButton(pPanel, "bt_login", CCPoint(365, 120), kLoginButtonTag);
    MakeButton(pPanel, "bt_register", CCPoint(160, 120), kLoginRegisterButtonTag);
    MakeButton(pPanel, "dropbtn", CCPoint(431, 373), kLoginDropButtonTag);

    const std::vector<tagAccountInfo>& accounts = g_GlobalUnits.m_vecAccount;
    // With no remembered account the password is kept by default; otherwise the choice stored with
    // the first account applies.
    m_bSavePassword = accounts.empty() || accounts[0].cbSavePassword == 1;

    // The limit of 18 is wider than the 16 that OnLoginClick accepts, so a name that is too long
    // can be typed and is then answered with a message.
    m_pAccountField = MakeField(pPanel, "请输入账号：", "Arial", 240, 28, CursorTextField::kInputAny, 18, false,
                                Scaled(178, 358));
    m_pPasswordField = MakeField(pPanel, "请输入密码：", "Arial", 280, 30, CursorTextField::kInputAlnum, 20, true,
                                 Scaled(178, 253));
    if (!accounts.empty()) {
        if (m_pAccountField != nullptr) m_pAccountField->SetInputText(FieldText(accounts[0].szAccount).c_str());
        if (m_pPasswordField != nullptr) m_pPasswordField->SetInputText(FieldText(accounts[0].szPassword).c_str());
    }
}

void LoginLayer::BuildRegisterPanel() {
    // ShowLoginPanel only shrinks the registration panel to nothing, so the old one is still a
    // child here. Removing it makes each visit start with an empty form.
    RemoveChildrenByTag(m_nRegisterPanelTag);
    CCSprite* pPanel = CCSprite::createWithSpriteFrameName("register_bg.png");
    pPanel->setPosition(CCPoint(730, 340));
    addChild(pPanel, 0, m_nRegisterPanelTag);
    pPanel->setScale(0.1f);
    pPanel->runAction(CCScaleTo::create(kPanelScaleTime, 1.0f));

    MakeButton(pPanel, "bt_register", CCPoint(365, 120), kRegisterButtonTag);
    MakeButton(pPanel, "bt_Login_cancel", CCPoint(160, 120), kRegisterCancelButtonTag);
    // The three pointers are not retained and belong to the panel. They are replaced right after
    // the old panel is removed, before a click can use them.
    m_pRegAccountField = MakeField(pPanel, "6-16个字符", "AppleGothic", 320, 30, CursorTextField::kInputAlnum, 16,
                                   false, Scaled(170, 370));
    m_pRegPasswordField = MakeField(pPanel, "6-10位数字或字母", "AppleGothic", 320, 30, CursorTextField::kInputAlnum,
                                    16, true, Scaled(170, 300));
    m_pRegNumberField = MakeField(pPanel, "（可不填）", "AppleGothic", 320, 30, CursorTextField::kInputDigits, 10,
                                  false, Scaled(170, 225));
}

void LoginLayer::ShowRegisterPanel() {
    // The login panel is shrunk to zero and not removed, so its fields keep their text and
    // ShowLoginPanel can grow it back.
    if (CCNode* pLogin = getChildByTag(m_nLoginPanelTag)) {
        // Ends a scaling still in progress. Two at once would both set the scale, and the last to
        // finish would decide the size.
        pLogin->stopAllActions();
        pLogin->setScale(1.0f);
        pLogin->runAction(CCScaleTo::create(kPanelScaleTime, 0.0f));
    }
    BuildRegisterPanel();
}

void LoginLayer::ShowLoginPanel() {
    // The registration panel stays as a child at scale 0 until BuildRegisterPanel replaces it. On
    // a first visit there is none, and only the login panel is animated.
    if (CCNode* pRegister = getChildByTag(m_nRegisterPanelTag)) {
        pRegister->stopAllActions();
        pRegister->setScale(1.0f);
        pRegister->runAction(CCScaleTo::create(kPanelScaleTime, 0.0f));
    }
    if (CCNode* pLogin = getChildByTag(m_nLoginPanelTag)) {
        pLogin->stopAllActions();
        pLogin->setScale(0.1f);
        pLogin->runAction(CCScaleTo::create(kPanelScaleTime, 1.0f));
    }
}

void LoginLayer::LoadAccounts() {
    std::string strCount;
    GetEncodedString(kUserCountKey, strCount);
    const int nCount = ParseAccountCount(strCount);
    // The count bounds the index into the key arrays, so a value outside 1 to 5 loads nothing at
    // all: 6 is not cut down to 5.
    if (nCount < 1 || nCount > 5) return;
    for (int i = 0; i < nCount; ++i) {
        // Starts as all zeros, so bytes that the getters do not write stay zero.
        tagAccountInfo account = {};
        GetDataString(account.szAccount, kUserNameKey[i]);
        GetDataPassword(account.szPassword, kPasswordKey[i]);
        account.cbSavePassword = GetDataBool(kSavePasswordKey[i]) ? 1 : 0;
        g_GlobalUnits.m_vecAccount.push_back(account);
    }
}

// ---- buttons -----------------------------------------------------------------------------------

void LoginLayer::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    // A null sender, or one that is not a node, fails the cast and is ignored like a hidden
    // button.
    if (pNode == nullptr || !pNode->isVisible()) return;
    const int nTag = pNode->getTag();
    // This first pass lets only known tags through and plays the click sound; the second does the
    // work, so the sound is requested before a connection attempt. Quit leaves from here without a
    // sound.
    switch (nTag) {
        case kLoginButtonTag:
        case kLoginRegisterButtonTag:
        case kLoginDropButtonTag:
        case kRegisterButtonTag:
        case kRegisterCancelButtonTag: PlayEffect("buttonMusic"); break;
        case kLoginQuitButtonTag: s_pfnQuit(); return;
        default: return;
    }
    switch (nTag) {
        case kLoginButtonTag: OnLoginClick(); break;
        case kLoginRegisterButtonTag: ShowRegisterPanel(); break;
        case kLoginDropButtonTag: OpenDropDown(); break;
        case kRegisterButtonTag: OnRegisterClick(); break;
        case kRegisterCancelButtonTag: ShowLoginPanel(); break;
        default: break;
    }
}

void LoginLayer::OnLoginClick() {
    if (m_pAccountField == nullptr || m_pPasswordField == nullptr) return;
    const std::string strAccount = m_pAccountField->GetInputText();
    const std::string strPassword = m_pPasswordField->GetInputText();
    const char* pszError = nullptr;
    // The first rule broken decides the message. The account needs 1 to 16 bytes and the password
    // 6 to 20: "abc" with "12345" passes the account tests and fails on a password of 5.
    if (strAccount.empty())
        pszError = kTextAccountEmpty;
    else if (strAccount.size() > 16)
        pszError = kTextAccountTooLong;
    else if (strPassword.size() < 6 || strPassword.size() > 20)
        pszError = kTextLoginPassword;
    if (pszError != nullptr) {
        AlertMessageLayer::ShowMessage(this, pszError, 0);
        return;
    }
    // SendLogon fills in only the name and password of m_LoginAccount, so the choice to save has
    // to be stored here. SendRegister sets its own.
    g_GlobalUnits.m_LoginAccount.cbSavePassword = m_bSavePassword ? 1 : 0;
    SendLogon(strAccount.c_str(), strPassword.c_str());
}

void LoginLayer::OnRegisterClick() {
    if (m_pRegAccountField == nullptr || m_pRegPasswordField == nullptr || m_pRegNumberField == nullptr) return;
    const std::string strAccount = m_pRegAccountField->GetInputText();
    const std::string strPassword = m_pRegPasswordField->GetInputText();
    const std::string strNumber = m_pRegNumberField->GetInputText();
    const char* pszError = nullptr;
    // Stricter than the login: 6 to 16 for the account and 6 to 10 for the password. The password
    // field takes up to 16, so one of 11 to 16 gets this far and is refused. The number is
    // optional and goes on as typed, even when empty.
    if (strAccount.empty())
        pszError = kTextAccountEmpty;
    else if (strAccount.size() > 16 || strAccount.size() < 6)
        pszError = kTextRegisterAccount;
    else if (strPassword.size() < 6 || strPassword.size() > 10)
        pszError = kTextRegisterPassword;
    if (pszError != nullptr) {
        AlertMessageLayer::ShowOnRunningScene(pszError, 0);
        return;
    }
    SendRegister(strAccount.c_str(), strPassword.c_str(), strNumber.c_str());
    CopyFieldText(g_GlobalUnits.GetGlobalUserData().szAccount, strAccount.c_str());
}

void LoginLayer::OpenDropDown() {
    // Returns before the password field is locked, so with nothing to list the field goes on
    // taking touches.
    if (g_GlobalUnits.m_vecAccount.empty()) return;
    // A tap on a row over the password field must not open the keyboard; the next touch on
    // the screen gives the field its input back.
    if (m_pPasswordField != nullptr) m_pPasswordField->SetTouchInput(false);
    DropDownList* pList = DropDownList::create(m_pOwner);
    if (pList == nullptr) return;
    pList->setTag(m_nDropDownTag);
    pList->SetLoginLayer(this);
    pList->setPosition(CCPoint(640, 176));
    pList->SetRowSize(CCSize(285, 50));
    // A copy is handed over, so the rows are not built from the shared list itself.
    pList->BuildRows(std::vector<tagAccountInfo>(g_GlobalUnits.m_vecAccount));
}

// Looks for an exact match and uses the first one, taking its password and save choice. For an
// unknown name the password is emptied, so that one account's password never stays next to
// another's name; the save choice then keeps its value. Null counts as an empty name.
void LoginLayer::SelectAccount(const char* pszAccount) {
    const std::string strAccount = pszAccount != nullptr ? pszAccount : "";
    if (m_pAccountField != nullptr) m_pAccountField->SetInputText(strAccount.c_str());
    for (const tagAccountInfo& account : g_GlobalUnits.m_vecAccount) {
        if (FieldText(account.szAccount) != strAccount) continue;
        if (m_pPasswordField != nullptr) m_pPasswordField->SetInputText(FieldText(account.szPassword).c_str());
        m_bSavePassword = account.cbSavePassword == 1;
        return;
    }
    if (m_pPasswordField != nullptr) m_pPasswordField->SetInputText("");
}

// ---- requests ----------------------------------------------------------------------------------

// The lobby could not be reached: said on the login screen, or on the scene once it is gone.
static void ShowNetworkFailed() {
    // The pointer is null as soon as CloseLogin starts, so during the closing animation the
    // message already goes on the scene and not on a layer about to be removed.
    if (g_pLoginLayer != nullptr)
        AlertMessageLayer::ShowMessage(g_pLoginLayer, kTextNetworkFailed, 3);
    else
        AlertMessageLayer::ShowOnRunningScene(kTextNetworkFailed, 3);
}

void LoginLayer::SendLogon(const char* pszAccount, const char* pszPassword) {
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    // False reports a failure known at once, while the callback serves one that shows up later.
    // The callback is a free function that holds no layer, so it can still run after the screen
    // has gone.
    if (!pLobby->ConnectServer(&ShowNetworkFailed)) {
        ShowNetworkFailed();
        return;
    }
    CMD_MB_LogonRequest Request;
    // DeviceID gives null when there is no application object, and that null is passed on as it
    // is.
    BuildLogonRequest(Request, pszAccount, pszPassword, DeviceID());
    LobbySocketSink::GetTcpSocket()->SendData(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, &Request, sizeof(Request));
    // Reached only after a successful ConnectServer call, so a failure known at once leaves the
    // earlier name and password in place.
    tagAccountInfo& login = g_GlobalUnits.m_LoginAccount;
    CopyFieldText(login.szAccount, pszAccount);
    CopyFieldText(login.szPassword, pszPassword);
}

void LoginLayer::SendRegister(const char* pszAccount, const char* pszPassword, const char* pszNumber) {
    // A connect that fails later ends the registration's wait with the same message.
    const auto onFailure = [] {
        // Takes the overlay off both the running scene and the login screen's owner, since these
        // can be different nodes. The layer is reached through the global and not captured,
        // because this may run after it has been destroyed.
        LoadLayer::Remove(CCDirector::sharedDirector()->getRunningScene());
        if (g_pLoginLayer != nullptr) {
            LoadLayer::Remove(g_pLoginLayer->m_pOwner);
            g_pLoginLayer->unschedule(schedule_selector(LoginLayer::OnRegisterTimeout));
        }
        ShowNetworkFailed();
    };
    // At this point neither the overlay nor the time-out exists, so a failure known at once needs
    // only the message and none of the clearing done in onFailure.
    if (!LobbySocketSink::GetInstance()->ConnectServer(onFailure)) {
        AlertMessageLayer::ShowMessage(this, kTextNetworkFailed, 3);
        return;
    }
    LoadLayer::Show(m_pOwner);
    CMD_MB_RegisterRequest Request;
    BuildRegisterRequest(Request, pszAccount, pszPassword, pszNumber, DeviceID());
    LobbySocketSink::GetTcpSocket()->SendData(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS, &Request,
                                              sizeof(Request));
    tagAccountInfo& login = g_GlobalUnits.m_LoginAccount;
    // The registration panel offers no choice about saving, so a new account is kept with its
    // password.
    login.cbSavePassword = 1;
    CopyFieldText(login.szAccount, pszAccount);
    CopyFieldText(login.szPassword, pszPassword);
    // Scheduling a selector that is already scheduled does not restart its clock in cocos2d-x.
    // Removing it first gives each attempt the full 10 s: a second try 8 s after the first ends at
    // 18 s, not at 10.
    unschedule(schedule_selector(LoginLayer::OnRegisterTimeout));
    scheduleOnce(schedule_selector(LoginLayer::OnRegisterTimeout), kRegisterTimeout);
}

void LoginLayer::OnRegisterTimeout(float dt) {
    unschedule(schedule_selector(LoginLayer::OnRegisterTimeout));
    // A reply (or a failure message) has removed the overlay already: nothing is left to end.
    bool bWaiting = false;
    // A LoadLayer among the owner's direct children is the sign that the registration is still
    // waiting; there is no separate flag. An owner without children has a null array and counts as
    // not waiting.
    if (CCArray* pChildren = m_pOwner->getChildren()) {
        for (unsigned int i = 0; i < pChildren->count() && !bWaiting; ++i)
            bWaiting = dynamic_cast<LoadLayer*>(pChildren->objectAtIndex(i)) != nullptr;
    }
    if (!bWaiting) return;
    LoadLayer::Remove(m_pOwner);
    AlertMessageLayer::ShowMessage(this, kTextNetworkFailed, 3);
}

// ---- closing -----------------------------------------------------------------------------------

void LoginLayer::CloseLogin() {
    // Cleared before the 0.2 s animation starts, so a callback that arrives while the screen
    // shrinks already treats it as gone.
    if (g_pLoginLayer == this) g_pLoginLayer = nullptr;
    runAction(CCSequence::create(CCScaleTo::create(0.2f, 0.1f),
                                 CCCallFunc::create(this, callfunc_selector(LoginLayer::RemoveFromOwner)), nullptr));
}

// The last step of the CloseLogin sequence. Removal runs onExit, which unloads the sprite sheet,
// and may release the layer, whose destructor unregisters it from the sink; nothing that uses the
// layer may follow.
void LoginLayer::RemoveFromOwner() { m_pOwner->removeChild(this, true); }
