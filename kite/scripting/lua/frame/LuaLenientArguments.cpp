/*
 * Reads Lua arguments for bindings that tolerate loose input, and raises the errors for input they
 * cannot take. Required and optional text share one type test, so they differ only in what follows
 * a mismatch: a Lua error or the fallback. Numbers go through the saturating conversions of
 * luaconv, and functions become handler ids through toluafix.
 */
#include "kite/scripting/lua/frame/LuaLenientArguments.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

namespace kite {
namespace lua {
namespace lenient {

namespace {

bool isLenientText(lua_State* L, int position)
{
    // A missing argument has the type LUA_TNONE, so it fails here just as nil does.
    const int type = lua_type(L, position);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

} // namespace

const char* requiredText(lua_State* L, int position, const char* function, size_t* length)
{
    if (!isLenientText(L, position)) {
        luaL_error(L, "error in function '%s'.\n     argument #%d is '%s'; 'string' expected.", function, position,
                   lua_typename(L, lua_type(L, position)));
        return nullptr;
    }
    // Lua converts a number to a string in its stack slot, so the pointer holds only while that
    // value stays on the stack.
    return lua_tolstring(L, position, length);
}

const char* optionalText(lua_State* L, int position, const char* fallback)
{
    return isLenientText(L, position) ? lua_tostring(L, position) : fallback;
}

int toInt(lua_State* L, int position)
{
    return kite::luaconv::toInt32Saturated(lua_tonumber(L, position));
}

int64_t toInt64(lua_State* L, int position)
{
    return kite::luaconv::toInt64(lua_tonumber(L, position));
}

bool toBoolean(lua_State* L, int position)
{
    return lua_toboolean(L, position) != 0;
}

bool countFits(int count, size_t available)
{
    // The sign is tested before the cast, which would turn -1 into the largest size_t. With 5
    // bytes available, 0 and 5 pass and 6 fails.
    return count >= 0 && size_t(count) <= available;
}

bool namesFile(const char* text, size_t length)
{
    // strlen stops at the first zero byte: three bytes with a zero in the middle measure 1, not 3,
    // and are refused.
    return std::strlen(text) == length;
}

int requiredFunction(lua_State* L, int position, const char* function)
{
    if (!lua_isfunction(L, position)) {
        luaL_error(L, "error in function '%s'.\n     argument #%d is '%s'; 'function' expected.", function, position,
                   lua_typename(L, lua_type(L, position)));
        return 0;
    }
    return toluafix_ref_function(L, position, 0);
}

int invalidSelf(lua_State* L, const char* function)
{
    return luaL_error(L, "invalid 'self' in function '%s'", function);
}

void pushText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

} // namespace lenient
} // namespace lua
} // namespace kite
