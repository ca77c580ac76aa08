/*
 * Carries engine events to Lua functions through one LuaStack held by a shared engine object.
 * sendEvent and handleEvent run their work inside one protected call, pick a method by the event's
 * type, and that method casts the untyped data, finds the script function's id, pushes the
 * arguments and has the stack call it. On these routes the ids come from ScriptHandlerMgr, keyed
 * by object and handler type, except that schedule and common events carry theirs in the data.
 * When the engine ends, it also clears what objects and side tables remember of its Lua state.
 */
#include "kite/scripting/lua/host/LuaEngine.h"

#include "kite/2d/Node.h"
#include "kite/director/Director.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/base/legacy/NotificationCenter.h"
#include "kite/base/events/Touch.h"
#include "kite/scripting/lua/host/LuaEventData.h"
#include "kite/scripting/lua/frame/LuaModuleFrame.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/frame/LuaScriptHolds.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <cmath>

extern "C" {
#include <lauxlib.h>
}

namespace kite {

namespace {

// Set by getInstance and cleared by the destructor of the engine it points to. It is null before
// the first getInstance and again after that engine is gone, so peekInstance callers must expect
// null.
LuaEngine* s_defaultEngine = nullptr;

// Indexed directly by a touch phase, so the order must follow the enumerators from kTouchBegan to
// kTouchCancelled. handleTouchEvent and handleTouchesEvent check that range before they read a
// name.
const char* const kTouchPhaseNames[] = {"began", "moved", "ended", "cancelled"};

ScriptHandlerMgr* handlers()
{
    return ScriptHandlerMgr::getInstance();
}

// Callers take 0 to mean that no script function is set for this object and type. The lookup uses
// the untyped pointer as it was sent, so a handler is found only under the same address it was
// registered with.
int handlerOf(void* object, ScriptHandlerMgr::HandlerType type)
{
    return handlers()->getObjectHandler(object, type);
}

// A handler may drop the last reference to the object that sent its event
// (a node's "exit" handler removing it from its parent): the object then stays
// alive until the frame's autorelease pool is drained, so neither the route
// nor the engine code that sent the event (which goes on with the node after
// it) touches freed memory. An object already being destroyed is left alone.
void keepUntilFrameEnd(Ref* object)
{
    if (object && object->getReferenceCount() > 0) {
        // The pair changes nothing once the pool has drained: a node held once goes to 2, falls
        // back to 1 if the handler drops it, and reaches 0 only at the drain.
        object->retain();
        object->autorelease();
    }
}

ScriptHandlerMgr::HandlerType typeAt(int value)
{
    return static_cast<ScriptHandlerMgr::HandlerType>(value);
}

// The main state's mappings hold only live objects (each is removed when its
// object dies). Once the state is gone, those objects must count as never
// pushed, so that a later state records them again and empties their boxes.
void forgetPushedObjects(lua_State* L)
{
    if (!L)
        return;
    int top = lua_gettop(L);
    lua_pushstring(L, TOLUA_REFID_PTR_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        // Each round pops the value and leaves the key, because lua_next needs the key to find the
        // next pair. The loop writes to the objects and not to the table, since adding keys during
        // a traversal would make lua_next undefined.
        while (lua_next(L, -2) != 0) {
            if (auto* object = static_cast<Ref*>(lua_touserdata(L, -1)))
                object->_luaRefId = 0;
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

// Runs a route inside one protected call of the stack: what it pushes with
// the Lua API (and the collector those pushes may start) raises nothing into
// native code.
template <typename Route>
int engineRouteProtected(LuaStack* stack, Route route)
{
    if (!stack)
        return 0;
    // Stays 0 when the route raises an error before its result is assigned, so to the sender a
    // failed event looks the same as one that nobody handles.
    int ret = 0;
    stack->callProtected([&](lua_State*) { ret = route(); });
    return ret;
}

} // namespace

LuaEngine* LuaEngine::getInstance()
{
    if (!s_defaultEngine) {
        // Stored before init runs, so that anything reached from init that asks for the engine
        // gets this object instead of starting a second one.
        s_defaultEngine = new LuaEngine();
        s_defaultEngine->init();
    }
    return s_defaultEngine;
}

LuaEngine* LuaEngine::peekInstance()
{
    return s_defaultEngine;
}

// Returns the engine's stack only when that stack owns L, and null when there is no engine, no
// stack, or L belongs elsewhere. It goes through peekInstance, so asking the question does not
// create an engine.
LuaStack* LuaEngine::mainStackOf(lua_State* L)
{
    LuaEngine* engine = peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack && stack->ownsState(L) ? stack : nullptr;
}

LuaEngine::LuaEngine()
    : _stack(nullptr)
{
}

bool LuaEngine::init()
{
    kite::lua::rememberMainThread();
    _stack = LuaStack::create();
    if (!_stack)
        return false;
    // This is the engine's own reference, given back in the destructor. Without it the stack would
    // last only as long as someone else held it.
    _stack->retain();
    return true;
}

LuaEngine::~LuaEngine()
{
    // Nodes tell the script engine of their destruction; without one their
    // touch settings would outlive them.
    removeAllLuaTouchNodes();
    if (_stack) {
        // Has to come before the release: the list of pushed objects is read from the Lua state's
        // registry, which may be gone together with the stack.
        _stack->callProtected(forgetPushedObjects);
        _stack->release();
    }
    _stack = nullptr;
    // The objects die untold from now on: no entry may outlive them.
    kite::lua::LuaScriptHolds::clear();
    // The test keeps the destruction of a different engine object from unsetting the shared one.
    if (s_defaultEngine == this)
        s_defaultEngine = nullptr;
}

// Drops the scripts' holds on the object, then the stack's record of it, then its handlers in the
// manager. All of these are found through the object, so an entry left behind could be taken for
// one of a later object at the same address.
void LuaEngine::removeScriptObjectByObject(Ref* object)
{
    // Whatever state a script held the object from.
    kite::lua::LuaScriptHolds::forget(object);
    _stack->removeScriptObjectByObject(object);
    handlers()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptHandler(int handler)
{
    _stack->removeScriptHandler(handler);
}

void LuaEngine::removeTouchNodeEvent(Node* node)
{
    removeLuaTouchNode(node);
}

int LuaEngine::reallocateScriptHandler(int handler)
{
    // Leaves the stack as it found it: bindings (clone) call it in the middle
    // of their own call.
    return _stack->reallocateScriptHandler(handler);
}

// Whatever the run leaves on the Lua stack is cut off by going back to the saved top, and only the
// int result is returned. executeScriptFile and executeGlobalFunction do the same, so repeated
// calls from native code do not pile up values, and a binding's arguments below the saved top stay
// in place.
int LuaEngine::executeString(const char* codes)
{
    const int top = lua_gettop(_stack->getLuaState());
    int ret = _stack->executeString(codes);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

int LuaEngine::executeScriptFile(const char* filename)
{
    const int top = lua_gettop(_stack->getLuaState());
    int ret = _stack->executeScriptFile(filename);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

int LuaEngine::executeGlobalFunction(const char* functionName)
{
    const int top = lua_gettop(_stack->getLuaState());
    int ret = _stack->executeGlobalFunction(functionName);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

void LuaEngine::addSearchPath(const char* path)
{
    _stack->addSearchPath(path);
}

void LuaEngine::addLuaLoader(lua_CFunction func)
{
    _stack->addLuaLoader(func);
}

int LuaEngine::reload(const char* moduleFileName)
{
    return _stack->reload(moduleFileName);
}

// Calls no script function: node events reach scripts through sendEvent with kNodeEvent, where the
// handler is looked up by the node. The menu, call-func, layer and accelerometer entries below
// also just return 0, while the notification and schedule ones do call a handler.
int LuaEngine::executeNodeEvent(Node*, int)
{
    return 0;
}

int LuaEngine::executeMenuItemEvent(Ref*)
{
    return 0;
}

// The handler id comes from the notification center and not from ScriptHandlerMgr; 0 means that no
// script function observes this name. The function gets the name as its one argument, so a single
// function can serve several notifications.
int LuaEngine::executeNotificationEvent(__NotificationCenter* notificationCenter, const char* name)
{
    if (!notificationCenter || !name)
        return 0;
    int handler = notificationCenter->getObserverHandlerByName(name);
    if (!handler)
        return 0;
    return engineRouteProtected(_stack, [&] {
        _stack->pushString(name);
        return _stack->executeFunctionByHandler(handler, 1);
    });
}

int LuaEngine::executeCallFuncActionEvent(Ref*, Ref*)
{
    return 0;
}

// For callers that already have the handler id: no object is looked up and the node is not used.
// It opens its own protected call because it is entered directly; handleScheduler does the same
// work for events that come through sendEvent.
int LuaEngine::executeSchedule(int handler, float dt, Node*)
{
    if (!handler)
        return 0;
    return engineRouteProtected(_stack, [&] {
        _stack->pushFloat(dt);
        return _stack->executeFunctionByHandler(handler, 1);
    });
}

int LuaEngine::executeLayerTouchesEvent(Ref*, int, void*)
{
    return 0;
}

int LuaEngine::executeLayerTouchEvent(Ref*, int, Touch*)
{
    return 0;
}

int LuaEngine::executeLayerKeypadEvent(Ref*, int)
{
    return 0;
}

int LuaEngine::executeAccelerometerEvent(Ref*, void*)
{
    return 0;
}

int LuaEngine::executeEvent(int handler, const char* eventName, Ref* object, const char* typeName)
{
    return engineRouteProtected(_stack, [&] {
        _stack->pushString(eventName);
        if (object)
            _stack->pushObject(object, typeName ? typeName : "kt.Ref");
        // The count must equal the number of values pushed above: 1 for the name alone, 2 when
        // there is an object. A wrong count would make the call take the wrong stack slot for the
        // function or its arguments.
        return _stack->executeFunctionByHandler(handler, object ? 2 : 1);
    });
}

bool LuaEngine::handleAssert(const char* msg)
{
    // Inside a call this raises a Lua error; outside one it pushes nothing.
    return _stack->handleAssert(msg);
}

// Asks the script's global __onParseConfig, passing the type as a number and then the text, and
// returns true only when the call's result is nonzero. When that global is not a function the
// answer is false.
bool LuaEngine::parseConfig(ConfigType type, const std::string& text)
{
    return engineRouteProtected(_stack, [&] {
               lua_State* L = _stack->getLuaState();
               lua_getglobal(L, "__onParseConfig");
               if (!lua_isfunction(L, -1)) {
                   // lua_getglobal pushes a value even when the name is undefined (nil), so it has
                   // to be taken off before leaving.
                   lua_pop(L, 1);
                   return 0;
               }
               _stack->pushInt(static_cast<int>(type));
               _stack->pushString(text.c_str(), static_cast<int>(text.size()));
               return _stack->executeFunction(2);
           })
        != 0;
}

int LuaEngine::sendEvent(ScriptEvent* evt)
{
    if (!evt)
        return 0;
    return engineRouteProtected(_stack, [&] { return routeScriptEvent(evt); });
}

int LuaEngine::routeScriptEvent(ScriptEvent* evt)
{
    // Each branch hands the untyped data to a method that casts it without a check, so a sender
    // must fill type and data as a matching pair: kTouchEvent needs a ScriptTouchData,
    // kTouchesEvent a ScriptTouchesData. A type not listed returns 0 with the data unread.
    switch (evt->type) {
    case kNodeEvent:
        return handleNodeEvent(evt->data);
    case kMenuClickedEvent:
        return handleMenuClickedEvent(evt->data);
    case kCallFuncEvent:
        return handleCallFuncActionEvent(evt->data);
    case kScheduleEvent:
        return handleScheduler(evt->data);
    case kTouchEvent:
        return handleTouchEvent(evt->data);
    case kTouchesEvent:
        return handleTouchesEvent(evt->data);
    case kKeypadEvent:
        return handleKeypadEvent(evt->data);
    case kAccelerometerEvent:
        return handleAccelerometerEvent(evt->data);
    case kControlEvent:
        return handleControlEvent(evt->data);
    case kCommonEvent:
        return handleCommonEvent(evt->data);
    default:
        return 0;
    }
}

// The value points to an int holding the lifecycle action, which becomes the name the script
// function receives as its one argument. The early returns, an unknown action included, happen
// before anything is pushed, so they have no stack to restore. The other handlers of sendEvent
// follow the same pattern of checking, looking up, pushing, calling and going back to the saved
// top.
int LuaEngine::handleNodeEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    int handler = handlerOf(basicData->nativeObject, ScriptHandlerMgr::HandlerType::NODE);
    if (!handler)
        return 0;
    int action = *static_cast<int*>(basicData->value);
    const char* name = nullptr;
    switch (action) {
    case kNodeOnEnter:
        name = "enter";
        break;
    case kNodeOnExit:
        name = "exit";
        break;
    case kNodeOnEnterTransitionDidFinish:
        name = "enterTransitionFinish";
        break;
    case kNodeOnExitTransitionDidStart:
        name = "exitTransitionStart";
        break;
    case kNodeOnCleanup:
        name = "cleanup";
        break;
    default:
        return 0;
    }
    keepUntilFrameEnd(static_cast<Node*>(basicData->nativeObject));
    _stack->pushString(name);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// The script function receives the item's tag first and the item second. The item is held until
// the frame's end because the function may well remove the menu it was clicked in.
int LuaEngine::handleMenuClickedEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject)
        return 0;
    int handler = handlerOf(basicData->nativeObject, ScriptHandlerMgr::HandlerType::MENU_CLICKED);
    if (!handler)
        return 0;
    auto* menuItem = static_cast<Node*>(basicData->nativeObject);
    keepUntilFrameEnd(menuItem);
    _stack->pushInt(menuItem->getTag());
    _stack->pushObject(menuItem, "kt.MenuItem");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// The handler belongs to the action in nativeObject, while the value is the node it runs on. The
// value may be null: the function is then called with no argument instead of one.
int LuaEngine::handleCallFuncActionEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject)
        return 0;
    int handler = handlerOf(basicData->nativeObject, ScriptHandlerMgr::HandlerType::CALLFUNC);
    if (!handler)
        return 0;
    auto* target = static_cast<Ref*>(basicData->value);
    if (target)
        _stack->pushObject(target, "kt.Node");
    int ret = _stack->executeFunctionByHandler(handler, target ? 1 : 0);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// The handler id travels in the event, so nothing is looked up in ScriptHandlerMgr; an id of 0
// means there is nothing to call.
int LuaEngine::handleScheduler(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* schedulerInfo = static_cast<ScriptScheduleData*>(data);
    if (!schedulerInfo || !schedulerInfo->handler)
        return 0;
    _stack->pushFloat(schedulerInfo->elapsed);
    int ret = _stack->executeFunctionByHandler(schedulerInfo->handler, 1);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

int LuaEngine::handleKeypadEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* keypadData = static_cast<ScriptKeypadData*>(data);
    if (!keypadData || !keypadData->nativeObject)
        return 0;
    int handler = handlerOf(keypadData->nativeObject, ScriptHandlerMgr::HandlerType::KEYPAD);
    if (!handler)
        return 0;
    // Only the back and menu keys are reported. Any other key code returns 0 before a push, even
    // when the object has a keypad handler.
    switch (keypadData->keyCode) {
    case kKeypadBack:
        _stack->pushString("backClicked");
        break;
    case kKeypadMenu:
        _stack->pushString("menuClicked");
        break;
    default:
        return 0;
    }
    int ret = _stack->executeFunctionByHandler(handler, 1);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// Passes x, y, z and the timestamp as four separate arguments, each narrowed to float, with no
// event object among them.
int LuaEngine::handleAccelerometerEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    int handler = handlerOf(basicData->nativeObject, ScriptHandlerMgr::HandlerType::ACCELEROMETER);
    if (!handler)
        return 0;
    auto* accelerationValue = static_cast<Acceleration*>(basicData->value);
    _stack->pushFloat(static_cast<float>(accelerationValue->x));
    _stack->pushFloat(static_cast<float>(accelerationValue->y));
    _stack->pushFloat(static_cast<float>(accelerationValue->z));
    _stack->pushFloat(static_cast<float>(accelerationValue->timestamp));
    int ret = _stack->executeFunctionByHandler(handler, 4);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// The sender supplies the handler id, the event name and, if it likes, a source object. Without a
// source the function gets 1 argument, with one it gets 2. An empty class name is replaced by
// kt.Ref, so the source is still pushed under a type.
int LuaEngine::handleCommonEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* commonInfo = static_cast<ScriptCommonData*>(data);
    if (!commonInfo || commonInfo->handler == 0)
        return 0;
    _stack->pushString(commonInfo->eventName);
    if (commonInfo->eventSource) {
        const char* className = commonInfo->eventSourceClassName[0] ? commonInfo->eventSourceClassName : "kt.Ref";
        _stack->pushObject(commonInfo->eventSource, className);
    }
    int ret = _stack->executeFunctionByHandler(commonInfo->handler, commonInfo->eventSource ? 2 : 1);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// Uses the same TOUCHES handler type as handleTouchesEvent, so one registered function can be
// called in two shapes: phase, x, y from here, or phase and a table from there. The position is
// converted from view to GL coordinates before it is passed.
int LuaEngine::handleTouchEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* touchData = static_cast<ScriptTouchData*>(data);
    if (!touchData || !touchData->nativeObject || !touchData->touch)
        return 0;
    int handler = handlerOf(touchData->nativeObject, ScriptHandlerMgr::HandlerType::TOUCHES);
    if (!handler)
        return 0;
    if (touchData->phase < kTouchBegan || touchData->phase > kTouchCancelled)
        return 0;
    _stack->pushString(kTouchPhaseNames[touchData->phase]);
    Vec2 pt = Director::getInstance()->convertToGL(touchData->touch->getLocationInView());
    _stack->pushFloat(pt.x);
    _stack->pushFloat(pt.y);
    int ret = _stack->executeFunctionByHandler(handler, 3);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

int LuaEngine::handleTouchesEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* touchesData = static_cast<ScriptTouchesData*>(data);
    if (!touchesData || !touchesData->nativeObject || !touchesData->touches || touchesData->touches->empty())
        return 0;
    int handler = handlerOf(touchesData->nativeObject, ScriptHandlerMgr::HandlerType::TOUCHES);
    if (!handler)
        return 0;
    if (touchesData->phase < kTouchBegan || touchesData->phase > kTouchCancelled)
        return 0;
    lua_State* L = _stack->getLuaState();
    _stack->pushString(kTouchPhaseNames[touchesData->phase]);
    // The touches go into one flat list of x, y and id, in that order. Two touches at (10, 20)
    // with id 0 and (30, 40) with id 1 give {10, 20, 0, 30, 40, 1}, so the script has to step
    // through it by three.
    lua_newtable(L);
    int i = 1;
    Director* director = Director::getInstance();
    for (Touch* touch : *touchesData->touches) {
        // A null entry is passed over without moving i, which keeps the list free of holes and its
        // groups of three aligned.
        if (!touch)
            continue;
        Vec2 pt = director->convertToGL(touch->getLocationInView());
        lua_pushnumber(L, pt.x);
        lua_rawseti(L, -2, i++);
        lua_pushnumber(L, pt.y);
        lua_rawseti(L, -2, i++);
        lua_pushinteger(L, touch->getID());
        lua_rawseti(L, -2, i++);
    }
    int ret = _stack->executeFunctionByHandler(handler, 2);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

int LuaEngine::handleControlEvent(void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    int controlEvents = *static_cast<int*>(basicData->value);
    int ret = 0;
    // Bit i of the mask belongs to the handler type CONTROL_TOUCH_DOWN + i, so the nine control
    // types must stay consecutive and in bit order. A mask of 5 has bits 0 and 2 set and calls the
    // handlers at offsets 0 and 2; both receive the whole mask 5, not their own bit.
    for (int i = 0; i < 9; i++) {
        if ((controlEvents & (1 << i)) == 0)
            continue;
        int type = static_cast<int>(ScriptHandlerMgr::HandlerType::CONTROL_TOUCH_DOWN) + i;
        // Looked up anew in each round, since the function called in an earlier round may have
        // removed this handler.
        int handler = handlerOf(basicData->nativeObject, typeAt(type));
        if (!handler)
            continue;
        _stack->pushObject(static_cast<Ref*>(basicData->nativeObject), "kt.Ref");
        _stack->pushInt(controlEvents);
        // Each call overwrites ret, so the sender sees the result of the last handler that ran, or
        // 0 when none did.
        ret = _stack->executeFunctionByHandler(handler, 2);
        lua_settop(_stack->getLuaState(), top);
    }
    return ret;
}

// Entry for events sent with a handler type instead of a ScriptEvent; the type both selects the
// method and serves as the lookup key for the script function. As in sendEvent, the data must be
// the struct that belongs to the type.
int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    return engineRouteProtected(_stack, [&] { return routeHandlerEvent(type, data); });
}

int LuaEngine::routeHandlerEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    int value = static_cast<int>(type);
    switch (type) {
    case ScriptHandlerMgr::HandlerType::SCROLLVIEW_SCROLL:
    case ScriptHandlerMgr::HandlerType::SCROLLVIEW_ZOOM:
    case ScriptHandlerMgr::HandlerType::TABLECELL_TOUCHED:
    case ScriptHandlerMgr::HandlerType::TABLECELL_HIGHLIGHT:
    case ScriptHandlerMgr::HandlerType::TABLECELL_UNHIGHLIGHT:
    case ScriptHandlerMgr::HandlerType::TABLECELL_WILL_RECYCLE:
        return handleTableViewEvent(type, data);
    case ScriptHandlerMgr::HandlerType::ASSETSMANAGER_PROGRESS:
    case ScriptHandlerMgr::HandlerType::ASSETSMANAGER_SUCCESS:
    case ScriptHandlerMgr::HandlerType::ASSETSMANAGER_ERROR:
        return handleAssetsManagerEvent(type, data);
    case ScriptHandlerMgr::HandlerType::ARMATURE_EVENT:
        return handleArmatureWrapper(type, data);
    case ScriptHandlerMgr::HandlerType::EVENT_ACC:
        return handleEventAcc(data);
    case ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM:
        return handleEventCustom(data);
    case ScriptHandlerMgr::HandlerType::EVENT_KEYBOARD_PRESSED:
    case ScriptHandlerMgr::HandlerType::EVENT_KEYBOARD_RELEASED:
        return handleEventKeyboard(type, data);
    default:
        break;
    }
    // The three range checks need the types between each pair of bounds to be consecutive. A new
    // type inserted inside a range would be sent to that range's method and its data cast to the
    // wrong struct.
    if (value >= static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_TOUCH_BEGAN) && value <= static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_TOUCH_CANCELLED))
        return handleEventTouch(type, data);
    if (value >= static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_TOUCHES_BEGAN) && value <= static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_TOUCHES_CANCELLED))
        return handleEventTouches(type, data);
    if (value >= static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_MOUSE_DOWN) && value <= static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_MOUSE_SCROLL))
        return handleEventMouse(type, data);
    return 0;
}

