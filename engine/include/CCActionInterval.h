// Actions that take time: moves, scales, rotations, fades, delays, composites, animations.
#pragma once
#include <cstdarg>
#include <vector>
#include "CCAction.h"
#include "CCArray.h"
#include "CCGeometry.h"

NS_CC_BEGIN

class CCAnimation;
class CCSpriteFrame;

// An action that runs for a duration. Its first step does not advance time: elapsed is 0
// on the first step, so an action of duration d finishes on the first frame at which the
// time since its first step reaches d. A duration of 0 finishes on the first step.
class CCActionInterval : public CCFiniteTimeAction {
public:
    static CCActionInterval* create(float d);
    bool initWithDuration(float d);

    float getElapsed() const { return (float)m_elapsed; }
    bool isDone() override;
    void step(float dt) override;
    void startWithTarget(CCNode* pTarget) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

protected:
    double m_elapsed = 0;
    bool m_bFirstTick = true;
};

// Runs actions one after the other. Nested as pairs; a sequence of one action works.
// The actions are retained, not copied: a finished action can be reused in a new sequence.
class CCSequence : public CCActionInterval {
public:
    ~CCSequence() override;
    // A null-terminated list.
    static CCSequence* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));
    static CCSequence* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    static CCSequence* create(CCArray* arrayOfActions);
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);
    bool initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_pActions[2] = {nullptr, nullptr};
    int m_last = -1;             // the action updated last (-1: none yet)
    bool m_bLastAtEnd = false;   // it has been given t = 1
};

// Runs actions at the same time; the shorter ones are padded with a delay.
class CCSpawn : public CCActionInterval {
public:
    ~CCSpawn() override;
    // A null-terminated list.
    static CCSpawn* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));
    static CCSpawn* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    static CCSpawn* create(CCArray* arrayOfActions);
    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);
    bool initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_pOne = nullptr;
    CCFiniteTimeAction* m_pTwo = nullptr;
    bool m_bAtEnd = false;
};

// Runs an action n times.
class CCRepeat : public CCActionInterval {
public:
    ~CCRepeat() override;
    static CCRepeat* create(CCFiniteTimeAction* pAction, unsigned int times);
    bool initWithAction(CCFiniteTimeAction* pAction, unsigned int times);

    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
    CCFiniteTimeAction* getInnerAction() { return m_pInnerAction; }

protected:
    unsigned int m_uTimes = 0;
    unsigned int m_uTotal = 0;  // runs completed
    CCFiniteTimeAction* m_pInnerAction = nullptr;
};

// Runs an action again and again; never done.
class CCRepeatForever : public CCActionInterval {
public:
    ~CCRepeatForever() override;
    static CCRepeatForever* create(CCActionInterval* pAction);
    bool initWithAction(CCActionInterval* pAction);

    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() override { return false; }
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
    CCActionInterval* getInnerAction() { return m_pInnerAction; }

protected:
    CCActionInterval* m_pInnerAction = nullptr;
};

class CCMoveBy : public CCActionInterval {
public:
    static CCMoveBy* create(float duration, const CCPoint& deltaPosition);
    bool initWithDuration(float duration, const CCPoint& deltaPosition);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

protected:
    CCPoint m_positionDelta;
    CCPoint m_startPosition;
    CCPoint m_previousPosition;
};

class CCMoveTo : public CCMoveBy {
public:
    static CCMoveTo* create(float duration, const CCPoint& position);
    bool initWithDuration(float duration, const CCPoint& position);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override { return nullptr; }

protected:
    CCPoint m_endPosition;
};

// Moves along a cubic Bezier curve whose points are relative to the start position.
class CCBezierBy : public CCActionInterval {
public:
    static CCBezierBy* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

protected:
    ccBezierConfig m_sConfig;  // relative to m_startPosition
    CCPoint m_startPosition;
    CCPoint m_previousPosition;
};

// Moves along a cubic Bezier curve given in absolute points; startWithTarget turns them
// into the relative configuration m_sConfig.
class CCBezierTo : public CCBezierBy {
public:
    static CCBezierTo* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override { return nullptr; }

protected:
    ccBezierConfig m_sToConfig;
};

class CCScaleTo : public CCActionInterval {
public:
    static CCScaleTo* create(float duration, float s);
    static CCScaleTo* create(float duration, float sx, float sy);
    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    float m_fScaleX = 1, m_fScaleY = 1;  // as given
    float m_fStartScaleX = 1, m_fStartScaleY = 1;
    float m_fEndScaleX = 1, m_fEndScaleY = 1;
};

// Scales by a factor of the scale at the start.
class CCScaleBy : public CCScaleTo {
public:
    static CCScaleBy* create(float duration, float s);
    static CCScaleBy* create(float duration, float sx, float sy);
    void startWithTarget(CCNode* pTarget) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
};

// Turns to an angle (degrees, clockwise) the short way round.
class CCRotateTo : public CCActionInterval {
public:
    static CCRotateTo* create(float duration, float deltaAngle);
    bool initWithDuration(float duration, float deltaAngle);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    float m_fDstAngle = 0;
    float m_fStartAngle = 0;
    float m_fDiffAngle = 0;
};

class CCRotateBy : public CCActionInterval {
public:
    static CCRotateBy* create(float duration, float deltaAngle);
    bool initWithDuration(float duration, float deltaAngle);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

protected:
    float m_fAngle = 0;
    float m_fStartAngle = 0;
};

// Opacity 0 -> 255.
class CCFadeIn : public CCActionInterval {
public:
    static CCFadeIn* create(float d);
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
};

// Opacity 255 -> 0.
class CCFadeOut : public CCActionInterval {
public:
    static CCFadeOut* create(float d);
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
};

// From the opacity at the start to the given one.
class CCFadeTo : public CCActionInterval {
public:
    static CCFadeTo* create(float duration, GLubyte opacity);
    bool initWithDuration(float duration, GLubyte opacity);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    GLubyte m_toOpacity = 255;
    GLubyte m_fromOpacity = 255;
};

class CCTintTo : public CCActionInterval {
public:
    static CCTintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);
    bool initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);
    void startWithTarget(CCNode* pTarget) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    ccColor3B m_to = {255, 255, 255};
    ccColor3B m_from = {255, 255, 255};
};

class CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* create(float d);
    void update(float) override {}
    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
};

// Shows an animation's frames on a sprite, loops times over (the duration is one pass x
// loops; 4294967295 loops run practically for ever). After the last pass the sprite stays
// on the last frame, unless the animation asks to restore the frame shown before.
// Frames whose sprite frame is null are skipped (the previous frame stays).
class CCAnimate : public CCActionInterval {
public:
    ~CCAnimate() override;
    static CCAnimate* create(CCAnimation* pAnimation);
    bool initWithAnimation(CCAnimation* pAnimation);

    CCAnimation* getAnimation() { return m_pAnimation; }
    void setAnimation(CCAnimation* pAnimation);

    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    // Shows the frame due `seconds` after the start (of the first pass); the end shows the last.
    void showFrameAt(double seconds, bool atEnd);

    CCAnimation* m_pAnimation = nullptr;
    std::vector<double> m_splitTimes;  // seconds into a pass at which each frame starts
    CCSpriteFrame* m_pOrigFrame = nullptr;
    unsigned int m_uExecutedLoops = 0;
    int m_nCurrentFrame = -1;  // index shown in pass m_uExecutedLoops; -1: none yet
};

NS_CC_END
