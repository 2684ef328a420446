// The eight seat panels of a fish table and their manager. Every chair has a panel whether
// somebody sits there or not: a board, a cannon that turns and fires, a score box with the
// seat's fish score and a label with the cannon's bullet multiple. Seat n is chair n for every
// player; seats 0..2 sit along the top edge (left to right), 3 at the right edge, 4..6 along the
// bottom (right to left), 7 at the left edge, and nothing is turned to bring the own seat down.
//
// A panel draws nothing itself: its sprites and labels are children of the game view (z-order
// 20), kept retained by the panel and removed with it. The manager is process-wide while a fish
// game view is open and is the one door through which the rest of the game reaches a seat;
// every operation that takes a chair ignores a chair outside 0..7 (getters then answer 0).
#pragma once

#include <cstdint>

#include "BaseTypes.h"
#include "cocos2d.h"

class lkpy_GameManager;

const int USERINFO_SEAT_COUNT = 8;
const int USERINFO_Z_ORDER = 20;
const int USERINFO_START_MULTIPLE = 10;  // the multiple of a freshly placed cannon

// a + b held at the ends of the 64-bit range: a server's score values must not overflow.
inline int64 SeatScoreSum(int64 a, int64 b) {
    int64 sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}
// a - b, held the same way.
inline int64 SeatScoreDifference(int64 a, int64 b) {
    int64 difference;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? INT64_MAX : INT64_MIN;
}

// Cannon state: the normal or the ion cannon.
const int CANNON_STATE_NORMAL = 1;
const int CANNON_STATE_ION = 2;

// One seat's panel. A plain engine object (a menu handler target), owned by the manager.
class lkpy_UserInfo : public cocos2d::CCObject {
public:
    static lkpy_UserInfo* create();
    ~lkpy_UserInfo() override;

    void SetSeat(int nSeat, lkpy_GameManager* pGameView);
    int GetSeat() const { return m_nSeat; }

    // Each replaces its picture in the game view, placed and turned.
    void SetBoard(const cocos2d::CCPoint& pos, float fAngle);
    // The normal cannon of multiple 10 (cannon kind 0), aimed at the base angle.
    void SetCannonBase(const cocos2d::CCPoint& pos, float fAngle);
    // The score box with the score label "0".
    void SetScoreBox(const cocos2d::CCPoint& pos, float fAngle);
    // The multiple label with "10".
    void SetMultipleLabel(const cocos2d::CCPoint& pos, float fAngle);
    void SetMultipleText(int nMultiple);

    void SetScore(int64 lScore);
    int64 GetScore() const { return m_lScore; }
    const cocos2d::CCPoint& GetCannonPos() const { return m_ptCannon; }
    void SetCannonAngle(float fDegrees);
    float GetCannonAngle() const { return m_fCannonAngle; }
    // A multiple of 0 keeps the current one; the picture follows the multiple's class and the
    // state (1 normal, 2 ion), and the cannon keeps its aim.
    void SetCannon(int nMultiple, int nState);
    int GetBulletMultiple() const { return m_nBulletMultiple; }
    // 0..3 the class of the normal cannon, 4..7 the ion cannon: the bullet kind of the next shot.
    int GetCannonKind() const { return m_nCannonKind; }
    int GetCannonState() const { return m_nCannonState; }
    // The bullet id and lock fish id are accepted for the caller's convenience only.
    void PlayFireAnimation(int nSeat, int nBulletId, int nLockFishId);
    // The own shot: nothing at all unless the score covers the multiple (and the multiple is a
    // cost at all); otherwise the cost is taken from the shown score at once (the view keeps
    // it until the room answers) and the request goes to the server.
    void Fire(int nSeat);
    // Moves the seat's lock to the next lockable fish (or to none) and shows its mark.
    void LockNextFish();
    void UnlockFish();
    // The "insert" sound, then the view's exchange of fish score in or out.
    void ExchangeScoreIn();
    void ExchangeScoreOut();
    void SetSeatState(int nState) { m_nSeatState = nState; }
    // A button of frames name + "_normal.png" / "_click.png" handled by OnMenuButton; the menu
    // is not added anywhere.
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    // By the sender's tag: 10 multiple down, 11 up, 12 exchange out, 13 in, 14 lock the next fish.
    void OnMenuButton(cocos2d::CCObject* pSender);
    int GetSeatState() const { return m_nSeatState; }