// Used when the engine needs an answer from the script, such as a cell or its size: func is passed
// to the stack along with the number of results to expect. Types other than these three return 0
// without running a script function.
int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& func)
{
    switch (type) {
    case ScriptHandlerMgr::HandlerType::TABLECELL_SIZE_FOR_INDEX:
    case ScriptHandlerMgr::HandlerType::TABLECELL_AT_INDEX:
    case ScriptHandlerMgr::HandlerType::TABLEVIEW_NUMS_OF_CELLS:
        return engineRouteProtected(_stack, [&] { return handleTableViewEvent(type, data, numResults, func); });
    default:
        return 0;
    }
}

int LuaEngine::handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* eventData = static_cast<ScriptObjectData*>(data);
    if (!eventData || !eventData->nativeObject || !eventData->value)
        return 0;
    int handler = handlerOf(eventData->nativeObject, type);
    if (!handler)
        return 0;
    auto* object = static_cast<Ref*>(eventData->nativeObject);
    int numArgs = 1;
    _stack->pushObject(object, "kt.TableView");
    // Scroll and zoom send the table view alone, while the cell events add the cell as a second
    // argument. The check above refuses a null value for scroll and zoom too, although only the
    // cell events read it, so the sender has to set it in each case.
    if (type != ScriptHandlerMgr::HandlerType::SCROLLVIEW_SCROLL && type != ScriptHandlerMgr::HandlerType::SCROLLVIEW_ZOOM) {
        auto* tableData = static_cast<LuaTableViewEventData*>(eventData->value);
        if (!tableData->value) {
            // The table view is already on the Lua stack at this point, so this early return must
            // take it off again; the returns above it come before the first push.
            lua_settop(_stack->getLuaState(), top);
            return 0;
        }
        _stack->pushObject(static_cast<Ref*>(tableData->value), "kt.TableViewCell");
        numArgs = 2;
    }
    int ret = _stack->executeFunctionByHandler(handler, numArgs);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

