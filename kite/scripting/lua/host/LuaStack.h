#pragma once
// kite::LuaStack: one LuaJIT state and the only way native code runs Lua.
// Every call into Lua is protected: the first return value becomes an int
// (number -> integer, boolean -> 1/0, anything else 0), an error answers 0
// and is reported through the script's __G__TRACKBACK__, or logged with a
// traceback when the scripts have not defined one. The other operations, and
// the pushes that allocate (where the collector may run a failing __gc
// finalizer), are protected as well: no Lua error ever reaches native code.
// Native code that works on the state with the Lua API itself does so inside
// callProtected. A stack and its state belong to the thread that made them.

#include "kite/base/Ref.h"
#include "kite/scripting/lua/host/LuaValue.h"

#include <functional>
#include <memory>

extern "C" {
#include <lua.h>
}

namespace kite {

class __Array;

class LuaStack : public Ref
{
public:
    // A new initialised stack, autoreleased; null when no state could be made.
    static LuaStack* create();
    // Whether new stacks run with the JIT compiler: on unless the environment
    // variable KITE_LUA_JIT or the Configuration key "kite.lua_jit" turns it off.
    static bool isJitEnabledBySetting();
    // The message handler of protected calls while the scripts define no
    // __G__TRACKBACK__: logs the error with a traceback (nothing for scripts
    // stopped by stopScripts) and answers the error unchanged.
    static int defaultTraceback(lua_State* L);
    // Pushes the message handler of the protected calls of L's stack, for a
    // protected call of its own: it calls __G__TRACKBACK__, or
    // defaultTraceback while the scripts have none, and passes over scripts
    // stopped by stopScripts. Allocates nothing (defaultTraceback itself in
    // a state no stack made).
    static void pushMessageHandler(lua_State* L);
    // Whether stopScripts stopped the scripts of L's state.
    static bool scriptsStopped(lua_State* L);

    ~LuaStack() override;

    lua_State* getLuaState() { return _state; }
    // Whether L is this stack's state or one of its coroutines (they share
    // the registry, whose address is taken once at init). Reads only L's own
    // stack, so a state of another thread may ask.
    bool ownsState(lua_State* L) const;

    // Runs work inside a protected call on this stack's state. The numArgs
    // values on top are moved into the call (work sees them at 1..numArgs);
    // work leaves numResults values on top, which are handed back in their
    // place. Whatever is raised inside (by a call, a push, a finalizer the
    // collector runs) ends work and is reported like a script error; the
    // answer is then false and the results are nils.
    bool callProtected(const std::function<void(lua_State*)>& work, int numArgs = 0, int numResults = 0);

    // Makes the Lua code running on this state stop: from the next call,
    // return or instruction on, it raises "interrupted" until clearInterrupt.
    // Native functions are not stopped: the engine's own work inside a
    // protected call (the boxes of objects that die emptied, their entries
    // removed) runs to its end; the script functions it calls stop.
    // On the stack's own thread, also from a signal handler that interrupted
    // the running code (code compiled by the JIT only stops when it leaves
    // its trace).
    void interrupt();
    // Lets the state run code again; on the stack's own thread.
    void clearInterrupt();
    // Stops the scripts of L's state quietly, for a function that must not
    // return (os.exit): raises at once and again from every later call,
    // return or instruction on, so a pcall around the caller does not keep
    // it running, until the stack's clearInterrupt. Nothing is reported.
    // Native functions run to their end, as under interrupt. Never returns.
    static int stopScripts(lua_State* L);

