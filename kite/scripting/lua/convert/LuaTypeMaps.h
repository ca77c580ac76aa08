#pragma once
// The process-wide maps from native classes to their Lua type names, written
// by every class registration and read when objects are pushed to scripts.
// Lua worker threads register and push on their own threads, so every read
// and write goes through the functions here, which hold one mutex. The names
// are kept once for the life of the process (a few hundred short strings):
// the maps hold pointers to them, and a look-up hands one out without copying.

#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

namespace kite {

class Ref;

// Run-time type name (typeid(T).name(), such as "6Common") -> Lua type name.
extern std::unordered_map<std::string_view, const char*> g_luaType;
// Plain class name ("AnimationState") -> Lua type name ("bones.AnimationState").
extern std::unordered_map<std::string_view, const char*> g_typeCast;
// Guards both maps; hold it for any direct use of them.
std::mutex& luaTypeMapsMutex();

// Records one class registration in both maps. An entry that already holds
// the name is left as it is: later states register the same classes again.
// A class name already in g_typeCast keeps the type it names there.
void registerLuaType(const std::string& rttiName, const std::string& className, const std::string& luaTypeName);
// Clears g_luaType (a stack's initialisation does, while it is the only one).
void clearLuaTypes();

// The Lua type registered for a run-time type name, null when none; the text
// stays valid for the life of the process. The object push's look-up.
const char* luaTypeForRtti(std::string_view rttiName);

// The Lua type registered for a run-time type name; "" when none.
std::string findLuaTypeForRtti(const std::string& rttiName);
// The Lua type registered for a plain class name; "" when none.
std::string findLuaTypeForClass(const std::string& className);

// The most derived registered Lua type of the object, else fallback.
std::string getLuaTypeName(const Ref* object, const char* fallback);

// The Lua type of the native class or, when it has none, of the nearest of
// its public bases that has one (breadth first); null when none does. An
// object of a class scripts do not know (a widget's own label subclass) is
// then known as what it really is.
const char* nearestLuaTypeForClass(const std::type_info& type);

} // namespace kite
