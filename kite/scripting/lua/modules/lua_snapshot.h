#pragma once
// Lua module "snapshot": a memory-inspection aid. The module value is a
// function; snapshot() walks every table, function, full userdata and thread
// reachable from the state's registry and returns a table mapping each
// object's address (a light userdata) to a text: the object's kind (or a
// Lua function's source and line, a thread's call stack) on the first line,
// then one line "<referrer address> : <how it refers>" per referrer.
// Native functions without upvalues are left out. Opening the module from a
// coroutine raises "Must require in main thread".

extern "C" {
#include <lua.h>
}

extern "C" int luaopen_snapshot(lua_State* L);
