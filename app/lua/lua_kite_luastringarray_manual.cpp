// LuaStringArray:getAllAndClear, which builds its table in the calling state;
// the rest of the class is generated from app/lua/bindings/luastringarray.bindings.

#include "app/dare/LuaStringArray.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"

int lua_kite_luastringarray_LuaStringArray_getAllAndClear(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_luaStringArray;

} // namespace

// A table of every element (nil when there is none), and the array emptied.
int lua_kite_luastringarray_LuaStringArray_getAllAndClear(lua_State* L)
{
    LuaStringArray* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "LuaStringArray", s_luaStringArray, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_luastringarray_LuaStringArray_getAllAndClear");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance,
                                                 "LuaStringArray:getAllAndClear", argc, 0);
    cobj->getAllAndClear(L);
    return 1;
}
