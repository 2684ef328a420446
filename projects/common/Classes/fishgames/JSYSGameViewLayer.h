// The screen of the turntable betting game: the ring of 28 lamps round the fish tank, twelve
// betting areas, four chips, the countdown, the history of results, the number labels, and the
// running light with its result, shark and prize shows. The round follows the server's messages;
// every number about bets and gold is what the server reports.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "FrameGameView.h"
#include "JSYSGameFishScene.h"
#include "JSYSGameLogic.h"
#include "JSYSMessages.h"
#include "WebClient.h"

class JSYSGameViewLayer : public IGameView, public WebclientCallback {
public:
    static JSYSGameViewLayer* create(cocos2d::CCNode* pOwner);

    explicit JSYSGameViewLayer(cocos2d::CCNode* pOwner);
    ~JSYSGameViewLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void keyMenuClicked() override {}
    void OnAlertConfirm(cocos2d::CCObject* pSender) override;
    void OnAlertCancel(cocos2d::CCObject* pSender) override;

    void OnUserEnter(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override {}
    void OnUserLeave(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override {}
    void OnUserScore(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    void OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    // Game messages (main 200): false for a message of the wrong size, of a sub id the game does
    // not know, or naming a slot off the ring.
    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;
    bool OnMobileMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override { return true; }
    void OnNetworkResumed() override {}
    void OnNetworkReconnect() override {}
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

    // The hall's leave handler: the table list refreshes again and the view leaves its owner.
    void OnLeaveGame(cocos2d::CCNode* pSender, void* pData);
    void OnButton(cocos2d::CCObject* pSender);
    cocos2d::CCMenu* MakeButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag);

    // ---- betting ----
    void SelectChip(int nValue);
    // Sends a bet of the selected chip on the area when the local checks allow it.
    void PlaceBet(int nArea);
    // Bets the last round's bets again (clearing the round's own bets first).
    void RenewBets();
    void SetBetButtonsEnabled(bool bEnabled);

    // ---- clock, history, labels ----
    void StartCountdown(int nSeconds);
    void StopCountdown();
    void OnCountdownTick(float dt);
    // The view's phase, and the clock's caption that says what the clock counts in it: the free
    // time, the betting time or the result's.
    void SetPhase(BYTE cbPhase);
    void AddHistory(int nKind);
    void ShowHistory();
    void SetDirty(int nBits) { m_nDirty |= nBits; }
    void UpdateScores();
    void OnRollingTick(float dt);

    // ---- the light and the result ----
    static float Tween(int nType, float a, float b, float t);
    void StartResult();
    void StartTurnTable();
    void OnTurnStep();
    void ShowTurnResult();
    void OnAfterResult();
    void ShowSharkIntro();
    void HideSharkIntro();
    void ShowGoldPrize();
    void HideGoldPrize();
    void ResetTurnTable(bool bFull);
    void ResetForRound();
    void StartPulse();
    void StopPulse();
    void OnPulseTick();
    void MarkWinningArea(int nArea);
    void ClearPulse();
    // A forever-repeated animation of the kind's win; null when it is not cached.
    cocos2d::CCAction* MakeWinAction(int nKind);

    // Dirty flags of the number labels.
    enum { DIRTY_RIGHT = 1, DIRTY_BETS = 2, DIRTY_MULTIPLES = 4 };
    // Button tags.
    enum { BTN_CLOSE = 20, BTN_SET = 21, BTN_CANCEL = 22, BTN_RENEWAL = 23, TAG_CHIP_HIGHLIGHT = 24 };
    // Label tags.
    enum { TAG_OWN_GOLD = 155, TAG_ROLLING = 156, TAG_OWN_WIN = 157, TAG_MULTIPLE = 100, TAG_OWN_BET = 120,
           TAG_AREA_TOTAL = 140 };
    // Children of the clock: its two digits (units, tens) and its caption.
    enum { TAG_CLOCK_UNITS = 0, TAG_CLOCK_TENS = 1, TAG_CLOCK_CAPTION = 2 };
    // Plate and shark-show sprite tags.
    enum { TAG_PLATE_PICTURE = 100, TAG_PLATE_LABEL = 101, TAG_SHARK_GOLD = 102, TAG_SHARK_SILVER = 103,
           TAG_GLOW = 104, TAG_PULSE_ACTION = 105 };
    static const int kHistoryLength = JSYS_HISTORY_COUNT;
    static const int kClockMax = 99;

    // ---- members ----
    tagJSYSTurnState m_State;
    JSYSGameLogic m_Logic;
    int m_nCountdown;
    std::deque<int> m_History;
    int m_nDirty;
    cocos2d::CCNode* m_pPulsing[JSYS_AREA_COUNT];
    std::vector<std::pair<cocos2d::CCSprite*, cocos2d::CCSprite*>> m_Lamps;   // {flicker, animal}
    cocos2d::CCSprite* m_pBackground;
    cocos2d::CCSprite* m_pClock;
    cocos2d::CCNode* m_pLabelLayer;
    cocos2d::CCLabelBMFont* m_pRollingLabel;
    cocos2d::CCNode* m_pHistoryLayer;
    cocos2d::CCNode* m_pLampLayer;
    cocos2d::CCNode* m_pPlateLayer;
    cocos2d::CCNode* m_pSharkLayer;
    cocos2d::CCSprite* m_pChipHighlight;
    cocos2d::CCMenu* m_pAreaButtons[JSYS_AREA_COUNT];
    cocos2d::CCMenu* m_pRenewalButton;
    cocos2d::CCMenu* m_pCancelButton;
    cocos2d::CCMenu* m_pChipButtons[JSYS_CHIP_COUNT];
    cocos2d::CCMenu* m_pSetButton;
    cocos2d::CCMenu* m_pCloseButton;
    JSYSGameFishScene* m_pFishScene;

private:
    void InitBackground();
    void InitHistoryRow();
    void InitScoreLabels();
    void InitAnimations();
    void InitTurnTable();
    void InitBetButtons();

    bool OnSubGameFree(const void* pData, WORD wDataSize);
    bool OnSubGameStart(const void* pData, WORD wDataSize);
    bool OnSubGameEnd(const void* pData, WORD wDataSize);
    bool OnSubPlayBet(const void* pData, WORD wDataSize);
    bool OnSubBetClear(const void* pData, WORD wDataSize);
    bool OnSubGameSceneFree(const void* pData, WORD wDataSize);
    bool OnSubGameScenePlay(const void* pData, WORD wDataSize, bool bEnd);
    void LoadSceneHistory(const int32_t nHistorySlot[JSYS_HISTORY_COUNT]);
    bool IsOwnChair(WORD wChairID);
    void PlayMusicOfRound();
};
