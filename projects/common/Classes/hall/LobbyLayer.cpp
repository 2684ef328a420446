/*
 * Builds the hall screen and carries requests from its buttons and waits to the lobby connection.
 * init loads the sprite sheets, then creates the bar, the list screens and the login layer, and
 * registers them with the view manager and the lobby sink. Button taps go through OnButtonClick to
 * a dialog, a web page or a request, and requests with a body leave through SendLobbyData. The
 * score collection before a room entry keeps its progress in g_GlobalUnits, so
 * SendNextGameScoreQuery, TransferAllGameScore and the wait callbacks must agree on those flags.
 * Room, seat and lobby waits are scheduled selectors that unschedule themselves.
 */
#include "LobbyLayer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "AlertMessageLayer.h"
#include "BuyUILayer.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameBank.h"
#include "GameBankPass.h"
#include "GameFreeGold.h"
#include "GameKind.h"
#include "GameRank.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GameUILayer.h"
#include "GameUserInfo.h"
#include "GlobalUnits.h"
#include "LiZiLayer.h"
#include "LoadLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "MD5.h"
#include "NetCommands.h"
#include "OrderNum.h"
#include "SetUILayer.h"
#include "SoundManager.h"
#include "TcpClientThread.h"
#include "WireReader.h"

USING_NS_CC;

namespace {

const char* const kTextLobbyUnreachable = "网络连接失败";

// The hall's waits (room connection, seat, lobby requests) end after this long.
const float kTimeoutSeconds = 10.0f;
const float kButtonY = 62;
// FindDialog compares this with GetLayerID, so it must equal the id the shop layer reports;
// otherwise ShowShop would find no open shop and build another one.
const int kShopLayerID = 9;
// If the server list holds this kind, ShowBank selects it in the bank and asks for its score;
// without it the plain bank query is sent.
const WORD kBankPreselectedKind = 2010;
// Byte offset of a kind's name in its server-list record.
const size_t kKindNameOffset = 18;

const char* const kTextConnectRoomFailed = "连接房间失败，请检查您的网络或重新连接。";
const char* const kTextEnterGameFailed = "进入游戏失败，请检查您的网络或重新连接。";
const char* const kTextSecurityInfoSaved = "提交成功，安全资料是找回密码的重要依据，请牢记！";
const char* const kTextSecurityInfoFailed = "安全资料提交失败，请检查您的网络并重新提交，请联系客服！";
const char* const kTextVersionTooLow = "您的版本太低，请重新下载！";

// Web pages opened in the browser. They are served by the platform's web host; the chat page
// belongs to the customer-service chat, reached with its access key.
const char* const kChatPagePath = "/cgi/wpa.php?ln=1&key=";
const char* const kChatAccessKey = "TmE1R3LyhBahF5doqHdgcqjQFDa0QT1WKdMAGHOY";
const char* const kAgentPagePath = "/gameweb/AgentCenter.aspx?u=%u&k=%s";
const char* const kAgentSigningKey = "Hn2Tz6Wq9LmRb3Xv8K";
const char* const kDownloadPagePath = "/download";

CCNode* RunningScene() { return CCDirector::sharedDirector()->getRunningScene(); }

// getRunningScene returns null until the first scene runs, and then there is nothing to remove.
void RemoveLoading() {
    if (CCNode* pScene = RunningScene()) LoadLayer::Remove(pScene);
}

void OpenPage(const std::string& strUrl) {
    if (CCApplication* pApp = CCApplication::sharedApplication()) pApp->OpenURL(strUrl.c_str());
}

// Turns design coordinates into node points: at a content scale factor of 2, (930, 62) becomes
// (465, 31). Use it for nodes placed directly, not for points given to MakeButton, which would
// then be divided twice.
CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

// Reads a fixed-size character field that may be full and so lack a terminator: strnlen stops at
// N, so a filled 32-byte field gives 32 characters. N comes from the array type, so a plain
// pointer does not compile here.
template <std::size_t N>
std::string FieldText(const char (&szField)[N]) {
    return std::string(szField, strnlen(szField, N));
}

// The info box of the bar spans x 190 to 430; its texts start at x 200.
const float kInfoTextWidth = 222;

// Anchored at its left middle, so pos is where the text starts and its vertical centre. With a
// start at x 200 the limit of 222 reaches x 422, inside the box's right edge at 430.
CCLabelTTF* InfoLabel(CCNode* pBar, const std::string& strText, float fSize, const CCPoint& pos, int nTag) {
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", fSize);
    pLabel->setAnchorPoint(CCPoint(0, 0.5f));
    pLabel->setPosition(pos);
    FitLabelWidth(pLabel, kInfoTextWidth);
    pBar->addChild(pLabel, 0, nTag);
    return pLabel;
}

}  // namespace

