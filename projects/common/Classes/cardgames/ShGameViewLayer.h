// The screen of Show Hand (five-card stud for two): each player gets a face-down card and up to
// four face-up cards, with a betting round after each deal (follow, pass, raise by one to three
// base stakes, show hand, give up). The own seat is view seat 1 at the bottom, the other player
// view seat 0 at the top. The server decides who acts, the limits, the cards and the winner: the
// view keeps its buttons within the limits the records carry and shows what the server reports.
#pragma once

#include <vector>

#include "CardViewHelpers.h"
#include "ShGameLogic.h"
#include "ShMessages.h"

class ShGameViewLayer;

// A seat's stake on the table: a chip picture with its amount, added to the view under one tag.
// A plain object kept by the view; it finds its sprite again by tag.
class CShowHandChip {
public:
    CShowHandChip(ShGameViewLayer* pView, int nTag);

    // The model value only; nothing is redrawn.
    void SetAmount(int64 lAmount) { m_lAmount = lAmount; }
    int64 GetAmount() const { return m_lAmount; }
    void SetVisibleFlag(bool bShown) {
        m_bShown = bShown;
        m_bCollect = false;
    }
    bool IsShown() const { return m_bShown; }
    bool IsCollected() const { return m_bCollect; }
    // Draws the chip at pos (any earlier picture of it removed).
    void UpdateLabel(const cocos2d::CCPoint& pos);
    // Draws the chip at from and slides it to to in 0.35 s; then the view's OnChipArrived with
    // nType. With bCollect the chip goes (amount 0) when it has arrived.
    void MoveBet(const cocos2d::CCPoint& from, const cocos2d::CCPoint& to, int nType, bool bCollect);
    // Removes a chip that was moved to be collected; any other chip stays.
    void Clear();

    int64 m_lAmount;
    bool m_bShown;
    bool m_bCollect;
    int m_nTag;
    ShGameViewLayer* m_pView;

private:
    cocos2d::CCSprite* MakeSprite(const cocos2d::CCPoint& pos);
};

// A seat's cards in dealing order, card 0 the face-down one; drawn as children of the view under
// six tags (base + 1 .. base + 6). A byte 0 is a card not known and is drawn as a card back.
class CShowHandCardView {
public:
    static const int MAX_CARDS = 6;

    CShowHandCardView(ShGameViewLayer* pView, int nBaseTag, bool bOwnSeat);

    void Clear();
    // Appends the cards (never past MAX_CARDS) and redraws the hand.
    void AddCards(const BYTE* pCards, int nCount);
    // Card 0 becomes cbCard (the only card of an empty hand); nothing is redrawn.
    void SetHoleCard(BYTE cbCard);
    // Card 0 face up or down; the hand is redrawn.
    void SetHoleShown(bool bShown);
    // Every card becomes a card not known, drawn as a back.
    void ShowAllBacks();
    // Redrawn with card 0 as a back whatever the face-up flag says.
    void RedrawHidden();
    // The look: card 0 (face up when bFaceUp) rises towards the player and returns in 0.7 s, then
    // the view's done call draws it face down again. Nothing for an empty hand.
    void PeekHoleCard(bool bFaceUp);
    // The sprite frame of a card byte: the back for 0 and for any byte without a picture.
    std::string CardSprite(BYTE cbCard) const;

    const std::vector<BYTE>& Cards() const { return m_vecCardData; }
    cocos2d::CCPoint CardPosition(int nIndex) const;

    std::vector<BYTE> m_vecCardData;
    bool m_bHoleShown;
    ShGameLogic m_GameLogic;
    int m_nCardTag[MAX_CARDS];
    bool m_bOwnSeat;
    ShGameViewLayer* m_pView;

private:
    void Redraw(bool bHoleFaceUp);
};

class ShGameViewLayer : public CardGameView {
public:
    static ShGameViewLayer* create(cocos2d::CCNode* pOwner);

    explicit ShGameViewLayer(cocos2d::CCNode* pOwner);
    // Frees the six seat displays (their sprites go with the view's children).
    ~ShGameViewLayer() override;

    // Game messages (main 200): false for a record of the wrong size or with a chair or count
    // outside the game, which then changes nothing.
    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;
    void OnPopupOpen(GameUILayer* pLayer) override;

    // ---- layout, buttons and leaving ----
    void InitTable();
    void InitButtons();
    // Head, score, nickname and ready mark of both seats; leaves the game when the own seat is
    // empty.
    void UpdateSeats();
    // A button at a design point (divided by the content scale factor).
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    void OnButton(cocos2d::CCObject* pSender) override;
    void ShowActionPanel(bool bShown);
    void HideOtherPopups();

    // ---- betting ----
    void UpdateActionButtons();
    void SendStake();
    void SendPass();
    void SendGiveUp();
    void OnAddButton(int nTimes);
    void OnShowHandButton();
    void OnLookButton();
    void OnLookTimer(float dt);
    void SendReady();
    void SetAddLabels(int64 lBase);
    // What the follow button does now: follow an amount, or check when nothing is to follow.
    void SetFollowLabel(bool bEnabled);
    // Above each seat's chips, whose stakes they are; shown while a game runs.
    void ShowStakeCaptions(bool bShown);
    // A seat's stake: on its table chip (earlier rounds, with the pot label) or its round chip.
    void SetSeatBet(int nSeat, bool bToTable, int64 lAmount);
    void UpdatePotLabel();
    // kind 0 pass, 1 raise, 2 follow, 3 show hand.
    void ShowActionTip(int nSeat, int nKind);

    // ---- clock ----
    void StartClock(int nSeconds, int nSeat);
    void OnClockTick(float dt);
    void StopClock();

