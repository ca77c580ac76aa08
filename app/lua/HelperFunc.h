#pragma once
// kite::HelperFunc: whole files for the scripts, as one Lua string each. The
// scripts reach it as kt.HelperFunc:getFileData(path) in the main state and
// in every worker state; the result always lands on the calling state.

extern "C" {
#include <lua.h>
}

namespace kite {

class LuaStack;

class HelperFunc
{
public:
    // The largest file read whole: the Lua string of a file is made in one
    // piece, and its length is passed as a 32-bit count.
    static const unsigned long kMaxFileSize = 256ul * 1024 * 1024;

    // The whole file, found through the file search paths, in a malloc'ed
    // buffer the caller frees, with its size in *size (when given). Null when
    // the file is missing, cannot be read (a folder), is empty or is larger
    // than kMaxFileSize; each failure but the empty file is logged.
    static unsigned char* getFileData(const char* path, const char* mode, unsigned long* size);

    // Pushes the file's bytes (mode "rb") onto the stack's state as one
    // string, or nil; the values below stay. Returns the number of values
    // pushed: 1, or 0 without a stack.
    static int getFileData(LuaStack* stack, const char* path);

    // The same on the calling state, through the stack registered for it.
    // A state no stack is registered for (a coroutine) gets its result
    // directly. Returns 1.
    static int getFileData(lua_State* state, const char* path);
};

} // namespace kite
