/*
 * Runs a fish tank: sprites swim along randomised Bezier curves over a background and are removed
 * at the end of their path. init registers the frames and animations that every later call looks
 * up by name, and StartSchedules then starts the timers. A spawn timer picks a kind and a path and
 * calls SpawnGroup, or QueueTrain for a line of fish that UpdateTrains releases one by one. Both
 * ways end in LaunchFish, whose CCFishAction moves and turns the fish until OnFishPathEnd removes
 * it.
 */
#include "JSYSGameFishScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

USING_NS_CC;

namespace {

// The kind index used everywhere else points into this table and the next one together: index 2 is
// fish14 with 8 frames, fish14_000.png to fish14_007.png.
const int kFishNumber[JSYSGameFishScene::kKindCount] = {3, 4, 14, 12, 15};
const int kFishFrames[JSYSGameFishScene::kKindCount] = {6, 7, 8, 8, 9};
const char* const kBackFiles[3] = {"JSYS/fish_back_1.jpg", "JSYS/fish_back_2.jpg", "JSYS/fish_back_3.jpg"};
const char* const kBackFrames[3] = {"fish_back_1.jpg", "fish_back_2.jpg", "fish_back_3.jpg"};
const float kTankWidth = 663.0f;
const float kTankHeight = 406.0f;

// Formation places in units of the sprite's own size. These four form a block of two by two with
// centres one sprite apart; the seven below are a row of three with two above and two below.
const CCPoint kFour[4] = {CCPoint(0.5f, 0.5f), CCPoint(0.5f, -0.5f), CCPoint(-0.5f, 0.5f), CCPoint(-0.5f, -0.5f)};
const CCPoint kSeven[7] = {CCPoint(1, 0),     CCPoint(0, 0),        CCPoint(-1, 0),      CCPoint(0.5f, 1),
                           CCPoint(-0.5f, 1), CCPoint(0.5f, -1),    CCPoint(-0.5f, -1)};

// rand() as a fraction of 2^31 in [0, 1), and as [-1, 1).
float U() { return static_cast<float>(std::rand() / 2147483648.0); }
float R() { return 2.0f * U() - 1.0f; }

std::string FishFrame(int nIndex, int nFrame) {
    char szName[32];
    // The two zeros are fixed text, so the name has three digits only for frames 0 to 9.
    std::snprintf(szName, sizeof(szName), "fish%d_00%d.png", kFishNumber[nIndex], nFrame);
    return szName;
}

std::string FishAnimationName(int nIndex) {
    char szName[16];
    std::snprintf(szName, sizeof(szName), "fish%d", kFishNumber[nIndex]);
    return szName;
}

// Moves the three absolute points of a curve. The caller has to move the start by the same offset,
// or the curve changes its shape.
ccBezierConfig Shifted(const ccBezierConfig& config, const CCPoint& o) {
    ccBezierConfig out = config;
    out.endPosition = out.endPosition + o;
    out.controlPoint_1 = out.controlPoint_1 + o;
    out.controlPoint_2 = out.controlPoint_2 + o;
    return out;
}

}  // namespace

// ---- the fish action ----------------------------------------------------------------------------

CCFishAction* CCFishAction::create(const ccBezierConfig& config, float fDuration) {
    CCFishAction* pAction = new CCFishAction();
    pAction->initWithDuration(fDuration, config);
    pAction->autorelease();
    return pAction;
}

bool CCFishAction::initWithDuration(float fDuration, const ccBezierConfig& config) {
    return CCBezierTo::initWithDuration(fDuration, config);
}

// The base class turns the absolute points in m_sToConfig into m_sConfig, relative to where the
// target stands at that moment. update relies on this, so the fish must be at its start before the
// action begins.
void CCFishAction::startWithTarget(CCNode* pTarget) { CCBezierTo::startWithTarget(pTarget); }

// Cubic Bezier for one coordinate: a at t = 0, d at t = 1, and (a + 3b + 3c + d) / 8 halfway. With
// 0, 0, 100, 100 the halfway value is 50.
float CCFishAction::BezierAt(float a, float b, float c, float d, float t) {
    const float s = 1 - t;
    return s * s * s * a + 3 * t * s * s * b + 3 * t * t * s * c + t * t * t * d;
}

// The derivative of BezierAt by t. update uses it for the direction alone, so it is not scaled by
// the duration.
float CCFishAction::BezierSlopeAt(float a, float b, float c, float d, float t) {
    const float s = 1 - t;
    return 3 * s * s * (b - a) + 6 * s * t * (c - b) + 3 * t * t * (d - c);
}

