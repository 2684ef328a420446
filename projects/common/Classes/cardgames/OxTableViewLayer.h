// The table screen the bull-bull table games share (four players with a banker, two players with
// a banker, four players comparing all hands): sheets and background, the button bar, the seat
// panels of the users at the own table, the countdown clock, card sprites and the deal
// animation, the hands laid out at the opening and at the end of a hand, card-type pictures,
// stake and result plates, the stake chips, the status text and the win frame. Each game's view
// derives from it with its own layout values (OxTableLayout) and plays its own messages.
//
// Positions are by view seat (the own chair at the bottom); hands, play flags and results by
// chair. Every widget carries a tag from the layout's tag base; a widget is removed by its tag
// and added anew, never updated in place.
#pragma once

#include <string>

#include "BaseTypes.h"
#include "FrameGameView.h"
#include "OxTableMessages.h"
#include "WebClient.h"

// Seats a table view lays out at most.
const int OX_TABLE_MAX_SEATS = 6;

// The values in which the table views differ.
struct OxTableLayout {
    WORD wKindID;              // the kind the frame is told
    bool bBanker;              // a banker game: call buttons, stake chips, auto stakes, status text
    int nJokers;               // joker bytes: 0 low nibble 14 and 15, 1 0x41 and 0x42, 2 0x5A and 0x6A
    bool bPlainStake;          // stakes labelled "%lld " in 28 points (else thousands in 25)
    int nChairs;
    int nOwnSeat;
    int nTagBase;              // 100 (ready marks 100 + seat...) or 1000
    const char* pszSheet;
    const char* pszMusic;
    const char* pszBackFrame;  // a frame of the sheet, or null
    const char* pszBackFile;   // an image file, or null
    const char* pszCardBack;
    const char* pszPlate;
    cocos2d::CCPoint ptClockOffset;    // added to (640, 384)
    cocos2d::CCPoint ptClockDigits[2];
    int nFirstClock;           // 0: no clock at creation
    float fHeadScale, fOwnHeadScale;
    // Gold and nickname labels: size, anchor x (0 left, 0.5 centred) and offset from the head.
    float fOwnGoldSize, fOwnGoldAnchor;
    cocos2d::CCPoint ptOwnGold;
    float fGoldSize, fGoldAnchor;
    cocos2d::CCPoint ptGold;
    float fOwnNickSize, fOwnNickAnchor;
    cocos2d::CCPoint ptOwnNick;
    cocos2d::ccColor3B ownNickColour;
    float fNickSize, fNickAnchor;
    cocos2d::CCPoint ptNick;
    cocos2d::ccColor3B nickColour;
    // Seat points, by view seat.
    cocos2d::CCPoint ptHead[OX_TABLE_MAX_SEATS], ptReady[OX_TABLE_MAX_SEATS], ptPlate[OX_TABLE_MAX_SEATS];
    cocos2d::CCPoint ptOpened[OX_TABLE_MAX_SEATS], ptType[OX_TABLE_MAX_SEATS], ptNoBull[OX_TABLE_MAX_SEATS];
    cocos2d::CCPoint ptBanker[OX_TABLE_MAX_SEATS];
    cocos2d::CCPoint ptDealStart[OX_TABLE_MAX_SEATS], ptDealStep[OX_TABLE_MAX_SEATS];  // card n at start + n * step
    float fOwnRowX, fOwnRowGap, fOwnRowY;               // the own hand face up
    cocos2d::CCPoint ptSeatRow[OX_TABLE_MAX_SEATS];     // another seat's hand in one row (28 apart)
    cocos2d::CCPoint ptSeatUpper[OX_TABLE_MAX_SEATS], ptSeatLower[OX_TABLE_MAX_SEATS];  // ... as three and two
    float fOxCardStep;                 // of the three-and-two rows; 0: 30
    bool bPairFirst;                   // the pair is added first, the three cover it
    cocos2d::CCPoint ptTitle, ptTitleText;
    cocos2d::CCPoint ptStart, ptOpen, ptCallOk, ptCallCancel;
    float fWinScaleX, fWinScaleY;      // the win frame on the seat below, others 1
    int nWinScaleSeat;                 // -1: every seat scaled
    float fDealInterval;               // seconds between the rounds of the deal
    bool bDealPlayingOnly;             // only chairs that play the hand are dealt
    int nOpenClock;                    // the clock once the cards are out
    int nKeptPopupLayer;               // a popup of this layer id stays when another opens; -1: none
};

class OxTableViewLayer : public IGameView, public WebclientCallback {
public:
    enum ButtonTag {
        BTN_START = 1,
        BTN_RETURN = 2,
        BTN_OPEN = 3,
        BTN_SETTINGS = 4,
        BTN_AUTO_ON = 5,
        BTN_AUTO_OFF = 6,
        BTN_CALL_OK = 7,
        BTN_CALL_CANCEL = 8,
        BTN_TG_MAX = 15,
        BTN_TG_4_5 = 16,
        BTN_TG_1_2 = 17,
        BTN_TG_1_5 = 18,
        BTN_TG_RAND = 19,
        BTN_TG_CANCEL = 20,
    };
    static const int kMaxChairs = OX_TABLE_MAX_SEATS;
    // Play phases (m_nGamePhase); the compare-all games have no call and no stake phase.
    enum { PHASE_NONE = 0, PHASE_CALL, PHASE_STAKE, PHASE_DEAL, PHASE_OPEN, PHASE_END };

