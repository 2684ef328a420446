/*
 * Builds the pictures of one fish, moves them along its path of points and plays its death.
 * CreateSprite places the sprites at the first control point; from then on UpdatePosition is the
 * frame step, and it does nothing until the status has left FISH_NOT_READY. The single index
 * m_nTraceIndex drives every shape, since the copies of a group read the same path at fixed
 * offsets from it. PlayDeath switches the status to dying, after which UpdatePosition just counts
 * down to FISH_GONE. UpdateBoundingBox takes its corners from the sprites, so it has to run after
 * a move and before ContainsPoint.
 */
#include "Fish.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lkpy_AnimationFactory.h"
#include "lkpy_CoinManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_UserInfo.h"

using namespace cocos2d;

namespace {

const double kPi = 3.14159265358979323846;
const int kFishZOrder = 1;
// Degrees the ring or plates turn in one frame.
const int kSpinStep = 5;

// Index offsets of the copies of a group along the path: one ahead of the leader, the others
// behind it.
const int kSmallGroupOffset[3] = {0, -35, 35};
// The first entry of both tables has to stay 0: GetPosition and GetRotation take copy 0 as the
// place of the whole group.
const int kLargeGroupOffset[4] = {0, 35, -30, -65};

}  // namespace

Fish::Fish(int kind, int id, int multiple, float speed, float width, float height, float hitRadius)
    : m_pOwner(nullptr),
      m_pMainSprite(nullptr),
      m_pHaloSprite(nullptr),
      m_nDeathCountdown(0),
      m_bFlashOn(false),
      m_nFlashCountdown(0),
      m_nStatus(FISH_NOT_READY),
      m_nTraceIndex(0),
      m_nSpinAngle(0),
      m_bSpinOn(false),
      m_nFishKind(kind),
      m_nFishId(id),
      m_nFishMultiple(multiple),
      m_fSpeed(speed),
      m_fBoundingWidth(width),
      m_fBoundingHeight(height),
      m_fHitRadius(hitRadius),
      m_nTraceType(0),
      m_pSwimAnimation(nullptr),
      m_bPathComplete(false),
      m_nStayIndex(0),
      m_nStayLength(0),
      m_nStayCounter(0),
      m_nMultipleDigits(0) {
    // The slots must be null before first use, because CreateSprite hands each one to
    // RemoveSprite, which releases whatever pointer is not null.
    std::memset(m_pSmallDish, 0, sizeof(m_pSmallDish));
    std::memset(m_pLargeDish, 0, sizeof(m_pLargeDish));
    std::memset(m_pSmallBody, 0, sizeof(m_pSmallBody));
    std::memset(m_pLargeBody, 0, sizeof(m_pLargeBody));
    std::memset(m_pMultipleLabel, 0, sizeof(m_pMultipleLabel));
    std::memset(&m_Job, 0, sizeof(m_Job));
    SetStay(0, 0);
}

Fish::~Fish() {
    RemoveSprites();
    std::vector<TracePoint>().swap(m_vecTracePoints);
}

// The counter restarts with each new wait, so a wait set while another is running lasts its full
// length.
void Fish::SetStay(std::uint64_t index, std::uint64_t length) {
    m_nStayIndex = index;
    m_nStayLength = length;
    m_nStayCounter = 0;
}

void Fish::AddToOwner(CCNode* pNode) {
    if (m_pOwner != nullptr && pNode != nullptr) m_pOwner->addChild(pNode, kFishZOrder);
}

// Empties a slot of the fish. Detaching drops the parent's reference and release drops the one
// taken by retain in CreateSprite; the release comes last so that the sprite still exists while it
// is being detached. The slot is passed by reference and ends null, which makes a second call
// harmless.
void Fish::RemoveSprite(CCSprite*& pSprite) {
    if (pSprite == nullptr) return;
    pSprite->removeAllChildrenWithCleanup(true);
    pSprite->removeFromParentAndCleanup(true);
    pSprite->release();
    pSprite = nullptr;
}

