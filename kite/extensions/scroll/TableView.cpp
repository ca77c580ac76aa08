/*
 * Lays out rows from the source's sizes, fetches and recycles their cells as the offset changes,
 * and turns touches into highlight and tap calls. Layout goes first: _updateCellPositions fills
 * the running sums that the content size, the cell positions and the search by offset read, so it
 * has to run again once the source's count or sizes change. scrollViewDidScroll then works out the
 * visible range, recycles cells that left it and asks for missing rows through updateCellAtIndex.
 * _cellsUsed, _indices and the index in each used cell describe the same rows and must change
 * together.
 */
#include "kite/extensions/scroll/TableView.h"

#include "kite/base/events/Touch.h"

#include <algorithm>
#include <new>

namespace kite {
namespace extension {

TableView* TableView::create(TableViewDataSource* dataSource, Size size)
{
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container)
{
    auto* table = new (std::nothrow) TableView();
    if (!table || !table->initWithViewSize(size, container)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    // The positions come before the content size, which reads its total from their last entry.
    // Both need the source, so they follow setDataSource.
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::TableView()
    : _touchedCell(nullptr)
    , _vordering(VerticalFillOrder::TOP_DOWN)
    , _dataSource(nullptr)
    , _tableViewDelegate(nullptr)
    , _oldDirection(Direction::NONE)
    , _isUsedCellsDirty(false)
{
}

TableView::~TableView()
{
    KT_SAFE_RELEASE(_touchedCell);
}

bool TableView::initWithViewSize(Size size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    _indices.clear();
    // This replaces the constructor's TOP_DOWN, so an initialised table fills from the bottom
    // until setVerticalFillOrder is called.
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // The qualified call is needed because the table's own setDelegate hides the base one and
    // stores the row delegate instead. The base slot holds the table itself, which is how offset
    // changes reach scrollViewDidScroll.
    ScrollView::setDelegate(this);
    return true;
}

// The source is asked anew on each call, so the count can be ahead of _vCellsPositions until the
// next layout. No source, or a negative answer, counts as 0.
long TableView::cellCount()
{
    return _dataSource ? std::max(0L, _dataSource->numberOfCellsInTableView(this)) : 0;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (_vordering == order)
        return;
    // Cells in use still sit where the old order put them, so they are reloaded. Without used
    // cells, storing the order is enough, since positions are computed when a cell is placed.
    _vordering = order;
    if (!_cellsUsed.empty())
        reloadData();
}

void TableView::reloadData()
{
    // NONE never equals the table's real direction, which makes _updateContentSize put the offset
    // back to its starting place.
    _oldDirection = Direction::NONE;
    // A copy: recycling takes each cell out of the used list.
    const Vector<TableViewCell*> used = _cellsUsed;
    for (TableViewCell* cell : used)
        _moveCellOutOfSight(cell);
    _indices.clear();
    _cellsUsed.clear();
    _updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0)
        scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(long idx)
{
    // The set rejects rows that are not shown before the linear walk through the used cells.
    if (_indices.find(idx) == _indices.end())
        return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx)
            return cell;
    }
    return nullptr;
}

void TableView::updateCellAtIndex(long idx)
{
    if (idx < 0)
        return;
    const long count = cellCount();
    if (count == 0 || idx >= count)
        return;
    // The old cell is recycled before the source is asked, so dequeueCell can already hand it out
    // again for this row. If the source then returns null, the row stays out of _indices and is
    // asked for again at the next scroll step that has it in view.
    if (TableViewCell* shown = cellAtIndex(idx))
        _moveCellOutOfSight(shown);
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    // A source without a cell for the row leaves it empty.
    if (!cell)
        return;
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void TableView::shiftUsedCells(long from, long shift)
{
    std::vector<TableViewCell*> moved;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() >= from)
            moved.push_back(cell);
    }
    // All old indices go before any new one is added. With rows 3 and 4 shifted by 1, a single
    // pass would turn 3 into 4, then erase that 4 while moving the next cell, leaving only 5
    // instead of 4 and 5.
    for (TableViewCell* cell : moved)
        _indices.erase(cell->getIdx());
    for (TableViewCell* cell : moved) {
        _setIndexForCell(cell->getIdx() + shift, cell);
        _indices.insert(cell->getIdx());
    }
    _isUsedCellsDirty = true;
}

void TableView::insertCellAtIndex(long idx)
{
    if (idx < 0)
        return;
    const long count = cellCount();
    if (count == 0 || idx >= count)
        return;
    // The new sizes first, so that the moved cells go to their new places.
    _updateCellPositions();
    // The shift frees index idx, so the new cell does not share it with the row that was there.
    shiftUsedCells(idx, 1);
    if (TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx)) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
    _updateContentSize();
}