LobbyLayer::LobbyLayer(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pGameRank(nullptr),
      m_pGameBank(nullptr),
      m_pGameFreeGold(nullptr),
      m_pGoldLabel(nullptr),
      m_pGameKind(nullptr),
      m_pGameRoom(nullptr),
      m_pGameTable(nullptr),
      m_pBankPass(nullptr),
      m_nCircleTag(kHallCircleTag) {}

LobbyLayer::~LobbyLayer() {
    // Nobody may keep a hall that is gone.
    CLobbyViewManager* pViews = CLobbyViewManager::getInstance();
    // The registration is cleared only if it still names this object. A newer hall may have
    // registered before the old one is destroyed, and it must stay registered.
    if (pViews->GetLobbyLayer() == this) pViews->SetLobbyLayer(nullptr);
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    if (pLobby->GetLobbyLayer() == this) pLobby->SetLobbyLayer(nullptr);
    pLobby->ForgetNode(this);
}

LobbyLayer* LobbyLayer::create(CCNode* pOwner) { return FinishCreate(new LobbyLayer(pOwner)); }

bool LobbyLayer::init() {
    if (!CCLayer::init()) return false;
    setZOrder(1);
    StopBackMusic();
    // The hall, its list screens and the login screen are built in their order, but only what
    // the login screen's first frame draws is decoded before that frame: the hall lies under the
    // login screen's opaque background, the room and table lists off screen. The rest is decoded
    // after the frame.
    const bool bDecodeLater = CCTexture2D::decodeAfterFrame();
    CCTexture2D::setDecodeAfterFrame(true);
    // The sheets have to be loaded before BuildTopBar, because RunCircleAnimation looks its frames
    // up in the shared frame cache and skips the ones it cannot find.
    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("DaTing/datingui2.plist", kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("ui_view.plist", kCCTexture2DPixelFormat_RGBA8888);

    if (CCSprite* pInfoBar = CCSprite::create("DaTing/DaTingTop.jpg")) {
        pInfoBar->setAnchorPoint(CCPoint(0, 0));
        pInfoBar->setPosition(CCPoint(0, 0));
        addChild(pInfoBar, 0, kHallInfoBarTag);
    }

    m_nCircleTag = kHallCircleTag;
    setTouchEnabled(true);
    BuildTopBar();

    CLobbyViewManager* pViews = CLobbyViewManager::getInstance();
    // Registration lets code without a hall pointer, such as the static OnLobbyUnreachable, find
    // this layer. The destructor takes it back.
    pViews->SetLobbyLayer(this);
    m_pGameKind = GameKind::create(m_pOwner);
    m_pGameRoom = GameRoom::create(m_pOwner);
    m_pGameTable = GameTable::create(m_pOwner);
    pViews->SetGameKind(m_pGameKind);
    pViews->SetGameRoom(m_pGameRoom);
    pViews->SetGameTable(m_pGameTable);
    LobbySocketSink::GetInstance()->SetLobbyLayer(this);

    // Created last, so it lies above the hall and takes every touch until the logon.
    LoginLayer::create(m_pOwner);
    // Puts back the value found on entry rather than false, so a caller that had already switched
    // late decoding on keeps it. The one early return lies before the switch, so it needs no
    // restore.
    CCTexture2D::setDecodeAfterFrame(bDecodeLater);
    return true;
}

void LobbyLayer::onExit() {
    GameLayer::onExit();
    UnloadSpriteSheet("ui_view.plist");
    UnloadSpriteSheet("DaTing/datingui.plist");
    UnloadSpriteSheet("DaTing/datingui2.plist");
}

bool LobbyLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    CCNode* pPicture = getChildByTag(kHallPictureTag);
    // boundingBox is in the parent's coordinates and includes the 0.7 scale, so the touch is
    // converted to this layer's space. The picture exists only once UpdateUserInfo has run; before
    // that the touch is claimed without effect.
    if (pPicture != nullptr && pPicture->boundingBox().containsPoint(convertTouchToNodeSpace(pTouch))) {
        PlayEffect("buttonMusic");
        if (GameUserInfo* pInfo = GameUserInfo::create(m_pOwner)) {
            const tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
            pInfo->SetLobbyLayer(this);
            // The shop is offered only while no game is open.
            pInfo->ShowInfoPage(FieldText(user.szNickName).c_str(), user.dwGameID, user.wGender,
                                FieldText(user.szSignature).c_str(), user.wFaceID,
                                ClientSocketSink::GetInstance()->GetFrameGameView() == nullptr);
        }
    }
    return true;
}

void LobbyLayer::OnAlertConfirm(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void LobbyLayer::OnAlertCancel(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

// ---- info bar and buttons ----------------------------------------------------------------------

CCMenu* LobbyLayer::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    // The name is a stem for two images: "addSend" gives addSend_normal.png and addSend_click.png.
    const std::string strNormal = std::string(pszName) + "_normal.png";
    const std::string strClick = std::string(pszName) + "_click.png";
    CCMenu* pMenu = CreateMenuButton(strNormal.c_str(), strClick.c_str(), pos, this,
                                     menu_selector(LobbyLayer::OnButtonClick), nTag);
    // The menu carries nTag so that SetFunctionVisible can find it as a child. The same number
    // goes to CreateMenuButton because OnButtonClick reads the tag from the sender of the tap, so
    // the two must stay equal.
    if (pMenu != nullptr) addChild(pMenu, 0, nTag);
    return pMenu;
}

void LobbyLayer::BuildTopBar() {
    // CreateMenuButton divides the design point by the content scale factor itself.
    MakeButton("addSend", CCPoint(510, kButtonY), kHallBankButtonTag);
    MakeButton("addMoney", CCPoint(650, kButtonY), kHallShopButtonTag);
    MakeButton("AddRank", CCPoint(790, kButtonY), kHallRankButtonTag);
    MakeButton("freecoin", CCPoint(930, kButtonY), kHallFreeGoldButtonTag);
    // The glow is a separate child of the hall at the free-gold button's place, so moving that
    // button means changing both lines.
    RunCircleAnimation(Scaled(930, kButtonY));
    MakeButton("CopyID", CCPoint(1070, kButtonY), kHallAgentButtonTag);
    MakeButton("function_service", CCPoint(1210, kButtonY), kHallServiceButtonTag);
    // The settings, between the player's picture and the labels of the info bar.
    MakeButton("function_setting", CCPoint(153, 65), kHallSettingsButtonTag);
}

void LobbyLayer::RunCircleAnimation(const CCPoint& pos) {
    // Five frames of half a unit each, 0.2 s per unit: 0.1 s per frame, for ever.
    CCSpriteFrameCache* pFrameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCArray* pFrames = CCArray::create();
    for (int i = 1; i <= 5; ++i) {
        char szName[64];
        std::snprintf(szName, sizeof(szName), "function_circle_%d.png", i);
        CCSpriteFrame* pSpriteFrame = pFrameCache->spriteFrameByName(szName);
        // A missing frame is left out, and the animation runs with those that were found.
        if (pSpriteFrame == nullptr) continue;
        CCAnimationFrame* pFrame = new CCAnimationFrame();
        pFrame->initWithSpriteFrame(pSpriteFrame, 0.5f, nullptr);
        pFrames->addObject(pFrame);
        // The array retains the frame on addObject, so the reference from new is given up here;
        // otherwise each frame would leak.
        pFrame->release();
    }
    // Removing the old circle first keeps a second call from stacking two glows under one tag.
    RemoveChildrenByTag(m_nCircleTag);
    CCSprite* pCircle = CCSprite::create();
    pCircle->setPosition(pos);
    addChild(pCircle, 0, m_nCircleTag);
    // With no frames the empty sprite stays under its tag, invisible to the player but still there
    // for SetFunctionVisible.
    if (pFrames->count() == 0) return;
    CCAnimation* pAnimation = CCAnimation::create(pFrames, 0.2f);
    pCircle->runAction(CCRepeatForever::create(CCAnimate::create(pAnimation)));
}

void LobbyLayer::UpdateUserInfo(CCNode* pBar) {
    // The bar is missing when its picture could not be loaded in init, and then there is nowhere
    // to put the labels.
    if (pBar == nullptr) return;
    // removeChildByTag takes away one child per call, so the loop goes on until no label with that
    // tag is left, even if there were duplicates.
    for (const int nTag : {kHallNickLabelTag, kHallGameIDLabelTag, kHallGoldLabelTag}) {
        while (pBar->getChildByTag(nTag) != nullptr) pBar->removeChildByTag(nTag, true);
    }
    RemoveChildrenByTag(kHallPictureTag);
    // The label was just removed from the bar and may be destroyed, so the pointer is cleared
    // before anything can use it. It is set again at the end of this method.
    m_pGoldLabel = nullptr;

    const tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
    char szText[64];
    // Gender 1 gives Dating_head24.png, and any other value gives Dating_head12.png.
    std::snprintf(szText, sizeof(szText), "Dating_head%d.png", user.wGender == 1 ? 24 : 12);
    if (CCSprite* pPicture = CCSprite::createWithSpriteFrameName(szText)) {
        pPicture->setPosition(CCPoint(67, 65));
        pPicture->setScale(0.7f);
        // The picture is a child of the hall, not of the bar, because ccTouchBegan looks for it
        // among the hall's own children.
        addChild(pPicture, 0, kHallPictureTag);
    }
    InfoLabel(pBar, FieldText(user.szNickName), 28, CCPoint(200, 101), kHallNickLabelTag);
    std::snprintf(szText, sizeof(szText), "%u", static_cast<unsigned>(user.dwGameID));
    InfoLabel(pBar, szText, 26, CCPoint(200, 65), kHallGameIDLabelTag);
    std::snprintf(szText, sizeof(szText), "%lld", static_cast<long long>(user.lBankScore));
    m_pGoldLabel = InfoLabel(pBar, szText, 26, CCPoint(200, 30), kHallGoldLabelTag);
}

void LobbyLayer::OnLogonSuccess() {
    OnUserInfoChanged();
    // At volume 0 the whole step is skipped, so running effects are not stopped either.
    if (g_GlobalUnits.m_fSoundVolume != 0) {
        CSoundManager::getInstance()->StopAllEffects();
        CSoundManager::getInstance()->PlayEffect("sound/hello", true);
    }
}

void LobbyLayer::OnUserInfoChanged() {
    if (m_pGameKind != nullptr) m_pGameKind->ReloadKindList();
    UpdateUserInfo(getChildByTag(kHallInfoBarTag));
}

void LobbyLayer::OnUserInfoChangedWithEffect() {
    OnUserInfoChanged();
    LiZiLayer::Show(m_pOwner);
}

void LobbyLayer::UpdateGoldText(bool bValue) {
    // No label exists before the first UpdateUserInfo, and a score that arrives then is not shown.
    if (m_pGoldLabel == nullptr) return;
    char szGold[32];
    FormatThousands(g_GlobalUnits.GetGlobalUserData().lScore, szGold);
    m_pGoldLabel->setString(szGold);
    // The new text can be wider than the old one, so the width limit has to be applied again after
    // setString.
    FitLabelWidth(m_pGoldLabel, kInfoTextWidth);
}

void LobbyLayer::SetFunctionVisible(bool bVisible) {
    // The choice is also kept globally, where code without access to the buttons can read it. The
    // shop, bank and settings buttons are not affected.
    g_GlobalUnits.m_bFunctionVisible = bVisible;
    if (CCNode* pRank = getChildByTag(kHallRankButtonTag)) pRank->setVisible(bVisible);
    if (CCNode* pFreeGold = getChildByTag(kHallFreeGoldButtonTag)) {
        pFreeGold->setVisible(bVisible);
        // The glow does not belong to the button's node, so hiding the button would leave it
        // pulsing alone.
        if (CCNode* pCircle = getChildByTag(m_nCircleTag)) pCircle->setVisible(bVisible);
    }
    if (CCNode* pAgent = getChildByTag(kHallAgentButtonTag)) pAgent->setVisible(bVisible);
    if (CCNode* pService = getChildByTag(kHallServiceButtonTag)) pService->setVisible(bVisible);
}

void LobbyLayer::OnButtonClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    // Ignores a sender that is no node and one that is hidden.
    if (pNode == nullptr || !pNode->isVisible()) return;
    const int nTag = pNode->getTag();
    // The first switch gives the click sound and turns away unknown tags; the second does the
    // work. A new button needs a case in both, or its tap ends at the default here.
    switch (nTag) {
        case kHallShopButtonTag:
        case kHallRankButtonTag:
        case kHallBankButtonTag:
        case kHallSettingsButtonTag:
        case kHallServiceButtonTag:
        case kHallAgentButtonTag: CSoundManager::getInstance()->PlayEffect("sound/buttonMusic", false); break;
        // No sound yet: the free-gold case below plays it after its query has been sent.
        case kHallFreeGoldButtonTag: break;
        default: return;
    }
    switch (nTag) {
        case kHallShopButtonTag: ShowShop(); break;
        case kHallRankButtonTag: ShowRank(); break;
        case kHallBankButtonTag:
            // Once the bank password was accepted in this login it is not asked again.
            if (g_GlobalUnits.m_bBankUnlocked)
                ShowBank();
            else
                m_pBankPass = GameBankPass::create(m_pOwner);
            break;
        case kHallSettingsButtonTag: ShowSettings(); break;
        case kHallFreeGoldButtonTag:
            SendFreeGoldQuery();
            CSoundManager::getInstance()->PlayEffect("sound/buttonMusic", false);
            break;
        case kHallServiceButtonTag: OpenServicePage(); break;
        case kHallAgentButtonTag: OpenAgentPage(); break;
        default: break;
    }
}

// ---- dialogs -----------------------------------------------------------------------------------

GameUILayer* LobbyLayer::FindDialog(int nLayerID) {
    CCArray* pChildren = m_pOwner->getChildren();
    // A cocos2d node has no child array until its first child is added, so null means there are no
    // dialogs.
    if (pChildren == nullptr) return nullptr;
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        // The owner also holds the hall, the list screens and the login layer; the cast passes
        // over children that are not GameUILayer dialogs.
        GameUILayer* pDialog = dynamic_cast<GameUILayer*>(pChildren->objectAtIndex(i));
        if (pDialog != nullptr && pDialog->GetLayerID() == nLayerID) return pDialog;
    }
    return nullptr;
}

