// The older interface's value and container classes, in the global table:
// "KTPoint", "KTRect" and "KTSize" build the plain point, rectangle and size
// tables of the current interface; "KTArray" and "KTString" are script
// classes over the legacy kite::__Array and kite::__String. Array indices are
// 0-based, as on the native side, and are checked against the count here: the
// array itself trusts its callers.

#include "kite/scripting/lua/frame/LuaDeprecatedRegistrations.h"

#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktString.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaDeprecatedArguments.h"
#include "kite/scripting/lua/frame/LuaScriptHolds.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <type_traits>
#include <typeinfo>

using kite::__Array;
using kite::__String;
using kite::Ref;
using kite::lua::DeprecatedArguments;

namespace {

// ---- KTPoint, KTRect, KTSize ----

constexpr char kKTPoint[] = "KTPoint";
// Named arrays rather than string literals, because their addresses are template arguments of the
// constructors below, and a literal cannot be one.
constexpr char kKTRect[] = "KTRect";
constexpr char kKTSize[] = "KTSize";

// Reads the first two numbers and narrows them from Lua's doubles to float. The constructors hand
// over arrays of four, so both reads stay in bounds whatever the field count.
void pushKTPoint(lua_State* L, const lua_Number* n)
{
    vec2_to_luaval(L, kite::Vec2(static_cast<float>(n[0]), static_cast<float>(n[1])));
}

void pushKTSize(lua_State* L, const lua_Number* n)
{
    size_to_luaval(L, kite::Size(static_cast<float>(n[0]), static_cast<float>(n[1])));
}

// The one pusher that reads four numbers, in the order x, y, width, height of the native
// constructor; it sets the size of the arrays its callers must supply.
void pushKTRect(lua_State* L, const lua_Number* n)
{
    rect_to_luaval(L, kite::Rect(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]), static_cast<float>(n[3])));
}

// The constructor without numbers: the value with every field 0.
template <const char* Type, int Fields, void (*Push)(lua_State*, const lua_Number*)>
int deprecatedValueNew00(lua_State* L)
{
    // Slot 1 is the class table, as in KTPoint:new(), so given arguments start at 2. The number
    // handed to check is the slot just past the last allowed argument: 2 means that nothing may
    // follow the table.
    DeprecatedArguments(L, "new").classTable(Type).check(2);
    // Four zeros serve the largest type, the rectangle; the point and size pushers read only the
    // first two.
    const lua_Number zeros[4] = {0, 0, 0, 0};
    Push(L, zeros);
    return 1;
}

// The constructor with every field given; any other list is the one above's.
template <const char* Type, int Fields, void (*Push)(lua_State*, const lua_Number*)>
int deprecatedValueNew01(lua_State* L)
{
    // Kept in a variable, unlike in the constructor above, because the tests are added in a loop
    // and their outcome picks a branch.
    DeprecatedArguments args(L, "new");
    args.classTable(Type);
    // Fields run from slot 2: a point tests slots 2 and 3 and then asks for an end at 4, a
    // rectangle tests slots 2 to 5 and asks for an end at 6.
    for (int i = 0; i < Fields; ++i)
        args.number(2 + i);
    // A mismatch is not yet an error here, which is why passes is asked and not check. The other
    // constructor tests the same stack against its own shape, and it is the one that reports a
    // list fitting neither.
    if (!args.passes(2 + Fields))
        return deprecatedValueNew00<Type, Fields, Push>(L);
    // Sized for the rectangle, so one body serves two and four fields; with two, the last two
    // entries stay 0 and go unread.
    lua_Number fields[4] = {0, 0, 0, 0};
    for (int i = 0; i < Fields; ++i)
        fields[i] = tolua_tonumber(L, 2 + i, 0);
    Push(L, fields);
    return 1;
}

// The constructors return plain tables, so no userdata of this type is made
// here; one that Lua owns holds a native point. A script can call the
// collector with any value: only such a box gives up its point.
int tolua_collect_KTPoint(lua_State* L)
{
    // The cast tells delete which type it frees, so an owned box under this name has to hold a
    // kite::Vec2. A null result makes the delete do nothing.
    delete static_cast<kite::Vec2*>(toluafix_take_owned(L, 1, kKTPoint));
    return 0;
}

