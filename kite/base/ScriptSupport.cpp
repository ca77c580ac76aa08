#include "base/ScriptSupport.h"

namespace kite {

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

} // namespace kite
