// The game-kind screen: the hall's first screen after logon. A horizontal list of the game
// icons that the server list offers (fish games first, then card games), the announcement
// marquee, the sound switch and the back button. A tapped icon slides in the room list of
// that kind.
#pragma once

#include "HallScreen.h"

class GameKind : public HallScreen {
public:
    explicit GameKind(cocos2d::CCNode* pOwner);
    ~GameKind() override;
    // The screen on pOwner at x = 0; null when init fails.
    static GameKind* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // Rebuilds the icons from the server list's kinds.
    void ReloadKindList();

    // The game kind id of an icon tag; -1 for other tags.
    static int KindOfIconTag(int nTag);

    // Table view: one 350 x 416 cell per icon.
    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* table, unsigned int idx) override;
    void tableCellTouched(cocos2d::extension::CCTableView* table, cocos2d::extension::CCTableViewCell* cell) override;

    // Back (tag 1) and the two horns (19 sound off, 20 sound on).
    virtual void OnMenuClick(cocos2d::CCObject* pSender);
    // Yes to the return-to-login question.
    void OnReturnLoginConfirm(cocos2d::CCObject* pSender);

private:
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
};
