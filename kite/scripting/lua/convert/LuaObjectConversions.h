#pragma once
// Engine objects crossing between native code and Lua as tolua++ boxes.
// Reference-counted objects (kite::Ref) get one box per state through
// toluafix_pushusertype_ktobject, emptied when the object dies; any other
// class gets a plain tolua++ box that nothing empties. Objects are pushed
// under the most derived Lua type registered for their class in g_luaType,
// else under the name the binding passes. None of these functions logs or
// raises a Lua error, and each leaves the Lua stack as it found it apart from
// the one value a push adds.

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

// Whether the value at lo may be read as an object of Lua type `type`: true
// when def is set and lo lies above the top, for nil, and for a box (or a
// table holding one as tolua++'s instance) of that type or one derived from
// it; false otherwise, also for a null state or an index below the bottom.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

namespace kite {
namespace detail {

// The absolute position of lo when it names a value on the stack, else 0.
inline int luaAbsIndex(lua_State* L, int lo)
{
    int top = lua_gettop(L);
    int index = lo < 0 ? top + lo + 1 : lo;
    return index >= 1 && index <= top ? index : 0;
}

// The address a box holds for obj: the T pointer itself, as tolua++ stores it.
template <class T>
void* boxAddress(T* obj)
{
    return const_cast<void*>(static_cast<const void*>(obj));
}

} // namespace detail

// The Lua type registered for the object's class (its dynamic class when the
// class has virtual functions, T itself otherwise), else type. Copies nothing:
// what the pushes use.
template <class T>
const char* luaTypeNameOf(T* ret, const char* type)
{
    const char* found = nullptr;
    if constexpr (std::is_polymorphic<T>::value)
        found = luaTypeForRtti(typeid(*ret).name());
    else
        found = luaTypeForRtti(typeid(T).name());
    return found ? found : type;
}

// luaTypeNameOf as a string; "" for a null object or none. Extends the
// kite::Ref overload of LuaTypeMaps.h to every class.
template <class T>
std::string getLuaTypeName(T* ret, const char* type)
{
    if (!ret)
        return std::string();
    const char* found = luaTypeNameOf(ret, type);
    return found ? found : "";
}

} // namespace kite

// Reads the object argument at lo: false for a null state or ret, a position
// off the stack, or a value luaval_is_usertype rejects; otherwise *ret holds
// the boxed object (null for nil and for the box of a destroyed object).
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret)
{
    if (!L || !ret)
        return false;
    int index = kite::detail::luaAbsIndex(L, lo);
    if (index == 0 || !luaval_is_usertype(L, index, type, 0))
        return false;
    int top = lua_gettop(L);
    // tolua++ reads a table instance by replacing the slot it reads: let it
    // read a copy on top instead.
    lua_pushvalue(L, index);
    *ret = static_cast<T*>(tolua_tousertype(L, top + 1, nullptr));
    lua_settop(L, top);
    return true;
}

// Pushes the object, nil for a null pointer. A kite::Ref keeps one box per
// state; pushing it again gives the same box.
template <class T>
void object_to_luaval(lua_State* L, const char* type, T* ret)
{
    if (!L)
        return;
    if (!ret) {
        lua_pushnil(L);
        return;
    }
    const char* luaType = kite::luaTypeNameOf(ret, type);
    if constexpr (std::is_base_of<kite::Ref, T>::value) {
        auto* ref = const_cast<kite::Ref*>(static_cast<const kite::Ref*>(ret));
        toluafix_pushusertype_ktobject(L, ref, kite::detail::boxAddress(ret), luaType);
    } else {
        toluafix_pushusertype(L, kite::detail::boxAddress(ret), luaType);
    }
}

