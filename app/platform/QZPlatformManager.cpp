/*
 * Keeps three Lua handler ids and runs them through one helper on the main Lua state; login
 * requests go the other way, to StorePlatform.
 */
#include "app/platform/QZPlatformManager.h"

#include "app/platform/MainLuaState.h"
#include "app/platform/StorePlatform.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

void qzPlatformManagerCallHandler(int handler, const std::string* argument)
{
    LuaStack* stack = mainLuaStack();
    // With id 0 or no main Lua state the event is dropped, not queued for a handler added later.
    if (!handler || !stack)
        return;
    if (argument)
        stack->pushString(argument->data(), int(argument->size()));
    // The count must match what was pushed: 1 for the login token, 0 for logout and back-to-game.
    stack->executeFunctionByHandler(handler, argument ? 1 : 0);
}

} // namespace

QZPlatformManager* QZPlatformManager::getInstance()
{
    static QZPlatformManager* instance = new QZPlatformManager();
    return instance;
}

void QZPlatformManager::addHandle(int loginHandler, int logoutHandler, int backGameHandler)
{
    _loginHandler = loginHandler;
    _logoutHandler = logoutHandler;
    _backGameHandler = backGameHandler;
}

void QZPlatformManager::qzLogin()
{
    StorePlatform::getInstance()->login();
}

void QZPlatformManager::pushBackLua(const std::string& token)
{
    qzPlatformManagerCallHandler(_loginHandler, &token);
}

void QZPlatformManager::logoutPushBackLua()
{
    qzPlatformManagerCallHandler(_logoutHandler, nullptr);
}

void QZPlatformManager::backGamePushLua()
{
    qzPlatformManagerCallHandler(_backGameHandler, nullptr);
}

} // namespace kite
