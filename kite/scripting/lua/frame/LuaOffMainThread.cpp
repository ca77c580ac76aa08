#include "kite/scripting/lua/frame/LuaOffMainThread.h"

#include "kite/scripting/lua/frame/LuaModuleFrame.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <cstring>
#include <set>
#include <string>

namespace kite {
namespace lua {

namespace {

// What stays callable off the main thread: globals and classes that reach no
// engine object.
const char* const kOffMainThreadGlobals[] = {
    "tolua", // the type system's helpers: they work on the state's own boxes
    "release_print", // the log takes lines from any thread
    // The platform class bridge runs its methods on the calling thread; its
    // method table is locked and no registered method reaches an engine object.
    "LuaObjcBridge",
    "mat4_decompose", "mat4_getInversed", "mat4_multiply", "mat4_transformVector", "vec3_cross",
    "KTPoint", "KTRect", "KTSize", // plain point, rectangle and size values
};
const char* const kOffMainThreadClasses[] = {
    "kt.FileUtils", // its search paths and lookup cache are locked
};

bool listedOffMainThread(const char* name, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(list[i], name) == 0)
            return true;
    }
    return false;
}

int refusedOffMainThread(lua_State* L)
{
    return offMainThread(L, lua_tostring(L, lua_upvalueindex(1)));
}

// One walk over the engine's tables: each table is changed once, however
// many names lead to it.
class OffMainThreadWalk
{
public:
    explicit OffMainThreadWalk(lua_State* L)
        : _L(L)
    {
    }

    // The table at index, reached under name in a table whose functions are
    // labelled prefix + separator + key.
    void nested(int index, const std::string& prefix, char separator, const char* name)
    {
        lua_pushvalue(_L, index);
        lua_rawget(_L, LUA_REGISTRYINDEX);
        // tolua keeps a class table's type name in the registry under the table.
        const bool isClass = lua_type(_L, -1) == LUA_TSTRING;
        const std::string luaType = isClass ? lua_tostring(_L, -1) : "";
        lua_pop(_L, 1);
        if (isClass) {
            if (!isMainThreadClass(_L, luaType.c_str())
                && !listedOffMainThread(luaType.c_str(), kOffMainThreadClasses, sizeof(kOffMainThreadClasses) / sizeof(*kOffMainThreadClasses)))
                refuseFunctions(index, luaType, ':');
        } else if (std::strcmp(name, ".get") == 0 || std::strcmp(name, ".set") == 0) {
            // A class's properties: named as its methods are.
            refuseFunctions(index, prefix, separator);
        } else {
            refuseFunctions(index, prefix.empty() ? name : prefix + separator + name, '.');
        }
    }

    // Replaces every function of the table at index by one that refuses,
    // labelled prefix + separator + its key; metamethods and tolua's
    // collector stay.
    void refuseFunctions(int index, const std::string& prefix, char separator)
    {
        if (!_seen.insert(lua_topointer(_L, index)).second || !lua_checkstack(_L, 6))
            return;
        lua_pushnil(_L);
        while (lua_next(_L, index)) {
            if (lua_type(_L, -2) == LUA_TSTRING) {
                const char* key = lua_tostring(_L, -2);
                if (std::strncmp(key, "__", 2) != 0 && std::strcmp(key, ".collector") != 0) {
                    if (lua_isfunction(_L, -1)) {
                        // Assigning to a field that exists keeps the traversal valid.
                        lua_pushvalue(_L, -2);
                        pushRefusal(prefix.empty() ? key : prefix + separator + key);
                        lua_rawset(_L, index);
                    } else if (lua_istable(_L, -1)) {
                        nested(lua_gettop(_L), prefix, separator, key);
                    }
                }
            }
            lua_pop(_L, 1);
        }
    }

    void pushRefusal(const std::string& label)
    {
        lua_pushlstring(_L, label.data(), label.size());
        lua_pushcclosure(_L, refusedOffMainThread, 1);
    }

private:
    lua_State* _L;
    std::set<const void*> _seen;
};

// The globals of a state with Lua's own libraries alone.
std::set<std::string> bareStateGlobals()
{
    std::set<std::string> names;
    lua_State* bare = luaL_newstate();
    if (!bare)
        return names;
    luaL_openlibs(bare);
    lua_pushnil(bare);
    while (lua_next(bare, LUA_GLOBALSINDEX)) {
        if (lua_type(bare, -2) == LUA_TSTRING)
            names.insert(lua_tostring(bare, -2));
        lua_pop(bare, 1);
    }
    lua_close(bare);
    return names;
}

} // namespace

void refuseEngineOffMainThread(lua_State* L)
{
    // The same for every state: looked up once.
    static const std::set<std::string> lua = bareStateGlobals();
    const int top = lua_gettop(L);
    OffMainThreadWalk walk(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int globals = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, globals)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const char* name = lua_tostring(L, -2);
            if (!lua.count(name)
                && !listedOffMainThread(name, kOffMainThreadGlobals, sizeof(kOffMainThreadGlobals) / sizeof(*kOffMainThreadGlobals))) {
                if (lua_isfunction(L, -1)) {
                    lua_pushvalue(L, -2);
                    walk.pushRefusal(name);
                    lua_rawset(L, globals);
                } else if (lua_istable(L, -1)) {
                    walk.nested(lua_gettop(L), "", '.', name);
                }
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

bool refuseClassOffMainThread(lua_State* L, const char* luaType)
{
    lua_getfield(L, LUA_REGISTRYINDEX, luaType);
    const bool registered = lua_istable(L, -1);
    if (registered)
        OffMainThreadWalk(L).refuseFunctions(lua_gettop(L), luaType, ':');
    lua_pop(L, 1);
    return registered;
}

} // namespace lua
} // namespace kite
