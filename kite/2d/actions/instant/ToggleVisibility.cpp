/*
 * Inverts the target's visibility on update, ignoring the progress.
 */
#include "kite/2d/actions/instant/ToggleVisibility.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

ToggleVisibility::ToggleVisibility()
{
}

ToggleVisibility::~ToggleVisibility()
{
}

ToggleVisibility* ToggleVisibility::create()
{
    auto* action = new (std::nothrow) ToggleVisibility();
    if (!action)
        return nullptr;
    action->autorelease();
    return action;
}

// The result depends on the number of calls: a second update undoes the first, unlike in Show and
// Hide, where repeats change nothing.
void ToggleVisibility::update(float)
{
    if (_target)
        _target->setVisible(!_target->isVisible());
}

// A toggle is its own inverse.
ActionInstant* ToggleVisibility::reverse() const
{
    return ToggleVisibility::create();
}

ToggleVisibility* ToggleVisibility::clone() const
{
    return ToggleVisibility::create();
}

} // namespace kite