CCPoint CCFishAction::BezierPositionAt(const CCPoint& start, const ccBezierConfig& config, float t) {
    // The curve relative to its first point, so that the spacing of a train is measured along
    // the path the fish really swim.
    const CCPoint c1 = config.controlPoint_1 - start, c2 = config.controlPoint_2 - start, e = config.endPosition - start;
    return start + CCPoint(BezierAt(0, c1.x, c2.x, e.x, t), BezierAt(0, c1.y, c2.y, e.y, t));
}

// Places the fish at its start plus the relative curve point, then turns it along the slope of the
// curve.
void CCFishAction::update(float t) {
    if (m_pTarget == nullptr) return;
    if (t > 1) t = 1;
    const ccBezierConfig& c = m_sConfig;
    const float x = BezierAt(0, c.controlPoint_1.x, c.controlPoint_2.x, c.endPosition.x, t);
    const float y = BezierAt(0, c.controlPoint_1.y, c.controlPoint_2.y, c.endPosition.y, t);
    // Stacking: a move that something else gave the fish since the last update is kept.
    const CCPoint diff = m_pTarget->getPosition() - m_previousPosition;
    // If something else pushed the fish 5 to the right, diff is (5, 0), and the rest of the path
    // runs 5 further right.
    m_startPosition = m_startPosition + diff;
    const CCPoint now = m_startPosition + CCPoint(x, y);
    m_pTarget->setPosition(now);
    m_previousPosition = now;
    const float dx = BezierSlopeAt(0, c.controlPoint_1.x, c.controlPoint_2.x, c.endPosition.x, t);
    const float dy = BezierSlopeAt(0, c.controlPoint_1.y, c.controlPoint_2.y, c.endPosition.y, t);
    // The slope is zero where control points coincide; the fish then gets angle 0.
    const float fAngle = dx == 0 && dy == 0 ? 0.0f : std::atan2(dy, dx);
    // Turns counterclockwise radians into cocos2d's clockwise degrees, a full turn added. Swimming
    // right gives 360, which leaves the picture as drawn; swimming straight up gives 270, the same
    // as -90.
    m_pTarget->setRotation((6.2831855f - fAngle) * 57.29578f);
}

// Copies from m_sToConfig, the absolute points, because m_sConfig is relative to a start that the
// copy may not share. As cocos2d copies do, the result belongs to the caller and is not
// autoreleased.
CCObject* CCFishAction::copyWithZone(CCZone* pZone) {
    CCFishAction* pCopy = new CCFishAction();
    pCopy->initWithDuration(m_fDuration, m_sToConfig);
    return pCopy;
}

// ---- the tank -----------------------------------------------------------------------------------

JSYSGameFishScene* JSYSGameFishScene::create() {
    JSYSGameFishScene* pScene = new JSYSGameFishScene();
    if (!pScene->init()) {
        delete pScene;
        return nullptr;
    }
    pScene->autorelease();
    return pScene;
}

JSYSGameFishScene::~JSYSGameFishScene() {}

bool JSYSGameFishScene::init() {
    if (!CCNode::init()) return false;
    CCSpriteFrameCache* pFrames = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (int i = 0; i < 3; ++i) {
        // The frames have to be in the cache before the stencil and the background below are
        // created by frame name.
        if (CCSpriteFrame* pFrame = CCSpriteFrame::create(kBackFiles[i], CCRect(0, 0, kTankWidth, kTankHeight)))
            pFrames->addSpriteFrame(pFrame, kBackFrames[i]);
    }
    CCSprite* pStencil = CCSprite::createWithSpriteFrameName(kBackFrames[0]);
    // Children show only where the stencil draws, so fish that start or end outside the background
    // picture are cut off at its edge.
    m_pClip = CCClippingNode::create(pStencil);
    addChild(m_pClip);
    m_pBackground = CCSprite::createWithSpriteFrameName(kBackFrames[0]);
    // An empty sprite stands in when the frame is missing, because the water and all the fish are
    // added to m_pBackground without a check.
    if (m_pBackground == nullptr) m_pBackground = CCSprite::create();
    m_pClip->addChild(m_pBackground);

    CCArray* pWaterFrames = CCArray::create();
    // The pictures run up and back down, so the loop has no jump; nine frames of 0.13 s make a
    // round of 1.17 s.
    for (int n : {1, 2, 3, 4, 5, 4, 3, 2, 1}) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "WATER_%d.png", n);
        if (CCSpriteFrame* pFrame = pFrames->spriteFrameByName(szName)) pWaterFrames->addObject(pFrame);
    }
    CCAnimation* pWater = CCAnimation::createWithSpriteFrames(pWaterFrames, 0.13f);
    CCAnimationCache::sharedAnimationCache()->addAnimation(pWater, "water");
    m_pWater = CCSprite::create();
    m_pWater->setAnchorPoint(CCPoint(0, 0));
    m_pWater->setPosition(CCPoint(0, 0));
    m_pWater->setScaleX(1.5f);
    m_pWater->setScaleY(1.2f);
    // With no water frame found, the sprite stays empty and no endless action is started.
    if (pWaterFrames->count() > 0) m_pWater->runAction(CCRepeatForever::create(CCAnimate::create(pWater)));
    // Water at z order 1 lies over the fish, which LaunchFish adds at 0.
    m_pBackground->addChild(m_pWater, 1);

    LoadFishAnimations();
    return true;
}

