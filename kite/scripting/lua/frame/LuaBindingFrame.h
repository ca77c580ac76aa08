#pragma once
// The pieces every generated binding of module "kt" is made of: the receiver
// test and the error texts. The generated functions (tools/gen_lua_bindings.py)
// call only these, the luaval_to_ conversions and the pushes, so the frame is
// written once here.

#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace kite {
namespace lua {

// Bumped by every class registration: a Lua state made at the address of a
// closed one registers its classes before any binding runs in it, which drops
// every metatable cached for the old one.
extern std::atomic<unsigned> g_bindingGeneration;

// The metatable of one class in the Lua state last seen on this thread, and
// its twin: the class's objects without a peer table have a metatable of their
// own (tolua_fix.h), so objects of one class come with one of the two.
struct ReceiverCache
{
    lua_State* state = nullptr;
    const void* metatable = nullptr;
    const void* twin = nullptr;
    unsigned generation = 0;
};

// The distance in bytes from a full userdata's payload back to the metatable
// pointer in LuaJIT's object header, or 0 when receivers' metatables are read
// through the Lua API. Set at start-up by a check of the running LuaJIT
// against lua_getmetatable (LuaBindingFrame.cpp): a LuaJIT laid out otherwise
// keeps the API path.
extern std::atomic<int> g_userdataMetatableOffset;

// Whether the start-up check found the header read sound.
bool userdataMetatableReadable();
// Turns the header read on (when the start-up check found it sound) or off;
// answers whether it is on now. For tests of both paths.
bool useUserdataMetatableRead(bool on);

// Where LuaJIT 2.1 with 64-bit references keeps a C function's arguments: the
// lua_State holds the address of the first argument's slot and of the slot
// past the last one; each slot is 8 bytes, its top 17 bits (read signed) the
// type tag, below them the object's address; a number is a plain double whose
// tag reads below kSlotNumberTagLimit. Found by experiment on this LuaJIT and
// confirmed at start-up for values of every type (LuaBindingFrame.cpp); when
// the check fails the frame reads the stack through the Lua API.
struct StackSlots
{
    static const int kBaseOffset = 32;
    static const int kTopOffset = 40;
    static const int kTagShift = 47;
    static const uint32_t kNumberTagLimit = 0xfffffff2u;
    static const uint32_t kUserdataTag = 0xfffffff3u;
    static const uint64_t kAddressMask = (uint64_t(1) << 47) - 1;
    // A full userdata's header: its metatable pointer and its size (the
    // payload follows it).
    static const int kUserdataMetatable = 32;
    static const int kUserdataHeaderSize = 48;

