/*
 * Base behaviour of a game view on the network: it sends game and mobile commands, interprets
 * frame messages, watches for missing answers and leads the player through reconnecting. Each
 * online send restarts a watchdog that first shows a loading display and later closes the link and
 * starts the reconnect notices; incoming messages stop it through the socket sink. The reconnect
 * path goes back to the sink's logon, and the attempt counter and the game status are static, so
 * they outlast a single view. IGameView adds the repeated request for the game scene, popup
 * handling and the way out of a game.
 */
#include "FrameGameView.h"

#include <string>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameUILayer.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"
#include "NetCommands.h"
#include "SimpleAudioEngine.h"
#include "SocketEngine.h"
#include "TcpClientThread.h"
#include "TopLayer.h"
#include "UserManager.h"
#include "WireReader.h"
#if __has_include("CCTransition.h")
#include "CCTransition.h"
// Without the header this stays undefined, and ChangeSceneWithTransition then has an empty body.
#define HALL_HAS_TRANSITIONS 1
#endif

USING_NS_CC;

namespace {

// Counted from the last send: after 2 s of silence the loading display appears, and after 15 s
// more, 17 s in all, the link is given up.
const float NET_WATCHDOG_DELAY = 2.0f;
const float NET_TIMEOUT_DELAY = 15.0f;
const float RECONNECT_FAILED_DELAY = 5.0f;
const int RECONNECT_ATTEMPT_LIMIT = 5;
// Waits between scene requests. With the first request at 0 s, the five re-sends follow at 1, 3,
// 7, 15 and 31 s.
const float SCENE_REQUEST_INTERVALS[] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
const int SCENE_REQUEST_RESENDS = 5;

const char* const kTextConnectFailed = "网络连接失败";
const char* const kTextReconnecting = "网络不稳定，正在重新连接中...";
const char* const kTextReconnectFailed = "网络连接失败，请点击重试！";
const char* const kTextPlayOffline = "您的网络不太给力，请尝试用单机版进行游戏！";
const char* const kTextNoBeans = "您的乐豆不足，不能继续游戏！";
const char* const kTextForceExit = "您要强退游戏吗？";
const char* const kTextConfirmExit = "您确定要退出游戏吗？";

// The notices' line: (x, 384 + 230) in design points.
const float NOTICE_Y = 384.0f + 230.0f;

float ContentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

CCLabelTTF* MakeNoticeLabel(const char* pszText, float x) {
    CCLabelTTF* pLabel = CCLabelTTF::create(pszText, "Arial", 20);
    if (pLabel == nullptr) return nullptr;
    pLabel->setHorizontalAlignment(kCCTextAlignmentCenter);
    pLabel->setColor(ccc3(255, 0, 0));
    pLabel->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // Positions are given in design points and divided by the content scale: at a scale of 2,
    // (640, 614) becomes (320, 307).
    const float c = ContentScale();
    pLabel->setPosition(CCPoint(x / c, NOTICE_Y / c));
    return pLabel;
}

}  // namespace

// Set by the option message and passed on with the scene message, so the option has to arrive
// before the scene it describes.
BYTE FrameGameView::s_cbGameStatus = 0;
// Counts reconnect attempts across views; it returns to 0 when a scene arrives, when the link is
// found to be up, or when the limit is reached.
int FrameGameView::s_nReconnectAttempts = 0;

FrameGameView::FrameGameView(CCNode* pOwner) : GameLayer(pOwner), m_pTopLayer(nullptr), m_wKindID(0) {}

FrameGameView::~FrameGameView() {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    // Clears the registration only if it still names this view, so destroying an old view does not
    // detach a newer one that has taken over. The engine is checked separately because it can hold
    // a different view from the sink.
    if (pSink->GetFrameGameView() == this) pSink->SetFrameGameView(nullptr);
    if (SocketEngine::GetInstance()->GetFrameGameView() == this) SocketEngine::GetInstance()->SetFrameGameView(nullptr);
    // Mobile sends register this view as the lobby connection's owner node, so that pointer has to
    // be dropped before the view is gone.
    LobbySocketSink::GetInstance()->ForgetNode(this);
}

