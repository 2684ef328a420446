/*
 * Keeps the live fish in one list and takes each from creation to deletion. AddFish counts a
 * fish's path points against the sea's limit and appends it, UpdateFishes steps it once a frame,
 * and Destroy takes the points off again and deletes it. Catches only start a fish's death, and a
 * later frame removes it once it is gone. The list, the old-fish list and the hit circles all hold
 * plain pointers to the same fish, so a deletion has to clear each of them. Fish the trace worker
 * may still be writing are recognised by their status, which is read before their path.
 */
#include "lkpy_FishManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "LkpyMessages.h"
#include "lkpy_AnimationFactory.h"
#include "lkpy_CoinManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_TraceWorker.h"
#include "lkpy_UserInfo.h"

namespace {

lkpy_FishManager* s_pFishManager = nullptr;

const int kFreezeKind = 21;
// These two kinds have sweep rules of their own in CatchSweepFish; the sweep kinds from 30 to 39
// take the kind 30 below their own.
const int kSweepRectKind = 22;
const int kSweepAllKind = 23;
const int kEffectZOrder = 999;

// The freeze effect's twelve flakes: where each flies and how it is turned.
struct Flake {
    float x, y, rotation;
};
const Flake kFlakes[12] = {
    {779, 660, 30},   {993, 595, 60},   {970, 434, 75},   {985, 220, 120}, {1062, 208, 120}, {869, 139, 135},
    {434, 109, 225},  {249, 167, 240},  {288, 327, 270},  {189, 530, 300}, {339, 591, 315},  {369, 593, 315},
};

// The whole field is zeroed first and at most 127 bytes are copied, so the last byte stays 0 and
// ends the name. A null name leaves the field empty.
void CopyName(char (&field)[FISH_INFO_NAME_SIZE], const char* pszName) {
    std::memset(field, 0, sizeof(field));
    if (pszName == nullptr) return;
    const size_t n = strnlen(pszName, FISH_INFO_NAME_SIZE - 1);
    std::memcpy(field, pszName, n);
}

// A seat's lock on a fish. A lock id of 0 is no lock (and a fire message's id of 0 or less),
// so a fish whose id is 0 or less is nobody's lock.
bool IsLockedOn(const lkpy_LockFishManager* pLock, int seat, const Fish* pFish) {
    const int nId = pLock->GetLockFishId(seat);
    return nId > 0 && nId == pFish->GetFishId();
}

// The lock none value: the game's fish-kind count (40 in game kind 2010, else 41).
int LockNoneKind(const lkpy_GameManager* pOwner) {
    return pOwner != nullptr && pOwner->GetKindID() == 2010 ? 40 : 41;
}

}  // namespace

lkpy_FishManager* lkpy_FishManager::getInstance() {
    if (s_pFishManager == nullptr) s_pFishManager = new lkpy_FishManager();
    return s_pFishManager;
}

lkpy_FishManager* lkpy_FishManager::peekInstance() { return s_pFishManager; }

void lkpy_FishManager::destroyInstance() {
    // Deleting null does nothing, so this may be called without an instance. Clearing the pointer
    // lets a later getInstance build a new manager.
    delete s_pFishManager;
    s_pFishManager = nullptr;
}

lkpy_FishManager::lkpy_FishManager()
    : m_pOwner(nullptr), m_pTraceWorker(nullptr), m_nOldFishCount(0), m_nSeaPathPoints(0) {}

// RemoveAllFish calls the trace worker's Forget, so a worker that was set must still exist here,
// or have been replaced by null through SetTraceWorker.
lkpy_FishManager::~lkpy_FishManager() {
    ClearFishInfo();
    RemoveAllFish();
    ClearEffectNodes();
}

// Swapping with an empty temporary also gives the memory back, which clear would not. Pointers
// obtained from FindFishInfo are invalid afterwards.
void lkpy_FishManager::ClearFishInfo() { std::vector<tagFishInfo>().swap(m_vecFishInfo); }

void lkpy_FishManager::AddFishInfo(short id, const char* spriteName, const char* animName, unsigned short animCount,
                                   const char* deadAnimName, unsigned short deadAnimCount, float animSpeed,
                                   float moveSpeed) {
    tagFishInfo info;
    std::memset(&info, 0, sizeof(info));
    info.nKindID = id;
    info.fAnimSpeed = animSpeed;
    CopyName(info.szSprName, spriteName);
    CopyName(info.szAnimName, animName);
    info.wAnimCount = animCount;
    CopyName(info.szDeadAnimName, deadAnimName);
    info.wDeadAnimCount = deadAnimCount;
    info.fMoveSpeed = moveSpeed;
    // Growing the vector can move its records, so a pointer from FindFishInfo must not be kept
    // across this call.
    m_vecFishInfo.push_back(info);
}

