#pragma once
// The scripts' bridge to static methods of platform classes: the global
// "LuaObjcBridge" with "callStaticMethod". There is no run-time class lookup
// here: only classes and methods registered with registerStaticMethod can be
// called (an allow-list), with the argument and result kinds the platform
// methods have always had, and the same result codes.

#include "kite/scripting/lua/bridges/LuaBridge.h"
#include "kite/scripting/lua/bridges/PlatformValue.h"

#include <functional>
#include <string>

namespace kite {

class LuaObjcBridge : public LuaBridge
{
public:
    // Second result of a failed call.
    enum
    {
        kLuaBridgeErrorInvalidParameters = -1,
        kLuaBridgeErrorClassNotFound = -2,
        kLuaBridgeErrorMethodNameInvalid = -3,
        kLuaBridgeErrorExceptionOccurred = -4,
        kLuaBridgeErrorMethodSignature = -5,
    };

    // A static method. arguments is a dictionary when the script passed an
    // argument table (the method name then ends in ":"), else nil. Throwing
    // fails the call with -4.
    typedef std::function<PlatformValue(const PlatformValue& arguments)> StaticMethod;

    // Allows className.methodName. methodName ends in ":" for a method that
    // takes the argument dictionary ("doIt:"), as the script's call resolves
    // it. returnType is the platform's type code of the result: "v" none
    // (the script gets nil), "@" an object (converted by pushValue), "c" a char
    // (a boolean), "i" an int (an integer), "f" a float (a number); any other
    // code is answered with nil and a log line. Replaces an earlier
    // registration; false for an empty class or method name. The method runs
    // on the thread of the calling Lua state, a worker's too: it must not
    // touch engine objects or the main Lua state.
    static bool registerStaticMethod(const std::string& className, const std::string& methodName,
                                     const std::string& returnType, const StaticMethod& method);
    // Forgets a class and its methods.
    static void unregisterClass(const std::string& className);

    // Registers the global "LuaObjcBridge".
    static void luaopen_luaoc(lua_State* L);
    // Pushes a platform value as one Lua value: nil, boolean, integer,
    // number, string, a new table for a dictionary, the description else.
    static void pushValue(lua_State* L, const PlatformValue& value);

private:
    static int callObjcStaticMethod(lua_State* L);
};

} // namespace kite
