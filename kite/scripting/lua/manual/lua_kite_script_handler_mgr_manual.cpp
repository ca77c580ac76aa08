// The Lua class "ScriptHandlerMgr": scripts register, replace and remove the
// handlers of native objects by handler type.

#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <cassert>
#include <climits>
#include <cmath>

using kite::ScriptHandlerMgr;

namespace {

// A script's handler type: truncated toward zero, saturating at the int
// range, NaN as 0 (a plain cast of those would be undefined).
ScriptHandlerMgr::HandlerType handlerTypeAt(lua_State* L, int index)
{
    lua_Number number = tolua_tonumber(L, index, 0);
    int value = 0;
    // Tested before the ranges because every comparison with NaN is false, which would lead it to
    // the plain cast. Of the other values, 3.9 gives 3, -2.5 gives -2 and 1e12 gives INT_MAX.
    if (std::isnan(number))
        value = 0;
    else if (number >= static_cast<lua_Number>(INT_MAX))
        value = INT_MAX;
    else if (number <= static_cast<lua_Number>(INT_MIN))
        value = INT_MIN;
    else
        value = static_cast<int>(number);
    // The cast does not check that the number is a declared handler type.
    return static_cast<ScriptHandlerMgr::HandlerType>(value);
}

// Called as ScriptHandlerMgr:getInstance(), so index 1 holds the class table, not an object, and
// index 2 has to be empty.
int tolua_Kite_ScriptHandlerMgr_getInstance00(lua_State* L)
{
    tolua_Error err;
    // The first check that fails fills err and stops the chain, so the message describes that
    // argument. tolua_error raises the error, and the return after it is not reached.
    if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'getInstance'.", &err);
        return 0;
    }
    toluafix_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

// The methods below return their last argument, as scripts have always seen.
int tolua_Kite_ScriptHandlerMgr_registerScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "kt.Ref", 0, &err) || !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    // tolua_isusertype lets nil through, so a nil receiver passes the checks above and is caught
    // here. The message has no '#' prefix, so tolua_error needs no err.
    if (!self) {
        tolua_error(L, "invalid 'scriptHanlderMgr' in function 'tolua_Kite_ScriptHandlerMgr_registerScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    // A dead object's emptied box: the manager would ignore it, so no id is
    // made that nothing would ever free.
    void* object = tolua_tousertype(L, 2, nullptr);
    if (object) {
        int handler = toluafix_ref_function(L, 3, 0);
        // The manager keeps the id from here on. Registering again for the same object and type
        // frees the earlier one.
        self->addObjectHandler(object, handler, handlerTypeAt(L, 4));
    }
    // Nothing was pushed, so the single result is the value on top of the stack, the handler type
    // at index 4. Leaving an extra value on the stack before this line would change what scripts
    // receive.
    return 1;
}

int tolua_Kite_ScriptHandlerMgr_unregisterScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "kt.Ref", 0, &err) || !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Kite_ScriptHandlerMgr_unregisterScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    // No id is made here, so a null object needs no branch of its own as it does in registration.
    self->removeObjectHandler(tolua_tousertype(L, 2, nullptr), handlerTypeAt(L, 3));
    // The result is the handler type at index 3.
    return 1;
}

int tolua_Kite_ScriptHandlerMgr_removeObjectAllHandlers00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "kt.Ref", 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Kite_ScriptHandlerMgr_removeObjectAllHandlers00'\n",
                    nullptr);
        return 0;
    }
    self->removeObjectAllHandlers(tolua_tousertype(L, 2, nullptr));
    // With no type argument, the last argument is the object itself, so that is what the script
    // gets back.
    return 1;
}

} // namespace

void tolua_script_handler_mgr_open(lua_State* L)
{
    int top = lua_gettop(L);
    tolua_open(L);
    // The type names are registered before toluafix_cclass builds the class on one of them.
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The final nullptr passes no collector function for the class.
    toluafix_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    // Opens the class table, so the four functions below become its methods and not globals.
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", tolua_Kite_ScriptHandlerMgr_getInstance00);
    tolua_function(L, "registerScriptHandler", tolua_Kite_ScriptHandlerMgr_registerScriptHandler00);
    tolua_function(L, "unregisterScriptHandler", tolua_Kite_ScriptHandlerMgr_unregisterScriptHandler00);
    tolua_function(L, "removeObjectAllHandlers", tolua_Kite_ScriptHandlerMgr_removeObjectAllHandlers00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Two tolua_beginmodule calls are matched by two tolua_endmodule calls, so the height must
    // equal the one on entry. With NDEBUG the assert vanishes, and the cast to void keeps top from
    // being reported as unused.
    assert(lua_gettop(L) == top);
    (void)top;
}
