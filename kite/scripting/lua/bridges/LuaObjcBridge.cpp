#include "kite/scripting/lua/bridges/LuaObjcBridge.h"

#include "kite/base/Log.h"
#include "kite/base/StringUtils.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

extern "C" {
#include <lauxlib.h>
}

namespace kite {

namespace {

struct RegisteredMethod
{
    std::string returnType;
    LuaObjcBridge::StaticMethod method;
};

typedef std::unordered_map<std::string, RegisteredMethod> MethodTable;

// Worker states call the bridge on their own threads: the registry is locked,
// but never while a method runs.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<std::string, MethodTable> classes;
};

Registry& registry()
{
    static Registry* instance = new Registry();
    return *instance;
}

// A name the platform could resolve: non-empty UTF-8 text without NUL bytes.
bool isUsableName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    std::u16string ignored;
    return StringUtils::UTF8ToUTF16(name, ignored);
}

int pushFailure(lua_State* L, int code)
{
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

// A Lua number as the platform's single-precision number; beyond the float
// range it becomes an infinity (a plain narrowing of those is undefined).
float toSingle(lua_Number number)
{
    if (number > FLT_MAX)
        return HUGE_VALF;
    if (number < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(number);
}

// Checks every key of the table at index before anything is converted, so a
// refused table retains none of its functions. false: a key that is neither
// a string nor a number, named in *badType.
bool hasTextKeys(lua_State* L, int index, const char** badType)
{
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int keyType = lua_type(L, -2);
        if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) {
            *badType = lua_typename(L, keyType);
            lua_pop(L, 2);
            return false;
        }
        lua_pop(L, 1);
    }
    return true;
}

// The table at index as the argument dictionary: booleans, numbers (single
// precision), strings and functions (their bridge ids) cross; other values
// are left out. Keys are taken in their string form from a copy, so the
// traversal's keys are never changed.
PlatformValue toArguments(lua_State* L, int index)
{
    PlatformValue::Dictionary entries;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        lua_pushvalue(L, -2);
        size_t keyLength = 0;
        const char* keyText = lua_tolstring(L, -1, &keyLength);
        std::string key(keyText, keyLength);
        lua_pop(L, 1);

        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            entries[key] = PlatformValue::boolean(lua_toboolean(L, -1) != 0);
            break;
        case LUA_TNUMBER:
            entries[key] = PlatformValue::number(toSingle(lua_tonumber(L, -1)));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            entries[key] = PlatformValue::string(std::string(text, length));
            break;
        }
        case LUA_TFUNCTION:
            entries[key] = PlatformValue::integer(LuaBridge::retainLuaFunction(L, -1, nullptr));
            break;
        default:
            break;
        }
        lua_pop(L, 1);
    }
    return PlatformValue::dictionary(entries);
}

void pushResult(lua_State* L, const std::string& returnType, const PlatformValue& result)
{
    if (returnType == "v")
        lua_pushnil(L);
    else if (returnType == "@")
        LuaObjcBridge::pushValue(L, result);
    else if (returnType == "c")
        lua_pushboolean(L, result.booleanValue());
    else if (returnType == "i")
        lua_pushinteger(L, result.intValue());
    else if (returnType == "f")
        lua_pushnumber(L, result.floatValue());
    else {
        log("not support return type = %s", returnType.c_str());
        lua_pushnil(L);
    }
}

} // namespace

bool LuaObjcBridge::registerStaticMethod(const std::string& className, const std::string& methodName,
                                         const std::string& returnType, const StaticMethod& method)
{
    if (className.empty() || methodName.empty() || !method) {
        log("LuaObjcBridge: refused to register \"%s\".\"%s\"", className.c_str(), methodName.c_str());
        return false;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes[className][methodName] = RegisteredMethod {returnType, method};
    return true;
}

void LuaObjcBridge::unregisterClass(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes.erase(className);
}

void LuaObjcBridge::luaopen_luaoc(lua_State* L)
{
    lua_newtable(L);
    lua_pushstring(L, "callStaticMethod");
    lua_pushcfunction(L, LuaObjcBridge::callObjcStaticMethod);
    lua_rawset(L, -3);
    lua_setglobal(L, "LuaObjcBridge");
}

void LuaObjcBridge::pushValue(lua_State* L, const PlatformValue& value)
{
    // A table, a key and a value per level of nesting.
    if (!lua_checkstack(L, 3)) {
        log("LuaObjcBridge: a result nested too deeply becomes nil");
        lua_pushnil(L);
        return;
    }
    switch (value.kind()) {
    case PlatformValue::Kind::Nil:
        lua_pushnil(L);
        break;
    case PlatformValue::Kind::Boolean:
        lua_pushboolean(L, value.booleanValue());
        break;
    case PlatformValue::Kind::Integer:
        lua_pushinteger(L, value.intValue());
        break;
    case PlatformValue::Kind::Float:
        lua_pushnumber(L, value.floatValue());
        break;
    case PlatformValue::Kind::String:
    case PlatformValue::Kind::Described:
        lua_pushlstring(L, value.stringValue().data(), value.stringValue().size());
        break;
    case PlatformValue::Kind::Dictionary:
        lua_newtable(L);
        for (const auto& entry : value.dictionaryValue()) {
            lua_pushlstring(L, entry.first.data(), entry.first.size());
            pushValue(L, entry.second);
            lua_rawset(L, -3);
        }
        break;
    }
}

int LuaObjcBridge::callObjcStaticMethod(lua_State* L)
{
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
        return pushFailure(L, kLuaBridgeErrorInvalidParameters);

    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    std::string className(text, length);
    text = lua_tolstring(L, 2, &length);
    std::string methodName(text, length);
    bool hasArguments = lua_istable(L, 3);

    if (hasArguments)
        methodName += ":";
    RegisteredMethod found;
    int failure = 0;
    {
        // Nothing is pushed while the lock is held.
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto cls = isUsableName(className) ? r.classes.find(className) : r.classes.end();
        if (cls == r.classes.end()) {
            failure = kLuaBridgeErrorClassNotFound;
        } else if (!isUsableName(methodName) || methodName == ":") {
            failure = kLuaBridgeErrorMethodNameInvalid;
        } else {
            auto method = cls->second.find(methodName);
            if (method == cls->second.end())
                failure = kLuaBridgeErrorMethodSignature;
            else
                found = method->second;
        }
    }
    if (failure != 0)
        return pushFailure(L, failure);

    PlatformValue arguments;
    if (hasArguments) {
        const char* badType = nullptr;
        if (!hasTextKeys(L, 3, &badType)) {
            log("EXCEPTION THROW: an argument key of type %s is not a string (%s %s)", badType, className.c_str(),
                methodName.c_str());
            return pushFailure(L, kLuaBridgeErrorExceptionOccurred);
        }
        arguments = toArguments(L, 3);
    }

    // No C++ exception may cross into Lua.
    PlatformValue result;
    try {
        result = found.method(arguments);
    } catch (const std::exception& e) {
        log("EXCEPTION THROW: %s", e.what());
        return pushFailure(L, kLuaBridgeErrorExceptionOccurred);
    } catch (...) {
        log("EXCEPTION THROW: unknown exception (%s %s)", className.c_str(), methodName.c_str());
        return pushFailure(L, kLuaBridgeErrorExceptionOccurred);
    }

    lua_pushboolean(L, 1);
    pushResult(L, found.returnType, result);
    return 2;
}

} // namespace kite

int register_objc_bridge(lua_State* L)
{
    kite::LuaObjcBridge::luaopen_luaoc(L);
    return 0;
}
