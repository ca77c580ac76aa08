#pragma once
// The engine's module searcher for require: finds name.luac, then name.lua,
// in every directory of package.path through FileUtils (so search paths and
// the update folder apply) and loads it with the main stack's cipher.

extern "C" {
#include <lua.h>
}

// Installed at index 2 of package.loaders. Returns the loaded chunk (or the
// message of a chunk that does not load), or nothing when no file is found.
int kite_lua_loader(lua_State* L);
