#pragma once
// A worker's file task. The file utilities are safe to use from the worker
// threads while the main thread changes their search paths and caches, so
// nothing here holds a lock while the script runs.

#include <string>

namespace kite {
class LuaStack;

namespace dare {

// Resolves the name through the search paths and runs the file in the stack;
// the stack's result (0 on success), 0 when no file of that name is found.
int runScriptFile(LuaStack* stack, const std::string& name);

} // namespace dare
} // namespace kite
