// The dialog that sets or removes the password of the table the player will sit at. It edits
// GlobalUnits::m_szTablePass, which the table list sends with its later seat requests; it sends
// nothing itself.
#pragma once

#include "TablePasswordDialog.h"

class TableLock : public TablePasswordDialog {
public:
    enum {
        kLockOnTag = 13,   // check box shown while the lock is on
        kLockOffTag = 14,  // check box shown while the lock is off
    };

    explicit TableLock(cocos2d::CCNode* pOwner);
    // The dialog on pOwner; null when init fails.
    static TableLock* create(cocos2d::CCNode* pOwner);
    bool init() override;

    void OnMenuClick(cocos2d::CCObject* pSender) override;

    cocos2d::CCMenu* m_pLockOnMenu;
    cocos2d::CCMenu* m_pLockOffMenu;
    bool m_bLockOn;

private:
    void ShowLock(bool bOn);
};
