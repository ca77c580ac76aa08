// Script handlers of nodes, menu items, call-function actions and the scheduler.
#include "scripting/lua/LuaManualRegistrations.h"

namespace kite {
namespace lua {

void registerNodeHandlerFunctions(lua_State*) {}
void registerMenuItemHandlerFunctions(lua_State*) {}
void registerSchedulerScriptFunctions(lua_State*) {}
void registerCallFuncCreate(lua_State*) {}

} // namespace lua
} // namespace kite
