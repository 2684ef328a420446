/*
 * Runs one fish table as a cocos2d layer, from loading its sheets to deleting its managers. init
 * picks the theme by game kind, makes this view the owner of the shared managers, builds the
 * formations and starts the path worker and the timer. Server records then enter through
 * OnGameMessage and OnGameSceneMessage: traces become fish whose paths are queued to the worker,
 * while a scene switch hands fish ready-made paths. UpdateGame moves everything and closes a
 * background slide. Fish take multiples and speeds from the configuration record, and the worker
 * must end before a fish is deleted.
 */
#include "lkpy_GameManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "FishData.h"
#include "GameTable.h"
#include "LobbyViewManager.h"
#include "PayManager.h"
#include "SoundManager.h"
#include "UserManager.h"
#include "lkpy_AnimationFactory.h"
#include "lkpy_BulletManager.h"
#include "lkpy_BingoManager.h"
#include "lkpy_CoinManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_SceneManager.h"
#include "lkpy_UserInfo.h"
#include "lkpy_scene_fish_trace.h"

using namespace cocos2d;

namespace {

const float kUpdateInterval = 0.030303031f;  // 1/33 s
// Taken off once per tick whatever dt is, so cool-down values count ticks and not seconds.
const float kCooldownStep = 0.2f;
const int kSelfInfoZOrder = 50;
const int kSelfLabelZOrder = 10000;

// Sheets loaded for every theme, then the theme's own, in load order.
const char* const kCommonSheets[] = {"Common/SameFish.plist", "Common/SameFish1.plist", "lkpy/UI/lkpy_wave.plist"};
// The unload list is kept apart from the load list because the two run in different orders for
// some themes.
struct ThemeSheets {
    int nKind;
    const char* pszLoad[3];
    const char* pszUnload[3];
};
// Kind 2012 mixes its own sheets with lkpy_fish.plist of kind 2010, so a change to that sheet
// shows in both themes.
const ThemeSheets kThemes[] = {
    {2010,
     {"lkpy/UI/lkpy_UI.plist", "lkpy/UI/lkpy_fish1.plist", "lkpy/UI/lkpy_fish.plist"},
     {"lkpy/UI/lkpy_UI.plist", "lkpy/UI/lkpy_fish.plist", "lkpy/UI/lkpy_fish1.plist"}},
    {2011,
     {"wknh/UI/wknh_UI.plist", "wknh/UI/wknh_fish.plist", "wknh/UI/wknh_fish1.plist"},
     {"wknh/UI/wknh_UI.plist", "wknh/UI/wknh_fish.plist", "wknh/UI/wknh_fish1.plist"}},
    {2012,
     {"yqs/UI/yqs_UI.plist", "yqs/UI/yqs_fish1.plist", "lkpy/UI/lkpy_fish.plist"},
     {"yqs/UI/yqs_UI.plist", "lkpy/UI/lkpy_fish.plist", "yqs/UI/yqs_fish1.plist"}},
};

// Gives null for a game kind outside the table; LoadSheets and UnloadSheets then handle the common
// sheets without a theme's own.
const ThemeSheets* FindTheme(int nKind) {
    for (const ThemeSheets& theme : kThemes)
        if (theme.nKind == nKind) return &theme;
    return nullptr;
}

// A formation: its paths and the fish count a switch to it must carry.
struct Formation {
    // Points to an array with one path per fish: fish i of a switch record swims pTraces[i].
    TraceList* pTraces;
    int nCount;
};
// Indexed by the record's scene_kind, which starts at 0: scene_kind 1 takes the scene_kind_2
// entry. The table holds only pointers, so the paths behind them are there once SetupScene has
// built them.
const Formation kFormations[] = {
    {scene_kind_1_trace_, SCENE_KIND_1_FISH_COUNT}, {scene_kind_2_trace_, SCENE_KIND_2_FISH_COUNT},
    {scene_kind_3_trace_, SCENE_KIND_3_FISH_COUNT}, {scene_kind_4_trace_, SCENE_KIND_4_FISH_COUNT},
    {scene_kind_5_trace_, SCENE_KIND_5_FISH_COUNT},
};

// Control points far outside the sea are pulled in, so that a hostile point cannot make a
// straight path of millions of points; real traces start and end just off screen.
float ClampCoordinate(float f) {
    // This test has to come first: a NaN fails both comparisons below and would be returned
    // unchanged. Such a point lands at -300, the off-screen value that OnSubSwitchScene uses too.
    if (!std::isfinite(f)) return -300.0f;
    // The limit is in server units, since the clamp runs before LkpyServerToScreen.
    const float kLimit = 4.0f * LKPY_SERVER_WIDTH;
    return f < -kLimit ? -kLimit : (f > kLimit ? kLimit : f);
}

// Counts down and raises the flag one call after the value has reached zero. From 0.4 the calls
// leave 0.2, then 0, and the third sets bReady, about 0.09 s at 33 ticks a second. The flag is
// never lowered here; whoever starts a cool-down has to do that.
void StepCooldown(float& fCooldown, bool& bReady) {
    if (fCooldown > 0.0f) {
        fCooldown -= kCooldownStep;
    } else {
        fCooldown = 0.0f;
        bReady = true;
    }
}

}  // namespace

