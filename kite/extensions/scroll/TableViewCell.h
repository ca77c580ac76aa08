#pragma once
// A row node of a table view; its index is -1 while it is not in use.

#include "kite/2d/Node.h"

namespace kite {
namespace extension {

class TableViewCell : public Node
{
public:
    // Autoreleased, or null when init fails.
    static TableViewCell* create();

    TableViewCell();

    // Not in use.
    void reset() { _idx = -1; }
    long getIdx() const { return _idx; }
    void setIdx(long idx) { _idx = idx; }

private:
    long _idx;
};

} // namespace extension
} // namespace kite
