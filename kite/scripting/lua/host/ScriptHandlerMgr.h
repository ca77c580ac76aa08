#pragma once
// kite::ScriptHandlerMgr: which Lua handler ids belong to which native object,
// and for which purpose. The manager owns the ids it holds: replacing or
// removing one also frees it in the Lua state. Main thread only.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace kite {

class Ref;

class ScriptHandlerMgr
{
public:
    // The purpose numbers shared by every binding and the Lua engine's routes.
    enum class HandlerType : int
    {
        NODE = 0,
        MENU_CLICKED = 1,
        CALLFUNC = 2,
        SCHEDULE = 3,
        TOUCHES = 4,
        KEYPAD = 5,
        ACCELEROMETER = 6,
        CONTROL_TOUCH_DOWN = 7, // 7 + bit 0-8 of a control-event mask, up to 15
        WEBSOCKET_OPEN = 16,
        WEBSOCKET_MESSAGE = 17,
        WEBSOCKET_CLOSE = 18,
        WEBSOCKET_ERROR = 19,
        GL_NODE_DRAW = 20,
        SCROLLVIEW_SCROLL = 21,
        SCROLLVIEW_ZOOM = 22,
        TABLECELL_TOUCHED = 23,
        TABLECELL_HIGHLIGHT = 24,
        TABLECELL_UNHIGHLIGHT = 25,
        TABLECELL_WILL_RECYCLE = 26,
        TABLECELL_SIZE_FOR_INDEX = 27,
        TABLECELL_AT_INDEX = 28,
        TABLEVIEW_NUMS_OF_CELLS = 29,
        XMLHTTPREQUEST_READY_STATE_CHANGE = 30,
        ASSETSMANAGER_PROGRESS = 31,
        ASSETSMANAGER_SUCCESS = 32,
        ASSETSMANAGER_ERROR = 33,
        STUDIO_EVENT_LISTENER = 34,
        ARMATURE_EVENT = 35,
        EVENT_ACC = 36,
        EVENT_CUSTIOM = 37,
        EVENT_KEYBOARD_PRESSED = 38,
        EVENT_KEYBOARD_RELEASED = 39,
        EVENT_TOUCH_BEGAN = 40,
        EVENT_TOUCH_MOVED = 41,
        EVENT_TOUCH_ENDED = 42,
        EVENT_TOUCH_CANCELLED = 43,
        EVENT_TOUCHES_BEGAN = 44,
        EVENT_TOUCHES_MOVED = 45,
        EVENT_TOUCHES_ENDED = 46,
        EVENT_TOUCHES_CANCELLED = 47,
        EVENT_MOUSE_DOWN = 48,
        EVENT_MOUSE_UP = 49,
        EVENT_MOUSE_MOVE = 50,
        EVENT_MOUSE_SCROLL = 51,
        EVENT_SPINE = 52,
        EVENT_PHYSICS_CONTACT_BEGIN = 53,
        EVENT_PHYSICS_CONTACT_PRESOLVE = 54,
        EVENT_PHYSICS_CONTACT_POSTSOLVE = 55,
        EVENT_PHYSICS_CONTACT_SEPARATE = 56,
        EVENT_FOCUS = 57,
        EVENT_CUSTOM_BEGAN = 10000,
    };

    typedef std::pair<HandlerType, int> HandlerPair;
    typedef std::vector<HandlerPair> VecHandlerPairs;
    typedef std::map<void*, VecHandlerPairs> MapObjectHandlers;

    static ScriptHandlerMgr* getInstance();

    // Replaces the object's handler of that type (freeing the old id).
    void addObjectHandler(void* object, int handler, HandlerType type);
    void removeObjectHandler(void* object, HandlerType type);
    // Frees every id of the object and forgets it.
    void removeObjectAllHandlers(void* object);
    // The id of the object's first handler of that type, 0 when none.
    int getObjectHandler(void* object, HandlerType type);
    // Whether the listener made as object `objectId` at `listener` still has a
    // handler of `type`. A copy of a forwarding callback (the listener's
    // generic clone) keeps its source's address; the address may since hold
    // another object. An address with handlers holds a live object (handlers
    // go with their object), so only then is its id compared.
    bool isHandlerOfObject(Ref* listener, uint32_t objectId, HandlerType type);
    // Appends under a new type: 10000 for an object without handlers, else
    // one more than its last handler's type.
    HandlerType addCustomHandler(void* object, int handler);
    // addCustomHandler for the object's listener of one kind (a number the
    // caller chooses): the id recorded before for the same kind is freed at
    // once, as the listener that called it has been replaced.
    HandlerType replaceCustomHandler(void* object, int kind, int handler);

private:
    ScriptHandlerMgr() = default;
    MapObjectHandlers _mapObjectHandlers;
    // Per object and listener kind: the record replaceCustomHandler made last.
    std::map<void*, std::map<int, HandlerPair>> _customListeners;
};

} // namespace kite

// Registers the global class "ScriptHandlerMgr" into a state.
void tolua_script_handler_mgr_open(lua_State* L);
