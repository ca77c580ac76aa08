#include "kite/scripting/lua/LuaBindingFrame.h"

extern "C" {
#include <luajit.h>
#include <lualib.h>
}

namespace kite {
namespace lua {

std::atomic<unsigned> g_bindingGeneration {1};
std::atomic<int> g_userdataMetatableOffset {0};

namespace {

// LuaJIT 2.1 with 64-bit references keeps a full userdata's metatable
// pointer 16 bytes before the payload (found by experiment; the check below
// confirms it for the library actually loaded).
const int kUserdataHeaderMetatableOffset = 16;

// Whether the header of the full userdata at index holds the metatable that
// lua_getmetatable gives (or null when it has none).
bool headerHoldsMetatable(lua_State* L, int index)
{
    const void* viaApi = nullptr;
    if (lua_getmetatable(L, index)) {
        viaApi = lua_topointer(L, -1);
        lua_pop(L, 1);
    }
    const void* viaHeader = nullptr;
    const char* payload = static_cast<const char*>(lua_touserdata(L, index));
    std::memcpy(&viaHeader, payload - kUserdataHeaderMetatableOffset, sizeof viaHeader);
    return viaHeader == viaApi;
}

// The header offset when the running LuaJIT is the one built against and
// userdata of several sizes, with two metatables, without one and with one
// taken away again, all show their metatable there; else 0.
int checkUserdataHeader()
{
#if defined(LUAJIT_VERSION_NUM) && LUAJIT_VERSION_NUM == 20100
    if (sizeof(void*) != 8)
        return 0;
    lua_State* L = luaL_newstate();
    if (!L)
        return 0;
    luaL_openlibs(L);
    lua_getglobal(L, "jit");
    bool sound = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "version");
        const char* version = lua_tostring(L, -1);
        sound = version && std::strcmp(version, LUAJIT_VERSION) == 0;
    }
    lua_settop(L, 0);
    lua_newtable(L);
    lua_newtable(L);
    const size_t sizes[] = {0, sizeof(void*), 40};
    for (size_t size : sizes) {
        for (int metatable = 0; sound && metatable < 4; ++metatable) {
            lua_newuserdata(L, size);
            if (metatable < 2) {
                lua_pushvalue(L, metatable + 1);
                lua_setmetatable(L, -2);
            } else if (metatable == 3) {
                lua_pushvalue(L, 1);
                lua_setmetatable(L, -2);
                sound = headerHoldsMetatable(L, -1);
                lua_pushnil(L);
                lua_setmetatable(L, -2);
            }
            sound = sound && headerHoldsMetatable(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_close(L);
    return sound ? kUserdataHeaderMetatableOffset : 0;
#else
    return 0;
#endif
}

int userdataHeaderOffset()
{
    static const int offset = checkUserdataHeader();
    return offset;
}

// Runs the check once at start-up, before any binding is called.
struct UserdataHeaderStartUp
{
    UserdataHeaderStartUp() { g_userdataMetatableOffset.store(userdataHeaderOffset(), std::memory_order_relaxed); }
} s_userdataHeaderStartUp;

} // namespace

bool userdataMetatableReadable()
{
    return userdataHeaderOffset() != 0;
}

bool useUserdataMetatableRead(bool on)
{
    g_userdataMetatableOffset.store(on ? userdataHeaderOffset() : 0, std::memory_order_relaxed);
    return g_userdataMetatableOffset.load(std::memory_order_relaxed) != 0;
}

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
