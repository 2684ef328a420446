/*
 * Flies the bullets of the fish game along point lists worked out in advance, one point per
 * update. FireAt creates a bullet, lays either a straight path to the screen border or one bent
 * towards a locked fish, and appends it to the manager's list. Update then steps the bullets,
 * bounces those whose path has run out, and turns those that hit a fish into a net, which marks
 * the bullet done when its animation ends. UpdatePositions only moves the pictures. Points are
 * stored with y upwards, but the border and bounce geometry works with yd = 768 - y, and headings
 * run clockwise from straight up.
 */
#include "lkpy_BulletManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lkpy_AnimationFactory.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_LockFishManager.h"

using namespace cocos2d;

namespace {

lkpy_BulletManager* s_pBulletManager = nullptr;

const double kPi = 3.14159265358979323846;
const float kWidth = 1280.0f;
const float kHeight = 768.0f;

// Headings in their own single precision, as the exact comparisons need them.
const float kHalfPiF = static_cast<float>(kPi / 2);
// The branches below compare headings with these constants for equality and order, so both sides
// must be rounded to float; a double constant could miss an exact match.
const float kPiF = static_cast<float>(kPi);
const float kThreeHalfPiF = static_cast<float>(3 * kPi / 2);
const float kTwoPiF = static_cast<float>(2 * kPi);
const float kFiveHalfPiF = static_cast<float>(5 * kPi / 2);

const unsigned short kNetFrames = 12;
const float kNetDelay = 0.4f;
// Configured speeds are whole pixels; a smaller step would only make paths of needless length.
const float kMinStep = 1.0f;

// The sides are named after the way a shot leaves, not after where the seat lies: kSideDown
// belongs to the top of the table.
enum EdgeSide { kSideDown, kSideLeft, kSideUp, kSideRight };

// The class is the chair number for a fresh shot and one of the BULLET_EDGE constants for a
// bounce, so both use the same mapping.
EdgeSide SideOf(int edgeClass) {
    if (edgeClass >= 0 && edgeClass <= 2) return kSideDown;
    if (edgeClass == 3) return kSideLeft;
    if (edgeClass >= 4 && edgeClass <= 6) return kSideUp;
    return kSideRight;
}

// The heading straight away from the class's side: the direction of a heading that is not a
// number.
float AwayFrom(EdgeSide side) {
    switch (side) {
    case kSideDown: return kPiF;
    case kSideLeft: return kThreeHalfPiF;
    case kSideUp: return kTwoPiF;
    default: return kHalfPiF;
    }
}

// Whether the heading lies in the half-turn the class's exact formulas are made for.
bool InHalfTurn(EdgeSide side, float h) {
    // Headings from DirectionAngleMirrored lie in [pi/2, 5pi/2), so the jump falls at straight
    // right. That is why the up side tests pi/2 separately and the right side needs two ranges,
    // one for down-right and one for up-right.
    switch (side) {
    case kSideDown: return h >= kHalfPiF && h <= kThreeHalfPiF;
    case kSideLeft: return h >= kPiF && h <= kTwoPiF;
    case kSideUp: return h == kHalfPiF || (h >= kThreeHalfPiF && h < kFiveHalfPiF);
    default: return (h >= kHalfPiF && h <= kPiF) || (h >= kTwoPiF && h < kFiveHalfPiF);
    }
}

// The exit by the seat side's formulas, all with y down (yd = 768 - y); tangents in single
// precision. Each candidate pair of edges is chosen by comparing the heading with the heading
// towards the corner between them.
void TableExit(EdgeSide side, float x, float yd, float h, float& ex, float& eyd) {
    const float W = kWidth, H = kHeight;
    // The heading from the start point to a corner, in the same convention as h, so a plain
    // comparison tells which of the two edges meeting there is hit.
    auto cornerHeading = [&](float cx, float cyd) { return CPathMath::DirectionAngleMirrored(cx, cyd, x, yd); };
    // These formulas set one coordinate exactly to a border value and find the other from the
    // tangent of the angle off the nearest axis. OnBorder relies on that exact value.
    auto rightEdge = [&]() { ex = W; eyd = yd + std::tan(h - kHalfPiF) * (W - x); };
    auto bottomFromRight = [&]() { ex = x + (H - yd) * std::tan(kPiF - h); eyd = H; };
    auto bottomFromLeft = [&]() { ex = x - (H - yd) * std::tan(h - kPiF); eyd = H; };
    auto leftFromBottom = [&]() { ex = 0.0f; eyd = yd + std::tan(kThreeHalfPiF - h) * x; };
    auto leftFromTop = [&]() { ex = 0.0f; eyd = yd - std::tan(h - kThreeHalfPiF) * x; };
    auto topFromLeft = [&]() { ex = x - yd * std::tan(kTwoPiF - h); eyd = 0.0f; };
    auto topFromRight = [&]() { ex = x + yd * std::tan(h - kTwoPiF); eyd = 0.0f; };
    auto rightFromTop = [&]() { ex = W; eyd = yd - (W - x) * std::tan(kFiveHalfPiF - h); };

    switch (side) {
    case kSideDown:
        if (h < kPiF) {
            // From the middle (640, 384) the corner (1280, 768) lies at about 121 degrees. A
            // heading of 135 degrees is past it, so the shot leaves through the bottom at x = 640
            // + 384 * tan(45) = 1024.
            if (h < cornerHeading(W, H)) rightEdge(); else bottomFromRight();
        } else {
            if (h < cornerHeading(0.0f, H)) bottomFromLeft(); else leftFromBottom();
        }
        return;
    case kSideLeft:
        if (h > kThreeHalfPiF) {
            if (h < cornerHeading(0.0f, 0.0f)) leftFromTop(); else topFromLeft();
        } else {
            if (h < cornerHeading(0.0f, H)) bottomFromLeft(); else leftFromBottom();
        }
        return;
    case kSideUp:
        // Straight right is the lowest heading value although it borders the up-right range, whose
        // values exceed 2 pi. Without this case it would fall into the up-left branch.
        if (h == kHalfPiF) {
            ex = W;
            eyd = yd;
        } else if (h > kTwoPiF) {
            if (h < cornerHeading(W, 0.0f)) topFromRight(); else rightFromTop();
        } else {
            if (h < cornerHeading(0.0f, 0.0f)) leftFromTop(); else topFromLeft();
        }
        return;
    default:
        // Straight up is neither above 2 pi nor part of the down-right range, so it has its own
        // case; otherwise the last branch would take it.
        if (h == kTwoPiF) {
            ex = x;
            eyd = 0.0f;
        } else if (h > kTwoPiF) {
            if (h < cornerHeading(W, 0.0f)) topFromRight(); else rightFromTop();
        } else {
            if (h < cornerHeading(W, H)) rightEdge(); else bottomFromRight();
        }
        return;
    }
}

// The direction of a heading with y down: up is -y.
void Direction(float h, double& dx, double& dyd) {
    // A heading of 0 gives (0, -1), pi/2 gives (1, 0) and pi gives (0, 1). The vector has unit
    // length, which lets OnRay and RayExit read distances straight from it.
    dx = std::sin(static_cast<double>(h));
    dyd = -std::cos(static_cast<double>(h));
}

bool OnBorder(float ex, float eyd) {
    if (!std::isfinite(ex) || !std::isfinite(eyd)) return false;
    // The coordinate computed from a tangent can overshoot when the wrong edge was picked near a
    // corner; such a point is refused here and RayExit takes over.
    if (ex < 0.0f || ex > kWidth || eyd < 0.0f || eyd > kHeight) return false;
    return ex == 0.0f || ex == kWidth || eyd == 0.0f || eyd == kHeight;
}

// Whether (ex, eyd) lies on the ray from (x, yd) along the heading, within rounding.
bool OnRay(float x, float yd, float h, float ex, float eyd) {
    double dx, dyd;
    Direction(h, dx, dyd);
    const double vx = static_cast<double>(ex) - x;
    const double vy = static_cast<double>(eyd) - yd;
    const double len = std::sqrt(vx * vx + vy * vy);
    if (len == 0.0) return true;
    // The first product is the distance along the ray, the second the sideways offset. A point
    // behind the start is refused, and the offset may reach 0.001 plus a thousandth of the length,
    // about 1 pixel over 1000.
    const double along = vx * dx + vy * dyd;
    const double across = vx * dyd - vy * dx;
    return along > 0.0 && std::fabs(across) <= 1e-3 * len + 1e-3;
}

// The true exit of the ray from a point of the closed screen: the nearer of the vertical and
// the horizontal border it runs into, that coordinate exactly on the border.
void RayExit(float x, float yd, float h, float& ex, float& eyd) {
    double dx, dyd;
    Direction(h, dx, dyd);
    const double inf = HUGE_VAL;
    // tx and ty are the distances to the vertical and horizontal border the ray runs towards; a
    // zero component gives infinity so the other one wins. From (640, 384) at 135 degrees tx is
    // about 905 and ty about 543, so the exit is the bottom at x = 1024.
    const double tx = dx > 0.0 ? (kWidth - x) / dx : (dx < 0.0 ? -x / dx : inf);
    const double ty = dyd > 0.0 ? (kHeight - yd) / dyd : (dyd < 0.0 ? -yd / dyd : inf);
    if (tx <= ty) {
        ex = dx > 0.0 ? kWidth : 0.0f;
        // Rounding can push the computed coordinate slightly past a corner, so it is held within
        // the screen.
        eyd = static_cast<float>(std::min<double>(kHeight, std::max(0.0, yd + tx * dyd)));
    } else {
        eyd = dyd > 0.0 ? kHeight : 0.0f;
        ex = static_cast<float>(std::min<double>(kWidth, std::max(0.0, x + ty * dx)));
    }
}

float ClampInto(float v, float hi) {
    if (!(v >= 0.0f)) return 0.0f;  // also a value that is not a number
    return v > hi ? hi : v;
}

}  // namespace

