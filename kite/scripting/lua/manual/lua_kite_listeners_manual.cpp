// Script event listeners: creation, Lua handlers per callback, and clones.
// A listener's Lua functions live in the handler registry under the listener
// and a handler type; its native callbacks hold only the listener and the
// type and ask the Lua engine to look the function up at each event.
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerMouse.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaEventData.h"
#include "kite/scripting/lua/events/LuaEventListenerAcceleration.h"
#include "kite/scripting/lua/events/LuaEventListenerCustom.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <string>
#include <vector>

namespace kite {
namespace lua {

namespace {

using HT = ScriptHandlerMgr::HandlerType;

// The result is whatever the engine's handleEvent returns, and 0 when there is no engine. Only the
// touch-began callback makes use of it; the others drop it.
int forwardToScript(EventListener* listener, HT type, void* value)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return 0;
    // The data object and the value it points to are locals, here and in the calling callback, so
    // they are good only until handleEvent returns. Nothing reached from it may keep either
    // pointer.
    ScriptObjectData data(listener, value);
    return engine->handleEvent(type, &data);
}

// Each setter gives the listener's callback of the type a forwarding one and
// answers false for a type the class does not have.

bool setKeyboardForwarding(EventListenerKeyboard* listener, HT type)
{
    // The callback outlives this call, so it captures the listener and type by copy. The listener
    // is a plain pointer to the very object that holds the callback; a counted reference here
    // would make the listener keep itself alive.
    auto forward = [listener, type](EventKeyboard::KeyCode keyCode, Event* event) {
        LuaEventKeyboarData value = {static_cast<int>(keyCode), event};
        forwardToScript(listener, type, &value);
    };
    // Only a matching case assigns anything, so a refused type leaves the listener's callbacks
    // exactly as they were. Setting a type again replaces the earlier callback with an equal one.
    switch (type) {
    case HT::EVENT_KEYBOARD_PRESSED:
        listener->onKeyPressed = forward;
        return true;
    case HT::EVENT_KEYBOARD_RELEASED:
        listener->onKeyReleased = forward;
        return true;
    default:
        return false;
    }
}

bool setTouchOneByOneForwarding(EventListenerTouchOneByOne* listener, HT type)
{
    // Unlike the forwarding callbacks of the other classes, this one returns the engine's answer,
    // because the began case needs it.
    auto forward = [listener, type](Touch* touch, Event* event) {
        LuaEventTouchData value = {touch, event};
        return forwardToScript(listener, type, &value);
    };
    switch (type) {
    // With no engine forwardToScript gives 0, so the touch is not claimed; a result of 1 claims
    // it.
    case HT::EVENT_TOUCH_BEGAN:
        // A non-zero result (true) claims the touch.
        listener->onTouchBegan = [forward](Touch* touch, Event* event) { return forward(touch, event) != 0; };
        return true;
    case HT::EVENT_TOUCH_MOVED:
        listener->onTouchMoved = [forward](Touch* touch, Event* event) { forward(touch, event); };
        return true;
    case HT::EVENT_TOUCH_ENDED:
        listener->onTouchEnded = [forward](Touch* touch, Event* event) { forward(touch, event); };
        return true;
    case HT::EVENT_TOUCH_CANCELLED:
        listener->onTouchCancelled = [forward](Touch* touch, Event* event) { forward(touch, event); };
        return true;
    default:
        return false;
    }
}

bool setTouchAllAtOnceForwarding(EventListenerTouchAllAtOnce* listener, HT type)
{
    // The whole vector goes to Lua as one value, so an event with three touches makes one engine
    // call, not three.
    auto forward = [listener, type](const std::vector<Touch*>& touches, Event* event) {
        LuaEventTouchesData value = {touches, event};
        forwardToScript(listener, type, &value);
    };
    // These are the plural TOUCHES types. A singular type such as EVENT_TOUCH_BEGAN belongs to the
    // one-by-one class and ends in the default case.
    switch (type) {
    case HT::EVENT_TOUCHES_BEGAN:
        listener->onTouchesBegan = forward;
        return true;
    case HT::EVENT_TOUCHES_MOVED:
        listener->onTouchesMoved = forward;
        return true;
    case HT::EVENT_TOUCHES_ENDED:
        listener->onTouchesEnded = forward;
        return true;
    case HT::EVENT_TOUCHES_CANCELLED:
        listener->onTouchesCancelled = forward;
        return true;
    default:
        return false;
    }
}

bool setMouseForwarding(EventListenerMouse* listener, HT type)
{
    // Down, up, move and scroll carry nothing but the event itself, so one callback serves all
    // four and differs only in the captured type.
    auto forward = [listener, type](Event* event) {
        LuaEventMouseData value = {event};
        forwardToScript(listener, type, &value);
    };
    switch (type) {
    case HT::EVENT_MOUSE_DOWN:
        listener->onMouseDown = forward;
        return true;
    case HT::EVENT_MOUSE_UP:
        listener->onMouseUp = forward;
        return true;
    case HT::EVENT_MOUSE_MOVE:
        listener->onMouseMove = forward;
        return true;
    case HT::EVENT_MOUSE_SCROLL:
        listener->onMouseScroll = forward;
        return true;
    default:
        return false;
    }
}

// Gives the clone its own id for the source's function of the type, and the
// forwarding callback. Nothing when either listener is null or the source
// has no function for the type.
template <class Listener>
void cloneHandler(Listener* source, Listener* clone, HT type, bool (*setForwarding)(Listener*, HT))
{
    if (!source || !clone)
        return;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // A handler of 0 means the source has no Lua function for this type. The clone's callback then
    // stays as create left it, so no event is forwarded for nothing.
    int handler = handlers->getObjectHandler(source, type);
    LuaEngine* engine = LuaEngine::peekInstance();
    if (handler == 0 || !engine)
        return;
    // The clone must not be stored under the source's id: two registry entries would then share
    // one id, and the life of one listener's function would hang on the other's.
    int copy = engine->reallocateScriptHandler(handler);
    // When no new id can be had, this type is left out of the clone without an error. The caller
    // is not told and goes on with the next type.
    if (copy <= 0)
        return;
    // The registry entry is made before the callback, so a callback in place always has a function
    // to look up. The setter's answer can be ignored because the types come from the kind's own
    // list, and each of those is one its setter accepts.
    handlers->addObjectHandler(clone, copy, type);
    setForwarding(clone, type);
}

// ListenerKind::cloneType takes three arguments and cloneHandler four. This function and its three
// siblings fix the fourth, pairing each class with its own setter.
void cloneKeyboardHandler(EventListenerKeyboard* source, EventListenerKeyboard* clone, HT type)
{
    cloneHandler(source, clone, type, setKeyboardForwarding);
}

void cloneTouchOneByOneHandler(EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* clone, HT type)
{
    cloneHandler(source, clone, type, setTouchOneByOneForwarding);
}

void cloneTouchAllAtOnceHandler(EventListenerTouchAllAtOnce* source, EventListenerTouchAllAtOnce* clone, HT type)
{
    cloneHandler(source, clone, type, setTouchAllAtOnceForwarding);
}

void cloneMouseHandler(EventListenerMouse* source, EventListenerMouse* clone, HT type)
{
    cloneHandler(source, clone, type, setMouseForwarding);
}

// The handler type argument: a number truncated to an integer. A value
// outside the int range is no type of any class (-1).
HT handlerTypeAt(lua_State* L, int index)
{
    // A missing argument reads as 0 through the default, and a value that is not a number also
    // reads as 0. Whether 0 is accepted is then up to the setter of the class.
    double value = tolua_tonumber(L, index, 0);
    // The test is written as a negated range so that NaN, which fails every comparison, is refused
    // too. The bounds are open and one beyond the int range because truncation comes later:
    // 2147483647.9 passes and becomes 2147483647, while 2147483648.0 is refused. Converting a
    // double outside the range to int would be undefined behaviour.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return static_cast<HT>(-1);
    return static_cast<HT>(static_cast<int>(value));
}

// What one listener class gives the shared functions below.
template <class Listener>
struct ListenerKind
{
    // Used both to check the receiver and to name the type of the object pushed to Lua, so a clone
    // can itself be the receiver of further calls.
    const char* luaType;
    const char* createName; // message names
    const char* registerName;
    const char* cloneName;
    const char* registerBinding; // C function names, for the receiver error
    const char* cloneBinding;
    // Returns false for a type the class does not serve; registerListenerHandler relies on that
    // answer to refuse the type before it stores anything.
    bool (*setForwarding)(Listener*, HT);
    void (*cloneType)(Listener*, Listener*, HT);
    // Points to a constant array that the kind does not own. Each entry must be a type
    // setForwarding accepts.
    const HT* cloneOrder; // the types copied by clone, in order
    // Must equal the length of cloneOrder, and is written by hand. Too large a count reads past
    // the array; too small a one silently leaves handlers out of clones.
    int cloneCount;
    // Called once, after the handlers are copied and before the clone reaches Lua, for settings
    // that are not handlers.
    void (*finishClone)(Listener* source, Listener* clone); // or null
};

template <class Listener>
int createListener(lua_State* L, const ListenerKind<Listener>& kind)
{
    // Slot 1 holds the class table that a colon call passes, so it is not counted.
    // kt.EventListenerMouse:create() has a top of 1 and gives argc 0; the same call with a dot has
    // a top of 0, gives -1 and is refused.
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, kind.createName, argc, 0);
    Listener* listener = Listener::create();
    // No result is pushed, so the script reads nil.
    if (!listener)
        return 0;
    object_to_luaval<Listener>(L, kind.luaType, listener);
    return 1;
}

// Stack layout: 1 the listener, 2 the function, 3 the handler type. The call returns nothing to
// Lua, and a type the class does not have is ignored without an error, so a script cannot tell
// from the result whether its function was taken.
template <class Listener>
int registerListenerHandler(lua_State* L, const ListenerKind<Listener>& kind)
{
    // The receiver: an object of the class or of a class derived from it, alive.
    Listener* listener = nullptr;
    tolua_Error err;
    // The order matters: the pointer is fetched and cast only once the type check has passed,
    // since the static_cast from an untyped pointer checks nothing itself. A null pointer counts
    // as a bad receiver.
    if (!tolua_isusertype(L, 1, kind.luaType, 0, &err)
        || !(listener = static_cast<Listener*>(tolua_tousertype(L, 1, nullptr))))
        return invalidArguments(L, kind.registerBinding);
    // The count is looked at after the receiver, so a call that has both wrong reports the
    // receiver.
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, kind.registerName, argc, 2);
    HT type = handlerTypeAt(L, 3);
    // The type is checked before the function is stored: an id taken for a
    // type of another class would keep the function for ever.
    if (!kind.setForwarding(listener, type))
        return 0;
    // Only this integer id is kept on the native side. The function itself stays in Lua, held by
    // the reference taken here.
    int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, type);
    return 0;
}

