// HelperFunc:getFileData, which logs a path it refuses; the class is
// generated from app/lua/bindings/helperfunc.bindings.

#include "app/lua/HelperFunc.h"
#include "kite/base/Log.h"
#include "kite/scripting/lua/frame/LuaLenientArguments.h"

int lua_kite_helperfunc_HelperFunc_getFileData(lua_State* L);

// Argument 1 is the class table. A path that is not a string (or a number)
// is a script error, nil included; one with a zero byte inside names no file.
int lua_kite_helperfunc_HelperFunc_getFileData(lua_State* L)
{
    size_t length = 0;
    const char* path = kite::lua::lenient::requiredText(L, 2, "getFileData", &length);
    if (!kite::lua::lenient::namesFile(path, length)) {
        kite::log("HelperFunc::getFileData: a path with a zero byte inside names no file");
        lua_pushnil(L);
        return 1;
    }
    return kite::HelperFunc::getFileData(L, path);
}
