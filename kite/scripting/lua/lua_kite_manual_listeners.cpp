// Script event listeners: creation, Lua handlers per callback, and clones.
#include "scripting/lua/LuaManualRegistrations.h"

namespace kite {
namespace lua {

void registerListenerFunctions(lua_State*) {}

} // namespace lua
} // namespace kite
