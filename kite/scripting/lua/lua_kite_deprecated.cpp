// The deprecated-API bindings; so far the script-facing cast, tolua.cast.
#include "kite/scripting/lua/LuaDeprecatedRegistrations.h"
#include "kite/scripting/lua/LuaRegistrations.h"

#include "kite/scripting/lua/LuaTypeMaps.h"
#include "kite/scripting/lua/tolua_fix.h"

#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace {

// Old scripts name classes as "KTSprite"; these names keep their prefix.
bool deprecatedKeepsPrefix(const std::string& name)
{
    for (const char* kept : {"KTBAnimationManager", "KTString", "KTPoint", "KTRect", "KTSize", "KTArray"}) {
        if (name.find(kept) != std::string::npos)
            return true;
    }
    return false;
}

// The native address of argument 1: a light userdata as it is, a tolua box
// (or table instance) of any class; null for anything else, so that no other
// userdata (a file handle, say) is read as an object.
void* deprecatedCastObject(lua_State* L)
{
    if (lua_islightuserdata(L, 1))
        return lua_touserdata(L, 1);
    if (lua_isuserdata(L, 1)) {
        // tolua keeps the type name of each class metatable in the registry.
        if (!lua_getmetatable(L, 1))
            return nullptr;
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool box = lua_isstring(L, -1) != 0;
        lua_pop(L, 1);
        if (!box)
            return nullptr;
    } else if (!lua_istable(L, 1)) {
        return nullptr;
    }
    return tolua_tousertype(L, 1, nullptr);
}

// tolua.cast(object, name): the object under the type name, or nil. A name
// with no class table in this state answers nil as well.
int tolua_bnd_cast_deprecated00(lua_State* L)
{
    if (!lua_isstring(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    std::string name = lua_tostring(L, 2);
    if (name.compare(0, 2, "KT") == 0 && !deprecatedKeepsPrefix(name))
        name.erase(0, 2);
    std::string mapped = kite::findLuaTypeForClass(name);
    if (!mapped.empty())
        name = mapped;
    void* object = deprecatedCastObject(L);
    if (!object || name.empty()) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_pushusertype(L, object, name.c_str());
    return 1;
}

} // namespace

int register_all_kite_deprecated(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_kite_deprecated_values_open(L);
    tolua_kite_deprecated_labels_open(L);
    tolua_kite_deprecated_matrix_open(L);
    tolua_endmodule(L);
    return 0;
}

void tolua_kite_deprecated_values_open(lua_State*)
{
}

void tolua_kite_deprecated_matrix_open(lua_State*)
{
}

int register_all_kite_manual_deprecated(lua_State* L)
{
    // Replaces tolua's own cast, which crashes on a type name it does not know.
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, tolua_bnd_cast_deprecated00);
        lua_setfield(L, -2, "cast");
    }
    lua_pop(L, 1);
    return 0;
}
