/*
 * Supplies a ScriptEngineProtocol whose answers come from public fields and whose observations go
 * into an outside log. For each event, sendEvent copies the fields that belong to its type into a
 * flat record, appends that to the log, runs the optional hook and returns the preset result.
 * Numbers and strings are copied, so they stay readable later; objects are kept as bare addresses
 * and no reference is taken.
 */
#pragma once
// A script engine for tests: records the events and handler removals it
// receives. Install it with ScriptEngineManager::setScriptEngine (which then
// owns it); the records live in a log the test keeps, so they can be read
// after the engine is gone.

#include "kite/base/ScriptSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace kite {
namespace test {

// One flat record serves every kind of event: only the fields of the kind given by type are filled
// and the rest keep their defaults.
struct RecordedScriptEvent
{
    int type = -1;
    bool hasData = false;
    // Object records (kinds 0, 1, 2, 7, 8) and touch/keypad records.
    void* nativeObject = nullptr;
    // Just an address. Nothing here keeps its target alive after the call, which is why action
    // stores the int itself.
    void* value = nullptr;
    int action = 0; // kind 0: the value read through the record's pointer
    // Schedule (3) and common (9) records.
    int handler = 0;
    float elapsed = 0.0f;
    Node* node = nullptr;
    std::string name;
    std::string className;
    Ref* source = nullptr;
};

struct ScriptEngineLog
{
    std::vector<RecordedScriptEvent> events;
    std::vector<int> removedHandlers;
    // Set by the engine's destructor, so a test can tell when the engine was deleted.
    bool destroyed = false;
};

class RecordingScriptEngine : public ScriptEngineProtocol
{
public:
    // The log is borrowed and must not be null; it has to outlive the engine, since even the
    // destructor writes to it.
    explicit RecordingScriptEngine(ScriptEngineLog* log, int scriptType = kScriptTypeLua)
        : _log(log)
        , _scriptType(scriptType)
    {
    }

    ~RecordingScriptEngine() override { _log->destroyed = true; }

    // What sendEvent answers.
    int result = 0;
    bool calledFromScript = false;
    // Runs after an event is recorded, inside sendEvent.
    std::function<void(ScriptEvent*)> onEvent;

    int getScriptType() override { return _scriptType; }
    // The stubs that return 0 or false, or do nothing, leave no trace in the log, so a test cannot
    // learn from it that they were called.
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int handler) override { _log->removedHandlers.push_back(handler); }
    void removeTouchNodeEvent(Node*) override {}
    int reallocateScriptHandler(int) override { return 0; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeEvent(int, const char*, Ref*, const char*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
    void setCalledFromScript(bool called) override { calledFromScript = called; }
    bool isCalledFromScript() override { return calledFromScript; }

    // The record is stored before the hook runs, so onEvent finds its own event at the end of the
    // log. The result is read last, so the hook can still change what this call returns.
    int sendEvent(ScriptEvent* event) override
    {
        RecordedScriptEvent record;
        record.type = event->type;
        record.hasData = event->data != nullptr;
        if (event->data) {
            switch (event->type) {
            case kNodeEvent: {
                auto* data = static_cast<ScriptObjectData*>(event->data);
                record.nativeObject = data->nativeObject;
                record.value = data->value;
                // Dereferenced without a check: a node event that carries data must have value
                // pointing to an int.
                record.action = *static_cast<int*>(data->value);
                break;
            }
            // For these kinds value is stored but not dereferenced, so it may be null.
            case kMenuClickedEvent:
            case kCallFuncEvent:
            case kAccelerometerEvent:
            case kControlEvent: {
                auto* data = static_cast<ScriptObjectData*>(event->data);
                record.nativeObject = data->nativeObject;
                record.value = data->value;
                break;
            }
            case kScheduleEvent: {
                auto* data = static_cast<ScriptScheduleData*>(event->data);
                record.handler = data->handler;
                record.elapsed = data->elapsed;
                record.node = data->node;
                break;
            }
            case kCommonEvent: {
                auto* data = static_cast<ScriptCommonData*>(event->data);
                record.handler = data->handler;
                record.name = data->eventName;
                record.className = data->eventSourceClassName;
                record.source = data->eventSource;
                break;
            }
            // Other types with data leave only type and hasData set.
            default:
                break;
            }
        }
        _log->events.push_back(record);
        if (onEvent)
            onEvent(event);
        return result;
    }

private:
    ScriptEngineLog* _log;
    int _scriptType;
};

} // namespace test
} // namespace kite
