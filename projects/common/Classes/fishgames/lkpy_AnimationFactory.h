// Frame animations of the fish game built from numbered sprite frames of the loaded sheets:
// cannons, fish, nets, coins, waves, the big-catch plate, explosions, the freeze effect, the
// touch cursor and the seat hint. Each builder has its own frame-numbering rule and loop
// count; every call builds a new autoreleased animate action. Process-wide while a fish game
// view is open.
#pragma once

#include "cocos2d.h"

// The loop count of an animation that repeats for the life of its node.
const unsigned int kAnimateForever = 4294967295u;

class lkpy_AnimationFactory {
public:
    static lkpy_AnimationFactory* getInstance();
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_AnimationFactory* peekInstance();

    // The game kind of the open view; it decides the cannon's frames and speed.
    void SetKindID(int kind) { m_nKindID = kind; }
    int GetKindID() const { return m_nKindID; }
    // The view that set the kind last: only it takes the factory away when it goes (a view
    // that opened meanwhile keeps its kind).
    void SetOwner(const void* pOwner) { m_pOwner = pOwner; }
    const void* GetOwner() const { return m_pOwner; }

    // stem_001.png .. (5 frames at 0.3 in kind 2010, 3 at 0.3 in 2011, 6 at 0.5 then 001 again
    // in 2012), once.
    cocos2d::CCAnimate* CreateCannonAnimate(const char* stem);
    // stem_000.png, stem_001.png, .. stem_010.png ..: repeating (fish, coin) or once (net).
    cocos2d::CCAnimate* CreateFishAnimate(const char* stem, unsigned short count, float delay);
    cocos2d::CCAnimate* CreateNetAnimate(const char* stem, unsigned short count, float delay);
    cocos2d::CCAnimate* CreateCoinAnimate(const char* stem, unsigned short count, float delay);
    // stem_0.png, stem_1.png, ..: repeating (wave, bingo) or as asked.
    cocos2d::CCAnimate* CreateWaveAnimate(const char* stem, int count, float delay);
    cocos2d::CCAnimate* CreateBingoAnimate(const char* stem, int count, float delay);
    cocos2d::CCAnimate* CreateEffectAnimate(const char* stem, int count, bool repeat, float delay);
    cocos2d::CCAnimate* CreateCursorAnimate(const char* stem, int count, bool repeat, float delay);
    cocos2d::CCAnimate* CreatePositionAnimate(const char* stem, int count, bool repeat, float delay);

private:
    lkpy_AnimationFactory() {}
    ~lkpy_AnimationFactory() {}
    lkpy_AnimationFactory(const lkpy_AnimationFactory&) = delete;
    lkpy_AnimationFactory& operator=(const lkpy_AnimationFactory&) = delete;

    int m_nKindID = 0;
    const void* m_pOwner = nullptr;
};