    cocos2d::CCSprite* GetBoardSprite() const { return m_pBoard; }
    cocos2d::CCSprite* GetCannonSprite() const { return m_pCannon; }
    cocos2d::CCSprite* GetScoreBoxSprite() const { return m_pScoreBox; }
    cocos2d::CCLabelTTF* GetScoreLabel() const { return m_pScoreLabel; }
    cocos2d::CCLabelBMFont* GetMultipleLabel() const { return m_pMultipleLabel; }
    cocos2d::CCAnimate* GetFireAnimation() const { return m_pFireAnimation; }
    float GetBoardAngle() const { return m_fBoardAngle; }
    float GetScoreBoxAngle() const { return m_fScoreBoxAngle; }
    // Takes every picture of the panel out of the game view.
    void RemovePictures();
    const cocos2d::CCPoint& GetBoardPos() const { return m_ptBoard; }
    const cocos2d::CCPoint& GetScoreBoxPos() const { return m_ptScoreBox; }
    const cocos2d::CCPoint& GetMultipleLabelPos() const { return m_ptMultipleLabel; }

private:
    lkpy_UserInfo();
    void ShowScore();
    // Replaces a picture of the game view (null when the panel has no game view).
    cocos2d::CCSprite* ReplaceSprite(cocos2d::CCSprite* pOld, const char* pszFrame, const cocos2d::CCPoint& pos,
                                     float fAngle);

    lkpy_GameManager* m_pGameView;
    int64 m_lScore;
    int m_nBulletMultiple;
    int m_nCannonKind;
    int m_nCannonState;
    int m_nSeat;
    int m_nSeatState;
    cocos2d::CCSprite* m_pBoard;
    cocos2d::CCSprite* m_pCannon;
    cocos2d::CCSprite* m_pScoreBox;
    cocos2d::CCLabelTTF* m_pScoreLabel;
    cocos2d::CCLabelBMFont* m_pMultipleLabel;
    cocos2d::CCAnimate* m_pFireAnimation;
    cocos2d::CCPoint m_ptBoard;
    cocos2d::CCPoint m_ptCannon;
    cocos2d::CCPoint m_ptScoreBox;
    cocos2d::CCPoint m_ptMultipleLabel;
    float m_fBoardAngle;
    float m_fCannonAngle;
    float m_fScoreBoxAngle;
};

class lkpy_UserInfoManager {
public:
    static lkpy_UserInfoManager* getInstance();
    // Removes the eight panels (and their pictures) and deletes the manager.
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_UserInfoManager* peekInstance();

    void SetOwner(lkpy_GameManager* pOwner) { m_pOwner = pOwner; }
    lkpy_GameManager* GetOwner() const { return m_pOwner; }
    // The layout of the owner's game kind, then the eight panels, each with the normal cannon
    // at multiple 10, the score 0 and the multiple 10.
    void CreateSeats();
    void InitSeatLayout();

    void SetScore(int nChair, int64 lScore);
    void AddScore(int nChair, int64 lAmount);
    int64 GetScore(int nChair) const;
    void SetCannon(int nChair, int nMultiple, int nState);
    int GetBulletMultiple(int nChair) const;
    void SetCannonAngle(int nChair, float fDegrees);
    // Back to the seat's base angle.
    void ResetCannonAngle(int nChair);
    cocos2d::CCPoint GetCannonPos(int nChair) const;
    void Fire(int nChair);
    void PlayFireAnimation(int nChair, int nBulletId, int nLockFishId);
    void LockNextFish(int nChair);
    void UnlockFish(int nChair);
    void ExchangeScoreIn(int nChair);
    void ExchangeScoreOut(int nChair);
    void SetSeatState(int nChair, int nState);

    // The panel of a chair; null outside 0..7 or before CreateSeats.
    lkpy_UserInfo* GetUserInfo(int nChair) const;
    static bool IsValidChair(int nChair) { return nChair >= 0 && nChair < USERINFO_SEAT_COUNT; }
    // The layout tables (design space, degrees).
    const cocos2d::CCPoint& GetBoardPos(int nChair) const { return m_ptBoard[nChair]; }
    float GetCannonBaseAngle(int nChair) const { return m_fCannonAngle[nChair]; }

private:
    lkpy_UserInfoManager();
    ~lkpy_UserInfoManager();
    lkpy_UserInfoManager(const lkpy_UserInfoManager&) = delete;
    lkpy_UserInfoManager& operator=(const lkpy_UserInfoManager&) = delete;
    void RemoveSeats();

    lkpy_GameManager* m_pOwner;
    lkpy_UserInfo* m_pUserInfo[USERINFO_SEAT_COUNT];
    cocos2d::CCPoint m_ptBoard[USERINFO_SEAT_COUNT];
    cocos2d::CCPoint m_ptCannon[USERINFO_SEAT_COUNT];
    cocos2d::CCPoint m_ptScoreBox[USERINFO_SEAT_COUNT];
    cocos2d::CCPoint m_ptMultipleLabel[USERINFO_SEAT_COUNT];
    float m_fBoardAngle[USERINFO_SEAT_COUNT];
    float m_fCannonAngle[USERINFO_SEAT_COUNT];
    float m_fScoreBoxAngle[USERINFO_SEAT_COUNT];
};
