#pragma once
// Calls the JIT compiles: a method that scripts call every frame with numbers
// alone (a node's position, rotation, scale) costs a trace exit and the
// interpreter's C call when it is a lua_CFunction. Where LuaJIT's FFI loads
// and its compiler is on, such a method's binding is wrapped by a Lua
// function that calls a plain C function through the FFI for a live object of
// the class and only numbers, and hands every other call to the binding as
// it stands (its checks and error texts unchanged).

extern "C" {
#include <lua.h>
}

namespace kite {
namespace lua {

// A native call taking the object and `count` numbers (1 to 3), each as a
// double: void(void* object, double, ...).
struct CompiledCall
{
    int count;
    void* function;
};

// Wraps the binding registered under `method` in the class table on top of
// the stack so that calls with exactly `count` numbers on a box of `luaType`
// (or of a class derived from it) holding a live object take the compiled
// call of that count; a no-op where the FFI is not there. The wrapper takes
// the binding's place while the JIT compiler is on.
void compileNumberCalls(lua_State* L, const char* luaType, const char* method, const CompiledCall* calls,
                        int callCount);

// With the compiler turned off an FFI call costs more than the binding's:
// puts the bindings back in place of the wrappers (on = false) or the
// wrappers back (on = true). A method a script put in place of either stays.
void activateCompiledCalls(lua_State* L, bool on);

} // namespace lua
} // namespace kite