namespace kite {
namespace lua {

// Pushes a dense array of the list's objects (any list of T pointers), read
// from a snapshot of it whose objects are retained until the table is built:
// pushing a box can run a collector step, and a finalizer run there may change
// the list (free its storage, add or take out objects) or let its objects
// die. Null entries and objects being destroyed are left out. Each object goes under the Lua type
// registered for its class, else under fallbackType; with no fallback,
// objects whose class has no registered Lua type (or no class table in this
// state) are left out.
template <class T, class List>
void pushObjectList(lua_State* L, const List& list, const char* fallbackType = nullptr)
{
    if (!L)
        return;
    Vector<T*> snapshot(static_cast<long>(list.size()));
    for (T* obj : list) {
        if (obj && !obj->isBeingDestroyed())
            snapshot.pushBack(obj);
    }
    lua_newtable(L);
    int index = 1;
    for (T* obj : snapshot) {
        const char* luaType = luaTypeNameOf(obj, fallbackType);
        if (!luaType)
            continue;
        toluafix_pushusertype_ktobject(L, obj, detail::boxAddress(obj), luaType);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_rawseti(L, -2, index++);
    }
}

// Pushes a dense array of the list's plain objects (not reference counted:
// their boxes are never emptied, and each binding checks a box where it is
// used). The objects and their Lua types are read before the first push, so
// a finalizer that changes the list or frees one of them meanwhile leaves
// nothing to read. afterPush(L) runs with each box on top, before it is
// stored.
template <class T, class List, class AfterPush>
void pushPlainObjectList(lua_State* L, const List& list, const char* type, AfterPush afterPush)
{
    if (!L)
        return;
    std::vector<std::pair<T*, const char*>> snapshot;
    snapshot.reserve(static_cast<size_t>(list.size()));
    for (T* obj : list) {
        if (obj)
            snapshot.emplace_back(obj, luaTypeNameOf(obj, type));
    }
    lua_newtable(L);
    int index = 1;
    for (const auto& entry : snapshot) {
        toluafix_pushusertype(L, detail::boxAddress(entry.first), entry.second);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        afterPush(L);
        lua_rawseti(L, -2, index++);
    }
}

} // namespace lua
} // namespace kite

// Pushes a dense array of the vector's objects (pushObjectList without a
// fallback type): objects whose class has no registered Lua type (or no
// class table in this state), and objects being destroyed, are left out.
template <class T>
void ktvector_to_luaval(lua_State* L, const kite::Vector<T*>& inValue)
{
    kite::lua::pushObjectList<T>(L, inValue);
}

// Appends the objects of the array table at lo to ret (which is not cleared).
// Elements that are not userdata, and boxes of destroyed objects, are skipped;
// a box of another type stops the conversion with false, keeping what was
// appended before it. Elements are read raw: no script runs meanwhile.
template <class T>
bool luaval_to_ktvector(lua_State* L, int lo, kite::Vector<T*>* ret, const char* funcName)
{
    if (!L || !ret)
        return false;
    int index = kite::detail::luaAbsIndex(L, lo);
    if (index == 0 || !lua_istable(L, index))
        return false;
    std::string typeName = kite::findLuaTypeForRtti(typeid(T).name());
    size_t length = lua_objlen(L, index);
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        if (lua_isuserdata(L, -1)) {
            if (typeName.empty() || !luaval_is_usertype(L, -1, typeName.c_str(), 0)) {
                lua_pop(L, 1);
                return false;
            }
            T* obj = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
            if (obj)
                ret->pushBack(obj);
        }
        lua_pop(L, 1);
    }
    return true;
}

// The instances the bindings use, compiled once in LuaNativeConversions.cpp.
namespace kite {
class AABB;
class Action;
class ActionManager;
class AmbientLight;
class AsyncTaskPool;
class AtlasNode;
class Camera;
class ClippingNode;
class ClippingRectangleNode;
class Component;
class Console;
class DirectionLight;
class Director;
class Event;
class EventCustom;
class EventDispatcher;
class EventListener;
class EventListenerCustom;
class FileUtils;
class FiniteTimeAction;
class GLProgram;
class GLProgramCache;
class GLProgramState;
class GLView;
class Image;
class LabelAtlas;
class Layer;
class LayerColor;
class LayerGradient;
class Node;
class PointLight;
class ProtectedNode;
class Rect;
class RenderTexture;
class Renderer;
class Scene;
class Scheduler;
class SpotLight;
class Sprite;
class Texture2D;
class TextureAtlas;
class TextureCache;
class Touch;
class __Array;
} // namespace kite

