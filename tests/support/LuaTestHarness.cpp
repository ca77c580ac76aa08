/*
 * Connects a test to the process-wide Lua engine and captures what is logged meanwhile.
 * Construction sets up the log before the engine, then declares the test classes in the main
 * state; destruction detaches the engine, closes the state and stops recording last, so lines from
 * both ends are kept. Scripts go through run() or eval(), which leave the Lua stack at the height
 * they found. The recorded lines are shared by the whole process, so harnesses should not overlap.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/director/Director.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <mutex>

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace test {

namespace {

// Guards s_logLines, as lines may be logged from other threads while a test reads them.
std::mutex s_logMutex;
std::vector<std::string> s_logLines;

void recordLine(const char* text)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    std::string line = text;
    // Drops one trailing newline only: "a\n\n" is stored as "a\n".
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    s_logLines.push_back(line);
}

// Message handler for lua_pcall, which runs it before the stack unwinds, while the failing calls
// can still be listed. Level 1 leaves this function itself out of the trace.
int traceback(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    luaL_traceback(L, L, message ? message : "(error object is not a string)", 1);
    return 1;
}

} // namespace

LuaTestHarness::LuaTestHarness(bool jit)
{
    clearLog();
    setLogConsoleSink(recordLine);
    _engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(_engine);
    stack()->setJitEnabled(jit);
    declareTestClasses(state());
}

LuaTestHarness::~LuaTestHarness()
{
    ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    // The engine's stack waits in the autorelease pool, as at a game's exit:
    // clearing it closes the main state, whose finalizers free what the
    // scripts still held.
    PoolManager::getInstance()->getCurrentPool()->clear();
    setLogConsoleSink(nullptr);
}

LuaStack* LuaTestHarness::stack() const
{
    return _engine->getLuaStack();
}

lua_State* LuaTestHarness::state() const
{
    return stack()->getLuaState();
}

void LuaTestHarness::declareTestClasses(lua_State* L)
{
    tolua_open(L);
    // The main state of the runtime has the extension classes (the table
    // views among them) from its module registration.
    register_extension_module(L);
    // boxIsNull(box): whether an object box has been emptied.
    lua_pushcfunction(L, [](lua_State* state) {
        // Anything but a userdata gives a null pointer here, and so false.
        void** box = static_cast<void**>(lua_touserdata(state, 1));
        lua_pushboolean(state, box && *box == nullptr);
        return 1;
    });
    lua_setglobal(L, "boxIsNull");
    // Empties the whole stack, so callers must not keep values on it across this call.
    lua_settop(L, 0);
}

std::string LuaTestHarness::run(const std::string& code)
{
    lua_State* L = state();
    int top = lua_gettop(L);
    // The handler sits below the chunk at top + 1, the index given to lua_pcall: on an empty stack
    // that is slot 1. A syntax error never reaches it and so has no traceback.
    lua_pushcfunction(L, traceback);
    std::string result;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, top + 1) != 0) {
        const char* message = lua_tostring(L, -1);
        result = message ? message : "(error)";
        // An empty message would look like success to the caller.
        if (result.empty())
            result = "(empty error)";
    }
    lua_settop(L, top);
    return result;
}

std::string LuaTestHarness::eval(const std::string& expression)
{
    lua_State* L = state();
    int top = lua_gettop(L);
    // "1 + 1" becomes "return tostring(1 + 1)" and gives "2". No handler is set, so errors come
    // without a traceback.
    std::string code = "return tostring(" + expression + ")";
    std::string result;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=eval") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else
        result = lua_tostring(L, -1);
    lua_settop(L, top);
    return result;
}

void LuaTestHarness::stepFrames(int frames, float dt)
{
    // Only the scheduler advances: 3 frames at the default dt add 0.05 s.
    for (int i = 0; i < frames; ++i)
        Director::getInstance()->getScheduler()->update(dt);
}

std::vector<std::string> LuaTestHarness::logLines() const
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    return s_logLines;
}

bool LuaTestHarness::logContains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    for (const std::string& line : s_logLines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

int LuaTestHarness::handlerCount() const
{
    lua_State* L = state();
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_FUNCTION_MAPPING);
    int count = 0;
    // lua_next needs the previous key, so each round pops just the value. At the end it has popped
    // the last key too, leaving the table for the final pop.
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
        ++count;
    lua_pop(L, 1);
    return count;
}

void LuaTestHarness::clearLog()
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    s_logLines.clear();
}

} // namespace test
} // namespace kite
