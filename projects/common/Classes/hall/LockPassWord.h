// The dialog that asks for the password of a locked table. Confirm asks the room for the seat
// with the typed password; the room's answer (a refusal or the game) comes through the room sink.
#pragma once

#include "BaseTypes.h"
#include "TablePasswordDialog.h"

class LockPassWord : public TablePasswordDialog {
public:
    explicit LockPassWord(cocos2d::CCNode* pOwner);
    // The dialog on pOwner; null when init fails.
    static LockPassWord* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // The seat the dialog asks the password for.
    void SetTableChair(WORD wTableID, WORD wChairID);

    void OnMenuClick(cocos2d::CCObject* pSender) override;

    char m_szPassword[33];
    int m_nChairID;
    int m_nTableID;
};
