// The table view on a data source that counts what it is asked: the rows
// shown after a reload in both fill orders, recycling on scroll with only
// the entering rows fetched (and 100,000 rows with only the visible cells
// alive), cells handed back through dequeueCell, taps and drags on a row,
// updates, inserts and removals, and an empty source.

#include "kite/extensions/scroll/TableView.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

// Supplies cells of one fixed size and logs each request, so a test can tell which rows the table
// asked for and how many cells it got back from recycling.
class TableViewTestSource : public TableViewDataSource
{
public:
    explicit TableViewTestSource(long count)
        : count(count)
    {
    }

    // At 44 high, exactly ten rows fill the 440 high table of the fixture.
    Size cellSizeForTable(TableView*) override { return Size(100, 44); }

    TableViewCell* tableCellAtIndex(TableView* table, long idx) override
    {
        // Logged before the cell is found, so the list holds requests served by a recycled cell as
        // well as by a new one.
        fetched.push_back(idx);
        // Gives null when no recycled cell is waiting, and only then is a new one made.
        TableViewCell* cell = table->dequeueCell();
        if (cell)
            ++reused;
        else
            cell = TableViewCell::create();
        // The cell goes back without an index. The table assigns it, which is why the tests can
        // read getIdx() on cells the source never numbered.
        return cell;
    }

    long numberOfCellsInTableView(TableView*) override { return count; }

    // Tests change this directly. It has to be set before the table is told of an insert or a
    // removal, because the table asks for the count again.
    long count;
    std::vector<long> fetched;
    int reused = 0;
};