// Picks one of four shapes by kind and fills the matching slots, emptying each slot first.
// Siblings of equal z order are drawn in the order they were added, so a halo or plate is always
// added before the fish that swims on top of it. A null pInfo gives empty names and zero counts.
// The status is left alone: the fish still waits for its path.
void Fish::CreateSprite(const tagTraceJob* pJob, int nTraceType, const tagFishInfo* pInfo) {
    if (pJob == nullptr) return;
    const int nGameKind = m_pOwner != nullptr ? m_pOwner->GetKindID() : 0;
    m_nTraceType = nTraceType;
    m_Job = *pJob;
    // The copied job must point at this fish, whatever the caller's job held.
    m_Job.pFish = this;
    const CCPoint start(pJob->x[0], pJob->y[0]);
    m_nTraceIndex = 0;
    const char* pszSprName = pInfo != nullptr ? pInfo->szSprName : "";
    const char* pszAnimName = pInfo != nullptr ? pInfo->szAnimName : "";
    const unsigned short wAnimCount = pInfo != nullptr ? pInfo->wAnimCount : 0;
    const float fAnimSpeed = pInfo != nullptr ? pInfo->fAnimSpeed : 0.0f;
    lkpy_AnimationFactory* pFactory = lkpy_AnimationFactory::getInstance();

    // Sprites are retained by the fish as well as by the owner, so a removal by the owner (its
    // teardown) never leaves the fish with a dangling pointer.
    auto make = [](const char* pszFrame, const CCPoint& pos) {
        CCSprite* pSprite = CCSprite::createWithSpriteFrameName(pszFrame);
        pSprite->retain();
        pSprite->setPosition(pos);
        return pSprite;
    };

    if (PartCount() > 0) {
        // The plates are only made here; the loop at the end adds each one just before its body,
        // so the body covers it.
        for (int j = 0; j < PartCount(); ++j) {
            RemoveSprite(Dish(j));
            Dish(j) = make("dish.png", start);
        }
        m_bSpinOn = true;
    } else if (m_nFishKind >= 30 && m_nFishKind <= 39) {
        RemoveSprite(m_pHaloSprite);
        m_pHaloSprite = make("halo.png", start);
        m_bSpinOn = true;
    }

    // In these two game kinds the picture gets no swimming action, hence the early return. In any
    // other game kind the same fish falls through to the animated branch.
    if (m_nFishKind == FISH_KIND_SWEEP_ALL && (nGameKind == 2010 || nGameKind == 2012)) {
        RemoveSprite(m_pMainSprite);
        m_pMainSprite = make(pszSprName, start);
        AddToOwner(m_pMainSprite);
        return;
    }

    if (PartCount() == 0) {
        RemoveSprite(m_pMainSprite);
        CCAnimate* pAnimate = nullptr;
        // Odd ids of this kind get a second look in game kind 2012: id 7 uses the fish21_1 frames,
        // id 8 the pictures named by its record.
        if (nGameKind == 2012 && m_nFishKind == FISH_KIND_GROWING && m_nFishId % 2 == 1) {
            m_pMainSprite = make("fish21_1_000.png", start);
            pAnimate = pFactory->CreateFishAnimate("fish21_1", 6, 0.8f);
        } else {
            m_pMainSprite = make(pszSprName, start);
            pAnimate = pFactory->CreateFishAnimate(pszAnimName, wAnimCount, fAnimSpeed);
        }
        m_pSwimAnimation = pAnimate;
        if (m_pHaloSprite != nullptr) AddToOwner(m_pHaloSprite);
        m_pMainSprite->runAction(pAnimate);
        AddToOwner(m_pMainSprite);
        // The labels are children of the main sprite, so it has to exist by now.
        if (m_nFishKind == FISH_KIND_GROWING) CreateMultipleLabels();
        return;
    }

    for (int j = 0; j < PartCount(); ++j) {
        RemoveSprite(Body(j));
        Body(j) = make(pszSprName, start);
        CCAnimate* pAnimate = pFactory->CreateFishAnimate(pszAnimName, wAnimCount, fAnimSpeed);
        m_pSwimAnimation = pAnimate;
        AddToOwner(Dish(j));
        Body(j)->runAction(pAnimate);
        AddToOwner(Body(j));
    }
}