// The clone is a fresh listener from create, not a copy of the object. It gets the Lua handlers
// and what finishClone carries over; a callback that native code set on the source is not taken
// along.
template <class Listener>
int cloneListener(lua_State* L, const ListenerKind<Listener>& kind)
{
    tolua_Error err;
    Listener* source = nullptr;
    if (!tolua_isusertype(L, 1, kind.luaType, 0, &err)
        || !(source = static_cast<Listener*>(tolua_tousertype(L, 1, nullptr))))
        return invalidArguments(L, kind.cloneBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, kind.cloneName, argc, 0);
    Listener* clone = Listener::create();
    if (!clone)
        return 0;
    // The types are independent: one without a function, or one that fails to copy, does not stop
    // those after it.
    for (int i = 0; i < kind.cloneCount; ++i)
        kind.cloneType(source, clone, kind.cloneOrder[i]);
    if (kind.finishClone)
        kind.finishClone(source, clone);
    // A source of a derived class passes the receiver check, but its clone is made by
    // Listener::create and pushed as the kind's own type, so the derived part is lost.
    object_to_luaval<Listener>(L, kind.luaType, clone);
    return 1;
}

// The length of this array is repeated as cloneCount in kKeyboard; adding a type means changing
// both, and the setter's switch as well.
const HT kKeyboardTypes[] = {HT::EVENT_KEYBOARD_PRESSED, HT::EVENT_KEYBOARD_RELEASED};
const HT kTouchOneByOneTypes[] = {HT::EVENT_TOUCH_BEGAN, HT::EVENT_TOUCH_MOVED, HT::EVENT_TOUCH_ENDED,
                                  HT::EVENT_TOUCH_CANCELLED};