int LuaEngine::handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                                    const std::function<void(lua_State*, int)>& func)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* eventData = static_cast<ScriptObjectData*>(data);
    // numResults only has to be at least 1. The count really requested is fixed by the type
    // further down: 2 for a cell's size, 1 for a cell or for the number of cells.
    if (!eventData || !eventData->nativeObject || numResults < 1)
        return 0;
    int handler = handlerOf(eventData->nativeObject, type);
    if (!handler)
        return 0;
    auto* object = static_cast<Ref*>(eventData->nativeObject);
    int ret = 0;
    switch (type) {
    case ScriptHandlerMgr::HandlerType::TABLECELL_SIZE_FOR_INDEX:
    case ScriptHandlerMgr::HandlerType::TABLECELL_AT_INDEX: {
        auto* tableData = static_cast<LuaTableViewEventData*>(eventData->value);
        if (!tableData || !tableData->value)
            return 0;
        _stack->pushObject(object, "kt.TableView");
        // The value points to an ssize_t index, which goes to the script as stored, without a
        // shift to Lua's habit of counting from 1.
        _stack->pushLong(static_cast<long>(*static_cast<ssize_t*>(tableData->value)));
        int results = type == ScriptHandlerMgr::HandlerType::TABLECELL_SIZE_FOR_INDEX ? 2 : 1;
        ret = _stack->executeFunction(handler, 2, results, func);
        break;
    }
    // The number of cells concerns the view as a whole, so the value is not read here and may be
    // null.
    case ScriptHandlerMgr::HandlerType::TABLEVIEW_NUMS_OF_CELLS:
        _stack->pushObject(object, "kt.TableView");
        ret = _stack->executeFunction(handler, 1, 1, func);
        break;
    default:
        break;
    }
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// A success calls its handler with no argument, and value may then be null. Progress and error
// pass on the int that value points to, so for them a null value ends the event before any push.
int LuaEngine::handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* eventData = static_cast<ScriptObjectData*>(data);
    if (!eventData || !eventData->nativeObject)
        return 0;
    int handler = handlerOf(eventData->nativeObject, type);
    if (!handler)
        return 0;
    int numArgs = 0;
    if (type != ScriptHandlerMgr::HandlerType::ASSETSMANAGER_SUCCESS) {
        if (!eventData->value)
            return 0;
        _stack->pushInt(*static_cast<int*>(eventData->value));
        numArgs = 1;
    }
    int ret = _stack->executeFunctionByHandler(handler, numArgs);
    lua_settop(_stack->getLuaState(), top);
    return ret;
}

