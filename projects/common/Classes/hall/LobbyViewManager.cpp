/*
 * Moves the hall between its kind, room and table lists by sliding whole screens along x, and
 * swaps the hall for a game view and back. The screens are registered from outside, and a step
 * whose screen is absent is skipped. SetKindID has to run before CreateGameView, because the kept
 * kind picks the row of kGameViews that supplies both the factory and the leave handler.
 * ExitGameView shows again what ShowGameView hid and leaves the removal of the view to the view's
 * own handler. The remaining methods mostly pass calls on to the hall layer or to one screen.
 */
#include "LobbyViewManager.h"

#include "BRNNGameViewLayer.h"
#include "JSYSGameViewLayer.h"
#include "Ox2GameViewLayer.h"
#include "Ox4GameViewLayer.h"
#include "Ox4TbGameViewLayer.h"
#include "Ox6GameViewLayer.h"
#include "ClientSocketSink.h"
#include "FrameGameView.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "PlainGameView.h"
#include "SGGameViewLayer.h"
#include "ShGameViewLayer.h"
#include "SoundManager.h"
#include "lkpy_GameManager.h"

USING_NS_CC;

namespace {

// Also the length of each leg of MakeRacetrackAction, so a change here alters the glow's speed
// along with the slides.
const float kSlideTime = 0.5f;
// Left is for a screen the player has gone past (kinds while rooms show, rooms while tables show);
// right is for one further down the path that was backed out of.
const float kParkedLeft = -1280.0f;
const float kParkedRight = 1280.0f;

// The game view of each game kind. A game whose view class is not part of the build has no
// factory yet: its tables open a PlainGameView instead. A kind missing from this table opens
// nothing.
struct GameViewClass {
    // The key of the lookup. Each kind stands in the table once; with a duplicate the first row
    // would win.
    WORD wKindID;
    const char* pszViewClass;  // the view's class, for the log
    const char* pszGameName;
    // Null selects the PlainGameView branch of CreateGameView. ExitGameView then uses
    // PlainGameView's handler and ignores pfnLeave.
    FrameGameView* (*pfnCreate)(CCNode* pOwner);
    // Runs with the view itself as target, so it has to belong to the class that the factory of
    // the same row makes, or to a base of that class.
    SEL_CallFuncND pfnLeave;  // the view class's leave handler
};

// The lambdas capture nothing, so they convert to the plain function pointer, and they turn each
// class's own create result into a FrameGameView pointer. Kinds 0, 159, 163 and 166 share the
// leave handler of OxTableViewLayer; 2010, 2011 and 2012 share one view class and are told apart
// by the SetKindID call in CreateGameView.
const GameViewClass kGameViews[] = {
    {0, "Ox4GameViewLayer", "四人牛牛", [](CCNode* p) -> FrameGameView* { return Ox4GameViewLayer::create(p); },
     callfuncND_selector(OxTableViewLayer::OnLeaveGame)},
    {9, "SGGameViewLayer", "三公", [](CCNode* p) -> FrameGameView* { return SGGameViewLayer::create(p); },
     callfuncND_selector(SGGameViewLayer::OnLeaveGame)},
    {159, "Ox2GameViewLayer", "二人牛牛", [](CCNode* p) -> FrameGameView* { return Ox2GameViewLayer::create(p); },
     callfuncND_selector(OxTableViewLayer::OnLeaveGame)},
    {160, "ShGameViewLayer", "欢乐五张", [](CCNode* p) -> FrameGameView* { return ShGameViewLayer::create(p); },
     callfuncND_selector(ShGameViewLayer::OnLeaveGame)},
    {163, "Ox4TbGameViewLayer", "通比牛牛", [](CCNode* p) -> FrameGameView* { return Ox4TbGameViewLayer::create(p); },
     callfuncND_selector(OxTableViewLayer::OnLeaveGame)},
    {165, "BRNNGameViewLayer", "百人牛牛", [](CCNode* p) -> FrameGameView* { return BRNNGameViewLayer::create(p); },
     callfuncND_selector(BRNNGameViewLayer::OnLeaveGame)},
    {166, "Ox6GameViewLayer", "六人牛牛", [](CCNode* p) -> FrameGameView* { return Ox6GameViewLayer::create(p); },
     callfuncND_selector(OxTableViewLayer::OnLeaveGame)},
    {2003, "JSYSGameViewLayer", "金鲨银鲨", [](CCNode* p) -> FrameGameView* { return JSYSGameViewLayer::create(p); },
     callfuncND_selector(JSYSGameViewLayer::OnLeaveGame)},
    {2010, "lkpy_GameManager", "欢乐捕鱼", [](CCNode* p) -> FrameGameView* { return lkpy_GameManager::create(p); },
     callfuncND_selector(lkpy_GameManager::OnLeaveGame)},
    {2011, "lkpy_GameManager", "深海捕鱼", [](CCNode* p) -> FrameGameView* { return lkpy_GameManager::create(p); },
     callfuncND_selector(lkpy_GameManager::OnLeaveGame)},
    {2012, "lkpy_GameManager", "财神捕鱼", [](CCNode* p) -> FrameGameView* { return lkpy_GameManager::create(p); },
     callfuncND_selector(lkpy_GameManager::OnLeaveGame)},
};

// Kind 163 gives the Ox4TbGameViewLayer row; kind 5 has no row and gives null. Kind 0 is a real
// row and also the initial value of m_wKindID, so a lookup before any SetKindID finds
// Ox4GameViewLayer.
const GameViewClass* FindGameViewClass(unsigned int nKindID) {
    for (const GameViewClass& entry : kGameViews)
        if (entry.wKindID == nKindID) return &entry;
    return nullptr;
}

// A one-step sequence of a 0.5 s move to (x, 0), optionally followed by a call.
CCAction* SlideTo(float x, CCFiniteTimeAction* pThen = nullptr) {
    // The target is absolute, so a slide that starts halfway through another still ends exactly at
    // (x, 0).
    CCFiniteTimeAction* pMove = CCMoveTo::create(kSlideTime, CCPoint(x, 0));
    // The trailing nullptr ends the variable argument list of CCSequence::create and must stay
    // last.
    return pThen != nullptr ? CCSequence::create(pMove, pThen, nullptr) : CCSequence::create(pMove, nullptr);
}

// Compares addresses and never reads through pNode. Only direct children count. A node that never
// had a child has a null array in cocos2d-x, hence the third test.
bool IsChildOf(CCNode* pParent, const CCNode* pNode) {
    if (pParent == nullptr || pNode == nullptr || pParent->getChildren() == nullptr) return false;
    CCArray* pChildren = pParent->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i)
        if (pChildren->objectAtIndex(i) == pNode) return true;
    return false;
}