void LobbyLayer::ShowDialogLayer(GameUILayer* pDialog) {
    if (pDialog != nullptr) pDialog->onEnter();
}

void LobbyLayer::ShowDialog(GameUILayer* pDialog) {
    if (pDialog != nullptr) pDialog->OpenLayer();
}

void LobbyLayer::ShowShop() {
    // An open (or hidden) shop is shown again rather than a second one made.
    GameUILayer* pShop = FindDialog(kShopLayerID);
    if (pShop == nullptr) {
        BuyUILayer* pNewShop = BuyUILayer::create(m_pOwner);
        if (pNewShop == nullptr) return;
        // It joined a running owner before its own onEnter existed.
        if (m_pOwner->isRunning()) pNewShop->onEnter();
        pShop = pNewShop;
    }
    // Done for a reused shop as well as a new one, so that it refers to this hall and not to an
    // earlier one.
    if (BuyUILayer* pBuy = dynamic_cast<BuyUILayer*>(pShop)) pBuy->SetLobbyLayer(this);
    ShowDialog(pShop);
}

void LobbyLayer::ShowSettings() { SetUILayer::Show(m_pOwner); }

void LobbyLayer::ShowRank() {
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    // Checked before the rank layer is built: without a lobby link the player gets the message and
    // no rank screen opens.
    if (!ReachLobby(this)) return;
    LobbySocketSink::GetTcpSocket()->SendCommand(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK);
    m_pGameRank = GameRank::create(m_pOwner);
    pLobby->SetRankLayer(m_pGameRank);
}

