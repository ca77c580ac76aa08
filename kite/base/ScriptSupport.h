#pragma once
// The interface through which native code calls the script layer, the
// events it sends there, and the manager that holds the one active engine.

#include "kite/base/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kite {

class Node;
class Touch;
class Event;
class TimerScriptHandler;
// The Lua host: the one engine the game installs at launch.
class LuaEngine;

// What `getScriptType` answers; nodes and components record it when made.
enum ScriptType : int32_t
{
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    // A script kind that keeps its own peer for every native object.
    kScriptTypeJavascript = 2,
};

// Kinds of `ScriptEvent`.
enum ScriptEventType : int32_t
{
    kNodeEvent = 0, // ScriptObjectData: node, int* action (ScriptNodeAction)
    kMenuClickedEvent = 1, // ScriptObjectData: menu item
    kCallFuncEvent = 2, // ScriptObjectData: call-function action, its target node or null
    kScheduleEvent = 3, // ScriptScheduleData
    kTouchEvent = 4, // ScriptTouchData
    kTouchesEvent = 5, // ScriptTouchesData
    kKeypadEvent = 6, // ScriptKeypadData
    kAccelerometerEvent = 7, // ScriptObjectData: native object, Acceleration*
    kControlEvent = 8, // ScriptObjectData: control, unsigned* event bits (0 to 8)
    kCommonEvent = 9, // ScriptCommonData
    kComponentEvent = 10, // no record is sent
    kRestartGame = 11, // data is null
};

// Actions of a node event.
enum ScriptNodeAction : int32_t
{
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

// Phases of touch events.
enum ScriptTouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchEnded = 2,
    kTouchCancelled = 3,
};

// Key codes of keypad events.
enum ScriptKeypadCode : int32_t
{
    kKeypadBack = 7,
    kKeypadMenu = 18,
};

// A kind and its data record. Event and record live on the sender's stack
// for the duration of the call.
struct ScriptEvent
{
    ScriptEventType type;
    void* data;

    ScriptEvent(ScriptEventType inType, void* inData)
        : type(inType)
        , data(inData)
    {
    }
};

// The native object an event belongs to and a kind-specific value.
struct ScriptObjectData
{
    void* nativeObject;
    void* value;

    explicit ScriptObjectData(void* inObject, void* inValue = nullptr)
        : nativeObject(inObject)
        , value(inValue)
    {
    }
};
// The name other engine code uses for the same record.
using ScriptEventObjectData = ScriptObjectData;

struct ScriptScheduleData
{
    int32_t handler;
    float elapsed;
    Node* node; // null for scheduler script timers

    ScriptScheduleData(int32_t inHandler, float inElapsed, Node* inNode = nullptr)
        : handler(inHandler)
        , elapsed(inElapsed)
        , node(inNode)
    {
    }
};

struct ScriptTouchData
{
    int32_t phase; // ScriptTouchPhase
    void* nativeObject;
    Touch* touch;
    Event* event;

    ScriptTouchData(int32_t inPhase, void* inObject, Touch* inTouch, Event* inEvent)
        : phase(inPhase)
        , nativeObject(inObject)
        , touch(inTouch)
        , event(inEvent)
    {
    }
};

struct ScriptTouchesData
{
    int32_t phase; // ScriptTouchPhase
    void* nativeObject;
    const std::vector<Touch*>* touches;
    Event* event;

    ScriptTouchesData(int32_t inPhase, void* inObject, const std::vector<Touch*>* inTouches, Event* inEvent)
        : phase(inPhase)
        , nativeObject(inObject)
        , touches(inTouches)
        , event(inEvent)
    {
    }
};

struct ScriptKeypadData
{
    int32_t keyCode; // ScriptKeypadCode
    void* nativeObject;

    ScriptKeypadData(int32_t inKeyCode, void* inObject)
        : keyCode(inKeyCode)
        , nativeObject(inObject)
    {
    }
};

