#pragma once
// What a table view asks of its rows: how many, how large, and the cell
// node that shows one.

#include "kite/math/Geometry.h"

namespace kite {
namespace extension {

class TableView;
class TableViewCell;

class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() {}
    // The common size unless the source sizes each cell.
    virtual Size tableCellSizeForIndex(TableView* table, long) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView*) { return Size::ZERO; }
    // Typically a cell from dequeueCell, refilled.
    virtual TableViewCell* tableCellAtIndex(TableView* table, long idx) = 0;
    virtual long numberOfCellsInTableView(TableView* table) = 0;
};

} // namespace extension
} // namespace kite
