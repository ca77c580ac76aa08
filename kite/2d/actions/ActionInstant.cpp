/*
 * Turns each step into one `update` at full progress, which does nothing by default.
 */
#include "kite/2d/actions/ActionInstant.h"

namespace kite {

ActionInstant::ActionInstant()
{
}

ActionInstant::~ActionInstant()
{
}

bool ActionInstant::isDone() const
{
    return true;
}

void ActionInstant::step(float)
{
    update(1.0f);
}

void ActionInstant::update(float)
{
}

} // namespace kite