// The "_local" forms are the same constructors.
constexpr lua_CFunction tolua_Kite_KTPoint_new00 = deprecatedValueNew00<kKTPoint, 2, pushKTPoint>;
// The number in the template list has to agree with what the pusher reads: 2 for points and sizes,
// 4 for rectangles. A smaller number would leave script arguments unread and push zeros in their
// place.
constexpr lua_CFunction tolua_Kite_KTPoint_new01 = deprecatedValueNew01<kKTPoint, 2, pushKTPoint>;
constexpr lua_CFunction tolua_Kite_KTPoint_new00_local = tolua_Kite_KTPoint_new00;
constexpr lua_CFunction tolua_Kite_KTPoint_new01_local = tolua_Kite_KTPoint_new01;
constexpr lua_CFunction tolua_Kite_KTRect_new00 = deprecatedValueNew00<kKTRect, 4, pushKTRect>;
constexpr lua_CFunction tolua_Kite_KTRect_new01 = deprecatedValueNew01<kKTRect, 4, pushKTRect>;
constexpr lua_CFunction tolua_Kite_KTRect_new00_local = tolua_Kite_KTRect_new00;
constexpr lua_CFunction tolua_Kite_KTRect_new01_local = tolua_Kite_KTRect_new01;
constexpr lua_CFunction tolua_Kite_KTSize_new00 = deprecatedValueNew00<kKTSize, 2, pushKTSize>;
constexpr lua_CFunction tolua_Kite_KTSize_new01 = deprecatedValueNew01<kKTSize, 2, pushKTSize>;
constexpr lua_CFunction tolua_Kite_KTSize_new00_local = tolua_Kite_KTSize_new00;
constexpr lua_CFunction tolua_Kite_KTSize_new01_local = tolua_Kite_KTSize_new01;

// "new", "new_local" and ".call" (which makes KTPoint(1, 2) work), each set
// first to the constructor without numbers and then to the one with them.
void openDeprecatedValueClass(lua_State* L, const char* type, lua_CFunction collector, lua_CFunction new00,
                              lua_CFunction new01, lua_CFunction new00Local, lua_CFunction new01Local)
{
    // The same name serves as the Lua name and the type name, so the class table and the type
    // tests agree on it.
    toluafix_cclass(L, type, type, "", collector);
    // Leaves the class table on the stack as the target of the tolua_function calls; the matching
    // tolua_endmodule takes it off again, so the two must stay paired.
    tolua_beginmodule(L, type);
    // The second registration under a name replaces the first, so the constructor with numbers is
    // the one scripts reach, and it falls back to the other by itself. Swapping the two lines
    // would leave KTPoint:new(1, 2) to be tested against the empty list.
    tolua_function(L, "new", new00);
    tolua_function(L, "new", new01);
    tolua_function(L, "new_local", new00Local);
    tolua_function(L, "new_local", new01Local);
    tolua_function(L, ".call", new00Local);
    tolua_function(L, ".call", new01Local);
    tolua_endmodule(L);
}

// ---- KTArray ----

constexpr char kKTArray[] = "KTArray";
constexpr char kKTString[] = "KTString";
// The type asked of objects that a script puts into an array or looks up in one.
constexpr char kRefType[] = "kt.Ref";
// Serves as the base name of "KTArray" and as the test by which isEqual recognises an array
// argument.
constexpr char kKTObject[] = "KTObject";

void pushDeprecatedArray(lua_State* L, __Array* array)
{
    object_to_luaval<__Array>(L, kKTArray, array);
}

// Objects taken out of an array go as "kt.Ref", which the push replaces by
// the object's own registered type.
void pushDeprecatedArrayObject(lua_State* L, Ref* object)
{
    object_to_luaval<Ref>(L, kRefType, object);
}

// The cast itself proves nothing about the type, so this may run only after self(kKTArray) and
// check have accepted slot 1. The bindings below keep to that order.
__Array* arraySelf(lua_State* L, const char* name)
{
    return static_cast<__Array*>(kite::lua::deprecatedSelf(L, name));
}

// Reads a userdata argument as T without testing it: the caller must already have checked the slot
// for the type that T stands for. A slot beyond the end of the stack gives null.
template <class T>
T* argumentAt(lua_State* L, int lo)
{
    return static_cast<T*>(tolua_tousertype(L, lo, nullptr));
}