const tagFishInfo* lkpy_FishManager::FindFishInfo(int kind) const {
    // The table stores kinds as short, so the argument is cut to the same width before comparing:
    // 65557 (0x10015) finds the record of kind 21.
    const short nKind = static_cast<short>(static_cast<unsigned short>(kind & 0xFFFF));
    for (const tagFishInfo& info : m_vecFishInfo)
        if (info.nKindID == nKind) return &info;
    return nullptr;
}

bool lkpy_FishManager::CanHold(size_t pathPoints) const {
    // The room left is found by subtraction, so a huge pathPoints cannot overflow a sum. The
    // subtraction cannot wrap either, because AddFish adds points only after this test. With
    // 1,000,000 points counted, a path of 48,576 still fits the sea's total and one of 48,577 does
    // not.
    return m_listFish.size() < FISH_MAX_LIVE && pathPoints <= FISH_MAX_PATH_POINTS &&
           pathPoints <= FISH_MAX_SEA_PATH_POINTS - m_nSeaPathPoints;
}

Fish* lkpy_FishManager::AddFish(int kind, int id, int multiple, const tagTraceJob* job, int traceType, float speed,
                                float width, float height, float hitRadius, size_t pathPoints) {
    if (job == nullptr || !CanHold(pathPoints)) return nullptr;
    const tagFishInfo* pInfo = FindFishInfo(kind);
    if (pInfo == nullptr) return nullptr;  // a kind the theme cannot draw
    Fish* pFish = new Fish(kind, id, multiple, speed, width, height, hitRadius);
    pFish->SetOwner(m_pOwner);
    if (pathPoints > 0) pFish->SetPathPointLimit(pathPoints);
    // The fish remembers the number added to the total here, and Destroy subtracts that same
    // number. The two must stay equal or the sea's count drifts.
    pFish->SetSeaPoints(pathPoints);
    m_nSeaPathPoints += pathPoints;
    // CreateSprite takes a pointer it could write through, so it gets a copy and the caller's job
    // stays as it was.
    tagTraceJob copy = *job;
    pFish->CreateSprite(&copy, traceType, pInfo);
    // New fish go to the end, which keeps the list in creation order; searches that stop at the
    // first match therefore find the oldest. The manager owns the fish, and the returned pointer
    // is good only until it is deleted.
    m_listFish.push_back(pFish);
    return pFish;
}

// Dying and gone fish are found too, so a caller that needs a living one must check the status
// itself, as CatchFish does.
Fish* lkpy_FishManager::FindFish(int id) const {
    for (Fish* pFish : m_listFish)
        if (pFish->GetFishId() == id && pFish->GetStatus() != FISH_NOT_READY) return pFish;
    return nullptr;
}

bool lkpy_FishManager::IsOnScreen(const cocos2d::CCPoint& p) {
    return p.x > 0.0f && p.x < 1280.0f && p.y > 0.0f && p.y < 768.0f;
}

