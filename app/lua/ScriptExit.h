#pragma once
// os.exit of the game's Lua states (the main one and the workers'): it asks
// the main thread to end the run with the status (LifecycleSignals::
// requestExit) and returns; the run then ends through the normal shutdown
// before the next frame. The standard os.exit would run the process's static
// destructors on the calling thread while other threads still draw and run.

extern "C" {
#include <lua.h>
}

namespace kite {

void replaceScriptExit(lua_State* L);

} // namespace kite