const HT kTouchAllAtOnceTypes[] = {HT::EVENT_TOUCHES_BEGAN, HT::EVENT_TOUCHES_MOVED, HT::EVENT_TOUCHES_ENDED,
                                   HT::EVENT_TOUCHES_CANCELLED};
// The order here differs from the setter's switch, which does no harm: it only decides the order
// in which the clone's new ids are taken.
const HT kMouseTypes[] = {HT::EVENT_MOUSE_DOWN, HT::EVENT_MOUSE_MOVE, HT::EVENT_MOUSE_SCROLL, HT::EVENT_MOUSE_UP};

// The clone swallows when its source does.
void copySwallowing(EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* clone)
{
    // Runs even when no handler was copied. Without it the clone would have the setting create
    // gives, and touches could reach listeners the source would have kept them from.
    clone->setSwallowTouches(source->isSwallowTouches());
}

// The fields are filled by position, so the order must follow ListenerKind exactly. The first six
// are all strings, and swapping two of them would still compile.
const ListenerKind<EventListenerKeyboard> kKeyboard = {
    "kt.EventListenerKeyboard",
    "kt.EventListenerKeyboard:create",
    "kt.EventListenerKeyboard:registerScriptHandler",
    "kt.EventListenerKeyboard:clone",
    "tolua_kite_EventListenerKeyboard_registerScriptHandler",
    "tolua_kite_EventListenerKeyboard_clone",
    setKeyboardForwarding,
    cloneKeyboardHandler,
    kKeyboardTypes,
    2,
    nullptr,
};