// ---- sends ------------------------------------------------------------------------------------

bool FrameGameView::SendGameCmd(WORD wSubCmdID) {
    // Offline play has no link to watch. The watchdog starts before the send and runs whatever the
    // send returns, so a send on a dead link still leads to a reconnect.
    if (!g_GlobalUnits.m_bSingleMode) StartNetWatchdog();
    return ClientSocketSink::GetInstance()->SendCmd(MAINID_GF_GAME, wSubCmdID);
}

bool FrameGameView::SendGameData(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    if (!g_GlobalUnits.m_bSingleMode) StartNetWatchdog();
    return ClientSocketSink::GetInstance()->SendData(MAINID_GF_GAME, wSubCmdID, pData, wDataSize);
}

bool FrameGameView::SendMobileCmd(WORD wSubCmdID) {
    if (!g_GlobalUnits.m_bSingleMode) StartNetWatchdog();
    // Task and reward commands belong to the room connection. The other mobile commands go through
    // the lobby connection, with this view set as owner before the send.
    if (wSubCmdID == SUBID_GR_MOBILE_TASK || wSubCmdID == SUBID_GR_MOBILE_REWARD)
        return ClientSocketSink::GetInstance()->SendCmd(MAINID_GR_MOBILE, wSubCmdID);
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    pLobby->SetOwnerNode(this);
    return pLobby->SendMobileCmd(wSubCmdID);
}

bool FrameGameView::SendMobileData(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    if (!g_GlobalUnits.m_bSingleMode) StartNetWatchdog();
    if (wSubCmdID == SUBID_GR_MOBILE_TASK || wSubCmdID == SUBID_GR_MOBILE_REWARD)
        return ClientSocketSink::GetInstance()->SendData(MAINID_GR_MOBILE, wSubCmdID, pData, wDataSize);
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    pLobby->SetOwnerNode(this);
    return pLobby->SendMobileData(wSubCmdID, pData, wDataSize);
}

// ---- users --------------------------------------------------------------------------------------

tagRoomUserData* FrameGameView::GetSelfUserData() { return ClientSocketSink::GetInstance()->GetSelfUserItem(); }

WORD FrameGameView::GetSelfChairID() {
    tagRoomUserData* pSelf = ClientSocketSink::GetInstance()->GetSelfUserItem();
    return pSelf != nullptr ? pSelf->wChairID : INVALID_CHAIR;
}

tagRoomUserData* FrameGameView::GetTableUserData(WORD wChairID) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    tagRoomUserData* pSelf = pSink->GetSelfUserItem();
    // Without the own record the table is unknown, so no chair can be looked up.
    if (pSelf == nullptr) return nullptr;
    return pSink->GetUserManager().FindUserByTableChair(pSelf->wTableID, wChairID);
}

// ---- frame messages -------------------------------------------------------------------------------

bool FrameGameView::OnFrameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    CWireReader Reader(pData, wDataSize);
    switch (wSubCmdID) {
        case SUBID_GF_OPTION:
            if (wDataSize != GF_OPTION_SIZE) return false;
            s_cbGameStatus = Reader.U8(0);
            return true;
        // The arrival of a scene proves that the session works again, so earlier failed attempts
        // no longer count.
        case SUBID_GF_SCENE: s_nReconnectAttempts = 0; return OnGameSceneMessage(s_cbGameStatus, pData, wDataSize);
        case SUBID_GF_MESSAGE:
            // Flags at 0; a message too short for them is ignored.
            if (Reader.Has(0, 2) && (Reader.U16(0) & FRAME_FLAG_CLOSE_GAME) != 0)
                AlertMessageLayer::ShowConfirm(this, kTextNoBeans, menu_selector(FrameGameView::OnExitGame), 1);
            return true;
        case SUBID_GF_SYSTEM_MESSAGE:
            // Flags at 0, the text from 4 up to its NUL or the end of the message.
            if (Reader.Has(0, 2) && (Reader.U16(0) & FRAME_FLAG_CLOSE_GAME) != 0)
                AlertMessageLayer::ShowConfirm(this, Reader.Text(4).c_str(), menu_selector(FrameGameView::OnExitGame),
                                               1);
            return true;
        case SUBID_GF_USER_CHAT: {
            if (wDataSize < GF_USER_CHAT_HEAD_SIZE) return false;
            const size_t nLength = Reader.U16(33);
            // The length at offset 33 must match the message exactly: a text of 10 bytes requires
            // the head size plus 10. A shorter or longer message returns false.
            if (wDataSize != GF_USER_CHAT_HEAD_SIZE + nLength) return false;
            ShowTopMessage(Reader.Text(GF_USER_CHAT_HEAD_SIZE, nLength).c_str());
            return true;
        }
        default: return true;
    }
}

