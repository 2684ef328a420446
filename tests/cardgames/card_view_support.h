// Pieces the card views' tests share: the game views' test helpers and the table views' clock.
#pragma once

#include <string>
#include <vector>

#include "GameViewTestSupport.h"

namespace cardviewtest {

using namespace viewtest;

// The two digits a table view's clock face shows.
inline std::string ClockDigits(cocos2d::CCNode* pClock) {
    std::string out;
    if (pClock->getChildren() == nullptr) return out;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back("sj_" + std::to_string(i) + ".png");
    for (cocos2d::CCNode* p : testsupport::ChildrenOf<cocos2d::CCNode>(pClock)) out += FrameOf(p, names).substr(3, 1);
    return out;
}

}  // namespace cardviewtest
