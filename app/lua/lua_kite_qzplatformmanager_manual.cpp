// QZPlatformManager:addHandle, which takes Lua functions; the rest of the
// class is generated from app/lua/bindings/qzplatformmanager.bindings. The
// handlers are called on the main Lua state, so from a worker state the call
// changes nothing.

#include "app/platform/QZPlatformManager.h"
#include "app/platform/MainLuaState.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"

int lua_kite_qzplatformmanager_QZPlatformManager_addHandle(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_manager;

} // namespace

// (login, logout, back to game): a value that is not a function is 0, no handler.
int lua_kite_qzplatformmanager_QZPlatformManager_addHandle(lua_State* L)
{
    kite::QZPlatformManager* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "QZPlatformManager", s_manager, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_qzplatformmanager_QZPlatformManager_addHandle");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance,
                                                 "QZPlatformManager:addHandle", argc, 3);
    if (kite::isMainLuaState(L))
        cobj->addHandle(toluafix_ref_function(L, 2, 0), toluafix_ref_function(L, 3, 0),
                        toluafix_ref_function(L, 4, 0));
    lua_settop(L, 1);
    return 1;
}