void FrameGameView::ShowTopMessage(const char* pszText) {
    if (m_pTopLayer == nullptr) {
        TopLayer* pTopLayer = TopLayer::create(m_pOwner);
        if (pTopLayer == nullptr) return;
        // While the layer moves from its first parent to this view it has none, and the extra
        // reference keeps it alive in between. Removing it without cleanup leaves its timers and
        // actions in place.
        pTopLayer->retain();
        pTopLayer->removeFromParentAndCleanup(false);
        addChild(pTopLayer);
        pTopLayer->release();
        m_pTopLayer = pTopLayer;
    }
    m_pTopLayer->AddMessage(pszText, true);
}

// ---- response watchdog ----------------------------------------------------------------------------

void FrameGameView::StartNetWatchdog() {
    // Restarts the wait, so several sends in a row are timed from the last one.
    StopNetWatchdog();
    // Logged on elsewhere: no answer is awaited on a link left closed on purpose.
    if (ClientSocketSink::GetInstance()->m_bLoggedElsewhere) return;
    scheduleOnce(schedule_selector(FrameGameView::OnNetWatchdog), NET_WATCHDOG_DELAY);
}

// Cancels both stages, as a message may arrive before or after the loading display has appeared.
// The display is removed here as well.
void FrameGameView::StopNetWatchdog() {
    unschedule(schedule_selector(FrameGameView::OnNetWatchdog));
    unschedule(schedule_selector(FrameGameView::OnNetTimeout));
    LoadLayer::Remove(m_pOwner);
}

void FrameGameView::OnNetWatchdog(float dt) {
    // Must come before Show and the new timer, because it would remove both again.
    StopNetWatchdog();
    LoadLayer::Show(m_pOwner);
    scheduleOnce(schedule_selector(FrameGameView::OnNetTimeout), NET_TIMEOUT_DELAY);
    // With the link still up the view just waits for the answer; a lost link is taken up again now
    // instead of after the timeout.
    if (!ClientSocketSink::GetClientThread()->IsConnected()) TryReconnect();
}

void FrameGameView::OnNetTimeout(float dt) {
    unschedule(schedule_selector(FrameGameView::OnNetTimeout));
    StopNetWatchdog();
    AlertMessageLayer::ShowOnRunningScene(kTextConnectFailed, 3);
    // The link may still look connected although nothing arrives. Closing it forces the reconnect
    // to open a new one.
    ClientSocketSink::GetClientThread()->CloseSocket();
    ShowReconnecting(nullptr);
}

// ---- reconnecting ---------------------------------------------------------------------------------

void FrameGameView::TryReconnect() {
    if (ClientSocketSink::GetInstance()->m_bLoggedElsewhere) return;
    // A link that is up again needs only the notices, the watchdog and the counter cleared.
    // Otherwise SendLogon connects to the kept address and logs on again.
    if (ClientSocketSink::GetClientThread()->IsConnected()) {
        StopNetWatchdog();
        HideReconnectNotice();
        s_nReconnectAttempts = 0;
        OnNetworkResumed();
    } else {
        ClientSocketSink::GetInstance()->SendLogon();
    }
}

