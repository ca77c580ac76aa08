// luaL_requiref_ on a bare LuaJIT state.

#include <gtest/gtest.h>

#include "app/lua/lua_module_register.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

// Counts the runs of openProbe. The first test sets it back to 0 for each new state, so a second
// open through require would show as 2.
int s_opens = 0;

// A module whose table remembers the name it was opened with.
int openProbe(lua_State* L)
{
    ++s_opens;
    lua_newtable(L);
    // Argument 1 is the module name that luaL_requiref_ hands to the opener, so openedAs shows
    // that the name arrived.
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "openedAs");
    return 1;
}

// Gives the chunk's last result as text. Numbers pass lua_isstring too, other types become "?",
// and a failing chunk gives "error: " with its message, so a failure shows up in the comparison.
std::string luaModuleRegisterRun(lua_State* L, const char* chunk)
{
    if (luaL_dostring(L, chunk) != 0)
        return std::string("error: ") + lua_tostring(L, -1);
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return result;
}

} // namespace

TEST(LuaModuleRegister, RequirefRecordsTheModuleAsLoadedAndAsAGlobalAndLeavesIt)
{
    for (int global : {0, 1}) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        s_opens = 0;
        luaL_requiref_(L, "probe", openProbe, global);
        ASSERT_EQ(1, lua_gettop(L)) << global;
        EXPECT_TRUE(lua_istable(L, -1));
        lua_pop(L, 1);
        EXPECT_EQ(1, s_opens);
        // The chunk reads probe as a global in both rounds, so the name has to be set with global
        // 0 as well.
        EXPECT_EQ("probe true true", luaModuleRegisterRun(L, "return probe.openedAs .. ' ' .. tostring(package.loaded.probe == probe)"
                                                             " .. ' ' .. tostring(require('probe') == probe)"));
        EXPECT_EQ(1, s_opens) << "require must find the recorded module";
        lua_close(L);
    }
}

TEST(LuaModuleRegister, RequirefMakesTheLoadedTableWhenTheRegistryHasNone)
{
    lua_State* L = luaL_newstate();
    // A boolean in the place of _LOADED leaves the registry without a usable table, so
    // luaL_requiref_ has to put a new one there.
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    luaL_requiref_(L, "probe", openProbe, 0);
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "probe");
    lua_getglobal(L, "probe");
    // Two nils would also be equal, so the table check that follows is needed as well.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_TRUE(lua_istable(L, -1));
    lua_close(L);
}
