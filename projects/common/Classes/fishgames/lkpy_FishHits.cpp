// What bullets and nets do to fish: the hit test of one fish (with its turned box cached between
// moves), the fish manager's walks for a flying bullet and for a cast net with the catch
// reports, and the prediction of where a locked fish will be.
#include <cmath>

#include "Fish.h"
#include "NetCommands.h"
#include "lkpy_BulletManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"

using namespace cocos2d;

namespace {

const int kFlashFrames = 20;
const int kMaxCatchesPerNet = 2;
// Room for the truncated centre and the float corners around the half diagonal.
const float kReachMargin = 2.0f;

bool IsOwnChair(WORD chair, WORD own) { return own < 8 && chair == own; }

}  // namespace

// ---- Fish --------------------------------------------------------------------------------------

float Fish::HitReachOfBox() {
    if (m_fHitReach < 0.0f) {
        const float hw = static_cast<float>(static_cast<int>(m_fBoundingWidth / 2.0f));
        const float hh = static_cast<float>(static_cast<int>(m_fBoundingHeight / 2.0f));
        m_fHitReach = std::sqrt(hw * hw + hh * hh) + kReachMargin;
    }
    return m_fHitReach;
}

bool Fish::CanBeHit() const {
    // The status first: the path of a fish that is not ready may still be written by the
    // trace worker, and only an alive fish can be hit.
    return GetStatus() == FISH_ALIVE && m_nTraceIndex >= 0 &&
           static_cast<size_t>(m_nTraceIndex) < m_vecTracePoints.size();
}

bool Fish::HitReach(CCPoint* pCentre, float* pReach) {
    if (!CanBeHit()) return false;
    *pCentre = GetPosition();
    *pReach = HitReachOfBox();
    return true;
}

bool Fish::HitBoxContains(float x, float y) {
    const CCPoint pos = GetPosition();
    const float reach = HitReachOfBox();
    // Most fish are far from a bullet: refused by distance before their box is looked at.
    const float dx = x - pos.x;
    const float dy = y - pos.y;
    if (!(dx * dx + dy * dy <= reach * reach)) return false;
    const float rotation = GetRotation();
    if (!m_bHitBoxValid || pos.x != m_ptHitBoxPosition.x || pos.y != m_ptHitBoxPosition.y ||
        rotation != m_fHitBoxRotation) {
        UpdateBoundingBox();
        m_ptHitBoxPosition = pos;
        m_fHitBoxRotation = rotation;
        m_bHitBoxValid = true;
    }
    return ContainsPoint(x, y);
}

bool Fish::BulletHitTest(Bullet* pBullet) {
    if (pBullet == nullptr || !CanBeHit()) return false;
    if (pBullet->GetLockFishId() > 0 && pBullet->GetLockFishId() != m_nFishId) return false;
    const CCPoint p = pBullet->GetCurrentPoint();
    if (!HitBoxContains(p.x, p.y)) return false;

    const WORD own = m_pOwner != nullptr ? m_pOwner->GetSelfChairID() : INVALID_CHAIR;
    if (m_nFishKind == FISH_KIND_GROWING &&
        (IsOwnChair(pBullet->GetChairId(), own) || IsOwnChair(pBullet->GetReportChairId(), own)))
        m_pOwner->SendHitFishLK(pBullet->GetChairId(), m_nFishId);
    if (IsOwnChair(pBullet->GetChairId(), own)) {
        m_bFlashOn = true;
        m_nFlashCountdown = kFlashFrames;
        SetColorAll(ccc3(255, 0, 0));
    }
    return true;
}

bool Fish::NetHitTest(Bullet* pBullet) { return BulletHitTest(pBullet); }

// ---- lkpy_FishManager --------------------------------------------------------------------------

lkpy_FishManager::HitPass::HitPass(lkpy_FishManager* pFishes) : m_pFishes(pFishes) {
    if (m_pFishes == nullptr) return;
    std::vector<HitCircle>& circles = m_pFishes->m_vecHitCircles;
    circles.clear();
    for (Fish* pFish : m_pFishes->m_listFish) {
        CCPoint centre;
        float reach = 0.0f;
        // A pixel of room over the reach: the full test decides.
        if (pFish->HitReach(&centre, &reach)) circles.push_back(HitCircle{centre.x, centre.y, reach + 1.0f, pFish});
    }
    m_pFishes->m_bHitPass = true;
}

lkpy_FishManager::HitPass::~HitPass() {
    if (m_pFishes != nullptr) m_pFishes->m_bHitPass = false;
}

bool lkpy_FishManager::BulletHitTest(Bullet* pBullet) {
    if (pBullet == nullptr) return false;
    if (m_bHitPass) {
        const CCPoint p = pBullet->GetCurrentPoint();
        for (const HitCircle& c : m_vecHitCircles) {
            const float dx = p.x - c.x, dy = p.y - c.y;
            if (dx * dx + dy * dy <= c.reach * c.reach && c.pFish->BulletHitTest(pBullet)) return true;
        }
        return false;
    }
    for (Fish* pFish : m_listFish)
        if (pFish->BulletHitTest(pBullet)) return true;
    return false;
}

bool lkpy_FishManager::NetCatchTest(Bullet* pBullet) {
    if (pBullet == nullptr || m_pOwner == nullptr) return false;
    // Each seat reports its own nets, and those of the robots the server gave it.
    const WORD own = m_pOwner->GetSelfChairID();
    if (!IsOwnChair(pBullet->GetChairId(), own) && !IsOwnChair(pBullet->GetReportChairId(), own)) return false;
    int nReported = 0;
    for (Fish* pFish : m_listFish) {
        if (!pFish->NetHitTest(pBullet)) continue;
        m_pOwner->SendCatchFish(pFish->GetFishId(), pBullet->GetChairId(), pBullet->GetBulletId(),
                                pBullet->GetBulletKind(), pBullet->GetBulletMultiple());
        if (++nReported >= kMaxCatchesPerNet) break;
    }
    return nReported > 0;
}

bool lkpy_FishManager::FindLockPath(int fishId, unsigned long steps, TracePoint* pOut) const {
    for (Fish* pFish : m_listFish) {
        if (pFish->GetFishId() != fishId || pFish->GetStatus() != FISH_ALIVE) continue;
        const std::vector<TracePoint>& points = pFish->GetTracePoints();
        if (points.empty()) return false;
        const int index = pFish->GetTraceIndex();
        size_t i = index > 0 ? static_cast<size_t>(index) : 0;
        if (i >= points.size()) i = points.size() - 1;
        const size_t left = points.size() - 1 - i;
        i += steps < left ? steps : left;
        if (pOut != nullptr) *pOut = points[i];
        return true;
    }
    return false;
}