// A release flag: true when absent or nil.
bool releaseFlagAt(lua_State* L, int lo)
{
    // Nil is taken by the first test, so of the two booleans only a plain false turns the release
    // off: removeLastObject() and removeLastObject(true) release, removeLastObject(false) does
    // not.
    return lua_isnoneornil(L, lo) || lua_toboolean(L, lo);
}

// An object that left an array under a false release flag keeps the array's
// reference: that reference is now the script's, which it gives up with
// release.
void handToScript(Ref* object, bool released)
{
    // After a released removal the object may already be destroyed, so the pointer is left alone
    // on that path. Callers pass null when nothing left the array.
    if (!released)
        kite::lua::LuaScriptHolds::add(object);
}

// A number truncated to an unsigned integer (saturated, NaN 0); indices are
// range-checked before they are read.
long unsignedAt(lua_State* L, int lo)
{
    // Starts at 0 so that a conversion that writes nothing still yields a defined value.
    unsigned int value = 0;
    luaval_to_uint32(L, lo, &value, "KTArray");
    // Where long has 32 bits it cannot hold numbers above 2147483647. The callers bound the
    // argument by a count, a string size or the capacity limit before reading it, which keeps the
    // result in range.
    return static_cast<long>(value);
}

// Called on the class, as KTArray:create(), so slot 1 holds the class table and not an array; the
// other create functions follow the same layout.
int tolua_Kite_KTArray_create00(lua_State* L)
{
    DeprecatedArguments(L, "create").classTable(kKTArray).check(2);
    pushDeprecatedArray(L, __Array::create());
    return 1;
}

int tolua_Kite_KTArray_createWithObject00(lua_State* L)
{
    DeprecatedArguments(L, "createWithObject").classTable(kKTArray).object(2, kRefType).check(3);
    pushDeprecatedArray(L, __Array::createWithObject(argumentAt<Ref>(L, 2)));
    return 1;
}

int tolua_Kite_KTArray_createWithArray00(lua_State* L)
{
    DeprecatedArguments(L, "createWithArray").classTable(kKTArray).object(2, kKTArray).check(3);
    pushDeprecatedArray(L, __Array::createWithArray(argumentAt<__Array>(L, 2)));
    return 1;
}

int tolua_Kite_KTArray_createWithCapacity00(lua_State* L)
{
    // Far above any array a script fills, far below what the memory holds.
    constexpr long kMaxCapacity = 1L << 20;
    // The limit is tested before unsignedAt reads the number, because that read saturates: 1e12
    // would arrive as 4294967295 and be asked for as a capacity. The message repeats the value of
    // 1L << 20, 1048576, so the two have to change together.
    DeprecatedArguments(L, "createWithCapacity")
        .classTable(kKTArray)
        .number(2)
        .atMost(2, kMaxCapacity, "[capacity of at most 1048576]")
        .check(3);
    pushDeprecatedArray(L, __Array::createWithCapacity(unsignedAt(L, 2)));
    return 1;
}

int tolua_Kite_KTArray_createWithContentsOfFile00(lua_State* L)
{
    DeprecatedArguments(L, "createWithContentsOfFile").classTable(kKTArray).string(2).check(3);
    pushDeprecatedArray(L, __Array::createWithContentsOfFile(tolua_tostring(L, 2, "")));
    return 1;
}

int tolua_Kite_KTArray_count00(lua_State* L)
{
    DeprecatedArguments(L, "count").self(kKTArray).check(2);
    // Lua numbers are doubles here, hence the explicit conversion of the native count.
    tolua_pushnumber(L, static_cast<lua_Number>(arraySelf(L, "count")->count()));
    return 1;
}

int tolua_Kite_KTArray_capacity00(lua_State* L)
{
    DeprecatedArguments(L, "capacity").self(kKTArray).check(2);
    tolua_pushnumber(L, static_cast<lua_Number>(arraySelf(L, "capacity")->capacity()));
    return 1;
}

int tolua_Kite_KTArray_indexOfObject00(lua_State* L)
{
    DeprecatedArguments(L, "indexOfObject").self(kKTArray).object(2, kRefType).check(3);
    // Kept as long so that the narrowing below happens in one visible step: a hit at 3 stays 3,
    // while -1 wraps to the largest 32-bit value. Scripts must compare with that value, not with
    // -1.
    const long index = arraySelf(L, "indexOfObject")->getIndexOfObject(argumentAt<Ref>(L, 2));
    // Absent is -1, which scripts have always seen as the unsigned 4294967295.
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<unsigned int>(index)));
    return 1;
}