void FrameGameView::ShowReconnecting(CCObject* pSender) {
    // The player's own tap on "connect again" takes the account back; nothing else does.
    bool& bLoggedElsewhere = ClientSocketSink::GetInstance()->m_bLoggedElsewhere;
    if (pSender != nullptr) bLoggedElsewhere = false;
    if (bLoggedElsewhere) return;
    // Calls one to four try to reconnect. The fifth resets the counter and offers to leave the
    // game instead of trying again.
    ++s_nReconnectAttempts;
    if (s_nReconnectAttempts >= RECONNECT_ATTEMPT_LIMIT) {
        s_nReconnectAttempts = 0;
        AlertMessageLayer::ShowConfirm(this, kTextPlayOffline, menu_selector(FrameGameView::OnExitGame), 3);
        return;
    }
    OnNetworkReconnect();
    // Removes the label and button of an earlier round, so notices do not pile up.
    RemoveChildrenByTag(RECONNECT_NOTICE_TAG);
    ClientSocketSink::GetClientThread()->CloseSocket();
    if (CCLabelTTF* pLabel = MakeNoticeLabel(kTextReconnecting, 640.0f))
        addChild(pLabel, RECONNECT_NOTICE_TAG, RECONNECT_NOTICE_TAG);
    TryReconnect();
    // The timer repeats by itself, but ShowReconnectFailed cancels it through HideReconnectNotice,
    // so it fires once per attempt.
    schedule(schedule_selector(FrameGameView::ShowReconnectFailed), RECONNECT_FAILED_DELAY);
}

void FrameGameView::ShowReconnectFailed(float dt) {
    // Clears the "reconnecting" label before the failure text and the retry button take its place.
    // A tap on the button calls ShowReconnecting with a sender, which marks it as the player's own
    // request.
    HideReconnectNotice();
    CCLabelTTF* pLabel = MakeNoticeLabel(kTextReconnectFailed, 640.0f - 80.0f);
    if (pLabel == nullptr) return;
    addChild(pLabel, RECONNECT_NOTICE_TAG, RECONNECT_NOTICE_TAG);
    const float c = ContentScale();
    const float x = pLabel->getPosition().x + pLabel->getContentSize().width / 2 + 100.0f;
    CCMenu* pMenu =
        CreateMenuButton("bt_connect_again_normal.png", "bt_connect_again_click.png", CCPoint(x / c, NOTICE_Y / c),
                         this, menu_selector(FrameGameView::ShowReconnecting), RECONNECT_NOTICE_TAG);
    if (pMenu != nullptr) addChild(pMenu, RECONNECT_NOTICE_TAG, RECONNECT_NOTICE_TAG);
}

void FrameGameView::HideReconnectNotice() {
    // The label and the button share one tag, so all children with it are removed.
    // IsReconnectNoticeShown relies on the same tag.
    RemoveChildrenByTag(RECONNECT_NOTICE_TAG);
    unschedule(schedule_selector(FrameGameView::ShowReconnectFailed));
}

bool FrameGameView::IsReconnectNoticeShown() { return getChildByTag(RECONNECT_NOTICE_TAG) != nullptr; }

// ---- scenes -------------------------------------------------------------------------------------------

void FrameGameView::ChangeSceneWithTransition(GameLayer* pTarget) {
#ifdef HALL_HAS_TRANSITIONS
    if (pTarget == nullptr) return;
    // The transition needs a scene; a target whose owner is some other node leaves the current
    // scene in place.
    CCScene* pScene = dynamic_cast<CCScene*>(pTarget->m_pOwner);
    if (pScene == nullptr) return;
    if (CCScene* pTransition = CCTransitionProgressHorizontal::create(1.0f, pScene))
        CCDirector::sharedDirector()->replaceScene(pTransition);
#endif
}

void FrameGameView::EnterGameScene(GameLayer* pLayer, bool bValue) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    // The pump rests while the scene and the receiving view change, so no message is dispatched
    // between the two steps.
    pSink->StopDispatch();
    ReplaceOwnerScene(this);
    pSink->SetFrameGameView(this);
    pSink->StartDispatch();
}

// ---- IGameView ----------------------------------------------------------------------------------------