// The digits a multiple shows, most significant first: two for 0 to 99, all of them above,
// none for a negative value.
static int MultipleDigits(int m, int digits[FISH_MAX_MULTIPLE_DIGITS]) {
    if (m < 0) return 0;
    int n = 0;
    int reversed[FISH_MAX_MULTIPLE_DIGITS];
    // Digits come out lowest first and are turned round below: 305 is collected as 5, 0, 3 and
    // returned as 3, 0, 5. A 7 is padded to 7, 0 and returned as 0, 7; a 0 skips this loop and
    // becomes two zeros.
    for (int v = m; v > 0 && n < FISH_MAX_MULTIPLE_DIGITS; v /= 10) reversed[n++] = v % 10;
    while (n < 2) reversed[n++] = 0;
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    return n;
}

void Fish::CreateMultipleLabels() {
    for (int i = 0; i < m_nMultipleDigits; ++i) {
        if (m_pMultipleLabel[i] != nullptr) m_pMultipleLabel[i]->removeFromParentAndCleanup(true);
        m_pMultipleLabel[i] = nullptr;
    }
    // Zeroed before the early return, so that the count matches the cleared slots even when there
    // is no main sprite to label.
    m_nMultipleDigits = 0;
    if (m_pMainSprite == nullptr) return;
    int digits[FISH_MAX_MULTIPLE_DIGITS];
    const int nCount = MultipleDigits(m_nFishMultiple, digits);
    // The last digit stands at 180, the others 20 apart to its left (160, 180 for two digits;
    // 140, 160, 180 for three).
    for (int i = 0; i < nCount; ++i) {
        char szDigit[16];
        std::snprintf(szDigit, sizeof(szDigit), "%d", digits[i]);
        CCLabelTTF* pLabel = CCLabelTTF::create(szDigit, "Arial", 40);
        pLabel->setColor(ccc3(252, 255, 0));
        pLabel->setPosition(CCPoint(180.0f - 20.0f * (nCount - 1 - i), 250));
        m_pMainSprite->addChild(pLabel);
        // A plain pointer without a retain: the main sprite owns the label. This is why
        // RemoveSprites clears the array before it removes that sprite.
        m_pMultipleLabel[i] = pLabel;
    }
    m_nMultipleDigits = nCount;
}

