#include "app/lua/ScriptExit.h"

#include "app/LifecycleSignals.h"

#include <cstdlib>

extern "C" {
#include <lauxlib.h>
}

namespace kite {

namespace {

// os.exit([status]): true or nothing is success, false failure, a number itself.
int scriptExitRequest(lua_State* L)
{
    int status = EXIT_SUCCESS;
    if (lua_isboolean(L, 1))
        status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    else
        status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
    LifecycleSignals::requestExit(status);
    return 0;
}

} // namespace

void replaceScriptExit(lua_State* L)
{
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, scriptExitRequest);
        lua_setfield(L, -2, "exit");
    }
    lua_pop(L, 1);
}

} // namespace kite