void PlayHallLoop(const char* pszName) {
    // At volume 0 this returns before StopAllEffects, so whatever is playing is left alone.
    // Otherwise the other effects stop first, which keeps the hall and room loops from sounding
    // together.
    if (g_GlobalUnits.m_fSoundVolume == 0) return;
    CSoundManager::getInstance()->StopAllEffects();
    CSoundManager::getInstance()->PlayEffect(pszName, true);
}

}  // namespace

CLobbyViewManager* CLobbyViewManager::getInstance() {
    static CLobbyViewManager* s_pInstance = new CLobbyViewManager();
    return s_pInstance;
}

// Read through the hall layer on each call, so it turns null as soon as the layer is unregistered,
// and GetGameView then finds no view either.
CCNode* CLobbyViewManager::OwnerNode() const { return m_pLobbyLayer != nullptr ? m_pLobbyLayer->m_pOwner : nullptr; }

// A negative kind such as -1 wraps to 4294967295, which no row matches, so CreateGameView would
// open nothing. The table screen is told only if it is registered by now; one registered later
// does not get the kind from here.
void CLobbyViewManager::SetKindID(int nKindID) {
    m_wKindID = static_cast<unsigned int>(nKindID);
    if (m_pGameTable != nullptr) m_pGameTable->SetKindID(nKindID);
}

// ---- slides ------------------------------------------------------------------------------------

void CLobbyViewManager::ShowGameRoom(int nKindID) {
    // Both screens are needed: if one is missing neither moves, so a lone slide cannot leave two
    // lists or none in view.
    if (m_pGameRoom == nullptr || m_pGameKind == nullptr) return;
    // Called ahead of the slide, so the room screen knows its kind before it comes into view.
    m_pGameRoom->ShowRoomList(nKindID);
    // Drops a slide still under way. Two moves running together would both set the position in
    // each frame.
    m_pGameRoom->stopAllActions();
    m_pGameRoom->runAction(SlideTo(0));
    m_pGameRoom->StartMarquee();
    m_pGameKind->stopAllActions();
    m_pGameKind->runAction(SlideTo(kParkedLeft));
    m_pGameKind->StopMarquee();
}

// The mirror of ShowGameRoom. The lobby state is not touched, because the kind list and the room
// list both count as LOBBY_STATE_HALL.
void CLobbyViewManager::ShowGameKind() {
    if (m_pGameRoom == nullptr || m_pGameKind == nullptr) return;
    m_pGameKind->stopAllActions();
    m_pGameKind->runAction(SlideTo(0));
    m_pGameKind->StartMarquee();
    m_pGameRoom->stopAllActions();
    m_pGameRoom->runAction(SlideTo(kParkedRight));
    m_pGameRoom->StopMarquee();
}