// Runs in a fixed order: status, wait or step, placing, spin, rotation, labels, flash. A dying
// fish returns early, so it stays where it was caught, and a flash that is still running cannot
// turn its grey back to white.
void Fish::UpdatePosition(bool bFrozen) {
    const int nStatus = GetStatus();
    if (nStatus == FISH_NOT_READY || nStatus == FISH_GONE) return;
    if (nStatus == FISH_DYING) {
        // With FISH_DEATH_FRAMES at 30, the first frame leaves 29 and the thirtieth reaches 0 and
        // marks the fish gone.
        if (--m_nDeathCountdown <= 0) {
            m_nDeathCountdown = 0;
            SetStatus(FISH_GONE);
        }
        return;
    }
    const int nPoints = static_cast<int>(m_vecTracePoints.size());
    if (nPoints == 0) return;

    // The wait is tested before the frozen flag, so it runs down even while the fish are frozen.
    // With SetStay(100, 3) the fish steps onto point 100, is held there for three more frames, and
    // moves to 101 on the fourth. The index is checked for being non-negative before the cast,
    // which would turn a negative one into a huge number.
    if (m_nStayLength > 0 && m_nTraceIndex >= 0 && static_cast<std::uint64_t>(m_nTraceIndex) == m_nStayIndex &&
        m_nStayCounter < m_nStayLength) {
        if (++m_nStayCounter >= m_nStayLength) SetStay(0, 0);
    } else if (m_nTraceIndex + 1 >= nPoints || m_nTraceIndex < 0) {
        // A fish that already stands on the last point is gone on the next frame, frozen or not.
        // The index is set to the last point because the code below still places the sprites once
        // more.
        SetStatus(FISH_GONE);
        m_nTraceIndex = nPoints - 1;
    } else if (!bFrozen) {
        ++m_nTraceIndex;
        if (m_nTraceIndex >= nPoints) {
            SetStatus(FISH_GONE);
            m_nTraceIndex = nPoints - 1;
        }
    }

    const TracePoint& point = m_vecTracePoints[m_nTraceIndex];
    const CCPoint pos(point.x, point.y);
    if (m_pMainSprite != nullptr) m_pMainSprite->setPosition(pos);
    if (m_pHaloSprite != nullptr) m_pHaloSprite->setPosition(pos);
    const int nParts = PartCount();
    const int* pOffsets = IsSmallGroup() ? kSmallGroupOffset : kLargeGroupOffset;
    for (int j = 0; j < nParts; ++j) {
        // Each copy takes a point of the same path, so a group bends with the curve. Indexes
        // outside the path stop at its ends: at index 10 an offset of -35 gives -25 and becomes 0;
        // at index 180 of 200 points an offset of 35 gives 215 and becomes 199. Copies therefore
        // sit on one point near the start and the end.
        int k = m_nTraceIndex + pOffsets[j];
        if (k <= 0) k = 0;
        if (k >= nPoints) k = nPoints - 1;
        const CCPoint at(m_vecTracePoints[k].x, m_vecTracePoints[k].y);
        if (Dish(j) != nullptr) Dish(j)->setPosition(at);
        if (Body(j) != nullptr) Body(j)->setPosition(at);
    }

    if (m_bSpinOn) {
        if (m_pHaloSprite != nullptr) m_pHaloSprite->setRotation(static_cast<float>(m_nSpinAngle));
        for (int j = 0; j < nParts; ++j)
            if (Dish(j) != nullptr) Dish(j)->setRotation(static_cast<float>(m_nSpinAngle));
        // The angle runs 0, 5, up to 360; the next step gives 365 and starts again at 0.
        m_nSpinAngle += kSpinStep;
        if (m_nSpinAngle > 360) m_nSpinAngle = 0;
    }

    // The path angle is in radians and counted the other way from cocos2d's clockwise degrees,
    // hence the minus: pi/2 becomes -90. Every copy of a group takes the leader's angle, not that
    // of its own point.
    const float fRotation = static_cast<float>(-(point.angle / kPi) * 180.0);
    if (m_pMainSprite != nullptr) m_pMainSprite->setRotation(fRotation);
    for (int j = 0; j < nParts; ++j)
        if (Body(j) != nullptr) Body(j)->setRotation(fRotation);
    UpdateMultipleLabel(point.x, point.y, point.angle);

    // The count drops first and is tested afterwards, so a countdown of 1 ends in this same frame.
    // White is the neutral tint and restores the picture's own colours.
    if (m_bFlashOn && m_nFlashCountdown > 0) --m_nFlashCountdown;
    if (m_bFlashOn && m_nFlashCountdown <= 0) {
        m_bFlashOn = false;
        SetColorAll(ccc3(255, 255, 255));
    }
}

// Rewrites the text of the existing labels while the number of digits stays the same. Going from
// 99 to 100 needs a third label and moves the others, so the whole row is rebuilt.
void Fish::UpdateMultipleLabel(float x, float y, float angle) {
    if (m_nFishKind != FISH_KIND_GROWING) return;
    int digits[FISH_MAX_MULTIPLE_DIGITS];
    const int nCount = MultipleDigits(m_nFishMultiple, digits);
    // A multiple that grew by a digit shows it: the labels are made anew.
    if (nCount != m_nMultipleDigits) {
        CreateMultipleLabels();
        return;
    }
    for (int i = 0; i < nCount; ++i) {
        if (m_pMultipleLabel[i] == nullptr) continue;
        char szDigit[16];
        std::snprintf(szDigit, sizeof(szDigit), "%d", digits[i]);
        m_pMultipleLabel[i]->setString(szDigit);
    }
}

