// The big-catch plates of the fish game: a player who catches one of the big fish kinds gets an
// animated "bingo" plate in front of the cannon with the catch score written on it in picture
// digits; it shows for five seconds, then fades out (10 of opacity per frame) and goes. One
// plate per chair; a new catch replaces the chair's plate. Process-wide while a fish game view
// is open: the view gives it its owner, ages and places the plates every frame and deletes it
// when it closes.
#pragma once

#include "BaseTypes.h"
#include "cocos2d.h"

class lkpy_GameManager;

const int BINGO_CHAIR_COUNT = 8;
const int BINGO_PLATE_ZORDER = 100;
const float BINGO_SHOW_SECONDS = 5.0f;

class lkpy_BingoManager {
public:
    static lkpy_BingoManager* getInstance();
    // Deletes the manager; the plates still showing leave the owner.
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_BingoManager* peekInstance();

    bool SetOwner(lkpy_GameManager* pOwner);
    lkpy_GameManager* GetOwner() const { return m_pOwner; }

    // A plate for a catch of that score at the chair; nothing for a chair of 8 or more or a
    // score of 0 or below. Every decimal digit of the score is written.
    void ShowBingo(WORD chair, long long score);
    // One frame of dt seconds: the plates age; after five seconds they fade, then go.
    void Update(float dt);
    // Places and turns every plate in front of its chair's cannon.
    void UpdatePositions();
    // The plate position of a chair: 120 points from its cannon towards the middle of the table.
    cocos2d::CCPoint GetBingoPos(WORD chair) const;
    // The same for a cannon standing at that point.
    static cocos2d::CCPoint PlatePosition(WORD chair, const cocos2d::CCPoint& cannon);
    // The fixed turn of a chair's plate, degrees (it faces the chair's side of the table).
    static float PlateRotation(WORD chair);

    cocos2d::CCSprite* GetPlate(WORD chair) const { return chair < BINGO_CHAIR_COUNT ? m_pPlate[chair] : nullptr; }
    long long GetScore(WORD chair) const { return chair < BINGO_CHAIR_COUNT ? m_lScore[chair] : 0; }
    float GetTimer(WORD chair) const { return chair < BINGO_CHAIR_COUNT ? m_fTimer[chair] : 0.0f; }

private:
    lkpy_BingoManager();
    ~lkpy_BingoManager();
    lkpy_BingoManager(const lkpy_BingoManager&) = delete;
    lkpy_BingoManager& operator=(const lkpy_BingoManager&) = delete;

    void RemovePlate(int chair);

    lkpy_GameManager* m_pOwner;
    cocos2d::CCAnimate* m_pAnimate[BINGO_CHAIR_COUNT];  // retained while its plate shows
    cocos2d::CCSprite* m_pPlate[BINGO_CHAIR_COUNT];     // retained; a child of the owner
    float m_fTimer[BINGO_CHAIR_COUNT];
    long long m_lScore[BINGO_CHAIR_COUNT];              // non-zero exactly while the plate shows
};
