#include "kite/base/ScriptSupport.h"

#include "kite/base/Scheduler.h"

#include <cstring>

namespace kite {

namespace {

// Copies text into a fixed field, zero-padded and terminated. A text that
// does not fit is cut before the first UTF-8 character that would cross the
// end, so scripts never receive half a character.
void copyBoundedText(char* field, size_t size, const char* text)
{
    memset(field, 0, size);
    if (!text)
        return;
    size_t length = strnlen(text, size);
    if (length >= size) {
        length = size - 1;
        // Step back over continuation bytes to the start of the cut character.
        size_t start = length;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        length = start;
    }
    memcpy(field, text, length);
}

// Sends a node event to the engine; 0 when none is installed.
int sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int action)
{
    ScriptObjectData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event);
}

} // namespace

ScriptCommonData::ScriptCommonData(int32_t inHandler, const char* inName, Ref* inSource, const char* inClassName)
    : handler(inHandler)
    , eventSource(inSource)
{
    copyBoundedText(eventName, kTextSize, inName);
    copyBoundedText(eventSourceClassName, kTextSize, inClassName);
}

static ScriptEngineManager* s_pSharedScriptEngineManager = nullptr;

ScriptEngineManager::ScriptEngineManager()
    : _scriptEngine(nullptr)
{
}

ScriptEngineManager::~ScriptEngineManager()
{
    setScriptEngine(nullptr);
}

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!s_pSharedScriptEngineManager)
        s_pSharedScriptEngineManager = new ScriptEngineManager();
    return s_pSharedScriptEngineManager;
}

void ScriptEngineManager::destroyInstance()
{
    delete s_pSharedScriptEngineManager;
    s_pSharedScriptEngineManager = nullptr;
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine)
{
    if (engine == _scriptEngine)
        return;
    // The old engine is detached before it is deleted, so objects its
    // destructor releases do not call back into a half-destroyed engine;
    // it is gone before the new one is stored.
    ScriptEngineProtocol* old = _scriptEngine;
    _scriptEngine = nullptr;
    delete old;
    _scriptEngine = engine;
}

ScriptEngineProtocol* ScriptEngineManager::getScriptEngine()
{
    return _scriptEngine;
}

ScriptEngineProtocol* ScriptEngineManager::getActiveEngine()
{
    return s_pSharedScriptEngineManager ? s_pSharedScriptEngineManager->_scriptEngine : nullptr;
}

int ScriptEngineManager::sendNodeEventToLua(Node* node, int action)
{
    ScriptEngineProtocol* engine = getActiveEngine();
    if (!engine)
        return 0;
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToJS(Node* node, int action)
{
    ScriptEngineProtocol* engine = getActiveEngine();
    if (!engine)
        return false;
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(engine, node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventToJSExtended(Node* node, int action)
{
    ScriptEngineProtocol* engine = getActiveEngine();
    if (!engine)
        return false;
    if (engine->isCalledFromScript())
        return false;
    return sendNodeEvent(engine, node, action) != 0;
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler)
    : _handler(handler)
{
    static int newEntryId = 0;
    _entryId = ++newEntryId;
}

ScriptHandlerEntry::~ScriptHandlerEntry()
{
    if (_handler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getActiveEngine())
            engine->removeScriptHandler(_handler);
        _handler = 0;
    }
}

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(int handler)
    : ScriptHandlerEntry(handler)
    , _timer(nullptr)
    , _paused(false)
    , _markedForDeletion(false)
{
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    if (_timer)
        _timer->release();
}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    SchedulerScriptHandlerEntry* entry = new SchedulerScriptHandlerEntry(handler);
    if (!entry->init(interval, paused)) {
        entry->release();
        return nullptr;
    }
    entry->autorelease();
    return entry;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    _timer = new TimerScriptHandler();
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

} // namespace kite