// A null owner is refused before anything is allocated.
lkpy_GameManager* lkpy_GameManager::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new lkpy_GameManager(pOwner));
}

// Until the configuration record arrives the multiples, speeds and radii are zero and HasConfig is
// false. The bullet multiple 1000 is only a starting value that ApplyConfig replaces; of bullet
// kind 2 it keeps the group of four.
lkpy_GameManager::lkpy_GameManager(CCNode* pOwner)
    : IGameView(pOwner),
      m_bLeaving(false),
      m_pSelfInfo(nullptr),
      m_nMusicIndex(0),
      m_bOtherShotSoundReady(true),
      m_fOtherShotSoundCooldown(0.0f),
      m_bCatchSoundReady(true),
      m_fCatchSoundCooldown(0.0f),
      m_nExchangeRatioUserScore(0),
      m_nExchangeRatioFishScore(0),
      m_nExchangeCount(0),
      m_nMinBulletMultiple(0),
      m_nMaxBulletMultiple(0),
      m_nOwnBulletMultiple(1000),
      m_nOwnBulletKind(2),
      m_fBombRangeWidth(0.0f),
      m_fBombRangeHeight(0.0f),
      m_lOwnScoreBase(0),
      m_bFishFrozen(false),
      m_bClosedSeason(false),
      m_nClosedSeasonSeconds(0),
      m_fFireCooldown(0.0f),
      m_bFireReady(true),
      m_bMayFire(true),
      m_nGameKind(0),
      m_nFishKindCount(0),
      m_bSceneBuilt(false) {
    // These two are inherited members, which a constructor's initializer list cannot name, so they
    // are assigned in the body.
    m_bExiting = false;
    m_nGamePhase = 0;
    std::memset(m_lExchangedScore, 0, sizeof(m_lExchangedScore));
    std::memset(m_nFishMultiple, 0, sizeof(m_nFishMultiple));
    std::memset(m_fFishSpeed, 0, sizeof(m_fFishSpeed));
    std::memset(m_fFishBoundingWidth, 0, sizeof(m_fFishBoundingWidth));
    std::memset(m_fFishBoundingHeight, 0, sizeof(m_fFishBoundingHeight));
    std::memset(m_fFishHitRadius, 0, sizeof(m_fFishHitRadius));
    std::memset(m_fBulletSpeed, 0, sizeof(m_fBulletSpeed));
    std::memset(m_fNetRadius, 0, sizeof(m_fNetRadius));
}

// TearDown has usually run from onExit by now. Running it again does no harm: the managers found
// are gone or have another owner, and the plate pointer is null.
lkpy_GameManager::~lkpy_GameManager() {
    TearDown();
    CPayManager* pPay = CPayManager::getInstance();
    // Another layer may have registered itself since init, and its registration must stay.
    if (pPay->m_pCurLayer == this) pPay->SetCurLayer(nullptr);
}

