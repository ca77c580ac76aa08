#pragma once
// kite::LuaCallFunc: the call-function action of the scripts. Its Lua
// function is the action's call-func handler (type 2) in the script handler
// manager; the stored callable sends the action and its target to it.

#include "kite/2d/actions/instant/CallFuncN.h"

#include <functional>

namespace kite {

class LuaCallFunc : public CallFuncN
{
public:
    LuaCallFunc() = default;
    // Drops the action's handlers: a clone is never pushed to Lua, so no one
    // else would forget them, and a later object at this address would find them.
    ~LuaCallFunc() override;

    // Stores the callable that execute() calls with (this action, its target).
    bool initWithFunction(const std::function<void(void*, Node*)>& function);
    // The stored callable when there is one (the action is held for the
    // call), else CallFuncN's execute.
    void execute() override;
    // A new autoreleased action with a copy of the callable and a new handler
    // id for the same Lua function; null when this action has no call-func
    // handler (or its function is gone from the Lua state).
    LuaCallFunc* clone() const override;

private:
    std::function<void(void*, Node*)> _functionLua;
};

} // namespace kite
