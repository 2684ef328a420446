#pragma once
#include "CCNode.h"

NS_CC_BEGIN

// The root of a screen: the size of the window, positioned by its corner.
class CCScene : public CCNode {
public:
    CCScene();
    static CCScene* create();
    bool init() override;
};

NS_CC_END
