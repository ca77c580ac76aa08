// The hand-written bindings of module "bones": the event-handler
// registrations of bones.KiteArmature and bones.KiteArmatureNode, the
// constructors of bones.EventData (two forms) and bones.KiteArmature (which
// takes a reference to its container node and its animation from the
// script), bones.EventData:borrowObject (the event leaves the pool for the
// script), returnObject (the pool takes over an event the script made or
// borrowed) and clearObjects (the boxes of the events it deletes are
// emptied), bones.Armature:removeSlot and bones.BaseFactory:buildArmature
// (the removed slot and the new armature are the script's),
// bones.Armature:removeBone (the removed bones, which have no script form,
// go with their slots at the end of the frame),
// bones.BaseFactory:getTextureDisplay, bones.Slot:setChildArmature (the slot
// takes the script's armature and gives back one it leaves), and the calls
// that give an armature
// to a node (bones.KiteArmatureNode's create, createWithWorldClock and
// initWithKiteArmature, bones.KiteArmature:setArmatureNode), which never
// give one that belongs to a node to another. The rest of the module is
// generated from app/lua/bindings/bones.bindings.

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/runtime/BaseFactory.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/runtime/EventData.h"
#include "app/bones/runtime/IEventDispatcher.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/KiteArmatureNode.h"
#include "app/lua/BonesScriptListener.h"
#include "app/lua/KiteLuaUtils.h"
#include "app/bones/engine/KiteSlot.h"
#include "app/bones/runtime/WorldClock.h"
#include "kite/2d/Node.h"
#include "kite/base/Ref.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <algorithm>
#include <string>
#include <vector>

int lua_kite_extension_bones_EventData_constructor(lua_State* L);
int lua_kite_extension_bones_KiteArmature_constructor(lua_State* L);
int lua_kite_extension_bones_KiteArmature_registerAnimationEventHandler(lua_State* L);
int lua_kite_extension_bones_KiteArmature_registerFrameEventHandler(lua_State* L);
int lua_kite_extension_bones_KiteArmatureNode_registerAnimationEventHandler(lua_State* L);
int lua_kite_extension_bones_KiteArmatureNode_registerFrameEventHandler(lua_State* L);
int lua_kite_extension_bones_BaseFactory_getTextureDisplay(lua_State* L);
int lua_kite_extension_bones_EventData_borrowObject(lua_State* L);
int lua_kite_extension_bones_EventData_returnObject(lua_State* L);
int lua_kite_extension_bones_EventData_clearObjects(lua_State* L);
int lua_kite_extension_bones_Armature_removeSlot(lua_State* L);
int lua_kite_extension_bones_Armature_removeBone(lua_State* L);
int lua_kite_extension_bones_BaseFactory_buildArmature(lua_State* L);
int lua_kite_extension_bones_KiteArmature_setArmatureNode(lua_State* L);
int lua_kite_extension_bones_KiteArmatureNode_create(lua_State* L);
int lua_kite_extension_bones_KiteArmatureNode_createWithWorldClock(lua_State* L);
int lua_kite_extension_bones_KiteArmatureNode_initWithKiteArmature(lua_State* L);
int lua_kite_extension_bones_Slot_setChildArmature(lua_State* L);

