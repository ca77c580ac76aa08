#include "kite/scripting/lua/frame/LuaCompiledCalls.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace lua {

namespace {

// The registry key of the state's wrapper maker (false where it cannot be
// made).
const char kWrapperMaker[] = "kite.compiledCalls";

// Whether the metatable (read past __metatable) is one of a box of luaType's
// class or of a class derived from it: tolua keeps registry[metatable] = the
// class's Lua type name and tolua_super[metatable] = the names of its bases,
// for a class's metatable and for its twin (tolua_fix.h) alike.
int isBoxMetatableOf(lua_State* L)
{
    bool kind = false;
    size_t length = 0;
    const char* type = lua_tolstring(L, 2, &length);
    if (lua_istable(L, 1) && type) {
        lua_pushvalue(L, 1);
        lua_rawget(L, LUA_REGISTRYINDEX);
        size_t nameLength = 0;
        const char* name = lua_tolstring(L, -1, &nameLength);
        if (name && lua_type(L, -1) == LUA_TSTRING) {
            kind = nameLength == length && std::memcmp(name, type, length) == 0;
            if (!kind) {
                lua_pushstring(L, "tolua_super");
                lua_rawget(L, LUA_REGISTRYINDEX);
                if (lua_istable(L, -1)) {
                    lua_pushvalue(L, 1);
                    lua_rawget(L, -2);
                    if (lua_istable(L, -1)) {
                        lua_pushvalue(L, 2);
                        lua_rawget(L, -2);
                        kind = lua_toboolean(L, -1) != 0;
                    }
                }
            }
        }
    }
    lua_pushboolean(L, kind);
    return 1;
}

// Run once a state, with isBoxMetatableOf: gives the maker of wrappers, or
// nothing where the compiler is off or the FFI or the real metatable read is
// missing (then every call stays with its binding). A receiver test a Lua
// type has is shared by its methods; it knows each metatable it met.
const char kMakerSource[] = R"lua(
local classify = ...
local loaded, ffi = pcall(require, "ffi")
local realMetatable = type(debug) == "table" and debug.getmetatable
if not loaded or type(ffi) ~= "table" or not realMetatable or type(jit) ~= "table" or not jit.status() then
    return nil
end
local cast, select, type = ffi.cast, select, type
local boxes = ffi.typeof("void**")
local calls = {
    ffi.typeof("void(*)(void*, double)"),
    ffi.typeof("void(*)(void*, double, double)"),
    ffi.typeof("void(*)(void*, double, double, double)"),
}
local receivers = {}

-- The object a box of the type (or of a derived one) holds, nil for
-- anything else and for an emptied box.
local function receiverOf(luaType)
    local receiver = receivers[luaType]
    if receiver then
        return receiver
    end
    local kinds = {}
    receiver = function(self)
        if type(self) ~= "userdata" then
            return nil
        end
        local metatable = realMetatable(self)
        if metatable == nil then
            return nil
        end
        local kind = kinds[metatable]
        if kind == nil then
            kind = classify(metatable, luaType)
            kinds[metatable] = kind
        end
        if kind then
            local object = cast(boxes, self)[0]
            if object ~= nil then
                return object
            end
        end
        return nil
    end
    receivers[luaType] = receiver
    return receiver
end

return function(luaType, binding, one, two, three)
    local receiver = receiverOf(luaType)
    local call1 = one and cast(calls[1], one)
    local call2 = two and cast(calls[2], two)
    local call3 = three and cast(calls[3], three)
    return function(self, ...)
        local count = select("#", ...)
        if count == 2 then
            if call2 then
                local a, b = ...
                if type(a) == "number" and type(b) == "number" then
                    local object = receiver(self)
                    if object ~= nil then
                        call2(object, a, b)
                        return self
                    end
                end
            end
        elseif count == 1 then
            if call1 then
                local a = ...
                if type(a) == "number" then
                    local object = receiver(self)
                    if object ~= nil then
                        call1(object, a)
                        return self
                    end
                end
            end
        elseif count == 3 then
            if call3 then
                local a, b, c = ...
                if type(a) == "number" and type(b) == "number" and type(c) == "number" then
                    local object = receiver(self)
                    if object ~= nil then
                        call3(object, a, b, c)
                        return self
                    end
                end
            end
        end
        return binding(self, ...)
    end
end
)lua";

// Pushes the state's wrapper maker, or nil.
void pushWrapperMaker(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kWrapperMaker);
    if (!lua_isnil(L, -1)) {
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        return;
    }
    lua_pop(L, 1);
    if (luaL_loadbuffer(L, kMakerSource, sizeof kMakerSource - 1, "=kite compiled calls") != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    } else {
        lua_pushcfunction(L, isBoxMetatableOf);
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
    if (lua_isnil(L, -1))
        lua_pushboolean(L, 0);
    else
        lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kWrapperMaker);
}

} // namespace

void compileNumberCalls(lua_State* L, const char* luaType, const char* method, const CompiledCall* calls,
                        int callCount)
{
    const int classTable = lua_gettop(L);
    if (!lua_istable(L, classTable))
        return;
    pushWrapperMaker(L);
    if (lua_isnil(L, -1)) {
        lua_settop(L, classTable);
        return;
    }
    lua_pushstring(L, luaType);
    lua_pushstring(L, method);
    lua_rawget(L, classTable);
    if (!lua_iscfunction(L, -1)) {
        lua_settop(L, classTable);
        return;
    }
    void* byCount[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < callCount; ++i) {
        if (calls[i].count >= 1 && calls[i].count <= 3)
            byCount[calls[i].count - 1] = calls[i].function;
    }
    for (void* function : byCount) {
        if (function)
            lua_pushlightuserdata(L, function);
        else
            lua_pushnil(L);
    }
    if (lua_pcall(L, 5, 1, 0) == 0 && lua_isfunction(L, -1)) {
        lua_pushstring(L, method);
        lua_insert(L, -2);
        lua_rawset(L, classTable);
    }
    lua_settop(L, classTable);
}

} // namespace lua
} // namespace kite
