/*
 * Keeps one lock per seat as three linked parts: a fish id, a fish kind and a line of points from
 * the cannon to the fish. A shot handler stores the id, then the mark and the target. Update reads
 * that state once a frame, turns the cannon and places the pictures, so a setter's effect on flag
 * and dots shows only at the next Update. Init has to supply the game view first, since without it
 * no picture is made. The id decides whether Update treats a seat as locked, and the line decides
 * whether anything is drawn.
 */
#include "lkpy_LockFishManager.h"

#include <cmath>
#include <cstdio>

#include "PathMath.h"
#include "lkpy_GameManager.h"
#include "lkpy_UserInfo.h"

using namespace cocos2d;

namespace {

lkpy_LockFishManager* s_pLockFishManager = nullptr;

const float kPi = 3.14159265358979323846f;
// Added once per Update whatever the elapsed time, so a mark circles once in 36 frames and faster
// at a higher frame rate.
const float kSpinStep = 0.17453292f;  // 10 degrees a frame
const float kTwoPi = 2.0f * kPi;
const float kMarkRadius = 10.0f;

struct SeatDrawing {
    CCPoint markCentre;
    float fRotation;  // of the flag, the dots and the mark
};
// Indexed by chair: seats 0 to 2 are turned by 180, seat 3 by -90, seats 4 to 6 stand upright and
// seat 7 is turned by 90.
const SeatDrawing kSeatDrawing[LOCK_SEAT_COUNT] = {
    {CCPoint(330, 595), 180},  {CCPoint(740, 595), 180}, {CCPoint(1135, 595), 180}, {CCPoint(1095, 460), -90},
    {CCPoint(940, 210), 0},    {CCPoint(560, 210), 0},   {CCPoint(150, 210), 0},    {CCPoint(170, 470), 90},
};

// Peeks, so that asking for a position does not create the seat manager; without one the line
// starts at (0, 0).
CCPoint CannonPos(int nChair) {
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::peekInstance();
    return pSeats != nullptr ? pSeats->GetCannonPos(nChair) : CCPoint(0, 0);
}

// Gives back the retain taken when the sprite was stored. That retain keeps the sprite alive while
// its parent lets go of it, so the release comes last. The pointer is nulled through the
// reference, which makes a second call harmless.
void Drop(CCSprite*& pSprite) {
    if (pSprite == nullptr) return;
    pSprite->removeFromParentAndCleanup(true);
    pSprite->release();
    pSprite = nullptr;
}

}  // namespace

lkpy_LockFishManager* lkpy_LockFishManager::getInstance() {
    if (s_pLockFishManager == nullptr) s_pLockFishManager = new lkpy_LockFishManager();
    return s_pLockFishManager;
}

lkpy_LockFishManager* lkpy_LockFishManager::peekInstance() { return s_pLockFishManager; }

void lkpy_LockFishManager::destroyInstance() {
    delete s_pLockFishManager;
    s_pLockFishManager = nullptr;
}

lkpy_LockFishManager::lkpy_LockFishManager() : m_pOwner(nullptr), m_pFlag{nullptr}, m_pMark{nullptr}, m_fSpinAngle(0) {
    for (int i = 0; i < LOCK_SEAT_COUNT; ++i) {
        m_nLockFishId[i] = 0;
        m_nLockFishKind[i] = LOCK_KIND_NONE;
    }
}

lkpy_LockFishManager::~lkpy_LockFishManager() {
    for (int i = 0; i < LOCK_SEAT_COUNT; ++i) {
        m_nLockFishId[i] = 0;
        m_nLockFishKind[i] = LOCK_KIND_NONE;
    }
    RemovePictures();
}

// Clears the lines with the pictures but leaves ids and kinds, which the destructor and ClearLock
// reset themselves.
void lkpy_LockFishManager::RemovePictures() {
    for (int i = 0; i < LOCK_SEAT_COUNT; ++i) {
        Drop(m_pFlag[i]);
        Drop(m_pMark[i]);
        for (CCSprite*& pDot : m_vecDots[i]) Drop(pDot);
        m_vecDots[i].clear();
        m_vecLine[i].clear();
    }
}

