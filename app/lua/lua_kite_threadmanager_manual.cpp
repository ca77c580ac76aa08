// ThreadManager:sendStr, whose reply function becomes a handler id of the
// calling state; the rest of the class is generated from
// app/lua/bindings/threadmanager.bindings.

#include "app/dare/ThreadManager.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"

#include <string>

int lua_kite_threadmanager_ThreadManager_sendStr(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_threadManager;

} // namespace

// sendStr(from, to, text, reply function or anything else): whether the
// message was routed.
int lua_kite_threadmanager_ThreadManager_sendStr(lua_State* L)
{
    ThreadManager* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "ThreadManager", s_threadManager, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_threadmanager_ThreadManager_sendStr");
    const int argc = lua_gettop(L) - 1;
    if (argc != 4)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "ThreadManager:sendStr", argc, 4);
    int from = 0;
    int to = 0;
    std::string text;
    bool ok = luaval_to_int32(L, 2, &from, "ThreadManager:sendStr");
    ok = luaval_to_int32(L, 3, &to, "ThreadManager:sendStr") && ok;
    ok = luaval_to_std_string(L, 4, &text, "ThreadManager:sendStr") && ok;
    const int handler = toluafix_ref_function(L, 5, 0);
    if (!ok)
        return kite::lua::invalidArguments(L, "lua_kite_threadmanager_ThreadManager_sendStr");
    const bool routed = cobj->sendStr(from, to, std::move(text), handler);
    // No reply will come for a message that went nowhere.
    if (!routed && handler != 0)
        toluafix_remove_function_by_refid(L, handler);
    tolua_pushboolean(L, routed);
    return 1;
}
