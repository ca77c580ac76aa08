/*
 * Creates row nodes through the shared allocate-and-init helper, each starting with index -1 until
 * a table places it.
 */
#include "kite/extensions/scroll/TableViewCell.h"

#include <new>

namespace kite {
namespace extension {

TableViewCell* TableViewCell::create()
{
    return createAutoreleased(new (std::nothrow) TableViewCell(),
                              [](TableViewCell* cell) { return cell->init(); });
}

TableViewCell::TableViewCell()
    : _idx(-1)
{
}

} // namespace extension
} // namespace kite