// Each screen is handled on its own, and the state changes even when neither is registered: it
// records the room logon, not what is drawn.
void CLobbyViewManager::ShowGameTable() {
    if (m_pGameTable != nullptr) m_pGameTable->runAction(SlideTo(0));
    if (m_pGameRoom != nullptr) {
        m_pGameRoom->runAction(SlideTo(kParkedLeft));
        m_pGameRoom->StopMarquee();
    }
    m_nLobbyState = LOBBY_STATE_ROOM;
}

void CLobbyViewManager::BackToGameRoom() {
    if (m_pGameRoom != nullptr) {
        m_pGameRoom->stopAllActions();
        // Here the marquee starts when the slide has ended, 0.5 s later, and not at once as in
        // ShowGameRoom. The call is part of the sequence, so a stopAllActions in between cancels
        // it together with the move.
        m_pGameRoom->runAction(SlideTo(0, CCCallFunc::create(m_pGameRoom, callfunc_selector(GameRoom::StartMarquee))));
    }
    // Takes over from the sound/room loop that ExitGameView starts.
    PlayHallLoop("sound/hello");
    if (m_pGameTable != nullptr) {
        m_pGameTable->stopAllActions();
        m_pGameTable->runAction(SlideTo(kParkedRight));
    }
    m_nLobbyState = LOBBY_STATE_HALL;
}

// ---- game views --------------------------------------------------------------------------------

FrameGameView* CLobbyViewManager::GetGameView() const {
    // Two tests are needed: the weak reference turns null once the view is destroyed, while the
    // child test rejects a view that something still retains but that is already off the root
    // scene.
    FrameGameView* pView = m_GameView.get();
    return IsChildOf(OwnerNode(), pView) ? pView : nullptr;
}

void CLobbyViewManager::CreateGameView(bool bValue) {
    // Runs before the early returns, so the hall loop falls silent even when no view gets opened.
    CSoundManager::getInstance()->StopAllEffects();
    CCNode* pOwner = OwnerNode();
    if (pOwner == nullptr) return;
    // The previous view normally removed itself when the player left it.
    if (FrameGameView* pOld = GetGameView()) {
        // The mark has to come first, because removeChild may destroy the view.
        pOld->MarkLeftGame();
        pOwner->removeChild(pOld, true);
    }
    // Forgets the old view ahead of the early returns, so an unknown kind or a failed create
    // leaves GetGameView returning null.
    m_GameView.reset();

    const GameViewClass* pClass = FindGameViewClass(m_wKindID);
    if (pClass == nullptr) return;
    FrameGameView* pView = nullptr;
    if (pClass->pfnCreate != nullptr) {
        pView = pClass->pfnCreate(pOwner);
    } else {
        CCLog("CreateGameView: %s (kind %u) is not built; opening the plain game view", pClass->pszViewClass,
              m_wKindID);
        pView = PlainGameView::create(pOwner, static_cast<WORD>(m_wKindID), pClass->pszGameName);
    }
    // A failed create leaves the lists on screen, since they are hidden only in ShowGameView.
    if (pView == nullptr) return;

    // The factories in the table receive only the owner. This call hands the view its kind, which
    // is how one lkpy_GameManager class can serve kinds 2010 to 2012.
    pView->SetKindID(static_cast<WORD>(m_wKindID));
    ClientSocketSink::GetInstance()->SetFrameGameView(pView);
    if (m_pGameTable != nullptr) m_pGameTable->SetTableRefresh(true);
    // Has to come before ShowGameView, which looks the view up through GetGameView. That lookup
    // also needs the view to be a child of the owner by now.
    m_GameView.reset(pView);
    ShowGameView(bValue);
}

// The hall screens are hidden and not removed, so ExitGameView can bring them back by visibility
// alone.
void CLobbyViewManager::ShowGameView(bool bValue) {
    if (FrameGameView* pView = GetGameView()) pView->setVisible(true);
    if (m_pGameTable != nullptr) m_pGameTable->setVisible(false);
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->setVisible(false);
}