void LobbyLayer::ShowBank() {
    // From here on OnButtonClick opens the bank without the password screen, until
    // OnReturnLoginConfirm clears the flag. Call this only once the password has been accepted.
    g_GlobalUnits.m_bBankUnlocked = true;
    m_pGameBank = GameBank::create(m_pOwner);
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    pLobby->SetBankLayer(m_pGameBank);
    pLobby->SetLobbyLayer(this);

    const DWORD dwUserID = g_GlobalUnits.GetUserID();
    for (const tagGameKind& kind : g_GlobalUnits.m_ServerListManager.m_vecGameKind) {
        if (kind.wKindID != kBankPreselectedKind) continue;
        const BYTE* pRecord = reinterpret_cast<const BYTE*>(&kind);
        const char* pszName = reinterpret_cast<const char*>(pRecord + kKindNameOffset);
        // The name starts 18 bytes into the record, and the search for its end is limited to the
        // bytes left after that, so a name without a terminator is not read past the record.
        const std::string strName(pszName, strnlen(pszName, sizeof(tagGameKind) - kKindNameOffset));
        pLobby->SelectBankGame(strName.c_str(), kBankPreselectedKind);
        CMD_GP_QueryGameScore Query;
        std::memset(&Query, 0, sizeof(Query));
        Query.dwUserID = dwUserID;
        Query.wKindID = kBankPreselectedKind;
        SendLobbyData(MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE_QUERY, &Query, sizeof(Query), false);
        // One query is sent per opening: the score of the preselected kind, or the bank query
        // below when the loop finds no such kind.
        return;
    }
    CMD_GP_QueryBank Query;
    std::memset(&Query, 0, sizeof(Query));
    Query.dwUserID = dwUserID;
    SendLobbyData(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_BANK, &Query, sizeof(Query), false);
}

