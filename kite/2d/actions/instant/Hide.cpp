/*
 * Hides the target on update, ignoring the progress; a null target is skipped.
 */
#include "kite/2d/actions/instant/Hide.h"

#include "kite/2d/actions/instant/Show.h"
#include "kite/2d/Node.h"

#include <new>

namespace kite {

Hide::Hide()
{
}

Hide::~Hide()
{
}

Hide* Hide::create()
{
    auto* action = new (std::nothrow) Hide();
    if (!action)
        return nullptr;
    action->autorelease();
    return action;
}

void Hide::update(float)
{
    if (_target)
        _target->setVisible(false);
}

// The earlier visibility is not recorded, so a target that was already hidden ends up visible
// after the reverse.
ActionInstant* Hide::reverse() const
{
    return Show::create();
}

Hide* Hide::clone() const
{
    return Hide::create();
}

} // namespace kite