int tolua_Kite_KTArray_objectAtIndex00(lua_State* L)
{
    // Checking takes two rounds. The first makes sure that slot 1 is an array and slot 2 a number;
    // only then can the array be asked for its count, against which the second round tests the
    // index. Methods that take an index repeat this pattern.
    DeprecatedArguments args(L, "objectAtIndex");
    args.self(kKTArray).number(2).check(3);
    __Array* array = arraySelf(L, "objectAtIndex");
    // With three objects the indices 0 to 2 pass; an empty array refuses any index.
    args.index(2, array->count()).check(3);
    pushDeprecatedArrayObject(L, array->getObjectAtIndex(unsignedAt(L, 2)));
    return 1;
}

int tolua_Kite_KTArray_lastObject00(lua_State* L)
{
    DeprecatedArguments(L, "lastObject").self(kKTArray).check(2);
    // The count is not tested here, so the answer for an empty array is the native method's.
    pushDeprecatedArrayObject(L, arraySelf(L, "lastObject")->getLastObject());
    return 1;
}

int tolua_Kite_KTArray_randomObject00(lua_State* L)
{
    DeprecatedArguments(L, "randomObject").self(kKTArray).check(2);
    pushDeprecatedArrayObject(L, arraySelf(L, "randomObject")->getRandomObject());
    return 1;
}

int tolua_Kite_KTArray_isEqualToArray00(lua_State* L)
{
    DeprecatedArguments(L, "isEqualToArray").self(kKTArray).object(2, kKTArray).check(3);
    tolua_pushboolean(L, arraySelf(L, "isEqualToArray")->isEqualToArray(argumentAt<__Array>(L, 2)));
    return 1;
}

int tolua_Kite_KTArray_containsObject00(lua_State* L)
{
    DeprecatedArguments(L, "containsObject").self(kKTArray).object(2, kRefType).check(3);
    tolua_pushboolean(L, arraySelf(L, "containsObject")->containsObject(argumentAt<Ref>(L, 2)));
    return 1;
}

// The methods that change the array by one object, by another array, or by
// nothing given.
template <void (__Array::*Change)(Ref*)>
int changeArrayByObject(lua_State* L, const char* name)
{
    // The native method is a template argument and so fixed at compile time, and one of another
    // signature does not compile. The name travels separately, for the argument checks and the
    // lookup of self, and should be the one in the function table.
    DeprecatedArguments(L, name).self(kKTArray).object(2, kRefType).check(3);
    (arraySelf(L, name)->*Change)(argumentAt<Ref>(L, 2));
    return 0;
}

template <void (__Array::*Change)(__Array*)>
int changeArrayByArray(lua_State* L, const char* name)
{
    // The argument must be a "KTArray" here, not a "kt.Ref", since it is then cast to __Array
    // without another test.
    DeprecatedArguments(L, name).self(kKTArray).object(2, kKTArray).check(3);
    (arraySelf(L, name)->*Change)(argumentAt<__Array>(L, 2));
    return 0;
}

template <void (__Array::*Change)()>
int changeArray(lua_State* L, const char* name)
{
    DeprecatedArguments(L, name).self(kKTArray).check(2);
    (arraySelf(L, name)->*Change)();
    return 0;
}

int tolua_Kite_KTArray_addObject00(lua_State* L)
{
    return changeArrayByObject<&__Array::addObject>(L, "addObject");
}

int tolua_Kite_KTArray_addObjectsFromArray00(lua_State* L)
{
    return changeArrayByArray<&__Array::addObjectsFromArray>(L, "addObjectsFromArray");
}

int tolua_Kite_KTArray_removeObjectsInArray00(lua_State* L)
{
    return changeArrayByArray<&__Array::removeObjectsInArray>(L, "removeObjectsInArray");
}

int tolua_Kite_KTArray_removeAllObjects00(lua_State* L)
{
    return changeArray<&__Array::removeAllObjects>(L, "removeAllObjects");
}

// The fast removals take no release flag, so no reference passes to the script and handToScript
// plays no part.
int tolua_Kite_KTArray_fastRemoveObject00(lua_State* L)
{
    return changeArrayByObject<&__Array::fastRemoveObject>(L, "fastRemoveObject");
}

