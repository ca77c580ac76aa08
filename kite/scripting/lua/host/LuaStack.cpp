/*
 * Creates a Lua state, binds the engine to it and runs script code for the native side. init sets
 * the state up inside lua_cpcall; later work that may allocate or raise goes through
 * callProtected, which runs a closure in a stack window of its own and turns an error into a false
 * return. Two counters steer the rest: _protectedDepth tells the push methods whether such a call
 * is already open, and _callFromLua tells handleAssert whether a script call is in progress. The
 * stop flag and the message handler lie in the registry under the addresses of static variables,
 * so coroutines see the same ones. Script files and zip entries meet in luaLoadBuffer, which
 * removes the cipher before compiling.
 */
#include "kite/scripting/lua/host/LuaStack.h"

#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include "kite/base/Configuration.h"
#include "kite/base/Log.h"
#include "kite/base/ZipFile.h"
#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktBool.h"
#include "kite/base/legacy/ktDouble.h"
#include "kite/base/legacy/ktString.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/host/LuaFinalizers.h"
#include "kite/scripting/lua/host/LuaGuard.h"
#include "kite/scripting/lua/host/LuaLoader.h"
#include "kite/scripting/lua/frame/LuaCompiledCalls.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "kite/base/xxtea.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <luajit.h>
#include <lualib.h>
}

namespace kite {

namespace {

// Stacks alive in the process, guarded by the type maps' mutex: only the
// first one clears g_luaType, later ones (worker states) rewrite the same entries.
int s_liveStacks = 0;

// print writes nothing.
int lua_print(lua_State*)
{
    return 0;
}

// Joins the arguments with tabs. Values without text are given by type and no __tostring
// metamethod is called, so release_print(1, nil, {}) logs "1", "nil" and "table".
int lua_release_print_body(lua_State* L)
{
    int nargs = lua_gettop(L);
    std::string t;
    for (int i = 1; i <= nargs; i++) {
        if (lua_istable(L, i))
            t += "table";
        else if (lua_isnone(L, i))
            t += "none";
        else if (lua_isnil(L, i))
            t += "nil";
        else if (lua_isboolean(L, i))
            t += lua_toboolean(L, i) != 0 ? "true" : "false";
        else if (lua_isfunction(L, i))
            t += "function";
        else if (lua_islightuserdata(L, i))
            t += "lightuserdata";
        else if (lua_isthread(L, i))
            t += "thread";
        else if (lua_isstring(L, i)) {
            // lua_isstring also accepts numbers. lua_tolstring then turns the stack slot itself
            // into a string, which changes no more than this call's copy of the argument.
            size_t length = 0;
            const char* text = lua_tolstring(L, i, &length);
            t.append(text, length);
        } else
            t += lua_typename(L, lua_type(L, i));
        if (i != nargs)
            t += "\t";
    }
    log("[LUA-print] %s", t.c_str());
    return 0;
}

int lua_release_print(lua_State* L)
{
    return callGuarded(L, lua_release_print_body, "release_print");
}

// Registered into _G after the standard libraries, so this print replaces the standard one.
// luaL_register stops at the null pair.
const luaL_Reg kGlobalFunctions[] = {
    {"print", lua_print},
    {"release_print", lua_release_print},
    {nullptr, nullptr},
};

// The stack height under the numArgs values on top.
int heightBelowArguments(lua_State* L, int numArgs)
{
    // With 5 values on the stack and numArgs 2 the result is 3. A count larger than the stack
    // gives 0 and a negative one counts as 0, so the result is always a valid height for
    // lua_settop.
    int below = lua_gettop(L) - (numArgs > 0 ? numArgs : 0);
    return below > 0 ? below : 0;
}

// What one protected call runs, handed to runProtectedWork as a light userdata.
struct ProtectedWork
{
    // Points at the closure of the callProtected that is still waiting in lua_pcall, so nothing is
    // owned or copied here.
    const std::function<void(lua_State*)>* work;
    int numResults;
};

// The function every protected call calls: argument 1 is the work, the rest
// are the values handed to it; it returns the work's results.
int runProtectedWork(lua_State* L)
{
    auto* protectedWork = static_cast<ProtectedWork*>(lua_touserdata(L, 1));
    // With the work pointer gone, the values handed to the call start at index 1. The closures
    // rely on this, as executeFunction does when it looks for its function there.
    lua_remove(L, 1);
    bool failed = false;
    try {
        (*protectedWork->work)(L);
    } catch (const std::exception& e) {
        // lua_pushfstring copies the text, so the message outlives the exception it came from.
        lua_pushfstring(L, "native exception: %s", e.what());
        failed = true;
    }
    // Raised outside the catch block: the exception object is gone by now.
    if (failed)
        return lua_error(L);
    // Work that pushed too little gets nils on top. Without this the return below would claim more
    // values than the window holds.
    if (lua_gettop(L) < protectedWork->numResults)
        lua_settop(L, protectedWork->numResults);
    // Lua takes the topmost numResults values and drops what lies under them, so the work may
    // leave temporaries below its results.
    return protectedWork->numResults;
}

// Raised by interrupt(). A C hook adds no frame of its own: level 0 is the
// code that was running. Only script code stops: a native function called or
// returning (the engine's own work inside a protected call, emptying the box
// of an object that dies, a binding) runs to its end, and the script code it
// calls or returns to stops at its first instruction.
void stackInterruptHook(lua_State* L, lua_Debug* ar)
{
    if (ar->event != LUA_HOOKCOUNT && lua_getinfo(L, "S", ar) && ar->what && std::strcmp(ar->what, "C") == 0)
        return;
    // Gives the position of the running code as "chunk:line:" followed by a space, or an empty
    // string where none is known, so the message reads like "main.lua:12: interrupted".
    luaL_where(L, 0);
    lua_pushfstring(L, "%sinterrupted", lua_tostring(L, -1));
    lua_error(L);
}

// The registry key of the flag stopScripts sets, and the value it raises.
char s_stackStoppedKey;
// The registry key of the message handler of the protected calls.
char s_stackMessageHandlerKey;

// Reads the flag raw, so no metamethod runs, and leaves the stack as it was. A flag that was never
// set reads as nil and counts as false. Nothing here allocates, which the message handler depends
// on.
bool stackIsStopped(lua_State* L)
{
    lua_pushlightuserdata(L, &s_stackStoppedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool stopped = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return stopped;
}

// Raised by stopScripts, as the interruption is; also inside a message
// handler written in Lua, whose protected call then ends unreported.
void stackStopHook(lua_State* L, lua_Debug* ar)
{
    if (ar->event != LUA_HOOKCOUNT && lua_getinfo(L, "S", ar) && ar->what && std::strcmp(ar->what, "C") == 0)
        return;
    // The error value is the key's address and not a text: the message handlers recognise it by
    // identity, and raising it allocates nothing.
    lua_pushlightuserdata(L, &s_stackStoppedKey);
    lua_error(L);
}

// The message handler of every protected call: the scripts' __G__TRACKBACK__,
// or the default one while they define none; scripts stopped on purpose
// reach neither. Its upvalue is the name, kept so that looking it up
// allocates nothing (no collector step runs inside the handler).
int stackMessageHandler(lua_State* L)
{
    // The first test catches the stop error itself. The second catches errors that follow it, for
    // instance when a script catches the stop with pcall and then raises something else. The error
    // value passes through unchanged.
    if (lua_touserdata(L, 1) == &s_stackStoppedKey || stackIsStopped(L))
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    // The raw lookup avoids an __index metamethod on the globals table, which could itself raise
    // while an error is being handled.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        // defaultTraceback is called here as a plain function on the same stack window and expects
        // the message at index 1 with nothing above it.
        lua_pop(L, 1);
        return LuaStack::defaultTraceback(L);
    }
    // Puts the function under the message, which is then its one argument. What __G__TRACKBACK__
    // returns becomes the error value of the protected call.
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Leaves only package.preload (index 1) in package.loaders: the standard Lua
// and C searchers read the current folder and the system's Lua folders.
void stackKeepOnlyPreloadSearcher(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        // The length is read once and entries go from the last down: with four searchers, 4, 3 and
        // 2 are cleared and the preload searcher stays at 1.
        for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 2; --i) {
            lua_pushnil(L);
            lua_rawseti(L, -2, i);
        }
    }
    // Pops loaders alone. The package table stays on top for the two fields set below, which
    // address it as index -2 under the value.
    lua_pop(L, 1);
    // Modules are found through the file layer's search paths (the bundle's
    // and the writable folder's), never through LUA_PATH or LUA_CPATH.
    lua_pushliteral(L, "?.lua");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);
}

