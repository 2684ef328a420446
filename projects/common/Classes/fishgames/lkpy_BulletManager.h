// The shots of the fish game. A Bullet is one shot of any seat: a picture on the game view that
// steps one point per frame along a path laid out when it was fired (straight to the screen
// edge, or bent towards a locked fish and then straight on), bounces off the edges, and turns
// into a net when it touches a fish. lkpy_BulletManager creates the bullets, lays out and
// mirrors their paths, steps them every frame, asks the fish manager for hits and catches, and
// removes the finished ones. All path geometry is computed when a bullet is fired or bounces;
// a frame only advances an index, so a frame costs no allocation per bullet.
//
// Headings are aiming angles as CPathMath::DirectionAngle gives them: radians from straight up,
// clockwise (pi/2 right, pi down, 3pi/2 left, 2pi up), shown as a rotation of heading * 180 / pi
// degrees. Process-wide while a fish game view is open; main thread only.
#pragma once

#include <vector>

#include "BaseTypes.h"
#include "GameLayer.h"
#include "PathMath.h"

class lkpy_GameManager;

enum BulletStatus {
    BULLET_NEW = 0,     // fired, not stepped yet
    BULLET_FLYING = 1,
    BULLET_NET = 2,     // touched a fish; the net animation runs
    BULLET_DONE = 3,    // the net has finished; removed at the next update
};

const WORD BULLET_NO_REPORT_CHAIR = 65535;
const int BULLET_KIND_COUNT = 8;          // 0..3 normal bullets by class, 4..7 ion bullets
const int BULLET_Z_ORDER = 2;             // the bullet's layer on the view's owner node
const int BULLET_SPRITE_Z_ORDER = 10000;  // its pictures on the game view
// A seat's bullets kept at once. A bullet flies until it touches a fish and a seat fires at most
// one shot every ten frames, so an honest room stays far below this (our dealer keeps 64 a seat
// in flight); a shot beyond it takes the place of the seat's oldest bullet, so that a room
// cannot fill the memory or the frame with shots.
const size_t BULLET_MAX_PER_SEAT = 128;

// Edge classes of GetEdgePoint: the seats' sides, and which side a bounce leaves from.
const int BULLET_EDGE_TOP = 0;     // 0..2: from the top seats, downwards
const int BULLET_EDGE_RIGHT = 3;   // leftwards
const int BULLET_EDGE_BOTTOM = 5;  // 4..6: from the bottom seats, upwards
const int BULLET_EDGE_LEFT = 7;    // any other value: rightwards

class Bullet : public GameLayer {
public:
    // A bullet on pOwner (the game view's own owner node); null when it cannot be made.
    static Bullet* create(cocos2d::CCNode* pOwner);
    explicit Bullet(cocos2d::CCNode* pOwner);
    ~Bullet() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    // The game view whose children the bullet's pictures are.
    void SetOwner(lkpy_GameManager* pGameView) { m_pGameView = pGameView; }
    // New bullet (state 0, no report chair, no lock, speed and angle 0, path index 0) with the
    // picture of its kind; kinds outside 0..7 have none.
    void SetBulletInfo(int kind, int id, int multiple, WORD chair, float netRadius);
    void SetReportChairId(WORD chair) { m_wReportChairId = chair; }
    void SetLockFishId(int id) { m_nLockFishId = id; }
    void SetSpeed(float speed) { m_fSpeed = speed; }
    void SetAngle(float angle) { m_fAngle = angle; }
    void SetPathIndex(size_t index) { m_nPathIndex = index; }

    int GetStatus() const { return m_nStatus; }
    float GetSpeed() const { return m_fSpeed; }
    float GetAngle() const { return m_fAngle; }
    float GetNetRadius() const { return m_fNetRadius; }
    int GetLockFishId() const { return m_nLockFishId; }
    WORD GetChairId() const { return m_wChairId; }
    WORD GetReportChairId() const { return m_wReportChairId; }
    int GetBulletId() const { return m_nBulletId; }
    int GetBulletKind() const { return m_nBulletKind; }
    int GetBulletMultiple() const { return m_nBulletMultiple; }
    size_t GetPathIndex() const { return m_nPathIndex; }
    // The flight path (screen space), for the manager to fill.
    std::vector<cocos2d::CCPoint>& GetPathPoints() { return m_vecPath; }
    const std::vector<cocos2d::CCPoint>& GetPathPoints() const { return m_vecPath; }
    cocos2d::CCSprite* GetBulletSprite() const { return m_pBulletSprite; }
    cocos2d::CCSprite* GetNetSprite() const { return m_pNetSprite; }

    // The path point at the path index; (0, 0) past the end.
    cocos2d::CCPoint GetCurrentPoint() const;
    // One frame along the path: a new bullet starts flying at its first point, a flying one
    // moves one point, a net stays. True when the path is used up.
    bool Step();
    // Places the bullet (or its net) at the current point plus the offset, turned to the angle;
    // true (nothing placed) past the end of the path.
    bool UpdateSprite(float offsetX, float offsetY);
    // The bullet becomes its net: the bullet picture goes, the net animation runs where it was.
    void CastNet();
    // The end of the net animation: the pictures go and the bullet is done.
    void OnNetFinished();
    // Stops and removes both pictures from the game view (also done by the destructor).
    void RemoveSprites();