int tolua_Kite_KTArray_reverseObjects00(lua_State* L)
{
    return changeArray<&__Array::reverseObjects>(L, "reverseObjects");
}

int tolua_Kite_KTArray_reduceMemoryFootprint00(lua_State* L)
{
    return changeArray<&__Array::reduceMemoryFootprint>(L, "reduceMemoryFootprint");
}

int tolua_Kite_KTArray_insertObject00(lua_State* L)
{
    DeprecatedArguments args(L, "insertObject");
    args.self(kKTArray).object(2, kRefType).number(3).check(4);
    __Array* array = arraySelf(L, "insertObject");
    // The last argument also admits the count itself, which means insertion at the end: with two
    // objects 0, 1 and 2 are allowed, and an empty array accepts 0.
    args.index(3, array->count(), true).check(4);
    array->insertObject(argumentAt<Ref>(L, 2), unsignedAt(L, 3));
    return 0;
}

int tolua_Kite_KTArray_removeLastObject00(lua_State* L)
{
    DeprecatedArguments(L, "removeLastObject").self(kKTArray).flag(2).check(3);
    __Array* array = arraySelf(L, "removeLastObject");
    // Must be read before the removal, since afterwards the array no longer leads to the object.
    // With three objects this is index 2; the count test keeps an empty array from being asked for
    // index -1.
    Ref* leaving = array->count() > 0 ? array->getObjectAtIndex(array->count() - 1) : nullptr;
    const bool released = releaseFlagAt(L, 2);
    array->removeLastObject(released);
    // Comes after the removal, when the reference the array kept has lost its holder. With the
    // default flag this call does nothing.
    handToScript(leaving, released);
    return 0;
}

int tolua_Kite_KTArray_removeObject00(lua_State* L)
{
    DeprecatedArguments(L, "removeObject").self(kKTArray).object(2, kRefType).flag(3).check(4);
    __Array* array = arraySelf(L, "removeObject");
    Ref* object = argumentAt<Ref>(L, 2);
    // Asked before the removal, because afterwards the answer would no longer tell whether the
    // object had been there. If it was absent, the array gave up no reference, and recording one
    // would let the script release a reference it was never given.
    const bool held = array->containsObject(object);
    const bool released = releaseFlagAt(L, 3);
    array->removeObject(object, released);
    handToScript(held ? object : nullptr, released);
    return 0;
}

int tolua_Kite_KTArray_removeObjectAtIndex00(lua_State* L)
{
    DeprecatedArguments args(L, "removeObjectAtIndex");
    args.self(kKTArray).number(2).flag(3).check(4);
    __Array* array = arraySelf(L, "removeObjectAtIndex");
    args.index(2, array->count()).check(4);
    // Read once and used for both the lookup and the removal, so the object handed on is the one
    // from the slot that is emptied.
    const long index = unsignedAt(L, 2);
    Ref* leaving = array->getObjectAtIndex(index);
    const bool released = releaseFlagAt(L, 3);
    array->removeObjectAtIndex(index, released);
    handToScript(leaving, released);
    return 0;
}

int tolua_Kite_KTArray_fastRemoveObjectAtIndex00(lua_State* L)
{
    DeprecatedArguments args(L, "fastRemoveObjectAtIndex");
    args.self(kKTArray).number(2).check(3);
    __Array* array = arraySelf(L, "fastRemoveObjectAtIndex");
    args.index(2, array->count()).check(3);
    array->fastRemoveObjectAtIndex(unsignedAt(L, 2));
    return 0;
}

int tolua_Kite_KTArray_exchangeObject00(lua_State* L)
{
    // Both objects stay in the array's keeping, so there is no flag and nothing to hand over.
    DeprecatedArguments(L, "exchangeObject").self(kKTArray).object(2, kRefType).object(3, kRefType).check(4);
    arraySelf(L, "exchangeObject")->exchangeObject(argumentAt<Ref>(L, 2), argumentAt<Ref>(L, 3));
    return 0;
}

int tolua_Kite_KTArray_exchangeObjectAtIndex00(lua_State* L)
{
    DeprecatedArguments args(L, "exchangeObjectAtIndex");
    args.self(kKTArray).number(2).number(3).check(4);
    __Array* array = arraySelf(L, "exchangeObjectAtIndex");
    // Both indices are tested against the same count before either is used, so a bad second index
    // leaves the array unchanged. Equal indices pass.
    args.index(2, array->count()).index(3, array->count()).check(4);
    array->exchangeObjectAtIndex(unsignedAt(L, 2), unsignedAt(L, 3));
    return 0;
}