void Fish::SetColorAll(const ccColor3B& color) {
    if (m_pHaloSprite != nullptr) m_pHaloSprite->setColor(color);
    if (m_pMainSprite != nullptr) m_pMainSprite->setColor(color);
    for (int j = 0; j < PartCount(); ++j) {
        if (Body(j) != nullptr) Body(j)->setColor(color);
        if (Dish(j) != nullptr) Dish(j)->setColor(color);
    }
}

// For a group this is the place of copy 0, which rides at the leader's index; a fish without
// sprites reports (0, 0).
CCPoint Fish::GetPosition() const {
    CCSprite* pSprite = m_pMainSprite;
    if (m_nFishKind >= 24 && m_nFishKind <= 26 && m_pSmallBody[0] != nullptr) pSprite = m_pSmallBody[0];
    if (m_nFishKind >= 27 && m_nFishKind <= 29 && m_pLargeBody[0] != nullptr) pSprite = m_pLargeBody[0];
    return pSprite != nullptr ? pSprite->getPosition() : CCPoint(0, 0);
}

float Fish::GetRotation() const {
    CCSprite* pSprite = m_pMainSprite;
    if (m_nFishKind >= 24 && m_nFishKind <= 26 && m_pSmallBody[0] != nullptr) pSprite = m_pSmallBody[0];
    if (m_nFishKind >= 27 && m_nFishKind <= 29 && m_pLargeBody[0] != nullptr) pSprite = m_pLargeBody[0];
    return pSprite != nullptr ? pSprite->getRotation() : 0.0f;
}

// Rebuilds the four corners from the sprite's current position and rotation. The centre and the
// half sizes are cut to whole numbers, so a width of 75 gives a half of 37 and a box 74 wide. For
// a group the box surrounds copy 0 alone.
void Fish::UpdateBoundingBox() {
    const CCPoint pos = GetPosition();
    const float cx = static_cast<float>(static_cast<int>(pos.x));
    const float cy = static_cast<float>(static_cast<int>(pos.y));
    const float theta = static_cast<float>((GetRotation() / 180.0f) * kPi);
    const float hw = static_cast<float>(static_cast<int>(m_fBoundingWidth / 2.0f));
    const float hh = static_cast<float>(static_cast<int>(m_fBoundingHeight / 2.0f));
    CRotatedRect rect;
    rect.Set(2.0f * hw, 2.0f * hh, cx, cy, theta);
    for (int k = 0; k < 4; ++k) m_ptCorner[k] = rect.Corner(k);
}

// Takes the cross product of the point with each edge; the point is inside when no two edges
// disagree in sign, so either winding works and points on an edge count as inside. For a square
// from (0,0) to (10,10), the point (5,5) gives -50 four times, while (15,5) gives both signs. The
// corners must follow one another round the box, and UpdateBoundingBox must have run: with four
// equal corners every product is 0 and any point passes.
bool Fish::ContainsPoint(float x, float y) const {
    int positive = 0;
    int negative = 0;
    for (int i = 0, j = 3; i < 4; j = i++) {
        const CCPoint& pi = m_ptCorner[i];
        const CCPoint& pj = m_ptCorner[j];
        const float c = (x - pj.x) * (pi.y - pj.y) - (y - pj.y) * (pi.x - pj.x);
        if (c > 0.0f) ++positive;
        if (c < 0.0f) ++negative;
    }
    return positive == 0 || negative == 0;
}