// Called from both onExit and the destructor, so each step has to cope with work already done. It
// uses peekInstance, which may give null, and compares owners before deleting.
void lkpy_GameManager::TearDown() {
    // The worker ends before any fish or manager goes away.
    StopTraceWorker();
    TearDownControls();
    // Another fish view may own the managers by now: only this view's are deleted.
    // Bullets first: their hit tests look at the fish.
    if (lkpy_BulletManager* pBullets = lkpy_BulletManager::peekInstance())
        if (pBullets->GetOwner() == this) lkpy_BulletManager::destroyInstance();
    if (lkpy_FishManager* pFish = lkpy_FishManager::peekInstance())
        if (pFish->GetOwner() == this) lkpy_FishManager::destroyInstance();
    if (lkpy_SceneManager* pScene = lkpy_SceneManager::peekInstance())
        if (pScene->GetOwner() == this) lkpy_SceneManager::destroyInstance();
    if (lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::peekInstance())
        if (pSeats->GetOwner() == this) lkpy_UserInfoManager::destroyInstance();
    if (lkpy_LockFishManager* pLock = lkpy_LockFishManager::peekInstance())
        if (pLock->GetOwner() == this) lkpy_LockFishManager::destroyInstance();
    // Catches.
    if (lkpy_CoinManager* pCoins = lkpy_CoinManager::peekInstance())
        if (pCoins->GetOwner() == this) lkpy_CoinManager::destroyInstance();
    if (lkpy_BingoManager* pBingo = lkpy_BingoManager::peekInstance())
        if (pBingo->GetOwner() == this) lkpy_BingoManager::destroyInstance();
    if (lkpy_AnimationFactory* pFactory = lkpy_AnimationFactory::peekInstance())
        if (pFactory->GetOwner() == this) lkpy_AnimationFactory::destroyInstance();
    m_bSceneBuilt = false;
    if (m_pSelfInfo != nullptr) {
        m_pSelfInfo->removeFromParentAndCleanup(true);
        // Cleared because the parent held the sprite; a second TearDown would otherwise use a
        // dangling pointer.
        m_pSelfInfo = nullptr;
    }
    for (int nTag : {kScoreTag, kNicknameTag, kHeadTag})
        if (getChildByTag(nTag) != nullptr) removeChildByTag(nTag, true);
}

// The order matters: the game kind selects the sheets, the sheets must be loaded before SetupScene
// creates sprites by frame name, and the fish kind count is set by LoadSheets before any trace is
// read.
bool lkpy_GameManager::init() {
    if (!CCLayer::init()) return false;
    setZOrder(3);
    m_nGameKind = CLobbyViewManager::getInstance()->GetKindID();
    lkpy_AnimationFactory::getInstance()->SetKindID(m_nGameKind);
    lkpy_AnimationFactory::getInstance()->SetOwner(this);
    LoadSheets();
    PlayNextMusic();
    // The base class's enter work is done here, because this class's own onEnter is empty and does
    // not pass the call on.
    IGameView::onEnter();
    CPayManager::getInstance()->SetCurLayer(this);
    SetGameStatus(0);
    LoadFishData(m_nGameKind);
    SetupScene();
    InitButtons();
    setTouchEnabled(true);
    // The device's back key asks the frame's exit question, one of the roads out of the game.
    setKeypadEnabled(true);
    return true;
}

// For an unknown game kind this returns with m_nFishKindCount still 0. InKinds then rejects every
// kind, so neither traces nor formations make fish.
void lkpy_GameManager::LoadSheets() {
    for (const char* pszSheet : kCommonSheets) LoadSpriteSheet(pszSheet, kCCTexture2DPixelFormat_RGBA4444);
    const ThemeSheets* pTheme = FindTheme(m_nGameKind);
    if (pTheme == nullptr) return;
    m_nFishKindCount = LkpyFishKindCount(m_nGameKind);
    for (const char* pszSheet : pTheme->pszLoad) LoadSpriteSheet(pszSheet, kCCTexture2DPixelFormat_RGBA4444);
}

// Mirrors LoadSheets and also drops the backgrounds that SetupScene loaded. onExit calls it after
// TearDown, when the sprites using these sheets have been removed.
void lkpy_GameManager::UnloadSheets() {
    for (const char* pszSheet : kCommonSheets) UnloadSpriteSheet(pszSheet);
    if (const ThemeSheets* pTheme = FindTheme(m_nGameKind))
        for (const char* pszSheet : pTheme->pszUnload) UnloadSpriteSheet(pszSheet);
    lkpy_SceneManager::UnloadBackgrounds(m_nGameKind);
}