void TableView::removeCellAtIndex(long idx)
{
    // The source has shrunk already: its last row was row `count`.
    if (idx < 0 || idx > cellCount())
        return;
    TableViewCell* cell = cellAtIndex(idx);
    if (!cell)
        return;
    // Recycling comes before the shift because the next row takes over this index: with rows 1, 2
    // and 3 in use, removing 2 leaves 1 and the former 3 as 2.
    _moveCellOutOfSight(cell);
    _updateCellPositions();
    shiftUsedCells(idx + 1, -1);
}

TableViewCell* TableView::dequeueCell()
{
    if (_cellsFreed.empty())
        return nullptr;
    TableViewCell* cell = _cellsFreed.at(0);
    // The queue's reference ends with the erase below, so the autoreleased one keeps the cell
    // alive until the caller has put it to use.
    cell->retain();
    cell->autorelease();
    _cellsFreed.erase(0);
    return cell;
}

// ---- layout ------------------------------------------------------------------------------------

void TableView::_updateCellPositions()
{
    const long count = cellCount();
    // One entry more than there are rows, so each row's end is the next entry. Heights 40, 60 and
    // 50 give 0, 40, 100, 150, and the last entry is the total length.
    _vCellsPositions.resize(static_cast<size_t>(count) + 1, 0.0f);
    if (count == 0) {
        _vCellsPositions[0] = 0.0f;
        return;
    }
    float position = 0.0f;
    for (long i = 0; i < count; ++i) {
        _vCellsPositions[static_cast<size_t>(i)] = position;
        const Size size = _dataSource->tableCellSizeForIndex(this, i);
        position += _direction == Direction::HORIZONTAL ? size.width : size.height;
    }
    _vCellsPositions[static_cast<size_t>(count)] = position;
}

void TableView::_updateContentSize()
{
    Size size = Size::ZERO;
    const long count = cellCount();
    if (count > 0) {
        const float total = _vCellsPositions[static_cast<size_t>(count)];
        size = _direction == Direction::HORIZONTAL ? Size(total, _viewSize.height) : Size(_viewSize.width, total);
    }
    setContentSize(size);
    // The offset is reset only on the first layout, after a change of direction or after
    // reloadData, so inserting a row does not throw the list back to its start.
    if (_oldDirection != _direction) {
        if (_direction == Direction::HORIZONTAL)
            setContentOffset(Vec2::ZERO);
        else
            setContentOffset(Vec2(0, minContainerOffset().y));
        _oldDirection = _direction;
    }
}

Vec2 TableView::_offsetFromIndex(long index)
{
    const float position = _vCellsPositions[static_cast<size_t>(index)];
    Vec2 offset = _direction == Direction::HORIZONTAL ? Vec2(position, 0) : Vec2(0, position);
    // Positions run down from the top while y runs up, and the result is the cell's lower edge. In
    // a content height of 150, a row at 40 with height 60 gets y = 150 - 40 - 60 = 50.
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        const Size size = _dataSource->tableCellSizeForIndex(this, index);
        offset.y = _container->getContentSize().height - offset.y - size.height;
    }
    return offset;
}

long TableView::_indexFromOffset(Vec2 offset, bool farEdge)
{
    const long count = cellCount();
    if (count == 0 || _vCellsPositions.size() < static_cast<size_t>(count) + 1)
        return -1;
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = _container->getContentSize().height - offset.y;
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    // A row that only touches the edge is not in view: the near edge takes
    // the row starting there, the far edge the row ending there.
    long low = 0;
    long high = count - 1;
    long index = -1;
    while (high >= low) {
        const long mid = low + (high - low) / 2;
        const float start = _vCellsPositions[static_cast<size_t>(mid)];
        const float end = _vCellsPositions[static_cast<size_t>(mid) + 1];
        const bool inside = farEdge ? (search > start && search <= end) : (search >= start && search < end);
        if (inside) {
            index = mid;
            break;
        }
        if (farEdge ? search <= start : search < start)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // A point before the first row leaves low at 0 and counts as row 0. One past the last row ends
    // with low at the row count and gives -1, which scrollViewDidScroll reads as the last row.
    if (index == -1)
        index = low <= 0 ? 0 : -1;
    if (index == -1)
        return -1;
    index = std::max(0L, index);
    return index > count - 1 ? -1 : index;
}

void TableView::_moveCellOutOfSight(TableViewCell* cell)
{
    // The delegate is called while the cell still has its index and its place in the container.
    if (_tableViewDelegate)
        _tableViewDelegate->tableCellWillRecycle(this, cell);
    // Queued first, so that leaving the used cells does not free it.
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    // The index must be erased before reset, which sets it to -1 and would leave a stale row in
    // _indices.
    _indices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container)
        _container->removeChild(cell, true);
}

