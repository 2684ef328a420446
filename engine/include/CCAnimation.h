// Frame animations: a list of sprite frames, each shown for a number of delay units.
#pragma once
#include "CCArray.h"

NS_CC_BEGIN

class CCSpriteFrame;

// One frame of an animation: the sprite frame (may be null when the frame was missing),
// how many delay units it shows for, and optional user data.
class CCAnimationFrame : public CCObject {
public:
    CCAnimationFrame() = default;
    ~CCAnimationFrame() override;
    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);

    CCSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    void setSpriteFrame(CCSpriteFrame* frame);
    float getDelayUnits() const { return m_fDelayUnits; }
    void setDelayUnits(float units) { m_fDelayUnits = units; }
    CCDictionary* getUserInfo() { return m_pUserInfo; }
    void setUserInfo(CCDictionary* info);

    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    CCSpriteFrame* m_pSpriteFrame = nullptr;
    float m_fDelayUnits = 0;
    CCDictionary* m_pUserInfo = nullptr;
};

// One pass lasts delayPerUnit x the total delay units of its frames; CCAnimate runs it
// `loops` times.
class CCAnimation : public CCObject {
public:
    CCAnimation() = default;
    ~CCAnimation() override;
    static CCAnimation* create();
    // The frames are CCAnimationFrame objects; the animation keeps its own list of them,
    // so the caller may empty its array afterwards.
    static CCAnimation* create(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops = 1);
    // The frames are CCSpriteFrame objects, each shown for one unit of `delay` seconds.
    static CCAnimation* createWithSpriteFrames(CCArray* arrayOfSpriteFrames, float delay = 0.0f);
    bool init() { return initWithSpriteFrames(nullptr, 0.0f); }
    bool initWithSpriteFrames(CCArray* arrayOfSpriteFrames, float delay);
    bool initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops);

    // Appends a frame of one delay unit.
    void addSpriteFrame(CCSpriteFrame* frame);

    // Seconds of one pass.
    float getDuration() const { return m_fTotalDelayUnits * m_fDelayPerUnit; }
    float getTotalDelayUnits() const { return m_fTotalDelayUnits; }
    float getDelayPerUnit() const { return m_fDelayPerUnit; }
    void setDelayPerUnit(float d) { m_fDelayPerUnit = d; }
    CCArray* getFrames() { return m_pFrames; }
    void setFrames(CCArray* frames);
    bool getRestoreOriginalFrame() const { return m_bRestoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { m_bRestoreOriginalFrame = restore; }
    unsigned int getLoops() const { return m_uLoops; }
    void setLoops(unsigned int loops) { m_uLoops = loops; }

    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    float m_fTotalDelayUnits = 0;
    float m_fDelayPerUnit = 0;
    CCArray* m_pFrames = nullptr;
    bool m_bRestoreOriginalFrame = false;
    unsigned int m_uLoops = 1;
};

NS_CC_END
