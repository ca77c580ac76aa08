// GetNetStatus:RegisterHandle, which takes a Lua function; the rest of the
// class is generated from app/lua/bindings/getnetstatus.bindings. The
// handler is called on the main Lua state, so from a worker state the call
// changes nothing.

#include "app/platform/GetNetStatus.h"
#include "app/platform/MainLuaState.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"

int lua_kite_getnetstatus_GetNetStatus_RegisterHandle(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_getNetStatus;

} // namespace

// A value that is not a function registers 0, no handler.
int lua_kite_getnetstatus_GetNetStatus_RegisterHandle(lua_State* L)
{
    kite::GetNetStatus* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "GetNetStatus", s_getNetStatus, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_getnetstatus_GetNetStatus_RegisterHandle");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "GetNetStatus:RegisterHandle",
                                                 argc, 1);
    bool result = true;
    if (kite::isMainLuaState(L))
        result = cobj->RegisterHandle(toluafix_ref_function(L, 2, 0));
    lua_pushboolean(L, result);
    return 1;
}