void CLobbyViewManager::ExitGameView() {
    FrameGameView* pView = GetGameView();
    SEL_CallFuncND pfnLeave = nullptr;
    // A plain view is recognised by its type and not by its kind, because the row of its kind
    // names the handler of another class, which must not run on a PlainGameView. With no view the
    // cast gives null and the second branch runs, but its result is then not used.
    if (dynamic_cast<PlainGameView*>(pView) != nullptr) {
        pfnLeave = callfuncND_selector(PlainGameView::OnLeaveGame);
    } else if (const GameViewClass* pClass = FindGameViewClass(m_wKindID)) {
        pfnLeave = pClass->pfnLeave;
    }

    // Cleared outside the view test, so the flag drops even when the view has already gone.
    ClientSocketSink::GetInstance()->m_bInGame = false;
    // The view waits for no answer any more: one that comes now finds no view to stop the wait,
    // and a loading layer the wait put up would stay over the tables and swallow every touch.
    if (pView != nullptr) {
        pView->MarkLeftGame();
        pView->StopNetWatchdog();
        // Hidden at once because it stays a child of the root scene until its handler has run.
        // Visibility affects drawing only in cocos2d-x, so the action started below still runs.
        pView->setVisible(false);
    }
    if (m_pGameTable != nullptr) m_pGameTable->setVisible(true);
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->setVisible(true);
    // The handler runs at the view's next action update, after this call has returned.
    if (pView != nullptr && pfnLeave != nullptr)
        pView->runAction(CCSequence::create(CCCallFuncND::create(pView, pfnLeave, nullptr), nullptr));
    PlayHallLoop("sound/room");
}

// The four legs are relative and add up to zero, so the loop closes without drift and a lap takes
// 2 s. With r = 50, h = 100, w = 300 a node at (0, 0) goes to (0, 100), (300, 100), (300, 0) and
// back to (0, 0). The control points lie r to the side, but a curve of this shape bulges only
// three quarters of that, here 37.5.
CCAction* CLobbyViewManager::MakeRacetrackAction(float r, float h, float w) {
    ccBezierConfig up;
    up.controlPoint_1 = CCPoint(-r, 0);
    up.controlPoint_2 = CCPoint(-r, h);
    up.endPosition = CCPoint(0, h);
    ccBezierConfig down;
    down.controlPoint_1 = CCPoint(r, 0);
    down.controlPoint_2 = CCPoint(r, -h);
    down.endPosition = CCPoint(0, -h);
    return CCRepeatForever::create(CCSequence::create(CCBezierBy::create(kSlideTime, up),
                                                      CCMoveBy::create(kSlideTime, CCPoint(w, 0)),
                                                      CCBezierBy::create(kSlideTime, down),
                                                      CCMoveBy::create(kSlideTime, CCPoint(-w, 0)), nullptr));
}

// ---- forwarders --------------------------------------------------------------------------------

void CLobbyViewManager::StartEnterGameTimer() {
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->StartEnterGameTimer();
}

void CLobbyViewManager::StopEnterGameTimer() {
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->StopEnterGameTimer();
}

void CLobbyViewManager::StartWaitTimer() {
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->StartWaitTimer();
}

void CLobbyViewManager::StopWaitTimer() {
    // Goes through the time-out handler with a zero time step, so ending the wait early does the
    // same work as letting it run out.
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnWaitTimeout(0);
}

void CLobbyViewManager::StartConnectRoomTimer() {
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->StartConnectRoomTimer();
}

void CLobbyViewManager::StopConnectRoomTimer() {
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->StopConnectRoomTimer();
}

void CLobbyViewManager::StartQueryGameScore() {
    // An interval of 0.001 s is shorter than a frame, so the query runs almost at once. A plain
    // schedule repeats until the selector is unscheduled.
    if (m_pLobbyLayer != nullptr)
        m_pLobbyLayer->schedule(schedule_selector(LobbyLayer::OnQueryGameScore), 0.001f);
}

void CLobbyViewManager::ShowShop() {
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->ShowShop();
}

void CLobbyViewManager::TransferAllGameScore() {
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->TransferAllGameScore();
}

void CLobbyViewManager::EnterGameRoom() {
    if (m_pGameRoom != nullptr) m_pGameRoom->EnterRoom();
}

void CLobbyViewManager::OnRoomLogonFinish() {
    // Only tells the table screen. The slide and the change to LOBBY_STATE_ROOM belong to
    // ShowGameTable.
    if (m_pGameTable != nullptr) m_pGameTable->OnRoomLogonFinish();
}

void CLobbyViewManager::OnTableInfo(const void* pData, WORD wDataSize) {
    // The payload is passed on unread together with its size. With no table screen registered the
    // message is dropped.
    if (m_pGameTable != nullptr) m_pGameTable->OnTableInfo(pData, wDataSize);
}

void CLobbyViewManager::OnTableStatus(const void* pData, WORD wDataSize) {
    if (m_pGameTable != nullptr) m_pGameTable->OnTableStatus(pData, wDataSize);
}