// The one kind with a finishClone step, as it is the only class here whose clone copies a setting
// besides its handlers.
const ListenerKind<EventListenerTouchOneByOne> kTouchOneByOne = {
    "kt.EventListenerTouchOneByOne",
    "kt.EventListenerTouchOneByOne:create",
    "kt.EventListenerTouchOneByOne:registerScriptHandler",
    "kt.EventListenerTouchOneByOne:clone",
    "tolua_kite_EventListenerTouchOneByOne_registerScriptHandler",
    "tolua_kite_EventListenerTouchOneByOne_clone",
    setTouchOneByOneForwarding,
    cloneTouchOneByOneHandler,
    kTouchOneByOneTypes,
    4,
    copySwallowing,
};

const ListenerKind<EventListenerTouchAllAtOnce> kTouchAllAtOnce = {
    "kt.EventListenerTouchAllAtOnce",
    "kt.EventListenerTouchAllAtOnce:create",
    "kt.EventListenerTouchAllAtOnce:registerScriptHandler",
    "kt.EventListenerTouchAllAtOnce:clone",
    "tolua_kite_EventListenerTouchAllAtOnce_registerScriptHandler",
    "tolua_kite_EventListenerTouchAllAtOnce_clone",
    setTouchAllAtOnceForwarding,
    cloneTouchAllAtOnceHandler,
    kTouchAllAtOnceTypes,
    4,
    nullptr,
};

const ListenerKind<EventListenerMouse> kMouse = {
    "kt.EventListenerMouse",
    "kt.EventListenerMouse:create",
    "kt.EventListenerMouse:registerScriptHandler",
    "kt.EventListenerMouse:clone",
    "tolua_kite_EventListenerMouse_registerScriptHandler",
    "tolua_kite_EventListenerMouse_clone",
    setMouseForwarding,
    cloneMouseHandler,
    kMouseTypes,
    4,
    nullptr,
};

// Lua calls a C function with the state alone, so each class needs its own small functions to
// supply its kind to the shared templates.
int tolua_kite_EventListenerKeyboard_create(lua_State* L)
{
    return createListener(L, kKeyboard);
}

int tolua_kite_EventListenerKeyboard_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler(L, kKeyboard);
}

int tolua_kite_EventListenerKeyboard_clone(lua_State* L)
{
    return cloneListener(L, kKeyboard);
}

int tolua_kite_EventListenerTouchOneByOne_create(lua_State* L)
{
    return createListener(L, kTouchOneByOne);
}

int tolua_kite_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler(L, kTouchOneByOne);
}

