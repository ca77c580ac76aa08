// Hand-written functions of "kt.Node" and "kt.Scene": the position as two
// results, the setters that take two numbers or one table, the enumeration of
// children with a Lua function, the additional transform as an affine table
// or a matrix, and the access to physics bodies and worlds.
#include "kite/2d/Node.h"
#include "kite/2d/Scene.h"
#include "kite/base/Vector.h"
#include "kite/math/AffineTransform.h"
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <string>

namespace kite {
namespace lua {

namespace {

constexpr ManualWrongNumberForm kNodesForm = ManualWrongNumberForm::B;

thread_local ReceiverCache s_nodesNodeReceiver;
thread_local ReceiverCache s_nodesSceneReceiver;

Node* nodesReceiver(lua_State* L, const char* name)
{
    return manualReceiver<Node>(L, "kt.Node", s_nodesNodeReceiver, name);
}

// The receiver of a method of exactly `count` arguments.
Node* nodesReceiverOf(lua_State* L, const char* name, int count)
{
    Node* node = nodesReceiver(L, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != count)
        manualWrongNumberOfArguments(L, kNodesForm, name, argc, count);
    return node;
}

int nodesReturnReceiver(lua_State* L)
{
    lua_settop(L, 1);
    return 1;
}

// An object of a class the physics bindings register, as a plain userdata;
// nil when there is none or its class is not registered in this state.
void nodesPushPhysicsObject(lua_State* L, void* object, const char* type)
{
    luaL_getmetatable(L, type);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (object && registered)
        toluafix_pushusertype(L, object, type);
    else
        lua_pushnil(L);
}

// getPosition([x, y]): the position as two numbers; the arguments are read
// and do not matter.
int tolua_kite_Node_getPosition(lua_State* L)
{
    static const char kName[] = "kt.Node:getPosition";
    Node* node = nodesReceiver(L, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc > 2)
        return luaL_error(L, "%s function in Node has wrong number of arguments: %d, was expecting %d\n", kName, argc,
                          0);
    float x = 0.0f;
    float y = 0.0f;
    node->getPosition(&x, &y);
    tolua_pushnumber(L, x);
    tolua_pushnumber(L, y);
    return 2;
}

// A setter of two forms: two numbers, or one table that readTable reads.
// Nothing is set, and nothing returned, when a reading fails.
template <class T>
int nodesTwoFormSetter(lua_State* L, const char* name, bool (*readTable)(lua_State*, int, T*, const char*),
                       void (Node::*set)(const T&))
{
    Node* node = nodesReceiver(L, name);
    const int argc = lua_gettop(L) - 1;
    T value;
    if (argc == 2) {
        double first = 0;
        double second = 0;
        if (!luaval_to_number(L, 2, &first, name) || !luaval_to_number(L, 3, &second, name))
            return 0;
        value = T(static_cast<float>(first), static_cast<float>(second));
    } else if (argc == 1) {
        if (!readTable(L, 2, &value, name))
            return 0;
    } else {
        return manualWrongNumberOfArguments(L, kNodesForm, name, argc, 1);
    }
    (node->*set)(value);
    return nodesReturnReceiver(L);
}

// setContentSize(width, height) or setContentSize(size).
int tolua_kite_Node_setContentSize(lua_State* L)
{
    return nodesTwoFormSetter<Size>(L, "kt.Node:setContentSize", luaval_to_size, &Node::setContentSize);
}

// setAnchorPoint(x, y) or setAnchorPoint(point).
int tolua_kite_Node_setAnchorPoint(lua_State* L)
{
    return nodesTwoFormSetter<Vec2>(L, "kt.Node:setAnchorPoint", luaval_to_vec2, &Node::setAnchorPoint);
}

// enumerateChildren(name, function): calls the function with each matching
// child until it returns true. The matches are collected (and held) before
// the first call, so a function that removes nodes from the tree, the
// receiver included, never leaves the walk on a freed node; the receiver is
// kept until the frame ends for the same reason. The call leaves the stack
// as it found it, whatever the function did, and returns the receiver.
int lua_kite_Node_enumerateChildren(lua_State* L)
{
    static const char kName[] = "enumerateChildren";
    Node* node = nodesReceiver(L, "kt.Node:enumerateChildren");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manualWrongNumberOfArguments(L, kNodesForm, kName, argc, 2);
    if (!lua_isstring(L, 2))
        return kite::lua::invalidArguments(L, "lua_kite_Node_enumerateChildren");
    const std::string name = lua_tostring(L, 2);
    // Handlers run on the main stack, which takes their arguments: a function
    // of a worker's state is not kept, and the children are only collected.
    LuaStack* stack = LuaEngine::mainStackOf(L);
    const int handler = stack ? toluafix_ref_function(L, 3, 0) : 0;
    const int top = lua_gettop(L);

    Vector<Node*> matches;
    node->enumerateChildren(name, [&matches](Node* child) {
        matches.pushBack(child);
        return false;
    });
    node->retain();
    node->autorelease();

    if (handler != 0) {
        for (Node* child : matches) {
            child->retain();
            child->autorelease();
            stack->pushObject(child, "kt.Node");
            if (stack->executeFunctionByHandler(handler, 1) != 0)
                break;
        }
        stack->removeScriptHandler(handler);
    }
    lua_settop(L, top);
    return nodesReturnReceiver(L);
}

// setAdditionalTransform(affine table or 16-number matrix).
int lua_kite_Node_setAdditionalTransform(lua_State* L)
{
    static const char kName[] = "kt.Node:setAdditionalTransform";
    Node* node = nodesReceiverOf(L, kName, 1);
    AffineTransform affine;
    Mat4 matrix;
    if (lua_istable(L, 2) && luaval_to_affinetransform(L, 2, &affine, kName))
        node->setAdditionalTransform(affine);
    else if (lua_istable(L, 2) && luaval_to_mat4(L, 2, &matrix, kName))
        node->setAdditionalTransform(&matrix);
    else
        return manualWrongNumberOfArguments(L, kNodesForm, kName, 1, 1);
    return nodesReturnReceiver(L);
}

int lua_kite_Node_setRotationQuat(lua_State* L)
{
    static const char kName[] = "kt.Node:setRotationQuat";
    Node* node = nodesReceiverOf(L, kName, 1);
    Quaternion quat;
    if (!luaval_to_quaternion(L, 2, &quat, kName))
        return 0;
    node->setRotationQuat(quat);
    return nodesReturnReceiver(L);
}

// setPhysicsBody(body or nil): nil gives the node's body up.
int lua_kite_Node_setPhysicsBody(lua_State* L)
{
    static const char kName[] = "kt.Node:setPhysicsBody";
    Node* node = nodesReceiverOf(L, kName, 1);
    PhysicsBody* body = nullptr;
    if (!lua_isnil(L, 2)) {
        if (!luaval_is_usertype(L, 2, "kt.PhysicsBody", 0))
            return invalidArguments(L, "lua_kite_Node_setPhysicsBody");
        body = static_cast<PhysicsBody*>(tolua_tousertype(L, 2, nullptr));
    }
    node->setPhysicsBody(body);
    return nodesReturnReceiver(L);
}

int lua_kite_Node_removeFromPhysicsWorld(lua_State* L)
{
    static const char kName[] = "kt.Node:removeFromPhysicsWorld";
    Node* node = nodesReceiverOf(L, kName, 0);
    node->removeFromPhysicsWorld();
    return nodesReturnReceiver(L);
}

int lua_kite_Node_getPhysicsBody(lua_State* L)
{
    static const char kName[] = "kt.Node:getPhysicsBody";
    Node* node = nodesReceiverOf(L, kName, 0);
    nodesPushPhysicsObject(L, node->getPhysicsBody(), "kt.PhysicsBody");
    return 1;
}

// ---- kt.Scene ----

int lua_kite_Scene_getPhysicsWorld(lua_State* L)
{
    static const char kName[] = "kt.Scene:getPhysicsWorld";
    Scene* scene = manualReceiver<Scene>(L, "kt.Scene", s_nodesSceneReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, kNodesForm, kName, argc, 0);
    nodesPushPhysicsObject(L, scene->getPhysicsWorld(), "kt.PhysicsWorld");
    return 1;
}

// createWithPhysics(): a static function, the class table at index 1.
int lua_kite_Scene_createWithPhysics(lua_State* L)
{
    static const char kName[] = "kt.Scene:createWithPhysics";
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::C, kName, argc, 0);
    object_to_luaval<Scene>(L, "kt.Scene", Scene::createWithPhysics());
    return 1;
}

} // namespace

void registerNodeFunctions(lua_State* L)
{
    static const luaL_Reg node[] = {
        {"getPosition", tolua_kite_Node_getPosition},
        {"setContentSize", tolua_kite_Node_setContentSize},
        {"setAnchorPoint", tolua_kite_Node_setAnchorPoint},
        {"enumerateChildren", lua_kite_Node_enumerateChildren},
        {"setAdditionalTransform", lua_kite_Node_setAdditionalTransform},
        {"setRotationQuat", lua_kite_Node_setRotationQuat},
        {"setPhysicsBody", lua_kite_Node_setPhysicsBody},
        {"removeFromPhysicsWorld", lua_kite_Node_removeFromPhysicsWorld},
        {"getPhysicsBody", lua_kite_Node_getPhysicsBody},
        {nullptr, nullptr},
    };
    static const luaL_Reg scene[] = {
        {"getPhysicsWorld", lua_kite_Scene_getPhysicsWorld},
        {"createWithPhysics", lua_kite_Scene_createWithPhysics},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Node", node);
    setClassFunctions(L, "kt.Scene", scene);
}

} // namespace lua
} // namespace kite
