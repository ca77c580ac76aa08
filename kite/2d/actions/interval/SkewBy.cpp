/*
 * Reuses SkewTo's start angles and its update, but replaces the end and the differences with the
 * requested change each time the action starts.
 */
#include "kite/2d/actions/interval/SkewBy.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

SkewBy::SkewBy()
{
}

SkewBy::~SkewBy()
{
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY)
{
    auto* action = new (std::nothrow) SkewBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, deltaSkewX, deltaSkewY);
    action->autorelease();
    return action;
}

bool SkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY)
{
    SkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const
{
    return SkewBy::create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const
{
    return SkewBy::create(_duration, -_skewX, -_skewY);
}

void SkewBy::startWithTarget(Node* target)
{
    SkewTo::startWithTarget(target);
    if (!target)
        return;
    // These overwrite the differences SkewTo has just shortened, so a change of 270 turns the full
    // 270 instead of -90. The base call must come first because it sets the start skews used
    // below.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

} // namespace kite
