// The older script interface: the registration of its globals and classes,
// its matrix-stack functions, the creators and layouts that take a "KTArray",
// and the cast of table "tolua", which also reads the "KT"-prefixed and short
// class names.
#include "kite/scripting/lua/frame/LuaDeprecatedRegistrations.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include "kite/2d/Layer.h"
#include "kite/2d/actions/animation/Animation.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/menu/Menu.h"
#include "kite/2d/menu/MenuItem.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/base/LegacyMatrixStack.h"
#include "kite/base/Value.h"
#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktBool.h"
#include "kite/base/legacy/ktDouble.h"
#include "kite/base/legacy/ktFloat.h"
#include "kite/base/legacy/ktInteger.h"
#include "kite/base/legacy/ktString.h"
#include "kite/math/Mat4.h"
#include "kite/scripting/lua/frame/LuaDeprecatedArguments.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <algorithm>
#include <string>

extern "C" {
#include <lauxlib.h>
}

using kite::__Array;
using kite::lua::DeprecatedArguments;

namespace {

// ---- matrix stack ----

int tolua_kite_kmGLPushMatrix00(lua_State* L)
{
    DeprecatedArguments(L, "kmGLPushMatrix").check(1);
    kite::kmGLPushMatrix();
    return 0;
}

int tolua_kite_kmGLTranslatef00(lua_State* L)
{
    DeprecatedArguments(L, "kmGLTranslatef").number(1).number(2).number(3).check(4);
    kite::kmGLTranslatef(static_cast<float>(tolua_tonumber(L, 1, 0)), static_cast<float>(tolua_tonumber(L, 2, 0)),
                         static_cast<float>(tolua_tonumber(L, 3, 0)));
    return 0;
}

int tolua_kite_kmGLPopMatrix00(lua_State* L)
{
    DeprecatedArguments(L, "kmGLPopMatrix").check(1);
    kite::kmGLPopMatrix();
    return 0;
}

// Entries 1 to 16 of the table fill the matrix in storage order (column by
// column); a shorter table leaves the identity's elements, and entries past
// the sixteenth are not read.
int tolua_kite_kmGLLoadMatrix00(lua_State* L)
{
    DeprecatedArguments(L, "kmGLLoadMatrix").table(1).check(2);
    kite::Mat4 matrix;
    const int count = std::min(static_cast<int>(lua_objlen(L, 1)), 16);
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i);
        if (!lua_isnumber(L, -1)) {
            lua_pop(L, 1);
            tolua_Error err;
            err.index = 1;
            err.array = 1;
            err.type = "number";
            tolua_error(L, "#ferror in function 'kmGLLoadMatrix'.", &err);
        }
        matrix.m[i - 1] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    kite::kmGLLoadMatrix(&matrix);
    return 0;
}

// ---- the array conversions ----

// The elements of type T, in order (null elements and others skipped).
template <class T>
bool array_to_vector_t_deprecated(__Array& array, kite::Vector<T>& vec)
{
    if (array.count() == 0)
        return false;
    vec.clear();
    for (long i = 0; i < array.count(); ++i) {
        if (T element = dynamic_cast<T>(array.getObjectAtIndex(i)))
            vec.pushBack(element);
    }
    return true;
}

// One value per legacy string, double, float, integer or boolean element.
bool array_to_valuevector_deprecated(__Array& array, kite::ValueVector& vec)
{
    if (array.count() == 0)
        return false;
    vec.clear();
    for (long i = 0; i < array.count(); ++i) {
        kite::Ref* element = array.getObjectAtIndex(i);
        if (auto* text = dynamic_cast<kite::__String*>(element))
            vec.push_back(kite::Value(text->getCString()));
        else if (auto* d = dynamic_cast<kite::__Double*>(element))
            vec.push_back(kite::Value(d->getValue()));
        else if (auto* f = dynamic_cast<kite::__Float*>(element))
            vec.push_back(kite::Value(f->getValue()));
        else if (auto* n = dynamic_cast<kite::__Integer*>(element))
            vec.push_back(kite::Value(n->getValue()));
        else if (auto* b = dynamic_cast<kite::__Bool*>(element))
            vec.push_back(kite::Value(b->getValue()));
    }
    return true;
}

