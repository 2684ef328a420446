/*
 * Shows a long row or column of cells while keeping nodes only for those in view. The data
 * source's cell sizes are summed into m_vCellsPositions, which sets the content size and drives
 * the lookups between index and offset. On scrolling, cells that left the view move from
 * m_cellsUsed to m_cellsFreed, and the data source is asked for those that came in. Positions must
 * be current before the content size or visible range is worked out. Touches follow one cell from
 * highlight to release, and a drag drops it.
 */
#include "CCTableView.h"
#include <algorithm>
#include "CCTouch.h"

NS_CC_EXT_BEGIN

CCTableViewCell* CCTableViewCell::create() {
    CCTableViewCell* cell = new CCTableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

CCTableView::CCTableView() = default;

CCTableView::~CCTableView() {
    // Each entry in either list owns one reference to its cell.
    for (CCTableViewCell* c : m_cellsUsed) c->release();
    for (CCTableViewCell* c : m_cellsFreed) c->release();
    CC_SAFE_RELEASE(m_pTouchedCell);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size) {
    return create(dataSource, size, nullptr);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container) {
    CCTableView* table = new CCTableView();
    if (!table->initWithViewSize(size, container)) {
        // Deleted directly, as the table has not been given to the autorelease pool yet.
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    // Needs the data source set above, and has to precede updateContentSize, which reads the last
    // position.
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCScrollView::initWithViewSize(size, container)) return false;
    m_eVordering = kCCTableViewFillBottomUp;
    CCScrollView::setDirection(kCCScrollViewDirectionVertical);
    // The table is its own scroll delegate, so scrolling arrives in scrollViewDidScroll, which
    // passes it on to m_pTableViewDelegate.
    CCScrollView::setDelegate(this);
    return true;
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder order) {
    if (m_eVordering == order) return;
    m_eVordering = order;
    // The stored positions don't depend on the fill order, but cells already placed do, so they
    // are laid out again.
    if (!m_cellsUsed.empty()) reloadData();
}

void CCTableView::setDirection(CCScrollViewDirection eDirection) {
    if (m_eDirection == eDirection) return;
    CCScrollView::setDirection(eDirection);
    // The positions were summed along the old axis and have to be measured anew.
    if (!m_cellsUsed.empty()) reloadData();
}

// ---- layout -------------------------------------------------------------------------------

unsigned int CCTableView::cellCount() {
    // The list holds one entry more than there are cells, and is empty before the first update.
    return m_vCellsPositions.empty() ? 0 : (unsigned int)m_vCellsPositions.size() - 1;
}

void CCTableView::updateCellPositions() {
    unsigned int count = m_pDataSource ? m_pDataSource->numberOfCellsInTableView(this) : 0;
    // Entry i is where cell i starts and the extra last entry is the total length: sizes 40, 60
    // and 50 give 0, 40, 100, 150.
    m_vCellsPositions.assign(count + 1, 0.0f);
    float pos = 0;
    for (unsigned int i = 0; i < count; ++i) {
        m_vCellsPositions[i] = pos;
        CCSize size = m_pDataSource->tableCellSizeForIndex(this, i);
        // Negative sizes count as zero, so the positions never decrease. The binary searches over
        // them rely on that.
        pos += std::max(0.0f, m_eDirection == kCCScrollViewDirectionHorizontal ? size.width : size.height);
    }
    m_vCellsPositions[count] = pos;
}

void CCTableView::updateContentSize() {
    CCSize size;
    unsigned int count = cellCount();
    if (count > 0) {
        float end = m_vCellsPositions[count];
        if (m_eDirection == kCCScrollViewDirectionHorizontal)
            size = CCSize(end, m_tViewSize.height);
        else
            size = CCSize(m_tViewSize.width, end);
    }
    setContentSize(size);
    // reloadData resets m_eOldDirection, so a reload returns to the start, while a call with an
    // unchanged direction leaves the scroll position alone.
    if (m_eOldDirection != m_eDirection) {
        // A fresh table starts at its beginning: the left, or the top for vertical ones.
        if (m_eDirection == kCCScrollViewDirectionHorizontal)
            setContentOffset(CCPoint(0, 0));
        else
            setContentOffset(CCPoint(0, minContainerOffset().y));
        m_eOldDirection = m_eDirection;
    }
}

CCPoint CCTableView::offsetFromIndex(unsigned int idx) {
    // The index must be below cellCount(), since the entry after it is read too.
    float start = m_vCellsPositions[idx];
    if (m_eDirection == kCCScrollViewDirectionHorizontal) return CCPoint(start, 0);
    if (m_eVordering == kCCTableViewFillTopDown) {
        // Top-down order measures from the container's upper edge: in a container 150 high, a
        // first cell of height 40 gets y = 150 - 0 - 40 = 110.
        float height = m_vCellsPositions[idx + 1] - start;
        return CCPoint(0, m_pContainer->getContentSize().height - start - height);
    }
    return CCPoint(0, start);
}

unsigned int CCTableView::indexFromOffset(const CCPoint& point) {
    unsigned int count = cellCount();
    if (count == 0) return CC_INVALID_INDEX;
    float v = m_eDirection == kCCScrollViewDirectionHorizontal ? point.x : point.y;
    if (m_eDirection != kCCScrollViewDirectionHorizontal && m_eVordering == kCCTableViewFillTopDown)
        v = m_pContainer->getContentSize().height - v;
    if (v < 0 || v > m_vCellsPositions[count]) return CC_INVALID_INDEX;
    // The last cell starting at or before v.
    auto it = std::upper_bound(m_vCellsPositions.begin(), m_vCellsPositions.begin() + count, v);
    // With positions 0, 40, 100, 150, a v of 40 finds 100 at place 2 and gives cell 1. The end
    // entry is left out of the search, so v = 150 still gives the last cell, 2.
    return (unsigned int)(it - m_vCellsPositions.begin()) - 1;
}

// ---- cells --------------------------------------------------------------------------------

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx) {
    // A binary search, valid because m_cellsUsed is kept sorted by index. Cells out of view give
    // null.
    auto it = std::lower_bound(m_cellsUsed.begin(), m_cellsUsed.end(), idx,
                               [](CCTableViewCell* c, unsigned int i) { return c->getIdx() < i; });
    return it != m_cellsUsed.end() && (*it)->getIdx() == idx ? *it : nullptr;
}