IGameView::IGameView(CCNode* pOwner)
    : FrameGameView(pOwner), m_nGamePhase(0), m_nSceneRequestCount(0), m_bExiting(false) {}

bool IGameView::RequestGameScene() {
    if (g_GlobalUnits.m_bSingleMode) {
        OnSinglePlayerStart();
        return true;
    }
    m_nSceneRequestCount = 0;
    // The timer is set before the first send and does not depend on its result, so a failed first
    // request is still repeated.
    schedule(schedule_selector(IGameView::OnSceneRequestTimer), SCENE_REQUEST_INTERVALS[0]);
    return ClientSocketSink::GetInstance()->SendCmd(MAINID_GF_FRAME, SUBID_GF_GET_SCENE);
}

void IGameView::OnSceneRequestTimer(float dt) {
    // The timer is set up anew each time because the wait grows. The count is 1 to 4 when it is
    // used as an index below, which stays inside the five intervals; at 5 the re-sends end.
    unschedule(schedule_selector(IGameView::OnSceneRequestTimer));
    ++m_nSceneRequestCount;
    ClientSocketSink::GetInstance()->SendCmd(MAINID_GF_FRAME, SUBID_GF_GET_SCENE);
    if (m_nSceneRequestCount < SCENE_REQUEST_RESENDS)
        schedule(schedule_selector(IGameView::OnSceneRequestTimer), SCENE_REQUEST_INTERVALS[m_nSceneRequestCount]);
}

void IGameView::OnPopupEnter(GameUILayer* pLayer) {
    if (pLayer == nullptr) return;
    // The listener is set before onEnter, so the popup already knows its view when its entry code
    // runs.
    pLayer->SetListener(this);
    pLayer->onEnter();
}

void IGameView::OnPopupOpen(GameUILayer* pLayer) {
    if (pLayer != nullptr) pLayer->OpenLayer();
}

void IGameView::OnPopupClose(GameUILayer* pLayer) {
    if (pLayer != nullptr) pLayer->CloseLayerAnimated(false);
}

void IGameView::onEnter() { GameLayer::onEnter(); }

void IGameView::onExit() {
    stopAllActions();
    GameLayer::onExit();
}

void IGameView::keyBackClicked() { ConfirmExit(); }

void IGameView::OnUserScore(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    // A score report shows that the room is answering for this table, so the scene is not
    // requested again.
    unschedule(schedule_selector(IGameView::OnSceneRequestTimer));
    FrameGameView::OnUserScore(pUserData, wChairID, bPlaying);
}

void IGameView::OnExitGame(CCObject* pSender) {
    // Already out (its own clock took it off while the room's box for it stayed up): the box
    // only closes. The room has no seat to free any more, and the hall's game view, if any, is
    // another one.
    if (HasLeftGame()) {
        CloseAlertMessage();
        return;
    }
    m_bExiting = true;
    CocosDenshion::SimpleAudioEngine* pAudio = CocosDenshion::SimpleAudioEngine::sharedEngine();
    pAudio->stopAllEffects();
    pAudio->stopBackgroundMusic();
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    // The leave is sent and marked as pending before the view is taken down, so a late status for
    // the old seat does not open the game again. The sink is detached after that, and later frame
    // messages no longer reach this view.
    pSink->SendLeaveGame();
    CLobbyViewManager::getInstance()->ExitGameView();
    pSink->SetFrameGameView(nullptr);
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

const char* IGameView::ExitQuestionText() const {
    // Phases 0 and 5 count as not playing: phase 3 asks about a forced exit, phase 0 or 5 asks the
    // plain question.
    const bool bPlaying = m_nGamePhase != 0 && m_nGamePhase != 5;
    return bPlaying ? kTextForceExit : kTextConfirmExit;
}

void IGameView::ConfirmExit() {
    // Nothing is left yet at this point; the game ends only when the box calls OnExitGame.
    AlertMessageLayer::ShowQuestion(this, ExitQuestionText(), menu_selector(IGameView::OnExitGame), 1, true);
}