int tolua_kite_EventListenerTouchOneByOne_clone(lua_State* L)
{
    return cloneListener(L, kTouchOneByOne);
}

int tolua_kite_EventListenerTouchAllAtOnce_create(lua_State* L)
{
    return createListener(L, kTouchAllAtOnce);
}

int tolua_kite_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler(L, kTouchAllAtOnce);
}

int tolua_kite_EventListenerTouchAllAtOnce_clone(lua_State* L)
{
    return cloneListener(L, kTouchAllAtOnce);
}

int tolua_kite_EventListenerMouse_create(lua_State* L)
{
    return createListener(L, kMouse);
}

int tolua_kite_EventListenerMouse_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler(L, kMouse);
}

int tolua_kite_EventListenerMouse_clone(lua_State* L)
{
    return cloneListener(L, kMouse);
}

// create(eventName, function): the listener is not added to any dispatcher.
int tolua_kite_LuaEventListenerCustom_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, "kt.EventListenerCustom:create", argc, 2);
    // A value that is no string or number reads as the empty name.
    const char* name = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    // The name may point into the string in stack slot 2, which stays valid because that slot is
    // not popped during this function. A number is turned into text first, so 5 gives the name
    // "5".
    EventListenerCustom* listener = LuaEventListenerCustom::create(name);
    if (!listener)
        return 0;
    // The function is referenced only after the listener exists, so a failed creation leaves no
    // reference behind.
    int handler = toluafix_ref_function(L, 3, 0);
    // No callback is set here, in contrast to registerListenerHandler: only the registry entry is
    // made, under the type EVENT_CUSTIOM.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, HT::EVENT_CUSTIOM);
    // Pushed as the general custom listener type, not as a Lua-specific one, so scripts see the
    // same type name that addCustomEventListener gives them.
    object_to_luaval<EventListenerCustom>(L, "kt.EventListenerCustom", listener);
    return 1;
}

// create(function): the listener is not added to any dispatcher.
int tolua_kite_LuaEventListenerAcceleration_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, "kt.EventListenerAcceleration:create", argc,
                                            1);
    EventListenerAcceleration* listener = LuaEventListenerAcceleration::create();
    if (!listener)
        return 0;
    // The function is in slot 2, as there is no event name before it.
    int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, HT::EVENT_ACC);
    object_to_luaval<EventListenerAcceleration>(L, "kt.EventListenerAcceleration", listener);
    return 1;
}

} // namespace

// The class names given to setClassFunctions must match the luaType strings of the kinds above.
// The custom and acceleration classes get create alone, since their function is already supplied
// there.
void registerListenerFunctions(lua_State* L)
{
    // As in each of these arrays, the pair of null pointers marks the end, so new entries go
    // before it.
    static const luaL_Reg keyboard[] = {
        {"create", tolua_kite_EventListenerKeyboard_create},
        {"registerScriptHandler", tolua_kite_EventListenerKeyboard_registerScriptHandler},
        {"clone", tolua_kite_EventListenerKeyboard_clone},
        {nullptr, nullptr},
    };
    static const luaL_Reg touchOneByOne[] = {
        {"create", tolua_kite_EventListenerTouchOneByOne_create},
        {"registerScriptHandler", tolua_kite_EventListenerTouchOneByOne_registerScriptHandler},
        {"clone", tolua_kite_EventListenerTouchOneByOne_clone},
        {nullptr, nullptr},
    };
    static const luaL_Reg touchAllAtOnce[] = {
        {"create", tolua_kite_EventListenerTouchAllAtOnce_create},
        {"registerScriptHandler", tolua_kite_EventListenerTouchAllAtOnce_registerScriptHandler},
        {"clone", tolua_kite_EventListenerTouchAllAtOnce_clone},
        {nullptr, nullptr},
    };
    static const luaL_Reg mouse[] = {
        {"create", tolua_kite_EventListenerMouse_create},
        {"registerScriptHandler", tolua_kite_EventListenerMouse_registerScriptHandler},
        {"clone", tolua_kite_EventListenerMouse_clone},
        {nullptr, nullptr},
    };
    static const luaL_Reg custom[] = {
        {"create", tolua_kite_LuaEventListenerCustom_create},
        {nullptr, nullptr},
    };
    static const luaL_Reg acceleration[] = {
        {"create", tolua_kite_LuaEventListenerAcceleration_create},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.EventListenerKeyboard", keyboard);
    setClassFunctions(L, "kt.EventListenerTouchOneByOne", touchOneByOne);
    setClassFunctions(L, "kt.EventListenerTouchAllAtOnce", touchAllAtOnce);
    setClassFunctions(L, "kt.EventListenerMouse", mouse);
    setClassFunctions(L, "kt.EventListenerCustom", custom);
    setClassFunctions(L, "kt.EventListenerAcceleration", acceleration);
}

} // namespace lua
} // namespace kite

