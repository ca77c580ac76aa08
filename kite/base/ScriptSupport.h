#pragma once
// The interface through which native code calls the script layer, and the
// manager that holds the one active script engine.

#include <string>

namespace kite {

class Ref;
class Node;
struct ScriptEvent;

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

private:
    friend class Ref;

    ScriptEngineManager();
    ~ScriptEngineManager();
    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

    // The engine, without creating a manager when none exists: objects
    // destroyed at shutdown, after the manager is gone, must not bring it back.
    static ScriptEngineProtocol* getActiveEngine();

    ScriptEngineProtocol* _scriptEngine;
};

} // namespace kite