    OxTableViewLayer(cocos2d::CCNode* pOwner, const OxTableLayout& layout);
    ~OxTableViewLayer() override;

    bool init() override;
    void onEnter() override {}
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void keyMenuClicked() override {}

    void OnUserEnter(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override { UpdateSeatPanels(); }
    void OnUserLeave(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override { UpdateSeatPanels(); }
    void OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    bool OnMobileMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override { return true; }
    void OnNetworkResumed() override {}
    // The reconnect notices have a tag of their own: nothing of the view goes away.
    void OnNetworkReconnect() override {}
    void OnSinglePlayerStart() override {}
    void OnExitGame(cocos2d::CCObject* pSender) override { IGameView::OnExitGame(pSender); }
    void OnPopupOpen(GameUILayer* pLayer) override;
    void OnAlertConfirm(cocos2d::CCObject* pSender) override;
    void OnAlertCancel(cocos2d::CCObject* pSender) override;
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
    void keyboardWillHide(cocos2d::CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) override;
    void OnWebRequestState(bool bPending) override {}

    // The hall's leave handler: the view leaves its owner and the table list refreshes again.
    void OnLeaveGame(cocos2d::CCNode* pSender, void* pData);
    void OnButton(cocos2d::CCObject* pSender);

    // ---- the frame's pieces ----
    void UpdateSeatPanels();
    void SetClock(int nSeconds);
    void StopClock();
    void OnClockTimer(float dt);
    // The frame of a card byte; the card back for 0 and for any byte without a picture.
    std::string SetCardSprite(BYTE cbCard) const;
    void DealCardToSeat(WORD wSeat, BYTE cbCard);
    void OnOwnCardArrived(cocos2d::CCNode* pSender, void* pData);
    // The next own card dealt face up in its place; false when all five are.
    bool TurnOwnCard();
    // The deal of m_cbHands: a round every layout interval from the chair wFirstChair on, then the
    // open button and the clock for a chair that was dealt in.
    void StartDeal(WORD wFirstChair);
    void OnDealTimer(float dt);
    // The deal and the auto open stop: an end or a new start while cards are still flying. The
    // own cards in flight are turned face up at once.
    void StopDeal();
    // Cards were dealt to the own seat in this hand.
    bool OwnDealtIn() const { return m_nDealtCount[m_Layout.nOwnSeat] > 0; }
    void OnAutoOpenTimer(float dt);
    void ShowOwnCards(const BYTE* pCards, BYTE cbCount);
    void ShowSeatCards(WORD wSeat, const BYTE* pCards, BYTE cbCount);
    void ShowSeatOxCards(WORD wSeat, const BYTE* pCards, BYTE cbCount);
    // The picture of a card type (types the rules classes give).
    static const char* CardTypeImage(BYTE cbType);
    void ShowWinFrame(WORD wSeat, const cocos2d::CCPoint& pt);
    void ShowStatusText(const char* pszText);
    // A plate at the seat's stake point with a stake ("%lld " or thousands) or a result.
    void ShowStakePlate(WORD wSeat, int64 lStake);
    void ShowResultPlate(WORD wSeat, int64 lResult);
    // The four stake chips of the betting phase.
    void ShowStakeChips(int64 lMaxStake);
    void HideStakeChips();
    // The chip under a point (view space), -1 for none.
    int StakeChipAt(const cocos2d::CCPoint& pt);
    void SendReady();
    void OnAutoReadyTimer(float dt);
    void HideOtherPopups();
    // Leaves the table (the clock ran out with no hand running).
    void LeaveTable();
    cocos2d::CCMenu* Button(int nTag) const;
    void ShowButton(int nTag, bool bShown);
    bool IsButtonShown(int nTag) const;
    // The own user's table (0xFFFF without one), the user in a chair of it.
    WORD OwnTable();
    tagRoomUserData* UserAt(WORD wChairID);
    WORD SeatOf(WORD wChairID) const;
    // The view seat of every chair, from the own chair.
    void UpdateSeatMap();

    // Tags of the widget groups, from the layout's base.
    int TagReady(int s) const { return m_Layout.nTagBase + s; }
    int TagHead(int s) const { return m_Layout.nTagBase + 10 + s; }
    int TagGold(int s) const { return m_Layout.nTagBase + 20 + s; }
    int TagNick(int s) const { return m_Layout.nTagBase + 30 + s; }
    int TagType(int s) const { return m_Layout.nTagBase + 40 + s; }
    int TagPlate(int s) const { return m_Layout.nTagBase + 50 + s; }
    int TagDealt(int s) const { return m_Layout.nTagBase + 60 + s; }
    int TagShown(int s) const { return m_Layout.nTagBase + 70 + s; }
    int TagOpened(int s) const { return m_Layout.nTagBase + 80 + s; }
    int TagWinFrame() const { return m_Layout.nTagBase == 100 ? 189 : 1189; }
    int TagCallMark(int s) const { return 190 + s; }
    int TagChip(int k) const { return m_Layout.nTagBase == 100 ? 200 + k : 1095 + k; }
    int TagOwnCards() const { return m_Layout.nTagBase == 100 ? 99 : 1099; }
    int TagStatus() const { return m_Layout.nTagBase == 100 ? 89 : 1089; }
    // The own hand re-laid at the opening.
    // (the own seat's face-up tag, which no other seat shares)
    int TagOwnLaid() const { return m_Layout.nTagBase == 100 ? TagShown(m_Layout.nOwnSeat) : 1099; }
    // The own card-type picture.
    int TagOwnType() const { return TagType(m_Layout.nOwnSeat); }

    // ---- state (by chair unless said) ----
    OxTableLayout m_Layout;
    cocos2d::CCSprite* m_pBackSprite;
    cocos2d::CCSprite* m_pClockSprite;
    cocos2d::CCSprite* m_pAutoPanel;
    cocos2d::CCSprite* m_pBetChip[4];
    int64 m_lChipStakes[4];
    BYTE m_cbHands[kMaxChairs][OX_TABLE_CARDS];
    BYTE m_cbPlayStatus[kMaxChairs];
    WORD m_wSeatOfChair[kMaxChairs];
    int m_nDealtCount[kMaxChairs];  // by view seat
    int m_nOwnShownCount;
    int m_nDealRound;
    BYTE m_cbOwnCards[OX_TABLE_CARDS];
    int m_nClockSeconds;
    bool m_bBigHand;
    bool m_bAutoMode;
    bool m_bAutoPanel;
    int m_nAutoChoice;
    bool m_bAutoRandom;
    // The own hand was opened in the running hand: the clock and auto mode do not open it again.
    bool m_bOpened;
    WORD m_wDealFrom;  // the chair each round of the deal begins with

protected:
    // ---- each game's part ----
public:
    // Sends the own hand open.
    virtual void SendOpenCard() = 0;

protected:
    // The clock ran out in the given play phase.
    virtual void OnClockTimeout(int nPhase) = 0;
    // A button other than the frame's own (return, settings).
    virtual void OnGameButton(int nTag) = 0;
    // The own player only watches the hand (told by the scene).
    virtual bool Watching() const { return false; }
    // The last step of creation (seat panels, clock, touches).
    virtual void FinishInit() = 0;

    void InitBackground();
    void InitButtons();
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pt, int nTag, int nZ);
    void OpenAutoPanel();
    void CloseAutoPanel();
    // The stake chosen on the auto panel (tags 15-19); auto mode on.
    void ChooseAutoStake(int nTag);
    // Auto mode on or off, with the auto button that turns it the other way shown.
    void SetAutoMode(bool bOn);
    // The auto buttons of a banker game (auto on, auto off, the auto panel's); false for any other.
    bool OnAutoPanelButton(int nTag);
    void ClearHandState();
    // The clock and the buttons of a compare-all game; bOpened: the own hand is open.
    void CompareAllClockTimeout(int nPhase, bool bOpened);
    void CompareAllButton(int nTag);
    // A round of the deal: a card to each chair from the first on (chairs that play only when
    // bPlayingOnly; no card for a 0 byte).
    void DealRound(int nFirstChair, int nChairs, bool bPlayingOnly);
    // The mark of a seat that opened its hand.
    void ShowOpenedMark(WORD wSeat);
    // The opened marks and plates of the seats go and the status returns to free.
    void ClearSeatMarks(int nSeats);
    // The banker mark at a seat (in the own cards' tag, which it replaces).
    void ShowBankerMark(WORD wSeat);
    void HideCallButtons();
    // The own hand opened with its type picture; pLaid is laid out as three and two unless cbType
    // is no bull (the hand is then left as it lies).
    void ShowOwnOpenedHand(const BYTE* pLaid, BYTE cbType);
    // A compare-all hand starts: the start sound, and the last hand's cards, marks, plates and win
    // frame go with the start button.
    void ClearLastHand(int nSeats);
    // Every chair with a user plays the hand, with the stake on its plate.
    void ShowPlayerStakes(int nChairs, int64 lStake);
    // Another seat's hand at the end of a hand with its type picture; pCards is laid out as
    // three and two unless cbType is no bull.
    void ShowSeatEndHand(WORD wSeat, const BYTE* pCards, BYTE cbType);
    // The results of a hand by chair: the sound, the plates and win frames, then the auto
    // ready timer in auto mode or the start button and the clock.
    void ShowHandResults(const int64* pResults, int nChairs);

    cocos2d::CCMenu* m_pButtons[21];
};