// Takes each kind's frames from the shared frame cache, so the fish pictures must be loaded before
// init runs.
void JSYSGameFishScene::LoadFishAnimations() {
    CCSpriteFrameCache* pFrames = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (int i = 0; i < kKindCount; ++i) {
        CCArray* pArray = CCArray::create();
        for (int f = 0; f < kFishFrames[i]; ++f)
            if (CCSpriteFrame* pFrame = pFrames->spriteFrameByName(FishFrame(i, f).c_str())) pArray->addObject(pFrame);
        // A kind with a missing frame gets no animation here. Without a cached one, CreateFish
        // returns null for that kind and the spawners pass over it.
        if (static_cast<int>(pArray->count()) != kFishFrames[i]) continue;
        CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::createWithSpriteFrames(pArray, 0.13f),
                                                               FishAnimationName(i).c_str());
    }
}

CCAnimation* JSYSGameFishScene::GetFishAnimation(int nIndex) {
    if (nIndex < 0 || nIndex >= kKindCount) return nullptr;
    return CCAnimationCache::sharedAnimationCache()->animationByName(FishAnimationName(nIndex).c_str());
}

CCSprite* JSYSGameFishScene::CreateFish(int nIndex) {
    CCAnimation* pAnimation = GetFishAnimation(nIndex);
    if (pAnimation == nullptr) return nullptr;
    CCSprite* pFish = CCSprite::createWithSpriteFrameName(FishFrame(nIndex, 0).c_str());
    if (pFish == nullptr) return nullptr;
    // Set before CCAnimate is created, which works out its duration from the loops. The shortest
    // animation, 6 frames of 0.13 s, then lasts 780 s, far beyond the 30 s of the slowest path, so
    // a fish never stops moving its fins on the way.
    pAnimation->setLoops(1000);
    pFish->runAction(CCAnimate::create(pAnimation));
    return pFish;
}

void JSYSGameFishScene::HideNode(CCNode* pNode) {
    if (pNode == nullptr) return;
    pNode->stopAllActions();
    pNode->setVisible(false);
}

// Kept apart from init: the tank shows its water but no fish until this is called. The short
// interval of UpdateTrains sets how finely the fish of a train can be timed.
void JSYSGameFishScene::StartSchedules() {
    schedule(schedule_selector(JSYSGameFishScene::SpawnSmallFish), 4.5f);
    schedule(schedule_selector(JSYSGameFishScene::SpawnBigFish), 10.0f);
    schedule(schedule_selector(JSYSGameFishScene::UpdateTrains), 0.05f);
}

void JSYSGameFishScene::SetBackground(int nIndex) {
    // Any index other than 1 or 2 selects the first picture.
    const int i = nIndex == 1 || nIndex == 2 ? nIndex : 0;
    if (CCSpriteFrame* pFrame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kBackFrames[i]))
        m_pBackground->setDisplayFrame(pFrame);
}