namespace {

// The armatures reach the scripts through this listener from the program's
// start (never deleted: armatures may end during the exit).
[[maybe_unused]] const bool s_bonesScriptListenerInstalled = (bones::ArmatureScriptListener::install(new bones::BonesScriptListener()), true);

thread_local kite::lua::ReceiverCache s_bonesManualArmature;
thread_local kite::lua::ReceiverCache s_bonesManualArmatureNode;
thread_local kite::lua::ReceiverCache s_bonesManualFactory;
thread_local kite::lua::ReceiverCache s_bonesManualRemoving;
thread_local kite::lua::ReceiverCache s_bonesManualSlot;

// The object on top of the stack (its box) belongs to the script from now
// on: collecting the box deletes it, unless native code takes it first.
void bonesManualGiveToScript(lua_State* L, void* object, const char* type)
{
    if (!object || !lua_isuserdata(L, -1))
        return;
    tolua_register_gc(L, lua_gettop(L));
    kite::lua::markOwnedByLua(L, object, type);
}

// A new object of a plain class, owned by its box (the class's collector
// deletes it), as the generated constructors push theirs.
template <class T>
int bonesManualPushOwned(lua_State* L, T* cobj, const char* type)
{
    toluafix_pushusertype(L, cobj, type);
    bonesManualGiveToScript(L, cobj, type);
    return 1;
}

// registerFrameEventHandler / registerAnimationEventHandler on a receiver of
// Lua type `type`: one Lua function, kept as a handler id for the native
// registration; anything else registers nothing.
template <class T, size_t N>
int bonesManualRegisterHandler(lua_State* L, const char (&type)[N], kite::lua::ReceiverCache& cache, const char* binding, const char* name, void (T::*registration)(int))
{
    T* cobj = nullptr;
    if (!kite::lua::toReceiver(L, type, cache, &cobj))
        return kite::lua::invalidArguments(L, binding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, name, argc, 1);
    if (!lua_isfunction(L, 2))
        return kite::lua::invalidArguments(L, binding);
    const int handler = toluafix_ref_function(L, 2, 0);
    if (handler == 0)
        return kite::lua::invalidArguments(L, binding);
    (cobj->*registration)(handler);
    lua_settop(L, 1);
    return 1;
}

// The armature (nil passes as null) and, when withClock, the world clock a
// node is to take, from index 2 on: the invalid-arguments error for other
// values, and an error that says so for an armature that belongs to a node
// already, which the new node would delete under the first one. Then the
// results of take(armature, clock).
template <class Take>
int bonesManualGiveArmature(lua_State* L, kite::lua::WrongNumberForm form, bool withClock, const char* name, const char* binding, Take take)
{
    const int argc = lua_gettop(L) - 1;
    const int expected = withClock ? 2 : 1;
    if (argc != expected)
        return kite::lua::wrongNumberOfArguments(L, form, name, argc, expected);
    bones::KiteArmature* armature = nullptr;
    bones::WorldClock* clock = nullptr;
    if (!luaval_to_object<bones::KiteArmature>(L, 2, "bones.KiteArmature", &armature)
        || (withClock && !luaval_to_object<bones::WorldClock>(L, 3, "bones.WorldClock", &clock)))
        return kite::lua::invalidArguments(L, binding);
    if (armature && armature->getArmatureNode())
        return luaL_error(L, "%s: the armature already belongs to a node", name);
    return take(armature, clock);
}

// The Lua type whose box owns the object (it was made for the script and
// nothing native took it), or null.
const char* bonesManualScriptOwner(lua_State* L, void* object)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "kite.owned");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    // The type names are the classes' own literals, kept by the table.
    const char* owner = lua_tostring(L, -1);
    lua_pop(L, 2);
    return owner;
}

// Whether slot is one of the armature's, or of an armature one of them shows.
bool bonesManualHoldsSlot(const bones::Armature* armature, const bones::Slot* slot)
{
    for (const bones::Slot* own : armature->getSlots()) {
        if (own == slot)
            return true;
        for (const auto& entry : own->getDisplayList()) {
            if (entry.first && entry.second == bones::DISPLAY_ARMATURE && bonesManualHoldsSlot(static_cast<const bones::Armature*>(entry.first), slot))
                return true;
        }
    }
    return false;
}

// Bones a script took out of an armature, with the bones and slots still
// below them: a script has no form for a bone, so they are deleted when the
// frame's autoreleased objects go (an armature advancing now may still be
// in one of the slots' child armatures). A slot an armature took since is no
// longer below them and stays.
class BonesManualRemovedBone : public kite::Ref
{
public:
    explicit BonesManualRemovedBone(bones::Bone* bone)
        : _bone(bone)
    {
    }
    ~BonesManualRemovedBone() override { deleteTree(_bone); }

private:
    static void deleteTree(bones::Bone* bone)
    {
        const std::vector<bones::Bone*> children = bone->getBones();
        const std::vector<bones::Slot*> slots = bone->getSlots();
        for (bones::Bone* child : children)
            deleteTree(child);
        for (bones::Slot* slot : slots)
            delete slot;
        delete bone;
    }

    bones::Bone* _bone;
};

