/*
 * Shows score plates for up to eight chairs, held in parallel arrays indexed by chair, where a
 * non-zero score marks a slot in use. ShowBingo empties the chair's slot, then fills it with an
 * animated sprite whose children are the score digits. Update ages the slots and fades the old
 * ones until RemovePlate empties them, while UpdatePositions moves the plates to follow the cannon
 * positions kept by the seat manager. The owner should be set before ShowBingo, since without one
 * a plate gets no parent and no sound plays.
 */
#include "lkpy_BingoManager.h"

#include <cstdio>
#include <vector>

#include "lkpy_AnimationFactory.h"
#include "lkpy_GameManager.h"
#include "lkpy_UserInfo.h"

using namespace cocos2d;

namespace {

lkpy_BingoManager* s_pBingoManager = nullptr;

const double kPi = 3.14159265358979323846;
const int kPlateFrames = 9;
// The factory gives a frame a tenth of this, 0.08 seconds, so the nine pictures take 0.72 seconds
// per round.
const float kPlateAnimDelay = 0.8f;
const float kPlateScale = 0.55f;
const float kDigitScale = 0.6f;
const float kDigitPitch = 40.0f;
const float kDigitBaseX = 120.0f;
const float kDigitY = 120.0f;
const float kPlateDistance = 120.0f;
const GLubyte kFadeStep = 10;
const GLubyte kFadeEnd = 15;

// Each chair's plate faces its side of the table, as its cannon does.
const double kChairRotation[BINGO_CHAIR_COUNT] = {kPi, kPi, kPi, -kPi / 2, 0, 0, 0, kPi / 2};

}  // namespace

lkpy_BingoManager* lkpy_BingoManager::getInstance() {
    if (s_pBingoManager == nullptr) s_pBingoManager = new lkpy_BingoManager();
    return s_pBingoManager;
}

lkpy_BingoManager* lkpy_BingoManager::peekInstance() { return s_pBingoManager; }

void lkpy_BingoManager::destroyInstance() {
    delete s_pBingoManager;
    s_pBingoManager = nullptr;
}

lkpy_BingoManager::lkpy_BingoManager() : m_pOwner(nullptr) {
    for (int i = 0; i < BINGO_CHAIR_COUNT; ++i) {
        m_pAnimate[i] = nullptr;
        m_pPlate[i] = nullptr;
        m_fTimer[i] = 0.0f;
        m_lScore[i] = 0;
    }
}

lkpy_BingoManager::~lkpy_BingoManager() {
    for (int i = 0; i < BINGO_CHAIR_COUNT; ++i) RemovePlate(i);
}

bool lkpy_BingoManager::SetOwner(lkpy_GameManager* pOwner) {
    m_pOwner = pOwner;
    return true;
}

void lkpy_BingoManager::RemovePlate(int chair) {
    if (m_pPlate[chair] != nullptr) {
        // Cleanup stops the running animation. The manager's own reference keeps the sprite alive
        // until the release that follows, and the cleared pointers make a second call harmless.
        m_pPlate[chair]->removeFromParentAndCleanup(true);
        m_pPlate[chair]->release();
        m_pPlate[chair] = nullptr;
    }
    if (m_pAnimate[chair] != nullptr) {
        m_pAnimate[chair]->release();
        m_pAnimate[chair] = nullptr;
    }
    m_lScore[chair] = 0;
    m_fTimer[chair] = 0.0f;
}

