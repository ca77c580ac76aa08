/*
 * Moves the target to a stored position in one step on update, ignoring the progress.
 */
#include "kite/2d/actions/instant/Place.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

Place::Place()
{
}

Place::~Place()
{
}

Place* Place::create(const Vec2& pos)
{
    auto* action = new (std::nothrow) Place();
    if (!action)
        return nullptr;
    action->initWithPosition(pos);
    action->autorelease();
    return action;
}

bool Place::initWithPosition(const Vec2& pos)
{
    _position = pos;
    return true;
}

void Place::update(float)
{
    if (_target)
        _target->setPosition(_position);
}

// The position the target had before is not recorded, so there is nothing to return to and the
// reverse places it again.
Place* Place::reverse() const
{
    return clone();
}

Place* Place::clone() const
{
    return Place::create(_position);
}

} // namespace kite
