#include "kite/scripting/lua/LuaBindingFrame.h"

namespace kite {
namespace lua {

std::atomic<unsigned> g_bindingGeneration {1};

void* toReceiverSlow(lua_State* L, const char* type, size_t length, ReceiverCache& cache, void* box,
                     const void* seen)
{
    const unsigned generation = g_bindingGeneration.load(std::memory_order_relaxed);
    if (box) {
        if (seen) {
            // tolua keeps registry[metatable] = name: the exact class.
            lua_getmetatable(L, 1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            size_t nameLength = 0;
            const char* name = lua_tolstring(L, -1, &nameLength);
            const bool exact = name && nameLength == length && std::memcmp(name, type, length) == 0;
            lua_pop(L, 1);
            if (exact) {
                cache.state = L;
                cache.metatable = seen;
                cache.generation = generation;
                return *static_cast<void**>(box);
            }
        }
    } else if (lua_istable(L, 1)) {
        lua_getfield(L, 1, ".c_instance");
        if (!lua_isuserdata(L, -1)) {
            lua_pop(L, 1);
            return nullptr;
        }
        lua_replace(L, 1);
    } else {
        return nullptr;
    }
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err))
        return nullptr;
    if (seen) {
        cache.state = L;
        cache.metatable = seen;
        cache.generation = generation;
    }
    return tolua_tousertype(L, 1, nullptr);
}

} // namespace lua
} // namespace kite