// eventType says what eventData points to: 0 a movement, 1 a frame event, 2 a plain float. The
// cast relies on it, so the two must be set together. The result is 0 on each path, which means
// that what the script function returns does not reach the sender.
int LuaEngine::handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data)
{
    const int top = lua_gettop(_stack->getLuaState());
    auto* eventData = static_cast<ScriptObjectData*>(data);
    if (!eventData || !eventData->nativeObject || !eventData->value)
        return 0;
    auto* wrapper = static_cast<LuaArmatureWrapperEventData*>(eventData->value);
    int handler = handlerOf(eventData->nativeObject, type);
    if (!handler || !wrapper->eventData)
        return 0;
    switch (wrapper->eventType) {
    case 0: {
        auto* movement = static_cast<LuaArmatureMovementEventData*>(wrapper->eventData);
        _stack->pushObject(static_cast<Ref*>(movement->objTarget), "kts.Armature");
        _stack->pushInt(movement->movementType);
        _stack->pushString(movement->movementID.c_str());
        _stack->executeFunctionByHandler(handler, 3);
        break;
    }
    case 1: {
        auto* frame = static_cast<LuaArmatureFrameEventData*>(wrapper->eventData);
        _stack->pushObject(static_cast<Ref*>(frame->objTarget), "kts.Bone");
        _stack->pushString(frame->frameEventName.c_str());
        _stack->pushInt(frame->originFrameIndex);
        _stack->pushInt(frame->currentFrameIndex);
        _stack->executeFunctionByHandler(handler, 4);
        break;
    }
    case 2:
        _stack->pushFloat(*static_cast<float*>(wrapper->eventData));
        _stack->executeFunctionByHandler(handler, 1);
        break;
    default:
        break;
    }
    lua_settop(_stack->getLuaState(), top);
    return 0;
}

