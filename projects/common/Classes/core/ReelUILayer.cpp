/*
 * Builds the shared dialog as stacked children: a grey panel lowest, the scrolling list over it,
 * then the frame picture and close button, with an optional title and scroll bar on top. Entering
 * the stage makes the list if it doesn't exist yet and reloads it; the table then calls back for
 * row sizes and cells, and each cell goes to the subclass's FillCell. Scrolling returns through
 * scrollViewDidScroll, which turns the list's offset into a fraction and moves the bar.
 * m_nFrameStyle has to be set before InitUI, the one place that reads it.
 */
#include "ReelUILayer.h"

#include <cmath>

#include "CommonFunction.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const float kCellWidth = 775;
const float kCellHeight = 107;
const float kFrameHeight = 504;
const float kScrollBarX = 640 + kReelListWidth / 2 - 2;  // 1026

const int kPanelZOrder = 0;
const int kListZOrder = 1;
const int kFrameZOrder = 3;
const int kTitleZOrder = 4;
const int kScrollBarZOrder = 5;
// Touch priorities are served from the lowest number up, so a style 1 close button at -513 hears a
// tap before a dialog listening at -512.
const int kFrameStyle1ClosePriority = -513;

const ccColor4B kPanelColour = {186, 186, 186, 255};

float ScaleFactor() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

// Divides design points by the content scale factor: with a factor of 2, (640, 384) becomes (320,
// 192).
CCPoint Scaled(float x, float y) { return CCPoint(x / ScaleFactor(), y / ScaleFactor()); }

// How each frame style is drawn.
struct FrameStyle {
    const char* background;
    CCPoint backgroundPos;
    // True when backgroundPos still has to go through Scaled; false when it is used as it stands.
    bool backgroundScaled;
    float panelHeight;
    CCPoint panelPos;  // scaled
    CCPoint closePos;
    int closePriority;
};

// InitUI picks an entry by position, so the order matters. Style 1's panel, for example, starts at
// x 640 - 388 = 252 and y 384 - 150 + 55 = 289.
const FrameStyle kFrameStyles[] = {
    // style 1
    {"unified_ui_bg1.png", CCPoint(638, 450), false, 300, CCPoint(640 - 388, 384 - 150 + 55), CCPoint(1050, 630),
     kFrameStyle1ClosePriority},
    // style 2
    {"unified_ui_bg.png", CCPoint(640, 384), true, 450, CCPoint(640 - 388, 384 - 225), CCPoint(1050, 630), -257},
    // every other style
    {"unified_ui_bg.png", CCPoint(640, 352), false, 360, CCPoint(640 - 388, 384 - 180 - 30), CCPoint(975, 560), -257},
};

}  // namespace

ReelUILayer::ReelUILayer(CCNode* pOwner)
    : GameHightUILayer(pOwner), m_nFrameStyle(0), m_bScrollBar(false), m_pTableView(nullptr) {}

void ReelUILayer::onEnter() {
    GameHightUILayer::onEnter();
    ReloadTable();
}

void ReelUILayer::onExit() {
    HideLayer(this);
    GameHightUILayer::onExit();
}

void ReelUILayer::SetTitle(const char* pszImage) {
    CCSprite* pTitle = CCSprite::createWithSpriteFrameName(pszImage ? pszImage : "");
    pTitle->setPosition(Scaled(640, 384 + kFrameHeight / 2 - 80));
    addChild(pTitle, kTitleZOrder);
}

void ReelUILayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr || pNode->getTag() != kReelCloseButtonTag) return;
    PlayEffect("buttonMusic");
    RemoveLayer(this);
}

void ReelUILayer::InitUI() {
    // Styles 1 and 2 take entries 0 and 1; any other number, including the constructor's 0, takes
    // the last, so the index can't leave the table.
    const FrameStyle& style = kFrameStyles[m_nFrameStyle == 1 ? 0 : m_nFrameStyle == 2 ? 1 : 2];

    CCSprite* pBackground = CCSprite::createWithSpriteFrameName(style.background);
    pBackground->setPosition(style.backgroundScaled ? Scaled(style.backgroundPos.x, style.backgroundPos.y)
                                                    : style.backgroundPos);
    addChild(pBackground, kFrameZOrder);

    CCLayerColor* pPanel = CreateColorLayer(CCSize(kReelListWidth, style.panelHeight), kPanelColour);
    pPanel->setPosition(Scaled(style.panelPos.x, style.panelPos.y));
    addChild(pPanel, kPanelZOrder);

    if (CCMenu* pClose = CreateButton("bt_task_close", style.closePos, kReelCloseButtonTag)) {
        pClose->setTouchPriority(style.closePriority);
        addChild(pClose, kFrameZOrder, kReelCloseButtonTag);
    }
}

CCSize ReelUILayer::tableCellSizeForIndex(CCTableView* pTable, unsigned int nIdx) {
    return CCSize(kCellWidth, kCellHeight);
}

void ReelUILayer::tableCellTouched(CCTableView* pTable, CCTableViewCell* pCell) {}

