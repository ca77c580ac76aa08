/*
 * Supplies an action whose step and update do nothing, so it can fill the second place of a pair
 * without touching the target.
 */
#include "kite/2d/actions/composite/ExtraAction.h"

#include <new>

namespace kite {

ExtraAction::ExtraAction()
{
}

ExtraAction::~ExtraAction()
{
}

ExtraAction* ExtraAction::create()
{
    ExtraAction* action = new (std::nothrow) ExtraAction();
    if (action)
        action->autorelease();
    return action;
}

ExtraAction* ExtraAction::clone() const
{
    return create();
}

// Having no effect is its own inverse, so a new instance serves.
ExtraAction* ExtraAction::reverse() const
{
    return create();
}

void ExtraAction::step(float)
{
}

void ExtraAction::update(float)
{
}

} // namespace kite