// Whether bone is root or below it.
bool bonesManualInTree(const bones::Bone* root, const bones::Bone* bone)
{
    for (; bone; bone = bone->parent) {
        if (bone == root)
            return true;
    }
    return false;
}

int bonesManualPushArmatureNode(lua_State* L, bones::KiteArmatureNode* node)
{
    object_to_luaval<bones::KiteArmatureNode>(L, "bones.KiteArmatureNode", node);
    return 1;
}

} // namespace

// new() or new(event type, bones.Armature).
int lua_kite_extension_bones_EventData_constructor(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc == 0)
        return bonesManualPushOwned(L, new bones::EventData(), "bones.EventData");
    if (argc == 2) {
        int type = 0;
        bones::Armature* armature = nullptr;
        if (kite::lua::toInt32(L, 2, &type, "bones.EventData:EventData") && luaval_to_object<bones::Armature>(L, 3, "bones.Armature", &armature))
            return bonesManualPushOwned(L, new bones::EventData(static_cast<bones::EventData::EventType>(type), armature), "bones.EventData");
    }
    return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "bones.EventData:EventData", argc, 0);
}

// removeSlot(slot name): the removed slot, nil for none; removeSlot(slot):
// the armature. A removed engine slot belongs to the script from then on:
// collecting its box deletes it, unless an armature took it again.
int lua_kite_extension_bones_Armature_removeSlot(lua_State* L)
{
    bones::Armature* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "bones.Armature", s_bonesManualRemoving, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_Armature_removeSlot");
    const int argc = lua_gettop(L) - 1;
    std::string name;
    bones::Slot* slot = nullptr;
    bool byName = false;
    if (argc == 1 && luaval_to_std_string(L, 2, &name, "bones.Armature:removeSlot")) {
        byName = true;
        slot = cobj->removeSlot(name);
        object_to_luaval<bones::Slot>(L, "bones.Slot", slot);
    } else if (argc == 1 && luaval_to_object<bones::Slot>(L, 2, "bones.Slot", &slot)) {
        if (slot && slot->getArmature() != cobj)
            slot = nullptr; // not this armature's: nothing removed
        cobj->removeSlot(slot);
        lua_pushvalue(L, 2);
    } else {
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "bones.Armature:removeSlot", argc, 1);
    }
    bonesManualGiveToScript(L, dynamic_cast<bones::KiteSlot*>(slot), "bones.KiteSlot");
    if (!byName)
        lua_settop(L, 1);
    return 1;
}

// removeBone(bone name): takes the bone, and the bones and slots below it,
// out of the armature; nil. The events the armature queued and has not
// delivered yet no longer name those bones. removeBone(bone): a bone has no
// script form, so only nil comes, which removes nothing; the armature.
int lua_kite_extension_bones_Armature_removeBone(lua_State* L)
{
    bones::Armature* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "bones.Armature", s_bonesManualRemoving, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_Armature_removeBone");
    const int argc = lua_gettop(L) - 1;
    std::string name;
    bones::Bone* bone = nullptr;
    if (argc == 1 && luaval_to_std_string(L, 2, &name, "bones.Armature:removeBone")) {
        if (bones::Bone* removed = cobj->removeBone(name)) {
            for (bones::EventData* event : cobj->eventQueue) {
                if (bonesManualInTree(removed, event->bone))
                    event->bone = nullptr;
            }
            (new BonesManualRemovedBone(removed))->autorelease();
        }
        lua_pushnil(L);
        return 1;
    }
    if (argc == 1 && luaval_to_object<bones::Bone>(L, 2, "bones.Bone", &bone)) {
        cobj->removeBone(bone);
        lua_settop(L, 1);
        return 1;
    }
    return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "bones.Armature:removeBone", argc, 1);
}