void lkpy_FishManager::UpdateFishes(bool frozen) {
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::peekInstance();
    // Without an owner this is -1 and matches no seat. bRelock is set only where a seat in the
    // loop equals nOwn, so nOwn is a valid seat number whenever the relock below runs.
    const int nOwn = m_pOwner != nullptr ? m_pOwner->GetSelfChairID() : -1;
    bool bRelock = false;
    for (auto it = m_listFish.begin(); it != m_listFish.end();) {
        Fish* pFish = *it;
        const int nStatus = pFish->GetStatus();
        if (nStatus == FISH_GONE) {
            if (pLock != nullptr) {
                for (int seat = 0; seat < LOCK_SEAT_COUNT; ++seat) {
                    if (!IsLockedOn(pLock, seat, pFish)) continue;
                    pLock->ClearLock(seat);
                    if (seat == nOwn) bRelock = true;
                }
            }
            it = m_listFish.erase(it);
            // A fish that leaves during a scene switch must leave the old list too, or
            // RemoveOldFish would delete it a second time.
            m_vecOldFish.erase(std::remove(m_vecOldFish.begin(), m_vecOldFish.end(), pFish), m_vecOldFish.end());
            Destroy(pFish);  // a gone fish was ready, so the worker is done with it
            continue;
        }
        // A fish whose path the worker may still be writing is not looked at: locks are only
        // ever set on ready fish.
        if (pLock != nullptr && nStatus != FISH_NOT_READY) {
            for (int seat = 0; seat < LOCK_SEAT_COUNT; ++seat) {
                if (!IsLockedOn(pLock, seat, pFish)) continue;
                TracePoint point;
                if (CurrentTracePoint(pFish, point) && IsOnScreen(cocos2d::CCPoint(point.x, point.y))) {
                    // The line follows where the fish stood last frame; it moves below.
                    const cocos2d::CCPoint p = pFish->GetPosition();
                    if (p.x != 0.0f || p.y != 0.0f)
                        pLock->SetLockTarget(seat, p.x, p.y);
                    else
                        pLock->ClearLock(seat);
                } else {
                    pLock->ClearLock(seat);
                    if (seat == nOwn) bRelock = true;
                }
            }
        }
        // The status was read at the top of the loop, so a fish that turns gone in this step stays
        // listed until the next call.
        pFish->UpdatePosition(frozen);
        ++it;
    }
    // Waiting until the loop is over means the search sees neither the fish just deleted nor
    // positions from before this frame's step. With id 0 and the none kind it takes the first
    // candidate in list order, as long as the none kind is not below the kind count.
    if (bRelock && pLock != nullptr) {
        // The own seat moves its lock to the next lockable fish, or to none.
        const int nNone = LockNoneKind(m_pOwner);
        int nKind = nNone;
        const int nId = FindLockFish(&nKind, 0, nNone);
        pLock->SetLockFishId(nOwn, nId);
        pLock->SetLockMark(nOwn, nKind);
    }
}

void lkpy_FishManager::MarkSceneSwitch() {
    m_nOldFishCount = m_listFish.size();
    m_vecOldFish.assign(m_listFish.begin(), m_listFish.end());
}

// Each fish may appear only once in the vector, since every entry is deleted. The order matters:
// the worker lets go first, then the list, and only then is the memory freed. The old list is not
// touched here, so both callers empty it beforehand.
void lkpy_FishManager::DeleteFish(const std::vector<Fish*>& fish) {
    if (fish.empty()) return;
    std::unordered_set<const Fish*> doomed(fish.begin(), fish.end());
    // A fish whose path is still being built must not be deleted under the worker.
    if (m_pTraceWorker != nullptr) m_pTraceWorker->Forget(doomed);
    m_listFish.remove_if([&doomed](Fish* p) { return doomed.count(p) != 0; });
    for (Fish* pFish : fish) Destroy(pFish);
}

void lkpy_FishManager::Destroy(Fish* pFish) {
    // The min keeps the unsigned total from wrapping below zero.
    m_nSeaPathPoints -= std::min(m_nSeaPathPoints, pFish->GetSeaPoints());
    pFish->RemoveSprites();
    // The circles of a running hit pass point at fish, so this one's circle goes before
    // BulletHitTest could follow it to freed memory.
    if (m_bHitPass)
        m_vecHitCircles.erase(std::remove_if(m_vecHitCircles.begin(), m_vecHitCircles.end(),
                                             [pFish](const HitCircle& c) { return c.pFish == pFish; }),
                              m_vecHitCircles.end());
    delete pFish;
}

void lkpy_FishManager::RemoveOldFish() {
    std::vector<Fish*> old;
    // The swap empties the member before anything is deleted, so it never holds pointers to freed
    // fish.
    old.swap(m_vecOldFish);
    DeleteFish(old);
    m_nOldFishCount = 0;
    // The formation waited off screen with complete paths; fish whose paths the worker still
    // builds become ready when it has finished them.
    for (Fish* pFish : m_listFish)
        if (pFish->GetStatus() == FISH_NOT_READY && pFish->IsPathComplete()) pFish->SetStatus(FISH_ALIVE);
}

void lkpy_FishManager::HitFishLK(WORD chair, int fishId, int multiple) {
    // Unlike FindFish this also matches a fish that is not ready. The first fish with the id ends
    // the search, even when its kind has no growing multiple.
    for (Fish* pFish : m_listFish) {
        if (pFish->GetFishId() != fishId) continue;
        if (pFish->fish_kind() == FISH_KIND_GROWING) pFish->SetFishMultiple(multiple);
        return;
    }
}

void lkpy_FishManager::RemoveAllFish() {
    // DeleteFish changes the live list, so it is given a copy.
    std::vector<Fish*> all(m_listFish.begin(), m_listFish.end());
    m_vecOldFish.clear();
    m_nOldFishCount = 0;
    DeleteFish(all);
}

