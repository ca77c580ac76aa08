#pragma once
// The engine's functions in a Lua state run by another thread than the main
// one (a worker's). Engine objects belong to the main thread: their reference
// counts, the autorelease pool, the scene and the caches are not locked, so a
// worker that made or touched one would corrupt the main thread's memory.
// Such a state keeps its engine registration (scripts read the same names),
// but every function of it refuses the call with "<name> can only be called
// on the main thread", except what is safe on any thread.

extern "C" {
#include <lua.h>
}

namespace kite {
namespace lua {

// Makes every function the engine registered in L refuse its call: those of
// the globals that a bare Lua state lacks, of the module tables and of their
// class tables, nested tables and property tables. Left as they are: Lua's
// own libraries and tolua's, the classes whose bindings keep the main-thread
// rule themselves (markMainThreadClass: their calls of values alone still
// run), the file utilities (kt.FileUtils, made for concurrent use), the
// logging functions, the platform class bridge ("LuaObjcBridge", whose
// methods run on the calling thread and reach no engine object) and the
// calls of values alone (the global mat4_* functions and vec3_cross,
// KTPoint, KTRect and KTSize). Call it once the engine is registered and
// before anything else is; what is registered later is not touched.
void refuseEngineOffMainThread(lua_State* L);

// Makes every function of the class table of luaType refuse its call, as
// above; false when the class is not registered in L.
bool refuseClassOffMainThread(lua_State* L, const char* luaType);

} // namespace lua
} // namespace kite
