#include "app/lua/ScriptExit.h"

#include <atomic>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
}

#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

// Read by any thread whose state calls os.exit.
std::atomic<void (*)(int)> s_scriptExitHandler {nullptr};

// os.exit([status]): true or nothing is success, false failure, a number
// itself. Like the standard os.exit it does not return: the state's scripts
// stop here (see LuaStack::stopScripts) while the run ends.
int scriptExitRequest(lua_State* L)
{
    int status = EXIT_SUCCESS;
    if (lua_isboolean(L, 1))
        status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    else
        status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
    void (*handler)(int) = s_scriptExitHandler.load();
    if (!handler)
        return 0;
    handler(status);
    return LuaStack::stopScripts(L);
}

} // namespace

void setScriptExitHandler(void (*handler)(int status))
{
    s_scriptExitHandler.store(handler);
}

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
