// register_all_kite builds the whole module "kt" in any new Lua state: every
// class once, each after its base, and the same type-map entries in every
// state that registers it.
#include "kite/base/Ref.h"
#include "kite/scripting/lua/LuaTypeMaps.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

int register_all_kite(lua_State* L);

namespace kite {
namespace {

// What one registration left: the module's class tables, and the entries of
// both maps that name one of its types.
struct Registration
{
    int classTables = 0;
    std::map<std::string, std::string> luaTypes;
    std::map<std::string, std::string> typeCasts;
};

bool isKtType(const char* name)
{
    return std::string(name).rfind("kt.", 0) == 0;
}

Registration registerInFreshState()
{
    Registration result;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    clearLuaTypes();
    EXPECT_EQ(register_all_kite(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    // A class table is the metatable tolua keeps under the class's type name.
    lua_getglobal(L, "kt");
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const char* type = lua_tostring(L, -1);
            if (type && std::string(type) == std::string("kt.") + lua_tostring(L, -3))
                ++result.classTables;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    for (const auto& entry : g_luaType)
        if (isKtType(entry.second))
            result.luaTypes[std::string(entry.first)] = entry.second;
    for (const auto& entry : g_typeCast)
        if (isKtType(entry.second))
            result.typeCasts[std::string(entry.first)] = entry.second;
    return result;
}

TEST(LuaModuleRegistration, EveryStateGetsAllClassesAndTheSameTypeMaps)
{
    const Registration first = registerInFreshState();
    EXPECT_EQ(first.classTables, 251);
    EXPECT_EQ(first.luaTypes.size(), 251u);
    EXPECT_EQ(first.typeCasts.size(), 251u);
    for (const auto& entry : first.typeCasts)
        EXPECT_EQ("kt." + entry.first, entry.second);
    EXPECT_EQ(first.luaTypes.at(typeid(Ref).name()), std::string("kt.Ref"));

    const Registration second = registerInFreshState();
    EXPECT_EQ(second.classTables, 251);
    EXPECT_EQ(second.luaTypes, first.luaTypes);
    EXPECT_EQ(second.typeCasts, first.typeCasts);
}

} // namespace
} // namespace kite
