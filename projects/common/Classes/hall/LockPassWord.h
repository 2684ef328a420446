// The dialog that asks for the password of a locked table.
#pragma once

#include "BaseTypes.h"
#include "GameLayer.h"

class LockPassWord : public GameLayer {
public:
    explicit LockPassWord(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}
    static LockPassWord* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // The seat the dialog asks the password for.
    void SetTableChair(WORD wTableID, WORD wChairID);

    WORD m_wTableID = 0xFFFF;
    WORD m_wChairID = 0xFFFF;
};
