#include "kite/extensions/scroll/TableViewCell.h"

#include <new>

namespace kite {
namespace extension {

TableViewCell* TableViewCell::create()
{
    auto* cell = new (std::nothrow) TableViewCell();
    if (cell && cell->init()) {
        cell->autorelease();
        return cell;
    }
    delete cell;
    return nullptr;
}

TableViewCell::TableViewCell()
    : _idx(-1)
{
}

} // namespace extension
} // namespace kite