// ---- Bullet ------------------------------------------------------------------------------------

Bullet* Bullet::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new Bullet(pOwner));
}

Bullet::Bullet(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pGameView(nullptr),
      m_nBulletKind(0),
      m_nStatus(BULLET_NEW),
      m_nBulletId(0),
      m_nBulletMultiple(0),
      m_wChairId(0),
      m_wReportChairId(BULLET_NO_REPORT_CHAIR),
      m_nLockFishId(0),
      m_fNetRadius(0.0f),
      m_fSpeed(0.0f),
      m_fAngle(0.0f),
      m_nPathIndex(0),
      m_pBulletSprite(nullptr),
      m_pNetSprite(nullptr) {}

Bullet::~Bullet() {
    RemoveSprites();
    std::vector<CCPoint>().swap(m_vecPath);
}

bool Bullet::init() {
    if (!GameLayer::init()) return false;
    setZOrder(BULLET_Z_ORDER);
    return true;
}

void Bullet::onEnter() { GameLayer::onEnter(); }

void Bullet::onExit() { GameLayer::onExit(); }

bool Bullet::PictureName(int kind, WORD chair, char* pszOut, size_t nSize) {
    if (pszOut == nullptr || nSize == 0) return false;
    int n = -1;
    // Kinds 0 to 3 have a picture per chair, the later ones share one: kind 2 at chair 5 gives
    // bullet3_norm6.png, kind 5 gives bullet2_ion.png.
    if (kind >= 0 && kind <= 3)
        n = std::snprintf(pszOut, nSize, "bullet%d_norm%d.png", kind + 1, static_cast<int>(chair) + 1);
    else if (kind >= 4 && kind < BULLET_KIND_COUNT)
        n = std::snprintf(pszOut, nSize, "bullet%d_ion.png", kind - 3);
    // A name cut short by the buffer counts as a failure, so callers must not use the buffer after
    // false.
    return n > 0 && static_cast<size_t>(n) < nSize;
}

const char* Bullet::NetStem(int kind) {
    static const char* const kStems[BULLET_KIND_COUNT] = {"net2", "net2", "net3", "net4",
                                                          "net4", "net4", "net4", "net4"};
    return kind >= 0 && kind < BULLET_KIND_COUNT ? kStems[kind] : nullptr;
}

// Takes the pointer by reference so the member itself becomes null and a repeated call does
// nothing.
void Bullet::RemoveSprite(CCSprite*& pSprite) {
    if (pSprite == nullptr) return;
    pSprite->stopAllActions();
    pSprite->removeFromParentAndCleanup(true);
    pSprite->release();
    pSprite = nullptr;
}

void Bullet::RemoveSprites() {
    // The net's running animation holds the bullet through its end call: stopping it first
    // breaks that hold.
    RemoveSprite(m_pNetSprite);
    RemoveSprite(m_pBulletSprite);
}

// Resets the flight state as well, so the report chair, lock, speed, angle and path index must be
// set after this call. The path points are left alone.
void Bullet::SetBulletInfo(int kind, int id, int multiple, WORD chair, float netRadius) {
    m_nBulletKind = kind;
    m_nBulletId = id;
    m_nBulletMultiple = multiple;
    m_wChairId = chair;
    m_fNetRadius = netRadius;
    m_nStatus = BULLET_NEW;
    m_wReportChairId = BULLET_NO_REPORT_CHAIR;
    m_nLockFishId = 0;
    m_fSpeed = 0.0f;
    m_fAngle = 0.0f;
    m_nPathIndex = 0;
    RemoveSprite(m_pBulletSprite);
    char szName[64];
    if (!PictureName(kind, chair, szName, sizeof(szName))) return;
    // Retained by the bullet as well, so a teardown of the view never leaves it dangling.
    m_pBulletSprite = CCSprite::createWithSpriteFrameName(szName);
    m_pBulletSprite->retain();
    if (m_pGameView != nullptr) m_pGameView->addChild(m_pBulletSprite, BULLET_SPRITE_Z_ORDER);
}

CCPoint Bullet::GetCurrentPoint() const {
    return m_nPathIndex < m_vecPath.size() ? m_vecPath[m_nPathIndex] : CCPoint(0.0f, 0.0f);
}

// True means the path is used up. The first call only turns a new bullet into a flying one, so its
// start point gets a turn of its own: with three points, calls one to three stand on points 0, 1
// and 2 and the fourth returns true. A net or finished bullet does not advance, which keeps the
// net where it was cast.
bool Bullet::Step() {
    if (m_nPathIndex >= m_vecPath.size()) return true;
    if (m_nStatus == BULLET_NEW) {
        m_nPathIndex = 0;
        m_nStatus = BULLET_FLYING;
    } else if (m_nStatus == BULLET_FLYING) {
        ++m_nPathIndex;
        return m_nPathIndex >= m_vecPath.size();
    }
    return false;
}

bool Bullet::UpdateSprite(float offsetX, float offsetY) {
    if (m_nPathIndex >= m_vecPath.size()) return true;
    CCSprite* pSprite = m_nStatus == BULLET_NET ? m_pNetSprite : m_pBulletSprite;
    if (pSprite == nullptr) return false;
    const CCPoint& p = m_vecPath[m_nPathIndex];
    pSprite->setPosition(CCPoint(p.x + offsetX, p.y + offsetY));
    // Headings and node rotations both run clockwise from upright, so only the unit changes.
    pSprite->setRotation(static_cast<float>(m_fAngle * 180.0 / kPi));
    return false;
}

void Bullet::CastNet() {
    // From here Step no longer advances the path and UpdateSprite moves the net picture instead of
    // the bullet's.
    m_nStatus = BULLET_NET;
    RemoveSprite(m_pBulletSprite);
    const char* pszStem = NetStem(m_nBulletKind);
    CCAnimate* pAnimate =
        lkpy_AnimationFactory::getInstance()->CreateNetAnimate(pszStem != nullptr ? pszStem : "net4", kNetFrames,
                                                               kNetDelay);
    RemoveSprite(m_pNetSprite);
    m_pNetSprite = CCSprite::create();
    m_pNetSprite->retain();
    m_pNetSprite->setPosition(GetCurrentPoint());
    if (m_pGameView != nullptr) m_pGameView->addChild(m_pNetSprite, BULLET_SPRITE_Z_ORDER);
    // Twelve frames of 0.04 seconds make the net last 0.48 seconds before OnNetFinished is called.
    m_pNetSprite->runAction(
        CCSequence::createWithTwoActions(pAnimate, CCCallFunc::create(this, callfunc_selector(Bullet::OnNetFinished))));
}

void Bullet::OnNetFinished() {
    RemoveSprites();
    // Only the status changes here. The manager still holds its reference and takes the bullet out
    // of its list in a later Update.
    m_nStatus = BULLET_DONE;
}

// ---- lkpy_BulletManager ------------------------------------------------------------------------

lkpy_BulletManager* lkpy_BulletManager::getInstance() {
    if (s_pBulletManager == nullptr) s_pBulletManager = new lkpy_BulletManager();
    return s_pBulletManager;
}

lkpy_BulletManager* lkpy_BulletManager::peekInstance() { return s_pBulletManager; }

void lkpy_BulletManager::destroyInstance() {
    delete s_pBulletManager;
    s_pBulletManager = nullptr;
}

lkpy_BulletManager::lkpy_BulletManager() : m_pOwner(nullptr) {}

lkpy_BulletManager::~lkpy_BulletManager() {
    for (Bullet* pBullet : m_vecBullets) RemoveBullet(pBullet);
    m_vecBullets.clear();
}

void lkpy_BulletManager::RemoveBullet(Bullet* pBullet) {
    // The pictures are children of the game view, not of the bullet, so detaching the bullet would
    // leave them on screen. The release comes last and pays back the retain made in FireAt.
    pBullet->RemoveSprites();
    pBullet->removeFromParentAndCleanup(true);
    pBullet->release();
}

size_t lkpy_BulletManager::CountSeatBullets(WORD chair) const {
    size_t n = 0;
    for (const Bullet* pBullet : m_vecBullets)
        if (pBullet->GetChairId() == chair) ++n;
    return n;
}

void lkpy_BulletManager::RemoveOldestOfSeat(WORD chair) {
    // The list stays in firing order, because FireAt appends and Update closes gaps without
    // reordering, so the first match is the seat's oldest. The erase invalidates the iterator,
    // hence the immediate return.
    for (auto it = m_vecBullets.begin(); it != m_vecBullets.end(); ++it) {
        if ((*it)->GetChairId() != chair) continue;
        RemoveBullet(*it);
        m_vecBullets.erase(it);
        return;
    }
}

void lkpy_BulletManager::GetEdgePoint(int edgeClass, float* pOutX, float* pOutY, float x, float y, float heading) {
    const EdgeSide side = SideOf(edgeClass);
    // The start is pulled onto the screen first, since RayExit assumes a start within the borders.
    const float sx = ClampInto(x, kWidth);
    const float yd = kHeight - ClampInto(y, kHeight);
    const float h = std::isfinite(heading) ? heading : AwayFrom(side);
    float ex = 0.0f, eyd = 0.0f;
    bool bDone = false;
    if (InHalfTurn(side, h)) {
        TableExit(side, sx, yd, h, ex, eyd);
        // The table result counts only if it lies on the border and in the direction of the
        // heading; a heading outside the side's half-turn skips the table altogether. RayExit
        // handles the rest.
        bDone = OnBorder(ex, eyd) && OnRay(sx, yd, h, ex, eyd);
    }
    if (!bDone) RayExit(sx, yd, h, ex, eyd);
    if (pOutX != nullptr) *pOutX = ex;
    if (pOutY != nullptr) *pOutY = kHeight - eyd;
}

void lkpy_BulletManager::AppendStraight(std::vector<CCPoint>& path, int edgeClass, const CCPoint& from, float heading,
                                        float speed) {
    float ex = 0.0f, ey = 0.0f;
    GetEdgePoint(edgeClass, &ex, &ey, from.x, from.y, heading);
    const float cx[2] = {from.x, ex};
    const float cy[2] = {from.y, ey};
    // m_vecLine is a scratch list shared with LayBentPath, and this call overwrites it. With a
    // step of zero or less it comes back empty and the path gains nothing.
    CPathMath::MakeLinePoints(cx, cy, 2, m_vecLine, speed);
    path.insert(path.end(), m_vecLine.begin(), m_vecLine.end());
}

// Lays a curve from the start towards the fish's predicted place, then a straight run to the
// border. False means no such path could be made, and FireAt then lays a straight one.
bool lkpy_BulletManager::LayBentPath(Bullet* pBullet, const CCPoint& start, const CCPoint& lockPoint, float heading,
                                     float speed) {
    lkpy_FishManager* pFish = lkpy_FishManager::peekInstance();
    if (pFish == nullptr) return false;
    std::vector<CCPoint>& path = pBullet->GetPathPoints();
    path.clear();
    const float lx[2] = {start.x, lockPoint.x};
    const float ly[2] = {start.y, lockPoint.y};
    CPathMath::MakeLinePoints(lx, ly, 2, m_vecLine, speed);
    // At one point per frame, n is the number of frames a straight shot to the lock point takes,
    // and it serves as the look-ahead for the prediction: 400 pixels at a step of 20 is about 20
    // frames.
    const size_t n = m_vecLine.size();
    if (n == 0) return false;  // the lock point is where the shot starts
    TracePoint predicted;
    if (!pFish->FindLockPath(pBullet->GetLockFishId(), n, &predicted)) return false;
    // Copied out before AppendStraight reuses the scratch list. As the middle control point it
    // makes the curve set off towards the lock point and then bend to the predicted one; n is at
    // least 1, so the index is valid.
    const CCPoint middle = m_vecLine[n / 2];
    const float bx[3] = {start.x, middle.x, predicted.x};
    const float by[3] = {start.y, middle.y, predicted.y};
    CPathMath::MakeBezierPoints(bx, by, 3, m_vecCurve, speed);
    const CCPoint target(predicted.x, predicted.y);
    const WORD chair = pBullet->GetChairId();
    if (lkpy_FishManager::IsOnScreen(target)) {
        // The straight run begins at the target itself, so the curve gives up its last point to
        // keep the bullet from pausing there.
        if (!m_vecCurve.empty()) m_vecCurve.pop_back();
        path.assign(m_vecCurve.begin(), m_vecCurve.end());
        AppendStraight(path, chair, target, heading, speed);
        return true;
    }
    // The predicted place is off the screen, so the tail of the curve is cut back to its last
    // visible point and the straight run to the border goes on from there.
    size_t last = m_vecCurve.size();
    while (last > 0 && !lkpy_FishManager::IsOnScreen(m_vecCurve[last - 1])) --last;
    if (last > 0) {
        path.assign(m_vecCurve.begin(), m_vecCurve.begin() + last);
        AppendStraight(path, chair, m_vecCurve[last - 1], heading, speed);
    } else {
        path.assign(m_vecCurve.begin(), m_vecCurve.end());
        AppendStraight(path, chair, start, heading, speed);
    }
    return true;
}

int lkpy_BulletManager::Fire(int kind, int bulletId, int multiple, WORD chair, WORD reportChair, int lockFishId,
                             const CCPoint& start, float heading, float speed, float netRadius) {
    // Where the seat's locked fish was last seen; (0, 0), off the screen, when the seat has no
    // lock line.
    CCPoint lockPoint;
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::peekInstance();
    if (pLock != nullptr && chair < 8) lockPoint = pLock->GetLockPoint(chair);
    const bool bSeen = lkpy_FishManager::IsOnScreen(lockPoint);
    return FireAt(kind, bulletId, multiple, chair, reportChair, lockFishId, start, heading, speed, netRadius,
                  bSeen ? &lockPoint : nullptr);
}

float lkpy_BulletManager::AwayHeading(int edgeClass) { return AwayFrom(SideOf(edgeClass)); }

float lkpy_BulletManager::ShotHeading(int edgeClass, float heading) {
    if (!std::isfinite(heading)) return AwayHeading(edgeClass);
    // Real headings lie within a turn or two of 0; anything beyond is folded (6e36 radians are
    // more degrees than a float holds).
    const double kFoldBeyond = 64.0 * kPi;
    if (std::fabs(heading) <= kFoldBeyond) return heading;
    // The limit is 32 turns, about 201 radians. A heading of 300 loses 47 whole turns and becomes
    // about 4.69, the same direction.
    return static_cast<float>(std::fmod(static_cast<double>(heading), 2.0 * kPi));
}

int lkpy_BulletManager::FireAt(int kind, int bulletId, int multiple, WORD chair, WORD reportChair, int lockFishId,
                               const CCPoint& start, float heading, float speed, float netRadius,
                               const CCPoint* pLockPoint) {
    // A refused shot returns 0; otherwise the caller gets its own bullet id back.
    if (chair >= 8) return 0;
    if (kind < 0 || kind >= BULLET_KIND_COUNT) return 0;  // no picture, no net
    if (m_pOwner == nullptr || m_pOwner->m_pOwner == nullptr) return 0;
    // Room is made before the new bullet joins the list, so the seat's count does not grow past
    // the limit.
    if (CountSeatBullets(chair) >= BULLET_MAX_PER_SEAT) RemoveOldestOfSeat(chair);
    Bullet* pBullet = Bullet::create(m_pOwner->m_pOwner);
    if (pBullet == nullptr) return 0;
    pBullet->retain();
    pBullet->SetOwner(m_pOwner);
    pBullet->SetBulletInfo(kind, bulletId, multiple, chair, netRadius);
    pBullet->SetReportChairId(reportChair);
    // LayBentPath reads the lock id from the bullet, so it has to be stored before the path is
    // laid.
    pBullet->SetLockFishId(lockFishId);

    // A heading that is not a number shoots straight out of the seat (and turns no picture into
    // nonsense).
    heading = ShotHeading(chair, heading);
    // A speed that is not finite becomes 0, which yields an empty path; the next Update then
    // removes the bullet. A positive speed below one pixel, such as 0.25, is raised to 1.
    float step = std::isfinite(speed) ? speed : 0.0f;
    if (step > 0.0f && step < kMinStep) step = kMinStep;
    bool bBent = false;
    // The bent path needs a locked fish, fish that are moving and a lock point seen on screen; the
    // prediction makes no sense for a frozen fish.
    if (lockFishId > 0 && !m_pOwner->IsFishFrozen() && pLockPoint != nullptr)
        bBent = LayBentPath(pBullet, start, *pLockPoint, heading, step);
    if (!bBent) {
        pBullet->GetPathPoints().clear();
        AppendStraight(pBullet->GetPathPoints(), chair, start, heading, step);
    }
    pBullet->SetSpeed(step);
    pBullet->SetAngle(heading);
    pBullet->SetPathIndex(0);
    // Shown where it starts until its first step.
    pBullet->UpdateSprite(0.0f, 0.0f);
    m_vecBullets.push_back(pBullet);
    return bulletId;
}

bool lkpy_BulletManager::Rebound(Bullet* pBullet) {
    if (pBullet == nullptr) return false;
    // A bounced bullet gives up its lock and flies straight from here on.
    pBullet->SetLockFishId(0);
    std::vector<CCPoint>& path = pBullet->GetPathPoints();
    if (path.empty()) return false;
    const float W = kWidth, H = kHeight;
    const float lx = path.back().x, lyd = H - path.back().y;
    const float fx = path.front().x, fyd = H - path.front().y;
    // Exact comparison works because a straight run ends precisely on the border point that
    // GetEdgePoint returned.
    const bool bOnVertical = lx == W || lx == 0.0f;
    const bool bOnHorizontal = lyd == H || lyd == 0.0f;
    int edgeClass;
    float mx = fx, myd = fyd;
    if (bOnVertical && bOnHorizontal) {
        // A corner: both components turn, the bullet comes back the way it came (towards F).
        edgeClass = lyd == 0.0f ? BULLET_EDGE_TOP : BULLET_EDGE_BOTTOM;
    } else if (lx == W && lyd > 0.0f && lyd < H) {
        edgeClass = BULLET_EDGE_RIGHT;
        // The first path point is mirrored across the horizontal line through the hit point.
        // Coming from (1000, 300) to (1280, 500) with y down, it becomes (1000, 700): the bullet
        // turns back to the left but keeps moving down.
        myd = 2 * lyd - fyd;
    } else if (lyd == H) {
        edgeClass = BULLET_EDGE_BOTTOM;
        // On the bottom and top edges x is mirrored instead, so the sideways motion goes on while
        // the vertical one reverses.
        mx = 2 * lx - fx;
    } else if (lx == 0.0f && lyd > 0.0f && lyd < H) {
        edgeClass = BULLET_EDGE_LEFT;
        myd = 2 * lyd - fyd;
    } else {
        edgeClass = BULLET_EDGE_TOP;
        mx = 2 * lx - fx;
    }
    const float heading = CPathMath::DirectionAngleMirrored(mx, myd, lx, lyd);
    // Copied before the path is cleared, since it comes from the path's last point.
    const CCPoint from(lx, path.back().y);
    path.clear();
    AppendStraight(path, edgeClass, from, heading, pBullet->GetSpeed());
    pBullet->SetAngle(heading);
    pBullet->SetPathIndex(0);
    // A single point would use up the path again on the next step without any movement, so the
    // caller is told to drop the bullet.
    return path.size() >= 2;
}

void lkpy_BulletManager::Update(float dt) {
    lkpy_FishManager* pFish = lkpy_FishManager::peekInstance();
    // Stays in scope to the end of the function, so it spans all the hit tests of this update.
    const lkpy_FishManager::HitPass pass(pFish);
    // Survivors are moved down within the same vector. nKept never passes i, so no unread entry is
    // overwritten, and the firing order is kept.
    size_t nKept = 0;
    for (size_t i = 0; i < m_vecBullets.size(); ++i) {
        Bullet* pBullet = m_vecBullets[i];
        bool bRemove = false;
        // A bullet that bounces in this pass is not hit-tested until the next one, as the tests
        // below belong to the other branches.
        if (pBullet->Step()) {
            // A flying bullet bounces; one whose bounce leaves no path (it can never move
            // again) goes, as does every bullet that is not flying.
            bRemove = pBullet->GetStatus() != BULLET_FLYING || !Rebound(pBullet);
        } else if (pBullet->GetStatus() == BULLET_DONE) {
            bRemove = true;
        } else if (pBullet->GetStatus() == BULLET_FLYING && pFish != nullptr && pFish->BulletHitTest(pBullet)) {
            // Casting the net first changes the status, so this branch cannot run again for the
            // same bullet and the catch test happens once.
            pBullet->CastNet();
            pFish->NetCatchTest(pBullet);
        }
        if (bRemove) {
            RemoveBullet(pBullet);
            continue;
        }
        m_vecBullets[nKept++] = pBullet;
    }
    m_vecBullets.resize(nKept);
}

void lkpy_BulletManager::UpdatePositions(float offsetX, float offsetY) {
    // The offset affects the picture only; the stored path stays unshifted. The result is ignored
    // because Update handles a bullet whose path has run out.
    for (Bullet* pBullet : m_vecBullets) pBullet->UpdateSprite(offsetX, offsetY);
}