void LobbyLayer::ShowFreeGold() { m_pGameFreeGold = GameFreeGold::create(m_pOwner); }

void LobbyLayer::OnSignInSuccess() {
    // The pointer is null before the dialog is first opened and after ClearFreeGold, and the
    // answer is then dropped. It is a plain pointer, so ClearFreeGold has to be called when the
    // dialog goes away.
    if (m_pGameFreeGold != nullptr) m_pGameFreeGold->OnSignInSuccess(0);
}

void LobbyLayer::OnFreeGoldTaskDone() {
    if (m_pGameFreeGold != nullptr) m_pGameFreeGold->OnTaskDone();
}

void LobbyLayer::StartKindMarquee() {
    if (m_pGameKind != nullptr) m_pGameKind->StartMarquee();
}

// ---- requests ----------------------------------------------------------------------------------

bool LobbyLayer::ReachLobby(GameLayer* pTeller) {
    // True is not the last word: a connect that continues in the background can still fail later,
    // and OnLobbyUnreachable then tells the player and ends the wait.
    if (LobbySocketSink::GetInstance()->ConnectServer(&LobbyLayer::OnLobbyUnreachable)) return true;
    if (pTeller != nullptr)
        AlertMessageLayer::ShowMessage(pTeller, kTextLobbyUnreachable, 3);
    else
        AlertMessageLayer::ShowOnRunningScene(kTextLobbyUnreachable, 3);
    return false;
}

