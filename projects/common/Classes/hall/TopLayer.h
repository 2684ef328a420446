// The notice bar: shows queued texts one after another as scrolling text.
#pragma once

#include <string>
#include <vector>

#include "NewGameLayer.h"

class TopLayer : public NewGameLayer {
public:
    explicit TopLayer(cocos2d::CCNode* pOwner) : NewGameLayer(pOwner) {}
    static TopLayer* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // Queues a text for the bar.
    void AddMessage(const char* pszText, bool bValue);

    std::vector<std::string> m_vecMessage;
};
