/*
 * Keeps two process-wide tables, filled together by registration, that turn a C++ type into its
 * Lua type name: one is keyed by RTTI name, the other by class name. One mutex guards both, and
 * lookups return copies, so a result stays valid after the lock is gone.
 */
#include "kite/scripting/lua/LuaTypeMaps.h"

#include "kite/base/Ref.h"

namespace kite {

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

std::mutex& luaTypeMapsMutex()
{
    static std::mutex mutex;
    return mutex;
}

void registerLuaType(const std::string& rttiName, const std::string& className, const std::string& luaTypeName)
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    g_luaType[rttiName] = luaTypeName;
    g_typeCast[className] = luaTypeName;
}

void clearLuaTypes()
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    g_luaType.clear();
}

std::string findLuaTypeForRtti(const std::string& rttiName)
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    auto it = g_luaType.find(rttiName);
    return it == g_luaType.end() ? std::string() : it->second;
}

std::string findLuaTypeForClass(const std::string& className)
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    auto it = g_typeCast.find(className);
    return it == g_typeCast.end() ? std::string() : it->second;
}

std::string getLuaTypeName(const Ref* object, const char* fallback)
{
    if (object) {
        // typeid on the dereferenced object gives its dynamic type, so an instance of an
        // unregistered subclass gets the fallback, not its base's name.
        std::string found = findLuaTypeForRtti(typeid(*object).name());
        if (!found.empty())
            return found;
    }
    return fallback ? fallback : "";
}

} // namespace kite