// Fills in a start and a curve in the background's coordinates, with a random variation on every
// call. For an unknown type it returns false and leaves both outputs untouched.
bool JSYSGameFishScene::MakePath(int nPathType, CCPoint* pStart, ccBezierConfig* pConfig) {
    if (nPathType < 0 || nPathType >= kPathTypes) return false;
    CCPoint p[4];
    switch (nPathType) {
        case 0: {
            p[0] = CCPoint(-180, 180), p[1] = CCPoint(120, 310), p[2] = CCPoint(465, 108), p[3] = CCPoint(830, 243);
            const float dy = 100 * R();
            // All four points move by the same amount, up to 100 up or down, so the curve keeps
            // its shape. Type 1 does the same sideways by up to 200.
            for (CCPoint& q : p) q.y += dy;
            break;
        }
        case 1: {
            p[0] = CCPoint(384, 490), p[1] = CCPoint(394, 244), p[2] = CCPoint(205, 161), p[3] = CCPoint(235, -100);
            const float dx = 200 * R();
            for (CCPoint& q : p) q.x += dx;
            break;
        }
        case 2:
            p[0] = CCPoint(760, 382);
            // From this type on the ends stay fixed and only the inner control points vary, which
            // changes the bend of the curve instead of its place.
            p[1].x = 61 + 20 * R(), p[1].y = 439 + 20 * R();
            p[2].x = -41 + 20 * R(), p[2].y = 26 + 20 * R();
            p[3] = CCPoint(130, -90);
            break;
        case 3:
            p[0] = CCPoint(780, -12);
            p[1].x = 186 + 50 * R(), p[1].y = 60 + 20 * R();
            p[2].x = 481 + 50 * R(), p[2].y = 402 + 20 * R();
            // Start and end are the same point, so the fish swims a loop and leaves where it came
            // in.
            p[3] = CCPoint(780, -12);
            break;
        case 4:
            p[0] = CCPoint(-10, -69);
            p[1].x = 303 + 20 * R(), p[1].y = 25 + 20 * R();
            p[2].x = 891 + 20 * R(), p[2].y = 344 + 20 * R();
            p[3] = CCPoint(-124, 412);
            break;
        default:
            p[0] = CCPoint(900, 393);
            p[1].x = 32 + 20 * R(), p[1].y = 483 + 20 * R();
            p[2].x = 110 + 20 * R(), p[2].y = -136 + 20 * R();
            p[3] = CCPoint(822, 85);
            break;
    }
    // Half of the paths are swum in reverse. Swapping the ends and also the two control points
    // gives exactly the same curve in the other direction.
    const bool bBackwards = R() < 0;
    *pStart = bBackwards ? p[3] : p[0];
    pConfig->controlPoint_1 = bBackwards ? p[2] : p[1];
    pConfig->controlPoint_2 = bBackwards ? p[1] : p[2];
    pConfig->endPosition = bBackwards ? p[0] : p[3];
    return true;
}

void JSYSGameFishScene::LaunchFish(CCSprite* pFish, const CCPoint& start, const ccBezierConfig& config,
                                   float fDuration) {
    // The position comes before the action because the curve is made relative to it. The fish is
    // not in a running scene yet, so its actions wait until it is added to the running background.
    pFish->setPosition(start);
    pFish->runAction(CCSequence::create(CCFishAction::create(config, fDuration),
                                        CCCallFuncN::create(this, callfuncN_selector(JSYSGameFishScene::OnFishPathEnd)),
                                        nullptr));
    m_pBackground->addChild(pFish, 0);
}

// Formation 1 is four fish, 2 is seven, and any other value a single one. The path is made once
// and shared, so the fish of a formation swim side by side along the same curve.
void JSYSGameFishScene::SpawnGroup(int nKind, int nFormation, int nPathType, float fDuration) {
    CCPoint start;
    ccBezierConfig config;
    if (!MakePath(nPathType, &start, &config)) return;
    const CCPoint* pOffsets = nFormation == 1 ? kFour : nFormation == 2 ? kSeven : nullptr;
    const int nCount = nFormation == 1 ? 4 : nFormation == 2 ? 7 : 0;
    if (pOffsets == nullptr) {
        if (CCSprite* pFish = CreateFish(nKind)) LaunchFish(pFish, start, config, fDuration);
        return;
    }
    for (int i = 0; i < nCount; ++i) {
        CCSprite* pFish = CreateFish(nKind);
        if (pFish == nullptr) return;  // the kind has no pictures: no formation of it
        const CCSize size = pFish->getContentSize();
        // Up to 30 of random offset each way keeps the formation from looking like a grid. For a
        // sprite 80 wide, a place of 0.5 and a jx of 12 give an offset of 52.
        const float jx = 30 * U(), jy = 30 * U();
        const CCPoint o(pOffsets[i].x * size.width + jx, pOffsets[i].y * size.height + jy);
        LaunchFish(pFish, start + o, Shifted(config, o), fDuration);
    }
}