void lkpy_LockFishManager::Init(lkpy_GameManager* pOwner) {
    // A repeated Init would otherwise lose the old sprites while they still hang in the earlier
    // view.
    RemovePictures();
    m_pOwner = pOwner;
    if (pOwner == nullptr) return;
    for (int i = 0; i < LOCK_SEAT_COUNT; ++i) {
        char szFrame[32];
        std::snprintf(szFrame, sizeof(szFrame), "lock_flag_%d.png", i + 1);
        if (CCSprite* pFlag = CCSprite::createWithSpriteFrameName(szFrame)) {
            pFlag->retain();
            pFlag->setVisible(false);
            pOwner->addChild(pFlag, LOCK_Z_ORDER);
            m_pFlag[i] = pFlag;
        }
        m_vecDots[i].reserve(LOCK_DOT_COUNT);
        for (int k = 0; k < LOCK_DOT_COUNT; ++k) {
            CCSprite* pDot = CCSprite::createWithSpriteFrameName("lock_line.png");
            // A missing frame leaves the seat with fewer dots, so the vector's size is the limit
            // to use, not LOCK_DOT_COUNT.
            if (pDot == nullptr) continue;
            pDot->retain();
            pOwner->addChild(pDot, LOCK_Z_ORDER);
            pDot->setVisible(false);
            m_vecDots[i].push_back(pDot);
        }
    }
}

int lkpy_LockFishManager::FishKindCount() const {
    return m_pOwner != nullptr ? m_pOwner->GetFishKindCount() : LOCK_KIND_NONE;
}

int lkpy_LockFishManager::GetLockFishId(int nChair) const { return IsValidChair(nChair) ? m_nLockFishId[nChair] : 0; }

void lkpy_LockFishManager::SetLockFishId(int nChair, int nFishId) {
    if (IsValidChair(nChair)) m_nLockFishId[nChair] = nFishId;
}

// With a count of 40 a stored 41 is read as 40; with a count of 41 it is returned unchanged.
// Callers can thus compare the result with the game's own count.
int lkpy_LockFishManager::GetLockFishKind(int nChair) const {
    const int nCount = FishKindCount();
    const int nKind = IsValidChair(nChair) ? m_nLockFishKind[nChair] : LOCK_KIND_NONE;
    return nKind == LOCK_KIND_NONE && nCount == LOCK_KIND_NONE - 1 ? nCount : nKind;
}

void lkpy_LockFishManager::RemoveMark(int nChair) { Drop(m_pMark[nChair]); }

void lkpy_LockFishManager::HideDots(int nChair) {
    for (CCSprite* pDot : m_vecDots[nChair]) pDot->setVisible(false);
}

void lkpy_LockFishManager::SetLockMark(int nChair, int nFishKind) {
    if (!IsValidChair(nChair)) return;
    // With a count of 40, kind 39 passes (39 + 1 is not above 40) and uses picture 40, while kind
    // 40 is refused. A refused kind leaves the stored kind and the lock id as they were; ClearLock
    // resets those.
    if (nFishKind < 0 || nFishKind + 1 > FishKindCount()) {
        RemoveMark(nChair);
        if (m_pFlag[nChair] != nullptr) m_pFlag[nChair]->setVisible(false);
        return;
    }
    m_nLockFishKind[nChair] = nFishKind;
    RemoveMark(nChair);
    if (m_pOwner == nullptr) return;
    char szFrame[32];
    std::snprintf(szFrame, sizeof(szFrame), "lockFishSpr__%d.png", nFishKind + 1);
    CCSprite* pMark = CCSprite::createWithSpriteFrameName(szFrame);
    if (pMark == nullptr) return;
    pMark->retain();
    m_pOwner->addChild(pMark, LOCK_Z_ORDER);
    m_pMark[nChair] = pMark;
}