int tolua_Kite_KTArray_replaceObjectAtIndex00(lua_State* L)
{
    DeprecatedArguments args(L, "replaceObjectAtIndex");
    args.self(kKTArray).number(2).object(3, kRefType).flag(4).check(5);
    __Array* array = arraySelf(L, "replaceObjectAtIndex");
    args.index(2, array->count()).check(5);
    const long index = unsignedAt(L, 2);
    Ref* object = argumentAt<Ref>(L, 3);
    // The occupant and its reference count are taken before the replacement, as the test further
    // down compares the state after it with these values.
    Ref* leaving = array->getObjectAtIndex(index);
    const uint32_t leavingCount = leaving ? leaving->getReferenceCount() : 0;
    const bool released = releaseFlagAt(L, 4);
    // From here on a replaced and released occupant may be destroyed. What follows reads its count
    // only if it is also the new object, which the array still holds; otherwise the pointers are
    // merely compared.
    array->replaceObjectAtIndex(index, object, released);
    // An array that could not grow keeps its old occupant; one replaced by
    // itself holds it once more.
    const bool replaced = leaving == object ? leaving && leaving->getReferenceCount() > leavingCount
                                            : array->getObjectAtIndex(index) != leaving;
    // Putting an object in its own slot with a false flag raises its count, say from 2 to 3, and
    // that extra reference becomes the script's. If the count did not rise, or the slot still
    // shows the old occupant, null is passed and no reference is recorded.
    handToScript(replaced ? leaving : nullptr, released);
    return 0;
}

// The registration loop stops at the pair of nulls, so new rows go above it.
const luaL_Reg kKTArrayFunctions[] = {
    {"create", tolua_Kite_KTArray_create00},
    {"createWithObject", tolua_Kite_KTArray_createWithObject00},
    {"createWithArray", tolua_Kite_KTArray_createWithArray00},
    {"createWithCapacity", tolua_Kite_KTArray_createWithCapacity00},
    {"createWithContentsOfFile", tolua_Kite_KTArray_createWithContentsOfFile00},
    {"count", tolua_Kite_KTArray_count00},
    {"capacity", tolua_Kite_KTArray_capacity00},
    {"indexOfObject", tolua_Kite_KTArray_indexOfObject00},
    {"objectAtIndex", tolua_Kite_KTArray_objectAtIndex00},
    {"lastObject", tolua_Kite_KTArray_lastObject00},
    {"randomObject", tolua_Kite_KTArray_randomObject00},
    {"isEqualToArray", tolua_Kite_KTArray_isEqualToArray00},
    {"containsObject", tolua_Kite_KTArray_containsObject00},
    {"addObject", tolua_Kite_KTArray_addObject00},
    {"addObjectsFromArray", tolua_Kite_KTArray_addObjectsFromArray00},
    {"insertObject", tolua_Kite_KTArray_insertObject00},
    {"removeLastObject", tolua_Kite_KTArray_removeLastObject00},
    {"removeObject", tolua_Kite_KTArray_removeObject00},
    {"removeObjectAtIndex", tolua_Kite_KTArray_removeObjectAtIndex00},
    {"removeObjectsInArray", tolua_Kite_KTArray_removeObjectsInArray00},
    {"removeAllObjects", tolua_Kite_KTArray_removeAllObjects00},
    {"fastRemoveObject", tolua_Kite_KTArray_fastRemoveObject00},
    {"fastRemoveObjectAtIndex", tolua_Kite_KTArray_fastRemoveObjectAtIndex00},
    {"exchangeObject", tolua_Kite_KTArray_exchangeObject00},
    {"exchangeObjectAtIndex", tolua_Kite_KTArray_exchangeObjectAtIndex00},
    {"reverseObjects", tolua_Kite_KTArray_reverseObjects00},
    {"reduceMemoryFootprint", tolua_Kite_KTArray_reduceMemoryFootprint00},
    {"replaceObjectAtIndex", tolua_Kite_KTArray_replaceObjectAtIndex00},
    {nullptr, nullptr},
};

// ---- KTString ----

constexpr char kConstKTString[] = "const KTString";

void pushDeprecatedString(lua_State* L, __String* text)
{
    object_to_luaval<__String>(L, kKTString, text);
}

