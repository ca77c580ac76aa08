// The hand-written bindings of the shader filters: the filtered sprites'
// getFilters and setFilters, whose arrays hold filters of any kind (each
// pushed under its own class's type) and skip values that are not filters;
// and the constructor of kt.KiteFilterArmature, which takes a reference to
// its container node and its animation from the script. The rest is generated from app/lua/bindings/filter.bindings.

#include "app/bones/runtime/Animation.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/runtime/IEventDispatcher.h"
#include "app/bones/engine/KiteFilterArmature.h"
#include "app/lua/KiteLuaUtils.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "kite/2d/Node.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

int lua_kite_extension_filter_FilteredSprite_getFilters(lua_State* L);
int lua_kite_extension_filter_FilteredSprite_setFilters(lua_State* L);
int lua_kite_extension_filter_FilteredSpriteWithOne_setFilters_one(lua_State* L);
int lua_kite_extension_filter_KiteFilterArmature_constructor(lua_State* L);

namespace {

kite::lua::ReceiverCache s_filterManualGet;
kite::lua::ReceiverCache s_filterManualSet;
kite::lua::ReceiverCache s_filterManualSetOne;

// The filters of the table at index 2, in order, other values skipped.
bool filterManualReadList(lua_State* L, kite::Vector<kite::extension::Filter*>* out)
{
    if (!lua_istable(L, 2))
        return false;
    const int n = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        kite::extension::Filter* filter = nullptr;
        if (!lua_isnil(L, -1) && lua_isuserdata(L, -1) && luaval_to_object<kite::extension::Filter>(L, lua_gettop(L), "kt.Filter", &filter) && filter)
            out->pushBack(filter);
        lua_pop(L, 1);
    }
    return true;
}

template <size_t N>
int filterManualSetFilters(lua_State* L, const char (&type)[N], kite::lua::ReceiverCache& cache, const char* binding,
                           const char* name)
{
    kite::extension::FilteredSprite* cobj = nullptr;
    if (!kite::lua::toReceiver(L, type, cache, &cobj))
        return kite::lua::invalidArguments(L, binding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, name, argc, 1);
    kite::Vector<kite::extension::Filter*> list;
    if (!filterManualReadList(L, &list))
        return kite::lua::invalidArguments(L, binding);
    cobj->setFilters(list);
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_kite_extension_filter_FilteredSprite_getFilters(lua_State* L)
{
    kite::extension::FilteredSprite* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "kt.FilteredSprite", s_filterManualGet, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_extension_filter_FilteredSprite_getFilters");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance,
                                                 "kt.FilteredSprite:getFilters", argc, 0);
    ktvector_to_luaval(L, cobj->getFilters());
    return 1;
}

int lua_kite_extension_filter_FilteredSprite_setFilters(lua_State* L)
{
    return filterManualSetFilters(L, "kt.FilteredSprite", s_filterManualSet,
                                  "lua_kite_extension_filter_FilteredSprite_setFilters", "kt.FilteredSprite:setFilters");
}

int lua_kite_extension_filter_FilteredSpriteWithOne_setFilters_one(lua_State* L)
{
    return filterManualSetFilters(L, "kt.FilteredSpriteWithOne", s_filterManualSetOne,
                                  "lua_kite_extension_filter_FilteredSpriteWithOne_setFilters",
                                  "kt.FilteredSpriteWithOne:setFilters");
}

// new(armature data, animation, event dispatcher, container node): a new
// filter armature owned by its box (the class's collector deletes it).
int lua_kite_extension_filter_KiteFilterArmature_constructor(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 4)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "kt.KiteFilterArmature:KiteFilterArmature", argc, 4);
    bones::ArmatureData* data = nullptr;
    bones::Animation* animation = nullptr;
    bones::IEventDispatcher* dispatcher = nullptr;
    kite::Node* display = nullptr;
    if (!luaval_to_object<bones::ArmatureData>(L, 2, "bones.ArmatureData", &data) || !luaval_to_object<bones::Animation>(L, 3, "bones.Animation", &animation)
        || !luaval_to_object<bones::IEventDispatcher>(L, 4, "bones.IEventDispatcher", &dispatcher) || !luaval_to_object<kite::Node>(L, 5, "kt.Node", &display))
        return kite::lua::invalidArguments(L, "lua_kite_extension_filter_KiteFilterArmature_constructor");
    // The armature releases its container and deletes its animation when it
    // goes: it takes a reference to the one and the other from its box.
    if (display)
        display->retain();
    bones::KiteLuaUtils::takeFromScript(animation);
    auto* cobj = new kite::extension::KiteFilterArmature(data, animation, dispatcher, display);
    toluafix_pushusertype(L, cobj, "kt.KiteFilterArmature");
    tolua_register_gc(L, lua_gettop(L));
    kite::lua::markOwnedByLua(L, cobj, "kt.KiteFilterArmature");
    return 1;
}