void lkpy_LockFishManager::SetLockTarget(int nChair, float x, float y) {
    if (!IsValidChair(nChair)) return;
    const CCPoint cannon = CannonPos(nChair);
    const float xs[2] = {cannon.x, x};
    const float ys[2] = {cannon.y, y};
    CPathMath::MakeLinePoints(xs, ys, 2, m_vecLine[nChair], LOCK_LINE_STEP);
    // The new line may be shorter than the last one, and Update shows dots without hiding surplus
    // ones. Going from ten points to five would otherwise leave old dots standing.
    HideDots(nChair);
}

CCPoint lkpy_LockFishManager::GetLockPoint(int nChair) const {
    if (!IsValidChair(nChair) || m_vecLine[nChair].empty()) return CCPoint(0, 0);
    return m_vecLine[nChair].back();
}

void lkpy_LockFishManager::ClearLock(int nChair) {
    if (!IsValidChair(nChair)) return;
    m_vecLine[nChair].clear();
    m_nLockFishId[nChair] = 0;
    m_nLockFishKind[nChair] = LOCK_KIND_NONE;
    HideDots(nChair);
    RemoveMark(nChair);
    if (m_pFlag[nChair] != nullptr) m_pFlag[nChair]->setVisible(false);
}

void lkpy_LockFishManager::Update(float dt) {
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::peekInstance();
    for (int i = 0; i < LOCK_SEAT_COUNT; ++i) {
        // The cannons are turned in a pass of their own, so a missing seat manager stops only the
        // turning and the drawing below still runs.
        if (m_nLockFishId[i] == 0 || pSeats == nullptr) continue;
        const CCPoint target = GetLockPoint(i);
        const CCPoint cannon = pSeats->GetCannonPos(i);
        const float fAngle = CPathMath::DirectionAngle(target.x, target.y, cannon.x, cannon.y);
        pSeats->SetCannonAngle(i, fAngle * 180.0f / kPi);
    }

    m_fSpinAngle += kSpinStep;
    // Taking off one full turn keeps the angle small, so that the float step does not lose
    // precision over a long game.
    if (m_fSpinAngle > kTwoPi) m_fSpinAngle -= kTwoPi;

    for (int i = 0; i < LOCK_SEAT_COUNT; ++i) {
        if (m_nLockFishId[i] == 0) continue;
        const std::vector<CCPoint>& line = m_vecLine[i];
        // An id may be set without a line, as when the locked fish is off the screen at the shot.
        // The mark made for it is dropped here, and a later SetLockMark has to build it again.
        if (line.empty()) {
            if (m_pFlag[i] != nullptr) m_pFlag[i]->setVisible(false);
            RemoveMark(i);
            continue;
        }
        const float fRotation = kSeatDrawing[i].fRotation;
        if (m_pMark[i] != nullptr) {
            const CCPoint& centre = kSeatDrawing[i].markCentre;
            m_pMark[i]->setPosition(CCPoint(centre.x + kMarkRadius * std::cos(m_fSpinAngle),
                                            centre.y + kMarkRadius * std::sin(m_fSpinAngle)));
            m_pMark[i]->setRotation(fRotation);
        }
        // The last point belongs to the flag and the earlier ones take the dots in order: five
        // points use dots 0 to 3 and put the flag on point 4. With 20 dots and a line of 25
        // points, points 20 to 23 stay undrawn and the flag still marks the end.
        const size_t nLast = line.size() - 1;
        for (size_t k = 0; k < line.size(); ++k) {
            CCSprite* pSprite = nullptr;
            if (k == nLast)
                pSprite = m_pFlag[i];
            else if (k < m_vecDots[i].size())
                pSprite = m_vecDots[i][k];
            if (pSprite == nullptr) continue;
            pSprite->setVisible(true);
            pSprite->setPosition(line[k]);
            pSprite->setRotation(fRotation);
        }
    }
}
