// The Lua class "HelperFunc" of module "kt": kt.HelperFunc:getFileData(path)
// gives a whole file as a string, or nil.

#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
}

#include <cassert>
#include <cstring>
#include <typeinfo>

#include "kite/scripting/lua/convert/tolua_fix.h"
#include "app/lua/HelperFunc.h"
#include "kite/base/Log.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/HandWrittenClass.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"

namespace {

// Argument 1 is the class table. A path that is not a string (or a number)
// is a script error, nil included (tolua's string test lets nil through);
// one with a zero byte inside names no file.
int tolua_HelperFunc_luabinding_HelperFunc_getFileData00(lua_State* L)
{
    const int type = lua_type(L, 2);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return luaL_error(L, "error in function 'getFileData'.\n     argument #2 is '%s'; 'string' expected.",
                          lua_typename(L, type));
    size_t length = 0;
    const char* path = lua_tolstring(L, 2, &length);
    if (std::strlen(path) != length) {
        kite::log("HelperFunc::getFileData: a path with a zero byte inside names no file");
        lua_pushnil(L);
        return 1;
    }
    return kite::HelperFunc::getFileData(L, path);
}

} // namespace

int tolua_HelperFunc_luabinding_open(lua_State* L)
{
    kite::lua::registerHandWrittenClass(L, "HelperFunc", typeid(kite::HelperFunc), {
                                                                                       {"getFileData", tolua_HelperFunc_luabinding_HelperFunc_getFileData00},
                                                                                   });
    return 1;
}

int luaopen_HelperFunc_luabinding(lua_State* L)
{
    return tolua_HelperFunc_luabinding_open(L);
}