void LobbyLayer::OnLobbyUnreachable() {
    AlertMessageLayer::ShowOnRunningScene(kTextLobbyUnreachable, 3);
    // The callback carries no object, so the hall is looked up when it runs. If the hall has been
    // destroyed, its destructor cleared the registration and the lookup gives null.
    if (LobbyLayer* pHall = CLobbyViewManager::getInstance()->GetLobbyLayer()) pHall->EndRoomWait();
}

bool LobbyLayer::SendLobbyData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize, bool bAlways) {
    // The refreshes the hall makes by itself (bAlways) go quietly; a request of the player's
    // ends in the message when it cannot leave.
    const bool bConnected = bAlways ? LobbySocketSink::GetInstance()->ConnectServer() : ReachLobby(this);
    if (!bConnected && !bAlways) return false;
    LobbySocketSink::GetTcpSocket()->SendData(wMainCmdID, wSubCmdID, pData, wDataSize);
    // Reports the link, not the sending: with bAlways the data was handed to the socket even when
    // this is false.
    return bConnected;
}

void LobbyLayer::SendFreeGoldQuery() {
    CMD_GP_UserRequest Request;
    // Clears the whole structure, padding included, so that no leftover stack bytes go out with
    // the request.
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = g_GlobalUnits.GetUserID();
    SendLobbyData(MAINID_GP_USER_SERVICE, SUBID_GP_FREEGOLD_QUERY, &Request, sizeof(Request), true);
}

void LobbyLayer::SendScoreRefresh() {
    CMD_GP_RefreshScore Request;
    std::memset(&Request, 0, sizeof(Request));
    Request.dwGameID = g_GlobalUnits.GetGlobalUserData().dwGameID;
    SendLobbyData(MAINID_GP_USER_SERVICE, SUBID_GP_REFRESH_SCORE, &Request, sizeof(Request), true);
}

void LobbyLayer::SendQueryScore() {
    // Registers the hall before the request leaves, so the sink already holds it when the answer
    // comes.
    LobbySocketSink::GetInstance()->SetLobbyLayer(this);
    const tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
    CMD_GP_QueryScore Request;
    BuildQueryScore(Request, user.dwUserID, FieldText(user.szServiceKey).c_str());
    SendLobbyData(MAINID_GP_MOBILE, SUBID_GP_QUERY_SCORE, &Request, sizeof(Request), true);
}

void LobbyLayer::OpenServicePage() {
    OpenPage(COrderNum::GetWebHostBase() + kChatPagePath + kChatAccessKey);
}

void LobbyLayer::OpenAgentPage() {
    const unsigned int nUserID = g_GlobalUnits.GetUserID();
    char szSigned[64];
    // The digest covers the decimal user id directly followed by the key, with nothing between
    // them: for user 42 the hashed text is "42" and then the key. The same id goes into the
    // address in plain form, so both must come from the same nUserID.
    std::snprintf(szSigned, sizeof(szSigned), "%u%s", nUserID, kAgentSigningKey);
    // An MD5 digest takes 32 hexadecimal digits, plus one byte for the terminator.
    char szDigest[33];
    MD5String(szSigned, szDigest);
    char szPath[128];
    std::snprintf(szPath, sizeof(szPath), kAgentPagePath, nUserID, szDigest);
    OpenPage(COrderNum::GetWebHostBase() + szPath);
}

void LobbyLayer::AddRechargeNotice() {
    tagNoticeItem item;
    std::memset(&item, 0, sizeof(item));
    // snprintf cuts a text that is too long to the size of the field and still terminates it.
    std::snprintf(item.szText, sizeof(item.szText), "恭喜玩家： %s 在手机平台充值成功！",
                  FieldText(g_GlobalUnits.m_UserData.szNickName).c_str());
    item.nShowOnce = 1;
    g_GlobalUnits.m_vecNotice.push_back(item);
}

// ---- time-outs ---------------------------------------------------------------------------------
// Each runs once: the callback unschedules itself first. Arming again starts a full 10 s.

void LobbyLayer::StartConnectRoomTimer() {
    // Scheduling a selector that is already scheduled would change its interval but keep the time
    // elapsed, so it is unscheduled first to get the full 10 s. The other two timers do the same.
    unschedule(schedule_selector(LobbyLayer::OnConnectRoomTimeout));
    schedule(schedule_selector(LobbyLayer::OnConnectRoomTimeout), kTimeoutSeconds);
}

void LobbyLayer::StopConnectRoomTimer() {
    unschedule(schedule_selector(LobbyLayer::OnConnectRoomTimeout));
    // Stopping the timer also takes down the loading layer, so this ends the visible wait as well
    // as the time-out.
    RemoveLoading();
}

void LobbyLayer::OnConnectRoomTimeout(float dt) {
    unschedule(schedule_selector(LobbyLayer::OnConnectRoomTimeout));
    // The attempt is dropped, so that a connection completing late does not go on after the player
    // has been told it failed. OnEnterGameTimeout leaves the socket open.
    ClientSocketSink::GetClientThread()->CloseSocket();
    RemoveLoading();
    AlertMessageLayer::ShowMessage(this, kTextConnectRoomFailed, 1);
}

