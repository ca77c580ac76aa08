#include "kite/scripting/lua/frame/LuaDeprecatedArguments.h"

#include <cstdio>

namespace kite {
namespace lua {

DeprecatedArguments& DeprecatedArguments::index(int lo, long limit, bool inclusive)
{
    if (!_ok)
        return *this;
    // Negative numbers and NaN name no position (scripts once saw -1 as the
    // largest unsigned index).
    const lua_Number number = lua_tonumber(_L, lo);
    const lua_Number bound = static_cast<lua_Number>(limit) + (inclusive ? 1 : 0);
    if (!(number >= 0 && number < bound))
        return refuse(lo, inclusive ? "[index up to the count]" : "[index below the count]");
    return *this;
}

void DeprecatedArguments::raise()
{
    // On the C stack: the error leaves this frame without running destructors,
    // and a message pushed onto the Lua stack would stand where tolua reads
    // the type of a missing argument.
    char message[160];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", _name);
    tolua_error(_L, message, &_err);
}

void* deprecatedSelf(lua_State* L, const char* name)
{
    void* self = tolua_tousertype(L, 1, nullptr);
    if (!self) {
        char message[160];
        std::snprintf(message, sizeof message, "invalid 'self' in function '%s'", name);
        tolua_error(L, message, nullptr);
    }
    return self;
}

} // namespace lua
} // namespace kite