    static const uint64_t* base(lua_State* L)
    {
        return *reinterpret_cast<const uint64_t* const*>(reinterpret_cast<const char*>(L) + kBaseOffset);
    }
    static const uint64_t* top(lua_State* L)
    {
        return *reinterpret_cast<const uint64_t* const*>(reinterpret_cast<const char*>(L) + kTopOffset);
    }
    static uint32_t tag(uint64_t slot) { return static_cast<uint32_t>(static_cast<int64_t>(slot) >> kTagShift); }
};

// Whether the frame reads receivers, argument counts and numbers straight from
// LuaJIT's stack slots (set at start-up when the check found that sound).
extern std::atomic<bool> g_stackSlotRead;

// Whether the start-up check found the stack read sound.
bool stackSlotsReadable();
// Turns the stack read on (when the start-up check found it sound) or off;
// answers whether it is on now. For tests of both paths.
bool useStackSlotRead(bool on);

// lua_gettop: the number of values on the calling function's stack.
__attribute__((always_inline)) inline int stackTop(lua_State* L)
{
    if (g_stackSlotRead.load(std::memory_order_relaxed))
        return static_cast<int>(StackSlots::top(L) - StackSlots::base(L));
    return lua_gettop(L);
}

// lua_settop(L, 1) for a binding that answers its receiver. With the stack
// read on, and the receiver and its arguments on the stack, the top comes
// down to the receiver in the state's own field: what lua_settop does when
// the stack shrinks, without the call.
__attribute__((always_inline)) inline void keepOnlyReceiver(lua_State* L)
{
    if (g_stackSlotRead.load(std::memory_order_relaxed)) {
        const uint64_t* base = StackSlots::base(L);
        if (StackSlots::top(L) > base) {
            *reinterpret_cast<const uint64_t**>(reinterpret_cast<char*>(L) + StackSlots::kTopOffset) = base + 1;
            return;
        }
    }
    lua_settop(L, 1);
}

// The receiver test past the cached metatable: `box` is lua_touserdata(L, 1)
// and `seen` the metatable of a userdata receiver that missed the cache (or
// null). Answers the object, or null for anything that is not an object of
// `type` (of `length` characters) or of a class registered as its
// descendant, and for a destroyed object.
void* toReceiverSlow(lua_State* L, const char* type, size_t length, ReceiverCache& cache, void* box,
                     const void* seen);

// Reads the receiver at index 1 for a binding of Lua type `type`. A script
// table standing for an object (tolua's table instance, field ".c_instance")
// is replaced at index 1 by its userdata, so that a method returning nothing
// returns the userdata. False for anything that is not an object of `type` or
// of a class registered as its descendant, and for a destroyed object.
//
// The common case, an object of the class last seen by this binding, costs
// one metatable comparison against the cache and is read here inline; the
// rest (a lookup of the metatable's name, the table instance, tolua's
// descendant test) is out of line. A metatable that passes the full test is
// kept in the cache (the class tree does not change after registration), so
// a run of calls on objects of one subclass (sprites calling node methods)
// also takes the fast path.
template <class T, size_t N>
__attribute__((always_inline)) inline bool toReceiver(lua_State* L, const char (&type)[N], ReceiverCache& cache,
                                                      T** out)
{
    void* box;
    const void* seen = nullptr;
    if (g_stackSlotRead.load(std::memory_order_relaxed)) {
        // One read of the receiver's slot instead of lua_type and
        // lua_touserdata; what is not a full userdata takes the API path.
        const uint64_t* base = StackSlots::base(L);
        if (base < StackSlots::top(L) && StackSlots::tag(*base) == StackSlots::kUserdataTag) {
            const char* header = reinterpret_cast<const char*>(*base & StackSlots::kAddressMask);
            seen = *reinterpret_cast<const void* const*>(header + StackSlots::kUserdataMetatable);
            box = const_cast<char*>(header + StackSlots::kUserdataHeaderSize);
            if (__builtin_expect((seen == cache.metatable || seen == cache.twin) && L == cache.state
                                     && cache.generation == g_bindingGeneration.load(std::memory_order_relaxed),
                                 1)) {
                *out = *static_cast<T**>(box);
                return *out != nullptr;
            }
            *out = static_cast<T*>(toReceiverSlow(L, type, N - 1, cache, box, seen));
            return *out != nullptr;
        }
    }
    const int offset = g_userdataMetatableOffset.load(std::memory_order_relaxed);
    if (offset != 0 && lua_type(L, 1) == LUA_TUSERDATA) {
        // One load instead of lua_getmetatable, lua_topointer and the pop.
        box = lua_touserdata(L, 1);
        seen = *reinterpret_cast<const void* const*>(static_cast<const char*>(box) - offset);
        if (__builtin_expect((seen == cache.metatable || seen == cache.twin) && L == cache.state
                                 && cache.generation == g_bindingGeneration.load(std::memory_order_relaxed),
                             1)) {
            *out = *static_cast<T**>(box);
            return *out != nullptr;
        }
    } else if ((box = lua_touserdata(L, 1)) && lua_getmetatable(L, 1)) {
        seen = lua_topointer(L, -1);
        lua_pop(L, 1);
        if (__builtin_expect((seen == cache.metatable || seen == cache.twin) && L == cache.state
                                 && cache.generation == g_bindingGeneration.load(std::memory_order_relaxed),
                             1)) {
            *out = *static_cast<T**>(box);
            return *out != nullptr;
        }
    }
    *out = static_cast<T*>(toReceiverSlow(L, type, N - 1, cache, box, seen));
    return *out != nullptr;
}

// The number in the slot of argument `index` when the stack read is on and
// the slot holds one; false for anything else (a numeric string, another
// type, an index past the top).
__attribute__((always_inline)) inline bool numberInSlot(lua_State* L, int index, double* out)
{
    if (!g_stackSlotRead.load(std::memory_order_relaxed) || index <= 0)
        return false;
    const uint64_t* slot = StackSlots::base(L) + (index - 1);
    if (slot >= StackSlots::top(L) || StackSlots::tag(*slot) >= StackSlots::kNumberTagLimit)
        return false;
    std::memcpy(out, slot, sizeof *out);
    return true;
}

// The number read of the frame with the common case inline: a number in its
// stack slot, else a number or numeric string that lua_tonumberx accepts; the
// rest goes through luaval_to_number, whose result this equals.
inline bool toNumber(lua_State* L, int index, double* out, const char* name)
{
    if (numberInSlot(L, index, out))
        return true;
    int isNumber = 0;
    const double value = lua_tonumberx(L, index, &isNumber);
    if (isNumber) {
        *out = value;
        return true;
    }
    return luaval_to_number(L, index, out, name);
}

// Raise the argument error of a generated binding: "error in function
// '<name>'.\n     argument #<position> is <value>; <expected> expected." with
// the number written as Lua writes it (nan, inf, -inf). Do not return.
int numberArgumentError(lua_State* L, const char* name, int position, double value, const char* expected);
// "... argument #<position> is <value>; an integer from <min> to <max> expected."
int integerArgumentError(lua_State* L, const char* name, int position, double value, long long min,
                         long long max);
// "... argument #<position> has <field> = <value>; <expected> expected."
int fieldArgumentError(lua_State* L, const char* name, int position, const char* field, double value,
                       const char* expected = "finite numbers");

// Reads a number-like argument as a signed 32-bit integer by the rule of
// luaval_to_int32 (truncated toward zero, saturating at the limits, NaN
// gives 0; 2147483648 up to 2147483649 gives -2147483648); anything not
// number-like answers false, so an overloaded binding tries its next form.
// What the engine does with an extreme integer is the engine's to bound.
inline bool toInt32(lua_State* L, int index, int* out, const char* name)
{
    double value = 0;
    if (!toNumber(L, index, &value, name))
        return false;
    // Truncation toward zero stays inside the int range here (NaN fails the test).
    if (__builtin_expect(value > -2147483649.0 && value < 2147483648.0, 1)) {
        *out = static_cast<int>(value);
        return true;
    }
    *out = luaconv::toInt32(value);
    return true;
}

// As toInt32, for signed 64-bit counts and indices.
inline bool toInt64(lua_State* L, int index, ssize_t* out, const char* name)
{
    double value = 0;
    if (!toNumber(L, index, &value, name))
        return false;
    *out = static_cast<ssize_t>(luaconv::toInt64(value));
    return true;
}

// The values an enum argument may take: by default every value of the
// integer it is read as. An enum whose C++ type holds fewer values (an
// unscoped enum without a fixed underlying type holds only the values of
// the bits its enumerators use) specialises this next to its bindings.
template <class Enum>
struct EnumRange
{
    static constexpr long long min = INT32_MIN;
    static constexpr long long max = INT32_MAX;
};

// Reads an enum argument as toInt32 does; a value outside EnumRange raises
// the argument error.
template <class Enum>
inline bool toEnum(lua_State* L, int index, int* out, const char* name)
{
    if (!toInt32(L, index, out, name))
        return false;
    if (*out < EnumRange<Enum>::min || *out > EnumRange<Enum>::max)
        return integerArgumentError(L, name, index, *out, EnumRange<Enum>::min, EnumRange<Enum>::max);
    return true;
}

// Numbers handed on to the physics library: toNumber, refusing what it
// cannot take with the argument error. Finite: a finite number (for a float
// argument, one whose float is finite). NotNaN: any number but NaN (masses,
// moments and limits take infinity). NonNegative: 0 up to infinity.
enum class NumberBound
{
    Finite,
    FiniteFloat,
    NotNaN,
    NonNegative,
};

template <NumberBound Bound>
inline bool toBoundedNumber(lua_State* L, int index, double* out, const char* name)
{
    if (!toNumber(L, index, out, name))
        return false;
    const double value = *out;
    switch (Bound) {
    case NumberBound::Finite:
        if (!std::isfinite(value))
            return numberArgumentError(L, name, index, value, "a finite number");
        break;
    case NumberBound::FiniteFloat:
        if (!luaconv::isFiniteFloat(value))
            return numberArgumentError(L, name, index, value, "a finite number");
        break;
    case NumberBound::NotNaN:
        if (std::isnan(value))
            return numberArgumentError(L, name, index, value, "a number");
        break;
    case NumberBound::NonNegative:
        if (!(value >= 0))
            return numberArgumentError(L, name, index, value, "a number not below 0");
        break;
    }
    return true;
}

// Records of finite numbers for the physics library: the conversion, then
// every field's float must be finite, else the argument error names it.
bool toFiniteVec2(lua_State* L, int index, Vec2* out, const char* name);
bool toFiniteSize(lua_State* L, int index, Size* out, const char* name);
bool toFiniteRect(lua_State* L, int index, Rect* out, const char* name);
// Density may be infinite (an immovable shape); friction and restitution are finite.
bool toFinitePhysicsMaterial(lua_State* L, int index, PhysicsMaterial* out, const char* name);

// The three endings of the wrong-number text.
enum class WrongNumberForm
{
    Instance, // instance methods and constructors: " \n"
    Static, // static methods of one native method: "\n "
    StaticOverload, // overloaded static methods: nothing
};

// Raises "<name> has wrong number of arguments: <argc>, was expecting <count>"
// with the form's ending. Does not return.
inline int wrongNumberOfArguments(lua_State* L, WrongNumberForm form, const char* name, int argc, int count)
{
    switch (form) {
    case WrongNumberForm::Instance:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", name, argc, count);
    case WrongNumberForm::Static:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", name, argc, count);
    case WrongNumberForm::StaticOverload:
        break;
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", name, argc, count);
}

// Objects of plain (not reference-counted) classes made by a binding's "new"
// belong to their Lua box; the state's table "kite.owned" maps each to its
// Lua type. The class's collector deletes only what take finds there (and
// forgets it), so a script calling the collector itself (tolua keeps it in
// the class table) on a singleton, another class's box or twice deletes
// nothing.
inline void markOwnedByLua(lua_State* L, void* object, const char* type)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "kite.owned");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "kite.owned");
    }
    lua_pushlightuserdata(L, object);
    lua_pushstring(L, type);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Whether a box of `type` made by "new" owns the object (it lives while that
// box does).
inline bool isOwnedByLua(lua_State* L, const void* object, const char* type)
{
    if (!object)
        return false;
    lua_getfield(L, LUA_REGISTRYINDEX, "kite.owned");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, -2);
    const char* owner = lua_tostring(L, -1);
    const bool ours = owner && std::strcmp(owner, type) == 0;
    lua_pop(L, 2);
    return ours;
}

// No box owns the object any more, whichever type's box did (native code
// took it over, or it ended).
inline void forgetOwnedByLua(lua_State* L, const void* object)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "kite.owned");
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

inline bool takeOwnedByLua(lua_State* L, void* object, const char* type)
{
    if (!isOwnedByLua(L, object, type))
        return false;
    forgetOwnedByLua(L, object);
    return true;
}

// Raises "invalid arguments in function '<binding>'". Does not return.
inline int invalidArguments(lua_State* L, const char* binding)
{
    return luaL_error(L, "invalid arguments in function '%s'", binding);
}

} // namespace lua
} // namespace kite