// The const counterpart of arraySelf, for methods that only read the text; it too relies on slot 1
// having been checked first.
const __String* stringSelf(lua_State* L, const char* name)
{
    return static_cast<const __String*>(kite::lua::deprecatedSelf(L, name));
}

// The getters: no argument, one reading of the text.
template <class Result, Result (__String::*Read)() const>
int deprecatedStringGetter(lua_State* L, const char* name)
{
    // Asking for the const name admits both kinds of string, because tolua treats "const KTString"
    // as a base of "KTString".
    DeprecatedArguments(L, name).self(kConstKTString).check(2);
    // The branch below is chosen at compile time and the others are discarded, so a text result
    // never has to compile as a number. Bool is singled out because it would otherwise convert
    // silently and reach scripts as 0 or 1. Text is copied by Lua up to its first zero byte, so
    // the pointer need not outlive this call.
    const Result value = (stringSelf(L, name)->*Read)();
    if constexpr (std::is_same<Result, bool>::value)
        tolua_pushboolean(L, value);
    else if constexpr (std::is_same<Result, const char*>::value)
        tolua_pushstring(L, value);
    else
        tolua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

int tolua_Kite_KTString_intValue00(lua_State* L)
{
    return deprecatedStringGetter<int, &__String::intValue>(L, "intValue");
}

int tolua_Kite_KTString_uintValue00(lua_State* L)
{
    return deprecatedStringGetter<unsigned int, &__String::uintValue>(L, "uintValue");
}

int tolua_Kite_KTString_floatValue00(lua_State* L)
{
    return deprecatedStringGetter<float, &__String::floatValue>(L, "floatValue");
}

int tolua_Kite_KTString_doubleValue00(lua_State* L)
{
    return deprecatedStringGetter<double, &__String::doubleValue>(L, "doubleValue");
}

int tolua_Kite_KTString_boolValue00(lua_State* L)
{
    return deprecatedStringGetter<bool, &__String::boolValue>(L, "boolValue");
}

int tolua_Kite_KTString_getCString00(lua_State* L)
{
    return deprecatedStringGetter<const char*, &__String::getCString>(L, "getCString");
}

int tolua_Kite_KTString_length00(lua_State* L)
{
    // A size_t becomes a double, which is exact for lengths up to 2 to the power of 53.
    return deprecatedStringGetter<size_t, &__String::length>(L, "length");
}

int tolua_Kite_KTString_compare00(lua_State* L)
{
    DeprecatedArguments(L, "compare").self(kConstKTString).string(2).check(3);
    tolua_pushnumber(L, stringSelf(L, "compare")->compare(tolua_tostring(L, 2, "")));
    return 1;
}

// The other may be any "kt.Ref" (a "KTString" among them) or an array, whose
// base "KTObject" makes it no "kt.Ref" to the type tests; nil, or an object
// already gone, is no string and compares unequal.
int tolua_Kite_KTString_isEqual00(lua_State* L)
{
    // Required by the test's signature; its content is not read, since a failed test only selects
    // the other family.
    tolua_Error err;
    // An array answers to "KTObject" and is checked as that; a "KTString" fails this test, as its
    // base is "kt.Ref", and is checked under that name instead.
    const char* family = tolua_isusertype(L, 2, kKTObject, 0, &err) ? kKTObject : kRefType;
    DeprecatedArguments(L, "isEqual").self(kKTString).usertype(2, family).check(3);
    // Cast here rather than through stringSelf, because isEqual is called on a string that is not
    // const; the check above accordingly asks for the plain type name.
    auto* self = static_cast<__String*>(kite::lua::deprecatedSelf(L, "isEqual"));
    tolua_pushboolean(L, self->isEqual(argumentAt<const Ref>(L, 2)));
    return 1;
}

int tolua_Kite_KTString_create00(lua_State* L)
{
    DeprecatedArguments(L, "create").classTable(kKTString).string(2).check(3);
    pushDeprecatedString(L, __String::create(tolua_tostring(L, 2, "")));
    return 1;
}

// The length counts bytes of the data string: one past its end is refused.
int tolua_Kite_KTString_createWithData00(lua_State* L)
{
    DeprecatedArguments args(L, "createWithData");
    args.classTable(kKTString).string(2).number(3).check(4);
    size_t size = 0;
    // Done after the first check, as lua_tolstring gives null for a value that is neither string
    // nor number. The size includes embedded zero bytes, and the pointer stays valid while the
    // string is in slot 2.
    const char* data = lua_tolstring(L, 2, &size);
    // For "abc" the lengths 0 to 3 pass and 4 is refused, which keeps the native copy from reading
    // past Lua's buffer.
    args.index(3, static_cast<long>(size), true).check(4);
    pushDeprecatedString(
        L, __String::createWithData(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned long>(unsignedAt(L, 3))));
    return 1;
}

int tolua_Kite_KTString_createWithContentsOfFile00(lua_State* L)
{
    DeprecatedArguments(L, "createWithContentsOfFile").classTable(kKTString).string(2).check(3);
    pushDeprecatedString(L, __String::createWithContentsOfFile(tolua_tostring(L, 2, "")));
    return 1;
}

// Ends in a pair of nulls like the array's table, for the same loop.
const luaL_Reg kKTStringFunctions[] = {
    {"intValue", tolua_Kite_KTString_intValue00},
    {"uintValue", tolua_Kite_KTString_uintValue00},
    {"floatValue", tolua_Kite_KTString_floatValue00},
    {"doubleValue", tolua_Kite_KTString_doubleValue00},
    {"boolValue", tolua_Kite_KTString_boolValue00},
    {"getCString", tolua_Kite_KTString_getCString00},
    {"length", tolua_Kite_KTString_length00},
    {"compare", tolua_Kite_KTString_compare00},
    {"isEqual", tolua_Kite_KTString_isEqual00},
    {"create", tolua_Kite_KTString_create00},
    {"createWithData", tolua_Kite_KTString_createWithData00},
    {"createWithContentsOfFile", tolua_Kite_KTString_createWithContentsOfFile00},
    {nullptr, nullptr},
};

// Registers a class from its function table. No collector is given, unlike for KTPoint, so the
// class brings no function of its own for freeing a box.
void openDeprecatedObjectClass(lua_State* L, const char* type, const char* base, const luaL_Reg* functions)
{
    // The class must exist before tolua_beginmodule, which looks its table up by name.
    toluafix_cclass(L, type, type, base, nullptr);
    tolua_beginmodule(L, type);
    for (const luaL_Reg* f = functions; f->name; ++f)
        tolua_function(L, f->name, f->func);
    tolua_endmodule(L);
}

} // namespace

