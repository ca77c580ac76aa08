// register_all_kite builds the whole module "kt" in any new Lua state: every
// class once, each after its base, and the same type-map entries in every
// state that registers it.
#include "kite/base/Ref.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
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
    std::set<std::string> classTypes;
    std::map<std::string, std::string> luaTypes;
    std::map<std::string, std::string> typeCasts;
};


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
            if (type && std::string(type) == std::string("kt.") + lua_tostring(L, -3)) {
                ++result.classTables;
                result.classTypes.insert(type);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    // The maps are process-wide: other registrations (the deprecated classes,
    // other tests in the same process) leave entries of their own there.
    const auto isModuleType = [&](const char* name) { return result.classTypes.count(name) != 0; };
    for (const auto& entry : g_luaType)
        if (isModuleType(entry.second))
            result.luaTypes[std::string(entry.first)] = entry.second;
    // Each class's short name maps to its type; aliases (a manual class's own
    // name for a module type) may stand beside them.
    for (const auto& entry : g_typeCast)
        if (isModuleType(entry.second) && "kt." + std::string(entry.first) == entry.second)
            result.typeCasts[std::string(entry.first)] = entry.second;
    return result;
}

TEST(LuaModuleRegistration, EveryStateGetsAllClassesAndTheSameTypeMaps)
{
    const Registration first = registerInFreshState();
    EXPECT_EQ(first.classTables, 251);
    EXPECT_EQ(first.luaTypes.size(), 251u);
    EXPECT_EQ(first.typeCasts.size(), 251u);
    EXPECT_EQ(first.luaTypes.at(typeid(Ref).name()), std::string("kt.Ref"));

    const Registration second = registerInFreshState();
    EXPECT_EQ(second.classTables, 251);
    EXPECT_EQ(second.luaTypes, first.luaTypes);
    EXPECT_EQ(second.typeCasts, first.typeCasts);
}

} // namespace
} // namespace kite
