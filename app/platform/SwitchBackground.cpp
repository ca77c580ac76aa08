/*
 * Runs the background or foreground handler on the main Lua state; the ids are kept per object, so
 * the application's calls reach only those set on the singleton.
 */
#include "app/platform/SwitchBackground.h"

#include <cstdio>

#include "app/platform/MainLuaState.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

void callHandler(int handler, const char* missing)
{
    if (!handler) {
        std::printf("%s\n", missing);
        // Flushed so that the message shows at once even when output is buffered.
        std::fflush(stdout);
        return;
    }
    // A handler without a main Lua state is skipped silently; the message is only for a missing
    // id.
    if (LuaStack* stack = mainLuaStack())
        stack->executeFunctionByHandler(handler, 0);
}

} // namespace

SwitchBackground* SwitchBackground::getInstance()
{
    static SwitchBackground* instance = new SwitchBackground();
    return instance;
}

void SwitchBackground::addHandle(int background, int foreground)
{
    _backgroundHandler = background;
    _foregroundHandler = foreground;
}

void SwitchBackground::callBackground()
{
    callHandler(_backgroundHandler, "Err：backgroundFun == 0");
}

void SwitchBackground::callForeground()
{
    callHandler(_foregroundHandler, "Err：foregroundFun == 0");
}

} // namespace kite
