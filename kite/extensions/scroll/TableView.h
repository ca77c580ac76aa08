#pragma once
// A list of rows along one axis on a scroll view. The data source owns the
// rows; the table shows only the cells that meet the view (the used cells,
// children of the container), recycles the others into a queue of free
// cells the source takes back with dequeueCell, and finds the visible range
// by binary search over the prefix sums of the cell sizes, so a scroll step
// fetches only the rows that entered the view.
// Main thread only.

#include "kite/base/Vector.h"
#include "kite/extensions/scroll/ScrollView.h"
#include "kite/extensions/scroll/TableViewCell.h"
#include "kite/extensions/scroll/TableViewDataSource.h"
#include "kite/extensions/scroll/TableViewDelegate.h"

#include <set>
#include <vector>

namespace kite {
namespace extension {

class TableView : public ScrollView, public ScrollViewDelegate
{
public:
    enum class VerticalFillOrder : int
    {
        // Cell 0 at the top.
        TOP_DOWN = 0,
        // Cell 0 at the bottom.
        BOTTOM_UP = 1,
    };

    // Autoreleased with its source set and its sizes laid out; null when
    // init fails.
    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

    TableView();
    ~TableView() override;

    bool initWithViewSize(Size size, Node* container = nullptr) override;

    // Not owned.
    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    // Shows the row again from the source; nothing for a row out of range.
    void updateCellAtIndex(long idx);
    // After the source has grown by the row idx.
    void insertCellAtIndex(long idx);
    // After the source has lost the row idx.
    void removeCellAtIndex(long idx);
    // Recycles every cell, lays out again from the top and fetches the visible rows.
    void reloadData();
    // The oldest free cell, or null.
    TableViewCell* dequeueCell();
    // The used cell of the row, or null.
    TableViewCell* cellAtIndex(long idx);

    // The recycling step, after every offset change.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    // The row at a point of the container, or -1. On a boundary between two
    // rows, the later row, or with farEdge the earlier one.
    long _indexFromOffset(Vec2 offset, bool farEdge = false);
    // Where the row's cell sits in the container.
    Vec2 _offsetFromIndex(long index);
    void _moveCellOutOfSight(TableViewCell* cell);
    void _setIndexForCell(long index, TableViewCell* cell);
    void _addCellIfNecessary(TableViewCell* cell);
    void _updateCellPositions();
    void _updateContentSize();
    // Moves every used cell with an index from `from` on by `shift` rows.
    void shiftUsedCells(long from, long shift);
    // Drops the touched cell, telling the delegate.
    void unhighlightTouchedCell();
    long cellCount();

    TableViewCell* _touchedCell;
    VerticalFillOrder _vordering;
    std::set<long> _indices;
    std::vector<float> _vCellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource;
    TableViewDelegate* _tableViewDelegate;
    Direction _oldDirection;
    bool _isUsedCellsDirty;
};

} // namespace extension
} // namespace kite
