/*
 * A widget that stores a clipping switch for others to read; it clips nothing itself, and its
 * clones start as plain new layouts.
 */
#include "kite/ui/UILayout.h"

#include <new>

namespace kite {
namespace ui {

Layout::Layout()
    : _clippingEnabled(false)
{
}

Layout::~Layout() = default;

Layout* Layout::create()
{
    // The nothrow form gives null when memory runs out. That case and a failed init both end at
    // the delete, which does nothing for null.
    auto* layout = new (std::nothrow) Layout();
    if (layout && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

void Layout::setClippingEnabled(bool enabled)
{
    _clippingEnabled = enabled;
}

bool Layout::isClippingEnabled() const
{
    return _clippingEnabled;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

} // namespace ui
} // namespace kite
