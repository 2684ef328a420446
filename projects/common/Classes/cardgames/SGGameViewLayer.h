// The screen of San Gong: four chairs at a table, one of them the banker chosen by grabbing,
// three cards each, every other player's chips settled against the banker. The view decides
// nothing by the rules: grabbing, chips, hands, points, types and results are drawn as the room
// server's records report them, and the player's choices go back to the server.
#pragma once

#include <string>
#include <vector>

#include "CardViewHelpers.h"
#include "SGGameLogic.h"
#include "SGMessages.h"

class GameUILayer;

class SGGameViewLayer : public CardGameView {
public:
    // Builds the view as a child of pOwner; null when it cannot be built.
    static SGGameViewLayer* create(cocos2d::CCNode* pOwner);

    explicit SGGameViewLayer(cocos2d::CCNode* pOwner);

    // Game messages (main 200): false for a message of the wrong size or naming a chair or a
    // card that cannot be; nothing changes then.
    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    // Status 0 shows the start button; status 100 hides it (its 81 bytes are not read).
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;
    void OnPopupOpen(GameUILayer* pLayer) override;

    // Every button's callback; acts on the sender's tag.
    void OnButton(cocos2d::CCObject* pSender) override;
    // The seat panels of the four chairs (nothing while the own user is not at a table).
    void UpdateSeats();

    // ---- table clock, notices, cards ----
    // Counts the seconds down from nSeconds (at most 99, the clock's two digits); nothing
    // happens when it runs out, time-outs are the server's.
    void StartClock(int nSeconds, int nUnused = 0);
    void OnClockTick(float dt);
    void StopClock();
    // A notice that floats up from the middle and goes.
    void ShowTip(const char* pszText);
    void OnTipDone(cocos2d::CCNode* pNode);
    // The picture of a card byte; the card back for a byte that is no card.
    static std::string SetCardSprite(BYTE cbCard);
    // Removes the previous hand's marks, chips, cards, hand marks, results and panel.
    void ClearTable();
    // The seats' results go, with those still rolling or travelling and their digit lists.
    void ClearSeatScores();
    void HideOtherPopups();

    // ---- player actions ----
    // The start and continue buttons: ready for the next hand.
    void SendReady();
    void SendChipin(int64 lChip);
    void SendGrab(bool bGrab);
    void SendOpenCard();

    // ---- dealing and results ----
    void OnDealTick(float dt);
    void DealCard(int nSeat, BYTE cbCard);
    void OnOwnCardArrived(cocos2d::CCNode* pNode);
    // The seat's result as a sign marker (100 plus, 101 minus) and its decimal digits.
    void BuildScoreDigits(int nSeat, int64 lScore);
    void ShowSeatScore(int nSeat);
    void MoveScoreFromBanker(int nFromSeat, int nToSeat);
    void MoveScoreToBanker(int nFromSeat, int nToSeat);
    void OnScoreReachedWinner(cocos2d::CCNode* pNode, void* pSeat);
    void OnScoreReachedBanker(cocos2d::CCNode* pNode, void* pSeat);
    void OnShowBankerScore(float dt);
    void RollDigit(int nTag, const cocos2d::CCPoint& pos, int nFrame, bool bPositive, float fDelay);
    void OnDigitRolled(cocos2d::CCNode* pNode, void* pTag);

    // The view seat (0 top, 1 left, 2 bottom = own, 3 right) of a chair; NO_SEAT when the room's
    // seating gives none.
    static WORD SeatOfChair(WORD wChairID);
    // The multiple shown in the result panel for a hand.
    static const char* MultipleLabel(BYTE cbType, BYTE cbPoint);
    // The hand-mark picture number of a hand: 11 and 10 for the special hands, else the point;
    // -1 when the hand has no mark.
    static int HandMarkNumber(BYTE cbType, BYTE cbPoint, bool bOnlyPointType);