void LobbyLayer::StartEnterGameTimer() {
    unschedule(schedule_selector(LobbyLayer::OnEnterGameTimeout));
    schedule(schedule_selector(LobbyLayer::OnEnterGameTimeout), kTimeoutSeconds);
}

void LobbyLayer::StopEnterGameTimer() {
    unschedule(schedule_selector(LobbyLayer::OnEnterGameTimeout));
    RemoveLoading();
}

void LobbyLayer::OnEnterGameTimeout(float dt) {
    unschedule(schedule_selector(LobbyLayer::OnEnterGameTimeout));
    RemoveLoading();
    AlertMessageLayer::ShowMessage(this, kTextEnterGameFailed, 1);
}

void LobbyLayer::StartWaitTimer() {
    unschedule(schedule_selector(LobbyLayer::OnWaitExpired));
    // The timer runs OnWaitExpired, not OnWaitTimeout. A wait ended early through OnWaitTimeout
    // therefore leaves the collection flags alone, while one that runs out resets them.
    schedule(schedule_selector(LobbyLayer::OnWaitExpired), kTimeoutSeconds);
}

void LobbyLayer::OnWaitTimeout(float dt) {
    // Unschedules the other callback, since that is the one StartWaitTimer armed. This also makes
    // OnWaitExpired, which ends by calling this method, run once.
    unschedule(schedule_selector(LobbyLayer::OnWaitExpired));
    RemoveLoading();
}

void LobbyLayer::OnWaitExpired(float dt) {
    // A score collection given up: answers that come later only update the balances, and the
    // next collection starts from a clean count.
    g_GlobalUnits.m_bQueryingScore = false;
    g_GlobalUnits.m_bTransferring = false;
    g_GlobalUnits.m_nPendingTransfer = 0;
    OnWaitTimeout(dt);
}

// ---- score collection --------------------------------------------------------------------------

void LobbyLayer::OnQueryGameScore(float dt) {
    // A scheduled selector repeats until it is removed; without this the collection would start
    // over at each interval.
    unschedule(schedule_selector(LobbyLayer::OnQueryGameScore));
    if (g_GlobalUnits.m_ServerListManager.m_vecGameKind.empty()) return;
    // Old scores must go first: TransferAllGameScore pairs scores with kinds by index and refuses
    // to run when the two counts differ.
    g_GlobalUnits.m_vecKindScore.clear();
    g_GlobalUnits.m_nQueryKindIndex = 0;
    g_GlobalUnits.m_bQueryingScore = true;
    SendNextGameScoreQuery();
}

void LobbyLayer::SendNextGameScoreQuery() {
    const std::vector<tagGameKind>& kinds = g_GlobalUnits.m_ServerListManager.m_vecGameKind;
    const int nIndex = g_GlobalUnits.m_nQueryKindIndex;
    // Each call sends one query, and the next call continues from the stored index. With three
    // kinds, calls at index 0, 1 and 2 send a query, and the call at index 3 ends the collection
    // and passes control to CheckEnterGold.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= kinds.size()) {
        g_GlobalUnits.m_bQueryingScore = false;
        if (m_pGameRoom != nullptr) m_pGameRoom->CheckEnterGold();
        return;
    }
    // Advanced before sending, so the next call moves on to the following kind.
    g_GlobalUnits.m_nQueryKindIndex = nIndex + 1;
    CMD_GP_QueryGameScore Query;
    std::memset(&Query, 0, sizeof(Query));
    Query.dwUserID = g_GlobalUnits.GetUserID();
    Query.wKindID = kinds[static_cast<size_t>(nIndex)].wKindID;
    // Without a lobby link nothing is sent, and the wait for the room ends with the message.
    if (!SendLobbyData(MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE_QUERY, &Query, sizeof(Query), false))
        EndRoomWait();
}

void LobbyLayer::EndRoomWait() {
    // Clears the same three values as OnWaitExpired, so a later room entry does not start in the
    // middle of an abandoned collection.
    g_GlobalUnits.m_bQueryingScore = false;
    g_GlobalUnits.m_bTransferring = false;
    g_GlobalUnits.m_nPendingTransfer = 0;
    RemoveLoading();
    CLobbyViewManager::getInstance()->StopWaitTimer();
}