    // "bullet%d_norm%d.png" by class and seat for kinds 0..3, "bullet%d_ion.png" by class for
    // 4..7; false for other kinds.
    static bool PictureName(int kind, WORD chair, char* pszOut, size_t nSize);
    // "net2", "net2", "net3", then "net4" for kind 3 and every ion bullet; null for other kinds.
    static const char* NetStem(int kind);

private:
    static void RemoveSprite(cocos2d::CCSprite*& pSprite);

    lkpy_GameManager* m_pGameView;
    int m_nBulletKind;
    int m_nStatus;
    int m_nBulletId;
    int m_nBulletMultiple;
    WORD m_wChairId;
    WORD m_wReportChairId;
    int m_nLockFishId;
    float m_fNetRadius;
    float m_fSpeed;
    float m_fAngle;
    std::vector<cocos2d::CCPoint> m_vecPath;
    size_t m_nPathIndex;
    cocos2d::CCSprite* m_pBulletSprite;
    cocos2d::CCSprite* m_pNetSprite;
};

class lkpy_BulletManager {
public:
    static lkpy_BulletManager* getInstance();
    // Deletes the manager and with it every bullet and its pictures.
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_BulletManager* peekInstance();

    void SetOwner(lkpy_GameManager* pOwner) { m_pOwner = pOwner; }
    lkpy_GameManager* GetOwner() const { return m_pOwner; }

    // Creates, lays out and registers a bullet from start with that heading; returns the
    // bullet id, or 0 (nothing created) for a chair of 8 or more, a kind outside 0..7, or
    // without a game view. The seat's oldest bullet goes when it has BULLET_MAX_PER_SEAT. A lock fish id above 0 bends the path towards where that fish will
    // be, from the seat's lock point, while the fish are not frozen.
    int Fire(int kind, int bulletId, int multiple, WORD chair, WORD reportChair, int lockFishId,
             const cocos2d::CCPoint& start, float heading, float speed, float netRadius);
    // Fire with the seat's lock point given: where the locked fish was last seen (null: none,
    // the shot flies straight).
    int FireAt(int kind, int bulletId, int multiple, WORD chair, WORD reportChair, int lockFishId,
               const cocos2d::CCPoint& start, float heading, float speed, float netRadius,
               const cocos2d::CCPoint* pLockPoint);
    // One frame for every bullet in firing order: step, bounce or remove, hit and net.
    void Update(float dt);
    // Places every bullet's picture at its current point plus the offset.
    void UpdatePositions(float offsetX, float offsetY);
    // The bounce of a flying bullet whose path is used up: the lock goes, the path is mirrored
    // at the edge it ends on (both components at a corner) and laid anew to the next edge.
    // False when no new path of two points or more results (the bullet should be removed).
    bool Rebound(Bullet* pBullet);
    // Where a ray from (x, y) with that heading leaves the 1280 x 768 screen: always a finite
    // point on the border. The class names the seat's side; it only picks the exact formula
    // for headings inside that side's half-turn, and gives the direction of a heading that is
    // not a number. A start outside the screen is taken from the nearest point of the screen.
    static void GetEdgePoint(int edgeClass, float* pOutX, float* pOutY, float x, float y, float heading);
    // The heading straight away from the class's side into the screen (pi for the top seats,
    // 3pi/2 for the right, 2pi for the bottom, pi/2 for the left).
    static float AwayHeading(int edgeClass);
    // A shot's heading as a seat of the class fires it: one that is not a number flies away
    // from the seat (AwayHeading); one of many turns is folded into a single turn, so that its
    // degrees (heading x 180 / pi) still fit a float.
    static float ShotHeading(int edgeClass, float heading);

    const std::vector<Bullet*>& GetBullets() const { return m_vecBullets; }
    // The bullets of one seat (flying or a net).
    size_t CountSeatBullets(WORD chair) const;

private:
    lkpy_BulletManager();
    ~lkpy_BulletManager();
    lkpy_BulletManager(const lkpy_BulletManager&) = delete;
    lkpy_BulletManager& operator=(const lkpy_BulletManager&) = delete;

    // The straight line from (x, y) to where the heading leaves the screen, appended to path.
    void AppendStraight(std::vector<cocos2d::CCPoint>& path, int edgeClass, const cocos2d::CCPoint& from,
                        float heading, float speed);
    // The path bent towards the locked fish; false when the fish's place cannot be predicted.
    bool LayBentPath(Bullet* pBullet, const cocos2d::CCPoint& start, const cocos2d::CCPoint& lockPoint,
                     float heading, float speed);
    static void RemoveBullet(Bullet* pBullet);
    // Removes the seat's first bullet in firing order, if it has one.
    void RemoveOldestOfSeat(WORD chair);

    lkpy_GameManager* m_pOwner;
    std::vector<Bullet*> m_vecBullets;
    // Scratch paths of the layout, kept to spare allocations.
    std::vector<cocos2d::CCPoint> m_vecLine;
    std::vector<cocos2d::CCPoint> m_vecCurve;
};
