// The game view of the three fish-shooting themes (game kinds 2010, 2011, 2012): it loads the
// theme's sheets and fish data, gives the fish game's managers their owner, builds the fixed
// formations, runs the path worker, turns the server's messages into fish, paths, formations
// and background switches, and steps the sea once per frame (1/33 s).
//
// The class is defined across several files: the sea in lkpy_GameManager.cpp, the seats and
// lock-on in lkpy_GameSeats.cpp, the shots in lkpy_GameShots.cpp, the catches in
// lkpy_GameCatches.cpp, and the player's controls and the view's effects in
// lkpy_GameControls.cpp.
#pragma once

#include <atomic>
#include <deque>
#include <vector>

#include "FrameGameView.h"
#include "LkpyMessages.h"
#include "WebClient.h"
#include "lkpy_TraceWorker.h"

class Fish;

class lkpy_GameManager : public IGameView, public WebclientCallback {
public:
    // Builds the view as a child of pOwner; null when it cannot be built.
    static lkpy_GameManager* create(cocos2d::CCNode* pOwner);

    explicit lkpy_GameManager(cocos2d::CCNode* pOwner);
    ~lkpy_GameManager() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void draw() override {}
    // Aiming and firing (controls).
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void keyMenuClicked() override {}
    void OnAlertConfirm(cocos2d::CCObject* pSender) override;
    void OnAlertCancel(cocos2d::CCObject* pSender) override;

