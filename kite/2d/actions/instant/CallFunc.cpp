/*
 * Runs a stored function when the action updates, and can hold a counted reference to one object
 * besides. update goes through the virtual execute, so a subclass can change what is called by
 * overriding that alone.
 */
#include "kite/2d/actions/instant/CallFunc.h"

namespace kite {

CallFunc::CallFunc()
    : _selectorTarget(nullptr)
{
}

CallFunc::~CallFunc()
{
    if (_selectorTarget)
        _selectorTarget->release();
}

CallFunc* CallFunc::create(const std::function<void()>& function)
{
    auto* action = new CallFunc();
    action->_function = function;
    action->autorelease();
    return action;
}

void CallFunc::execute()
{
    // Calling an empty std::function would throw.
    if (_function)
        _function();
}

void CallFunc::update(float)
{
    execute();
}

CallFunc* CallFunc::clone() const
{
    auto* action = new CallFunc();
    if (_selectorTarget)
        action->initWithTarget(_selectorTarget);
    else
        action->_function = _function;
    action->autorelease();
    return action;
}

CallFunc* CallFunc::reverse() const
{
    return clone();
}

void CallFunc::setTargetCallback(Ref* target)
{
    if (target == _selectorTarget)
        return;
    // The new target is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    if (target)
        target->retain();
    if (_selectorTarget)
        _selectorTarget->release();
    _selectorTarget = target;
}

bool CallFunc::initWithTarget(Ref* target)
{
    setTargetCallback(target);
    return true;
}

} // namespace kite
