// The fish tank behind the turntable: a 663 x 406 window (a clipping node whose stencil is the
// tank picture) with the picture, an animated water overlay, and fish of five kinds that swim
// through it on random cubic Bezier paths, alone, in formations of four or seven, or in trains
// that follow one path one after another. Decoration only: no input, no protocol.
#pragma once

#include <vector>

#include "cocos2d.h"

// A Bezier move (absolute points) that also turns the fish to face along its curve.
class CCFishAction : public cocos2d::CCBezierTo {
public:
    static CCFishAction* create(const cocos2d::ccBezierConfig& config, float fDuration);
    bool initWithDuration(float fDuration, const cocos2d::ccBezierConfig& config);
    void startWithTarget(cocos2d::CCNode* pTarget) override;
    void update(float t) override;
    cocos2d::CCObject* copyWithZone(cocos2d::CCZone* pZone) override;

    static float BezierAt(float a, float b, float c, float d, float t);
    static float BezierSlopeAt(float a, float b, float c, float d, float t);
    // start plus the curve of the configuration taken relative to the start, at t.
    static cocos2d::CCPoint BezierPositionAt(const cocos2d::CCPoint& start, const cocos2d::ccBezierConfig& config,
                                             float t);
};

// One queued train of fish.
struct tagFishTrain {
    cocos2d::ccBezierConfig config;
    cocos2d::CCPoint start;
    int nKind;
    int nLeft;
    float fInterval;
    float fElapsed;
    float fDuration;
};

class JSYSGameFishScene : public cocos2d::CCNode {
public:
    static const int kKindCount = 5;
    static const int kPathTypes = 6;
    static const int kMaxTrains = 3;

    static JSYSGameFishScene* create();
    ~JSYSGameFishScene() override;
    bool init() override;

    // Starts the spawning and train timers (the view calls it once it has added the tank).
    void StartSchedules();
    // Index 1 and 2 show the second and third picture, any other the first.
    void SetBackground(int nIndex);

    void LoadFishAnimations();
    // A fish of the kind playing its animation; null when the kind has no animation.
    cocos2d::CCSprite* CreateFish(int nIndex);
    cocos2d::CCAnimation* GetFishAnimation(int nIndex);
    void HideNode(cocos2d::CCNode* pNode);
    void SpawnGroup(int nKind, int nFormation, int nPathType, float fDuration);
    // A random path of the type (0..5): start point and absolute configuration; false for any
    // other type.
    bool MakePath(int nPathType, cocos2d::CCPoint* pStart, cocos2d::ccBezierConfig* pConfig);
    void QueueTrain(int nKind, int nPathType, float fDuration, int nCount);
    void OnFishPathEnd(cocos2d::CCNode* pNode);
    void SpawnSmallFish(float dt);
    void SpawnBigFish(float dt);
    void UpdateTrains(float dt);

    cocos2d::CCClippingNode* GetClip() const { return m_pClip; }
    cocos2d::CCSprite* GetBackground() const { return m_pBackground; }
    const std::vector<tagFishTrain>& GetTrains() const { return m_vecTrains; }

private:
    JSYSGameFishScene() = default;
    // Starts a fish at the start point on its path, followed by its removal, inside the picture.
    void LaunchFish(cocos2d::CCSprite* pFish, const cocos2d::CCPoint& start, const cocos2d::ccBezierConfig& config,
                    float fDuration);

    cocos2d::CCClippingNode* m_pClip = nullptr;
    cocos2d::CCSprite* m_pBackground = nullptr;
    cocos2d::CCSprite* m_pWater = nullptr;
    std::vector<tagFishTrain> m_vecTrains;
};