// A top-down list rests at offset view - content on its first row and at 0 on its last. With a
// view of 360 and ten rows of 107 the range is 360 - 1070 = -710: offset -710 gives 0, -355 gives
// 355 / 710 = 0.5, and 0 gives 1. Offsets from a list pulled past either end are clamped to 0 or
// 1.
float ReelUILayer::ScrollFraction(float fOffsetY, float fViewHeight, float fContentHeight) {
    const float fRange = fViewHeight - fContentHeight;
    // Returning on a range of 0 also protects the division below.
    if (!(fRange < 0)) return 0;  // everything fits: no way to scroll
    float fTravel = fOffsetY - fRange;
    if (fTravel < 0) fTravel = 0;
    const float fFraction = std::fabs(fTravel) / std::fabs(fRange);
    return fFraction > 1 ? 1 : fFraction;
}

void ReelUILayer::scrollViewDidScroll(CCScrollView* pView) {
    if (!m_bScrollBar || pView == nullptr) return;
    UpdateScrollBar(
        ScrollFraction(pView->getContentOffset().y, pView->getViewSize().height, pView->getContentSize().height));
}

void ReelUILayer::scrollViewDidZoom(CCScrollView* pView) {}

// Setting the flag is what lets scrollViewDidScroll do its work; the tag is how UpdateScrollBar
// finds the picture again.
void ReelUILayer::CreateScrollBar() {
    m_bScrollBar = true;
    CCSprite* pBar = CCSprite::createWithSpriteFrameName("ui_scroll.png");
    pBar->setAnchorPoint(CCPoint(0, 0));
    pBar->setPosition(Scaled(kScrollBarX, kReelScrollBarTop));
    addChild(pBar, kScrollBarZOrder, kReelScrollBarTag);
}

CCTableView* ReelUILayer::GetTableView() { return m_pTableView; }

// Does nothing until CreateScrollBar has added the bar. The travel is 498 - 259 = 239 points, so
// fraction 0.5 gives 498 - 119.5 = 378.5.
void ReelUILayer::UpdateScrollBar(float fFraction) {
    CCNode* pBar = getChildByTag(kReelScrollBarTag);
    if (pBar == nullptr) return;
    pBar->setPositionY(kReelScrollBarTop - fFraction * (kReelScrollBarTop - kReelScrollBarBottom));
}

CCLayerColor* ReelUILayer::CreateColorLayer(const CCSize& size, const ccColor4B& colour) {
    CCLayerColor* pLayer = CCLayerColor::create(colour, size.width, size.height);
    pLayer->setAnchorPoint(CCPoint(0, 0));
    return pLayer;
}

CCLabelTTF* ReelUILayer::CreateLabel(const char* pszText, const CCPoint& pos, int nFontSize, ccColor3B colour,
                                     bool bFlag) {
    // A std::string can't be built from a null pointer, so null text becomes an empty label.
    return CreateLabelString(pszText ? pszText : "", pos, nFontSize, colour, bFlag);
}

CCLabelTTF* ReelUILayer::CreateLabelString(std::string strText, const CCPoint& pos, int nFontSize, ccColor3B colour,
                                           bool bFlag) {
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", static_cast<float>(nFontSize));
    pLabel->setHorizontalAlignment(kCCTextAlignmentLeft);
    pLabel->setColor(colour);
    pLabel->setAnchorPoint(CCPoint(0, 0));
    pLabel->setPosition(Scaled(pos.x, pos.y));
    return pLabel;
}

CCTableView* ReelUILayer::CreateTableView(const CCSize& size) {
    CCTableView* pTable = CCTableView::create(this, size);
    pTable->setDirection(kCCScrollViewDirectionVertical);
    pTable->setVerticalFillOrder(kCCTableViewFillTopDown);
    pTable->setDelegate(this);
    pTable->setPosition(Scaled(kReelListX, kReelListY));
    return pTable;
}

// CreateTableView is virtual, so a subclass's own list is picked up here. The member pointer isn't
// retained: addChild is what keeps the table alive. Later calls reuse the same table and only
// refill its rows.
void ReelUILayer::ReloadTable() {
    if (m_pTableView == nullptr) {
        m_pTableView = CreateTableView(CCSize(kReelListWidth, kReelListHeight));
        if (m_pTableView == nullptr) return;
        addChild(m_pTableView, kListZOrder);
    }
    m_pTableView->reloadData();
}

CCTableViewCell* ReelUILayer::tableCellAtIndex(CCTableView* pTable, unsigned int nIdx) {
    CCTableViewCell* pCell = pTable->dequeueCell();
    if (pCell == nullptr) {
        pCell = new CCTableViewCell();
        pCell->autorelease();
    } else {
        // A recycled row: its old contents go, the new row's come in.
        pCell->removeAllChildrenWithCleanup(true);
    }
    // FillCell only adds children, so both branches above must hand it an empty cell; otherwise a
    // reused row would show old and new contents together.
    FillCell(pCell, nIdx);
    return pCell;
}