// Writes touch callbacks down as text in the order they come, so one string comparison checks both
// the order and the rows. Recycling is only counted.
class TableViewTestDelegate : public TableViewDelegate
{
public:
    void tableCellTouched(TableView*, TableViewCell* cell) override { calls.push_back("touched " + idx(cell)); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { calls.push_back("highlight " + idx(cell)); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override
    {
        calls.push_back("unhighlight " + idx(cell));
    }
    void tableCellWillRecycle(TableView*, TableViewCell*) override { ++recycled; }

    // Read during the callback, because a cell's index changes when it is reused for another row.
    static std::string idx(TableViewCell* cell) { return std::to_string(cell->getIdx()); }

    std::string joined() const
    {
        std::string out;
        for (const auto& call : calls)
            out += (out.empty() ? "" : ", ") + call;
        return out;
    }

    std::vector<std::string> calls;
    int recycled = 0;
};

class TableViewTest : public test::UITestFixture
{
protected:
    // A 100 x 440 table at the origin of the scene.
    TableView* made(TableViewTestSource* source)
    {
        TableView* table = TableView::create(source, Size(100, 440));
        EXPECT_NE(table, nullptr);
        if (!table)
            return nullptr;
        table->setDelegate(&delegate);
        scene->addChild(table);
        return table;
    }

    // The indexes of the used cells, checked against the container.
    static std::vector<long> shown(TableView* table)
    {
        std::vector<long> out;
        // Reads the children of the container and not the table's own records, so a cell left
        // behind by mistake shows up too. The cast relies on the container holding nothing but
        // cells.
        for (Node* child : table->getContainer()->getChildren())
            out.push_back(static_cast<TableViewCell*>(child)->getIdx());
        // Recycled cells are added again in an order unrelated to their rows. Sorting makes the
        // lists comparable and keeps duplicates visible.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Both ends are included: range(0, 9) has ten entries.
    static std::vector<long> range(long from, long to)
    {
        std::vector<long> out;
        for (long i = from; i <= to; ++i)
            out.push_back(i);
        return out;
    }

    TableViewTestDelegate delegate;
};

TEST_F(TableViewTest, AReloadShowsTheTopRowsInEitherFillOrder)
{
    // A cell that belongs to no row has index -1.
    EXPECT_EQ(TableViewCell::create()->getIdx(), -1);
    TableViewTestSource source(100);
    TableView* table = made(&source);
    ASSERT_NE(table, nullptr);
    table->reloadData();
    EXPECT_EQ(table->getContentSize().height, 4400);
    // The reload puts the top of the content at the top of the view: 440 - 4400 = -3960.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -3960));
    EXPECT_EQ(shown(table), range(90, 99)) << "row 0 is at the bottom";
    // Rows are stacked upwards from 0, so row 99 starts at 99 * 44 = 4356.
    EXPECT_EQ(table->cellAtIndex(99)->getPosition(), Vec2(0, 4356));

    // Changing the order lays the table out again by itself, with no reload. Row 0 now takes the
    // top place, 4400 - 44 = 4356.
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_EQ(shown(table), range(0, 9));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 4356));
    EXPECT_EQ(table->cellAtIndex(50), nullptr);
}

TEST_F(TableViewTest, ScrollingRecyclesTheRowsThatLeftAndFetchesOnlyThoseThatEntered)
{
    TableViewTestSource source(100);
    TableView* table = made(&source);
    ASSERT_NE(table, nullptr);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    ASSERT_EQ(shown(table), range(0, 9));
    // The first fill is forgotten here, so the numbers below belong to the scroll alone.
    source.fetched.clear();
    source.reused = 0;
    delegate.recycled = 0;
    // Three rows and a bit further down: rows 3 to 13 meet the view.
    table->setContentOffset(table->getContentOffset() + Vec2(0, 3 * 44 + 10));
    // The view now covers 142 to 582 points from the top. 142 / 44 is 3.2 and 582 / 44 is 13.2, so
    // rows 3 and 13 are both partly visible.
    EXPECT_EQ(shown(table), range(3, 13));
    EXPECT_EQ(source.fetched, (std::vector<long> {10, 11, 12, 13}));
    EXPECT_EQ(delegate.recycled, 3);
    // Four rows came in and three left, so the fourth needed a new cell.
    EXPECT_EQ(source.reused, 3) << "the source took back the recycled cells";
    // Most of a row further: row 14 comes in, row 3 leaves.
    source.fetched.clear();
    table->setContentOffset(table->getContentOffset() + Vec2(0, 40));
    EXPECT_EQ(source.fetched, (std::vector<long> {14}));
    EXPECT_EQ(shown(table), range(4, 14));
    // This counter was not reset for the second scroll: three from before and one now.
    EXPECT_EQ(delegate.recycled, 4);
}

TEST_F(TableViewTest, AHundredThousandRowsKeepOnlyTheVisibleCellsAlive)
{
    TableViewTestSource source(100000);
    TableView* table = made(&source);
    ASSERT_NE(table, nullptr);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    long fetchedSoFar = static_cast<long>(source.fetched.size());
    const std::vector<long> first = shown(table);
    std::set<long> before(first.begin(), first.end());
    // The steps are 37 to 126 points, always less than the view's height, so some rows stay from
    // one step to the next and must not be fetched again.
    for (int step = 0; step < 200; ++step) {
        table->setContentOffset(table->getContentOffset() + Vec2(0, 37 + step % 90));
        const std::vector<long> now = shown(table);
        // Ten rows fit exactly, and an eleventh shows when the view cuts through a row at both
        // ends.
        ASSERT_LE(now.size(), 11u) << step;
        ASSERT_GE(now.size(), 10u) << step;
        long entered = 0;
        for (long idx : now)
            entered += before.count(idx) == 0 ? 1 : 0;
        // Requests made in this step must equal the rows that were not shown before it. A larger
        // number would mean a row that stayed was fetched again.
        EXPECT_EQ(static_cast<long>(source.fetched.size()) - fetchedSoFar, entered) << step;
        fetchedSoFar = static_cast<long>(source.fetched.size());
        before = std::set<long>(now.begin(), now.end());
    }
    // The steps add up to 15,600 points, which is 354 rows and a half, so the loop really
    // travelled and did not stop at a bound.
    EXPECT_GT(*before.begin(), 300);
}

TEST_F(TableViewTest, ATapTouchesTheRowAndADragOnlyHighlightsIt)
{
    TableViewTestSource source(100);
    TableView* table = made(&source);
    ASSERT_NE(table, nullptr);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    // The table is 440 high at the origin: row 9 spans y 0 to 44.
    touches.tap(Vec2(50, 20));
    // The highlight is taken back before the touch is reported.
    EXPECT_EQ(delegate.joined(), "highlight 9, unhighlight 9, touched 9");
    delegate.calls.clear();
    touches.began(Vec2(50, 20));
    // Twenty points is well past the start distance of a drag, so the touch stops being a tap: the
    // row loses its highlight and lifting the finger reports no touch.
    touches.moved(Vec2(50, 40));
    touches.moved(Vec2(50, 60));
    touches.ended(Vec2(50, 60));
    EXPECT_EQ(delegate.joined(), "highlight 9, unhighlight 9");
}

TEST_F(TableViewTest, UpdatesInsertsAndRemovalsKeepOneCellARow)
{
    TableViewTestSource source(100);
    TableView* table = made(&source);
    ASSERT_NE(table, nullptr);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    source.fetched.clear();
    // Neither index is a row of the source, and row 50 below is one but has no cell on show. All
    // three calls must leave the table alone and fetch nothing.
    table->updateCellAtIndex(-1);
    table->updateCellAtIndex(100);
    table->removeCellAtIndex(50);
    EXPECT_TRUE(source.fetched.empty());
    EXPECT_EQ(shown(table), range(0, 9));

    // Replaces the cell of one row. The others keep theirs, so only row 3 is asked for.
    table->updateCellAtIndex(3);
    EXPECT_EQ(source.fetched, (std::vector<long> {3}));
    EXPECT_EQ(shown(table), range(0, 9));

    // Lowered before the removal, so that the table already sees the shorter source.
    source.count = 99;
    table->removeCellAtIndex(4);
    // The cells after row 4 move up one index, so the old 5 to 9 become 4 to 8. No new row is
    // fetched to fill the gap at the bottom.
    EXPECT_EQ(shown(table), (std::vector<long> {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(table->cellAtIndex(4)->getPosition(), table->cellAtIndex(3)->getPosition() - Vec2(0, 44));

    source.count = 100;
    source.fetched.clear();
    // The old rows 2 to 8 become 3 to 9 and keep their cells, so only the new row 2 is fetched.
    table->insertCellAtIndex(2);
    EXPECT_EQ(source.fetched, (std::vector<long> {2}));
    EXPECT_EQ(shown(table), (std::vector<long> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Each row must lie exactly one cell height below the one before it, which would fail if a
    // shifted cell kept its old place.
    for (long i = 1; i < 10; ++i)
        EXPECT_EQ(table->cellAtIndex(i)->getPosition().y, table->cellAtIndex(i - 1)->getPosition().y - 44) << i;

    // Removing the last row of the source leaves no stale cell behind.
    source.count = 3;
    table->reloadData();
    ASSERT_EQ(shown(table), range(0, 2));
    source.count = 2;
    // The index to remove equals the new count, so it is already out of the source's range, yet
    // its cell is still on show and has to go.
    table->removeCellAtIndex(2);
    EXPECT_EQ(shown(table), range(0, 1));
}

TEST_F(TableViewTest, AnEmptySourceHasNoSizeAndNoCells)
{
    TableViewTestSource source(0);
    TableView* table = made(&source);
    ASSERT_NE(table, nullptr);
    table->reloadData();
    EXPECT_EQ(table->getContentSize().width, 0);
    EXPECT_EQ(table->getContentSize().height, 0);
    // With a count of 0 the source must not be asked for a cell, not even for row 0.
    EXPECT_TRUE(source.fetched.empty());
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 0);
}

TEST_F(TableViewTest, AHorizontalTableLaysItsRowsOutLeftToRight)
{
    // Cells 100 wide along x in a 440-wide view: rows 0 to 4 fill it.
    TableViewTestSource source(20);
    // Made directly because made() builds the tall 100 x 440 table.
    TableView* table = TableView::create(&source, Size(440, 44));
    ASSERT_NE(table, nullptr);
    scene->addChild(table);
    // Set before the reload, which lays the cells out along the direction in force.
    table->setDirection(ScrollView::Direction::HORIZONTAL);
    table->reloadData();
    EXPECT_EQ(table->getContentSize().width, 2000);
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(shown(table), range(0, 4));
    EXPECT_EQ(table->cellAtIndex(3)->getPosition().x, 300);
    table->setContentOffset(Vec2(-250, 0));
    // The view covers x from 250 to 690, which cuts through row 2 at the left and row 6 at the
    // right.
    EXPECT_EQ(shown(table), range(2, 6));
}

} // namespace
