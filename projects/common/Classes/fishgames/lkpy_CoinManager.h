// The coins of a catch: a handful of spinning coins that rise from where a fish was caught and
// fly to the catching seat's cannon, one path point per frame; the bigger the catch, the more
// coins (one row up to ten, a second row beyond, at most twenty). The coins are decoration
// only: the seat panel shows the score. Process-wide while a fish game view is open: the view
// gives it its owner, steps it every frame and deletes it when it closes.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseTypes.h"
#include "PathMath.h"
#include "cocos2d.h"

// One flying coin: its sprite on the owner, its straight path to the cannon and its place on it.
class lkpy_CoinItem {
public:
    lkpy_CoinItem();
    // Removes the sprite from the owner.
    ~lkpy_CoinItem();

    void SetOwner(cocos2d::CCNode* pOwner) { m_pOwner = pOwner; }
    // The spinning coin, added to the owner; it takes its place from the path.
    void CreateSprite();
    // The path, start point to cannon, for the manager to fill.
    std::vector<cocos2d::CCPoint>& GetPathPoints() { return m_vecPath; }
    // The coin's rotation, radians (shown in degrees); it does not change in flight.
    void SetAngle(float fAngle) { m_fAngle = fAngle; }
    float GetAngle() const { return m_fAngle; }
    // One frame: the next path point; true once the coin has arrived (the frame after it showed
    // the cannon position).
    bool Step();

    cocos2d::CCSprite* GetSprite() const { return m_pSprite; }
    int GetStepIndex() const { return m_nStepIndex; }

private:
    lkpy_CoinItem(const lkpy_CoinItem&) = delete;
    lkpy_CoinItem& operator=(const lkpy_CoinItem&) = delete;

    cocos2d::CCNode* m_pOwner;
    float m_fAngle;
    std::vector<cocos2d::CCPoint> m_vecPath;
    int m_nStepIndex;
    cocos2d::CCAnimate* m_pAnimate;  // retained while the coin lives
    cocos2d::CCSprite* m_pSprite;    // retained, so the owner's teardown never leaves it dangling
};

// Coins flying at once. A coin flies for at most about 160 frames and a catch brings at most
// twenty, so the catches of an honest room keep far fewer in the air; beyond it the oldest coins
// (the nearest to their cannon) go first, so that a room flooding catches cannot fill the memory
// or the frame with coins.
const size_t COIN_MAX_LIVE = 1000;

class lkpy_CoinManager {
public:
    static lkpy_CoinManager* getInstance();
    // Deletes the manager and every coin (their sprites leave the owner).
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_CoinManager* peekInstance();

    void SetOwner(cocos2d::CCNode* pOwner) { m_pOwner = pOwner; }
    cocos2d::CCNode* GetOwner() const { return m_pOwner; }

    // Coins for a catch of that score: none below 0, 1 up to 99, 2 from 100, 3 from 1000, 4 from
    // 10000, and from 100000 five plus one per further 10000, at most twenty.
    static int CoinCount(long long score);
    // The coins of one catch, standing in rows along the fish's heading around the fish point
    // (x, y and the heading of its current path point) and flying to the target; the chair
    // changes nothing. The oldest coins go when there would be more than COIN_MAX_LIVE.
    void AddCoins(const TracePoint& fishPoint, const cocos2d::CCPoint& target, WORD chair, long long score);
    // One frame: every coin steps; the arrived ones are deleted. dt is not used.
    void Update(float dt);

    const std::vector<lkpy_CoinItem*>& GetCoins() const { return m_vecCoins; }
    // The distance between neighbouring coins and the path step (90 and 10 of the server's
    // field, scaled to the screen).
    static float CoinSpacing();
    static float CoinStep();

private:
    lkpy_CoinManager() : m_pOwner(nullptr) {}
    ~lkpy_CoinManager();
    lkpy_CoinManager(const lkpy_CoinManager&) = delete;
    lkpy_CoinManager& operator=(const lkpy_CoinManager&) = delete;

    std::vector<lkpy_CoinItem*> m_vecCoins;  // in order of creation
    cocos2d::CCNode* m_pOwner;
};
