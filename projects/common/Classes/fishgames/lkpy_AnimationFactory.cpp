/*
 * Builds sprite-frame animations by composing numbered frame names, looking them up in the shared
 * sprite frame cache and packing them into a CCAnimate. The public builders mostly go through
 * Build, which appends the frames and hands the list to Finish; they differ in numbering style and
 * loop count. The cannon builder instead picks its frame count and delay from the kind stored in
 * the single shared instance, so that kind has to be set first. Lookups happen while an animation
 * is built, so the sheets must be loaded before a builder is called.
 */
#include "lkpy_AnimationFactory.h"

#include <cstdio>

using namespace cocos2d;

namespace {

lkpy_AnimationFactory* s_pFactory = nullptr;

const int kNameBufferSize = 50;  // frame names are at most 49 characters

enum Numbering {
    kPadded,  // stem_000.png .. stem_099.png, stem_0100.png ..
    kPlain,   // stem_0.png, stem_1.png ..
};

// Appends the frame of that name; a name that does not fit the buffer, or a frame missing
// from the cache, appends a frame without a picture rather than a frame of another name.
void AppendFrame(CCArray* pFrames, const char* pszName, bool bFits) {
    CCSpriteFrame* pSpriteFrame =
        bFits ? CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszName) : nullptr;
    CCAnimationFrame* pFrame = new CCAnimationFrame();
    // 0.1 is the frame's length in delay units, so a frame shows for a tenth of the delay given to
    // Finish: a delay of 0.8 means 0.08 seconds per picture.
    pFrame->initWithSpriteFrame(pSpriteFrame, 0.1f, nullptr);
    pFrames->addObject(pFrame);
    // The array retained the frame when it was added; this gives up the reference from new and
    // leaves the array as the owner.
    pFrame->release();
}

void AppendNumbered(CCArray* pFrames, const char* pszStem, int nIndex, Numbering numbering) {
    char szName[kNameBufferSize] = {0};
    // The zeros are a fixed prefix, not a field width: 9 gives _009, 10 gives _010 and 100 gives
    // _0100.
    const char* pszFormat = numbering == kPlain ? "%s_%d.png" : (nIndex <= 9 ? "%s_00%d.png" : "%s_0%d.png");
    // snprintf returns the length the full name needs, so 49 passes, while 50 or a negative error
    // result makes AppendFrame skip the lookup.
    const int n = std::snprintf(szName, sizeof(szName), pszFormat, pszStem != nullptr ? pszStem : "", nIndex);
    AppendFrame(pFrames, szName, n >= 0 && n < kNameBufferSize);
}

CCAnimate* Finish(CCArray* pFrames, float fDelay, unsigned int nLoops) {
    CCAnimation* pAnimation = CCAnimation::create(pFrames, fDelay, nLoops);
    pFrames->removeAllObjects();
    return CCAnimate::create(pAnimation);
}

CCAnimate* Build(const char* pszStem, int nFrom, int nCount, Numbering numbering, float fDelay,
                 unsigned int nLoops) {
    CCArray* pFrames = CCArray::create();
    for (int i = nFrom; i < nFrom + nCount; ++i) AppendNumbered(pFrames, pszStem, i, numbering);
    return Finish(pFrames, fDelay, nLoops);
}

}  // namespace

lkpy_AnimationFactory* lkpy_AnimationFactory::getInstance() {
    if (s_pFactory == nullptr) s_pFactory = new lkpy_AnimationFactory();
    return s_pFactory;
}

lkpy_AnimationFactory* lkpy_AnimationFactory::peekInstance() { return s_pFactory; }

void lkpy_AnimationFactory::destroyInstance() {
    delete s_pFactory;
    s_pFactory = nullptr;
}

CCAnimate* lkpy_AnimationFactory::CreateCannonAnimate(const char* stem) {
    int nFrames = 0;
    float fDelay = 0.0f;
    // Another kind leaves zero frames and an animation without pictures. With 0.1 unit per frame,
    // kind 2010 runs 0.15 seconds, 2011 runs 0.09, and 2012, with its seventh frame, 0.35.
    switch (m_nKindID) {
    case 2010: nFrames = 5; fDelay = 0.3f; break;
    case 2011: nFrames = 3; fDelay = 0.3f; break;
    case 2012: nFrames = 6; fDelay = 0.5f; break;
    default: break;
    }
    CCArray* pFrames = CCArray::create();
    // Cannon numbering starts at 1. Build would finish the list before the closing frame of kind
    // 2012 could be added.
    for (int i = 1; i <= nFrames; ++i) AppendNumbered(pFrames, stem, i, kPadded);
    if (m_nKindID == 2012) AppendNumbered(pFrames, stem, 1, kPadded);  // back to the first picture
    return Finish(pFrames, fDelay, 1);
}

CCAnimate* lkpy_AnimationFactory::CreateFishAnimate(const char* stem, unsigned short count, float delay) {
    return Build(stem, 0, count, kPadded, delay, kAnimateForever);
}

CCAnimate* lkpy_AnimationFactory::CreateNetAnimate(const char* stem, unsigned short count, float delay) {
    // The single pass matters: a cast net runs this in a sequence whose next action ends the
    // bullet.
    return Build(stem, 0, count, kPadded, delay, 1);
}

CCAnimate* lkpy_AnimationFactory::CreateCoinAnimate(const char* stem, unsigned short count, float delay) {
    return Build(stem, 0, count, kPadded, delay, kAnimateForever);
}

CCAnimate* lkpy_AnimationFactory::CreateWaveAnimate(const char* stem, int count, float delay) {
    return Build(stem, 0, count, kPlain, delay, kAnimateForever);
}

CCAnimate* lkpy_AnimationFactory::CreateBingoAnimate(const char* stem, int count, float delay) {
    return Build(stem, 0, count, kPlain, delay, kAnimateForever);
}

CCAnimate* lkpy_AnimationFactory::CreateEffectAnimate(const char* stem, int count, bool repeat, float delay) {
    return Build(stem, 0, count, kPlain, delay, repeat ? kAnimateForever : 1);
}

CCAnimate* lkpy_AnimationFactory::CreateCursorAnimate(const char* stem, int count, bool repeat, float delay) {
    return Build(stem, 0, count, kPlain, delay, repeat ? kAnimateForever : 1);
}

CCAnimate* lkpy_AnimationFactory::CreatePositionAnimate(const char* stem, int count, bool repeat, float delay) {
    return Build(stem, 0, count, kPlain, delay, repeat ? kAnimateForever : 1);
}