// addEventListenerWithFixedPriority of "kt.EventDispatcher", in the generated
// frame: priority 0 is the mark of scene-graph listeners, which need a node,
// and is refused like a failed conversion.
int lua_kite_EventDispatcher_addEventListenerWithFixedPriority(lua_State* L)
{
    // Each binding has its own cache, and each thread its own copy of it, so threads do not share
    // this state.
    static thread_local kite::lua::ReceiverCache receiver;
    kite::EventDispatcher* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "kt.EventDispatcher", receiver, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_EventDispatcher_addEventListenerWithFixedPriority");
    const int argc = lua_gettop(L) - 1;
    if (argc == 2) {
        {
            kite::EventListener* listener = nullptr;
            int priority = 0;
            // The conditions run left to right and stop at the first failure. The separate null
            // test is needed because the conversion can succeed without giving an object.
            // Priorities such as -1 and 1 pass; 0 ends in the invalid-arguments error below.
            if (luaval_to_object<kite::EventListener>(L, 2, "kt.EventListener", &listener) && listener
                && kite::lua::toInt32(L, 3, &priority, "kt.EventDispatcher:addEventListenerWithFixedPriority")
                && priority != 0) {
                cobj->addEventListenerWithFixedPriority(listener, priority);
                // Cutting the stack back to the receiver makes the dispatcher itself the result,
                // so a script can chain further calls on it.
                lua_settop(L, 1);
                return 1;
            }
        }
        return kite::lua::invalidArguments(L, "lua_kite_EventDispatcher_addEventListenerWithFixedPriority");
    }
    return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance,
                                             "kt.EventDispatcher:addEventListenerWithFixedPriority", argc, 2);
}

// addCustomEventListener(eventName, function) of "kt.EventDispatcher": the
// listener returned is registered (fixed priority 1, as the dispatcher's own
// addCustomEventListener does) and calls the function with each event of the
// name; a second argument that is no function leaves it with nothing to call.
int lua_kite_EventDispatcher_addCustomEventListener(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kBinding[] = "lua_kite_EventDispatcher_addCustomEventListener";
    kite::EventDispatcher* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "kt.EventDispatcher", receiver, &cobj))
        return kite::lua::invalidArguments(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance,
                                                 "kt.EventDispatcher:addCustomEventListener", argc, 2);
    // Records the outcome so that the error is reported only after the block has closed. A Lua
    // error can leave by longjmp, which skips destructors, and the std::string would then leak its
    // memory.
    bool made = false;
    {
        std::string name;
        if (luaval_to_std_string(L, 2, &name, "kt.EventDispatcher:addCustomEventListener")) {
            kite::EventListenerCustom* listener = kite::LuaEventListenerCustom::create(name);
            if (listener) {
                // An id of 0 means no function was given. The listener is still made, added and
                // returned, but gets no registry entry.
                int handler = toluafix_ref_function(L, 3, 0);
                if (handler)
                    kite::ScriptHandlerMgr::getInstance()->addObjectHandler(
                        listener, handler, kite::ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM);
                // Added only after the handler is stored, so the dispatcher never holds this
                // listener while its function is still missing.
                cobj->addEventListenerWithFixedPriority(listener, 1);
                // The script gets the same listener that was added, and so has the object at hand
                // to refer to it later.
                object_to_luaval<kite::EventListenerCustom>(L, "kt.EventListenerCustom", listener);
                made = true;
            }
        }
    }
    if (made)
        return 1;
    // Reached when the name did not convert or the listener could not be created; in both cases
    // nothing was added to the dispatcher.
    return kite::lua::invalidArguments(L, kBinding);
}