// Owners are set before the timer starts, since TearDown deletes only managers whose owner is this
// view and UpdateGame uses them from its first tick.
void lkpy_GameManager::SetupScene() {
    lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
    pScene->SetOwner(this);
    pScene->LoadBackgrounds();

    const float fScale = CCDirector::sharedDirector()->getContentScaleFactor();
    m_pSelfInfo = CCSprite::createWithSpriteFrameName("selfinfo.png");
    m_pSelfInfo->setPosition(CCPoint(640.0f / fScale, 32.0f));
    addChild(m_pSelfInfo, kSelfInfoZOrder);

    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    pSeats->SetOwner(this);
    pSeats->CreateSeats();

    lkpy_FishManager* pFish = lkpy_FishManager::getInstance();
    pFish->SetOwner(this);
    // The fish manager gets the worker's address, not a copy. The worker is a member of this view,
    // so the manager must not use it after the view is gone.
    pFish->SetTraceWorker(&m_TraceWorker);
    lkpy_LockFishManager::getInstance()->Init(this);
    lkpy_BulletManager::getInstance()->SetOwner(this);
    lkpy_CoinManager::getInstance()->SetOwner(this);
    lkpy_BingoManager::getInstance()->SetOwner(this);

    // Formation 5 appends to its paths: start from empty ones.
    ReleaseSceneTraces();
    BuildSceneKind1Trace(1280, 768);
    BuildSceneKind2Trace(1280, 768);
    BuildSceneKind3Trace(1280, 768);
    BuildSceneKind4Trace(1280, 768);
    BuildSceneKind5Trace(1280, 768);

    // Started last but for the timer, when the managers and formations are ready.
    m_TraceWorker.Start();
    schedule(schedule_selector(lkpy_GameManager::UpdateGame), kUpdateInterval);
    m_bSceneBuilt = true;
}

// Left empty on purpose of the flow in init, which has already run the base class's onEnter;
// calling it here as well would run it twice.
void lkpy_GameManager::onEnter() {}

void lkpy_GameManager::onExit() {
    // The view leaves the scene for good (the hall never shows a left view again): its worker,
    // fish and managers go now, not whenever the last reference to the view is dropped.
    TearDown();
    // Fish hold copies of the formation points, so clearing the shared tables does not touch a
    // fish's own path.
    ReleaseSceneTraces();
    UnloadSheets();
    IGameView::onExit();
}

// Join returns only when the worker has ended. It is reached from OnLeaveGame and again from
// TearDown.
void lkpy_GameManager::StopTraceWorker() { m_TraceWorker.Join(); }