CCTableViewCell* CCTableView::dequeueCell() {
    // Null tells the data source to make a new cell. Otherwise the cell that was freed first is
    // reused first.
    if (m_cellsFreed.empty()) return nullptr;
    CCTableViewCell* cell = m_cellsFreed.front();
    m_cellsFreed.erase(m_cellsFreed.begin());
    cell->autorelease();  // the list's reference goes to the pool
    return cell;
}

void CCTableView::moveCellOutOfSight(CCTableViewCell* cell) {
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    // Searched after the delegate call, because the delegate may have changed the list.
    auto it = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell);
    if (it == m_cellsUsed.end()) return;
    m_cellsUsed.erase(it);
    m_cellsFreed.push_back(cell);  // the reference moves with it
    cell->reset();
    // The freed list's reference keeps the cell alive once its parent lets go.
    if (cell->getParent() == m_pContainer) m_pContainer->removeChild(cell, true);
}

void CCTableView::updateCellAtIndex(unsigned int idx) {
    // The data source is asked for its count again, as it may have shrunk since the positions were
    // measured.
    if (!m_pDataSource || idx >= cellCount() || idx >= m_pDataSource->numberOfCellsInTableView(this)) return;
    // Freed before the data source is asked, so it can dequeue this same cell for the new content.
    if (CCTableViewCell* old = cellAtIndex(idx)) moveCellOutOfSight(old);
    CCTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (!cell) {
        CCLog("CCTableView: no cell for index %u", idx);
        return;
    }
    // Taken before the lists drop theirs below, so a reused cell can't be destroyed in between and
    // ends with one reference for m_cellsUsed.
    cell->retain();
    // A cell handed out again while still shown elsewhere leaves its old place.
    auto used = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell);
    if (used != m_cellsUsed.end()) {
        m_cellsUsed.erase(used);
        cell->release();
    }
    auto freed = std::find(m_cellsFreed.begin(), m_cellsFreed.end(), cell);
    if (freed != m_cellsFreed.end()) {
        m_cellsFreed.erase(freed);
        cell->release();
    }
    // offsetFromIndex gives the cell's lower left corner, so the anchor has to be there.
    cell->setAnchorPoint(CCPoint(0, 0));
    cell->setPosition(offsetFromIndex(idx));
    // The cell is out of m_cellsUsed at this point, so changing its index can't upset the sorting.
    cell->setIdx(idx);
    if (cell->getParent() != m_pContainer) {
        // No cleanup, so the cell's actions and timers survive the change of parent.
        if (cell->getParent()) cell->removeFromParentAndCleanup(false);
        m_pContainer->addChild(cell);
    }
    auto pos = std::lower_bound(m_cellsUsed.begin(), m_cellsUsed.end(), idx,
                                [](CCTableViewCell* c, unsigned int i) { return c->getIdx() < i; });
    m_cellsUsed.insert(pos, cell);
}

void CCTableView::reloadData() {
    m_eOldDirection = kCCScrollViewDirectionNone;
    std::vector<CCTableViewCell*> used;
    // The list is emptied first, so delegate calls in the loop can't disturb it and find no cell
    // on show.
    used.swap(m_cellsUsed);
    for (CCTableViewCell* cell : used) {
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        m_cellsFreed.push_back(cell);
        cell->reset();
        if (cell->getParent() == m_pContainer) m_pContainer->removeChild(cell, true);
    }
    updateCellPositions();
    updateContentSize();
    // Fills the view at once instead of waiting for the next scroll.
    if (cellCount() > 0) scrollViewDidScroll(this);
}