void JSYSGameFishScene::QueueTrain(int nKind, int nPathType, float fDuration, int nCount) {
    if (nKind < 0 || nKind >= kKindCount) return;
    CCSpriteFrame* pFirst = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(FishFrame(nKind, 0).c_str());
    // Without a frame the width counts as 0 and the gap is 15 alone.
    const float w = pFirst != nullptr ? pFirst->getOriginalSize().width : 0.0f;
    const float fLimit = (w + 15) * (w + 15);
    tagFishTrain train;
    if (!MakePath(nPathType, &train.start, &train.config)) return;
    float t = 0;
    for (;;) {
        t += 0.05f;
        const CCPoint p = CCFishAction::BezierPositionAt(train.start, train.config, t);
        const float dx = p.x - train.start.x, dy = p.y - train.start.y;
        if (dx * dx + dy * dy >= fLimit || !(t < 1)) break;
    }
    train.nKind = nKind;
    train.nLeft = nCount;
    // A curve that never gets that far from its start ends the walk at t near 1, and the interval
    // is at most the whole duration.
    train.fInterval = t > 1 ? fDuration : t * fDuration;
    // Counting starts from 0, so the first fish also waits one interval.
    train.fElapsed = 0;
    train.fDuration = fDuration;
    m_vecTrains.push_back(train);
}

// Builds a new list and swaps it in, so trains can be dropped without erasing during the walk. A
// train that has sent its last fish stays for one more call and is then left out.
void JSYSGameFishScene::UpdateTrains(float dt) {
    if (m_vecTrains.empty()) return;
    std::vector<tagFishTrain> kept;
    for (tagFishTrain train : m_vecTrains) {
        if (train.nLeft <= 0) continue;
        train.fElapsed += dt;
        if (train.fElapsed >= train.fInterval) {
            if (CCSprite* pFish = CreateFish(train.nKind)) LaunchFish(pFish, train.start, train.config, train.fDuration);
            // Counts down even when no fish could be made, so a train of a kind without pictures
            // still comes to an end.
            --train.nLeft;
            train.fElapsed = 0;
        }
        kept.push_back(train);
    }
    m_vecTrains.swap(kept);
}

void JSYSGameFishScene::OnFishPathEnd(CCNode* pNode) {
    if (pNode == nullptr) return;
    if (CCArray* pChildren = pNode->getChildren()) {
        // The children's actions are stopped before the children are removed; removing the fish
        // itself then drops its parent's reference.
        for (unsigned int i = 0; i < pChildren->count(); ++i)
            HideNode(static_cast<CCNode*>(pChildren->objectAtIndex(i)));
        pNode->removeAllChildrenWithCleanup(true);
    }
    pNode->removeFromParentAndCleanup(true);
}

void JSYSGameFishScene::SpawnSmallFish(float dt) {
    const int nKind = std::rand() % 2;
    int nPathType = std::rand() % 2;
    // About four of five fish take types 0 or 1, the plain crossings; the rest take one of types 2
    // to 5.
    if (U() < 0.2f) nPathType = std::rand() % 4 + 2;
    const float fDuration = 10 + 10 * U();
    const float u = U();
    // About 70 in 100 calls send a single fish and 20 draw a formation, where a draw of 0 is again
    // a single fish. The remaining 10 queue a train of 2 to 5 fish, or send nothing when
    // kMaxTrains are already waiting.
    if (u <= 0.7f) {
        SpawnGroup(nKind, 0, nPathType, fDuration);
    } else if (u <= 0.9f) {
        SpawnGroup(nKind, std::rand() % 3, nPathType, fDuration);
    } else if (m_vecTrains.size() < static_cast<size_t>(kMaxTrains)) {
        QueueTrain(nKind, nPathType, fDuration, std::rand() % 4 + 2);
    }
}

// Uses kinds 2 to 4, one fish at a time and without trains. A path takes 20 to 30 s against 10 to
// 20 s for the small fish, so the big ones swim more slowly.
void JSYSGameFishScene::SpawnBigFish(float dt) {
    const int nKind = std::rand() % 3 + 2;
    int nPathType = std::rand() % 2;
    if (U() < 0.2f) nPathType = std::rand() % 4 + 2;
    SpawnGroup(nKind, 0, nPathType, 20 + 10 * U());
}
