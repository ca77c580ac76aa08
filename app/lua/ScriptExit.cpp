#include "app/lua/ScriptExit.h"

#include <atomic>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
}

namespace kite {

namespace {

// Read by any thread whose state calls os.exit.
std::atomic<void (*)(int)> s_scriptExitHandler {nullptr};

// os.exit([status]): true or nothing is success, false failure, a number itself.
int scriptExitRequest(lua_State* L)
{
    int status = EXIT_SUCCESS;
    if (lua_isboolean(L, 1))
        status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    else
        status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
    if (void (*handler)(int) = s_scriptExitHandler.load())
        handler(status);
    return 0;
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