void CCTableView::scrollViewDidScroll(CCScrollView* view) {
    unsigned int count = cellCount();
    if (count == 0) return;
    if (m_pTableViewDelegate) m_pTableViewDelegate->scrollViewDidScroll(this);
    if (cellCount() != count) return;  // the delegate reloaded the table
    // The visible stretch [a, b) measured from where the cells start.
    CCPoint offset = -getContentOffset();
    float a, b;
    if (m_eDirection == kCCScrollViewDirectionHorizontal) {
        float sx = m_pContainer->getScaleX();
        // Dividing by the scale turns view lengths into container lengths: offset 60, view 100 and
        // scale 2 give 30 to 80. A zero scale counts as 1.
        a = offset.x / (sx != 0 ? sx : 1);
        b = a + m_tViewSize.width / (sx != 0 ? sx : 1);
    } else {
        float sy = m_pContainer->getScaleY();
        a = offset.y / (sy != 0 ? sy : 1);
        b = a + m_tViewSize.height / (sy != 0 ? sy : 1);
        if (m_eVordering == kCCTableViewFillTopDown) {
            // Mirrors the stretch to count from the top: with height 400, 60 to 160 becomes 240 to
            // 340.
            float h = m_pContainer->getContentSize().height;
            float top = h - a;
            a = h - b;
            b = top;
        }
    }
    const float* p = m_vCellsPositions.data();
    // Cells overlapping [a, b): the first ending after a up to the last starting before b.
    long first = std::upper_bound(p + 1, p + count + 1, a) - (p + 1);
    // With positions 0, 40, 100, 150 and a stretch of 40 to 100, first and last are both 1: cells
    // that only touch the edge stay out. Signed, because last is -1 when the stretch ends before
    // the first cell.
    long last = (std::lower_bound(p, p + count, b) - p) - 1;
    // Cells that left the view are recycled.
    std::vector<CCTableViewCell*> gone;
    // Collected first, since moveCellOutOfSight erases from the list being walked. Recycling
    // before filling also lets the data source reuse these cells below.
    for (CCTableViewCell* c : m_cellsUsed)
        if ((long)c->getIdx() < first || (long)c->getIdx() > last) gone.push_back(c);
    for (CCTableViewCell* c : gone) moveCellOutOfSight(c);
    for (long i = first; i <= last && i < (long)count; ++i) {
        // The data source may reload the table while supplying a cell, which would make this range
        // stale.
        if (cellCount() != count) return;
        if (!cellAtIndex((unsigned int)i)) updateCellAtIndex((unsigned int)i);
    }
}

// ---- touches ------------------------------------------------------------------------------

void CCTableView::setTouchedCell(CCTableViewCell* cell) {
    // Retaining first keeps the cell alive when it is the one already stored.
    CC_SAFE_RETAIN(cell);
    CC_SAFE_RELEASE(m_pTouchedCell);
    m_pTouchedCell = cell;
}

bool CCTableView::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isVisible()) return false;
    // A cell left over from an earlier touch loses its highlight before a new one is chosen.
    if (m_pTouchedCell) {
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        setTouchedCell(nullptr);
    }
    bool claimed = CCScrollView::ccTouchBegan(pTouch, pEvent);
    if (!claimed) return false;
    // Container coordinates already account for scrolling and scale, as the cell positions expect.
    unsigned int idx = indexFromOffset(m_pContainer->convertTouchToNodeSpace(pTouch));
    setTouchedCell(idx == CC_INVALID_INDEX ? nullptr : cellAtIndex(idx));
    if (m_pTouchedCell && m_pTableViewDelegate) m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
    return true;
}

void CCTableView::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    CCScrollView::ccTouchMoved(pTouch, pEvent);
    // Once the touch counts as a drag the cell is forgotten, so ccTouchEnded won't report it as
    // touched.
    if (m_pTouchedCell && isTouchMoved()) {
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        setTouchedCell(nullptr);
    }
}

void CCTableView::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    CCTableViewCell* cell = m_pTouchedCell;
    if (cell && pTouch == m_pTouch) {
        // Keeps the cell alive through the delegate calls, which may reload the table.
        cell->retain();
        setTouchedCell(nullptr);
        // Still shown, and the touch ends on it inside the view.
        bool shown = cell->getIdx() != CC_INVALID_INDEX && cellAtIndex(cell->getIdx()) == cell;
        // Counts as a tap only if the finger didn't drag and lifts inside the view over the same
        // index it pressed.
        bool onCell = shown && !isTouchMoved() && isVisible() &&
                      viewRectInWorld().containsPoint(pTouch->getLocation()) &&
                      indexFromOffset(m_pContainer->convertTouchToNodeSpace(pTouch)) == cell->getIdx();
        if (m_pTableViewDelegate) {
            // The highlight goes first, so tableCellTouched may change the table freely.
            if (shown) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
            if (onCell) m_pTableViewDelegate->tableCellTouched(this, cell);
        }
        cell->release();
    }
    CCScrollView::ccTouchEnded(pTouch, pEvent);
}

void CCTableView::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    CCScrollView::ccTouchCancelled(pTouch, pEvent);
    // A cancelled touch removes the highlight but reports no tap.
    if (m_pTouchedCell) {
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        setTouchedCell(nullptr);
    }
}

NS_CC_EXT_END