// Inserting F into {preload, A} gives {preload, F, A}. The latest loader is therefore asked before
// older ones, but after package.preload, so modules from a zip archive win over files. When
// loaders is not a table, nothing changes.
void stackInsertLoader(lua_State* L, lua_CFunction func)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    // Entries 2..n move up by one, from the last down.
    int n = static_cast<int>(lua_objlen(L, -1));
    // Going from the last entry down, each one moves into a slot that is already free or copied.
    // Going up would overwrite entry 3 before it had been moved.
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, func);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}

// A buffer of the file and zip layers, which hand out malloc memory.
typedef std::unique_ptr<unsigned char, void (*)(void*)> MallocBuffer;

// The module name of a zip entry: cut at the last ".lua", slashes become dots.
std::string moduleNameOfEntry(const std::string& entry)
{
    // "src/app/main.lua" becomes "src.app.main", the name a script passes to require. The search
    // for ".lua" also matches inside ".luac", so "main.luac" gives "main". A name without it keeps
    // its ending: "data/x.bin" becomes "data.x.bin".
    std::string name = entry;
    size_t pos = name.rfind(".lua");
    if (pos != std::string::npos)
        name.erase(pos);
    for (char& c : name) {
        if (c == '/' || c == '\\')
            c = '.';
    }
    return name;
}

} // namespace

// The common rule for the int that the execute methods return. Numeric strings count as numbers,
// so "7" gives 7; true gives 1, and false, nil, tables and other values give 0. A 0 therefore does
// not tell a failed call from a function that returned nothing.
int luaResultToInt(lua_State* L, int index)
{
    if (lua_isnumber(L, index))
        return luaconv::toInt32Saturated(lua_tonumber(L, index));
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index) ? 1 : 0;
    return 0;
}

// The environment variable wins over the configuration, but just for the six spellings tested, in
// lower case. Another value, such as "OFF", falls through to the kite.lua_jit setting, which
// counts as true when absent.
bool LuaStack::isJitEnabledBySetting()
{
    if (const char* env = getenv("KITE_LUA_JIT")) {
        std::string value = env;
        if (value == "off" || value == "0" || value == "false")
            return false;
        if (value == "on" || value == "1" || value == "true")
            return true;
    }
    static const Value enabledByDefault(true);
    return Configuration::getInstance()->getValue("kite.lua_jit", enabledByDefault).asBool();
}

