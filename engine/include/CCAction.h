// Base classes of every action a node can run.
#pragma once
#include "CCObject.h"

NS_CC_BEGIN

class CCNode;

enum { kCCActionTagInvalid = -1 };

// An action changes its target over time. The action manager calls startWithTarget when
// the action is run, step(dt) once per frame, and stop() when isDone() turns true.
// The target is not retained by the action (the action manager retains it).
class CCAction : public CCObject {
public:
    CCAction() = default;
    ~CCAction() override = default;

    // Copies carry the tag; subclasses add their own state (see CCActionInterval).
    CCObject* copyWithZone(CCZone* pZone) override;

    virtual bool isDone();
    virtual void startWithTarget(CCNode* pTarget);
    // Called when the action finishes (or by a parent action); the target is cleared.
    virtual void stop();
    // Called once per frame with the frame's dt.
    virtual void step(float dt);
    // t runs from 0 to 1 over the action's life.
    void update(float t) override;

    CCNode* getTarget() { return m_pTarget; }
    void setTarget(CCNode* pTarget) { m_pTarget = pTarget; }
    CCNode* getOriginalTarget() { return m_pOriginalTarget; }
    void setOriginalTarget(CCNode* pOriginalTarget) { m_pOriginalTarget = pOriginalTarget; }
    int getTag() const { return m_nTag; }
    void setTag(int nTag) { m_nTag = nTag; }

protected:
    CCNode* m_pOriginalTarget = nullptr;
    CCNode* m_pTarget = nullptr;
    int m_nTag = kCCActionTagInvalid;
};

// An action with a duration (0 for instant actions).
class CCFiniteTimeAction : public CCAction {
public:
    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }
    // The action that undoes this one, autoreleased; null when there is none.
    virtual CCFiniteTimeAction* reverse();

protected:
    float m_fDuration = 0;
};

NS_CC_END
