// The game-kind screen: the hall's first screen after logon. A horizontal list of the game
// icons that the server list offers (fish games first, then card games), the announcement
// marquee, the sound switch and the back button. A tapped icon slides in the room list of
// that kind.
#pragma once

#include "GameLayer.h"
#include "cocos-ext.h"

class GameKind : public GameLayer,
                 public cocos2d::extension::CCTableViewDataSource,
                 public cocos2d::extension::CCTableViewDelegate {
public:
    explicit GameKind(cocos2d::CCNode* pOwner);
    ~GameKind() override;
    // The screen on pOwner at x = 0; null when init fails.
    static GameKind* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // Rebuilds the icons from the server list's kinds.
    void ReloadKindList();
    void StartMarquee();
    void StopMarquee();
    // Shows the sound-on horn (on) or the sound-off horn.
    void SetSoundButtons(bool bOn);

    // The game kind id of an icon tag; -1 for other tags.
    static int KindOfIconTag(int nTag);

    // Table view: one 350 x 416 cell per icon.
    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* table, unsigned int idx) override;
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* table,
                                                          unsigned int idx) override;
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* table) override;
    void tableCellTouched(cocos2d::extension::CCTableView* table, cocos2d::extension::CCTableViewCell* cell) override;

    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* text, int nLen) override { return true; }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* delText, int nLen) override {
        return true;
    }

    // Back (tag 1) and the two horns (19 sound off, 20 sound on).
    virtual void OnMenuClick(cocos2d::CCObject* pSender);
    // Yes to the return-to-login question.
    void OnReturnLoginConfirm(cocos2d::CCObject* pSender);
    // The marquee's 0.01 s tick.
    void OnMarqueeTick(float dt);

    cocos2d::CCMenu* m_pSoundOnButton;
    cocos2d::CCMenu* m_pSoundOffButton;
    cocos2d::CCSprite* m_pAnnounceBack;
    cocos2d::CCLabelTTF* m_pMarqueeLabel;
    cocos2d::extension::CCTableView* m_pTableView;
    cocos2d::CCArray* m_pCellArray;

private:
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
};

// The announcement marquee that the kind and room screens run over the shared list of
// GlobalUnits (m_vecNotice and its index m_nNoticeIndex).
namespace hallmarquee {

// Puts the current announcement into the label (made on first use on pBack) at its start, or
// removes the label when nothing can be shown. True when the text runs.
bool Start(cocos2d::CCNode* pBack, cocos2d::CCLabelTTF*& pLabel);
// One step of 3 points to the left. False once the text has passed: the list has then moved
// on to the next announcement and Start must run again.
bool Step(cocos2d::CCLabelTTF* pLabel);
// Removes the label from its parent and forgets it.
void Stop(cocos2d::CCLabelTTF*& pLabel);

}  // namespace hallmarquee
