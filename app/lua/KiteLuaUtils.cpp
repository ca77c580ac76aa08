/*
 * Builds event tables for armature handlers and cuts the tie between native objects and their Lua
 * boxes, all on the engine's main state. That state is looked up on each call, and without it the
 * functions return with nothing done. forgetBox empties the box and then gives up script ownership
 * through takeFromScript, which can also be called alone when the object lives on.
 */
#include "app/lua/KiteLuaUtils.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/AnimationState.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/runtime/EventData.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/KiteArmatureNode.h"

#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "kite/scripting/lua/host/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

namespace bones {

namespace {

lua_State* kiteLuaUtilsMainState()
{
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    kite::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack ? stack->getLuaState() : nullptr;
}

} // namespace

void KiteLuaUtils::pushEventData(EventData* eventData, KiteArmatureNode* node)
{
    lua_State* L = kiteLuaUtilsMainState();
    if (!L)
        return;
    // The table is pushed before eventData is tested, so a null event still leaves an empty table
    // as the handler's argument. Without a main state nothing is pushed at all.
    lua_newtable(L);
    if (!eventData)
        return;
    if (node) {
        object_to_luaval<KiteArmatureNode>(L, "bones.KiteArmatureNode", node);
        lua_setfield(L, -2, "armatureNode");
    }
    object_to_luaval<Armature>(L, "bones.KiteArmature", eventData->armature);
    lua_setfield(L, -2, "armature");
    lua_pushstring(L, eventData->frameLabel.c_str());
    lua_setfield(L, -2, "frameLabel");
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int>(eventData->getType())));
    lua_setfield(L, -2, "type");
    AnimationState* state = eventData->animationState;
    // An event without an animation state gives an empty name here and false for
    // "isLastAnimation", so scripts find both fields set.
    lua_pushstring(L, state ? state->name.c_str() : "");
    lua_setfield(L, -2, "animationName");
    Animation* animation = eventData->armature ? eventData->armature->getAnimation() : nullptr;
    // Compares addresses: true when the event's state is the very one the armature's animation
    // reports as its last, not merely one of the same name.
    lua_pushboolean(L, state && animation && animation->getLastAnimationState() == state);
    lua_setfield(L, -2, "isLastAnimation");
    if (eventData->bone) {
        lua_pushstring(L, eventData->bone->name.c_str());
        lua_setfield(L, -2, "boneName");
    }
}

void KiteLuaUtils::forgetBox(void* object, const char* type)
{
    lua_State* L = kiteLuaUtilsMainState();
    if (!L || !object)
        return;
    const int top = lua_gettop(L);
    // tolua keeps one box an object in the class tree's weak "tolua_ubox".
    luaL_getmetatable(L, type);
    // A type name that was never registered gives nil here, and the lookup is skipped.
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            // Boxes are filed under the object's address as light userdata, so the key must be the
            // same pointer value the box was made with.
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            toluafix_empty_box(L, -1);
        }
    }
    // Between one and three values are left, depending on how far the lookup got: the metatable,
    // the box table and the box. Resetting to the saved top covers each case.
    lua_settop(L, top);
    takeFromScript(object);
}

void KiteLuaUtils::takeFromScript(void* object)
{
    if (lua_State* L = kiteLuaUtilsMainState())
        kite::lua::forgetOwnedByLua(L, object);
}

} // namespace bones
