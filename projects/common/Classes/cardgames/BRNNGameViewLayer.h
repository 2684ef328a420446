// The screen of the hundred-player banker bull-bull game: four betting areas against one banker
// hand, the own panel, the banker panel and the queue for the banker seat, the chips, the
// countdown, the dealing of the five hands, the settlement panel and the road of past results.
// Everything drawn about bets, totals and scores follows what the room server reports.
#pragma once

#include <vector>

#include "BRNNGameLogic.h"
#include "BRNNMessages.h"
#include "CardViewHelpers.h"

// A player waiting for the banker seat (client side only).
struct tagBankerQueueEntry {
    char szName[128];   // the nickname, formatted with "%s"
    int64 lScore;       // the player's score when the entry was made
    bool bPriority;     // the player competed for the seat
};

class BRNNGameViewLayer : public CardGameView {
public:
    // Builds the view as a child of pOwner; null when it cannot be built.
    static BRNNGameViewLayer* create(cocos2d::CCNode* pOwner);

    explicit BRNNGameViewLayer(cocos2d::CCNode* pOwner);

    // Bet placement; always claims the touch.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // Game messages (main 200): false for a message of the wrong size.
    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    // Restores the table from the scene record of the given status.
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;
    // This game opens its popups as they come, hides nothing, moves for no keyboard and reads no
    // web reply.
    void OnPopupOpen(GameUILayer* pLayer) override {}
    void keyboardWillHide(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) override {}

    // Every button's callback; acts on the sender's tag.
    void OnButton(cocos2d::CCObject* pSender) override;
    // Redraws the own panel (nothing while the own user is unknown).
    void UpdateSelfInfo();

    // ---- betting and chips ----
    // Makes nValue the selected chip and puts the marker on its button.
    void SelectChip(int nValue);
    void ClearChipSelection();
    // The most the own player may still add to the table this round.
    int64 GetMaxJetton();
    // Enables, tints and re-selects the chip buttons.
    void UpdateChipButtons();
    // A bet of anyone on an area (1..4; any other area changes nothing).
    void PlaceUserJetton(BYTE cbArea, int64 lAmount);
    // The own total on an area.
    void ShowSelfJetton(BYTE cbArea, int64 lTotal);
    static const char* GetPileImage(int64 lAmount);

    // ---- banker seat and queue ----
    void SetBankerInfo(WORD wChairID, int64 lScore);
    void UpdateBankerList();
    void ShowBankerList();
    void HideBankerList();
    void RemoveBankerQueueEntry(const char* pszName);
    void ApplyBanker(bool bApply);
    void GrabBanker();

    // ---- round flow, dealing and results ----
    void StartCountdown(int nSeconds, int nKind);
    void OnCountdownTick(float dt);
    void ShowSettlement();
    // Null cards clear the card table; otherwise the 25 bytes are shown at once or dealt.
    void SetTableCards(const BYTE* pCards, bool bImmediately);
    void ShowAllCards();
    void StartDealing();
    void OnDealTimer(float dt);
    // The end of a card's flight to hand (intptr_t) pData.
    void OnDealCardArrived(cocos2d::CCNode* pSender, void* pData);
    // Per area 1..4 (index 0..3): the area's hand beat the banker's.
    void CompareAreas(bool bWin[BRNN_AREA_COUNT]);
    void AddGameRecord(const bool bWin[BRNN_AREA_COUNT]);
    // The round of the last game end onto the road (its areas against the banker's hand).
    void EnterRoundOnRoad();
    void ShowGameRecords();
    void TrimGameRecords();
    static constexpr size_t kMaxGameRecords = 4096;

    // The sprite frame of a card byte: colour 0..3 with value 1..13, the two jokers, and the
    // card back for 0 and for any byte without a picture.
    static std::string CardSpriteName(BYTE cbCard);
    // The card-type picture of a type of the rules class.
    static std::string CardTypeImage(BYTE cbType);