    // Appends "<path>/?.lua" to package.path.
    virtual void addSearchPath(const char* path);
    // Inserts a module searcher at index 2 of package.loaders.
    virtual void addLuaLoader(lua_CFunction func);
    // Forgets a loaded module and requires it again; 1 for an empty name.
    virtual int reload(const char* moduleFileName);
    virtual void removeScriptObjectByObject(Ref* object);
    virtual void removeScriptHandler(int handler);
    // A new handler id for the function of handler, -1 when it has none.
    virtual int reallocateScriptHandler(int handler);
    virtual int executeString(const char* codes);
    // Runs name.lua, else name.luac, else the name itself, resolved by FileUtils.
    virtual int executeScriptFile(const char* filename);
    // Whether the chunk of the last executeString or executeScriptFile was
    // read, compiled and run to its end without an error.
    bool lastChunkRanToEnd() const { return _lastChunkRanToEnd; }
    virtual int executeGlobalFunction(const char* functionName);
    // Empties the Lua stack.
    virtual void clean();
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushLong(long longValue);
    virtual void pushBoolean(bool boolValue);
    // A null text pushes nil.
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    // Pushes the object's box under its most derived registered type (nil for
    // a null object or an unregistered type).
    virtual void pushObject(Ref* objectValue, const char* typeName);
    virtual void pushLuaValue(const LuaValue& value);
    virtual void pushLuaValueDict(const LuaValueDict& dict);
    virtual void pushLuaValueArray(const LuaValueArray& array);
    // Pushes the function of a handler id; false (nothing pushed) when none.
    virtual bool pushFunctionByHandler(int handler);
    // Calls the function below the numArgs arguments on top.
    virtual int executeFunction(int numArgs);
    // Calls a handler with the numArgs arguments on top. The arguments are
    // consumed and the stack is left as high as it was before they were
    // pushed: a binding that dispatches to a handler inside its own call
    // keeps its arguments and results.
    virtual int executeFunctionByHandler(int handler, int numArgs);
    // Calls a handler and appends its numResults results (last first) to resultArray.
    virtual int executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray);
    // Calls a handler; on success func(state, numResults) consumes the results.
    virtual int executeFunction(int handler, int numArgs, int numResults,
                                const std::function<void(lua_State*, int)>& func);
    // Inside a call of this stack raises "ASSERT FAILED ON LUA EXECUTE: <msg>";
    // outside one returns false.
    virtual bool handleAssert(const char* msg);
    // Copies key and sign and turns deciphering on; any null or 0 argument
    // leaves it off.
    virtual void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
    virtual void cleanupXXTEAKeyAndSign();

    // Loads one chunk into L, deciphering it when it carries the sign. Returns
    // the Lua load status with the function, or the message, pushed. A signed
    // chunk that does not decipher is a load error.
    int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);
    // Preloads every chunk of a zip archive as a module; false when the archive
    // cannot be read, deciphered or opened.
    bool loadChunksFromZIP(const char* zipFilePath);
    // The body of kt.LuaLoadChunksFromZIP: the path is the value on top of L;
    // pushes a boolean and returns 1 (0 with an empty stack).
    int luaLoadChunksFromZIP(lua_State* L);

    bool isXXTEAEnabled() const { return _xxteaEnabled; }
    // Expires when this stack closes its state: what native objects keep in
    // the state's registry (references made with luaL_ref) is released only
    // while it has not expired.
    std::weak_ptr<const void> lifetime() const { return _lifetime; }
    // Turns LuaJIT's compiler on or off for this state.
    void setJitEnabled(bool enabled);

protected:
    LuaStack();
    virtual bool init();

    lua_State* _state;
    const void* _registryIdentity;
    int _callFromLua;
    bool _xxteaEnabled;
    char* _xxteaKey;
    int _xxteaKeyLen;
    char* _xxteaSign;
    int _xxteaSignLen;

private:
    static int openState(lua_State* L);
    // The body of init, inside a protected call.
    void openLibrariesAndBindings(lua_State* L);
    // Pushes the message handler of protected calls (it calls
    // __G__TRACKBACK__, or the default handler when the scripts have none),
    // without allocating.
    void pushMessageHandler();
    // Runs push (which leaves one value) protected unless a protected call of
    // this stack is already running.
    void pushProtected(const std::function<void(lua_State*)>& push);

    int _protectedDepth;
    bool _lastChunkRanToEnd = false;
    int _protectedEntryRef;
    bool _countedInTypeMaps;
    std::shared_ptr<const void> _lifetime;
};

// Converts the value at index the way the call protocol does.
int luaResultToInt(lua_State* L, int index);

} // namespace kite