// buildArmature(armature name), (armature name, data name) or (armature,
// skin, animation, data and atlas names): the new armature, the script's
// until a node takes it; nil when it cannot be built.
int lua_kite_extension_bones_BaseFactory_buildArmature(lua_State* L)
{
    bones::BaseFactory* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "bones.BaseFactory", s_bonesManualFactory, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_BaseFactory_buildArmature");
    const int argc = lua_gettop(L) - 1;
    std::string names[5];
    bool ok = argc == 1 || argc == 2 || argc == 5;
    for (int i = 0; ok && i < argc; ++i)
        ok = luaval_to_std_string(L, 2 + i, &names[i], "bones.BaseFactory:buildArmature");
    if (!ok)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "bones.BaseFactory:buildArmature", argc, 5);
    bones::Armature* armature = argc == 1 ? cobj->buildArmature(names[0])
        : argc == 2                       ? cobj->buildArmature(names[0], names[1])
                                          : cobj->buildArmature(names[0], names[1], names[2], names[3], names[4]);
    object_to_luaval<bones::Armature>(L, "bones.Armature", armature);
    bonesManualGiveToScript(L, dynamic_cast<bones::KiteArmature*>(armature), "bones.KiteArmature");
    return 1;
}

// borrowObject(type): an event out of the pool, which no longer counts it:
// its box owns it until returnObject gives it back, and collecting the box
// deletes it.
int lua_kite_extension_bones_EventData_borrowObject(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, "bones.EventData:borrowObject", argc, 1);
    int type = 0;
    if (!kite::lua::toEnum<bones::EventData::EventType>(L, 2, &type, "bones.EventData:borrowObject"))
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_EventData_borrowObject");
    return bonesManualPushOwned(L, bones::EventData::borrowObject(static_cast<bones::EventData::EventType>(type)), "bones.EventData");
}

// returnObject(event): the event goes back to the pool, which owns it from
// now on (its box, if the script made it, no longer deletes it).
int lua_kite_extension_bones_EventData_returnObject(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, "bones.EventData:returnObject", argc, 1);
    bones::EventData* event = nullptr;
    if (!luaval_to_object<bones::EventData>(L, 2, "bones.EventData", &event))
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_EventData_returnObject");
    kite::lua::takeOwnedByLua(L, event, "bones.EventData");
    bones::EventData::returnObject(event);
    lua_settop(L, 1);
    return 1;
}

// clearObjects(): the pooled events are deleted, and the boxes a script
// still holds of them emptied first (their methods then raise an error).
int lua_kite_extension_bones_EventData_clearObjects(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, "bones.EventData:clearObjects", argc, 0);
    // A finalizer run while the boxes are emptied may return more events.
    std::vector<bones::EventData*> emptied;
    while (emptied != bones::EventData::pooledObjects()) {
        emptied = bones::EventData::pooledObjects();
        for (bones::EventData* event : emptied)
            bones::KiteLuaUtils::forgetBox(event, "bones.EventData");
    }
    bones::EventData::clearObjects();
    lua_settop(L, 1);
    return 1;
}

// new(armature data, animation, event dispatcher, container node).
int lua_kite_extension_bones_KiteArmature_constructor(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 4)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "bones.KiteArmature:KiteArmature", argc, 4);
    bones::ArmatureData* data = nullptr;
    bones::Animation* animation = nullptr;
    bones::IEventDispatcher* dispatcher = nullptr;
    kite::Node* display = nullptr;
    if (!luaval_to_object<bones::ArmatureData>(L, 2, "bones.ArmatureData", &data) || !luaval_to_object<bones::Animation>(L, 3, "bones.Animation", &animation) || !luaval_to_object<bones::IEventDispatcher>(L, 4, "bones.IEventDispatcher", &dispatcher) || !luaval_to_object<kite::Node>(L, 5, "kt.Node", &display))
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_KiteArmature_constructor");
    // The armature releases its container and deletes its animation when
    // it goes: it takes a reference to the one and the other from its box.
    if (display)
        display->retain();
    bones::KiteLuaUtils::takeFromScript(animation);
    return bonesManualPushOwned(L, new bones::KiteArmature(data, animation, dispatcher, display), "bones.KiteArmature");
}

int lua_kite_extension_bones_KiteArmature_registerAnimationEventHandler(lua_State* L)
{
    return bonesManualRegisterHandler(L, "bones.KiteArmature", s_bonesManualArmature, "lua_kite_extension_bones_KiteArmature_registerAnimationEventHandler",
                                      "bones.KiteArmature:registerAnimationEventHandler", &bones::KiteArmature::registerAnimationEventHandler);
}

