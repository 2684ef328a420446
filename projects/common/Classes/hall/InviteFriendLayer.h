// The invitation dialog: shows the invitation message for one invited friend and, on its
// button, hands the message and the friend's phone number to the platform for sending, when
// the number looks like a mobile number.
#pragma once

#include <string>

#include "ReelUILayer.h"

struct tagInviteItem;

// The sentence between the friend's name and the download address.
extern const char kInviteText[];

class InviteFriendLayer : public ReelUILayer {
public:
    static InviteFriendLayer* create(cocos2d::CCNode* pOwner);
    explicit InviteFriendLayer(cocos2d::CCNode* pOwner) : ReelUILayer(pOwner), m_pInviteItem(nullptr) {}

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    // Modal (nothing drawn below it hears a touch while it is shown), priority -257, swallowing.
    void registerWithTouchDispatcher() override;

    cocos2d::CCMenu* CreateButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag) override;
    void OnButton(cocos2d::CCObject* pSender) override;
    std::string GetButtonName(int nIndex) override;
    void FillCell(cocos2d::extension::CCTableViewCell* pCell, unsigned int nIdx) override {}
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* pTable) override { return 0; }

    // The friend shown; the dialog only reads it (it belongs to the global invitation list).
    void SetInviteItem(tagInviteItem* pItem) { m_pInviteItem = pItem; }
    // Removes every line feed.
    static void TrimText(std::string& strText);
    // 11 characters whose first three are a mobile prefix.
    static bool IsMobileNumber(const std::string& strPhone);
    // The friend's name without line feeds, the invitation sentence and the download address.
    std::string InviteText() const;

    tagInviteItem* m_pInviteItem;
};