void lkpy_GameManager::OnAlertConfirm(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void lkpy_GameManager::OnAlertCancel(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void lkpy_GameManager::OnUserEnter(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    UpdateUserInfo(pUserData, 0);
}

void lkpy_GameManager::OnUserLeave(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    UpdateUserInfo(pUserData, 1);
}

void lkpy_GameManager::OnUserScore(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    IGameView::OnUserScore(pUserData, wChairID, bPlaying);
}

void lkpy_GameManager::OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    FrameGameView::OnUserStatus(pUserData, wChairID, bPlaying);
    UpdateUserInfo(pUserData, 0);
}

void lkpy_GameManager::OnExitGame(CCObject* pSender) {
    // Asks the worker to stop without waiting for it; the wait comes in StopTraceWorker. With the
    // stop flag up, OnSubFishTrace still checks its records but makes no more fish.
    m_TraceWorker.RequestStop();
    IGameView::OnExitGame(pSender);
}

void lkpy_GameManager::OnLeaveGame(CCNode* pSender, void* pData) {
    // Both timers go first, so that no tick or countdown step comes between the worker's end and
    // the removal.
    unschedule(schedule_selector(lkpy_GameManager::OnPauseCountdown));
    unschedule(schedule_selector(lkpy_GameManager::UpdateGame));
    StopTraceWorker();
    if (GameTable* pTable = CLobbyViewManager::getInstance()->GetGameTable()) pTable->SetTableRefresh(false);
    // Must stay the last statement: the owner may hold the last reference, and then this call
    // deletes the view.
    m_pOwner->removeChild(this, true);
}

// Plays the track for the current index and then moves on, wrapping after four: index 3 plays bgm4
// and leaves 0, so the next call plays bgm1. init makes the first call, and each finished
// background slide makes another.
void lkpy_GameManager::PlayNextMusic() {
    if (m_nMusicIndex >= 0 && m_nMusicIndex <= 3) {
        char szName[64];
        std::snprintf(szName, sizeof(szName), "lkpy/sounds/bgm/bgm%d", m_nMusicIndex + 1);
        PlayBackMusic(szName, true);
    }
    m_nMusicIndex = (m_nMusicIndex + 1) % 4;
}

// Runs on the timer set in SetupScene. The cool-downs are stepped before the sea, so a shot or
// sound whose wait ends in this tick is allowed within the same tick.
void lkpy_GameManager::UpdateGame(float dt) {
    if (m_bLeaving) return;
    StepCooldown(m_fFireCooldown, m_bFireReady);
    StepCooldown(m_fOtherShotSoundCooldown, m_bOtherShotSoundReady);
    StepCooldown(m_fCatchSoundCooldown, m_bCatchSoundReady);
    // The screen shake, then the fish, the bullets, the coins, the locks and the big-catch
    // plates, in this order.
    UpdateShake(0.5f);
    lkpy_FishManager::getInstance()->UpdateFishes(m_bFishFrozen);
    lkpy_BulletManager* pBullets = lkpy_BulletManager::getInstance();
    pBullets->Update(dt);
    pBullets->UpdatePositions(0.0f, 0.0f);
    lkpy_CoinManager::getInstance()->Update(dt);
    lkpy_LockFishManager::getInstance()->Update(dt);
    lkpy_BingoManager::getInstance()->Update(dt);
    lkpy_BingoManager::getInstance()->UpdatePositions();
    lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
    // The result is kept until the shake offset has been applied; the work that ends a slide
    // follows after that.
    const bool bFinished = pScene->Scroll();
    pScene->SetOffset(m_fShakeX, m_fShakeY);
    if (bFinished) {
        // Counterpart of MarkSceneSwitch in OnSubSwitchScene: the former scene's fish are dropped
        // only when the slide is over.
        lkpy_FishManager::getInstance()->RemoveOldFish();
        AllowFiringUnlessPaused();
        PlayNextMusic();
    }
}

void lkpy_GameManager::AllowFiringUnlessPaused() {
    // A slide and a closed season may overlap: firing waits for the one that ends last.
    const lkpy_SceneManager* pScene = lkpy_SceneManager::peekInstance();
    // Worked out afresh from both conditions rather than simply set to true. If a slide ends while
    // the closed season still runs, the result stays false.
    m_bMayFire = !m_bClosedSeason && !(pScene != nullptr && pScene->IsSwitching());
}

// In mode 0 pUserData is only tested for null. The plate always shows the own user, whoever
// entered or changed status.
void lkpy_GameManager::UpdateUserInfo(tagRoomUserData* pUserData, int nMode) {
    if (nMode == 0) {
        if (pUserData != nullptr) ShowSelfInfo(ClientSocketSink::GetInstance()->GetSelfUserItem());
        return;
    }
    ResetEmptySeats();
}

// Replaces head, nickname and score as a whole. Each old node is removed by its tag before the new
// one is added, so repeated status messages do not stack labels.
void lkpy_GameManager::ShowSelfInfo(tagRoomUserData* pUserData) {
    if (pUserData == nullptr) return;
    RemoveChildrenByTag(kHeadTag);
    char szText[64];
    // Folds any face id into pictures 1 to 10: id 9 gives 10, id 10 gives 1 and id 23 gives 4.
    std::snprintf(szText, sizeof(szText), "Dating_head%d.png", pUserData->wFaceID % 10 + 1);
    CCSprite* pHead = CCSprite::createWithSpriteFrameName(szText);
    pHead->setScale(0.4f);
    pHead->setPosition(CCPoint(40, 31));
    addChild(pHead, kSelfLabelZOrder, kHeadTag);

    RemoveChildrenByTag(kNicknameTag);
    // One byte longer than the record's field, because a name that fills the field has no
    // terminator of its own.
    char szNick[sizeof(pUserData->szNickName) + 1];
    std::memcpy(szNick, pUserData->szNickName, sizeof(pUserData->szNickName));
    szNick[sizeof(pUserData->szNickName)] = '\0';
    CCLabelTTF* pNick = CCLabelTTF::create(szNick, "Arial", 24);
    pNick->setColor(ccc3(255, 255, 255));
    pNick->setPosition(CCPoint(172, 20));
    addChild(pNick, kSelfLabelZOrder, kNicknameTag);

    RemoveChildrenByTag(kScoreTag);
    std::snprintf(szText, sizeof(szText), "%lld", static_cast<long long>(pUserData->lScore));
    CCLabelTTF* pScore = CCLabelTTF::create(szText, "Arial", 24);
    pScore->setColor(ccc3(252, 255, 0));
    pScore->setPosition(CCPoint(410, 20));
    addChild(pScore, kSelfLabelZOrder, kScoreTag);
}

// Rewrites the existing label in place. It shows GetOwnUserScoreLeft, the score base less what was
// exchanged, where ShowSelfInfo prints the score of the user record.
void lkpy_GameManager::UpdateSelfScore() {
    // The cast gives null both when no label is there and when the tag belongs to another kind of
    // node, so a call before the first ShowSelfInfo does nothing.
    CCLabelTTF* pScore = dynamic_cast<CCLabelTTF*>(getChildByTag(kScoreTag));
    if (pScore == nullptr) return;
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%lld", static_cast<long long>(GetOwnUserScoreLeft()));
    pScore->setString(szText);
}

// ---- messages ----------------------------------------------------------------------------------

bool lkpy_GameManager::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // The game kind is part of the check because a record's layout can depend on the theme, as the
    // configuration's does.
    if (!LkpyGameMessageSizeOk(m_nGameKind, wSubCmdID, wDataSize)) return false;
    // A null pointer is accepted only with a size of 0, so the handlers below can read wDataSize
    // bytes.
    if (wDataSize > 0 && pData == nullptr) return false;
    switch (wSubCmdID) {
    case LKPY_SUB_S_GAME_CONFIG: return OnSubGameConfig(pData, wDataSize);
    case LKPY_SUB_S_FISH_TRACE: return OnSubFishTrace(pData, wDataSize);
    case LKPY_SUB_S_EXCHANGE_FISHSCORE: return OnSubExchangeFishScore(pData, wDataSize);
    case LKPY_SUB_S_USER_FIRE: return OnSubUserFire(pData, wDataSize);
    case LKPY_SUB_S_CATCH_FISH: return OnSubCatchFish(pData, wDataSize);
    case LKPY_SUB_S_BULLET_ION_TIMEOUT: return OnSubBulletIonTimeout(pData, wDataSize);
    case LKPY_SUB_S_RETURN_BULLET_SCORE: return OnSubReturnScore(pData, wDataSize);
    case LKPY_SUB_S_STOP_FREEZE: return OnSubStopFreeze(pData, wDataSize);
    case LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT: return OnSubCatSweepFishResult(pData, wDataSize);
    case LKPY_SUB_S_CATCH_SWEEP_FISH: return OnSubCatSweepFish(pData, wDataSize);
    case LKPY_SUB_S_HIT_FISH_LK: return OnSubHitFishLK(pData, wDataSize);
    case LKPY_SUB_S_SWITCH_SCENE: return OnSubSwitchScene(pData, wDataSize);
    // Shots act on the seats, bullets and lock-on; their size was checked above.
    default: return true;
    }
}