// The class lists are kept as written: one line of names each.
// clang-format off
// Reference-counted classes pushed by object_to_luaval.
#define KITE_LUA_PUSHED_REF_CLASSES(X)                                                                           \
    X(kite::Action) X(kite::ActionManager) X(kite::AmbientLight) X(kite::AtlasNode) X(kite::Camera)              \
    X(kite::ClippingNode) X(kite::ClippingRectangleNode) X(kite::Component) X(kite::Console)                     \
    X(kite::DirectionLight) X(kite::Director) X(kite::EventDispatcher) X(kite::EventListener)                    \
    X(kite::EventListenerCustom) X(kite::FiniteTimeAction) X(kite::GLProgram) X(kite::GLProgramCache)            \
    X(kite::GLProgramState) X(kite::GLView) X(kite::Image) X(kite::LabelAtlas) X(kite::Layer)                    \
    X(kite::LayerColor) X(kite::LayerGradient) X(kite::Node) X(kite::PointLight) X(kite::ProtectedNode)          \
    X(kite::Ref) X(kite::RenderTexture) X(kite::Scene) X(kite::Scheduler) X(kite::SpotLight) X(kite::Sprite)     \
    X(kite::Texture2D) X(kite::TextureAtlas) X(kite::TextureCache)
// Plain classes pushed by object_to_luaval; each also has its getLuaTypeName.
#define KITE_LUA_PUSHED_PLAIN_CLASSES(X) X(kite::AsyncTaskPool) X(kite::FileUtils)
// Classes read by luaval_to_object.
#define KITE_LUA_READ_CLASSES(X)                                                                                 \
    X(const kite::AABB) X(kite::Action) X(kite::ActionManager) X(kite::Component) X(kite::Event)                 \
    X(kite::EventCustom) X(kite::EventDispatcher) X(kite::EventListener) X(kite::FiniteTimeAction)               \
    X(kite::GLProgram) X(kite::GLProgramState) X(kite::GLView) X(kite::Image) X(kite::Layer) X(kite::Node)       \
    X(const kite::Node) X(const kite::Rect) X(kite::Ref) X(kite::Renderer) X(kite::Scene) X(kite::Scheduler)     \
    X(kite::Sprite) X(kite::Texture2D) X(kite::TextureAtlas) X(kite::Touch) X(kite::__Array)
// clang-format on

#define KITE_LUA_DECLARE_PUSH(T) extern template void object_to_luaval<T>(lua_State*, const char*, T*);
#define KITE_LUA_DECLARE_TYPE_NAME(T)                               \
    namespace kite {                                                \
    extern template std::string getLuaTypeName<T>(T*, const char*); \
    }
#define KITE_LUA_DECLARE_READ(T) extern template bool luaval_to_object<T>(lua_State*, int, const char*, T**);
KITE_LUA_PUSHED_REF_CLASSES(KITE_LUA_DECLARE_PUSH)
KITE_LUA_PUSHED_PLAIN_CLASSES(KITE_LUA_DECLARE_PUSH)
KITE_LUA_PUSHED_PLAIN_CLASSES(KITE_LUA_DECLARE_TYPE_NAME)
KITE_LUA_DECLARE_TYPE_NAME(kite::Ref)
KITE_LUA_READ_CLASSES(KITE_LUA_DECLARE_READ)
extern template void ktvector_to_luaval<kite::Node>(lua_State*, const kite::Vector<kite::Node*>&);
extern template bool luaval_to_ktvector<kite::Node>(lua_State*, int, kite::Vector<kite::Node*>*, const char*);
extern template bool luaval_to_ktvector<kite::FiniteTimeAction>(lua_State*, int,
                                                                kite::Vector<kite::FiniteTimeAction*>*, const char*);
#undef KITE_LUA_DECLARE_PUSH
#undef KITE_LUA_DECLARE_TYPE_NAME
#undef KITE_LUA_DECLARE_READ