void lkpy_BingoManager::ShowBingo(WORD chair, long long score) {
    // Zero is the mark of an empty slot, so a plate with that score would not be aged or placed.
    if (chair >= BINGO_CHAIR_COUNT || score <= 0) return;
    // The old plate must go first, or its retained pointers would be overwritten and never
    // released.
    RemovePlate(chair);

    CCAnimate* pAnimate = lkpy_AnimationFactory::getInstance()->CreateBingoAnimate("bingo", kPlateFrames,
                                                                                   kPlateAnimDelay);
    pAnimate->retain();
    m_pAnimate[chair] = pAnimate;
    CCSprite* pPlate = CCSprite::create();
    pPlate->retain();
    m_pPlate[chair] = pPlate;
    pPlate->setScale(kPlateScale);
    pPlate->setCascadeOpacityEnabled(true);  // the digits fade with their plate
    pPlate->runAction(pAnimate);
    // No position is set here: the plate stands at the owner's origin until UpdatePositions runs.
    if (m_pOwner != nullptr) m_pOwner->addChild(pPlate, BINGO_PLATE_ZORDER);

    m_lScore[chair] = score;
    pPlate->setOpacity(255);
    m_fTimer[chair] = 0.0f;
    if (m_pOwner != nullptr) m_pOwner->PlayGameEffect("bingo");

    // Every decimal digit, most significant first: a score of any size asks only for the ten
    // digit frames there are.
    std::vector<int> digits;
    // Digits come off the low end and are inserted in front: 1250 yields 0, 5, 2, 1 and ends as 1,
    // 2, 5, 0.
    for (long long v = score; v > 0; v /= 10) digits.insert(digits.begin(), static_cast<int>(v % 10));
    const int n = static_cast<int>(digits.size());
    // Four digits give -50, which puts them at x 70, 110, 150 and 190 in the plate's own
    // coordinates; the plate's 0.55 scale then shrinks the 40 pitch to 22.
    const int x0 = static_cast<int>(-12.5 * n);  // truncated towards zero
    for (int k = 0; k < n; ++k) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "bingo_num_%d.png", digits[k]);
        CCSprite* pDigit = CCSprite::createWithSpriteFrameName(szName);
        pDigit->setPosition(CCPoint(static_cast<float>(x0) + kDigitPitch * k + kDigitBaseX, kDigitY));
        pDigit->setScale(kDigitScale);
        pPlate->addChild(pDigit);
    }
}

void lkpy_BingoManager::Update(float dt) {
    for (int i = 0; i < BINGO_CHAIR_COUNT; ++i) {
        if (m_lScore[i] == 0) continue;
        m_fTimer[i] += dt;
        if (m_fTimer[i] < BINGO_SHOW_SECONDS || m_pPlate[i] == nullptr) continue;
        const GLubyte o = m_pPlate[i]->getOpacity();
        // From 255 the opacity takes 24 steps down to 15, and the next call removes the plate.
        // Stopping at 15 also keeps the unsigned byte from wrapping below zero.
        if (o > kFadeEnd)
            m_pPlate[i]->setOpacity(o - kFadeStep);
        else
            RemovePlate(i);
    }
}

void lkpy_BingoManager::UpdatePositions() {
    for (int i = 0; i < BINGO_CHAIR_COUNT; ++i) {
        if (m_lScore[i] == 0 || m_pPlate[i] == nullptr) continue;
        m_pPlate[i]->setPosition(GetBingoPos(static_cast<WORD>(i)));
        m_pPlate[i]->setRotation(PlateRotation(static_cast<WORD>(i)));
    }
}

CCPoint lkpy_BingoManager::GetBingoPos(WORD chair) const {
    const lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::peekInstance();
    // The chair is checked before it reaches the seat manager; without a manager the plate is
    // placed relative to (0, 0).
    const CCPoint cannon = chair < BINGO_CHAIR_COUNT && pSeats != nullptr ? pSeats->GetCannonPos(chair) : CCPoint(0, 0);
    return PlatePosition(chair, cannon);
}

CCPoint lkpy_BingoManager::PlatePosition(WORD chair, const CCPoint& cannon) {
    // With y upwards, chairs 0 to 2 move the plate down, 3 to the left, 7 to the right and the
    // others up. A cannon at (640, 700) on chair 1 gives (640, 580).
    switch (chair) {
    case 0:
    case 1:
    case 2: return CCPoint(cannon.x, cannon.y - kPlateDistance);
    case 3: return CCPoint(cannon.x - kPlateDistance, cannon.y);
    case 7: return CCPoint(cannon.x + kPlateDistance, cannon.y);
    default: return CCPoint(cannon.x, cannon.y + kPlateDistance);
    }
}

float lkpy_BingoManager::PlateRotation(WORD chair) {
    if (chair >= BINGO_CHAIR_COUNT) return 0.0f;
    // Gives 180 for chairs 0 to 2, -90 for 3, 0 for 4 to 6 and 90 for 7.
    return static_cast<float>(kChairRotation[chair] / kPi * 180.0);
}