// A template because the two configuration records are separate types that share these field
// names.
template <class Config>
void lkpy_GameManager::ApplyConfig(const Config& config) {
    m_nExchangeRatioUserScore = config.exchange_ratio_userscore;
    m_nExchangeRatioFishScore = config.exchange_ratio_fishscore;
    m_nExchangeCount = config.exchange_count;
    m_nMinBulletMultiple = config.min_bullet_multiple;
    m_nMaxBulletMultiple = config.max_bullet_multiple;
    m_nOwnBulletMultiple = m_nMinBulletMultiple;
    // Keeps the group of four the bullet kind is in and replaces only its place within the group.
    // With kind 6 and a class of 1, 6 / 4 * 4 is 4 and the result is 5.
    m_nOwnBulletKind = (m_nOwnBulletKind / 4) * 4 + LkpyBulletClass(m_nOwnBulletMultiple);
    m_fBombRangeWidth = static_cast<float>(config.bomb_range_width);
    m_fBombRangeHeight = static_cast<float>(config.bomb_range_height);
    // Bounded by the theme's kind count and by the size of the member arrays. Entries past the
    // theme's count keep the zeros of the constructor.
    for (int i = 0; i < m_nFishKindCount && i < LKPY_MAX_FISH_KIND; ++i) {
        m_nFishMultiple[i] = config.fish_multiple[i];
        m_fFishSpeed[i] = static_cast<float>(config.fish_speed[i]);
        m_fFishBoundingWidth[i] = static_cast<float>(config.fish_bounding_box_width[i]);
        m_fFishBoundingHeight[i] = static_cast<float>(config.fish_bounding_box_height[i]);
        m_fFishHitRadius[i] = static_cast<float>(config.fish_hit_radius[i]);
    }
    for (int i = 0; i < LKPY_BULLET_KIND_COUNT; ++i) {
        m_fBulletSpeed[i] = static_cast<float>(config.bullet_speed[i]);
        m_fNetRadius[i] = static_cast<float>(config.net_radius[i]);
    }
}

