/*
 * Carries touches from native code to the EventDispatcher function in the kt.Node class table.
 * Each touch method picks a step code and a phase and calls one of the two
 * executeScriptTouchHandler overloads, which supply a function that describes the touches in a
 * table. Inside one protected call, initExecParam first lays out the Lua stack and
 * callNodeEventDispatcher then finishes the call, so the two must run in that order. The remaining
 * methods answer questions about the served node and keep its registration with the touch manager
 * in step with the enabled flag and the touch mode.
 */
#include "kite/scripting/lua/events/LuaEventNode.h"

#include "kite/2d/Node.h"
#include "kite/director/Director.h"
#include "kite/base/events/Touch.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/events/LuaNodeManager.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/events/LuaTouchEventManager.h"

#include <functional>
#include <new>
#include <string>

namespace kite {

namespace {

// Touch step codes of the event tables.
constexpr int kBegan = 0;
constexpr int kMoved = 1;
constexpr int kEnded = 2;
constexpr int kCancelled = 3;
// This step and the next are accepted only by the overload that takes a list of touches; the
// single-touch one stops at kCancelled.
constexpr int kAdded = 4;
constexpr int kRemoved = 5;

// Indexed by the step codes above, so the order must match them: kEnded is 2 and gives "ended".
const char* const kStepNames[] = {"began", "moved", "ended", "cancelled", "added", "removed"};

// Kinds of the dispatcher call.
constexpr int kTargetKind = 2;
// The dispatcher receives the kind as a plain integer, so a change to either number must be
// matched in the Lua code that reads it.
constexpr int kCaptureKind = 3;

const char* phaseName(int phase)
{
    // Any phase other than kCapturePhase counts as targeting, the same rule initExecParam uses for
    // the kind.
    return phase == LuaEventNode::kCapturePhase ? "capturing" : "targeting";
}

// "x", "y", "prevX", "prevY": the touch's current and previous locations in GL coordinates.
void addLocations(LuaValueDict& table, Touch* touch)
{
    Director* director = Director::getInstance();
    // Both points go through the same conversion, so a script can subtract them to get the
    // movement.
    const Vec2 location = director->convertToGL(touch->getLocationInView());
    const Vec2 previous = director->convertToGL(touch->getPreviousLocationInView());
    table.emplace("x", LuaValue::floatValue(location.x));
    table.emplace("y", LuaValue::floatValue(location.y));
    table.emplace("prevX", LuaValue::floatValue(previous.x));
    table.emplace("prevY", LuaValue::floatValue(previous.y));
}

// The main Lua stack, null when no script engine runs.
LuaStack* mainStack()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// Prepares the call and calls the node's dispatcher with the table fill
// makes, all inside one protected call; false when nothing was called.
bool eventNodeDispatchProtected(LuaEventNode* luaNode, int phase, const std::function<void(LuaValueDict&)>& fill)
{
    LuaStack* stack = mainStack();
    if (!stack)
        return false;
    // Stays false when the body below stops before the assignment, for instance because
    // initExecParam refused the node.
    bool handled = false;
    stack->callProtected([&](lua_State*) {
        if (!initExecParam(stack, luaNode, phase))
            return;
        // Built only once the node is known to have a box, so no table is filled for a node that
        // scripts cannot receive.
        LuaValueDict table;
        fill(table);
        handled = callNodeEventDispatcher(stack, table);
    });
    return handled;
}

} // namespace

// On success four values are left on the stack: the class table, the function, the node's box and
// the kind. On failure the stack is back at its starting height. A _luaRefId below 1 means the
// node was never pushed to Lua, so there is no box to look for.
bool initExecParam(LuaStack* stack, LuaEventNode* luaNode, int phase)
{
    Node* node = luaNode ? luaNode->getActiveNode() : nullptr;
    if (!stack || !node || node->_luaRefId < 1)
        return false;
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    lua_pushstring(L, "kt.Node");
    lua_rawget(L, LUA_REGISTRYINDEX); // kt.Node
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushstring(L, "EventDispatcher");
    // A raw read ignores metatables, so the function must sit in the kt.Node table itself and not
    // in a base class's.
    lua_rawget(L, -2); // kt.Node, function
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -3); // kt.Node, function, ubox
    // A class table without a box table of its own falls back to the one in the registry.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    // Boxes are keyed by the object's address as a light userdata, so the lookup finds the
    // existing box and never makes a new one.
    lua_pushlightuserdata(L, static_cast<void*>(node));
    lua_rawget(L, -2); // kt.Node, function, ubox, userdata
    // With the box table gone the box lies directly above the function, where the first argument
    // has to be.
    lua_remove(L, -2);
    if (!lua_isuserdata(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushinteger(L, phase == LuaEventNode::kCapturePhase ? kCaptureKind : kTargetKind);
    return true;
}

// Needs the stack exactly as a successful initExecParam leaves it; the table pushed here becomes
// the third argument.
bool callNodeEventDispatcher(LuaStack* stack, const LuaValueDict& table)
{
    stack->pushLuaValueDict(table);
    // Calls the function with the box, the kind and the table; the class table stays below.
    const int result = stack->executeFunction(3);
    // Drops the class table that initExecParam left beneath the call.
    lua_pop(stack->getLuaState(), 1);
    // Only a result of exactly 1 counts as handled; 0 or any other number does not.
    return result == 1;
}

// Null is refused here because the constructor reads the node's id. The result is autoreleased, so
// a caller that wants to keep it must retain it.
LuaEventNode* LuaEventNode::create(Node* node)
{
    if (!node)
        return nullptr;
    LuaEventNode* luaNode = new (std::nothrow) LuaEventNode(node);
    if (luaNode)
        luaNode->autorelease();
    return luaNode;
}

// Touch starts disabled, so nothing is registered with the touch manager until
// setLuaTouchEnabled(true) is called.
LuaEventNode::LuaEventNode(Node* node)
    : _servedNode(node)
    , _servedNodeId(node->_objectId)
    , _captureEnabled(true)
    , _swallowEnabled(true)
    , _touchEnabled(false)
    , _touchMode(kOneTouch)
{
}

LuaEventNode::~LuaEventNode()
{
}

// Finds the nearest ancestor that has an event node, which need not be the direct parent: if the
// parent has none but the grandparent does, the grandparent's is returned.
LuaEventNode* LuaEventNode::getParent()
{
    if (!_servedNode)
        return nullptr;
    LuaNodeManager* manager = LuaNodeManager::getInstanceIfExists();
    if (!manager)
        return nullptr;
    for (Node* ancestor = _servedNode->getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (LuaEventNode* found = manager->getLuaNodeByNode(ancestor, false))
            return found;
    }
    return nullptr;
}

// One hidden ancestor is enough to make the node count as invisible, even when its own flag is
// set.
bool LuaEventNode::isVisible()
{
    if (!_servedNode)
        return false;
    for (Node* node = _servedNode; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
    }
    return true;
}

bool LuaEventNode::isRunning()
{
    return _servedNode && _servedNode->isRunning();
}

void LuaEventNode::registerWithTouchDispatcher()
{
    LuaTouchEventManager::getInstance()->addTouchableNode(this);
}

void LuaEventNode::unregisterWithTouchDispatcher()
{
    // No manager means nothing is registered: do not make one to remove from.
    if (LuaTouchEventManager* manager = LuaTouchEventManager::getInstanceIfExists())
        manager->removeTouchableNode(this);
}

bool LuaEventNode::isTouchEnabled()
{
    // A set flag stops counting once there is no served node, though the flag itself is left as it
    // was.
    return _touchEnabled && _servedNode;
}

void LuaEventNode::setLuaTouchEnabled(bool enabled)
{
    // Keeps a repeated call from registering or unregistering the node twice.
    if (_touchEnabled == enabled)
        return;
    // Changed before the manager is called, so isTouchEnabled already reflects the new state
    // during that call.
    _touchEnabled = enabled;
    if (enabled)
        registerWithTouchDispatcher();
    else
        unregisterWithTouchDispatcher();
}

bool LuaEventNode::executeScriptTouchHandler(int eventCode, Touch* touch, int phase)
{
    // The range test also guards the index into kStepNames below.
    if (!touch || eventCode < kBegan || eventCode > kCancelled)
        return false;
    return eventNodeDispatchProtected(this, phase, [&](LuaValueDict& table) {
        table.emplace("name", LuaValue::stringValue(kStepNames[eventCode]));
        // The mode tells the script which overload built the table; it is not read from
        // _touchMode.
        table.emplace("mode", LuaValue::intValue(kOneTouch));
        table.emplace("phase", LuaValue::stringValue(phaseName(phase)));
        addLocations(table, touch);
    });
}

// An empty list is still dispatched, with an empty "points" table.
bool LuaEventNode::executeScriptTouchHandler(int eventCode, const std::vector<Touch*>& touches, int phase)
{
    if (eventCode < kBegan || eventCode > kRemoved)
        return false;
    return eventNodeDispatchProtected(this, phase, [&](LuaValueDict& table) {
        LuaValueDict points;
        for (Touch* touch : touches) {
            if (!touch)
                continue;
            // The id serves as both the key and the "id" field, as a string: touch 3 is found
            // under "3", not at array position 3.
            const std::string id = std::to_string(touch->getID());
            LuaValueDict point;
            point.emplace("id", LuaValue::stringValue(id));
            addLocations(point, touch);
            points.emplace(id, LuaValue::dictValue(point));
        }
        table.emplace("name", LuaValue::stringValue(kStepNames[eventCode]));
        table.emplace("mode", LuaValue::intValue(kAllTouches));
        table.emplace("phase", LuaValue::stringValue(phaseName(phase)));
        table.emplace("points", LuaValue::dictValue(points));
    });
}

// The capture methods ignore the node passed in and return the dispatcher's answer for this one.
bool LuaEventNode::ktTouchCaptureBegan(Touch* touch, LuaEventNode*)
{
    return executeScriptTouchHandler(kBegan, touch, kCapturePhase);
}

bool LuaEventNode::ktTouchCaptureMoved(Touch* touch, LuaEventNode*)
{
    return executeScriptTouchHandler(kMoved, touch, kCapturePhase);
}

bool LuaEventNode::ktTouchCaptureEnded(Touch* touch, LuaEventNode*)
{
    return executeScriptTouchHandler(kEnded, touch, kCapturePhase);
}

bool LuaEventNode::ktTouchCaptureCancelled(Touch* touch, LuaEventNode*)
{
    return executeScriptTouchHandler(kCancelled, touch, kCapturePhase);
}

bool LuaEventNode::ktTouchesCaptureBegan(const std::vector<Touch*>& touches, LuaEventNode*)
{
    return executeScriptTouchHandler(kBegan, touches, kCapturePhase);
}

bool LuaEventNode::ktTouchesCaptureMoved(const std::vector<Touch*>& touches, LuaEventNode*)
{
    return executeScriptTouchHandler(kMoved, touches, kCapturePhase);
}

bool LuaEventNode::ktTouchesCaptureEnded(const std::vector<Touch*>& touches, LuaEventNode*)
{
    return executeScriptTouchHandler(kEnded, touches, kCapturePhase);
}

bool LuaEventNode::ktTouchesCaptureCancelled(const std::vector<Touch*>& touches, LuaEventNode*)
{
    return executeScriptTouchHandler(kCancelled, touches, kCapturePhase);
}

bool LuaEventNode::ktTouchesCaptureAdded(const std::vector<Touch*>& touches, LuaEventNode*)
{
    return executeScriptTouchHandler(kAdded, touches, kCapturePhase);
}

bool LuaEventNode::ktTouchesCaptureRemoved(const std::vector<Touch*>& touches, LuaEventNode*)
{
    return executeScriptTouchHandler(kRemoved, touches, kCapturePhase);
}

// Reports true whatever the script answers, unlike the other touch methods, which return the
// dispatcher's result.
bool LuaEventNode::ktTouchBegan(Touch* touch, Event*)
{
    executeScriptTouchHandler(kBegan, touch, kTargetPhase);
    return true;
}

bool LuaEventNode::ktTouchMoved(Touch* touch, Event*)
{
    return executeScriptTouchHandler(kMoved, touch, kTargetPhase);
}

bool LuaEventNode::ktTouchEnded(Touch* touch, Event*)
{
    return executeScriptTouchHandler(kEnded, touch, kTargetPhase);
}

bool LuaEventNode::ktTouchCancelled(Touch* touch, Event*)
{
    return executeScriptTouchHandler(kCancelled, touch, kTargetPhase);
}

// Here the script's answer does reach the caller, in contrast to the single-touch began step.
bool LuaEventNode::ktTouchesBegan(const std::vector<Touch*>& touches, Event*)
{
    return executeScriptTouchHandler(kBegan, touches, kTargetPhase);
}

bool LuaEventNode::ktTouchesMoved(const std::vector<Touch*>& touches, Event*)
{
    return executeScriptTouchHandler(kMoved, touches, kTargetPhase);
}

bool LuaEventNode::ktTouchesEnded(const std::vector<Touch*>& touches, Event*)
{
    return executeScriptTouchHandler(kEnded, touches, kTargetPhase);
}

bool LuaEventNode::ktTouchesCancelled(const std::vector<Touch*>& touches, Event*)
{
    return executeScriptTouchHandler(kCancelled, touches, kTargetPhase);
}

bool LuaEventNode::ktTouchesAdded(const std::vector<Touch*>& touches, Event*)
{
    return executeScriptTouchHandler(kAdded, touches, kTargetPhase);
}

bool LuaEventNode::ktTouchesRemoved(const std::vector<Touch*>& touches, Event*)
{
    return executeScriptTouchHandler(kRemoved, touches, kTargetPhase);
}

void LuaEventNode::setTouchMode(int mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    // An enabled node is taken out and registered again so that the manager adds it with the new
    // mode already set. Switching off first is needed because setLuaTouchEnabled ignores an
    // unchanged value. A disabled node just stores the mode for its next registration.
    if (_touchEnabled) {
        setLuaTouchEnabled(false);
        setLuaTouchEnabled(true);
    }
}

} // namespace kite