    // Tags of the node groups.
    enum {
        TAG_SELF_HEAD = 100,
        TAG_SELF_NAME = 101,
        TAG_SELF_SCORE = 102,
        TAG_SELF_RESULT = 103,
        TAG_BANKER_NAME = 104,
        TAG_BANKER_SCORE = 105,
        TAG_BANKER_RESULT = 106,
        TAG_BANKER_ROUNDS = 107,
        TAG_PILE = 108,          // + area - 1
        TAG_AREA_TOTAL = 112,    // + area - 1
        TAG_COUNTDOWN_TITLE = 116,
        TAG_CHIP_MARKER = 121,
        TAG_SELF_BET = 126,      // + area - 1
        TAG_HAND_CARDS = 130,    // + hand
        TAG_CARD_TYPE = 140,
        TAG_SETTLEMENT = 141,
        TAG_FLYING_CARD = 142,
        TAG_ROAD_MARK = 1000,    // + 4 * column + row
    };
    // Button tags.
    enum {
        BTN_RETURN = 2,
        BTN_SETTINGS = 3,
        BTN_CALL_BANKER = 4,
        BTN_GRAB_BANKER = 5,
        BTN_CHIP_FIRST = 6,      // 6..12
        BTN_CHIP_LAST = 12,
        BTN_CANCEL_BANKER = 13,
        BTN_QUEUE_UP = 14,
        BTN_QUEUE_DOWN = 15,
        BTN_ROAD_SLIDE = 16,
        BTN_ROAD_LEFT = 18,
        BTN_ROAD_RIGHT = 19,
        BTN_QUEUE_SLIDE = 20,
    };
    static const int BUTTON_COUNT = 18;
    static const int CHIP_COUNT = 7;
    static const int CHIP_VALUES[CHIP_COUNT];
    static const int ROAD_COLUMNS = 11;
    // The tags of the name and score labels of the queue rows (on the queue panel).
    static const int QUEUE_NAME_TAGS[4];
    static const int QUEUE_SCORE_TAGS[4];

    // ---- members ----
    BRNNGameLogic m_GameLogic;
    cocos2d::CCSprite* m_pBackground;
    cocos2d::CCSprite* m_pTimeBack;
    cocos2d::CCSprite* m_pBankerListBack;
    cocos2d::CCSprite* m_pRoadBack;
    cocos2d::CCMenu* m_pButtons[BUTTON_COUNT];  // in creation order
    int m_nTags[38];
    cocos2d::CCPoint m_ptPoints[26];
    int m_nCountdown;
    int64 m_lSelfUsableScore;
    int64 m_lSelfLimitScore;
    int64 m_lApplyBankerCondition;
    int64 m_lAreaTotal[BRNN_AREA_COUNT + 1];
    int64 m_lSelfBet[BRNN_AREA_COUNT + 1];
    int64 m_lBankerScore;
    WORD m_wBankerChair;
    int64 m_lGrabExtraScore;
    int64 m_lBankerTotalScore;
    int m_nBankerRounds;
    bool m_bNoBanker;
    cocos2d::CCRect m_rcAreas[BRNN_AREA_COUNT];
    std::vector<tagBankerQueueEntry> m_vecBankerQueue;
    BYTE m_cbTableCards[BRNN_TABLE_HANDS][BRNN_CARDS_PER_HAND];
    int m_nDealIndex;
    std::vector<tagServerGameRecord> m_vecGameRecords;
    bool m_bDealReady;
    // A game end has come whose settlement the next free phase shows, and whose round the road
    // has not taken yet (the deal puts it there when it ends; a free phase that cuts the deal
    // short puts it there itself).
    bool m_bSettlementDue;
    bool m_bRoadEntryDue;
    int64 m_lSettle[4];  // own result, lower left, upper right, lower right
    int m_nQueueScroll;
    bool m_bQueueShown;
    int m_nSelectedChip;
    int m_nRoadPosition;
    bool m_bRoadShown;
    bool m_bSelfIsBanker;

    // Button menus by tag; null for a tag without a button.
    cocos2d::CCMenu* ButtonByTag(int nTag);

protected:
    void RefreshSeats() override { UpdateSelfInfo(); }
    void InitView() override;
    void InitBackground();
    void InitButtons();

private:
    bool OnSubGameFree(const void* pData, WORD wDataSize);
    bool OnSubGameStart(const void* pData, WORD wDataSize);
    bool OnSubPlaceJetton(const void* pData, WORD wDataSize);
    bool OnSubGameEnd(const void* pData, WORD wDataSize);
    bool OnSubUserApplyBanker(const void* pData, WORD wDataSize);
    bool OnSubChangeBanker(const void* pData, WORD wDataSize);
    bool OnSubGameRecord(const void* pData, WORD wDataSize);
    bool OnSubUserCancelBanker(const void* pData, WORD wDataSize);
    bool OnSubUserGrabBanker(const void* pData, WORD wDataSize);
    bool OnSubUserCompeteBanker(const void* pData, WORD wDataSize);

    // The own chair while the own user is known and seated; 0xFFFF otherwise.
    WORD SelfChair();
    bool IsSelfChair(WORD wChairID);
    // The digits of a total as images of the given pattern, centred on x.
    void ShowDigits(const char* pszPattern, int64 lValue, const cocos2d::CCPoint& pos, int nTag, int nZOrder);
    void SetBankerButtons(bool bCallShown, bool bCancelShown);
    void SetMenuState(cocos2d::CCMenu* pMenu, bool bEnabled);
    // Ends a dealing in progress: the timer stops and cards in flight are removed.
    void StopDealing();
    void AddHandCard(int nHand, int nIndex, BYTE cbCard, float fOffset);
    cocos2d::CCSprite* LaunchFlyingCard(int nHand);
};
