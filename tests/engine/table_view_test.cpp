// Table views: which cells exist, where they sit, recycling, taps against drags, reloading
// and bouncing back.
#include <string>
#include <vector>
#include "EngineTestSupport.h"
#include "cocos-ext.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using testsupport::advance;
using testsupport::tap;
using testsupport::touchDown;
using testsupport::touchMove;
using testsupport::touchUp;

namespace {

// Serves as both data source and delegate of a table. It supplies the row count and sizes and logs
// what the table calls back with, so tests set the fields before building the table and read the
// logs afterwards.
class Rows : public CCObject, public CCTableViewDataSource, public CCTableViewDelegate {
public:
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override {
        // Indices past the end of sizes fall back to 300 x 100, so a test that leaves sizes empty
        // gets uniform rows.
        return idx < sizes.size() ? sizes[idx] : CCSize(300, 100);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        requested.push_back(idx);
        // Asks for a recycled cell first, so made counts just the cells that reuse could not
        // supply. The recycling test depends on that.
        CCTableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = CCTableViewCell::create();
            ++made;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }
    // Stores the index at the moment of the touch, because a recycled cell may stand for another
    // row later.
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void scrollViewDidScroll(CCScrollView*) override { ++scrolls; }

    unsigned int count = 10;
    std::vector<CCSize> sizes;
    std::vector<unsigned int> requested;
    std::vector<unsigned int> touched;
    int made = 0;
    int scrolls = 0;
};

class TableViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    // A 300 x 300 view at (100, 100).
    CCTableView* makeTable(CCTableViewVerticalFillOrder order = kCCTableViewFillTopDown) {
        CCTableView* table = CCTableView::create(&rows, CCSize(300, 300));
        table->setDelegate(&rows);
        table->setVerticalFillOrder(order);
        table->setDirection(kCCScrollViewDirectionVertical);
        table->setPosition(CCPoint(100, 100));
        // Comes after the fill order and direction are set, so that the layout is computed with
        // them, and reads rows.count, which a test must therefore set before calling makeTable.
        table->reloadData();
        scene->addChild(table);
        return table;
    }
    std::vector<unsigned int> shown(CCTableView* table) {
        std::vector<unsigned int> idx;
        // Looks two places past the end, so a cell left over beyond the last row would show up in
        // the result. With a count of 0 it still checks indices 0 and 1.
        for (unsigned int i = 0; i < rows.count + 2; ++i)
            if (table->cellAtIndex(i)) idx.push_back(i);
        return idx;
    }

    // gtest builds a new fixture for each test, so the count starts at 10 and the logs start
    // empty.
    Rows rows;
    CCScene* scene = nullptr;
};

using Idx = std::vector<unsigned int>;

TEST_F(TableViewTest, OnlyTheVisibleCellsExistAndTopDownStartsAtTheTop) {
    CCTableView* table = makeTable();
    EXPECT_EQ(shown(table), (Idx{0, 1, 2}));
    EXPECT_LE(rows.made, 3);
    EXPECT_FLOAT_EQ(table->getContentSize().height, 1000);
    // The offset is the container's position in the view. Showing the top of 1000 points in a 300
    // view takes 300 - 1000 = -700.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -700);
    // Cells are placed by their lower edge, measured from the container's bottom: row 0 sits at
    // 1000 - 100 = 900 and row 2 at 1000 - 300 = 700.
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getPositionY(), 900);
    EXPECT_FLOAT_EQ(table->cellAtIndex(2)->getPositionY(), 700);
    EXPECT_EQ(table->cellAtIndex(3), nullptr);
    EXPECT_EQ(table->cellAtIndex(0)->getParent(), table->getContainer());
}

TEST_F(TableViewTest, BottomUpPutsCellZeroAtTheBottom) {
    CCTableView* table = makeTable(kCCTableViewFillBottomUp);
    // The view opens at the top of the content in this order too, which here means the last rows,
    // 7 to 9. Cell 0 comes into view once the offset is 0.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -700);
    EXPECT_EQ(shown(table), (Idx{7, 8, 9}));
    EXPECT_FLOAT_EQ(table->cellAtIndex(9)->getPositionY(), 900);
    table->setContentOffset(CCPoint(0, 0));
    EXPECT_EQ(shown(table), (Idx{0, 1, 2}));
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getPositionY(), 0);
}