void TableView::_setIndexForCell(long index, TableViewCell* cell)
{
    // With the anchor at the lower left corner, the position is the corner that _offsetFromIndex
    // computes.
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

void TableView::_addCellIfNecessary(TableViewCell* cell)
{
    if (cell->getParent() != _container)
        _container->addChild(cell);
    // A free cell handed back by the source leaves the queue.
    _cellsFreed.eraseObject(cell);
    if (!_cellsUsed.contains(cell))
        _cellsUsed.pushBack(cell);
    // The cell's index must already be set by _setIndexForCell, as it is what gets recorded here.
    _indices.insert(cell->getIdx());
    _isUsedCellsDirty = true;
}

// ---- recycling ---------------------------------------------------------------------------------

void TableView::scrollViewDidScroll(ScrollView*)
{
    const long count = cellCount();
    if (count == 0)
        return;
    // Recycling below works from the two ends of the list, so the list must be in row order first.
    // Cells added by a fetch go to the back whatever their row, hence the flag.
    if (_isUsedCellsDirty) {
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.begin(), _cellsUsed.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }
    if (_tableViewDelegate)
        _tableViewDelegate->scrollViewDidScroll(this);

    const float scaleX = _container->getScaleX();
    const float scaleY = _container->getScaleY();
    Vec2 offset = -getContentOffset();
    // Top-down, row 0 lies at the upper edge, so the search starts there and ends at the lower
    // edge. With heights 40, 60 and 50, a view of 100 and an offset of -50 at scale 1, the edges
    // are y = 150 and 50, or positions 0 and 100. That gives rows 0 to 1; row 2 only touches the
    // edge.
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y += _viewSize.height / scaleY;
    long startIdx = _indexFromOffset(offset);
    if (startIdx == -1)
        startIdx = count - 1;
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y -= _viewSize.height / scaleY;
    else
        offset.y += _viewSize.height / scaleY;
    offset.x += _viewSize.width / scaleX;
    long endIdx = _indexFromOffset(offset, true);
    if (endIdx == -1)
        endIdx = count - 1;

    // Cells are recycled before the fetch so that the source can reuse them in the same step.
    // Going from rows 0-3 to 2-5 frees 0 and 1 just before 4 and 5 are requested.
    while (!_cellsUsed.empty() && _cellsUsed.front()->getIdx() < startIdx)
        _moveCellOutOfSight(_cellsUsed.front());
    const long maxIdx = std::max(count - 1, 0L);
    while (!_cellsUsed.empty()) {
        const long idx = _cellsUsed.back()->getIdx();
        if (idx > maxIdx || idx <= endIdx)
            break;
        _moveCellOutOfSight(_cellsUsed.back());
    }
    for (long i = startIdx; i <= endIdx; ++i) {
        if (_indices.find(i) == _indices.end())
            updateCellAtIndex(i);
    }
}

void TableView::scrollViewDidZoom(ScrollView*) {}

// ---- touches -------------------------------------------------------------------------------------

void TableView::unhighlightTouchedCell()
{
    if (!_touchedCell)
        return;
    if (_tableViewDelegate)
        _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
    // The reference is dropped after the callback, so the delegate gets a live cell. The pointer
    // becomes null, which makes a second call do nothing.
    KT_SAFE_RELEASE_NULL(_touchedCell);
}

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    if (!isVisible() || !hasVisibleParents())
        return false;
    const bool touchResult = ScrollView::onTouchBegan(touch, event);
    if (_touches.size() == 1) {
        const long index = _indexFromOffset(_container->convertTouchToNodeSpace(touch));
        TableViewCell* cell = index == -1 ? nullptr : cellAtIndex(index);
        // The new cell is retained before the old one is released, since both may be the same
        // cell. A second finger takes the other branch and ends the highlight.
        KT_SAFE_RETAIN(cell);
        KT_SAFE_RELEASE(_touchedCell);
        _touchedCell = cell;
        if (_touchedCell && _tableViewDelegate)
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    } else {
        unhighlightTouchedCell();
    }
    return touchResult;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    ScrollView::onTouchMoved(touch, event);
    // A drag is not a tap: with the touched cell dropped here, onTouchEnded has nothing to report.
    if (_touchMoved)
        unhighlightTouchedCell();
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (!isVisible())
        return;
    if (_touchedCell) {
        Rect box = getBoundingBox();
        if (_parent)
            box.origin = _parent->convertToWorldSpace(box.origin);
        TableViewCell* cell = _touchedCell;
        // unhighlightTouchedCell gives up the table's reference, and the delegate may reload the
        // table during the tap call, so a local one holds the cell until that call returns.
        cell->retain();
        unhighlightTouchedCell();
        if (box.containsPoint(touch->getLocation()) && _tableViewDelegate)
            _tableViewDelegate->tableCellTouched(this, cell);
        cell->release();
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    ScrollView::onTouchCancelled(touch, event);
    unhighlightTouchedCell();
}

} // namespace extension
} // namespace kite