// A named event for a script handler. Both text fields are zero-padded and
// always terminated: a longer text is cut at the last whole UTF-8 character
// that fits, a null text is empty. An empty class name means "kt.Ref".
struct ScriptCommonData
{
    static const size_t kTextSize = 64;

    int32_t handler;
    char eventName[kTextSize];
    Ref* eventSource;
    char eventSourceClassName[kTextSize];

    ScriptCommonData(int32_t inHandler, const char* inName, Ref* inSource = nullptr, const char* inClassName = nullptr);
};
// The name other engine code uses for the same record.
using CommonScriptEventData = ScriptCommonData;

class ScriptEngineProtocol
{
public:
    // What `parseConfig` is asked to read; handed to the scripts as an integer.
    enum class ConfigType
    {
        NONE = 0,
    };

    virtual ~ScriptEngineProtocol() {}

    // 0 none, 1 Lua, 2 a script kind that keeps its own peer for every native object.
    virtual int getScriptType() = 0;
    // Forgets the script peer of a native object that is being destroyed.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // Frees a script handler id.
    virtual void removeScriptHandler(int handler) = 0;
    // Drops a node's script touch registration.
    virtual void removeTouchNodeEvent(Node* node) = 0;
    // Makes a new handler id for the same script function.
    virtual int reallocateScriptHandler(int handler) = 0;
    virtual int executeString(const char* code) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* name) = 0;
    // Delivers an event; 0 when nothing handled it.
    virtual int sendEvent(ScriptEvent* event) = 0;
    // Calls the handler with the event name and, when given, the source
    // object under its class name.
    virtual int executeEvent(int handler, const char* eventName, Ref* source, const char* className) = 0;
    virtual bool handleAssert(const char* message) = 0;
    virtual void setCalledFromScript(bool called) {}
    virtual bool isCalledFromScript() { return false; }
    virtual bool parseConfig(ConfigType type, const std::string& text) = 0;
};

// Singleton holding the active script engine, which it owns.
class ScriptEngineManager
{
public:
    // Creates the manager, with no engine, on first use.
    static ScriptEngineManager* getInstance();
    // Deletes the engine (if any) and the manager.
    static void destroyInstance();

    // Deletes the current engine unless it is the one given, then keeps the new one.
    void setScriptEngine(ScriptEngineProtocol* engine);
    ScriptEngineProtocol* getScriptEngine();

    // Sends a node event (kNodeEvent with the node and the action) to the
    // active engine; returns its result, 0 without an engine.
    static int sendNodeEventToLua(Node* node, int action);
    // For engines of the peer-keeping kind. When the engine says the call
    // comes from a script, clears that flag and sends nothing; otherwise
    // returns whether the engine handled the event.
    static bool sendNodeEventToJS(Node* node, int action);
    // As sendNodeEventToJS, but a call from a script leaves the flag set.
    static bool sendNodeEventToJSExtended(Node* node, int action);

private:
    friend class Ref;
    friend class ScriptHandlerEntry;
    friend class TimerScriptHandler;

    ScriptEngineManager();
    ~ScriptEngineManager();
    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

    // The engine, without creating a manager when none exists: objects
    // destroyed at shutdown, after the manager is gone, must not bring it back.
    static ScriptEngineProtocol* getActiveEngine();

    ScriptEngineProtocol* _scriptEngine;
};

// Holds a script handler id for as long as the entry lives: destroying the
// entry frees the handler in the active engine.
class ScriptHandlerEntry : public Ref
{
public:
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    // Takes the next entry id; the first is 1.
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

// A script timer of the Scheduler: the entry owns its timer.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry
{
public:
    // Returns an autoreleased entry, or null when it could not be made.
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markedForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    explicit SchedulerScriptHandlerEntry(int handler);
    bool init(float interval, bool paused);

    TimerScriptHandler* _timer;
    bool _paused;
    bool _markedForDeletion;
};

} // namespace kite