TEST_F(TableViewTest, CellSizesMayDifferByIndex) {
    rows.sizes = {CCSize(300, 150), CCSize(300, 100), CCSize(300, 100)};
    rows.count = 3;
    CCTableView* table = makeTable();
    EXPECT_FLOAT_EQ(table->getContentSize().height, 350);
    EXPECT_EQ(shown(table), (Idx{0, 1, 2}));
    // Total height is 150 + 100 + 100 = 350, so the tall row starts at 350 - 150 = 200. Row 2
    // covers 0 to 100 and is cut by the view, which shows 50 to 350, but still exists.
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getPositionY(), 200);
    EXPECT_FLOAT_EQ(table->cellAtIndex(1)->getPositionY(), 100);
    EXPECT_FLOAT_EQ(table->cellAtIndex(2)->getPositionY(), 0);
    // Tapping the tall first row anywhere reports it.
    tap(150, 100 + 300 - 140);
    // The tap is 140 below the view's top edge, still inside the 150 high row. Equal rows of 100
    // would have made it row 1.
    EXPECT_EQ(rows.touched, (Idx{0}));
}

TEST_F(TableViewTest, ShortContentSitsAtTheTopOfTheView) {
    rows.count = 2;
    CCTableView* table = makeTable();
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 100);  // 300 view - 200 content
    // Table position 100, offset 100 and the cell's 100 in the container add up to 300, so the
    // row's top edge meets the view's top at 400.
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->convertToWorldSpace(CCPointZero).y, 300);
}

TEST_F(TableViewTest, ScrollingRecyclesCellsThroughDequeue) {
    CCTableView* table = makeTable();
    int made = rows.made;
    table->setContentOffset(CCPoint(0, -350));  // rows 3.5 to 6.5 from the top
    // The view shows 350 to 650 of the container. Rows 3 and 6 are each half inside, so four cells
    // are needed where three sufficed before.
    EXPECT_EQ(shown(table), (Idx{3, 4, 5, 6}));
    table->setContentOffset(CCPoint(0, 0));
    // Row 6 covers 300 to 400 and merely touches the upper edge of the visible 0 to 300, so it has
    // no cell.
    EXPECT_EQ(shown(table), (Idx{7, 8, 9}));
    EXPECT_LE(rows.made, made + 1);  // at most one more than fit at once
    EXPECT_GT(rows.scrolls, 0);
}

TEST_F(TableViewTest, ATapReportsItsCellButADragDoesNot) {
    CCTableView* table = makeTable();
    tap(200, 250);  // the view's top 100 points show row 0, the next 100 row 1
    EXPECT_EQ(rows.touched, (Idx{1}));

    rows.touched.clear();
    touchDown(200, 350);
    touchMove(200, 380);
    touchMove(200, 395);
    touchUp(200, 395);
    EXPECT_TRUE(rows.touched.empty());
    EXPECT_NE(table->getContentOffset().y, -700);

    rows.touched.clear();
    // Gives any sliding after the drag time to finish, so that the touches below meet a table at
    // rest.
    advance(2);
    tap(50, 350);  // outside the view
    // The two points are 140 apart, more than a row's 100, so they fall on different rows wherever
    // the scrolling came to rest.
    touchDown(200, 390);
    touchUp(200, 250);  // ends on another row
    EXPECT_TRUE(rows.touched.empty());
}

