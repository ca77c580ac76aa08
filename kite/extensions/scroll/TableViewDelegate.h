#pragma once
// What a table view tells about its cells, besides scrolls and zooms.

#include "kite/extensions/scroll/ScrollViewDelegate.h"

namespace kite {
namespace extension {

class TableView;
class TableViewCell;

class TableViewDelegate : public ScrollViewDelegate
{
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    // The cell leaves the view and joins the free cells.
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

} // namespace extension
} // namespace kite