// Kind 2010 sends its own record type and the other themes share one. Nothing is stored unless the
// whole record could be read.
bool lkpy_GameManager::OnSubGameConfig(const void* pData, WORD wDataSize) {
    if (m_nGameKind == 2010) {
        const auto Config = ReadGameRecord<CMD_S_GameConfig_Lkpy>(pData, wDataSize);
        if (!Config) return false;
        ApplyConfig(*Config);
    } else {
        const auto Config = ReadGameRecord<CMD_S_GameConfig>(pData, wDataSize);
        if (!Config) return false;
        ApplyConfig(*Config);
    }
    // Runs after ApplyConfig, since the minimum multiple it puts on every cannon has only just
    // been set.
    for (int i = 0; i < LKPY_CHAIR_COUNT; ++i)
        lkpy_UserInfoManager::getInstance()->SetCannon(i, m_nMinBulletMultiple, CANNON_STATE_NORMAL);
    return true;
}

// Turns each trace into a fish at once and leaves its path to the worker. A trace that cannot be
// used is skipped on its own, so the rest of the message still takes effect.
bool lkpy_GameManager::OnSubFishTrace(const void* pData, WORD wDataSize) {
    std::vector<CMD_S_FishTrace> traces;
    if (!LkpyReadFishTraces(pData, wDataSize, traces)) return false;
    // Comes after the read, so a malformed message is reported as false even while the view is
    // leaving.
    if (m_bLeaving || IsExiting()) return true;
    lkpy_FishManager* pManager = lkpy_FishManager::getInstance();
    std::vector<tagTraceJob> jobs;
    jobs.reserve(traces.size());
    tagTraceJob job;
    std::memset(&job, 0, sizeof(job));
    size_t nMessagePoints = 0;
    for (const CMD_S_FishTrace& trace : traces) {
        const int nCount = trace.init_count;
        for (int j = 0; j < nCount && j < LKPY_MAX_TRACE_POINTS; ++j) {
            LkpyServerToScreen(ClampCoordinate(trace.init_pos[j].x), ClampCoordinate(trace.init_pos[j].y), job.x[j],
                               job.y[j]);
        }
        job.nPointCount = nCount;
        const int nKind = trace.fish_kind;
        if (!InKinds(nKind)) continue;  // a kind this theme does not have
        // A fish whose path would hold more than a fish, this message or the sea may hold is not
        // made (a curve at a speed of 0, before the configuration too, keeps all its samples).
        const size_t nPoints = lkpy_TraceWorker::PathPointBound(job, trace.trace_type, m_fFishSpeed[nKind]);
        // The used points are subtracted from the limit instead of added to the bound, which keeps
        // a huge bound from overflowing the sum. nMessagePoints never exceeds the limit, so the
        // difference cannot wrap. With a limit of 100 and 70 used, a bound of 40 is skipped, and a
        // later one of 20 still fits.
        if (nPoints > FISH_MAX_MESSAGE_PATH_POINTS - nMessagePoints) continue;
        Fish* pFish = pManager->AddFish(nKind, trace.fish_id, m_nFishMultiple[nKind], &job, trace.trace_type,
                                        m_fFishSpeed[nKind], m_fFishBoundingWidth[nKind],
                                        m_fFishBoundingHeight[nKind], m_fFishHitRadius[nKind], nPoints);
        if (pFish == nullptr) continue;
        // Counted only for a fish that was made, so a refused one takes nothing from the message's
        // allowance.
        nMessagePoints += nPoints;
        // A plain pointer that the worker uses later, which is why the worker has to be joined
        // before any fish is deleted.
        job.pFish = pFish;
        jobs.push_back(job);
    }
    m_TraceWorker.Queue(jobs);
    return true;
}

// UpdateGame passes the flag to UpdateFishes on each tick, so the fish move again from the next
// one.
bool lkpy_GameManager::OnSubStopFreeze(const void* pData, WORD wDataSize) {
    m_bFishFrozen = false;
    lkpy_FishManager::getInstance()->ClearEffectNodes();
    return true;
}

bool lkpy_GameManager::OnSubHitFishLK(const void* pData, WORD wDataSize) {
    const auto Hit = ReadGameRecord<CMD_S_HitFishLK>(pData, wDataSize);
    if (!Hit) return false;
    lkpy_FishManager::getInstance()->HitFishLK(Hit->chair_id, Hit->fish_id, Hit->fish_mulriple);
    return true;
}

