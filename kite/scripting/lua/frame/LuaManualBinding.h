#pragma once
// What the hand-written bindings of module "kt" share: adding functions to a
// class table the generated registration made, and the wrong-number texts.
// Receivers are read with the generated frame's test (LuaBindingFrame.h).

#include "kite/scripting/lua/frame/LuaBindingFrame.h"

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace kite {
namespace lua {

// Sets each function of the null-terminated list into the class table stored
// in the registry under luaType (raw writes, replacing generated functions of
// the same name). A class that is not registered is skipped silently: false.
bool setClassFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions);
// setClassFunctions with the one function "create".
bool setClassCreate(lua_State* L, const char* luaType, lua_CFunction create);

// A text argument read directly: a string or a number as its text (embedded
// zeros kept); absent and values of any other kind read as "".
std::string manualTextArgument(lua_State* L, int index);

// An argument as a refusal quotes it: in single quotes, and a long one cut
// to its first 200 bytes (at a character boundary) followed by "..." and its
// length, so that a refusal stays a line whatever the script passed.
std::string quotedArgument(const std::string& text);

// The endings of the hand-written wrong-number texts.
enum class ManualWrongNumberForm
{
    A, // "...was expecting %d\n"
    B, // "...was expecting %d \n"
    C, // "...was expecting %d\n "
    D, // "...was expecting %d"
};

// Raises "<name> has wrong number of arguments: <argc>, was expecting <count>"
// with the form's ending. Does not return.
int manualWrongNumberOfArguments(lua_State* L, ManualWrongNumberForm form, const char* name, int argc, int count);

// Raises "invalid 'self' in function '<operation>'" (operation as
// "kt.Node:registerScriptHandler"). Does not return.
int manualInvalidReceiver(lua_State* L, const char* operation);

// Whether the path, resolved as the file system takes it (symbolic links
// followed, "." and ".." applied), names something inside the writable
// folder: never the folder itself, never a place outside it.
bool isStrictlyInsideWritableFolder(const std::string& path);

// The receiver of a hand-written method, read with the generated frame's test
// (an object of `type` or of a registered subclass, still alive). Anything
// else raises manualInvalidReceiver before an argument is read, so the object
// of another class is never touched.
template <class T, size_t N>
T* manualReceiver(lua_State* L, const char (&type)[N], ReceiverCache& cache, const char* operation)
{
    T* object = nullptr;
    if (!toReceiver(L, type, cache, &object))
        manualInvalidReceiver(L, operation);
    return object;
}

} // namespace lua
} // namespace kite