    // ---- dealing and result ----
    void UpdataSendCard();
    void OnDealTick(float dt);
    void DealCardToSeat(int nSeat, BYTE cbCard);
    void OnCardDealt0(cocos2d::CCNode* pSender, void* pData);
    void OnCardDealt1(cocos2d::CCNode* pSender, void* pData);
    void ShowGameResult();

    // Call-action targets of the seat displays.
    void OnChipArrived(cocos2d::CCNode* pSender, void* pData);
    void OnPeekDone0(cocos2d::CCNode* pSender, void* pData);
    void OnPeekDone1(cocos2d::CCNode* pSender, void* pData);

    // The view seat of a chair of the table: 1 for the own chair, 0 for the other.
    int SeatOfChair(WORD wChairID);
    bool IsOwnChair(WORD wChairID);
    bool InPlay(WORD wChairID) const { return ShIsChair(wChairID) && m_cbPlayStatus[wChairID] == 1; }
    // The own show-hand total: the lower of the own score at the start and the stake limit.
    int64 OwnLimit();

    // Tags of the view's children (s = view seat).
    enum {
        TAG_READY = 1000,        // + s
        TAG_ACTION_PANEL = 1003,
        TAG_HEAD = 1010,         // + s
        TAG_SCORE = 1020,        // + s
        TAG_NICKNAME = 1030,     // + s
        TAG_TIP = 1033,
        TAG_POT = 1034,
        TAG_ADD_LABEL = 1035,    // + k - 1, on the action panel
        TAG_FOLLOW_LABEL = 1038, // on the action panel, over the follow button
        TAG_STAKE_CAPTION = 1070,  // + s: whose stakes a seat's chips are
        TAG_TABLE_CHIP = 1040,   // + s
        TAG_ROUND_CHIP = 1050,   // + s
        TAG_FLYING_CARD = 1060,  // + s
        TAG_CARDS_SEAT0 = 1013,  // base of the cards of seat 0 (1014-1019)
        TAG_CARDS_SEAT1 = 1023,  // base of the cards of seat 1 (1024-1029)
    };
    // Button tags.
    enum {
        BTN_START = 1,
        BTN_BACK = 2,
        BTN_SETTING = 4,
        BTN_SHOW_HAND = 500,
        BTN_FOLLOW = 501,
        BTN_PASS = 502,
        BTN_GIVE_UP = 503,
        BTN_ADD_1 = 504,
        BTN_ADD_2 = 505,
        BTN_ADD_3 = 506,
        BTN_LOOK = 507,
    };

    // ---- members ----
    ShGameLogic m_GameLogic;
    cocos2d::CCSprite* m_pBackground;
    cocos2d::CCSprite* m_pClock;
    cocos2d::CCMenu* m_pBtnStart;
    cocos2d::CCMenu* m_pBtnBack;
    cocos2d::CCMenu* m_pBtnSetting;
    cocos2d::CCMenu* m_pBtnShowHand;
    cocos2d::CCMenu* m_pBtnFollow;
    cocos2d::CCMenu* m_pBtnPass;
    cocos2d::CCMenu* m_pBtnGiveUp;
    cocos2d::CCMenu* m_pBtnAdd[3];
    cocos2d::CCMenu* m_pBtnLook;
    cocos2d::CCPoint m_ptHead[2], m_ptReady[2], m_ptTableChip[2], m_ptRoundChip[2], m_ptClock[2], m_ptTip[2],
        m_ptSeat[2];
    int m_nClockSeconds;
    int64 m_lRoundLimit;
    int64 m_lFollowScore;
    int64 m_lBaseScore;
    BYTE m_cbPlayStatus[SH_CHAIR_COUNT];
    WORD m_wActingUser;
    int64 m_lStakeLimit;
    int64 m_lUserScore[SH_CHAIR_COUNT];
    bool m_bShowHand;
    SH_CMD_S_GameEnd m_GameEnd;
    SH_CMD_S_SendCard m_SendCard;
    WORD m_wCardCount;
    bool m_bFirstAction;
    int64 m_lLastStake;
    // The last action record of the running betting round (none after a start, a deal, an end or
    // a scene): the dealer restates a turn by repeating it.
    SH_CMD_S_AddScore m_LastAction;
    bool m_bHasLastAction;
    int m_nDealOffset[2];
    BYTE m_cbDealCard[2][3];
    int m_nDealCount, m_nDealStep;
    int m_nDealIn[2], m_nDealOut[2];
    BYTE m_cbDealQueue[2][3];
    CShowHandChip* m_pTableChip[2];
    CShowHandChip* m_pRoundChip[2];
    CShowHandCardView* m_pCardView[2];

private:
    bool OnSubGameStart(const void* pData, WORD wDataSize);
    bool OnSubAddScore(const void* pData, WORD wDataSize);
    bool OnSubGiveUp(const void* pData, WORD wDataSize);
    bool OnSubSendCard(const void* pData, WORD wDataSize);
    bool OnSubGameEnd(const void* pData, WORD wDataSize);
    bool OnSubShowCard(const void* pData, WORD wDataSize);

    void SetMenuState(cocos2d::CCMenu* pMenu, bool bEnabled);
    // Sends the own round stake after the action (raised to the follow amount where follow does).
    void SendRoundStake(int64 lStake);
    // A deal still running when the next one (or a new game) comes is finished at once: its
    // cards in flight and not yet sent go straight into the hands.
    void FinishDealing();
    void OnCardDealt(int nSeat, cocos2d::CCNode* pSender);

protected:
    void RefreshSeats() override { UpdateSeats(); }
    void InitView() override;
};