// Serves listeners, under a handler type of its own: the event comes first and the four readings
// follow, which makes five arguments. The readings skip the cast to float that
// handleAccelerometerEvent applies.
int LuaEngine::handleEventAcc(void* data)
{
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    auto* accData = static_cast<LuaEventAccelerationData*>(basicData->value);
    if (!accData->acc || !accData->event)
        return 0;
    int handler = handlerOf(basicData->nativeObject, ScriptHandlerMgr::HandlerType::EVENT_ACC);
    if (!handler)
        return 0;
    lua_State* L = _stack->getLuaState();
    auto* acc = static_cast<Acceleration*>(accData->acc);
    _stack->pushObject(accData->event, "kt.Event");
    lua_pushnumber(L, acc->x);
    lua_pushnumber(L, acc->y);
    lua_pushnumber(L, acc->z);
    lua_pushnumber(L, acc->timestamp);
    return _stack->executeFunctionByHandler(handler, 5);
}

// Here the value is the custom event object itself, not a struct that wraps it as in the other
// listener events.
int LuaEngine::handleEventCustom(void* data)
{
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    int handler = handlerOf(basicData->nativeObject, ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM);
    if (!handler)
        return 0;
    _stack->pushObject(static_cast<Ref*>(basicData->value), "kt.EventCustom");
    return _stack->executeFunctionByHandler(handler, 1);
}

