// Hand-written functions of "kt.Console": a pause of the main thread, a text
// sent to one of the console's clients, and commands whose Lua function runs
// on the main thread when a client types them.
#include "kite/base/Scheduler.h"
#include "kite/base/Value.h"
#include "kite/director/Console.h"
#include "kite/director/Director.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <chrono>
#include <string>
#include <thread>

namespace kite {
namespace lua {

namespace {

constexpr ManualWrongNumberForm kConsoleForm = ManualWrongNumberForm::D;

// The frame loop stops while the main thread waits: a script may stop it for
// at most this long.
constexpr int kConsoleMaxWaitSeconds = 60;

thread_local ReceiverCache s_consoleReceiver;

Console* consoleReceiverOf(lua_State* L, const char* name, int count)
{
    Console* console = manualReceiver<Console>(L, "kt.Console", s_consoleReceiver, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != count)
        manualWrongNumberOfArguments(L, kConsoleForm, name, argc, count);
    return console;
}

// wait(seconds): the calling thread sleeps that many whole seconds, 0 to
// kConsoleMaxWaitSeconds.
int lua_kite_Console_wait(lua_State* L)
{
    static const char kName[] = "kt.Console:wait";
    consoleReceiverOf(L, kName, 1);
    int seconds = 0;
    if (!luaval_to_int32(L, 2, &seconds, kName))
        return 0;
    if (seconds < 0 || seconds > kConsoleMaxWaitSeconds)
        return luaL_error(L, "%s: %d seconds is not a wait of 0 to %d seconds", kName, seconds,
                          kConsoleMaxWaitSeconds);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}

// send(descriptor, text): the text's bytes to that client of the console. A
// descriptor that is none of its clients (a file, another socket, a client
// that has left) is refused.
int lua_kite_Console_send(lua_State* L)
{
    static const char kName[] = "kt.Console:send";
    Console* console = consoleReceiverOf(L, kName, 2);
    int fd = 0;
    std::string text;
    if (!luaval_to_int32(L, 2, &fd, kName) || !luaval_to_std_string(L, 3, &text, kName))
        return 0;
    if (!console->sendToClient(fd, text))
        return luaL_error(L, "%s: %d is not a client of the console", kName, fd);
    return 0;
}

// The Lua side of one console command: the console calls it on its own
// thread, and it hands the call to the main thread, where the function gets
// the client's descriptor and the argument text.
void consoleRunCommand(int handler, int fd, const std::string& args)
{
    Director::getInstance()->getScheduler()->performFunctionInKiteThread([handler, fd, args]() {
        LuaEngine* engine = LuaEngine::peekInstance();
        LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
        if (!stack)
            return;
        lua_State* main = stack->getLuaState();
        lua_pushnumber(main, fd);
        lua_pushlstring(main, args.data(), args.size());
        stack->executeFunctionByHandler(handler, 2);
    });
}

// addCommand({name = ..., help = ...}, function).
int lua_kite_Console_addCommand(lua_State* L)
{
    static const char kName[] = "kt.Console:addCommand";
    Console* console = consoleReceiverOf(L, kName, 2);
    ValueMap table;
    if (luaval_to_ktvaluemap(L, 2, &table, kName)) {
        const auto name = table.find("name");
        const auto help = table.find("help");
        Console::Command command;
        command.name = name == table.end() ? std::string() : name->second.asString();
        command.help = help == table.end() ? std::string() : help->second.asString();
        if (command.name.empty())
            return luaL_error(L, "%s: the command table has no \"name\"", kName);
        // Held as long as the console: a command can be typed at any time.
        const int handler = toluafix_ref_function(L, 3, 0);
        ScriptHandlerMgr::getInstance()->addCustomHandler(console, handler);
        command.callback = [handler](int fd, const std::string& args) { consoleRunCommand(handler, fd, args); };
        console->addCommand(command);
    }
    lua_settop(L, 1);
    return 1;
}

} // namespace

void registerConsoleFunctions(lua_State* L)
{
    static const luaL_Reg console[] = {
        {"wait", lua_kite_Console_wait},
        {"send", lua_kite_Console_send},
        {"addCommand", lua_kite_Console_addCommand},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Console", console);
}

} // namespace lua
} // namespace kite
