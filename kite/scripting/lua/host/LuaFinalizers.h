#pragma once
// Script finalizers whose errors end as logged Lua errors. LuaJIT hands an
// error raised by a __gc on to wherever the collector ran: an allocation in a
// binding, in script code or in the engine's own calls, where it stops that
// work, or where nothing catches it; from the allocations of code the JIT
// compiled, its unwinding ends the process. The finalizers a script installs
// the ways LuaJIT has for it are wrapped as they are installed, so that each
// runs in a protected call of its own, with the message handler of the
// engine's calls (the scripts' __G__TRACKBACK__ when they set one):
// - a __gc stored into the metatable newproxy(true) made, its first one;
// - a __gc in a metatable given to a userdata by debug.setmetatable (any
//   value but a C function found there; the first one stored later into a
//   metatable that had none);
// - the same for the metatable given to ffi.metatype (a C function too);
// - a __gc stored with rawset into any of those metatables;
// - the finalizer of ffi.gc.
// Any value is wrapped, a function or not. Reading __gc back gives the
// wrapper. A finalizer stored over one already there with a plain store, or
// in a metatable that had another metatable, runs as LuaJIT calls it.
// The replaced functions are kept in the registry, not as upvalues of their
// replacements (debug.getupvalue reads those), and rawset is replaced by a C
// function that stores by itself, so that no original of it is kept.

extern "C" {
#include <lua.h>
}

namespace kite {
namespace lua {

// Puts the wrapping versions of newproxy, debug.setmetatable, rawset,
// ffi.gc and ffi.metatype in place in the state (each of them that the state
// has).
void guardScriptFinalizers(lua_State* L);

} // namespace lua
} // namespace kite
