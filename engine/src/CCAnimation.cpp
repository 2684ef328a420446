/*
 * Holds an animation as an array of frames, each lasting a number of delay units, with the delay
 * per unit and the loop count kept on the animation. Both array-based init methods give setFrames
 * a fresh array and skip entries of the wrong type, so the caller's array is not kept. setFrames
 * sums the units, and addSpriteFrame adds to that sum.
 */
#include "CCAnimation.h"
#include "ActionSupport.h"
#include "CCSpriteFrame.h"

NS_CC_BEGIN

// ---- CCAnimationFrame ---------------------------------------------------------------------

CCAnimationFrame::~CCAnimationFrame() {
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setUserInfo(userInfo);
    m_fDelayUnits = delayUnits;
    return true;
}

void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* frame) {
    // Retained before the old one is released, so setting the frame already held cannot destroy
    // it.
    CC_SAFE_RETAIN(frame);
    CC_SAFE_RELEASE(m_pSpriteFrame);
    m_pSpriteFrame = frame;
}

void CCAnimationFrame::setUserInfo(CCDictionary* info) {
    CC_SAFE_RETAIN(info);
    CC_SAFE_RELEASE(m_pUserInfo);
    m_pUserInfo = info;
}

// The copy is a separate frame object but shares the sprite frame and the user info.
CCObject* CCAnimationFrame::copyWithZone(CCZone* pZone) {
    CCAnimationFrame* copy = actions::copyObject<CCAnimationFrame>(pZone);
    copy->initWithSpriteFrame(m_pSpriteFrame, m_fDelayUnits, m_pUserInfo);
    return copy;
}

// ---- CCAnimation --------------------------------------------------------------------------

CCAnimation::~CCAnimation() { CC_SAFE_RELEASE(m_pFrames); }

CCAnimation* CCAnimation::create() {
    CCAnimation* a = new CCAnimation();
    a->init();
    a->autorelease();
    return a;
}

CCAnimation* CCAnimation::create(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops) {
    CCAnimation* a = new CCAnimation();
    a->initWithAnimationFrames(arrayOfAnimationFrames, delayPerUnit, loops);
    a->autorelease();
    return a;
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* arrayOfSpriteFrames, float delay) {
    CCAnimation* a = new CCAnimation();
    a->initWithSpriteFrames(arrayOfSpriteFrames, delay);
    a->autorelease();
    return a;
}

bool CCAnimation::initWithSpriteFrames(CCArray* arrayOfSpriteFrames, float delay) {
    m_fDelayPerUnit = delay;
    m_uLoops = 1;
    setFrames(CCArray::create());
    if (arrayOfSpriteFrames) {
        for (CCObject* o : arrayOfSpriteFrames->data)
            if (CCSpriteFrame* f = dynamic_cast<CCSpriteFrame*>(o)) addSpriteFrame(f);
    }
    return true;
}

bool CCAnimation::initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops) {
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    CCArray* frames = CCArray::create();
    if (arrayOfAnimationFrames) {
        for (CCObject* o : arrayOfAnimationFrames->data)
            if (dynamic_cast<CCAnimationFrame*>(o)) frames->addObject(o);
    }
    setFrames(frames);
    return true;
}

// Keeps the array itself, not a copy, and it must hold only CCAnimationFrame objects because the
// cast is unchecked. Units of 1, 2 and 0.5 give a total of 3.5; null leaves no frames and a total
// of 0.
void CCAnimation::setFrames(CCArray* frames) {
    CC_SAFE_RETAIN(frames);
    CC_SAFE_RELEASE(m_pFrames);
    m_pFrames = frames;
    m_fTotalDelayUnits = 0;
    if (!m_pFrames) return;
    for (CCObject* o : m_pFrames->data) m_fTotalDelayUnits += static_cast<CCAnimationFrame*>(o)->getDelayUnits();
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* frame) {
    CCAnimationFrame* f = new CCAnimationFrame();
    f->initWithSpriteFrame(frame, 1.0f, nullptr);
    if (!m_pFrames) setFrames(CCArray::create());
    m_pFrames->addObject(f);
    // Drops the reference from new, leaving the array as the owner.
    f->release();
    m_fTotalDelayUnits += 1.0f;
}

CCObject* CCAnimation::copyWithZone(CCZone* pZone) {
    CCAnimation* copy = actions::copyObject<CCAnimation>(pZone);
    // Builds a new array around the same frame objects, so adding a frame to one animation leaves
    // the other alone, while a change to a shared frame shows in both.
    copy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

NS_CC_END
