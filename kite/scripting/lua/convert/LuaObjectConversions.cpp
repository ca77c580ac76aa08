#include "kite/scripting/lua/convert/LuaObjectConversions.h"

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def)
{
    if (!L)
        return false;
    int top = lua_gettop(L);
    if (def && (lo > top || (lo < 0 && -lo > top)))
        return true;
    int index = kite::detail::luaAbsIndex(L, lo);
    if (index == 0 || !type)
        return false;
    if (lua_isnil(L, index))
        return true;
    // tolua++ reads a table instance by replacing the slot it tests: test a
    // copy on top instead.
    lua_pushvalue(L, index);
    tolua_Error err;
    bool accepted = tolua_isusertype(L, top + 1, type, 0, &err) != 0;
    lua_settop(L, top);
    return accepted;
}
