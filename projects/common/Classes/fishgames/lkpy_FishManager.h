// The fish of an open fish game view: the fish-kind table read from the theme's data file
// (how each kind is drawn), the live fish in creation order, their per-frame steps, and the
// clearing of the old fish when a scene switch has finished. Process-wide while a fish game
// view is open: the view creates it on first use and deletes it with destroyInstance when it
// closes. Main thread only; fish whose path the trace worker may still build are handed to
// the worker's Forget before they are deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "BaseTypes.h"
#include "Fish.h"
#include "LkpyMessages.h"

class Bullet;
class lkpy_GameManager;
class lkpy_TraceWorker;

const int FISH_INFO_NAME_SIZE = 128;  // 127 characters and a terminator
const int FISH_KIND_LOCKABLE = 15;    // kinds from this one up can be locked

// What the sea holds at most, so that a hostile room cannot exhaust memory; far above what the
// real formations and traces need. A switch to formation 3 brings 242 fish with 357,106 path
// points in all, and while the background slides the old fish (a formation's and our room's
// two dozen traced fish of at most about 2,000 points each) swim on beside them.
const size_t FISH_MAX_MESSAGE_PATH_POINTS = 1u << 19;  // the new fish of one message together
const size_t FISH_MAX_SEA_PATH_POINTS = 1u << 20;      // every live fish together
const size_t FISH_MAX_LIVE = 2048;                     // live fish

// How one fish kind is drawn.
struct tagFishInfo {
    short nKindID;
    float fAnimSpeed;                     // delay per unit of the swimming animation
    char szSprName[FISH_INFO_NAME_SIZE];  // sprite frame of the still picture
    char szAnimName[FISH_INFO_NAME_SIZE]; // frame-name stem of the swimming animation
    unsigned short wAnimCount;
    char szDeadAnimName[FISH_INFO_NAME_SIZE];
    unsigned short wDeadAnimCount;
    float fMoveSpeed;
};

class lkpy_FishManager {
public:
    static lkpy_FishManager* getInstance();
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_FishManager* peekInstance();

    // The fish-kind table, in the order the data file gives it.
    void ClearFishInfo();
    // Appends one record; names longer than 127 characters are cut, never overrun.
    void AddFishInfo(short id, const char* spriteName, const char* animName, unsigned short animCount,
                     const char* deadAnimName, unsigned short deadAnimCount, float animSpeed, float moveSpeed);
    // The first record whose kind equals the low 16 bits of kind, or null.
    const tagFishInfo* FindFishInfo(int kind) const;
    size_t GetFishInfoCount() const { return m_vecFishInfo.size(); }

    void SetOwner(lkpy_GameManager* pOwner) { m_pOwner = pOwner; }
    lkpy_GameManager* GetOwner() const { return m_pOwner; }
    // The worker that may hold jobs for the live fish; consulted before a fish is deleted.
    void SetTraceWorker(lkpy_TraceWorker* pWorker) { m_pTraceWorker = pWorker; }

    // A new fish, not ready, its sprites at the job's first point, whose path will hold at most
    // pathPoints (counted in the sea's total; the worker builds no longer path). Null (nothing
    // created) for a kind without a record in the fish-kind table, a path longer than
    // FISH_MAX_PATH_POINTS, or a sea that cannot hold the fish (FISH_MAX_LIVE fish, or
    // FISH_MAX_SEA_PATH_POINTS points). A path of 0 points is the caller's own to bound.
    Fish* AddFish(int kind, int id, int multiple, const tagTraceJob* job, int traceType, float speed, float width,
                  float height, float hitRadius, size_t pathPoints = 0);
    // Whether the sea can hold one more fish whose path holds that many points.
    bool CanHold(size_t pathPoints) const;
    // The points counted for the live fish.
    size_t GetSeaPathPoints() const { return m_nSeaPathPoints; }
    // The first live fish with that id that is ready (status not 0), or null.
    Fish* FindFish(int id) const;
    // One frame: gone fish are removed and deleted, the others step.
    void UpdateFishes(bool frozen);
    // Strictly inside the 1280 x 768 screen.
    static bool IsOnScreen(const cocos2d::CCPoint& p);
    // A scene switch began: the fish alive now are the old ones.
    void MarkSceneSwitch();
    // The switch has finished: the old fish still listed are deleted, and the fish whose paths
    // are complete (the formation) start swimming together.
    void RemoveOldFish();
    // The growing multiple of fish kind 20.
    void HitFishLK(WORD chair, int fishId, int multiple);

