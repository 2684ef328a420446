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

#include <algorithm>
#include <string>

#include "BaseTypes.h"
#include "CardViewHelpers.h"
#include "OxTableMessages.h"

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
    const char* pszLogo;       // the table's title
    cocos2d::CCPoint ptClockOffset;    // added to (640, 384)
    cocos2d::CCPoint ptClockDigits[2];
    int nFirstClock;           // the clock at creation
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
    bool bCallByDefault;               // the clock and auto mode call for the banker (else pass)
    bool bAutoPanelSound;              // the auto buttons play the button sound
};

// The values the bull-bull tables mostly share (those of the four-player banker table where the
// tables differ): plain stakes on "goldback.png", the clock face at (640, 404) with its digits,
// the seat labels, the own hand, the start and open buttons, the win frame, the deal and the
// clocks (30 s at creation). Each view's layout starts from these.
OxTableLayout OxTableLayoutDefaults();

// Copies the seat points of n seats into the layout (null tables are left as they are).
void SetSeatPoints(OxTableLayout& l, int n, const cocos2d::CCPoint* head, const cocos2d::CCPoint* ready,
                   const cocos2d::CCPoint* plate, const cocos2d::CCPoint* opened, const cocos2d::CCPoint* type,
                   const cocos2d::CCPoint* noBull, const cocos2d::CCPoint* banker);
// ... and the places of the cards: the deal (card n at start + n * step) and the rows of the end.
void SetSeatCardPoints(OxTableLayout& l, int n, const cocos2d::CCPoint* dealStart, const cocos2d::CCPoint* dealStep,
                       const cocos2d::CCPoint* row, const cocos2d::CCPoint* upper, const cocos2d::CCPoint* lower);

class OxTableViewLayer : public CardGameView {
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

    // Stakes by touch in the betting phase of a banker game; claims every touch.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void OnPopupOpen(GameUILayer* pLayer) override;
    void OnButton(cocos2d::CCObject* pSender) override;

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
    // The own cards still flying land at once, face up in their places (their arrival is dropped).
    void LandOwnCards();
    // Cards were dealt to the own seat in this hand.
    bool OwnDealtIn() const { return m_nDealtCount[m_Layout.nOwnSeat] > 0; }
    // The deal is over: its rounds are done and every own card dealt has landed face up. Only
    // then is there a hand to open.
    bool DealOver() const { return !m_bDealing && m_nOwnShownCount >= m_nDealtCount[m_Layout.nOwnSeat]; }
    // The clock ran out while the cards were being dealt: the hand opens once the deal is over.
    void OpenWhenDealt();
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
    // The plate of a seat with a text in the table's stake label.
    void ShowPlate(WORD wSeat, const char* pszText);
    // The four stake chips of the betting phase.
    void ShowStakeChips(int64 lMaxStake);
    void HideStakeChips();
    // The chip under a point (view space), -1 for none.
    int StakeChipAt(const cocos2d::CCPoint& pt);
    void SendReady();
    void OnAutoReadyTimer(float dt);
    void HideOtherPopups();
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
    WORD m_wDealFrom;  // the chair each round of the deal begins with
    // The banker games' hand: its largest stake and banker chair.
    int64 m_lMaxStake;
    WORD m_wBankerChair;
    // What the own player has done in the running hand: the clock and auto mode act only for
    // what is still open. The own player is asked to call for the banker.
    bool m_bAsked;
    bool m_bAnswered;
    bool m_bStaked;
    bool m_bOpened;
    bool m_bDealing;   // the deal's rounds are still to come
    bool m_bOpenDue;   // the clock ran out during the deal: open at its end

    // ---- each game's requests ----
    // Opens the own hand (OpenOwnHand) and tells the server.
    virtual void SendOpenCard() = 0;
    // The banker games' answer to the calling and their stake.
    virtual void SendCallAnswer(bool bCall) {}
    virtual void SendStakeRequest(int64 lStake) {}
    // Stake nChoice of the four (0 the largest) is chosen: the chips go and the server is told.
    void SendStake(int nChoice);

protected:
    void RefreshSeats() override { UpdateSeatPanels(); }
    // The own player only watches the hand (told by the scene).
    virtual bool Watching() const { return false; }
    void InitView() override;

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
    // The clock ran out in the given play phase.
    void OnClockTimeout(int nPhase);