// Used until the scripts define __G__TRACKBACK__, so no script error goes
// unreported; scripts stopped on purpose are not reported.
int LuaStack::defaultTraceback(lua_State* L)
{
    // Repeated here because this function can also be the handler itself, when pushMessageHandler
    // falls back to it, and not just a helper of stackMessageHandler.
    if (lua_touserdata(L, 1) == &s_stackStoppedKey || stackIsStopped(L))
        return 1;
    // Null for values that are neither string nor number. The type name stands in, so error({}) is
    // reported as "table".
    const char* message = lua_tostring(L, 1);
    if (!message)
        message = lua_typename(L, lua_type(L, 1));
    // Level 1 starts the trace at the function below the handler, leaving out the handler's own
    // frame.
    luaL_traceback(L, L, message, 1);
    log("[LUA ERROR] %s", lua_tostring(L, -1));
    // The error itself is the result, as with no handler at all.
    lua_settop(L, 1);
    return 1;
}

LuaStack* LuaStack::create()
{
    LuaStack* stack = new LuaStack();
    if (!stack->init()) {
        stack->release();
        return nullptr;
    }
    stack->autorelease();
    return stack;
}

LuaStack::LuaStack()
    : _state(nullptr)
    , _registryIdentity(nullptr)
    , _callFromLua(0)
    , _xxteaEnabled(false)
    , _xxteaKey(nullptr)
    , _xxteaKeyLen(0)
    , _xxteaSign(nullptr)
    , _xxteaSignLen(0)
    , _protectedDepth(0)
    , _protectedEntryRef(LUA_NOREF)
    , _countedInTypeMaps(false)
    , _lifetime(std::make_shared<int>(0))
{
}

LuaStack::~LuaStack()
{
    cleanupXXTEAKeyAndSign();
    // The stack gives up its own share before lua_close, because finalizers still run in there.
    _lifetime.reset();
    if (_state) {
        // Closing runs the remaining finalizers protected: one that fails is
        // skipped.
        lua_close(_state);
        _state = nullptr;
    }
    // Taken back just when openLibrariesAndBindings got as far as counting; a stack whose set-up
    // failed earlier must not lower the number. It comes after lua_close, so while finalizers run
    // this stack still counts and a new one does not clear g_luaType.
    if (_countedInTypeMaps) {
        std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
        --s_liveStacks;
    }
}

bool LuaStack::ownsState(lua_State* L) const
{
    if (!L || !_state)
        return false;
    if (L == _state)
        return true;
    // A coroutine has a lua_State pointer of its own but shares the registry with the main thread.
    // Comparing the table's address therefore recognises coroutines of this stack and rejects
    // other states. The registry is pushed on L, so L has to be a live state.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    const bool shared = lua_topointer(L, -1) == _registryIdentity;
    lua_pop(L, 1);
    return shared;
}

bool LuaStack::init()
{
    _state = luaL_newstate();
    if (!_state) {
        log("[LUA ERROR] cannot create a Lua state");
        return false;
    }
    // No protected call exists yet, and an error raised without one would end in Lua's panic
    // function. lua_cpcall turns it into a status. On failure _state stays set and the destructor
    // closes it.
    if (lua_cpcall(_state, openState, this) != 0) {
        log("[LUA ERROR] cannot set up a Lua state: %s", lua_tostring(_state, -1));
        lua_settop(_state, 0);
        return false;
    }
    return true;
}

int LuaStack::openState(lua_State* L)
{
    // lua_cpcall passes its pointer as a light userdata, the one argument.
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    stack->openLibrariesAndBindings(L);
    lua_settop(L, 0);
    return 0;
}

void LuaStack::openLibrariesAndBindings(lua_State* L)
{
    luaL_openlibs(L);
    stackKeepOnlyPreloadSearcher(L);
    lua::guardScriptFinalizers(L);
    // Works on _state, which init has set before this runs, and also switches the compiled calls
    // to match the mode.
    setJitEnabled(isJitEnabledBySetting());
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    // The registry table lives as long as the state and does not move, so its address identifies
    // the state for ownsState.
    _registryIdentity = lua_topointer(L, -1);
    lua_pop(L, 1);

    // What every protected call pushes, kept where it can be fetched without
    // allocating.
    lua_pushcfunction(L, runProtectedWork);
    // An integer key, so callProtected can fetch the function with lua_rawgeti instead of creating
    // a C closure each time.
    _protectedEntryRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &s_stackMessageHandlerKey);
    lua_pushliteral(L, "__G__TRACKBACK__");
    lua_pushcclosure(L, stackMessageHandler, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    toluafix_open(L);
    // The class, box and super tables every binding and object push uses.
    tolua_open(L);
    toluafix_guard_helpers(L);

    luaL_register(L, "_G", kGlobalFunctions);
    lua_pop(L, 1);

    {
        // Count and clearing share one lock, so two stacks starting on different threads cannot
        // both take themselves for the first.
        std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
        if (s_liveStacks == 0)
            g_luaType.clear();
        ++s_liveStacks;
        // Set before the registrations below, so the destructor takes the count back even when one
        // of them raises.
        _countedInTypeMaps = true;
    }

    register_all_kite(L);
    tolua_opengl_open(L);
    register_all_kite_manual(L);
    register_all_kite_module_manual(L);
    register_all_kite_math_manual(L);
    register_all_kite_experimental(L);
    register_all_kite_experimental_manual(L);
    register_glnode_manual(L);
    register_all_kite_physics(L);
    register_all_kite_physics_manual(L);
    register_objc_bridge(L);
    register_all_kite_deprecated(L);
    register_all_kite_manual_deprecated(L);
    tolua_script_handler_mgr_open(L);
    lua_settop(L, 0);

    stackInsertLoader(L, kite_lua_loader);
}

