#pragma once
// The file utilities are not safe for concurrent use: the worker threads'
// uses of them (a new worker's search path, a file task's lookup and read)
// take one process-wide lock (recursive: a file task may make a worker), so workers do not race one another there.

#include <mutex>
#include <string>

namespace kite {
class LuaStack;

namespace dare {

std::recursive_mutex& fileUtilsMutex();

// Resolves the name through the search paths and runs the file in the stack;
// the stack's result (0 on success).
int runScriptFile(LuaStack* stack, const std::string& name);

} // namespace dare
} // namespace kite
