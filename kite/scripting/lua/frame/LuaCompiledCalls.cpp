/*
 * Replaces number-only method bindings in Lua class tables with Lua closures that call plain C
 * functions through LuaJIT's FFI. An embedded Lua chunk supplies two functions, install and
 * activate, which share the chunk's local list of wrappers and therefore have to come from the
 * same run; the registry keeps them as a pair. A wrapper picks its C function by argument count,
 * checks that the arguments are numbers and resolves the receiver through isBoxOf, whose answers
 * it caches by metatable. Whatever fails a step goes to the original binding. compileNumberCalls
 * builds the pair on first need, while activateCompiledCalls only uses one that already exists.
 */
#include "kite/scripting/lua/frame/LuaCompiledCalls.h"

#include "kite/scripting/lua/convert/tolua_fix.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace lua {

namespace {

// The registry key of the state's {install, activate} pair (false where it
// cannot be made).
const char kWrapperMaker[] = "kite.compiledCalls";

// Whether the box is one of luaType's class or of a class derived from it,
// by the test a binding's receiver takes; its answer follows from the box's
// metatable alone.
int isBoxOf(lua_State* L)
{
    tolua_Error error;
    // The Lua side calls this as classify(self, luaType), so the box is at index 1 and the type
    // name at index 2.
    const char* type = lua_tostring(L, 2);
    // The raw type test comes first because the wrapper casts the box to void** and reads its
    // first word, which only a full userdata can back. The details in error are dropped: a
    // mismatch just sends the call to the binding, which raises its own text.
    lua_pushboolean(L, type && lua_type(L, 1) == LUA_TUSERDATA && tolua_isusertype(L, 1, type, 0, &error));
    return 1;
}

// Run once a state, with isBoxOf: gives the function that wraps a
// binding and the one that puts the wrappers in place or takes them out, or
// nothing where the FFI or the real metatable read is missing (then every
// call stays with its binding). A receiver test a Lua type has is shared by
// its methods; it knows each metatable it met.
const char kMakerSource[] = R"lua(
local classify = ...
local loaded, ffi = pcall(require, "ffi")
local realMetatable = type(debug) == "table" and debug.getmetatable
if not loaded or type(ffi) ~= "table" or not realMetatable or type(jit) ~= "table" then
    return nil
end
local cast, select, type, rawget, rawset = ffi.cast, select, type, rawget, rawset
local boxes = ffi.typeof("void**")
local calls = {
    ffi.typeof("void(*)(void*, double)"),
    ffi.typeof("void(*)(void*, double, double)"),
    ffi.typeof("void(*)(void*, double, double, double)"),
}
local receivers = {}
-- Every wrapper made: {class table, method, binding, wrapper}.
local made = {}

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
            kind = classify(self, luaType)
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

local function wrap(luaType, binding, one, two, three)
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

-- Wraps the binding in the class table under method; the wrapper takes its
-- place while the compiler is on.
local function install(classTable, method, luaType, one, two, three)
    local binding = rawget(classTable, method)
    local wrapper = wrap(luaType, binding, one, two, three)
    made[#made + 1] = {classTable, method, binding, wrapper}
    if jit.status() then
        rawset(classTable, method, wrapper)
    end
end

-- Interpreted, an FFI call costs more than the binding's: with the compiler
-- off the bindings come back. A method a script has put in place of either
-- stays.
local function activate(on)
    for i = 1, #made do
        local entry = made[i]
        local current = rawget(entry[1], entry[2])
        if current == entry[3] or current == entry[4] then
            rawset(entry[1], entry[2], on and entry[4] or entry[3])
        end
    end
end

-- A script's own jit.off() and jit.on() (the whole engine's: no arguments)
-- swap them too.
local engineOn, engineOff = jit.on, jit.off
if type(engineOn) == "function" and type(engineOff) == "function" then
    local function switchOf(switch, on)
        return function(...)
            if select("#", ...) == 0 then
                switch()
                activate(on)
                return
            end
            return switch(...)
        end
    end
    jit.on = switchOf(engineOn, true)
    jit.off = switchOf(engineOff, false)
end

return install, activate
)lua";

