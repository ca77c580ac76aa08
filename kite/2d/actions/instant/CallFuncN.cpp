/*
 * Passes _target to a node function by overriding execute, which the inherited update calls; the
 * base's _function plays no part in that call.
 */
#include "kite/2d/actions/instant/CallFuncN.h"

namespace kite {

CallFuncN::CallFuncN()
{
}

CallFuncN::~CallFuncN()
{
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function)
{
    auto* action = new CallFuncN();
    action->_functionN = function;
    action->autorelease();
    return action;
}

void CallFuncN::execute()
{
    if (_functionN)
        _functionN(_target);
}

// The inherited reverse calls this virtual clone, so it too yields a CallFuncN.
CallFuncN* CallFuncN::clone() const
{
    auto* action = new CallFuncN();
    if (_selectorTarget)
        action->initWithTarget(_selectorTarget);
    else
        action->_functionN = _functionN;
    action->autorelease();
    return action;
}

} // namespace kite
