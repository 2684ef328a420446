// The dialog that sets the password of the player's table.
#pragma once

#include "GameLayer.h"

class TableLock : public GameLayer {
public:
    explicit TableLock(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}
    static TableLock* create(cocos2d::CCNode* pOwner);
    bool init() override;
};