// Pushes the state's wrapper installer (activate = false) or its switch
// (activate = true), nil where there is none.
void pushCompiledCallsFunction(lua_State* L, bool activate)
{
    // Leaves exactly one value on the stack on every path, the function or nil, so callers can
    // test the top and clean up from there.
    lua_getfield(L, LUA_REGISTRYINDEX, kWrapperMaker);
    // Nil means the chunk has not been tried in this state. A stored false is not nil, so a failed
    // attempt is not repeated for each later method.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        const int base = lua_gettop(L);
        // The size leaves out the literal's closing zero byte, which is not part of the Lua
        // source.
        bool made = luaL_loadbuffer(L, kMakerSource, sizeof kMakerSource - 1, "=kite compiled calls") == 0;
        if (made) {
            lua_pushcfunction(L, isBoxOf);
            // Two results are always asked for, so a chunk returning a single nil is padded to
            // nil, nil and both function tests look at real slots. A failed call leaves only an
            // error message, and the short circuit skips the tests then.
            made = lua_pcall(L, 1, 2, 0) == 0 && lua_isfunction(L, -2) && lua_isfunction(L, -1);
        }
        if (made) {
            // {install, activate}
            lua_createtable(L, 2, 0);
            // The stack goes from install, activate, table to table, install, activate. The two
            // stores below then pop from the top, activate into slot 2 first and install into slot
            // 1 after it, leaving the table alone.
            lua_insert(L, -3);
            lua_rawseti(L, -3, 2);
            lua_rawseti(L, -2, 1);
        } else {
            // Drops whatever the failed step left, be it a load error, a run error or two
            // non-function results.
            lua_settop(L, base);
            lua_pushboolean(L, 0);
        }
        // lua_setfield pops its value, so a copy is stored and the original stays for the test
        // below.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kWrapperMaker);
    }
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, activate ? 2 : 1);
        // Takes the pair out from under the function, keeping the net effect at one pushed value.
        lua_remove(L, -2);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

} // namespace

// Expects the class table on top of the stack and leaves it there, whichever way it returns. The
// method has to be in that table itself as a C function.
void compileNumberCalls(lua_State* L, const char* luaType, const char* method, const CompiledCall* calls,
                        int callCount)
{
    // An absolute index stays valid while values are pushed above it, and it doubles as the height
    // to restore.
    const int classTable = lua_gettop(L);
    if (!lua_istable(L, classTable))
        return;
    lua_pushstring(L, method);
    // The raw read skips metamethods, so a method inherited from a base class is not found here
    // and is left to the base's own table.
    lua_rawget(L, classTable);
    // False for a missing method, for one written in Lua and for a wrapper already in place, so a
    // wrapper is not wrapped again.
    const bool bound = lua_iscfunction(L, -1);
    lua_pop(L, 1);
    if (!bound)
        return;
    pushCompiledCallsFunction(L, false);
    if (lua_isnil(L, -1)) {
        lua_settop(L, classTable);
        return;
    }
    lua_pushvalue(L, classTable);
    lua_pushstring(L, method);
    lua_pushstring(L, luaType);
    void* byCount[3] = {nullptr, nullptr, nullptr};
    // Sorts the calls by argument count: with counts 1 and 3 given, byCount holds f1, null, f3,
    // and calls with two numbers stay with the binding. Counts outside 1 to 3 are skipped, and of
    // two entries with the same count the later one wins.
    for (int i = 0; i < callCount; ++i) {
        if (calls[i].count >= 1 && calls[i].count <= 3)
            byCount[calls[i].count - 1] = calls[i].function;
    }
    // A null has to go over as nil, since install tests each pointer for truth before casting it
    // and a light userdata is true even when null.
    for (void* function : byCount) {
        if (function)
            lua_pushlightuserdata(L, function);
        else
            lua_pushnil(L);
    }
    // Six arguments: class table, method, type name and the three pointers. If install fails while
    // casting, it has not yet touched the class table, so the binding stays in use; the error
    // message is dropped by the reset below.
    lua_pcall(L, 6, 0, 0);
    lua_settop(L, classTable);
}

// Swaps table entries only; the compiler's own state is not changed here.
void activateCompiledCalls(lua_State* L, bool on)
{
    const int top = lua_gettop(L);
    // Looks at the registry directly because pushCompiledCallsFunction would load and run the
    // chunk in a state that has wrapped nothing. A stored false also ends here.
    lua_getfield(L, LUA_REGISTRYINDEX, kWrapperMaker);
    const bool made = lua_istable(L, -1);
    lua_settop(L, top);
    if (!made)
        return;
    pushCompiledCallsFunction(L, true);
    lua_pushboolean(L, on);
    lua_pcall(L, 1, 0, 0);
    lua_settop(L, top);
}

} // namespace lua
} // namespace kite
