#pragma once
// Registration of the game's Lua modules into the main Lua state, after the
// core bindings the stack registers itself.

extern "C" {
#include <lua.h>
}

namespace kite {
class LuaEngine;
}

// The engine's optional modules: sound, network, UI, extensions, audio
// engine, in that order. Returns 1.
int lua_module_register(lua_State* L);
// "lfs" and "cjson" (the safe variant: nil and a message instead of errors)
// into package.preload, then the game's native service bindings. Returns 1.
int lua_module_register_proj(lua_State* L);
// The main state becomes script thread 1 (__DARE_THREAD_ID__ = 1, and the
// engine's stack is registered as thread 1's and as the state's), workers
// started from then on get the worker modules (WorkerModuleRegister.h), the
// extension modules become globals ("zlib"), then the game's classes are
// registered with _G on top. The Lua stack is empty afterwards.
void lua_module_register_kiv(lua_State* L, kite::LuaEngine* engine);

// Puts open into package.preload under name (require runs it later).
void preloadLuaModule(lua_State* L, const char* name, lua_CFunction open);

// Calls open with the module name as its one argument and one result,
// stores the result in the registry's "_LOADED" table (made when the
// registry holds no table there) and as the global of that name, whatever
// `global` says, and leaves it on the stack.
void luaL_requiref_(lua_State* L, const char* name, lua_CFunction open, int global);