// ---- the functions added to class tables ----
//
// Each is a closure over the type name of the class table it was set into
// (upvalue 1), which argument 1 must be (or, for a method, be an object of);
// a function with a fallback holds it as upvalue 2.

constexpr char kArrayType[] = "KTArray";

const char* deprecatedClassType(lua_State* L)
{
    return lua_tostring(L, lua_upvalueindex(1));
}

// The script type of a class named by its short name ("FiniteTimeAction"),
// the short name when none is registered. The map's names live as long as
// the process, so nothing here needs freeing when the caller raises an error.
const char* deprecatedShortType(const char* shortName)
{
    std::lock_guard<std::mutex> lock(kite::luaTypeMapsMutex());
    auto it = kite::g_typeCast.find(shortName);
    return it == kite::g_typeCast.end() ? shortName : it->second;
}

__Array* deprecatedArrayAt(lua_State* L, int lo)
{
    return static_cast<__Array*>(tolua_tousertype(L, lo, nullptr));
}

// Calls the function this one stood in for with the arguments as they are.
int callDeprecatedFallback(lua_State* L, DeprecatedArguments& args)
{
    if (!lua_isfunction(L, lua_upvalueindex(2)))
        args.raise();
    const int argc = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_call(L, argc, LUA_MULTRET);
    return lua_gettop(L);
}

// The animation of the sprite frames in the array at index 2.
int pushDeprecatedAnimation(lua_State* L, float delay)
{
    kite::Vector<kite::SpriteFrame*> frames;
    array_to_vector_t_deprecated(*deprecatedArrayAt(L, 2), frames);
    object_to_luaval<kite::Animation>(L, "kt.Animation", kite::Animation::createWithSpriteFrames(frames, delay, 1));
    return 1;
}

// Animation.createWithSpriteFrames(array, delay); another list goes to the
// function it replaced.
int tolua_kite_Animation_createWithSpriteFrames_deprecated00(lua_State* L)
{
    DeprecatedArguments args(L, "createWithSpriteFrames");
    if (!args.classTable(deprecatedClassType(L)).object(2, kArrayType).number(3).passes(4))
        return callDeprecatedFallback(L, args);
    return pushDeprecatedAnimation(L, static_cast<float>(tolua_tonumber(L, 3, 0)));
}

// Animation.createWithSpriteFrames(array); another list goes to the form with
// a delay (upvalue 2).
int tolua_kite_Animation_createWithSpriteFrames_deprecated01(lua_State* L)
{
    DeprecatedArguments args(L, "createWithSpriteFrames");
    if (!args.classTable(deprecatedClassType(L)).object(2, kArrayType).passes(3))
        return callDeprecatedFallback(L, args);
    return pushDeprecatedAnimation(L, 0);
}

int tolua_kite_Sequence_createWithTwoActions(lua_State* L)
{
    const char* action = deprecatedShortType("FiniteTimeAction");
    DeprecatedArguments(L, "createWithTwoActions")
        .classTable(deprecatedClassType(L))
        .object(2, action)
        .object(3, action)
        .check(4);
    auto* one = static_cast<kite::FiniteTimeAction*>(tolua_tousertype(L, 2, nullptr));
    auto* two = static_cast<kite::FiniteTimeAction*>(tolua_tousertype(L, 3, nullptr));
    object_to_luaval<kite::Sequence>(L, "kt.Sequence", kite::Sequence::createWithTwoActions(one, two));
    return 1;
}

// Sequence.create(array); another list goes to the creator it replaced.
int tolua_Kite_Sequence_create_deprecated00(lua_State* L)
{
    DeprecatedArguments args(L, "create");
    if (!args.classTable(deprecatedClassType(L)).object(2, kArrayType).passes(3))
        return callDeprecatedFallback(L, args);
    kite::Vector<kite::FiniteTimeAction*> actions;
    array_to_vector_t_deprecated(*deprecatedArrayAt(L, 2), actions);
    object_to_luaval<kite::Sequence>(L, "kt.Sequence", kite::Sequence::create(actions));
    return 1;
}

// Result::createWithArray of the elements of type Element in the array.
template <class Result, class Element>
int createFromDeprecatedArray(lua_State* L, const char* luaType)
{
    DeprecatedArguments(L, "createWithArray").classTable(deprecatedClassType(L)).object(2, kArrayType).check(3);
    kite::Vector<Element*> elements;
    array_to_vector_t_deprecated(*deprecatedArrayAt(L, 2), elements);
    object_to_luaval<Result>(L, luaType, Result::createWithArray(elements));
    return 1;
}