    void OnUserEnter(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    void OnUserLeave(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    void OnUserScore(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    void OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    // Game messages (main 200): false for a message that breaks its size rule, before anything
    // changes; an unknown sub id is accepted.
    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;
    bool OnMobileMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override { return true; }
    void OnNetworkResumed() override {}
    void OnNetworkReconnect() override {}
    // Leaves at once; the path worker stops.
    void OnExitGame(cocos2d::CCObject* pSender) override;
    void OnSinglePlayerStart() override {}
    void OnPopupOpen(GameUILayer* pLayer) override {}

    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* pszText, int nLen) override {
        return true;
    }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* pszText, int nLen) override {
        return true;
    }
    void keyboardWillShow(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    void keyboardDidShow(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    void keyboardWillHide(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    void keyboardDidHide(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) override {}
    void OnWebRequestState(bool bPending) override {}

    // The hall's leave handler: timers stop, the table list refreshes again, the view leaves.
    void OnLeaveGame(cocos2d::CCNode* pSender, void* pData);
    // One frame of the sea.
    void UpdateGame(float dt);
    void PlayNextMusic();
    // Mode 0: a user entered or changed status (the own plate is redrawn); mode 1: a user left.
    void UpdateUserInfo(tagRoomUserData* pUserData, int nMode);
    void ShowSelfInfo(tagRoomUserData* pUserData);
    void UpdateSelfScore();

    int GetKindID() const { return m_nGameKind; }
    int GetFishKindCount() const { return m_nFishKindCount; }
    bool IsFishFrozen() const { return m_bFishFrozen; }
    void SetFishFrozen(bool bFrozen) { m_bFishFrozen = bFrozen; }
    void SetFireEnabled(bool bEnabled) { m_bMayFire = bEnabled; }
    bool IsFireEnabled() const { return m_bMayFire; }
    float GetBombRangeWidth() const { return m_fBombRangeWidth; }
    float GetBombRangeHeight() const { return m_fBombRangeHeight; }
    bool IsLeaving() const { return m_bLeaving; }
    // The worker's stop flag: set on every road out of the game.
    bool IsExiting() const { return m_TraceWorker.IsStopping(); }
    lkpy_TraceWorker& GetTraceWorker() { return m_TraceWorker; }

    // Values of the game configuration.
    int GetFishMultiple(int nKind) const { return InKinds(nKind) ? m_nFishMultiple[nKind] : 0; }
    float GetFishSpeed(int nKind) const { return InKinds(nKind) ? m_fFishSpeed[nKind] : 0.0f; }
    int GetExchangeRatioUserScore() const { return m_nExchangeRatioUserScore; }
    int GetExchangeRatioFishScore() const { return m_nExchangeRatioFishScore; }
    int GetMinBulletMultiple() const { return m_nMinBulletMultiple; }
    int GetMaxBulletMultiple() const { return m_nMaxBulletMultiple; }
    int GetOwnBulletMultiple() const { return m_nOwnBulletMultiple; }
    int GetOwnBulletKind() const { return m_nOwnBulletKind; }
    int64 GetOwnScoreBase() const { return m_lOwnScoreBase; }
    int64 GetExchangedScore(int nChair) const {
        return nChair >= 0 && nChair < LKPY_CHAIR_COUNT ? m_lExchangedScore[nChair] : 0;
    }
    int GetClosedSeasonSeconds() const { return m_nClosedSeasonSeconds; }

    // Seats and lock-on (lkpy_GameSeats.cpp).
    // The own shot: CMD_C_UserFire with the aim turned from degrees into radians.
    bool SendUserFire(int nBulletKind, float fAngleDegrees, int nBulletMultiple, int nLockFishId);
    // The own seat paid a shot of that cost before asking the room: the cost stays unanswered
    // until the room echoes the shot or answers with the exchange record (a refusal).
    void OnOwnShotPaid(int64 lCost) { m_dqUnansweredShots.push_back(lCost); }
    // At most this many own shots wait for the room's answer (about ten seconds of the fastest
    // firing). Beyond it the cannon waits: a shot is neither paid nor asked for until the room
    // answers one, so the seat never shows a cost that no answer would settle.
    static constexpr size_t kMaxUnansweredShots = 32;
    bool MayPayOwnShot() const { return m_dqUnansweredShots.size() < kMaxUnansweredShots; }
    // Every seat without a user at the own table: the minimum multiple's normal cannon at its
    // base angle, score 0, no lock, seat state 0.
    void ResetEmptySeats();

    // Shots: the catch and growing-multiple hit reports of the own seat's (and its robots')
    // nets and bullets.
    void SendCatchFish(int fishId, WORD chair, int bulletId, int bulletKind, int bulletMultiple);
    void SendHitFishLK(WORD chair, int fishId);
    float GetBulletSpeed(int nKind) const {
        return nKind >= 0 && nKind < LKPY_BULLET_KIND_COUNT ? m_fBulletSpeed[nKind] : 0.0f;
    }
    float GetNetRadius(int nKind) const {
        return nKind >= 0 && nKind < LKPY_BULLET_KIND_COUNT ? m_fNetRadius[nKind] : 0.0f;
    }
    // Controls and effects.
    // The control bar's buttons; each is a menu of one item made by MakeButton.
    void InitButtons();
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    void OnMenuButton(cocos2d::CCObject* pSender);
    cocos2d::CCPoint GetTouchPoint(cocos2d::CCTouch* pTouch);
    // The side of the screen a seat fires into: in front of its cannon.
    bool IsPointInSeatArea(WORD wChair, const cocos2d::CCPoint& p);
    // Auto fire: exchanges in first, then shoots every 0.5 s until the seat score runs short.
    void SetAutoFire(bool bOn);
    void OnAutoFire(float dt);
    // Fish score in (all the exchange count, or what the user score left still buys) or out (all
    // of it); each exchange sends its request, an exchange of nothing sends none.
    void ExchangeScore(bool bIn);
    // The own user score outside the game: the score base less the exchanged fish score.
    int64 GetOwnUserScoreLeft() const;
    // The lock button's second press within 0.25 s unlocks instead.
    void OnAutoLock(float dt);
    bool IsLockPending() const { return m_bLockPending; }
    // A random aim point on the playable side of a seat (auto fire).
    cocos2d::CCPoint RandomTipPoint(int nChair);
    // The steps of the own bullet multiple; nothing while an ion cannon or no configuration.
    void BulletMultipleDown();
    void BulletMultipleUp();
    static int StepBulletMultipleDown(int nMultiple, int nMin, int nMax);
    static int StepBulletMultipleUp(int nMultiple, int nMin, int nMax);
    // The exit question; its confirmation starts the five-second forced-exit countdown, or only
    // closes the question once the view has left the game (HasLeftGame).
    void ConfirmExit();
    void OnExitConfirmed(cocos2d::CCObject* pSender);
    void OnExitCountdown(float dt);
    // The closed season's countdown, started by the scene record.
    void StartPauseCountdown();
    void OnPauseCountdown(float dt);
    // The tip shown until the first touch; RemoveStartTip is true when one was shown.
    void ShowStartTip(WORD wChair);
    bool RemoveStartTip();
    static cocos2d::CCPoint StartTipHintPoint(WORD wChair, const cocos2d::CCPoint& cannon);
    // Screen shake: only the background follows the offset.
    void StartShake();
    void UpdateShake(float fStep);
    bool IsShaking() const { return m_bShaking; }
    cocos2d::CCPoint GetShakeOffset() const { return cocos2d::CCPoint(m_fShakeX, m_fShakeY); }
    // The four quarters of a big catch's explosion, tinted by the fish kind; nothing while
    // sixteen explosions are on the screen.
    void PlayExplodeEffect(const cocos2d::CCPoint& at, int nFishKind);
    void RemoveEffectNodes();
    size_t GetEffectNodeCount() const { return m_EffectNodes.size(); }
    // "lkpy/sounds/mp3/" + name, once; "catch" at most once per cool-down.
    void PlayGameEffect(const char* pszName);
    void PlayFishDeathSound(int nFishKind);
    void OnCursorFinished(cocos2d::CCNode* pSender);
    void OnLockTipFinished(cocos2d::CCNode* pSender);
    bool IsFireReady() const { return m_bFireReady; }
    bool IsClosedSeason() const { return m_bClosedSeason; }

    static const int kTagAddBullet = 70;
    static const int kTagSubBullet = 71;
    static const int kTagAddScore = 72;
    static const int kTagSubScore = 73;
    static const int kTagLock = 74;
    static const int kTagAutoCancel = 75;
    static const int kTagSet = 76;
    static const int kTagGoBack = 77;
    static const int kTagAutoFire = 78;
    static const int kTagLockTipClose = 79;
    static const int kTagStartTipBackdrop = 10000;
    static const int kTagExitBackdrop = 20000;

    static const int kNicknameTag = 200;
    static const int kScoreTag = 201;
    static const int kHeadTag = 202;

private:
    bool InKinds(int nKind) const { return nKind >= 0 && nKind < m_nFishKindCount; }
    void SetupScene();
    // Firing is allowed again when neither a background slide nor a closed season runs.
    void AllowFiringUnlessPaused();
    void LoadSheets();
    void UnloadSheets();
    // Stops the worker and waits for it: nothing may touch a fish after this.
    void StopTraceWorker();
    // Stops the worker and deletes this view's fish, managers and plate.
    void TearDown();

    bool OnSubGameConfig(const void* pData, WORD wDataSize);
    bool OnSubFishTrace(const void* pData, WORD wDataSize);
    // Seats and lock-on (lkpy_GameSeats.cpp).
    bool OnSubExchangeFishScore(const void* pData, WORD wDataSize);
    bool OnSubBulletIonTimeout(const void* pData, WORD wDataSize);
    bool OnSubReturnScore(const void* pData, WORD wDataSize);
    // The room's echo of an own shot with the seat's change: it answers the oldest unanswered
    // shot, whose cost the seat has paid already.
    void ApplyOwnShotEcho(int64 lChange);
    // Shots (lkpy_GameShots.cpp).
    bool OnSubUserFire(const void* pData, WORD wDataSize);
    bool OnSubStopFreeze(const void* pData, WORD wDataSize);
    bool OnSubHitFishLK(const void* pData, WORD wDataSize);
    bool OnSubSwitchScene(const void* pData, WORD wDataSize);
    template <class Config>
    void ApplyConfig(const Config& config);

    // Catches.
public:
    // The own seat's sweep request, as the fish manager filled it.
    void SendCatchSweepFish(const CMD_C_CatchSweepFish* pRecord);
    // The catches that show a big-catch plate: kinds 17 to 20 and 24 to 29, and 40 outside
    // game kind 2010.
    bool IsBigCatchKind(int nFishKind) const;

private:
    bool OnSubCatchFish(const void* pData, WORD wDataSize);
    bool OnSubCatSweepFishResult(const void* pData, WORD wDataSize);
    bool OnSubCatSweepFish(const void* pData, WORD wDataSize);

    lkpy_TraceWorker m_TraceWorker;
    bool m_bLeaving;
    cocos2d::CCSprite* m_pSelfInfo;
    int m_nMusicIndex;
    bool m_bOtherShotSoundReady;
    float m_fOtherShotSoundCooldown;
    bool m_bCatchSoundReady;
    float m_fCatchSoundCooldown;
    int m_nExchangeRatioUserScore;
    int m_nExchangeRatioFishScore;
    int m_nExchangeCount;
    int m_nMinBulletMultiple;
    int m_nMaxBulletMultiple;
    int m_nOwnBulletMultiple;
    int m_nOwnBulletKind;
    float m_fBombRangeWidth;
    float m_fBombRangeHeight;
    int64 m_lOwnScoreBase;
    int64 m_lExchangedScore[LKPY_CHAIR_COUNT];
    // The costs of own shots paid on the seat and not yet answered by the room, oldest first.
    std::deque<int64> m_dqUnansweredShots;
    int m_nFishMultiple[LKPY_MAX_FISH_KIND];
    float m_fFishSpeed[LKPY_MAX_FISH_KIND];
    float m_fFishBoundingWidth[LKPY_MAX_FISH_KIND];
    float m_fFishBoundingHeight[LKPY_MAX_FISH_KIND];
    float m_fFishHitRadius[LKPY_MAX_FISH_KIND];
    float m_fBulletSpeed[LKPY_BULLET_KIND_COUNT];
    float m_fNetRadius[LKPY_BULLET_KIND_COUNT];
    bool m_bFishFrozen;
    bool m_bClosedSeason;
    int m_nClosedSeasonSeconds;
    float m_fFireCooldown;
    bool m_bFireReady;
    bool m_bMayFire;
    int m_nGameKind;
    int m_nFishKindCount;
    bool m_bSceneBuilt;

    // Controls and effects.
    // A shot attempt at a point: the cool-down starts whether or not a shot follows.
    void FireAt(const cocos2d::CCPoint& point);
    void OnLockButton();
    void ShowLockTip();
    bool HasConfig() const { return m_nMaxBulletMultiple > 0 && m_nMinBulletMultiple <= m_nMaxBulletMultiple; }
    // The controls' nodes that may outlive a frame: gone with the view.
    void TearDownControls();
    bool m_bTouchHeld = false;
    float m_fShakeX = 0.0f;
    float m_fShakeY = 0.0f;
    float m_fShakeClock = -1.0f;
    int m_nShakeSteps = 0;
    bool m_bShaking = false;
    int m_nExitSeconds = 0;
    cocos2d::CCLabelTTF* m_pExitLabel = nullptr;
    cocos2d::CCLayerColor* m_pExitBackdrop = nullptr;
    cocos2d::CCLabelTTF* m_pClosedSeasonLabel = nullptr;
    cocos2d::CCMenu* m_pAutoFireMenu = nullptr;
    cocos2d::CCMenu* m_pAutoCancelMenu = nullptr;
    bool m_bLockPending = false;
    bool m_bLockTipShown = false;
    cocos2d::CCSprite* m_pLockTip = nullptr;  // retained while shown: it lives on the owner
    cocos2d::CCNode* m_pStartTipHint = nullptr;
    cocos2d::CCLayerColor* m_pStartTipBackdrop = nullptr;
    cocos2d::CCLabelTTF* m_pStartTipLabel = nullptr;
    std::vector<cocos2d::CCNode*> m_EffectNodes;
};