// On false the point is left as it was. The caller must know that the worker has finished the
// path, since the points are read without a check here.
bool lkpy_FishManager::CurrentTracePoint(const Fish* pFish, TracePoint& point) {
    const std::vector<TracePoint>& points = pFish->GetTracePoints();
    const int nIndex = pFish->GetTraceIndex();
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= points.size()) return false;
    point = points[nIndex];
    return true;
}

int lkpy_FishManager::FindLockFish(int* outKind, int currentFishId, int currentKind) const {
    const int nCount = m_pOwner != nullptr ? m_pOwner->GetFishKindCount() : 0;
    const int nNone = LockNoneKind(m_pOwner);
    // A kind beyond the theme's (or a table of 41 flags) is never a candidate.
    const int nKinds = nCount < LKPY_MAX_FISH_KIND ? nCount : LKPY_MAX_FISH_KIND;
    auto isCandidate = [&](const Fish* pFish) {
        // An id of 0 or less would read as no lock.
        if (pFish->GetStatus() != FISH_ALIVE || pFish->GetFishId() <= 0 || pFish->GetFishId() == currentFishId)
            return false;
        const int nKind = pFish->fish_kind();
        if (nKind < FISH_KIND_LOCKABLE || nKind >= nKinds) return false;
        TracePoint point;
        return CurrentTracePoint(pFish, point) && IsOnScreen(cocos2d::CCPoint(point.x, point.y));
    };

    const bool bLocked = currentKind >= 0 && currentKind < nKinds;
    int nTarget = currentKind;
    if (bLocked) {
        // isCandidate admits only kinds below nKinds, which is at most the size of this array, so
        // the index stays in range.
        bool bPresent[LKPY_MAX_FISH_KIND] = {false};
        for (const Fish* pFish : m_listFish)
            if (isCandidate(pFish)) bPresent[pFish->fish_kind()] = true;
        // With 40 kinds there are 25 lockable ones, hence 25 steps. From kind 38 the walk goes 39,
        // then 40 % 40 = 0, which is raised to 15, and on up to 38 again. The current kind thus
        // comes last, and another fish of it is chosen only when no other kind is present.
        for (int i = 0; i < nKinds - FISH_KIND_LOCKABLE; ++i) {
            nTarget = (nTarget + 1) % nKinds;
            if (nTarget < FISH_KIND_LOCKABLE) nTarget = FISH_KIND_LOCKABLE;
            if (bPresent[nTarget]) break;
        }
    }
    for (const Fish* pFish : m_listFish) {
        if (!isCandidate(pFish)) continue;
        if (bLocked && pFish->fish_kind() != nTarget) continue;
        if (outKind != nullptr) *outKind = pFish->fish_kind();
        return pFish->GetFishId();
    }
    if (currentFishId > 0) {
        if (outKind != nullptr) *outKind = currentKind;
        return currentFishId;
    }
    if (outKind != nullptr) *outKind = nNone;
    return 0;
}

bool lkpy_FishManager::CatchFish(WORD chair, int fishId, long long score) {
    Fish* pFish = FindFish(fishId);
    if (pFish == nullptr) return false;
    // A fish dies once: a repeated catch neither brings a gone fish back nor pays coins again.
    if (pFish->GetStatus() != FISH_ALIVE) return false;
    pFish->PlayDeath(chair, score);
    // The catching chair loses its lock whichever fish it was on. Other seats locked on this fish
    // keep theirs until UpdateFishes finds it off screen, without a path point, or gone.
    if (lkpy_LockFishManager* pLock = lkpy_LockFishManager::peekInstance()) pLock->ClearLock(chair);

    if (pFish->fish_kind() != kFreezeKind || m_pOwner == nullptr) return true;
    lkpy_AnimationFactory* pFactory = lkpy_AnimationFactory::getInstance();
    const cocos2d::CCPoint centre(640, 384);
    auto add = [this](cocos2d::CCNode* pNode) {
        // This reference is held in addition to the owner's, so the pointer stays valid even if
        // the owner drops its children. ClearEffectNodes releases it.
        pNode->retain();
        m_vecEffectNodes.push_back(pNode);
        m_pOwner->addChild(pNode, kEffectZOrder);
    };
    cocos2d::CCSprite* pDing = cocos2d::CCSprite::create();
    pDing->setPosition(centre);
    pDing->runAction(pFactory->CreateEffectAnimate("ding", 9, false, 0.6f));
    add(pDing);
    for (const Flake& flake : kFlakes) {
        cocos2d::CCSprite* pFlake = cocos2d::CCSprite::create();
        pFlake->setPosition(centre);
        pFlake->setRotation(flake.rotation);
        pFlake->runAction(cocos2d::CCSpawn::createWithTwoActions(
            pFactory->CreateEffectAnimate("fu", 7, true, 1.2f),
            cocos2d::CCMoveTo::create(0.8f, cocos2d::CCPoint(flake.x, flake.y))));
        add(pFlake);
    }
    m_pOwner->SetFishFrozen(true);
    return true;
}