int tolua_kite_Menu_createWithArray00(lua_State* L)
{
    return createFromDeprecatedArray<kite::Menu, kite::MenuItem>(L, "kt.Menu");
}

int alignDeprecatedMenu(lua_State* L, const char* name, void (kite::Menu::*align)(const kite::ValueVector&))
{
    DeprecatedArguments(L, name).self(deprecatedClassType(L)).object(2, kArrayType).check(3);
    auto* menu = static_cast<kite::Menu*>(kite::lua::deprecatedSelf(L, name));
    kite::ValueVector sizes;
    array_to_valuevector_deprecated(*deprecatedArrayAt(L, 2), sizes);
    (menu->*align)(sizes);
    return 0;
}

int tolua_kite_Menu_alignItemsInColumnsWithArray00(lua_State* L)
{
    return alignDeprecatedMenu(L, "alignItemsInColumnsWithArray", &kite::Menu::alignItemsInColumnsWithArray);
}

int tolua_kite_Menu_alignItemsInRowsWithArray00(lua_State* L)
{
    return alignDeprecatedMenu(L, "alignItemsInRowsWithArray", &kite::Menu::alignItemsInRowsWithArray);
}

int tolua_kite_LayerMultiplex_createWithArray00(lua_State* L)
{
    return createFromDeprecatedArray<kite::LayerMultiplex, kite::Layer>(L, "kt.LayerMultiplex");
}

// Pushes the class table the registry holds under a script type name
// ("kt.Menu") and that name; pushes nothing and answers false when the entry
// is no table.
bool pushDeprecatedClassTable(lua_State* L, const char* luaType)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushstring(L, luaType);
    return true;
}

// With the table and its type name on top: sets name in the table to the
// function closed over the type name and, when withFallback, the field's
// value before.
void setDeprecatedFunction(lua_State* L, const char* name, lua_CFunction function, bool withFallback)
{
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    int upvalues = 1;
    if (withFallback) {
        lua_pushstring(L, name);
        lua_rawget(L, -5);
        upvalues = 2;
    }
    lua_pushcclosure(L, function, upvalues);
    lua_rawset(L, -4);
}

// ---- the cast ----

// Old scripts name classes as "KTSprite"; these names keep their prefix.
bool deprecatedKeepsPrefix(const std::string& name)
{
    for (const char* kept : {"KTBAnimationManager", "KTString", "KTPoint", "KTRect", "KTSize", "KTArray"}) {
        if (name.find(kept) != std::string::npos)
            return true;
    }
    return false;
}

// Whether name is a class tolua registered in this state: the registry maps
// it to a table, and that table back to the name.
bool isDeprecatedCastClass(lua_State* L, const char* name)
{
    luaL_getmetatable(L, name);
    bool registered = false;
    if (lua_istable(L, -1)) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        registered = lua_isstring(L, -1) && std::string(lua_tostring(L, -1)) == name;
    }
    lua_pop(L, 1);
    return registered;
}

// Whether the registered class type is base or derives from it, by tolua's
// table of each class's bases.
bool deprecatedCastIsA(lua_State* L, const char* type, const char* base)
{
    if (std::string(type) == base)
        return true;
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool isA = false;
    if (lua_istable(L, -1)) {
        luaL_getmetatable(L, type);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, base);
            lua_rawget(L, -2);
            isA = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return isA;
}

// The box table (tolua's "tolua_ubox") that a class keeps its boxes in.
const void* deprecatedCastBoxTable(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    const void* boxes = lua_topointer(L, -1);
    lua_pop(L, 2);
    return boxes;
}

// Pushes the object box of argument 1 (a tolua box, or the box a table
// instance holds) and answers its registered type; nothing pushed and an
// empty name for anything else, light userdata included.
std::string pushDeprecatedCastBox(lua_State* L)
{
    if (lua_istable(L, 1))
        lua_getfield(L, 1, ".c_instance");
    else
        lua_pushvalue(L, 1);
    std::string type;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isstring(L, -1))
            type = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    if (type.empty() || !isDeprecatedCastClass(L, type.c_str())) {
        lua_pop(L, 1);
        type.clear();
    }
    return type;
}