    // Catches. A fish id that no ready fish carries changes nothing.
    // The chair's catch of one fish for a score: the fish dies; the freeze fish also freezes
    // the sea under its effect until the server ends the freeze. False when no living fish has
    // that id (a fish dies once).
    bool CatchFish(WORD chair, int fishId, long long score);
    // The own seat hit a sweep fish: the ids of the visible fish it sweeps (by its kind: inside
    // the sweep rectangle around it, every one, or every one of a kind) go to the server, at most
    // 300. A fish that is not a sweep kind sends nothing.
    void CatchSweepFish(WORD chair, int sweepFishId);
    // The server's sweep result for any chair: the sweep fish dies for the score (with a second
    // batch of coins), each swept fish with one coin. count is taken as 0..300.
    void CatchSweepFishResult(WORD chair, int sweepFishId, long long score, const int* ids, int count);
    // Removes the freeze effect.
    void ClearEffectNodes();
    const std::vector<cocos2d::CCNode*>& GetEffectNodes() const { return m_vecEffectNodes; }
    static bool IsSweepKind(int kind) { return kind == 22 || kind == 23 || (kind >= 30 && kind <= 39); }
    // Deletes every live fish.
    void RemoveAllFish();

    // Locks.
    // The next fish to lock after the current one: a ready fish with an id above 0 (0 is no
    // lock) of a lockable kind (15 up to the theme's kind count) on screen, other than the
    // current fish. With a current lock kind the kinds are walked upwards from it (15 again
    // after the last) to the first kind present; without one (currentKind the none value) any
    // candidate. Answers its id and kind; the current lock when nothing else is found, or 0 and
    // the none value without one.
    int FindLockFish(int* outKind, int currentFishId, int currentKind) const;
    // The point of the fish's path where it stands now; false without one.
    static bool CurrentTracePoint(const Fish* pFish, TracePoint& point);

    // Shots. Whether a flying bullet's current point touches a live fish (the first in list
    // order; its hit side effects happen).
    bool BulletHitTest(Bullet* pBullet);
    // A pass of the flying bullets over the fish, during which no fish moves, comes or goes:
    // where the fish that can be hit stand is gathered once, and BulletHitTest looks at that flat
    // array before it tests a fish in full. A fish that comes alive during the pass (its path
    // made on the trace worker) can be hit from the next one on.
    class HitPass {
    public:
        explicit HitPass(lkpy_FishManager* pFishes);
        ~HitPass();
        HitPass(const HitPass&) = delete;
        HitPass& operator=(const HitPass&) = delete;

    private:
        lkpy_FishManager* m_pFishes;
    };
    // The fish under a cast net, reported to the server (at most two per net) when the bullet's
    // chair or its report chair is the own chair; true when one was reported.
    bool NetCatchTest(Bullet* pBullet);
    // Where the alive fish of that id will be after steps more frames (its last point when its
    // path ends sooner); false when no alive fish has that id.
    bool FindLockPath(int fishId, unsigned long steps, TracePoint* pOut) const;

    const std::list<Fish*>& GetFishes() const { return m_listFish; }
    std::uint64_t GetOldFishCount() const { return m_nOldFishCount; }

private:
    lkpy_FishManager();
    ~lkpy_FishManager();
    lkpy_FishManager(const lkpy_FishManager&) = delete;
    lkpy_FishManager& operator=(const lkpy_FishManager&) = delete;

    void DeleteFish(const std::vector<Fish*>& fish);
    // Removes the fish's sprites, takes its points off the sea's total and deletes it.
    void Destroy(Fish* pFish);

    lkpy_GameManager* m_pOwner;
    lkpy_TraceWorker* m_pTraceWorker;
    std::list<Fish*> m_listFish;
    std::vector<tagFishInfo> m_vecFishInfo;
    std::uint64_t m_nOldFishCount;
    size_t m_nSeaPathPoints;
    std::vector<Fish*> m_vecOldFish;   // the fish alive when the running switch began
    std::vector<cocos2d::CCNode*> m_vecEffectNodes;  // the freeze effect, retained, children of the owner
    // During a hit pass: the fish that can be hit, in list order, and how far from where.
    struct HitCircle {
        float x, y, reach;
        Fish* pFish;
    };
    std::vector<HitCircle> m_vecHitCircles;
    bool m_bHitPass = false;
};