// Takes numArgs values off the top of the stack and leaves numResults in their place, or as many
// nils when the call fails. The height afterwards is the same either way, so callers need no
// clean-up of their own. The counts are brought into range first: negative ones become 0, and
// numArgs is at most what the stack holds.
bool LuaStack::callProtected(const std::function<void(lua_State*)>& work, int numArgs, int numResults)
{
    lua_State* L = _state;
    if (numArgs < 0)
        numArgs = 0;
    if (numArgs > lua_gettop(L))
        numArgs = lua_gettop(L);
    if (numResults < 0)
        numResults = 0;
    const int base = lua_gettop(L) - numArgs;
    ProtectedWork protectedWork = {&work, numResults};
    // Nothing pushed here allocates: the collector cannot run before the
    // protected call has begun.
    pushMessageHandler();
    lua_rawgeti(L, LUA_REGISTRYINDEX, _protectedEntryRef);
    lua_pushlightuserdata(L, &protectedWork);
    // Each round moves the top value under the arguments. With base 2 and one argument x, the
    // stack a b x handler entry work turns into a b work x handler entry, then a b entry work x
    // handler, and ends as a b handler entry work x, the order lua_pcall needs.
    for (int i = 0; i < 3; ++i)
        lua_insert(L, base + 1);
    const int handlerIndex = base + 1;
    // Raised around lua_pcall alone. Pushes made from inside the work see it and run directly.
    // lua_pcall returns after a Lua error instead of jumping past the decrement.
    ++_protectedDepth;
    const int status = lua_pcall(L, numArgs + 1, numResults, handlerIndex);
    --_protectedDepth;
    // An ordinary runtime error has already been through the message handler, so it is not logged
    // again. A failing handler and lack of memory are named here, since in those cases the handler
    // could not do the reporting.
    if (status != 0) {
        // Scripts stopped on purpose (stopScripts) end unreported.
        const bool stopped = stackIsStopped(L);
        if (status == LUA_ERRERR && !stopped)
            log("[LUA ERROR] error in the error handler: %s", lua_tostring(L, -1));
        else if (status == LUA_ERRMEM)
            log("[LUA ERROR] out of memory");
        // Drops the handler and the error value, then fills the places the results would have
        // taken.
        lua_settop(L, base);
        for (int i = 0; i < numResults; ++i)
            lua_pushnil(L);
        return false;
    }
    // The handler lies below the results; removing it moves them down to start at base + 1.
    lua_remove(L, handlerIndex);
    return true;
}

// The closure has to leave exactly one value. Inside a protected call it runs directly and an
// error unwinds to that outer call; otherwise a call is opened for it, and a failure leaves nil in
// the value's place.
void LuaStack::pushProtected(const std::function<void(lua_State*)>& push)
{
    if (_protectedDepth > 0)
        push(_state);
    else
        callProtected(push, 0, 1);
}