void tolua_kite_deprecated_values_open(lua_State* L)
{
    // The type names are registered ahead of the classes, whose registration refers to them by
    // name.
    for (const char* type : {kKTPoint, kKTRect, kKTSize, kKTArray, kKTString})
        tolua_usertype(L, type);
    openDeprecatedValueClass(L, kKTPoint, tolua_collect_KTPoint, tolua_Kite_KTPoint_new00, tolua_Kite_KTPoint_new01,
                             tolua_Kite_KTPoint_new00_local, tolua_Kite_KTPoint_new01_local);
    // Rectangles and sizes pass no collector; only KTPoint has one here.
    openDeprecatedValueClass(L, kKTRect, nullptr, tolua_Kite_KTRect_new00, tolua_Kite_KTRect_new01,
                             tolua_Kite_KTRect_new00_local, tolua_Kite_KTRect_new01_local);
    openDeprecatedValueClass(L, kKTSize, nullptr, tolua_Kite_KTSize_new00, tolua_Kite_KTSize_new01,
                             tolua_Kite_KTSize_new00_local, tolua_Kite_KTSize_new01_local);
    // No "KTObject" is registered: an array is no "kt.Ref" to the type tests.
    openDeprecatedObjectClass(L, kKTArray, kKTObject, kKTArrayFunctions);
    // With "kt.Ref" as its base a string passes the object checks above, so scripts can store
    // strings in arrays and look them up there.
    openDeprecatedObjectClass(L, kKTString, kRefType, kKTStringFunctions);
    // Objects taken out of arrays reach scripts under these types, which the
    // cast's test of an object's own type reads.
    kite::registerLuaType(typeid(__Array).name(), kKTArray, kKTArray);
    // The key comes from typeid at run time because the text of such a name differs between
    // compilers. It has to be the name of the object's exact class, since that is what the lookup
    // of a stored object uses.
    kite::registerLuaType(typeid(__String).name(), kKTString, kKTString);
}
