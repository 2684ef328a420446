// Animations kept under names for the whole program.
#pragma once
#include "CCAnimation.h"

NS_CC_BEGIN

class CCAnimationCache : public CCObject {
public:
    ~CCAnimationCache() override;
    static CCAnimationCache* sharedAnimationCache();
    static void purgeSharedAnimationCache();

    // Retains the animation; a later one under the same name replaces it.
    void addAnimation(CCAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    // Null when no animation has the name.
    CCAnimation* animationByName(const char* name);

private:
    CCAnimationCache() = default;
    CCDictionary* m_pAnimations = nullptr;
};

NS_CC_END