// tolua.cast(object, name): the object under the type name, or nil. The
// name must be a registered class that the object's own class is or derives
// from: a reference-counted object's own class is the nearest registered one
// of its run-time type (itself or a base), any other object's is its box's
// type.
// The cast only retypes the object's box, so it never makes a second one.
int tolua_bnd_cast_deprecated00(lua_State* L)
{
    if (!lua_isstring(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    std::string name = lua_tostring(L, 2);
    if (name.compare(0, 2, "KT") == 0 && !deprecatedKeepsPrefix(name))
        name.erase(0, 2);
    std::string mapped = kite::findLuaTypeForClass(name);
    if (!mapped.empty())
        name = mapped;
    const std::string boxType = pushDeprecatedCastBox(L);
    if (boxType.empty()) {
        lua_pushnil(L);
        return 1;
    }
    void* object = tolua_tousertype(L, -1, nullptr);
    lua_pop(L, 1);
    std::string ownType = boxType;
    if (object && deprecatedCastIsA(L, boxType.c_str(), "kt.Ref")) {
        const char* nearest = kite::nearestLuaTypeForClass(typeid(*static_cast<kite::Ref*>(object)));
        ownType = nearest && isDeprecatedCastClass(L, nearest) ? nearest : boxType;
    }
    if (!object || name.empty() || !isDeprecatedCastClass(L, name.c_str())
        || !deprecatedCastIsA(L, ownType.c_str(), name.c_str())
        || deprecatedCastBoxTable(L, name.c_str()) != deprecatedCastBoxTable(L, boxType.c_str())) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_pushusertype(L, object, name.c_str());
    return 1;
}

} // namespace

int register_all_kite_deprecated(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_kite_deprecated_values_open(L);
    tolua_kite_deprecated_labels_open(L);
    tolua_kite_deprecated_matrix_open(L);
    tolua_endmodule(L);
    return 0;
}

void tolua_kite_deprecated_matrix_open(lua_State* L)
{
    tolua_function(L, "kmGLPushMatrix", tolua_kite_kmGLPushMatrix00);
    tolua_function(L, "kmGLTranslatef", tolua_kite_kmGLTranslatef00);
    tolua_function(L, "kmGLPopMatrix", tolua_kite_kmGLPopMatrix00);
    tolua_function(L, "kmGLLoadMatrix", tolua_kite_kmGLLoadMatrix00);
}

int register_all_kite_manual_deprecated(lua_State* L)
{
    if (!L)
        return 0;
    // The deprecated functions join the classes' own tables ("kt.Animation").
    if (pushDeprecatedClassTable(L, "kt.Animation")) {
        setDeprecatedFunction(L, "createWithSpriteFrames", tolua_kite_Animation_createWithSpriteFrames_deprecated00, true);
        setDeprecatedFunction(L, "createWithSpriteFrames", tolua_kite_Animation_createWithSpriteFrames_deprecated01, true);
        lua_pop(L, 2);
    }
    if (pushDeprecatedClassTable(L, "kt.Sequence")) {
        setDeprecatedFunction(L, "createWithTwoActions", tolua_kite_Sequence_createWithTwoActions, false);
        setDeprecatedFunction(L, "create", tolua_Kite_Sequence_create_deprecated00, true);
        lua_pop(L, 2);
    }
    // Replaces tolua's own cast, which gives any userdata any type.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "tolua");
        if (lua_istable(L, -1)) {
            lua_pushcfunction(L, tolua_bnd_cast_deprecated00);
            lua_setfield(L, -2, "cast");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (pushDeprecatedClassTable(L, "kt.Menu")) {
        setDeprecatedFunction(L, "createWithArray", tolua_kite_Menu_createWithArray00, false);
        setDeprecatedFunction(L, "alignItemsInColumnsWithArray", tolua_kite_Menu_alignItemsInColumnsWithArray00, false);
        setDeprecatedFunction(L, "alignItemsInRowsWithArray", tolua_kite_Menu_alignItemsInRowsWithArray00, false);
        lua_pop(L, 2);
    }
    if (pushDeprecatedClassTable(L, "kt.LayerMultiplex")) {
        setDeprecatedFunction(L, "createWithArray", tolua_kite_LayerMultiplex_createWithArray00, false);
        lua_pop(L, 2);
    }
    return 0;
}
