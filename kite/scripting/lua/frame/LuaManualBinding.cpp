/*
 * Adds C functions to class tables found through the Lua registry, and gives hand-written bindings
 * their text reading and error raising. The single "create" case goes through the same list loop
 * as longer sets. Errors are raised with luaL_error, which unwinds to the enclosing protected
 * call, so the int results exist only for use in a return statement.
 */
#include "kite/scripting/lua/frame/LuaManualBinding.h"

namespace kite {
namespace lua {

bool setClassFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The class table lies under the pushed key and value, hence index -3; lua_rawset pops both,
    // so it is on top again for the next entry.
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushstring(L, entry->name);
        lua_pushcfunction(L, entry->func);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return true;
}

std::string manualTextArgument(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    // The length comes from Lua because a text with a zero byte inside would be cut short by the
    // plain C string constructor.
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

std::string quotedArgument(const std::string& text)
{
    const size_t kShown = 200;
    if (text.size() <= kShown)
        return "'" + text + "'";
    // The text is longer than 200 bytes here, so text[cut] exists. If a three-byte character fills
    // bytes 199 to 201, byte 200 is a continuation byte and the cut moves to 199, dropping the
    // whole character.
    size_t cut = kShown;
    // Not inside a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return "'" + text.substr(0, cut) + "...' (" + std::to_string(text.size()) + " bytes)";
}

bool setClassCreate(lua_State* L, const char* luaType, lua_CFunction create)
{
    const luaL_Reg functions[] = {{"create", create}, {nullptr, nullptr}};
    return setClassFunctions(L, luaType, functions);
}

int manualWrongNumberOfArguments(lua_State* L, ManualWrongNumberForm form, const char* name, int argc, int count)
{
    switch (form) {
    case ManualWrongNumberForm::A:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n", name, argc, count);
    case ManualWrongNumberForm::B:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", name, argc, count);
    case ManualWrongNumberForm::C:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", name, argc, count);
    // Form D shares the final return, which also answers a value outside the enum.
    case ManualWrongNumberForm::D:
        break;
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", name, argc, count);
}

int manualInvalidReceiver(lua_State* L, const char* operation)
{
    return luaL_error(L, "invalid 'self' in function '%s'", operation);
}

} // namespace lua
} // namespace kite
