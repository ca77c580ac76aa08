#include "kite/scripting/lua/convert/LuaTypeMaps.h"

#include "kite/base/Ref.h"

#include <cxxabi.h>

#include <unordered_set>
#include <vector>

namespace kite {

std::unordered_map<std::string_view, const char*> g_luaType;
std::unordered_map<std::string_view, const char*> g_typeCast;

std::mutex& luaTypeMapsMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {

// Every key and name the maps have held; never shrinks, so the views and
// pointers into it stay valid (set nodes do not move on rehash). Guarded by
// the maps' mutex.
std::unordered_set<std::string>& luaTypeMapsNames()
{
    static std::unordered_set<std::string> names;
    return names;
}

const std::string& keepLuaTypeMapsName(const std::string& text)
{
    return *luaTypeMapsNames().insert(text).first;
}

void storeLuaTypeMapsEntry(std::unordered_map<std::string_view, const char*>& map, const std::string& key,
                           const std::string& value)
{
    auto it = map.find(key);
    if (it != map.end() && value == it->second)
        return;
    const char* name = keepLuaTypeMapsName(value).c_str();
    if (it != map.end())
        it->second = name;
    else
        map.emplace(keepLuaTypeMapsName(key), name);
}

} // namespace

void registerLuaType(const std::string& rttiName, const std::string& className, const std::string& luaTypeName)
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    storeLuaTypeMapsEntry(g_luaType, rttiName, luaTypeName);
    // A class name two modules share ("TMXLayer" of "kt" and of "ktexp")
    // keeps the type registered first: a state set up later, on any thread,
    // never changes what the name stands for.
    if (g_typeCast.find(className) == g_typeCast.end())
        storeLuaTypeMapsEntry(g_typeCast, className, luaTypeName);
}

void clearLuaTypes()
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    g_luaType.clear();
}

const char* luaTypeForRtti(std::string_view rttiName)
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    auto it = g_luaType.find(rttiName);
    return it == g_luaType.end() ? nullptr : it->second;
}

std::string findLuaTypeForRtti(const std::string& rttiName)
{
    const char* found = luaTypeForRtti(rttiName);
    return found ? found : "";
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
        if (const char* found = luaTypeForRtti(typeid(*object).name()))
            return found;
    }
    return fallback ? fallback : "";
}

const char* nearestLuaTypeForClass(const std::type_info& type)
{
    std::vector<const std::type_info*> classes {&type};
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    for (size_t i = 0; i < classes.size(); ++i) {
        auto it = g_luaType.find(classes[i]->name());
        if (it != g_luaType.end())
            return it->second;
        // The C++ run-time's own description of the class lists its bases.
        if (auto* single = dynamic_cast<const abi::__si_class_type_info*>(classes[i])) {
            classes.push_back(single->__base_type);
        } else if (auto* several = dynamic_cast<const abi::__vmi_class_type_info*>(classes[i])) {
            for (unsigned int b = 0; b < several->__base_count; ++b) {
                if (several->__base_info[b].__is_public_p())
                    classes.push_back(several->__base_info[b].__base_type);
            }
        }
    }
    return nullptr;
}

} // namespace kite