// Starts the slide and places the new formation while the old fish are still in the sea. Firing
// stays off until UpdateGame sees the slide end.
bool lkpy_GameManager::OnSubSwitchScene(const void* pData, WORD wDataSize) {
    const auto Switch = ReadGameRecord<CMD_S_SwitchScene>(pData, wDataSize);
    if (!Switch) return false;
    SetFireEnabled(false);
    lkpy_SceneManager::getInstance()->SwitchScene();
    lkpy_FishManager* pManager = lkpy_FishManager::getInstance();
    // Must come before the AddFish calls below, so that the mark separates the fish already there
    // from the new formation.
    pManager->MarkSceneSwitch();

    const int nSceneKind = Switch->scene_kind;
    // For a kind outside the table the background still slides, but no formation is placed.
    if (nSceneKind < 0 || nSceneKind > 4) return true;
    const Formation& formation = kFormations[nSceneKind];
    // The counts must be equal because the loop takes kind, id and path by the same index.
    if (Switch->fish_count != formation.nCount) return false;

    // This job only serves AddFish, with each point parked off screen at (-300, -300). It is never
    // queued to the worker.
    tagTraceJob job;
    std::memset(&job, 0, sizeof(job));
    for (int j = 0; j < LKPY_MAX_TRACE_POINTS; ++j) {
        job.x[j] = -300.0f;
        job.y[j] = -300.0f;
    }
    job.nPointCount = LKPY_MAX_TRACE_POINTS;
    for (int i = 0; i < formation.nCount; ++i) {
        const int nKind = Switch->fish_kind[i];
        if (!InKinds(nKind)) continue;
        // The formation's own paths: a switch after switch during one slide fills the sea only
        // up to what it may hold.
        const TraceList& path = formation.pTraces[i];
        Fish* pFish = pManager->AddFish(nKind, Switch->fish_id[i], m_nFishMultiple[nKind], &job, 0, m_fFishSpeed[nKind],
                                        m_fFishBoundingWidth[nKind], m_fFishBoundingHeight[nKind],
                                        m_fFishHitRadius[nKind], path.size());
        if (pFish == nullptr) continue;
        // Copies the points, so each fish owns its path and the shared formation tables stay
        // unchanged for the next switch.
        pFish->GetTracePoints().insert(pFish->GetTracePoints().end(), path.begin(), path.end());
        // Scene kind 1 is the second formation, whose fish pause on the way. The first
        // SCENE_KIND_2_COLUMN_FISH fish each have their own stopping index, and the rest share
        // one.
        if (nSceneKind == 1) {
            if (i < SCENE_KIND_2_COLUMN_FISH)
                pFish->SetStay(scene_kind_2_stay_index_[i], scene_kind_2_first_stay_length_);
            else
                pFish->SetStay(scene_kind_2_second_stay_index_, scene_kind_2_second_stay_length_);
        }
        // No worker job exists for these fish, so the path is declared complete here, once its
        // points and stays are in place.
        pFish->SetPathComplete();
    }
    return true;
}

// Takes over the room's state on arrival. A status other than free or play is accepted without
// reading the record.
bool lkpy_GameManager::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    if (cbGameStatus != LKPY_STATUS_FREE && cbGameStatus != LKPY_STATUS_PLAY) return true;
    const auto Status = ReadGameRecord<CMD_S_GameStatus>(pData, wDataSize);
    if (!Status) return false;
    m_lOwnScoreBase = Status->user_score;
    for (int i = 0; i < LKPY_CHAIR_COUNT; ++i) m_lExchangedScore[i] = Status->exchange_fish_score[i];
    for (int i = 0; i < LKPY_CHAIR_COUNT; ++i) lkpy_UserInfoManager::getInstance()->SetScore(i, Status->fish_score[i]);
    m_dqUnansweredShots.clear();  // the scene's scores are the room's, every shot counted
    m_nClosedSeasonSeconds = Status->closed_season_seconds;
    if (m_nClosedSeasonSeconds > 0) {
        // The flag is set along with m_bMayFire so that a slide ending during the closed season
        // does not turn firing back on through AllowFiringUnlessPaused.
        m_bClosedSeason = true;
        m_bMayFire = false;
        StartPauseCountdown();
    }
    ShowStartTip(GetSelfChairID());
    ShowSelfInfo(ClientSocketSink::GetInstance()->GetSelfUserItem());
    return true;
}