// Copies the slots as they are: entries are null before CreateSprite, and the caller gets no
// reference of its own.
std::vector<CCSprite*> Fish::GetBodies() const {
    std::vector<CCSprite*> out;
    if (m_nFishKind >= 24 && m_nFishKind <= 26) out.assign(m_pSmallBody, m_pSmallBody + 3);
    if (m_nFishKind >= 27 && m_nFishKind <= 29) out.assign(m_pLargeBody, m_pLargeBody + 4);
    return out;
}

std::vector<CCSprite*> Fish::GetDishes() const {
    std::vector<CCSprite*> out;
    if (m_nFishKind >= 24 && m_nFishKind <= 26) out.assign(m_pSmallDish, m_pSmallDish + 3);
    if (m_nFishKind >= 27 && m_nFishKind <= 29) out.assign(m_pLargeDish, m_pLargeDish + 4);
    return out;
}

void Fish::RemoveSprites() {
    std::memset(m_pMultipleLabel, 0, sizeof(m_pMultipleLabel));  // they leave with the main sprite
    m_nMultipleDigits = 0;
    RemoveSprite(m_pMainSprite);
    RemoveSprite(m_pHaloSprite);
    // Both group sizes are walked whatever the kind; slots the fish never used are null and are
    // skipped.
    for (int j = 0; j < 3; ++j) {
        RemoveSprite(m_pSmallDish[j]);
        RemoveSprite(m_pSmallBody[j]);
    }
    for (int j = 0; j < 4; ++j) {
        RemoveSprite(m_pLargeDish[j]);
        RemoveSprite(m_pLargeBody[j]);
    }
}

void Fish::ShowCatchParticles() {
    if (m_pOwner == nullptr) return;
    if (m_pOwner->getChildByTag(FISH_CATCH_PARTICLES_TAG) != nullptr)
        m_pOwner->removeChildByTag(FISH_CATCH_PARTICLES_TAG, true);
    CCParticleSystemQuad* pParticles = CCParticleSystemQuad::create("Common/point_blue.plist");
    if (pParticles == nullptr) return;
    pParticles->setPosition(GetPosition());
    pParticles->setAutoRemoveOnFinish(true);
    // The burst belongs to the owner, not to the fish, so it plays on after the fish's sprites are
    // removed.
    m_pOwner->addChild(pParticles, 1000, FISH_CATCH_PARTICLES_TAG);
}

// Only the bodies turn grey; a halo or plates keep their colour. The colour and the countdown are
// set before the owner is checked, so a fish without an owner still runs through to FISH_GONE.
void Fish::PlayDeath(WORD chair, long long score) {
    SetStatus(FISH_DYING);
    const ccColor3B grey = ccc3(80, 80, 80);
    if (PartCount() == 0) {
        if (m_pMainSprite != nullptr) m_pMainSprite->setColor(grey);
    } else {
        for (int j = 0; j < PartCount(); ++j)
            if (Body(j) != nullptr) Body(j)->setColor(grey);
    }
    m_nDeathCountdown = FISH_DEATH_FRAMES;
    if (m_pOwner == nullptr) return;
    m_pOwner->PlayGameEffect("catch");
    m_pOwner->PlayFishDeathSound(m_nFishKind);

    TracePoint at;
    lkpy_CoinManager* pCoins = lkpy_CoinManager::peekInstance();
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::peekInstance();
    // Coins need a start point on the path; when either manager or that point is unavailable, the
    // death goes on without them.
    if (pCoins != nullptr && pSeats != nullptr && lkpy_FishManager::CurrentTracePoint(this, at))
        pCoins->AddCoins(at, pSeats->GetCannonPos(chair), chair, score);

    // Kind 16 ends with its sounds and coins, kind 17 and up go on here. Game kind 2010 leaves out
    // the particle burst but keeps the explosion and the shake.
    if (m_nFishKind >= FISH_KIND_BIG) {
        if (m_pOwner->GetKindID() != 2010) ShowCatchParticles();
        m_pOwner->PlayExplodeEffect(GetPosition(), m_nFishKind);
        m_pOwner->StartShake();
        m_pOwner->PlayGameEffect("superarm");
    }
}
