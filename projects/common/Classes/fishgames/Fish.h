// One live fish of the fish game: its sprites on the game view (by kind: one swimming fish, a
// fish on a spinning ring, a still picture, or a group of copies on spinning plates), its path
// of trace points, its place on that path with an optional wait, its turned bounding box, and
// the digits of the growing-multiple kind. The fish manager creates, moves and deletes fish on
// the main thread; the trace worker fills the path of a fish that is not ready yet and then
// marks it ready (status written with release, read with acquire, so the points are published).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "BaseTypes.h"
#include "PathMath.h"
#include "cocos2d.h"

class Bullet;
class lkpy_GameManager;
struct tagFishInfo;

// One queued path request: the control points (screen space) of a new fish and the fish.
struct tagTraceJob {
    float x[5];
    float y[5];
    int nPointCount;  // 2..5 are built
    class Fish* pFish;
};

enum FishStatus {
    FISH_NOT_READY = 0,  // no path yet
    FISH_ALIVE = 1,
    FISH_DYING = 2,
    FISH_GONE = 3,
};

const int FISH_KIND_SWEEP_ALL = 23;    // a still picture in kinds 2010 and 2012
const int FISH_KIND_GROWING = 20;      // shows its growing multiple
const int FISH_DEATH_FRAMES = 30;
const int FISH_KIND_BIG = 17;          // from this kind on a death explodes and shakes the screen
const int FISH_CATCH_PARTICLES_TAG = 19873;
const int FISH_MAX_MULTIPLE_DIGITS = 10;  // every digit of a 32-bit multiple
// The most points one fish's path may hold. The longest formation path has 6,916 points and
// our room's traces at most about 2,000; a hostile trace (a curve at a speed of 0 keeps its
// 99,903 samples) must not make a fish of 1.5 MB.
const size_t FISH_MAX_PATH_POINTS = 16384;

class Fish {
public:
    Fish(int kind, int id, int multiple, float speed, float width, float height, float hitRadius);
    virtual ~Fish();

    void SetOwner(lkpy_GameManager* pOwner) { m_pOwner = pOwner; }
    int fish_kind() const { return m_nFishKind; }
    int GetFishId() const { return m_nFishId; }
    int GetFishMultiple() const { return m_nFishMultiple; }
    float GetSpeed() const { return m_fSpeed; }
    float GetHitRadius() const { return m_fHitRadius; }
    float GetBoundingWidth() const { return m_fBoundingWidth; }
    float GetBoundingHeight() const { return m_fBoundingHeight; }
    int GetTraceType() const { return m_nTraceType; }
    int GetTraceIndex() const { return m_nTraceIndex; }
    // The path. The worker writes it while the fish is not ready; the main thread reads it only
    // once GetStatus() is not FISH_NOT_READY (or for formation fish, which it filled itself).
    std::vector<TracePoint>& GetTracePoints() { return m_vecTracePoints; }
    const std::vector<TracePoint>& GetTracePoints() const { return m_vecTracePoints; }
    int GetStatus() const { return m_nStatus.load(std::memory_order_acquire); }
    void SetStatus(int nStatus) { m_nStatus.store(nStatus, std::memory_order_release); }
    void SetFishMultiple(int nMultiple) { m_nFishMultiple = nMultiple; }
    // Wait length frames at trace index index (0 length: no wait).
    void SetStay(std::uint64_t index, std::uint64_t length);
    const tagTraceJob& GetJob() const { return m_Job; }
    // A path filled on the main thread (a formation) is complete before the fish is ready; the
    // fish manager may make such a fish ready itself.
    void SetPathComplete() { m_bPathComplete = true; }
    bool IsPathComplete() const { return m_bPathComplete; }
    // The most points the trace worker may build into the path (a path that would hold more is
    // not built); FISH_MAX_PATH_POINTS unless the fish manager set the fish's share of the sea.
    size_t GetPathPointLimit() const { return m_nPathPointLimit; }
    void SetPathPointLimit(size_t nPoints) { m_nPathPointLimit = nPoints; }
    // The points the fish manager counts for this fish in the sea's total.
    size_t GetSeaPoints() const { return m_nSeaPoints; }
    void SetSeaPoints(size_t nPoints) { m_nSeaPoints = nPoints; }

