// The lock of each of the eight seats: the locked fish's id and kind, and the line of points
// from the seat's cannon to the fish. Every frame it turns locked seats' cannons towards their
// lock point and draws each drawn lock as a chain of dots from the cannon, a flag on the fish and
// a small picture of the locked kind circling beside the seat. Who locks which fish is decided
// elsewhere (the own lock button, the server's shots, the fish manager's upkeep).
//
// The none value of a lock fish kind is the game's fish-kind count (40 in game kind 2010, 41 in
// 2011 and 2012): 41 is stored, and read as 40 in kind 2010. Process-wide while a fish game view
// is open; every operation ignores a chair outside 0..7 (readers answer 0, the none value or
// (0, 0)).
#pragma once

#include <vector>

#include "cocos2d.h"

class lkpy_GameManager;

const int LOCK_SEAT_COUNT = 8;
const int LOCK_DOT_COUNT = 20;
const int LOCK_KIND_NONE = 41;        // stored for no lock
const float LOCK_LINE_STEP = 64.0f;
const int LOCK_Z_ORDER = 10000;

class lkpy_LockFishManager {
public:
    static lkpy_LockFishManager* getInstance();
    // Clears every lock, takes its pictures out of the game view and deletes the manager.
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_LockFishManager* peekInstance();

    // Stores the game view and builds each seat's flag and dots, hidden.
    void Init(lkpy_GameManager* pOwner);
    lkpy_GameManager* GetOwner() const { return m_pOwner; }

    int GetLockFishId(int nChair) const;
    void SetLockFishId(int nChair, int nFishId);
    // The seat's lock kind; the none value is the game's fish-kind count.
    int GetLockFishKind(int nChair) const;
    // The mark of a fish kind ("lockFishSpr__%d.png" with kind + 1); a kind at or above the
    // fish-kind count (the none value) takes the mark away and hides the flag instead.
    void SetLockMark(int nChair, int nFishKind);
    // Lays the seat's line from its cannon to the point, one point every 64, ending exactly
    // there; the dots are shown again by the next Update.
    void SetLockTarget(int nChair, float x, float y);
    // The last point of the seat's line; (0, 0) without one.
    cocos2d::CCPoint GetLockPoint(int nChair) const;
    // Ends the seat's lock: no id, kind none, no line, nothing drawn.
    void ClearLock(int nChair);
    // One frame: locked seats' cannons follow their lock point; the marks circle; the lines are
    // drawn (dt is not used).
    void Update(float dt);

    // What is drawn, for the view's tests and screenshots.
    const std::vector<cocos2d::CCPoint>& GetLockLine(int nChair) const { return m_vecLine[nChair]; }
    cocos2d::CCSprite* GetFlag(int nChair) const { return m_pFlag[nChair]; }
    cocos2d::CCSprite* GetMark(int nChair) const { return m_pMark[nChair]; }
    const std::vector<cocos2d::CCSprite*>& GetDots(int nChair) const { return m_vecDots[nChair]; }
    float GetSpinAngle() const { return m_fSpinAngle; }
    static bool IsValidChair(int nChair) { return nChair >= 0 && nChair < LOCK_SEAT_COUNT; }

private:
    lkpy_LockFishManager();
    ~lkpy_LockFishManager();
    lkpy_LockFishManager(const lkpy_LockFishManager&) = delete;
    lkpy_LockFishManager& operator=(const lkpy_LockFishManager&) = delete;
    int FishKindCount() const;
    void RemoveMark(int nChair);
    void HideDots(int nChair);
    void RemovePictures();

    lkpy_GameManager* m_pOwner;
    cocos2d::CCSprite* m_pFlag[LOCK_SEAT_COUNT];
    cocos2d::CCSprite* m_pMark[LOCK_SEAT_COUNT];
    float m_fSpinAngle;
    int m_nLockFishId[LOCK_SEAT_COUNT];
    int m_nLockFishKind[LOCK_SEAT_COUNT];
    std::vector<cocos2d::CCPoint> m_vecLine[LOCK_SEAT_COUNT];
    std::vector<cocos2d::CCSprite*> m_vecDots[LOCK_SEAT_COUNT];
};