void LuaStack::interrupt()
{
    // With a count of 1 the hook fires at each instruction as well as on calls and returns. It
    // stays installed, so a script that catches the error with pcall is stopped again, until
    // clearInterrupt.
    lua_sethook(_state, stackInterruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

// Undoes both interrupt and stopScripts: the hook goes, and so does the registry flag that
// silences error reports. Clearing just one would leave scripts stopping, or their errors
// unreported.
void LuaStack::clearInterrupt()
{
    lua_sethook(_state, nullptr, 0, 0);
    lua_pushlightuserdata(_state, &s_stackStoppedKey);
    lua_pushnil(_state);
    lua_rawset(_state, LUA_REGISTRYINDEX);
}

// The error alone could be caught by a pcall in the script. The hook raises it again at the next
// instruction, and the flag keeps the message handlers quiet about what follows. lua_error does
// not return, so the return is a matter of form.
int LuaStack::stopScripts(lua_State* L)
{
    lua_pushlightuserdata(L, &s_stackStoppedKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_sethook(L, stackStopHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
    lua_pushlightuserdata(L, &s_stackStoppedKey);
    return lua_error(L);
}

void LuaStack::setJitEnabled(bool enabled)
{
    if (_state) {
        // Index 0 with LUAJIT_MODE_ENGINE switches the whole state and not a single function.
        luaJIT_setmode(_state, 0, LUAJIT_MODE_ENGINE | (enabled ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
        // Interpreted, the setters' FFI calls would cost more than their bindings.
        lua::activateCompiledCalls(_state, enabled);
    }
}

void LuaStack::addSearchPath(const char* path)
{
    if (!path)
        return;
    callProtected([path](lua_State* L) {
        // With "?.lua" in place, adding "assets" gives "?.lua;assets/?.lua"; older patterns keep
        // their precedence. The old path is copied into a std::string while it is still on the
        // stack. A path that is not a string counts as empty.
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "path");
        const char* current = lua_tostring(L, -1);
        std::string updated = current ? current : "";
        updated += ";";
        updated += path;
        updated += "/?.lua";
        lua_pushstring(L, updated.c_str());
        // The package table lies under the old path and the new one, hence -3.
        lua_setfield(L, -3, "path");
    });
}

void LuaStack::addLuaLoader(lua_CFunction func)
{
    if (!func)
        return;
    callProtected([func](lua_State* L) { stackInsertLoader(L, func); });
}

// require returns a module found in package.loaded without running it, so the entry is cleared
// first. The chunk has no return statement, so a named module gives 0 whether it loads or fails;
// _lastChunkRanToEnd holds the difference. A null or empty name gives 1 and does nothing.
int LuaStack::reload(const char* moduleFileName)
{
    if (!moduleFileName || !*moduleFileName)
        return 1;
    callProtected([moduleFileName](lua_State* L) {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaded");
        lua_pushnil(L);
        lua_setfield(L, -2, moduleFileName);
    });
    std::string require = "require '";
    require += moduleFileName;
    require += "'";
    return executeString(require.c_str());
}

void LuaStack::removeScriptObjectByObject(Ref* object)
{
    if (object)
        callProtected([object](lua_State* L) { toluafix_remove_ktobject_by_refid(L, object->_luaRefId); });
}

void LuaStack::removeScriptHandler(int handler)
{
    callProtected([handler](lua_State* L) { toluafix_remove_function_by_refid(L, handler); });
}

// Makes a second reference to the same function; the old one stays valid, and each has to be
// removed on its own. The result stays -1 when the handler names no function or the call fails.
int LuaStack::reallocateScriptHandler(int handler)
{
    int newHandler = -1;
    callProtected([&](lua_State* L) {
        toluafix_get_function_by_refid(L, handler);
        if (lua_isfunction(L, -1))
            newHandler = toluafix_ref_function(L, -1, 0);
    });
    return newHandler;
}

int LuaStack::executeString(const char* codes)
{
    _lastChunkRanToEnd = false;
    if (!codes)
        return 0;
    int ret = 0;
    // A local and not the member, because the chunk may itself run another chunk on this stack and
    // overwrite _lastChunkRanToEnd. The member is written once this chunk is done.
    bool ranToEnd = false;
    // A counter and not a flag, since a script can call native code that runs a script again.
    ++_callFromLua;
    callProtected([&](lua_State* L) {
        // A compile error comes back as a status and is not raised, so the message handler does
        // not see it and it has to be logged here.
        if (luaL_loadstring(L, codes) != 0) {
            log("[LUA ERROR] %s", lua_tostring(L, -1));
            return;
        }
        // An error in the chunk jumps straight to the lua_pcall of callProtected. ranToEnd and ret
        // then keep false and 0.
        lua_call(L, 0, 1);
        ranToEnd = true;
        ret = luaResultToInt(L, -1);
    });
    --_callFromLua;
    _lastChunkRanToEnd = ranToEnd;
    return ret;
}

int LuaStack::executeScriptFile(const char* filename)
{
    _lastChunkRanToEnd = false;
    if (!filename)
        return 0;
    static const std::string BYTECODE_FILE_EXT = ".luac";
    static const std::string NOT_BYTECODE_FILE_EXT = ".lua";

    // The ending is taken off and tried afresh: "src/main.luac" becomes "src/main", then
    // src/main.lua, src/main.luac and plain src/main are looked for in that order, so source wins
    // over bytecode. ".luac" is cut wherever it last occurs, ".lua" just at the end: "a.lua.bak"
    // stays whole.
    std::string buf = filename;
    size_t pos = buf.rfind(BYTECODE_FILE_EXT);
    if (pos != std::string::npos)
        buf = buf.substr(0, pos);
    else if (buf.size() >= NOT_BYTECODE_FILE_EXT.size() && buf.compare(buf.size() - NOT_BYTECODE_FILE_EXT.size(), NOT_BYTECODE_FILE_EXT.size(), NOT_BYTECODE_FILE_EXT) == 0)
        buf = buf.substr(0, buf.size() - NOT_BYTECODE_FILE_EXT.size());

    FileUtils* utils = FileUtils::getInstance();
    std::string candidate = buf + NOT_BYTECODE_FILE_EXT;
    if (!utils->isFileExist(candidate)) {
        candidate = buf + BYTECODE_FILE_EXT;
        if (!utils->isFileExist(candidate))
            candidate = buf;
    }

    std::string fullPath = utils->fullPathForFilename(candidate);
    // chunk points into this buffer, so data has to live until luaLoadBuffer has read it.
    Data data = utils->getDataFromFile(fullPath);
    // An empty file is an empty chunk, not an unreadable one.
    if (data.isNull() && FileSystem::regularFileSize(fullPath) != 0) {
        log("[LUA ERROR] cannot read script file %s", filename);
        return 0;
    }
    const char* chunk = data.isNull() ? "" : reinterpret_cast<const char*>(data.getBytes());
    // Errors name the file as the game named it ("src/start/main.lua:12:"):
    // a full path in a deep folder would be cut to fit Lua's short source.
    const std::string chunkName = "@" + candidate;
    int ret = 0;
    bool ranToEnd = false;
    ++_callFromLua;
    callProtected([&](lua_State* L) {
        if (luaLoadBuffer(L, chunk, static_cast<int>(data.getSize()), chunkName.c_str()) != 0) {
            log("[LUA ERROR] %s", lua_tostring(L, -1));
            return;
        }
        lua_call(L, 0, 1);
        ranToEnd = true;
        ret = luaResultToInt(L, -1);
    });
    --_callFromLua;
    _lastChunkRanToEnd = ranToEnd;
    return ret;
}

int LuaStack::executeGlobalFunction(const char* functionName)
{
    if (!functionName) {
        log("[LUA ERROR] no function name given");
        return 0;
    }
    int ret = 0;
    ++_callFromLua;
    callProtected([&](lua_State* L) {
        // lua_getglobal may run an __index metamethod of the globals table, which is why the
        // lookup happens inside the protected call.
        lua_getglobal(L, functionName);
        if (!lua_isfunction(L, -1)) {
            log("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
            return;
        }
        lua_call(L, 0, 1);
        ret = luaResultToInt(L, -1);
    });
    --_callFromLua;
    return ret;
}

void LuaStack::clean()
{
    // Empties the window of the function now running. Called from a binding, it drops that
    // binding's own arguments too.
    lua_settop(_state, 0);
}

void LuaStack::pushInt(int intValue)
{
    // Numbers, booleans and nil fit in the stack slot and allocate nothing, so they are pushed
    // without a protected call. Strings, tables and objects go through pushProtected.
    lua_pushinteger(_state, intValue);
}

void LuaStack::pushFloat(float floatValue)
{
    lua_pushnumber(_state, floatValue);
}

void LuaStack::pushLong(long longValue)
{
    // A Lua number is a double, exact for integers up to 2^53. Where long has 64 bits,
    // 9007199254740993 arrives as 9007199254740992.
    lua_pushnumber(_state, static_cast<lua_Number>(longValue));
}

void LuaStack::pushBoolean(bool boolValue)
{
    lua_pushboolean(_state, boolValue);
}

// The text ends at its first zero byte. The overload with a length keeps such bytes.
void LuaStack::pushString(const char* stringValue)
{
    if (!stringValue) {
        lua_pushnil(_state);
        return;
    }
    pushProtected([stringValue](lua_State* L) { lua_pushstring(L, stringValue); });
}

void LuaStack::pushString(const char* stringValue, int length)
{
    if (!stringValue || length < 0) {
        lua_pushnil(_state);
        return;
    }
    pushProtected(
        [stringValue, length](lua_State* L) { lua_pushlstring(L, stringValue, static_cast<size_t>(length)); });
}

void LuaStack::pushNil()
{
    lua_pushnil(_state);
}

void LuaStack::pushObject(Ref* objectValue, const char* typeName)
{
    if (!objectValue) {
        lua_pushnil(_state);
        return;
    }
    pushProtected([objectValue, typeName](lua_State* L) {
        // typeid looks at the object itself, so one passed through a base pointer gets the Lua
        // type registered for its own class. typeName counts just when that class has no entry.
        const char* luaType = luaTypeForRtti(typeid(*objectValue).name());
        toluafix_pushusertype_ktobject(L, objectValue, objectValue, luaType ? luaType : typeName);
    });
}

void LuaStack::pushLuaValue(const LuaValue& value)
{
    // Each case pushes exactly one value, and a new type needs a case that does the same: the
    // dictionary and array pushes take what lies on top as the element.
    switch (value.getType()) {
    case LuaValueTypeInt:
        pushInt(value.intValue());
        break;
    case LuaValueTypeFloat:
        pushFloat(value.floatValue());
        break;
    case LuaValueTypeBoolean:
        pushBoolean(value.booleanValue());
        break;
    case LuaValueTypeString:
        pushString(value.stringValue().c_str(), static_cast<int>(value.stringValue().size()));
        break;
    case LuaValueTypeDict:
        pushLuaValueDict(value.dictValue());
        break;
    case LuaValueTypeArray:
        pushLuaValueArray(value.arrayValue());
        break;
    case LuaValueTypeObject:
        pushObject(value.ktobjectValue(), value.getObjectTypename().c_str());
        break;
    }
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict)
{
    // Nested values run pushLuaValue inside this closure, so they open no protected call of their
    // own. An error deep inside unwinds to the outermost one, which leaves nil instead of a
    // half-filled table.
    pushProtected([this, &dict](lua_State* L) {
        lua_newtable(L);
        for (const auto& entry : dict) {
            lua_pushlstring(L, entry.first.c_str(), entry.first.size());
            pushLuaValue(entry.second);
            // The table lies under the key and the value. A null object arrives as nil, and then
            // the key is simply absent.
            lua_rawset(L, -3);
        }
    });
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array)
{
    pushProtected([this, &array](lua_State* L) {
        lua_newtable(L);
        int index = 1;
        for (const auto& element : array) {
            pushLuaValue(element);
            // The index moves on for null objects too, leaving a hole: {a, null, b} gives t[1] = a
            // and t[3] = b.
            lua_rawseti(L, -2, index++);
        }
    });
}

// On true the function lies on top, ready for its arguments and executeFunction. On false the
// stack is as it was before.
bool LuaStack::pushFunctionByHandler(int handler)
{
    pushProtected([handler](lua_State* L) { toluafix_get_function_by_refid(L, handler); });
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

void LuaStack::pushMessageHandler()
{
    pushMessageHandler(_state);
}

void LuaStack::pushMessageHandler(lua_State* L)
{
    // Fetches the closure stored by openLibrariesAndBindings, which allocates nothing. The
    // registry is shared, so L may also be a coroutine.
    lua_pushlightuserdata(L, &s_stackMessageHandlerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, defaultTraceback);
    }
}

bool LuaStack::scriptsStopped(lua_State* L)
{
    return stackIsStopped(L);
}

// The function has to lie directly under its arguments, as pushFunctionByHandler leaves it. It
// counts as one more value of the protected call, so inside it is index 1: for f, a, b the height
// is 3 and lua_call gets 2 arguments. When something else lies there, the values are dropped and
// the result is 0.
int LuaStack::executeFunction(int numArgs)
{
    if (numArgs < 0)
        numArgs = 0;
    int ret = 0;
    ++_callFromLua;
    callProtected(
        [&](lua_State* L) {
            if (!lua_isfunction(L, 1))
                return;
            lua_call(L, lua_gettop(L) - 1, 1);
            ret = luaResultToInt(L, -1);
        },
        numArgs + 1);
    --_callFromLua;
    return ret;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs)
{
    // What lies below the arguments belongs to the caller (a binding that
    // dispatches inside its own call): it stays.
    const int below = heightBelowArguments(_state, numArgs);
    int ret = 0;
    ++_callFromLua;
    callProtected(
        [&](lua_State* L) {
            toluafix_get_function_by_refid(L, handler);
            if (!lua_isfunction(L, -1))
                return;
            // The handler's function was fetched on top of the arguments; moved to index 1 it lies
            // under them, as lua_call requires.
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, 1);
            ret = luaResultToInt(L, -1);
        },
        lua_gettop(_state) - below);
    --_callFromLua;
    lua_settop(_state, below);
    return ret;
}

// Returns 1 when the call ran through and also when the handler names no function; 0 means that
// the protected call failed.
int LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray)
{
    const int top = heightBelowArguments(_state, numArgs);
    int ret = 0;
    ++_callFromLua;
    callProtected(
        [&](lua_State* L) {
            toluafix_get_function_by_refid(L, handler);
            if (!lua_isfunction(L, -1)) {
                ret = 1;
                return;
            }
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, numResults > 0 ? numResults : 0);
            if (numResults <= 0)
                return;
            // Results are taken from the top, so the last one is added first: a function returning
            // 1, 2 with numResults 2 adds 2.0 and then 1.0. Nil, tables and functions add nothing,
            // so the array can grow by less than numResults.
            for (int i = 0; i < numResults; i++) {
                if (lua_type(L, -1) == LUA_TBOOLEAN) {
                    resultArray.addObject(__Bool::create(lua_toboolean(L, -1) != 0));
                } else if (lua_type(L, -1) == LUA_TNUMBER) {
                    resultArray.addObject(__Double::create(lua_tonumber(L, -1)));
                } else if (lua_type(L, -1) == LUA_TSTRING) {
                    size_t length = 0;
                    const char* text = lua_tolstring(L, -1, &length);
                    resultArray.addObject(__String::create(std::string(text, length)));
                } else if (lua_type(L, -1) == LUA_TUSERDATA) {
                    // Only tolua boxes hold a native object; other userdata are skipped.
                    bool isBox = false;
                    // tolua keeps the class name in the registry with the metatable as key. The
                    // raw read replaces the metatable on the stack by that name, or by nil for a
                    // foreign userdata.
                    if (lua_getmetatable(L, -1)) {
                        lua_rawget(L, LUA_REGISTRYINDEX);
                        isBox = lua_isstring(L, -1) != 0;
                        lua_pop(L, 1);
                    }
                    void* object = isBox ? tolua_tousertype(L, -1, nullptr) : nullptr;
                    if (object)
                        resultArray.addObject(static_cast<Ref*>(object));
                }
                lua_pop(L, 1);
            }
            ret = 1;
        },
        lua_gettop(_state) - top);
    --_callFromLua;
    lua_settop(_state, top);
    return ret;
}

int LuaStack::executeFunction(int handler, int numArgs, int numResults, const std::function<void(lua_State*, int)>& func)
{
    const int below = heightBelowArguments(_state, numArgs);
    int ret = 0;
    ++_callFromLua;
    callProtected(
        [&](lua_State* L) {
            toluafix_get_function_by_refid(L, handler);
            if (!lua_isfunction(L, -1)) {
                ret = 1;
                return;
            }
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, numResults > 0 ? numResults : 0);
            // The call has consumed the function and its arguments, so func finds the results at
            // index 1 to numResults. It runs inside the protected call, and an error it raises
            // ends there.
            if (numResults >= 1 && func)
                func(L, numResults);
            ret = 1;
        },
        lua_gettop(_state) - below);
    --_callFromLua;
    lua_settop(_state, below);
    return ret;
}

bool LuaStack::handleAssert(const char* msg)
{
    // The counter is above 0 just around callProtected, so lua_error below has a protected call to
    // land in. Outside of that the assertion is left to the caller. lua_error does not return, so
    // true is never delivered.
    if (_callFromLua == 0)
        return false;
    lua_pushfstring(_state, "ASSERT FAILED ON LUA EXECUTE: %s", msg ? msg : "unknown");
    lua_error(_state);
    return true;
}

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen)
{
    // Done first, so the old key is wiped even when the new values are refused. Key and sign are
    // copied by length without a terminator and may hold zero bytes. If either is missing,
    // deciphering is switched off.
    cleanupXXTEAKeyAndSign();
    if (key && keyLen > 0 && sign && signLen > 0) {
        _xxteaKey = static_cast<char*>(malloc(keyLen));
        memcpy(_xxteaKey, key, keyLen);
        _xxteaKeyLen = keyLen;
        _xxteaSign = static_cast<char*>(malloc(signLen));
        memcpy(_xxteaSign, sign, signLen);
        _xxteaSignLen = signLen;
        _xxteaEnabled = true;
    } else {
        _xxteaEnabled = false;
    }
}

void LuaStack::cleanupXXTEAKeyAndSign()
{
    if (_xxteaKey) {
        // The key is a secret: do not leave it in freed memory.
        memset(_xxteaKey, 0, _xxteaKeyLen);
        free(_xxteaKey);
        _xxteaKey = nullptr;
    }
    _xxteaKeyLen = 0;
    free(_xxteaSign);
    _xxteaSign = nullptr;
    _xxteaSignLen = 0;
}

// Follows luaL_loadbuffer: the return value is a status, and exactly one value is pushed, the
// compiled chunk or a message. Callers such as luaLoadChunksFromZIP count on that when they pop or
// store it.
int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName)
{
    if (!chunk || chunkSize < 0) {
        lua_pushfstring(L, "cannot load chunk %s: no data", chunkName ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    // Data that does not begin with the sign is loaded as it is, so plain and enciphered chunks
    // can be mixed. The size test comes first and keeps memcmp inside the chunk. With a 4-byte
    // sign and 20 bytes of data, 16 go to the cipher.
    if (_xxteaEnabled && chunkSize >= _xxteaSignLen && memcmp(chunk, _xxteaSign, _xxteaSignLen) == 0) {
        unsigned int plainLength = 0;
        unsigned char* plain = xxtea_decrypt(reinterpret_cast<const unsigned char*>(chunk) + _xxteaSignLen,
                                             static_cast<unsigned int>(chunkSize - _xxteaSignLen),
                                             reinterpret_cast<const unsigned char*>(_xxteaKey),
                                             static_cast<unsigned int>(_xxteaKeyLen), &plainLength);
        if (!plain) {
            // What enciphering an empty chunk gives (its length word alone,
            // 0, which the cipher leaves as it is) is an empty chunk.
            const int cipherLength = chunkSize - _xxteaSignLen;
            static const char kNothing[4] = {0, 0, 0, 0};
            if (cipherLength == 4 && memcmp(chunk + _xxteaSignLen, kNothing, 4) == 0)
                return luaL_loadbuffer(L, "", 0, chunkName);
            // A wrong key or damaged data must not run as an empty chunk. The
            // caller reports the message, as it does a compile error.
            lua_pushfstring(L, "cannot decipher chunk %s: wrong key or damaged data", chunkName ? chunkName : "?");
            return LUA_ERRSYNTAX;
        }
        // Syntax errors come back as a status and are not raised, so the buffer is still freed
        // after a failed compile.
        int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(plain), plainLength, chunkName);
        free(plain);
        return status;
    }
    return luaL_loadbuffer(L, chunk, static_cast<size_t>(chunkSize), chunkName);
}

bool LuaStack::loadChunksFromZIP(const char* zipFilePath)
{
    bool ok = false;
    callProtected([&](lua_State* L) {
        // A null path becomes nil here, which the loader below reports as not a path. ok stays
        // false when the work raises.
        lua_pushstring(L, zipFilePath);
        luaLoadChunksFromZIP(L);
        ok = lua_toboolean(L, -1) != 0;
    });
    return ok;
}

// Takes the path from the top of the stack and leaves a boolean in its place, so it serves both a
// binding and loadChunksFromZIP. With an empty stack it returns no value.
int LuaStack::luaLoadChunksFromZIP(lua_State* L)
{
    if (lua_gettop(L) < 1)
        return 0;
    std::string zipFilePath;
    bool hasPath = lua_isstring(L, -1) != 0;
    // Copied before the pop, after which Lua no longer guarantees the string's memory.
    if (hasPath)
        zipFilePath = lua_tostring(L, -1);
    lua_pop(L, 1);

    FileUtils* utils = FileUtils::getInstance();
    std::string fullPath = hasPath ? utils->fullPathForFilename(zipFilePath) : std::string();
    ssize_t size = 0;
    MallocBuffer fileData(fullPath.empty() ? nullptr : utils->getFileData(fullPath, "rb", &size), free);
    if (!fileData) {
        log("[LUA ERROR] cannot read script archive %s", hasPath ? zipFilePath.c_str() : "(not a path)");
        lua_pushboolean(L, 0);
        return 1;
    }

    // Declared before zip, like fileData, and therefore destroyed after it: the bytes the archive
    // was created from stay valid for as long as zip exists.
    MallocBuffer plainData(nullptr, free);
    const unsigned char* zipBytes = fileData.get();
    unsigned long zipSize = static_cast<unsigned long>(size);
    // The archive as a whole may be enciphered, and so may each entry, since the entries go
    // through luaLoadBuffer, which looks for the sign again.
    if (_xxteaEnabled && size >= _xxteaSignLen && memcmp(fileData.get(), _xxteaSign, _xxteaSignLen) == 0) {
        unsigned int plainLength = 0;
        plainData.reset(xxtea_decrypt(fileData.get() + _xxteaSignLen, static_cast<unsigned int>(size - _xxteaSignLen),
                                      reinterpret_cast<const unsigned char*>(_xxteaKey),
                                      static_cast<unsigned int>(_xxteaKeyLen), &plainLength));
        // zipBytes still points into this buffer, so it has to be redirected to plainData before
        // it is used.
        fileData.reset();
        if (!plainData) {
            log("[LUA ERROR] cannot decipher script archive %s: wrong key or damaged data", zipFilePath.c_str());
            lua_pushboolean(L, 0);
            return 1;
        }
        zipBytes = plainData.get();
        zipSize = plainLength;
    }

    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(zipBytes, zipSize));
    std::vector<std::string> entries;
    if (!zip || !zip->getFilenames(&entries)) {
        log("[LUA ERROR] %s is not a readable zip archive", zipFilePath.c_str());
        lua_pushboolean(L, 0);
        return 1;
    }

    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "preload");
    // Covers both failures: when package is not a table it is itself on top, otherwise its preload
    // field is.
    if (!lua_istable(L, -1)) {
        log("[LUA ERROR] %s: package.preload is not a table", zipFilePath.c_str());
        lua_settop(L, top);
        lua_pushboolean(L, 0);
        return 1;
    }

    // The chunks are staged first: a damaged entry (short data, CRC mismatch)
    // fails the whole archive, and package.preload stays as it was. A chunk
    // that does not compile is only skipped.
    lua_newtable(L);
    // The staging table lies directly above package.preload, which the copy at the end addresses
    // as staged - 1.
    const int staged = lua_gettop(L);
    for (const std::string& entry : entries) {
        ssize_t entrySize = 0;
        MallocBuffer entryData(zip->getFileData(entry, &entrySize), free);
        if (!entryData) {
            log("[LUA ERROR] %s: entry %s is damaged, nothing of the archive is loaded", zipFilePath.c_str(),
                entry.c_str());
            lua_settop(L, top);
            lua_pushboolean(L, 0);
            return 1;
        }
        if (entrySize == 0)
            continue;
        std::string moduleName = moduleNameOfEntry(entry);
        if (luaLoadBuffer(L, reinterpret_cast<const char*>(entryData.get()), static_cast<int>(entrySize),
                          moduleName.c_str())
            == 0) {
            // Entries that give the same module name replace each other: with a/b.lua and
            // a/b.luac, the later one in the archive stays as "a.b".
            lua_setfield(L, staged, moduleName.c_str());
        } else {
            log("[LUA ERROR] %s: %s", zipFilePath.c_str(), lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pushnil(L);
    // lua_next needs its key back on top for the next round. The stack key value becomes key value
    // key, then key key value; lua_settable takes the upper pair and leaves the first key. Modules
    // already in package.preload under the same name are replaced, others stay.
    while (lua_next(L, staged)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_settable(L, staged - 1);
    }
    lua_settop(L, top);
    lua_pushboolean(L, 1);
    return 1;
}

} // namespace kite
