#pragma once
// The engine's main Lua state, as the game's bindings and services see it:
// handler ids they keep are called on it, so a call from one of its
// coroutines counts as the main state and a call from a worker state does
// not. It reads only the engine's LuaEngine, so every app layer may use it.

extern "C" {
#include <lua.h>
}

namespace kite {

class LuaStack;

// The Lua engine's stack, null before the engine exists.
LuaStack* mainLuaStack();
// The main state of the Lua engine, null before it exists.
lua_State* mainLuaState();
// Whether L is the main state or one of its coroutines (they share the registry).
bool isMainLuaState(lua_State* L);

} // namespace kite
