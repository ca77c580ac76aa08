#pragma once
// kite::LuaEngine: the script engine of the game, on top of the main
// LuaStack. Events arrive as script events of a numbered kind (sendEvent) or
// as handler-type events (handleEvent); each looks up the object's handler
// id, pushes the event's arguments, calls the handler and leaves the Lua stack
// as high as it found it, so an event sent from inside a binding's call keeps
// that call's values. Each event runs inside one protected call, its pushes
// included. Main thread only.

#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

#include <functional>
#include <string>

namespace kite {

class __NotificationCenter;

class LuaEngine : public ScriptEngineProtocol
{
public:
    // Made with its stack on first use.
    static LuaEngine* getInstance();
    // The engine when one exists, without making one.
    static LuaEngine* peekInstance();
    // The engine's stack when L is its state or one of its coroutines, the
    // stack on which handler ids made from L's functions are called later;
    // null for a state of its own (a worker's) and before the engine exists.
    static LuaStack* mainStackOf(lua_State* L);

    ~LuaEngine() override;

    LuaStack* getLuaStack() { return _stack; }

    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* object) override;
    void removeScriptHandler(int handler) override;
    void removeTouchNodeEvent(Node* node) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int sendEvent(ScriptEvent* event) override;
    int executeEvent(int handler, const char* eventName, Ref* object, const char* typeName) override;
    bool handleAssert(const char* msg) override;
    // Calls __onParseConfig(type, text) when the scripts define it.
    bool parseConfig(ConfigType type, const std::string& text) override;

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);
    virtual int reload(const char* moduleFileName);
    // These events come through sendEvent; the direct forms do nothing.
    virtual int executeNodeEvent(Node* node, int action);
    virtual int executeMenuItemEvent(Ref* menuItem);
    virtual int executeNotificationEvent(__NotificationCenter* notificationCenter, const char* name);
    virtual int executeCallFuncActionEvent(Ref* action, Ref* target = nullptr);
    virtual int executeSchedule(int handler, float dt, Node* node = nullptr);
    virtual int executeLayerTouchesEvent(Ref* layer, int eventType, void* touches);
    virtual int executeLayerTouchEvent(Ref* layer, int eventType, Touch* touch);
    virtual int executeLayerKeypadEvent(Ref* layer, int eventType);
    virtual int executeAccelerometerEvent(Ref* layer, void* acceleration);
    // Routes by handler type; data is a ScriptObjectData (the object and a value record).
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    // The table-view data source (types 27-29): func reads and pops the results.
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                            const std::function<void(lua_State*, int)>& func);

private:
    LuaEngine();
    bool init();

    // The routes of sendEvent and handleEvent, inside their protected call.
    int routeScriptEvent(ScriptEvent* event);
    int routeHandlerEvent(ScriptHandlerMgr::HandlerType type, void* data);

    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncActionEvent(void* data);
    int handleScheduler(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleCommonEvent(void* data);
    int handleControlEvent(void* data);

    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                             const std::function<void(lua_State*, int)>& func);
    int handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventAcc(void* data);
    int handleEventCustom(void* data);
    int handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data);

    LuaStack* _stack;
};

} // namespace kite