// Pressed and released share this method, and type decides which function runs. The script is not
// told which of the two it was, so it has to register a function for each one it wants; the key
// code comes before the event.
int LuaEngine::handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    auto* keyboardData = static_cast<LuaEventKeyboarData*>(basicData->value);
    if (!keyboardData->event)
        return 0;
    int handler = handlerOf(basicData->nativeObject, type);
    if (!handler)
        return 0;
    _stack->pushInt(keyboardData->keyCode);
    _stack->pushObject(keyboardData->event, "kt.Event");
    return _stack->executeFunctionByHandler(handler, 2);
}

// The phase is not among the arguments: began, moved, ended and cancelled are separate handler
// types, and a phase without a function returns 0. Both the touch and the event must be present,
// as both are pushed.
int LuaEngine::handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    auto* touchData = static_cast<LuaEventTouchData*>(basicData->value);
    if (!touchData->touch || !touchData->event)
        return 0;
    int handler = handlerOf(basicData->nativeObject, type);
    if (!handler)
        return 0;
    _stack->pushObject(touchData->touch, "kt.Touch");
    _stack->pushObject(touchData->event, "kt.Event");
    return _stack->executeFunctionByHandler(handler, 2);
}

int LuaEngine::handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    auto* touchesData = static_cast<LuaEventTouchesData*>(basicData->value);
    if (touchesData->touches.empty() || !touchesData->event)
        return 0;
    int handler = handlerOf(basicData->nativeObject, type);
    if (!handler)
        return 0;
    lua::pushObjectList<Touch>(_stack->getLuaState(), touchesData->touches, "kt.Touch");
    _stack->pushObject(touchesData->event, "kt.Event");
    // The count is 2 because the whole list of touches is passed as one argument, however many
    // touches it holds. An empty list was refused above, so the function can rely on at least one
    // entry.
    return _stack->executeFunctionByHandler(handler, 2);
}

// The event is the one argument, and the mouse action is known only by which handler type the
// function was registered under, as with the keyboard and touch events.
int LuaEngine::handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* basicData = static_cast<ScriptObjectData*>(data);
    if (!basicData || !basicData->nativeObject || !basicData->value)
        return 0;
    auto* mouseData = static_cast<LuaEventMouseData*>(basicData->value);
    if (!mouseData->event)
        return 0;
    int handler = handlerOf(basicData->nativeObject, type);
    if (!handler)
        return 0;
    _stack->pushObject(mouseData->event, "kt.Event");
    return _stack->executeFunctionByHandler(handler, 1);
}

} // namespace kite