    // Tags of the node groups (+ seat where a seat is named).
    enum {
        TAG_READY = 100,
        TAG_CHIP_LABEL = 105,     // 105, 106, 107
        TAG_BANKER_MARK = 108,
        TAG_RESULT_PANEL = 109,
        TAG_HEAD = 110,
        TAG_SCORE = 120,
        TAG_NAME = 130,
        TAG_GRAB_MARK = 140,
        TAG_CHIPIN = 160,
        TAG_CARD_BACK = 170,
        TAG_CARD_FACE = 180,
        TAG_HAND_MARK = 190,
        TAG_SEAT_RESULT = 200,
        TAG_TIP = 210,
        TAG_TRAVELLING = 211,
        TAG_ROLLING = 212,
    };
    // Button tags.
    enum {
        BTN_START = 1,
        BTN_BACK = 2,
        BTN_SETTINGS = 4,
        BTN_PASS = 10,
        BTN_GRAB = 11,
        BTN_CHIP_FIRST = 12,      // 12, 13, 14
        BTN_OPEN_CARD = 15,
        BTN_CONTINUE = 16,
    };
    static constexpr WORD NO_SEAT = 0xFFFF;
    static constexpr int SEATS = 4;
    static constexpr int OWN_SEAT = 2;
    static constexpr int SIGN_PLUS = 100;
    static constexpr int SIGN_MINUS = 101;

    // ---- members ----
    SGGameLogic m_GameLogic;
    BYTE m_cbHandCardData[SG_GAME_PLAYER][SG_HAND_CARDS];
    cocos2d::CCSprite* m_pBackground;
    cocos2d::CCSprite* m_pClock;
    cocos2d::CCMenu* m_pBtnStart;
    cocos2d::CCMenu* m_pBtnBack;
    cocos2d::CCMenu* m_pBtnSetting;
    cocos2d::CCMenu* m_pBtnPass;
    cocos2d::CCMenu* m_pBtnGrab;
    cocos2d::CCMenu* m_pBtnChip[3];
    cocos2d::CCMenu* m_pBtnOpenCard;
    cocos2d::CCMenu* m_pBtnContinue;
    cocos2d::CCPoint m_ptHead[SEATS];
    cocos2d::CCPoint m_ptReady[SEATS];
    cocos2d::CCPoint m_ptClock;
    cocos2d::CCPoint m_ptGrabMark[SEATS];
    cocos2d::CCPoint m_ptBankerMark[SEATS];
    cocos2d::CCPoint m_ptChip[SEATS];
    cocos2d::CCPoint m_ptTypeMark[SEATS];
    cocos2d::CCPoint m_ptScore[SEATS];
    BYTE m_cbSeatCardData[SEATS][SG_HAND_CARDS];
    int m_nSendRound;
    int m_nSeatCardCount[SEATS];
    int m_nOwnCardShown;
    int m_nClockSeconds;
    WORD m_wBankerUser;
    BYTE m_cbPlayStatus[SG_GAME_PLAYER];
    int64 m_lChipScore[3];
    WORD m_wViewSeat[SG_GAME_PLAYER];
    std::vector<int> m_vecScoreDigits[SEATS];
    bool m_bStartSoundPlayed;

protected:
    void RefreshSeats() override { UpdateSeats(); }
    void InitView() override;
    void InitTable();
    void InitButtons();
    // The frame's ready request; a seam for tests, which keep it instead of sending it.
    virtual void SendReadyCommand();

private:
    bool OnSubScoreInfo(const void* pData, WORD wDataSize);
    bool OnSubBankerUser(const void* pData, WORD wDataSize);
    bool OnSubChangeInfo(const void* pData, WORD wDataSize);
    bool OnSubBankChange(const void* pData, WORD wDataSize);
    bool OnSubUserChipin(const void* pData, WORD wDataSize);
    bool OnSubSendCard(const void* pData, WORD wDataSize);
    bool OnSubGameEnd(const void* pData, WORD wDataSize);
    bool OnSubOpenCard(const void* pData, WORD wDataSize);

    // The own room user while the own user sits at a table; null otherwise.
    tagRoomUserData* SeatedSelf();
    // A node of the score's pictures at (16 k, 0), the sign first, that travels between seats.
    void LaunchScore(int nFromSeat, int nToSeat, int nListSeat, bool bToWinner);
    void ShowButton(cocos2d::CCMenu* pMenu, bool bShown);
};
