#include "kite/scripting/lua/host/LuaCallFunc.h"

#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

namespace kite {

LuaCallFunc::~LuaCallFunc()
{
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

bool LuaCallFunc::initWithFunction(const std::function<void(void*, Node*)>& function)
{
    _functionLua = function;
    return true;
}

void LuaCallFunc::execute()
{
    if (!_functionLua) {
        CallFuncN::execute();
        return;
    }
    // The script may drop the last reference to this action (stopping it,
    // removing its target): the callable runs inside the action, so the
    // action is held until the call is over.
    retain();
    _functionLua(this, _target);
    release();
}

LuaCallFunc* LuaCallFunc::clone() const
{
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    auto* self = const_cast<LuaCallFunc*>(this);
    int handler = handlers->getObjectHandler(self, ScriptHandlerMgr::HandlerType::CALLFUNC);
    if (handler == 0)
        return nullptr;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return nullptr;
    int newHandler = engine->reallocateScriptHandler(handler);
    if (newHandler <= 0)
        return nullptr;

    auto* action = new LuaCallFunc();
    action->initWithFunction(_functionLua);
    action->autorelease();
    handlers->addObjectHandler(action, newHandler, ScriptHandlerMgr::HandlerType::CALLFUNC);
    return action;
}

} // namespace kite