void LobbyLayer::TransferAllGameScore() {
    const std::vector<tagGameKind>& kinds = g_GlobalUnits.m_ServerListManager.m_vecGameKind;
    const std::vector<int64>& scores = g_GlobalUnits.m_vecKindScore;
    // Scores and kinds are matched by position, so with one missing or extra a score could be
    // moved from the wrong game. Nothing has been changed yet when this returns.
    if (scores.size() != kinds.size()) return;
    g_GlobalUnits.m_bTransferring = true;
    g_GlobalUnits.m_nPendingTransfer = 0;
    const DWORD dwUserID = g_GlobalUnits.GetUserID();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (scores[i] <= 0) continue;
        // Counts the requests sent. Scores of 0, 500, -3 and 200 give two requests and a count of
        // 2, because the zero and the negative score are skipped.
        ++g_GlobalUnits.m_nPendingTransfer;
        CMD_GP_SaveScore Request;
        BuildSaveScore(Request, dwUserID, kinds[i].wKindID, scores[i]);
        if (!SendLobbyData(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, &Request, sizeof(Request), false)) {
            // Requests already sent in earlier rounds are not recalled; the count is reset and the
            // remaining games are not tried.
            EndRoomWait();
            return;
        }
    }
    // While transfers to the bank are open, the bank balance is not final, so the move into the
    // game is not started here. The lines below run when no game held a positive score.
    if (g_GlobalUnits.m_nPendingTransfer > 0) return;
    g_GlobalUnits.m_nPendingTransfer = 0;
    if (g_GlobalUnits.GetGlobalUserData().lBankScore > 0) {
        // The money is already in the bank, so the first leg is skipped. m_bTransferring stays set
        // because the move into the game is still under way.
        SendScoreToGame();
        return;
    }
    // Nothing to move: the wait ends without a room entry.
    RemoveLoading();
    CLobbyViewManager::getInstance()->StopWaitTimer();
    g_GlobalUnits.m_bTransferring = false;
}

void LobbyLayer::SendScoreToGame() {
    if (m_pGameRoom == nullptr) return;
    CMD_GP_TakeScore Request;
    // Takes the whole bank balance as last known here, into the kind selected in the room screen,
    // so both must be up to date before the call.
    BuildTakeScore(Request, g_GlobalUnits.GetUserID(), static_cast<WORD>(m_pGameRoom->GetSelectedKindID()),
                   g_GlobalUnits.GetGlobalUserData().lBankScore, FieldText(g_GlobalUnits.m_szInsurePass).c_str());
    if (!SendLobbyData(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_GAME, &Request, sizeof(Request), false))
        EndRoomWait();
}

// ---- return to login ---------------------------------------------------------------------------

void LobbyLayer::OnReturnLoginConfirm(CCObject* pAsker) {
    GameLayer* pScreen = dynamic_cast<GameLayer*>(pAsker);
    // The asking screen's owner receives the login layer, and its message box is closed below. The
    // hall stands in when the sender is null or not a GameLayer.
    if (pScreen == nullptr) pScreen = this;
    g_GlobalUnits.m_ServerListManager.ClearServerList();
    // The new login screen reads the remembered accounts again.
    g_GlobalUnits.m_vecAccount.clear();
    ClientSocketSink* pRoom = ClientSocketSink::GetInstance();
    // The room's user list is emptied and its link closed before the lobby link is closed, so both
    // connections are down when the login layer is created.
    pRoom->ResetUserItems();
    pRoom->CloseRoom();
    LobbySocketSink::GetInstance()->CloseSocket();
    if (m_pGameRoom != nullptr) m_pGameRoom->SetSoundButtons(true);
    if (m_pGameKind != nullptr) m_pGameKind->SetSoundButtons(true);
    LoginLayer::create(pScreen->m_pOwner);
    // The next account has to enter its own bank password.
    g_GlobalUnits.m_bBankUnlocked = false;
    pScreen->CloseAlertMessage();
    pScreen->SetTouchEnabledAll(true);
}

// ---- lobby answers -----------------------------------------------------------------------------

void LobbyLayer::SetSecurityInfoFlag(bool bSet) { g_GlobalUnits.m_bSecurityInfoSet = bSet; }

void LobbyLayer::OnSecurityInfoResult(bool bSuccess) {
    // Follows the latest result, so a failed submission also clears a flag set earlier.
    g_GlobalUnits.m_bSecurityInfoSet = bSuccess;
    if (bSuccess)
        AlertMessageLayer::ShowConfirm(this, kTextSecurityInfoSaved, menu_selector(LobbyLayer::OnSecurityInfoClose), 1);
    else
        AlertMessageLayer::ShowMessage(this, kTextSecurityInfoFailed, 1);
}

void LobbyLayer::OnSecurityInfoClose(CCObject* pSender) {
    // Closing the box is not enough: touch has to be switched on again as well, as in the two
    // alert handlers above.
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void LobbyLayer::ShowVersionTooLow(int nCode) {
    AlertMessageLayer::ShowConfirm(this, kTextVersionTooLow, menu_selector(LobbyLayer::OnDownloadConfirm), 1);
}

// Just opens the page; unlike OnSecurityInfoClose, it neither closes the message box nor switches
// touch on.
void LobbyLayer::OnDownloadConfirm(CCObject* pSender) { OpenPage(COrderNum::GetWebHostBase() + kDownloadPagePath); }
