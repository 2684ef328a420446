// The framed dialog of fixed size that every popup of the program is: a frame picture over a
// grey panel, a close button (tag 868), an optional title picture and scroll bar, and a
// vertical scrolling list whose rows the concrete dialog fills.
#pragma once

#include "GameUILayer.h"
#include "cocos-ext.h"

class ReelUILayer : public GameHightUILayer,
                    public cocos2d::extension::CCTableViewDataSource,
                    public cocos2d::extension::CCTableViewDelegate {
public:
    explicit ReelUILayer(cocos2d::CCNode* pOwner);

    // InitUI (the frame), then ReloadTable.
    void onEnter() override;
    // Hides the dialog first.
    void onExit() override;
    // A title picture (sprite frame) above the list.
    void SetTitle(const char* pszImage) override;
    // The close button (tag 868): click sound and removal at once.
    void OnButton(cocos2d::CCObject* pSender) override;
    // The frame of m_nFrameStyle.
    void InitUI() override;

    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* pTable, unsigned int nIdx) override;
    void tableCellTouched(cocos2d::extension::CCTableView* pTable, cocos2d::extension::CCTableViewCell* pCell) override;
    void scrollViewDidScroll(cocos2d::extension::CCScrollView* pView) override;
    void scrollViewDidZoom(cocos2d::extension::CCScrollView* pView) override;
    // The scroll bar picture (tag 101) at the top of the list's right edge.
    virtual void CreateScrollBar();
    virtual cocos2d::extension::CCTableView* GetTableView();
    // Puts the scroll bar between the top (fraction 0) and the bottom (fraction 1).
    virtual void UpdateScrollBar(float fFraction);
    // A colour layer of the size, anchor (0, 0); not added.
    virtual cocos2d::CCLayerColor* CreateColorLayer(const cocos2d::CCSize& size, const cocos2d::ccColor4B& colour);
    virtual cocos2d::CCLabelTTF* CreateLabel(const char* pszText, const cocos2d::CCPoint& pos, int nFontSize,
                                             cocos2d::ccColor3B colour, bool bFlag);
    // An "Arial" label, left-aligned, anchor (0, 0), at pos; not added.
    virtual cocos2d::CCLabelTTF* CreateLabelString(std::string strText, const cocos2d::CCPoint& pos, int nFontSize,
                                                   cocos2d::ccColor3B colour, bool bFlag);
    // A vertical list filled from the top, on the dialog's list area; not added.
    virtual cocos2d::extension::CCTableView* CreateTableView(const cocos2d::CCSize& size);
    // Makes the list once, then reloads it.
    virtual void ReloadTable();
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* pTable,
                                                          unsigned int nIdx) override;
    // Adds row nIdx's contents to an empty cell.
    virtual void FillCell(cocos2d::extension::CCTableViewCell* pCell, unsigned int nIdx) = 0;

    // The scroll-bar fraction of a list: 0 at its first row, 1 at its last; 0 while the
    // whole content fits in the view.
    static float ScrollFraction(float fOffsetY, float fViewHeight, float fContentHeight);

protected:
    int m_nFrameStyle;
    bool m_bScrollBar;
    cocos2d::extension::CCTableView* m_pTableView;
};

// Geometry of the framed dialog (design points).
constexpr int kReelCloseButtonTag = 868;
constexpr int kReelScrollBarTag = 101;
constexpr float kReelListWidth = 776;
constexpr float kReelListHeight = 360;
constexpr float kReelListX = 640 - kReelListWidth / 2;         // 252
constexpr float kReelListY = 384 - kReelListHeight / 2 + 55;   // 259
constexpr float kReelScrollBarTop = 384 + 360 / 2 - 121 + 55;  // 498
constexpr float kReelScrollBarBottom = 384 - 360 / 2 + 55;     // 259
