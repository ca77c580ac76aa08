#include "kite/scripting/lua/frame/LuaBindingFrame.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

extern "C" {
#include <luajit.h>
#include <lualib.h>
}

namespace kite {
namespace lua {

std::atomic<unsigned> g_bindingGeneration {1};
std::atomic<int> g_userdataMetatableOffset {0};
std::atomic<bool> g_stackSlotRead {false};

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

// Whether every argument slot of the calling C function reads as the Lua API
// sees it: the count, each type tag (number, full userdata, other) and, for
// numbers and full userdata, the value, the payload and the metatable.
bool slotsMatchApi(lua_State* L)
{
    const uint64_t* base = StackSlots::base(L);
    const uint64_t* top = StackSlots::top(L);
    const int count = lua_gettop(L);
    if (!base || top < base || top - base != count)
        return false;
    for (int index = 1; index <= count; ++index) {
        const uint64_t slot = base[index - 1];
        const uint32_t tag = StackSlots::tag(slot);
        const int type = lua_type(L, index);
        if ((type == LUA_TNUMBER) != (tag < StackSlots::kNumberTagLimit)
            || (type == LUA_TUSERDATA) != (tag == StackSlots::kUserdataTag))
            return false;
        if (type == LUA_TNUMBER) {
            const double value = lua_tonumber(L, index);
            if (std::memcmp(&value, &slot, sizeof value) != 0)
                return false;
        } else if (type == LUA_TUSERDATA) {
            // The payload is compared before anything behind the address is
            // read; the header check then reads the metatable where the
            // frame does (kUserdataMetatable bytes past the address).
            const char* header = reinterpret_cast<const char*>(slot & StackSlots::kAddressMask);
            if (header + StackSlots::kUserdataHeaderSize != lua_touserdata(L, index)
                || !headerHoldsMetatable(L, index))
                return false;
        }
    }
    return true;
}

int checkSlots(lua_State* L)
{
    lua_pushboolean(L, slotsMatchApi(L));
    return 1;
}

// Calls a C function with values of every type (numbers of every kind, light
// and full userdata with and without a metatable, a thread, cdata where the
// FFI loads, ...) from the main thread, a coroutine and a compiled loop.
const char kSlotProbes[] =
    "local check, light = ...\n"
    "local ok, ffi = pcall(require, 'ffi')\n"
    "local cdata = ok and ffi.new('int[1]') or 0\n"
    "local shown = newproxy(true)\n"
    "local function probe(i)\n"
    "  return check(light, nil, false, true, 0, 0 / -1, 1.5, -1e308, 1 / 0, -1 / 0, 0 / 0, 2 ^ 53, 5e-324, i,\n"
    "    '12', 'text', {}, probe, print, newproxy(false), shown, io.stdout, coroutine.create(print), cdata)\n"
    "end\n"
    "local sound = probe(1) and check() and check(shown) and coroutine.wrap(probe)(2)\n"
    "for i = 1, 300 do sound = sound and probe(i) end\n"
    "return sound\n";

// Whether the stack slots read as StackSlots describes on the running
// LuaJIT (built against 2.1 with 64-bit references, its userdata header
// already confirmed).
bool checkStackSlots()
{
    // headerHoldsMetatable reads kUserdataHeaderMetatableOffset bytes before
    // the payload: the same word as kUserdataMetatable past the header.
    static_assert(StackSlots::kUserdataHeaderSize - StackSlots::kUserdataMetatable == kUserdataHeaderMetatableOffset,
                  "one userdata header layout");
    if (userdataHeaderOffset() != kUserdataHeaderMetatableOffset)
        return false;
    lua_State* L = luaL_newstate();
    if (!L)
        return false;
    luaL_openlibs(L);
    // The two addresses must move as values are pushed before any slot is
    // followed.
    lua_settop(L, 0);
    const uint64_t* base = StackSlots::base(L);
    bool sound = base && reinterpret_cast<uintptr_t>(base) % alignof(uint64_t) == 0 && StackSlots::top(L) == base;
    lua_pushnil(L);
    sound = sound && StackSlots::base(L) == base && StackSlots::top(L) == base + 1;
    lua_pushnil(L);
    lua_pushnil(L);
    sound = sound && StackSlots::base(L) == base && StackSlots::top(L) == base + 3;
    lua_settop(L, 0);
    static int lightTarget;
    if (sound && luaL_loadstring(L, kSlotProbes) == 0) {
        lua_pushcfunction(L, checkSlots);
        lua_pushlightuserdata(L, &lightTarget);
        sound = lua_pcall(L, 2, 1, 0) == 0 && lua_toboolean(L, -1);
    } else {
        sound = false;
    }
    lua_close(L);
    return sound;
}

bool stackSlotsSound()
{
    static const bool sound = checkStackSlots();
    return sound;
}

// Runs the checks once at start-up, before any binding is called.
struct UserdataHeaderStartUp
{
    UserdataHeaderStartUp()
    {
        g_userdataMetatableOffset.store(userdataHeaderOffset(), std::memory_order_relaxed);
        g_stackSlotRead.store(stackSlotsSound(), std::memory_order_relaxed);
    }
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

bool stackSlotsReadable()
{
    return stackSlotsSound();
}

bool useStackSlotRead(bool on)
{
    g_stackSlotRead.store(on && stackSlotsSound(), std::memory_order_relaxed);
    return g_stackSlotRead.load(std::memory_order_relaxed);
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
                cache.twin = toluafix_metatable_twin(L, 1);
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
        cache.twin = toluafix_metatable_twin(L, 1);
        cache.generation = generation;
    }
    return tolua_tousertype(L, 1, nullptr);
}

namespace {

// A number as Lua writes it, so that the message shows what the script passed.
std::string numberText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}

} // namespace

int numberArgumentError(lua_State* L, const char* name, int position, double value, const char* expected)
{
    const std::string text = numberText(value);
    return luaL_error(L, "error in function '%s'.\n     argument #%d is %s; %s expected.", name, position,
                      text.c_str(), expected);
}

int integerArgumentError(lua_State* L, const char* name, int position, double value, long long min, long long max)
{
    // Lua's error formatting has no 64-bit conversion: the range is written here.
    char range[80];
    std::snprintf(range, sizeof range, "an integer from %lld to %lld", min, max);
    return numberArgumentError(L, name, position, value, range);
}

int fieldArgumentError(lua_State* L, const char* name, int position, const char* field, double value,
                       const char* expected)
{
    const std::string text = numberText(value);
    return luaL_error(L, "error in function '%s'.\n     argument #%d has %s = %s; %s expected.", name, position,
                      field, text.c_str(), expected);
}

namespace {

struct NamedField
{
    const char* field;
    float value;
};

// True when every field is finite; else raises the argument error naming the first that is not.
bool finiteFields(lua_State* L, const char* name, int index, std::initializer_list<NamedField> fields)
{
    for (const NamedField& f : fields)
        if (!std::isfinite(f.value))
            return fieldArgumentError(L, name, index, f.field, f.value);
    return true;
}

} // namespace

bool toFiniteVec2(lua_State* L, int index, Vec2* out, const char* name)
{
    return luaval_to_vec2(L, index, out, name) && finiteFields(L, name, index, {{"x", out->x}, {"y", out->y}});
}

bool toFiniteSize(lua_State* L, int index, Size* out, const char* name)
{
    return luaval_to_size(L, index, out, name)
        && finiteFields(L, name, index, {{"width", out->width}, {"height", out->height}});
}

bool toFiniteRect(lua_State* L, int index, Rect* out, const char* name)
{
    return luaval_to_rect(L, index, out, name)
        && finiteFields(L, name, index,
                        {{"x", out->origin.x}, {"y", out->origin.y}, {"width", out->size.width},
                         {"height", out->size.height}});
}

bool toFinitePhysicsMaterial(lua_State* L, int index, PhysicsMaterial* out, const char* name)
{
    if (!luaval_to_physics_material(L, index, out, name))
        return false;
    if (std::isnan(out->density))
        return fieldArgumentError(L, name, index, "density", out->density, "numbers");
    if (!std::isfinite(out->restitution))
        return fieldArgumentError(L, name, index, "restitution", out->restitution);
    if (!std::isfinite(out->friction))
        return fieldArgumentError(L, name, index, "friction", out->friction);
    return true;
}

} // namespace lua
} // namespace kite