    // Builds the sprites at the job's first control point as children of the owner.
    void CreateSprite(const tagTraceJob* pJob, int nTraceType, const tagFishInfo* pInfo);
    // One frame: step along the path (or wait, or stand still when frozen), place and turn the
    // sprites, spin the ring or plates, run down the hit flash and the dying countdown.
    void UpdatePosition(bool bFrozen);
    void UpdateMultipleLabel(float x, float y, float angle);
    cocos2d::CCPoint GetPosition() const;
    float GetRotation() const;
    void UpdateBoundingBox();
    bool ContainsPoint(float x, float y) const;
    // Removes every sprite of the fish from the owner.
    void RemoveSprites();
    // The catch by a chair for a score: the fish turns grey, stands still and is gone after
    // FISH_DEATH_FRAMES frames; its coins fly to the chair's cannon; a big fish also bursts,
    // explodes and shakes the screen.
    void PlayDeath(WORD chair, long long score);
    // A burst of particles where the fish is; it replaces the burst still showing.
    void ShowCatchParticles();
    int GetDeathCountdown() const { return m_nDeathCountdown; }
    // The digit labels of the growing multiple, in order.
    std::vector<cocos2d::CCLabelTTF*> GetMultipleLabels() const {
        return std::vector<cocos2d::CCLabelTTF*>(m_pMultipleLabel, m_pMultipleLabel + m_nMultipleDigits);
    }

    // Shots. Whether the bullet's current point touches this alive fish (a locked bullet only
    // its own fish). A touch of the growing-multiple kind is reported to the server when the
    // bullet is the own seat's to report; the own seat's bullet flashes the fish red. The
    // flying bullet and its net use the same test.
    bool BulletHitTest(Bullet* pBullet);
    // Where a bullet can hit this fish: within reach of the centre, when it is alive on its path
    // (see BulletHitTest); false when it can't be hit at all.
    bool HitReach(cocos2d::CCPoint* pCentre, float* pReach);
    bool NetHitTest(Bullet* pBullet);

    cocos2d::CCSprite* GetMainSprite() const { return m_pMainSprite; }
    cocos2d::CCSprite* GetHaloSprite() const { return m_pHaloSprite; }
    // The copies of a group (kinds 24 to 29), in order; empty for the other shapes.
    std::vector<cocos2d::CCSprite*> GetBodies() const;
    std::vector<cocos2d::CCSprite*> GetDishes() const;
    int GetSpinAngle() const { return m_nSpinAngle; }

private:
    bool IsSmallGroup() const { return m_nFishKind >= 24 && m_nFishKind <= 26; }
    bool IsLargeGroup() const { return m_nFishKind >= 27 && m_nFishKind <= 29; }
    int PartCount() const { return IsSmallGroup() ? 3 : (IsLargeGroup() ? 4 : 0); }
    cocos2d::CCSprite*& Body(int j) { return IsSmallGroup() ? m_pSmallBody[j] : m_pLargeBody[j]; }
    cocos2d::CCSprite*& Dish(int j) { return IsSmallGroup() ? m_pSmallDish[j] : m_pLargeDish[j]; }
    void AddToOwner(cocos2d::CCNode* pNode);
    void RemoveSprite(cocos2d::CCSprite*& pSprite);
    void SetColorAll(const cocos2d::ccColor3B& color);
    // The digits of the growing multiple, made anew (the old ones removed) when their number
    // changes: two for 0 to 99, every digit above, none for a negative multiple.
    void CreateMultipleLabels();

    lkpy_GameManager* m_pOwner;
    cocos2d::CCSprite* m_pMainSprite;
    cocos2d::CCSprite* m_pHaloSprite;
    cocos2d::CCSprite* m_pSmallDish[3];
    cocos2d::CCSprite* m_pLargeDish[4];
    cocos2d::CCSprite* m_pSmallBody[3];
    cocos2d::CCSprite* m_pLargeBody[4];
    int m_nDeathCountdown;
    bool m_bFlashOn;
    int m_nFlashCountdown;
    std::atomic<int> m_nStatus;
    int m_nTraceIndex;
    int m_nSpinAngle;
    bool m_bSpinOn;
    cocos2d::CCPoint m_ptCorner[4];
    int m_nFishKind;
    int m_nFishId;
    int m_nFishMultiple;
    float m_fSpeed;
    float m_fBoundingWidth;
    float m_fBoundingHeight;
    float m_fHitRadius;
    int m_nTraceType;
    tagTraceJob m_Job;
    cocos2d::CCAction* m_pSwimAnimation;
    std::vector<TracePoint> m_vecTracePoints;
    bool m_bPathComplete;
    size_t m_nPathPointLimit = FISH_MAX_PATH_POINTS;
    size_t m_nSeaPoints = 0;
    std::uint64_t m_nStayIndex;
    std::uint64_t m_nStayLength;
    std::uint64_t m_nStayCounter;

    // Shots: the turned box is rebuilt only when the fish has moved or turned since the last
    // test, and a point farther from the centre than the box's half diagonal is refused first.
    bool HitBoxContains(float x, float y);
    float HitReachOfBox();  // m_fHitReach, computed on first use
    bool CanBeHit() const;  // alive on its path
    bool m_bHitBoxValid = false;
    cocos2d::CCPoint m_ptHitBoxPosition;
    float m_fHitBoxRotation = 0.0f;
    float m_fHitReach = -1.0f;  // the half diagonal plus rounding room; computed on first use
    cocos2d::CCLabelTTF* m_pMultipleLabel[FISH_MAX_MULTIPLE_DIGITS];
    int m_nMultipleDigits;  // labels made
};
