// Updater:registerScriptHandler(function): the one method of "kt.Updater"
// that takes a Lua function; the rest is generated from
// app/lua/bindings/updater.bindings.

#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "app/updater/Updater.h"

int lua_kite_updater_Updater_registerScriptHandler(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_updater;

} // namespace

int lua_kite_updater_Updater_registerScriptHandler(lua_State* L)
{
    kite::extension::Updater* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "kt.Updater", s_updater, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_updater_Updater_registerScriptHandler");
    // The receiver is at index 1, so a call with one function has a top of 2 and an argc of 1.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance,
                                                 "kt.Updater:registerScriptHandler", argc, 1);
    // A value that is not a function still passes the count check and reaches the updater as
    // handler 0.
    cobj->registerScriptHandler(toluafix_ref_function(L, 2, 0));
    // Only the receiver is left, so the call returns its own object and can be chained.
    lua_settop(L, 1);
    return 1;
}