void lkpy_FishManager::ClearEffectNodes() {
    for (cocos2d::CCNode* pNode : m_vecEffectNodes) {
        // Removal stops the node's actions and gives up the parent's reference; ours is released
        // afterwards, so the node is still alive during the removal. The sea's frozen state is not
        // changed here.
        pNode->removeFromParentAndCleanup(true);
        pNode->release();
    }
    m_vecEffectNodes.clear();
}

void lkpy_FishManager::CatchSweepFish(WORD chair, int sweepFishId) {
    const Fish* pSweep = FindFish(sweepFishId);
    if (pSweep == nullptr || m_pOwner == nullptr) return;
    const int nSweepKind = pSweep->fish_kind();
    if (!IsSweepKind(nSweepKind)) return;

    CMD_C_CatchSweepFish record;
    // Slots beyond the count stay 0 in the record that is sent.
    std::memset(&record, 0, sizeof(record));
    record.chair_id = chair;
    record.fish_id = sweepFishId;
    record.catch_fish_count = 0;

    CRotatedRect rect;
    // If the sweep fish has no current path point this stays false and nothing is swept, but the
    // record is still sent with a count of 0.
    bool bHasRect = false;
    if (nSweepKind == kSweepRectKind) {
        TracePoint p;
        if (CurrentTracePoint(pSweep, p)) {
            rect.Set(m_pOwner->GetBombRangeWidth(), m_pOwner->GetBombRangeHeight(), p.x, p.y, p.angle);
            bHasRect = true;
        }
    }
    for (const Fish* pFish : m_listFish) {
        if (record.catch_fish_count >= LKPY_MAX_SWEEP_FISH) break;
        if (pFish == pSweep) continue;
        // The status is read first: a fish the worker is still building is left alone, and only
        // a fish whose path is complete has points to read.
        const int nStatus = pFish->GetStatus();
        if (nStatus == FISH_GONE) continue;
        if (nStatus == FISH_NOT_READY && !pFish->IsPathComplete()) continue;
        TracePoint at;
        if (!CurrentTracePoint(pFish, at) || !IsOnScreen(cocos2d::CCPoint(at.x, at.y))) continue;
        bool bSwept = false;
        if (nSweepKind == kSweepRectKind)
            bSwept = bHasRect && rect.Contains(at.x, at.y);
        else if (nSweepKind == kSweepAllKind)
            bSwept = true;
        else
            bSwept = pFish->fish_kind() == nSweepKind - 30;
        // For the kinds from 30 up, the test above pairs kind 35 with every visible fish of kind
        // 5, for example.
        if (bSwept) record.catch_fish_id[record.catch_fish_count++] = pFish->GetFishId();
    }
    m_pOwner->SendCatchSweepFish(&record);
}

void lkpy_FishManager::CatchSweepFishResult(WORD chair, int sweepFishId, long long score, const int* ids, int count) {
    if (count < 0) count = 0;
    if (count > LKPY_MAX_SWEEP_FISH) count = LKPY_MAX_SWEEP_FISH;
    if (Fish* pSweep = FindFish(sweepFishId)) {
        // A sweep fish sends a second batch of coins for its score.
        TracePoint at;
        lkpy_CoinManager* pCoins = lkpy_CoinManager::peekInstance();
        lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::peekInstance();
        // CatchFish stands first in the condition, so the fish dies even when there is no coin or
        // seat manager. pSweep is read again after it, which relies on a caught fish staying
        // listed until UpdateFishes removes it.
        if (CatchFish(chair, sweepFishId, score) && IsSweepKind(pSweep->fish_kind()) && pCoins != nullptr &&
            pSeats != nullptr && CurrentTracePoint(pSweep, at))
            pCoins->AddCoins(at, pSeats->GetCannonPos(chair), chair, score);
    }
    if (ids == nullptr) return;
    // An id listed twice counts once, because CatchFish refuses a fish that is no longer alive.
    // The score is 0 since the whole score went to the sweep fish.
    for (int i = 0; i < count; ++i)
        if (FindFish(ids[i]) != nullptr) CatchFish(chair, ids[i], 0);
}
