// Script handlers of nodes, menu items, call-function actions and the scheduler.
#include "kite/2d/menu/MenuItem.h"
#include "kite/2d/Node.h"
#include "kite/base/Scheduler.h"
#include "kite/scripting/lua/host/LuaCallFunc.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <climits>
#include <memory>
#include <typeinfo>

namespace kite {
namespace lua {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

constexpr ManualWrongNumberForm kForm = ManualWrongNumberForm::A;

thread_local ReceiverCache s_nodeReceiver;
thread_local ReceiverCache s_menuItemReceiver;
thread_local ReceiverCache s_schedulerReceiver;

// ---- kt.Node ----

int tolua_kite_Node_registerScriptHandler(lua_State* L)
{
    static const char kName[] = "kt.Node:registerScriptHandler";
    Node* node = manualReceiver<Node>(L, "kt.Node", s_nodeReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 1);
    // Replacing the node's handler releases the previous id.
    int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, HandlerType::NODE);
    return 0;
}

int tolua_kite_Node_unregisterScriptHandler(lua_State* L)
{
    static const char kName[] = "kt.Node:unregisterScriptHandler";
    Node* node = manualReceiver<Node>(L, "kt.Node", s_nodeReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 0);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(node, HandlerType::NODE);
    return 0;
}

int tolua_Kite_Node_scheduleUpdateWithPriorityLua(lua_State* L)
{
    static const char kName[] = "kt.Node:scheduleUpdateWithPriorityLua";
    Node* node = manualReceiver<Node>(L, "kt.Node", s_nodeReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 2);
    // The priority is read first: when it does not convert nothing is
    // scheduled, and no id is made that nothing would release.
    int priority = 0;
    if (!luaval_to_int32(L, 3, &priority, kName))
        return 0;
    int handler = toluafix_ref_function(L, 2, 0);
    node->scheduleUpdateWithPriorityLua(handler, priority);
    return 0;
}

int tolua_kite_Node_unscheduleUpdate(lua_State* L)
{
    static const char kName[] = "kt.Node:unscheduleUpdate";
    Node* node = manualReceiver<Node>(L, "kt.Node", s_nodeReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 0);
    node->unscheduleUpdate();
    return 0;
}

// ---- kt.MenuItem ----

int tolua_kite_MenuItem_registerScriptTapHandler(lua_State* L)
{
    static const char kName[] = "kt.MenuItem:registerScriptTapHandler";
    MenuItem* item = manualReceiver<MenuItem>(L, "kt.MenuItem", s_menuItemReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 1);
    // Replacing the item's handler releases the previous id.
    int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(item, handler, HandlerType::MENU_CLICKED);
    return 0;
}

int tolua_kite_MenuItem_unregisterScriptTapHandler(lua_State* L)
{
    static const char kName[] = "kt.MenuItem:unregisterScriptTapHandler";
    MenuItem* item = manualReceiver<MenuItem>(L, "kt.MenuItem", s_menuItemReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 0);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(item, HandlerType::MENU_CLICKED);
    return 0;
}

// ---- kt.Scheduler ----

int tolua_kite_Scheduler_scheduleScriptFunc(lua_State* L)
{
    static const char kName[] = "kt.Scheduler:scheduleScriptFunc";
    Scheduler* scheduler = manualReceiver<Scheduler>(L, "kt.Scheduler", s_schedulerReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 3);
    int handler = toluafix_ref_function(L, 2, 0);
    float interval = static_cast<float>(tolua_tonumber(L, 3, 0));
    bool paused = tolua_toboolean(L, 4, 0) != 0;
    unsigned int entry = scheduler->scheduleScriptFunc(static_cast<unsigned int>(handler), interval, paused);
    tolua_pushnumber(L, static_cast<lua_Number>(entry));
    return 1;
}

int tolua_kite_Scheduler_unscheduleScriptEntry(lua_State* L)
{
    static const char kName[] = "kt.Scheduler:unscheduleScriptEntry";
    Scheduler* scheduler = manualReceiver<Scheduler>(L, "kt.Scheduler", s_schedulerReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 1);
    // Entry ids are positive ints: a value outside the unsigned range (or not
    // a number at all) names no entry, and is not converted.
    double id = tolua_tonumber(L, 2, 0);
    if (id >= 0 && id <= static_cast<double>(UINT_MAX))
        scheduler->unscheduleScriptEntry(static_cast<unsigned int>(id));
    return 0;
}

// ---- kt.CallFunc ----

// The data value given to kt.CallFunc:create, kept in the registry of the
// main state. Shared by the callable of an action and those of its clones:
// the first run of any of them takes it, and it is released once, then, or
// when the last holder is destroyed without having run.
class CallFuncData
{
public:
    CallFuncData(lua_State* L, int ref, std::weak_ptr<const void> lifetime)
        : _state(L)
        , _ref(ref)
        , _lifetime(std::move(lifetime))
    {
    }
    ~CallFuncData() { release(); }
    CallFuncData(const CallFuncData&) = delete;
    CallFuncData& operator=(const CallFuncData&) = delete;