    // ---- the steps of a hand ----
    // A hand starts: the start sound; the deal stops; the last hand's own cards, marks, cards,
    // plates, chips and win frames go with the start button; the hand's counters start again.
    void BeginHand();
    // A compare-all hand starts: the table is cleared, before the start record is looked at (a bad
    // one still leaves a clear table); with a good one ShowPlayerStakes follows.
    void BeginCompareAllHand();
    // The calling of a banker game starts; bAsked: the own player is asked (auto mode answers).
    void BeginCalling(bool bAsked);
    // The own answer to the calling (the buttons, the clock or auto mode).
    void AnswerCall(bool bCall);
    void OnAutoCallTimer(float dt);
    // A banker game's betting starts: the banker and the largest stake of the hand; the chips
    // for a player who is not the banker (auto mode stakes).
    void BeginStakes(int64 lMaxStake, WORD wBankerChair);
    void OnAutoBetTimer(float dt);
    bool OwnIsBanker() const { return SeatOf(m_wBankerChair) == m_Layout.nOwnSeat; }
    // A chair's stake was placed.
    void ShowPlayerStake(WORD wChairID, int64 lStake);
    // A chair opened its hand: the mark at its seat (none for the own seat or a chair of none).
    void ShowPlayerOpened(WORD wChairID);
    // The own hand is opened with the rules class: laid out as three and two with its type;
    // returns the type.
    template <class Logic>
    BYTE OpenOwnHand(const Logic& logic);
    // The hand ended: the deal and the clock stop, the marks and plates go, the other hands are
    // shown (from the chair nFirstChair on; bUsersOnly: only chairs with a user), then the
    // results by chair.
    template <class Logic>
    void EndHand(const Logic& logic, const int64* pResults, int nFirstChair, bool bUsersOnly);
    // The start button of a scene: shown when no hand runs, hidden while one does.
    void ShowStartForScene(BYTE cbStatus);
    void ClearHandState();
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

template <class Logic>
BYTE OxTableViewLayer::OpenOwnHand(const Logic& logic) {
    m_bOpened = true;
    // A card landing after the hand is laid out would lie face up on top of it.
    LandOwnCards();
    ShowButton(BTN_OPEN, false);
    BYTE cbLaid[OX_TABLE_CARDS];
    std::copy(m_cbOwnCards, m_cbOwnCards + OX_TABLE_CARDS, cbLaid);
    const BYTE cbType = logic.GetCardType(cbLaid, OX_TABLE_CARDS);
    if (cbType > 0) logic.GetOxCardEx(cbLaid, OX_TABLE_CARDS);
    ShowOwnOpenedHand(cbLaid, cbType);
    return cbType;
}

template <class Logic>
void OxTableViewLayer::EndHand(const Logic& logic, const int64* pResults, int nFirstChair, bool bUsersOnly) {
    StopDeal();
    m_nGamePhase = PHASE_END;
    StopClock();
    if (m_Layout.bBanker) {
        ShowStatusText("等待玩家准备");
        HideStakeChips();
    }
    ShowButton(BTN_OPEN, false);
    ClearSeatMarks(m_Layout.nChairs);
    // The other hands as dealt (the end carries none the view reads).
    for (int k = 0; k < m_Layout.nChairs; ++k) {
        const int c = (nFirstChair + k) % m_Layout.nChairs;
        const WORD s = m_wSeatOfChair[c];
        if (s == m_Layout.nOwnSeat || m_cbHands[c][0] == 0) continue;
        if (bUsersOnly && UserAt(static_cast<WORD>(c)) == nullptr) continue;
        BYTE cbLaid[OX_TABLE_CARDS];
        std::copy(m_cbHands[c], m_cbHands[c] + OX_TABLE_CARDS, cbLaid);
        const BYTE cbType = logic.GetCardType(cbLaid, OX_TABLE_CARDS);
        if (cbType > 0) logic.GetOxCardEx(cbLaid, OX_TABLE_CARDS);
        ShowSeatEndHand(s, cbLaid, cbType);
    }
    ShowHandResults(pResults, m_Layout.nChairs);
}
