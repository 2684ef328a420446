// A scroll view of cells in one direction. The data source gives the number of cells, each
// cell's size and the cell for an index; only the cells inside the view exist, and cells
// that scroll out are kept for dequeueCell.
#pragma once
#include <vector>
#include "CCScrollView.h"
#include "CCTableViewCell.h"

NS_CC_EXT_BEGIN

class CCTableView;

enum CCTableViewVerticalFillOrder { kCCTableViewFillTopDown, kCCTableViewFillBottomUp };

class CCTableViewDelegate : public CCScrollViewDelegate {
public:
    // A touch began and ended on the cell without scrolling.
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) {}
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) {}
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) {}
};

class CCTableViewDataSource {
public:
    virtual ~CCTableViewDataSource() = default;
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) { return cellSizeForTable(table); }
    virtual CCSize cellSizeForTable(CCTableView* table) { return CCSizeZero; }
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    CCTableView();
    ~CCTableView() override;
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size);
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container);
    bool initWithViewSize(CCSize size, CCNode* container = nullptr) override;

    CCTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDelegate* getDelegate() { return m_pTableViewDelegate; }
    void setDelegate(CCTableViewDelegate* pDelegate) { m_pTableViewDelegate = pDelegate; }
    // Changing the order (or the direction) of a filled table rebuilds it.
    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder() const { return m_eVordering; }
    void setDirection(CCScrollViewDirection eDirection) override;

    // Rebuilds every cell from the data source; the offset returns to the start.
    void reloadData();
    // Creates the cell for idx again.
    void updateCellAtIndex(unsigned int idx);
    // A recycled cell (autoreleased), or null.
    CCTableViewCell* dequeueCell();
    // The cell shown for idx, or null.
    CCTableViewCell* cellAtIndex(unsigned int idx);

    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView* view) override {}

    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;

protected:
    unsigned int cellCount();
    void updateCellPositions();
    void updateContentSize();
    CCPoint offsetFromIndex(unsigned int idx);
    unsigned int indexFromOffset(const CCPoint& pointInContainer);
    void moveCellOutOfSight(CCTableViewCell* cell);
    void setTouchedCell(CCTableViewCell* cell);

    CCTableViewDataSource* m_pDataSource = nullptr;
    CCTableViewDelegate* m_pTableViewDelegate = nullptr;
    CCTableViewVerticalFillOrder m_eVordering = kCCTableViewFillBottomUp;
    CCScrollViewDirection m_eOldDirection = kCCScrollViewDirectionNone;
    std::vector<float> m_vCellsPositions;        // start of each cell, then the end of the last
    std::vector<CCTableViewCell*> m_cellsUsed;   // shown, by index (retained)
    std::vector<CCTableViewCell*> m_cellsFreed;  // recycled (retained)
    CCTableViewCell* m_pTouchedCell = nullptr;   // retained
};

NS_CC_EXT_END