int lua_kite_extension_bones_KiteArmature_registerFrameEventHandler(lua_State* L)
{
    return bonesManualRegisterHandler(L, "bones.KiteArmature", s_bonesManualArmature, "lua_kite_extension_bones_KiteArmature_registerFrameEventHandler",
                                      "bones.KiteArmature:registerFrameEventHandler", &bones::KiteArmature::registerFrameEventHandler);
}

int lua_kite_extension_bones_KiteArmatureNode_registerAnimationEventHandler(lua_State* L)
{
    return bonesManualRegisterHandler(L, "bones.KiteArmatureNode", s_bonesManualArmatureNode, "lua_kite_extension_bones_KiteArmatureNode_registerAnimationEventHandler",
                                      "bones.KiteArmatureNode:registerAnimationEventHandler", &bones::KiteArmatureNode::registerAnimationEventHandler);
}

int lua_kite_extension_bones_KiteArmatureNode_registerFrameEventHandler(lua_State* L)
{
    return bonesManualRegisterHandler(L, "bones.KiteArmatureNode", s_bonesManualArmatureNode, "lua_kite_extension_bones_KiteArmatureNode_registerFrameEventHandler",
                                      "bones.KiteArmatureNode:registerFrameEventHandler", &bones::KiteArmatureNode::registerFrameEventHandler);
}

// getTextureDisplay(texture name, atlas name = "", display data = nil): the
// display is made (as the native call does) but has no script form: it is
// released again and the script gets nil. getKTDisplay gives slot displays.
int lua_kite_extension_bones_BaseFactory_getTextureDisplay(lua_State* L)
{
    bones::BaseFactory* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "bones.BaseFactory", s_bonesManualFactory, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_BaseFactory_getTextureDisplay");
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 3)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "bones.BaseFactory:getTextureDisplay", argc, 1);
    std::string textureName;
    std::string atlasName;
    bones::DisplayData* displayData = nullptr;
    bool ok = luaval_to_std_string(L, 2, &textureName, "bones.BaseFactory:getTextureDisplay");
    if (ok && argc >= 2)
        ok = luaval_to_std_string(L, 3, &atlasName, "bones.BaseFactory:getTextureDisplay");
    if (ok && argc >= 3)
        ok = luaval_to_object<bones::DisplayData>(L, 4, "bones.DisplayData", &displayData);
    if (!ok)
        return kite::lua::invalidArguments(L, "lua_kite_extension_bones_BaseFactory_getTextureDisplay");
    // The engine factories' displays are nodes, one reference the caller's.
    if (void* display = cobj->getTextureDisplay(textureName, atlasName, displayData))
        static_cast<kite::Node*>(display)->release();
    lua_pushnil(L);
    return 1;
}

// create(armature): a new node that owns the armature; nil for nil.
int lua_kite_extension_bones_KiteArmatureNode_create(lua_State* L)
{
    return bonesManualGiveArmature(L, kite::lua::WrongNumberForm::Static, false, "bones.KiteArmatureNode:create",
                                   "lua_kite_extension_bones_KiteArmatureNode_create",
                                   [L](bones::KiteArmature* armature, bones::WorldClock*) {
                                       return bonesManualPushArmatureNode(L, bones::KiteArmatureNode::create(armature));
                                   });
}

// createWithWorldClock(armature, clock): the same, advanced by the clock (the
// shared one for nil).
int lua_kite_extension_bones_KiteArmatureNode_createWithWorldClock(lua_State* L)
{
    return bonesManualGiveArmature(L, kite::lua::WrongNumberForm::Static, true, "bones.KiteArmatureNode:createWithWorldClock",
                                   "lua_kite_extension_bones_KiteArmatureNode_createWithWorldClock",
                                   [L](bones::KiteArmature* armature, bones::WorldClock* clock) {
                                       return bonesManualPushArmatureNode(
                                           L, bones::KiteArmatureNode::createWithWorldClock(armature, clock));
                                   });
}

