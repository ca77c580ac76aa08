#pragma once
// os.exit of the game's Lua states (the main one and the workers'): it hands
// the status to the exit handler the start-up installs (which asks the main
// thread to end the run) and stops the calling state's scripts, as the
// standard os.exit would; the run then ends through the normal shutdown
// before the next frame. The standard os.exit itself would run the
// process's static destructors on the calling thread while other threads
// still draw and run.

extern "C" {
#include <lua.h>
}

namespace kite {

void replaceScriptExit(lua_State* L);

// The handler os.exit calls with its status, from the calling thread; null
// (the default) makes os.exit return without effect.
void setScriptExitHandler(void (*handler)(int status));

} // namespace kite