    // Pushes the value onto L and releases it when it is still held there and
    // is a table; pushes nothing otherwise (a value of another kind is
    // released too: it is never passed). True when a value was pushed.
    bool take(lua_State* L)
    {
        if (_ref == LUA_NOREF || L != _state || _lifetime.expired())
            return false;
        lua_rawgeti(L, LUA_REGISTRYINDEX, _ref);
        release();
        if (lua_istable(L, -1))
            return true;
        lua_pop(L, 1);
        return false;
    }

private:
    void release()
    {
        if (_ref == LUA_NOREF)
            return;
        // The state owns the reference: once it is closed there is nothing to release.
        if (!_lifetime.expired())
            luaL_unref(_state, LUA_REGISTRYINDEX, _ref);
        _ref = LUA_NOREF;
    }

    lua_State* _state;
    int _ref;
    std::weak_ptr<const void> _lifetime;
};

// The callable of a LuaCallFunc: calls the action's call-func handler with
// the target (nil without one), and the data table on the first run.
void runCallFunc(const std::shared_ptr<CallFuncData>& data, void* action, Node* target)
{
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(action, HandlerType::CALLFUNC);
    if (!handler)
        return;
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine || !engine->getLuaStack())
        return;
    LuaStack* stack = engine->getLuaStack();
    stack->callProtected([&](lua_State* L) {
        int count = 1;
        if (target)
            stack->pushObject(target, "kt.Node");
        else
            stack->pushNil();
        if (data && data->take(L))
            count = 2;
        stack->executeFunctionByHandler(handler, count);
    });
}

int tolua_kite_CallFunc_create(lua_State* L)
{
    static const char kName[] = "kt.CallFunc:create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return manualWrongNumberOfArguments(L, kForm, kName, argc, 1);

    int handler = toluafix_ref_function(L, 2, 0);
    std::shared_ptr<CallFuncData> data;
    if (argc == 2) {
        // Handlers run in the main state only: a data value given in a
        // worker's state could never be passed, so none is kept there. One
        // of a coroutine is the main state's (they share the registry).
        if (LuaStack* stack = LuaEngine::mainStackOf(L)) {
            lua_pushvalue(L, 3);
            int ref = luaL_ref(L, LUA_REGISTRYINDEX);
            data = std::make_shared<CallFuncData>(stack->getLuaState(), ref, stack->lifetime());
        }
    }

    auto* action = new LuaCallFunc();
    action->initWithFunction([data](void* self, Node* target) { runCallFunc(data, self, target); });
    action->autorelease();
    ScriptHandlerMgr::getInstance()->addObjectHandler(action, handler, HandlerType::CALLFUNC);
    object_to_luaval<LuaCallFunc>(L, "kt.CallFunc", action);
    return 1;
}

} // namespace

void registerNodeHandlerFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"registerScriptHandler", tolua_kite_Node_registerScriptHandler},
        {"unregisterScriptHandler", tolua_kite_Node_unregisterScriptHandler},
        {"scheduleUpdateWithPriorityLua", tolua_Kite_Node_scheduleUpdateWithPriorityLua},
        {"unscheduleUpdate", tolua_kite_Node_unscheduleUpdate},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Node", functions);
}

void registerMenuItemHandlerFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"registerScriptTapHandler", tolua_kite_MenuItem_registerScriptTapHandler},
        {"unregisterScriptTapHandler", tolua_kite_MenuItem_unregisterScriptTapHandler},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.MenuItem", functions);
}

void registerSchedulerScriptFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"scheduleScriptFunc", tolua_kite_Scheduler_scheduleScriptFunc},
        {"unscheduleScriptEntry", tolua_kite_Scheduler_unscheduleScriptEntry},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Scheduler", functions);
}

void registerCallFuncCreate(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"create", tolua_kite_CallFunc_create},
        {nullptr, nullptr},
    };
    if (!setClassFunctions(L, "kt.CallFunc", functions))
        return;
    // Clones of a script call-function action are LuaCallFunc objects too:
    // they reach scripts as "kt.CallFunc", like the action they copy.
    registerLuaType(typeid(LuaCallFunc).name(), "LuaCallFunc", "kt.CallFunc");
}

} // namespace lua
} // namespace kite
