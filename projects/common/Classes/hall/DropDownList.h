// The remembered-account list that opens under the login panel's account field: one row per
// remembered account (five at most). A tap on a row puts that account into the login panel,
// a row's delete button forgets the account at once (in memory and in the persisted
// settings), and any other tap closes the list.
#pragma once

#include <vector>

#include "GameLayer.h"
#include "GlobalUnits.h"

class LoginLayer;

class DropDownList : public GameLayer {
public:
    static const int kMaxRows = 5;

    explicit DropDownList(cocos2d::CCNode* pOwner);
    // The list on pOwner (it closes itself on the next touch); null when init fails.
    static DropDownList* create(cocos2d::CCNode* pOwner);
    bool init() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -257, swallowing.
    void registerWithTouchDispatcher() override;
    // Chooses the row under the touch (if any), then closes the list; claims every touch.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // A row's delete button: forgets that remembered account; the list stays open.
    virtual void OnMenuClick(cocos2d::CCObject* pSender);

    void SetLoginLayer(LoginLayer* pLayer) { m_pLoginLayer = pLayer; }
    // The size of one row, also the list's content size.
    void SetRowSize(const cocos2d::CCSize& size);
    // One row per entry, in order; entries beyond the fifth get none.
    void BuildRows(const std::vector<tagAccountInfo>& accounts);
    // The rows again, from the remembered accounts as they are now.
    void Rebuild();
    void RemoveFromOwner();

    int m_nRowTag[kMaxRows];
    int m_nDeleteTag[kMaxRows];
    cocos2d::CCSize m_RowSize;
    LoginLayer* m_pLoginLayer;

private:
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
};