TEST_F(TableViewTest, DraggingScrollsAndReleasedContentBouncesBackIntoRange) {
    CCTableView* table = makeTable();
    touchDown(200, 200);
    touchMove(200, 190);  // starts the drag
    touchMove(200, 130);  // pulls the top row below the view's top: past the range
    // The first move of 10 points just starts the drag and isn't added; the next one brings -700 -
    // 60 = -760, beyond the range of -700 to 0.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -760);
    touchUp(200, 130);
    // The content springs back over several frames, so time has to pass before the offset is read.
    advance(2);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -700);

    touchDown(200, 150);
    touchMove(200, 160);
    touchMove(200, 360);  // up by 200 points: rows 2 to 4
    touchUp(200, 360);
    advance(3);
    float y = table->getContentOffset().y;
    EXPECT_GE(y, -700);
    EXPECT_LE(y, 0);
    // The drag itself ends at -700 + 200 = -500, again without the starting 10 points. Anything
    // above that comes from the slide after release, which has to stop by 0.
    EXPECT_GE(y, -500);  // slid on past where it was released
}

TEST_F(TableViewTest, ReloadDataStartsAgainAndTheOffsetCanBePutBack) {
    CCTableView* table = makeTable();
    table->setContentOffset(CCPoint(0, -400));
    CCPoint saved = table->getContentOffset();
    rows.count = 20;
    table->reloadData();
    // Reloading returns to the top, 300 - 2000 = -1700, instead of keeping the old offset of -400.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -1700);  // the top of 2000 points
    EXPECT_EQ(shown(table), (Idx{0, 1, 2}));

    // Passing false sets the offset without animation, so it can be read at once. Offsets count
    // from the container's bottom, so -400, which showed rows 3 to 5 of 10, now shows rows 13 to
    // 15 of 20.
    table->setContentOffset(saved, false);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -400);
    EXPECT_EQ(shown(table), (Idx{13, 14, 15}));

    rows.count = 0;
    table->reloadData();
    // With no rows the old cells must be gone as well, and a tap inside the view reports nothing.
    EXPECT_TRUE(shown(table).empty());
    tap(200, 350);
    EXPECT_TRUE(rows.touched.empty());
}

TEST_F(TableViewTest, HorizontalTablesLayCellsLeftToRight) {
    rows.sizes.assign(10, CCSize(200, 300));
    CCTableView* table = CCTableView::create(&rows, CCSize(500, 300));
    table->setDelegate(&rows);
    table->setDirection(kCCScrollViewDirectionHorizontal);
    table->reloadData();
    scene->addChild(table);
    EXPECT_FLOAT_EQ(table->getContentSize().width, 2000);
    EXPECT_FLOAT_EQ(table->getContentOffset().x, 0);
    // The 500 wide view holds cells 0 and 1 and half of cell 2, which covers 400 to 600; the tap
    // at x = 450 lands on that half. The table keeps its default position at the origin.
    EXPECT_EQ(shown(table), (Idx{0, 1, 2}));
    EXPECT_FLOAT_EQ(table->cellAtIndex(2)->getPositionX(), 400);
    tap(450, 100);
    EXPECT_EQ(rows.touched, (Idx{2}));
}

TEST_F(TableViewTest, ContentIsClippedToTheView) {
    CCTableView* table = makeTable();
    for (unsigned int i = 0; i < 3; ++i) {
        // The cells themselves are empty and draw nothing, so each visible row gets a block to be
        // counted.
        CCLayerColor* block = CCLayerColor::create(ccc4(255, 255, 255, 255), 300, 100);
        table->cellAtIndex(i)->addChild(block);
    }
    // A block far outside, in the container: not drawn.
    CCLayerColor* outside = CCLayerColor::create(ccc4(255, 255, 255, 255), 300, 100);
    // With the offset at -700 the container's origin is at world y 100 - 700 = -600, far below the
    // view, so this block joins the count only after clipping is turned off.
    outside->setPosition(CCPoint(0, 0));
    table->getContainer()->addChild(outside);
    testsupport::tick(0);
    EXPECT_EQ(CCRenderer::sharedRenderer()->quadsDrawn(), 3u);
    table->setClippingToBounds(false);
    testsupport::tick(0);
    EXPECT_EQ(CCRenderer::sharedRenderer()->quadsDrawn(), 4u);
}

}  // namespace