// node:initWithKiteArmature(armature, clock): whether the node took the armature.
int lua_kite_extension_bones_KiteArmatureNode_initWithKiteArmature(lua_State* L)
{
    static const char kBinding[] = "lua_kite_extension_bones_KiteArmatureNode_initWithKiteArmature";
    bones::KiteArmatureNode* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "bones.KiteArmatureNode", s_bonesManualArmatureNode, &cobj))
        return kite::lua::invalidArguments(L, kBinding);
    return bonesManualGiveArmature(L, kite::lua::WrongNumberForm::Instance, true, "bones.KiteArmatureNode:initWithKiteArmature",
                                   kBinding, [L, cobj](bones::KiteArmature* armature, bones::WorldClock* clock) {
                                       lua_pushboolean(L, cobj->initWithKiteArmature(armature, clock));
                                       return 1;
                                   });
}

// armature:setArmatureNode(node): the armature's node is the one that took
// it, which deletes it; a script may only name that node again (nil for an
// armature no node took). Any other node would be pushed to the armature's
// handlers after it is gone, or let a second node take the armature.
int lua_kite_extension_bones_KiteArmature_setArmatureNode(lua_State* L)
{
    static const char kName[] = "bones.KiteArmature:setArmatureNode";
    static const char kBinding[] = "lua_kite_extension_bones_KiteArmature_setArmatureNode";
    bones::KiteArmature* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "bones.KiteArmature", s_bonesManualArmature, &cobj))
        return kite::lua::invalidArguments(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, kName, argc, 1);
    bones::KiteArmatureNode* node = nullptr;
    if (!luaval_to_object<bones::KiteArmatureNode>(L, 2, "bones.KiteArmatureNode", &node))
        return kite::lua::invalidArguments(L, kBinding);
    if (node != cobj->getArmatureNode())
        return luaL_error(L, "%s: the armature's node is the node that took it", kName);
    lua_settop(L, 1);
    return 1;
}

// slot:setChildArmature(armature, disposeExisting = true): the slot's display
// list owns its child armatures, so the armature must be the script's (from
// buildArmature or new, not yet taken by a node or a slot), and the slot must
// not be one of its own; the slot takes it from its box. The child it
// replaces is deleted with disposeExisting, and otherwise given back to the
// script (collecting its box deletes it) unless the list still holds it.
int lua_kite_extension_bones_Slot_setChildArmature(lua_State* L)
{
    static const char kName[] = "bones.Slot:setChildArmature";
    static const char kBinding[] = "lua_kite_extension_bones_Slot_setChildArmature";
    bones::Slot* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "bones.Slot", s_bonesManualSlot, &cobj))
        return kite::lua::invalidArguments(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, kName, argc, 1);
    bones::Armature* armature = nullptr;
    bool disposeExisting = true;
    if (!luaval_to_object<bones::Armature>(L, 2, "bones.Armature", &armature) || (argc == 2 && !luaval_to_boolean(L, 3, &disposeExisting, kName)))
        return kite::lua::invalidArguments(L, kBinding);
    const bones::Slot::DisplayList& list = cobj->getDisplayList();
    const size_t index = cobj->getDisplayIndex() < 0 ? 0 : static_cast<size_t>(cobj->getDisplayIndex());
    const bool showsArmature = index < list.size() && list[index].first && list[index].second == bones::DISPLAY_ARMATURE;
    void* current = index < list.size() ? list[index].first : nullptr;
    if (armature && armature != current) {
        const char* owner = bonesManualScriptOwner(L, armature);
        if (!owner)
            return luaL_error(L, "%s: the armature belongs to a node or a slot already", kName);
        if (bonesManualHoldsSlot(armature, cobj))
            return luaL_error(L, "%s: the slot is the armature's own", kName);
        kite::lua::takeOwnedByLua(L, armature, owner);
    }
    auto* replaced = showsArmature && current != armature ? static_cast<bones::Armature*>(current) : nullptr;
    cobj->setChildArmature(armature, disposeExisting);
    if (replaced && !disposeExisting
        && std::none_of(list.begin(), list.end(), [replaced](const bones::Slot::DisplayList::value_type& e) { return e.first == replaced; })) {
        object_to_luaval<bones::Armature>(L, "bones.Armature", replaced);
        bonesManualGiveToScript(L, replaced, kite::luaTypeNameOf(replaced, "bones.Armature"));
    }
    lua_settop(L, 1);
    return 1;
}
