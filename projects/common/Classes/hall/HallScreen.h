// The base of the game-kind and room-list screens: a table view fed from a list of ready-made
// cells, the announcement marquee over m_pAnnounceBack and the pair of horns.
#pragma once

#include "GameLayer.h"
#include "cocos-ext.h"

class HallScreen : public GameLayer,
                   public cocos2d::extension::CCTableViewDataSource,
                   public cocos2d::extension::CCTableViewDelegate {
public:
    explicit HallScreen(cocos2d::CCNode* pOwner);
    ~HallScreen() override;

    // Shows the sound-on horn (on) or the sound-off horn.
    void SetSoundButtons(bool bOn);
    void StartMarquee();
    void StopMarquee();
    // The marquee's 0.01 s tick.
    void OnMarqueeTick(float dt);

    // Table view: the cells of m_pCellArray in order.
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* table,
                                                          unsigned int idx) override;
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* table) override;

    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* text, int nLen) override { return true; }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* delText, int nLen) override {
        return true;
    }

    cocos2d::CCMenu* m_pSoundOnButton;
    cocos2d::CCMenu* m_pSoundOffButton;
    cocos2d::CCSprite* m_pAnnounceBack;
    // How much of the background's width, from its left edge, the running text shows in (the
    // rest lies under the screen's back button).
    float m_fMarqueeWidth;
    cocos2d::CCLabelTTF* m_pMarqueeLabel;
    cocos2d::extension::CCTableView* m_pTableView;
    cocos2d::CCArray* m_pCellArray;  // retained while set
};

// The announcement marquee that the kind and room screens run over the shared list of
// GlobalUnits (m_vecNotice and its index m_nNoticeIndex).
namespace hallmarquee {

// Puts the current announcement into the label (made on first use, in a node on pBack that shows
// it only over the first fVisibleWidth points of pBack) at its start, or removes the label when
// nothing can be shown. True when the text runs.
bool Start(cocos2d::CCNode* pBack, cocos2d::CCLabelTTF*& pLabel, float fVisibleWidth);
// One step of 3 points to the left. False once the text has passed: the list has then moved
// on to the next announcement and Start must run again.
bool Step(cocos2d::CCLabelTTF* pLabel);
// Removes the label from its parent and forgets it.
void Stop(cocos2d::CCLabelTTF*& pLabel);

}  // namespace hallmarquee

// The horns of the kind and room screens: sound effects on (volume 100, the greeting played) or
// off (volume 0, every effect stopped), shown on both screens the hall has.
namespace hallsound {

void Switch(bool bOn);

}  // namespace hallsound
