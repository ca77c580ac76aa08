/*
 * Makes the target visible on update, ignoring the progress; a null target is skipped.
 */
#include "kite/2d/actions/instant/Show.h"

#include "kite/2d/actions/instant/Hide.h"
#include "kite/2d/Node.h"

#include <new>

namespace kite {

Show::Show()
{
}

Show::~Show()
{
}

Show* Show::create()
{
    auto* action = new (std::nothrow) Show();
    if (!action)
        return nullptr;
    action->autorelease();
    return action;
}

void Show::update(float)
{
    if (_target)
        _target->setVisible(true);
}

// Hides the target even if it was visible before this action ran, as no earlier state is kept.
ActionInstant* Show::reverse() const
{
    return Hide::create();
}

Show* Show::clone() const
{
    return Show::create();
}

} // namespace kite
